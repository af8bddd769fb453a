// One client connection over a raw socket that reads the replies as they
// come, so a test sees every byte the daemon writes to it, how the
// connection ends, and can send requests without waiting for replies.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RawReply {
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class RawConnection {
public:
    // waitConnected false: returns while the connection is still being made
    // (for a connection that may wait in the daemon's backlog);
    // receiveBuffer: the socket's receive buffer, 0 for the system's;
    // source: the local address to connect from (127.0.0.2 and on are the
    // loopback's too), empty for the system's choice.
    explicit RawConnection(unsigned short port, bool waitConnected = true, int receiveBuffer = 0,
                           const std::string &source = "");
    ~RawConnection() { abandon(); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool open() const { return fd_ >= 0; }

    // Writes the whole text in one go (one segment, as far as the socket
    // goes); false when the connection is gone.
    bool send(const std::string &text);

    // The next whole reply; false when none came in time or the bytes are
    // no reply (what came is kept in pending()).
    bool readReply(RawReply &reply, double timeoutSeconds);
    // The next reply head alone (the reply to a HEAD request, which has no body).
    bool readHead(RawReply &reply, double timeoutSeconds);

    // True when the daemon ends the connection within the timeout with
    // nothing more written to it; what came instead stays in pending().
    bool endsWithin(double timeoutSeconds);
    // The same for what has come by now, without waiting.
    bool endsNow();

    const std::string &pending() const { return buf_; }
    // True once a read met a reset instead of an orderly end.
    bool wasReset() const { return reset_; }

    // Closes at once, whatever is still to come: a client that gives up.
    void abandon();
    // Closes it with a reset (SO_LINGER 0): the client is gone at once.
    void resetNow();
    // Ends the sending side only: the client still reads.
    void endSending();
    // Writes the text and ends the sending side in one segment, the end
    // riding on its last bytes (corked until the end is queued); false when
    // the connection is gone.
    bool sendEnding(const std::string &text);

private:
    // Reads what is there; false at the end of the stream or the deadline.
    // lookNow: reads what has come even when the deadline has passed.
    bool fill(std::chrono::steady_clock::time_point deadline, bool lookNow = false);
    // Reads up to the end of the next head and parses it; the index past it.
    bool takeHead(RawReply &reply, std::chrono::steady_clock::time_point deadline, size_t &bodyAt);

    int fd_ = -1;
    std::string buf_;
    bool eof_ = false;
    bool reset_ = false;
};

// A request head: method, target, version, Host, the Connection header when
// not empty and the Authorization header when not empty.
std::string requestText(const std::string &method, const std::string &target, const std::string &authorization,
                        const std::string &version = "HTTP/1.1", const std::string &connection = "close");

// A test's wait for a state: asks `holds` every 10 ms until it answers
// true or `timeoutSeconds` have passed; its last answer.
bool holdsWithin(double timeoutSeconds, const std::function<bool()> &holds);

// A TCP socket connected to 127.0.0.1 on the port from the source address
// (empty: the system's choice), with that receive buffer (0: the system's);
// nonBlocking returns while the connection is still being made. -1 when it
// cannot be made.
int connectedSocket(unsigned short port, const std::string &source = "", int receiveBuffer = 0,
                    bool nonBlocking = false);

// A client that writes its requests from a thread of its own and never reads
// a reply, its receive buffer small (4 KB). Endless: it writes them again
// and again until the connection ends or the object goes.
class NonReadingClient {
public:
    NonReadingClient(unsigned short port, std::string requests, bool endless = false, const std::string &source = "");
    ~NonReadingClient();
    NonReadingClient(const NonReadingClient &) = delete;
    NonReadingClient &operator=(const NonReadingClient &) = delete;

    bool connected() const { return connected_; }
    // True when the daemon resets the connection within the timeout.
    bool resetWithin(double timeoutSeconds) const;
    // What the socket has taken of the requests so far.
    unsigned long long bytesSent() const { return sent_; }
    // What the replies hold in the receive buffer, unread.
    size_t unread() const;
    // Waits until no reply has come in for `quiet` seconds (the receive
    // buffer full, or the daemon writes no more), or the daemon ends the
    // connection; false when they still come at the timeout.
    bool waitFilled(double timeoutSeconds, double quiet = 0.5) const;

private:
    std::string requests_;
    bool endless_ = false;
    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> sent_{0};
    std::thread writer_;
};

// A client that writes its requests from a thread of its own and reads at
// most `chunk` bytes of the replies every `interval`, its receive buffer
// small (4 KB) or as given (0: the system's, which grows as it reads),
// until the daemon ends the connection or the object goes.
class RateReader {
public:
    RateReader(unsigned short port, std::string requests, size_t chunk, std::chrono::milliseconds interval,
               const std::string &source = "", int receiveBuffer = 4096);
    ~RateReader();
    RateReader(const RateReader &) = delete;
    RateReader &operator=(const RateReader &) = delete;

    bool connected() const { return connected_; }
    // True once the daemon has ended the connection (an end or a reset),
    // waiting up to the timeout for it.
    bool endedWithin(double timeoutSeconds);
    // Seconds from the connection to its end; negative while it lasts.
    double endedAfter();
    // The status of the first reply read, 0 while none came.
    int firstStatus();
    size_t bytesRead();

private:
    void run();

    std::string requests_;
    size_t chunk_;
    std::chrono::milliseconds interval_;
    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_; // guards what follows
    std::condition_variable changed_;
    std::string head_; // the first bytes read
    size_t read_ = 0;
    double endedAfter_ = -1;
    std::thread thread_;
};

// Leaves the process without a descriptor to open: the limit is lowered to
// 256 and every descriptor under it taken, until giveBack() (or the end of
// the object) closes them and puts the limit back.
class AllDescriptorsTaken {
public:
    AllDescriptorsTaken();
    ~AllDescriptorsTaken() { giveBack(); }
    AllDescriptorsTaken(const AllDescriptorsTaken &) = delete;
    AllDescriptorsTaken &operator=(const AllDescriptorsTaken &) = delete;

    // The limit was lowered and the last open failed for want of a descriptor.
    bool exhausted() const { return exhausted_; }
    void giveBack();

private:
    rlimit limit_{};
    bool lowered_ = false;
    bool exhausted_ = false;
    std::vector<int> taken_;
};
