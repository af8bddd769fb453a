// The daemon's own log: a switch decided once at start-up, and one
// formatting function that sends each message to the system log.
#pragma once

// Levels of LogWrite.
enum { KRBN_LOG_INFO = 0, KRBN_LOG_ERROR = 1, KRBN_LOG_DEBUG = 2 };

void LogInit();
bool IsLogEnabled();
void LogWrite(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Lets every priority through to the system log while a socket is at
// /dev/log, none while it is missing: without a syslog daemon (as in most
// containers) each line would open a socket, fail to connect and close it,
// which costs more than a short route, and go nowhere (the log is opened
// without LOG_CONS or LOG_PERROR). Looked at once a second at most,
// whether the socket is there or not; called when the log is opened and
// before each route. FCM_SYSLOG_SOCKET names another path to look at
// (tests).
void FollowSystemLog();
