/*
 * Cuts console text into commands and commands into arguments. HostNextCommand takes one command
 * at a time off the front of a buffer and leaves its quotes in place, so that HostArgs can group
 * by them afterwards. Each tokenize replaces the arguments of the one before.
 */
#include "host_args.h"

namespace
{
// argv returns this by reference, so it has to outlive the call.
const std::string kEmpty;

bool isBlank(char c)
{
    return (unsigned char)c <= ' ';
}
} // namespace

void HostArgs::tokenize(const std::string& text)
{
    argv_.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        while (i < n && isBlank(text[i]))
            i++;
        if (i >= n)
            break;
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '/')
            break;
        std::string arg;
        if (text[i] == '"')
        {
            // a quoted argument may hold blanks and ';'; an unclosed quote runs to the end
            i++;
            while (i < n && text[i] != '"')
                arg += text[i++];
            if (i < n)
                i++;
        }
        else
        {
            // A quote ends a bare word too: ab"c d" gives the two arguments ab and c d.
            while (i < n && !isBlank(text[i]) && text[i] != '"')
            {
                // The word so far is kept: a//b gives a, then the outer loop stops at the slashes.
                if (text[i] == '/' && i + 1 < n && text[i + 1] == '/')
                    break;
                arg += text[i++];
            }
        }
        argv_.push_back(arg);
    }
}

const std::string& HostArgs::argv(int n) const
{
    if (n < 0 || n >= (int)argv_.size())
        return kEmpty;
    return argv_[(size_t)n];
}

// Quotes are not put back, so an argument holding a blank would split if tokenized again.
std::string HostArgs::argsFrom(int n) const
{
    std::string out;
    for (int i = n < 0 ? 0 : n; i < (int)argv_.size(); i++)
    {
        if (!out.empty())
            out += ' ';
        out += argv_[(size_t)i];
    }
    return out;
}

bool HostNextCommand(std::string& buffer, std::string& command)
{
    command.clear();
    while (!buffer.empty())
    {
        bool quoted = false;
        size_t i = 0;
        size_t end = std::string::npos; // where a "//" comment starts
        for (; i < buffer.size(); i++)
        {
            char c = buffer[i];
            // An unclosed quote takes the rest of the buffer, line ends included.
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ';' || c == '\n' || c == '\r'))
                break;
            else if (!quoted && c == '/' && i + 1 < buffer.size() && buffer[i + 1] == '/')
            {
                // a comment runs to the line end: its quotes and ';' split nothing
                end = i;
                i = buffer.find_first_of("\r\n", i);
                if (i == std::string::npos)
                    i = buffer.size();
                break;
            }
        }
        command = buffer.substr(0, end != std::string::npos ? end : i);
        // The separator goes too, unless the buffer ended first.
        buffer.erase(0, i < buffer.size() ? i + 1 : i);
        size_t first = command.find_first_not_of(" \t");
        if (first != std::string::npos)
        {
            command.erase(0, first);
            return true;
        }
    }
    return false;
}
