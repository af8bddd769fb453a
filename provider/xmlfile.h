// The XML files of port settings named in requests: written by a text
// writer into memory and then into a new file, read from a regular file
// with a size cap, no network, no DTD and no entity substitution.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

typedef struct _xmlBuffer xmlBuffer;
typedef struct _xmlTextWriter xmlTextWriter;

// Files larger than this are not read.
constexpr long kPrvdrXmlMaxSize = 1 << 20;

// One document: indented, no XML declaration, children of one root.
class PrvdrXmlWriter {
public:
    explicit PrvdrXmlWriter(const char *root);
    ~PrvdrXmlWriter();
    PrvdrXmlWriter(const PrvdrXmlWriter &) = delete;
    PrvdrXmlWriter &operator=(const PrvdrXmlWriter &) = delete;

    void text(const char *name, const char *value);
    void number(const char *name, uint32_t value);
    // "ValidValues" with one "ValueSet" of value and description pairs.
    void valueSet(const std::vector<std::pair<uint32_t, const char *>> &pairs);
    // The 0 "Disabled", 1 "Enabled" value set.
    void choices();
    // "ValidValues" with one "Value" per number.
    void values(const std::vector<uint32_t> &numbers);
    // "ValidValueRange" with one "Value" holding "low-high".
    void range(const char *text);

    // Ends the document and writes it to a new file (mode 0600) at path;
    // false when the file cannot be made or written.
    bool save(const char *path);

private:
    xmlBuffer *m_buffer;
    xmlTextWriter *m_writer;
};

// The messages of one kind of file.
struct PrvdrXmlKind {
    const char *root;
    const char *openFailed;
    const char *readFailed;  // size unknown, read error, too large
    const char *parseFailed; // no document, a DOCTYPE, another or empty root
};

// Reads the file and hands each child element of the root that has text,
// in document order, to visit (name, text); visit answers false to stop
// the reading (it has written its message). False with the kind's message
// for a file that cannot be opened, read or parsed, or whose root is not
// the kind's (compared without case) or holds no elements.
bool PrvdrReadXmlFile(const char *path, const PrvdrXmlKind &kind, char *message, uint32_t size,
                      const std::function<bool(const char *name, const char *value)> &visit);

// The file's text as a number: strtol base 10 (leading digits only, none
// gives 0), kept in 32 bits.
uint32_t PrvdrXmlNumber(const char *text);

// A port name of the files: the 23-character form ("xx:xx:...") or 16
// hexadecimal digits; an empty text is the zero name. False otherwise.
bool PrvdrXmlPortName(const char *text, uint8_t *name);
// "%02x:..:%02x" of a port name.
void PrvdrXmlPortNameText(const uint8_t *name, char *text, size_t size);
