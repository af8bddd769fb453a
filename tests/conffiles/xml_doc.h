// Report lines as one text, and whether that text parses as XML.
#pragma once

#include <libxml/parser.h>

#include <string>
#include <vector>

inline std::string joined_lines(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

inline bool xml_parses(const std::string &doc)
{
    xmlDocPtr d = xmlReadMemory(doc.data(), (int)doc.size(), "report.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (d != nullptr)
        xmlFreeDoc(d);
    return d != nullptr;
}
