// Writing and reading the XML files of port settings.
#include "xmlfile.h"

#include "prvdr.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

const xmlChar *X(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

void say(char *message, uint32_t size, const char *text)
{
    if (message != nullptr && text != nullptr)
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", text);
}

bool writeAll(int fd, const uint8_t *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The whole regular file, at most the cap; 1 cannot open, 2 cannot read.
int readFile(const char *path, std::vector<char> &out)
{
    const int fd = KRBN_FC_PRVDR_OpenRequestFile(path);
    if (fd < 0)
        return 1;
    char chunk[65536];
    int rc = 0;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            rc = 2;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(kPrvdrXmlMaxSize)) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: File '%s' is larger than %ld bytes", __func__, __LINE__, path,
                     kPrvdrXmlMaxSize);
            rc = 2;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    close(fd);
    return rc;
}

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

} // namespace

PrvdrXmlWriter::PrvdrXmlWriter(const char *root)
{
    xmlInitParser();
    m_buffer = xmlBufferCreate();
    m_writer = m_buffer != nullptr ? xmlNewTextWriterMemory(m_buffer, 0) : nullptr;
    if (m_writer != nullptr) {
        xmlTextWriterSetIndent(m_writer, 1);
        xmlTextWriterStartElement(m_writer, X(root));
    }
}

PrvdrXmlWriter::~PrvdrXmlWriter()
{
    if (m_writer != nullptr)
        xmlFreeTextWriter(m_writer);
    if (m_buffer != nullptr)
        xmlBufferFree(m_buffer);
}

void PrvdrXmlWriter::text(const char *name, const char *value)
{
    if (m_writer != nullptr)
        xmlTextWriterWriteElement(m_writer, X(name), X(value));
}

void PrvdrXmlWriter::number(const char *name, uint32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%u", value);
    this->text(name, text);
}

void PrvdrXmlWriter::valueSet(const std::vector<std::pair<uint32_t, const char *>> &pairs)
{
    if (m_writer == nullptr)
        return;
    xmlTextWriterStartElement(m_writer, X("ValidValues"));
    xmlTextWriterStartElement(m_writer, X("ValueSet"));
    for (const auto &p : pairs) {
        number("Value", p.first);
        text("ValueDescription", p.second);
    }
    xmlTextWriterEndElement(m_writer);
    xmlTextWriterEndElement(m_writer);
}

void PrvdrXmlWriter::choices()
{
    valueSet({{0, "Disabled"}, {1, "Enabled"}});
}

void PrvdrXmlWriter::values(const std::vector<uint32_t> &numbers)
{
    if (m_writer == nullptr)
        return;
    xmlTextWriterStartElement(m_writer, X("ValidValues"));
    for (uint32_t n : numbers)
        number("Value", n);
    xmlTextWriterEndElement(m_writer);
}

void PrvdrXmlWriter::range(const char *text)
{
    if (m_writer == nullptr)
        return;
    xmlTextWriterStartElement(m_writer, X("ValidValueRange"));
    this->text("Value", text);
    xmlTextWriterEndElement(m_writer);
}

bool PrvdrXmlWriter::save(const char *path)
{
    if (m_writer == nullptr)
        return false;
    xmlTextWriterEndElement(m_writer);
    const bool ended = xmlTextWriterEndDocument(m_writer) >= 0;
    xmlFreeTextWriter(m_writer); // flushes into the buffer
    m_writer = nullptr;
    if (!ended)
        return false;
    const int fd = KRBN_FC_PRVDR_CreateRequestFile(path);
    if (fd < 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Cannot create '%s'", __func__, __LINE__, path);
        return false;
    }
    bool ok = writeAll(fd, xmlBufferContent(m_buffer), static_cast<size_t>(xmlBufferLength(m_buffer)));
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(path);
    return ok;
}

bool PrvdrReadXmlFile(const char *path, const PrvdrXmlKind &kind, char *message, uint32_t size,
                      const std::function<bool(const char *, const char *)> &visit)
{
    xmlInitParser();
    std::vector<char> text;
    const int rc = readFile(path, text);
    if (rc != 0) {
        say(message, size, rc == 1 ? kind.openFailed : kind.readFailed);
        return false;
    }
    const int options = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA |
                        XML_PARSE_NONET;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    if (doc == nullptr || doc->intSubset != nullptr || doc->extSubset != nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: '%s' is no XML document of its own", __func__, __LINE__, path);
        say(message, size, kind.parseFailed);
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    bool elements = false;
    for (xmlNode *c = root != nullptr ? root->children : nullptr; c != nullptr && !elements; c = c->next)
        elements = c->type == XML_ELEMENT_NODE;
    if (root == nullptr || strcasecmp(reinterpret_cast<const char *>(root->name), kind.root) != 0 || !elements) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: '%s' holds no %s", __func__, __LINE__, path, kind.root);
        say(message, size, kind.parseFailed);
        return false;
    }
    for (xmlNode *c = root->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || c->children == nullptr || c->children->type != XML_TEXT_NODE ||
            c->children->content == nullptr)
            continue;
        if (!visit(reinterpret_cast<const char *>(c->name), reinterpret_cast<const char *>(c->children->content)))
            return false;
    }
    return true;
}

uint32_t PrvdrXmlNumber(const char *text)
{
    return static_cast<uint32_t>(strtol(text, nullptr, 10));
}

bool PrvdrXmlPortName(const char *text, uint8_t *name)
{
    memset(name, 0, 8);
    const size_t n = strlen(text);
    if (n == 0)
        return true;
    if (n == 23)
        return KRBN_FC_PRVDR_ValidateWWPN(text, 23, name) == 0;
    if (n != 16)
        return false;
    for (size_t i = 0; i < 16; i++)
        if (!isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    for (size_t i = 0; i < 8; i++) {
        char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        name[i] = static_cast<uint8_t>(strtoul(pair, nullptr, 16));
    }
    return true;
}

void PrvdrXmlPortNameText(const uint8_t *w, char *text, size_t size)
{
    snprintf(text, size, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
