// Whole-text matching of names, ignoring case. Plain names and name prefixes
// match without a regular-expression engine; everything else is rewritten to
// the egrep grammar and goes through std::regex, compiled once and kept.

// GCC 12 reports false uninitialised reads inside std::regex's own code
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Utils.h"

#include "Logger.h"
#include "ScriptManager.h"

#include <memory>
#include <regex>
#include <unordered_map>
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
// Goal queries repeat the same few expressions for every goal every frame; compiling
// costs far more than matching (at -O2, compile and match against match alone: 11.3 against
// 1.3 us for "(ATTACK|DEFEND)_.*", 190 against 0.15 us for "CAMP_[a-z]+_[0-9]+", since a
// caseless bracket range builds its whole table), so compiled expressions are kept.
const size_t REGEX_CACHE_SIZE = 256;

struct CompiledExpression
{
    std::shared_ptr<const std::regex> regex; // null when it did not compile
    std::string error;
};

// the expression compiled once; a full cache starts over (the library runs on one thread)
CompiledExpression Compile(const std::string& expr)
{
    static std::unordered_map<std::string, CompiledExpression> cache;
    auto found = cache.find(expr);
    if (found != cache.end())
        return found->second;
    if (cache.size() >= REGEX_CACHE_SIZE)
        cache.clear();
    CompiledExpression compiled;
    try
    {
        compiled.regex = std::make_shared<const std::regex>(
            RewriteExpression(expr), std::regex_constants::egrep | std::regex_constants::icase);
    }
    catch (const std::exception& e)
    {
        compiled.error = e.what();
    }
    return cache.emplace(expr, compiled).first->second;
}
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
        const CompiledExpression compiled = Compile(expr);
        if (!compiled.regex)
            throw std::runtime_error(compiled.error);
        return std::regex_match(str, *compiled.regex);
    }
    catch (const std::exception& e)
    {
        LOGERR("Regex '" << PrintableText(expr.c_str()) << "' failed: " << e.what());
    }
    return false;
}

} // namespace Utils
