// The tables of the top-level README.md that the tests hold against the
// daemon: the route table (method, path, parameters, the members a reply
// holds) and the ReturnCodes with their texts.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct ReadmeRoute {
    std::string method;
    std::string path;                 // after /krbnFcArboliteVexa
    std::vector<std::string> params;  // the names in backticks of its parameter cell
    std::vector<std::string> answers; // the names in backticks of its answer cell
};

struct ReadmeReturnCode {
    long code;
    std::string text;
};

inline std::vector<std::string> readmeLines(const std::string &file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The cells of a table row "| a | b | c |".
inline std::vector<std::string> readmeCells(const std::string &line)
{
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return cells;
    std::stringstream row(line.substr(1, line.size() - 2));
    for (std::string cell; std::getline(row, cell, '|');) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

inline std::vector<std::string> readmeCodeSpans(const std::string &cell)
{
    static const std::regex span("`([^`]+)`");
    std::vector<std::string> names;
    for (std::sregex_iterator i(cell.begin(), cell.end(), span), end; i != end; ++i)
        names.push_back((*i)[1]);
    return names;
}

// The rows of the route table: five cells, a method, then a path in backticks.
inline std::vector<ReadmeRoute> readmeRoutes(const std::string &file)
{
    static const std::regex method("GET|PUT|POST");
    static const std::regex path("`(/[A-Za-z/]+)`");
    std::vector<ReadmeRoute> routes;
    for (const std::string &line : readmeLines(file)) {
        const std::vector<std::string> c = readmeCells(line);
        std::smatch m;
        if (c.size() != 5 || !std::regex_match(c[0], method) || !std::regex_match(c[1], m, path))
            continue;
        routes.push_back({c[0], m[1], readmeCodeSpans(c[2]), readmeCodeSpans(c[4])});
    }
    return routes;
}

// The rows of the ReturnCodes table: | code | "text" |.
inline std::vector<ReadmeReturnCode> readmeReturnCodes(const std::string &file)
{
    static const std::regex row("\\| (-?[0-9]+) \\| \"([^\"]*)\" \\|");
    std::vector<ReadmeReturnCode> codes;
    for (const std::string &line : readmeLines(file)) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            codes.push_back({std::stol(m[1]), m[2]});
    }
    return codes;
}
