// Whole-text matching of names, ignoring case. Plain names and name prefixes
// match without a regular-expression engine; everything else is rewritten to
// the egrep grammar and goes through std::regex, compiled on every call.

// GCC 12 reports false uninitialised reads inside std::regex's own code
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "Utils.h"

#include "Logger.h"

#include <regex>
#include <stdexcept>
#include <strings.h>

namespace Utils
{
namespace
{

// Escaped groups and counts become plain ones, line feeds alternatives;
// bracket expressions are copied as they are.
std::string RewriteExpression(const std::string& in)
{
    std::string out;
    const size_t n = in.size();
    size_t i = 0;
    while (i < n)
    {
        const char c = in[i];
        if (c == '\\')
        {
            if (i + 1 < n &&
                (in[i + 1] == '(' || in[i + 1] == ')' || in[i + 1] == '{' || in[i + 1] == '}'))
            {
                out += in[i + 1];
                i += 2;
            }
            else if (i + 1 < n)
            {
                out += c;
                out += in[i + 1];
                i += 2;
            }
            else
            {
                out += c;
                ++i;
            }
            continue;
        }
        if (c == '\n')
        {
            out += '|';
            ++i;
            continue;
        }
        if (c != '[')
        {
            out += c;
            ++i;
            continue;
        }
        // a bracket expression
        out += c;
        ++i;
        if (i < n && in[i] == '^')
            out += in[i++];
        bool first = true;
        while (i < n)
        {
            const char b = in[i];
            if (b == '\\' && i + 1 < n)
            {
                out += b;
                out += in[i + 1];
                i += 2;
            }
            else if (b == '[' && i + 1 < n &&
                     (in[i + 1] == '.' || in[i + 1] == ':' || in[i + 1] == '='))
            {
                const char kind = in[i + 1];
                const size_t close = in.find(std::string(1, kind) + "]", i + 2);
                const size_t stop = close == std::string::npos ? n : close + 2;
                out.append(in, i, stop - i);
                i = stop;
            }
            else if (b == ']' && !first)
            {
                out += b;
                ++i;
                break;
            }
            else
            {
                out += b;
                ++i;
            }
            first = false;
        }
    }
    return out;
}

// std::regex recurses per character: longer inputs could exhaust the stack
const size_t REGEX_MAX_LENGTH = 512;
} // namespace

bool RegexMatch(const char* expression, const char* text)
{
    const std::string expr = expression ? expression : "";
    const std::string str = text ? text : "";

    size_t run = 0;
    while (run < expr.size() && IsWordChar(expr[run]))
        ++run;
    if (run == expr.size())
        return strcasecmp(expr.c_str(), str.c_str()) == 0;
    if (expr.compare(run, std::string::npos, ".*") == 0)
        return str.size() >= run && strncasecmp(expr.c_str(), str.c_str(), run) == 0;

    try
    {
        if (expr.size() > REGEX_MAX_LENGTH || str.size() > REGEX_MAX_LENGTH)
            throw std::length_error("expression or text too long");
        const std::regex re(RewriteExpression(expr),
                            std::regex_constants::egrep | std::regex_constants::icase);
        return std::regex_match(str, re);
    }
    catch (const std::exception& e)
    {
        LOGERR("Regex '" << expr << "' failed: " << e.what());
    }
    return false;
}

} // namespace Utils
