/*
 * Answers the script parser calls that reach the recorder, working on texts from a map or a data
 * folder. Loading a source copies its text into a table under a new handle, and each read moves
 * that entry's position forward by one token. The last token is kept beside the position so that
 * an unread can hand it out again. All of this lives in file-level state, which an install
 * replaces along with the recorder's handler.
 */
#include "script_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "g_public.h"
#include "k_shared.h"
#include "syscall_recorder.h"

namespace
{
struct Source
{
    std::string name;
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool hasUnread = false;
    pc_token_t last;
};

std::map<std::string, std::string> g_files;
std::string g_dataDir;
std::map<int, Source> g_sources;
// Starts at 1 because 0 reports a failed load. An install doesn't reset it, so a handle from
// before never names a newer source.
int g_nextHandle = 1;

// Texts in memory win over files of the same name on disk. The disk is tried only with a data
// folder set and for names without "..", which keeps such paths from climbing out of the folder.
bool readFile(const std::string& name, std::string* text)
{
    auto it = g_files.find(name);
    if (it != g_files.end())
    {
        *text = it->second;
        return true;
    }
    if (g_dataDir.empty() || name.find("..") != std::string::npos)
    {
        return false;
    }
    std::ifstream in(g_dataDir + "/" + name, std::ios::binary);
    if (!in)
    {
        return false;
    }
    text->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Skips blanks and comments, then cuts one token and leaves the position just behind it. Returns
// false at the end of the text, with the token zeroed.
bool nextToken(Source& s, pc_token_t* t)
{
    memset(t, 0, sizeof(*t));
    const std::string& x = s.text;
    // Blanks and comments can follow each other in any order, so skipping starts over after each
    // comment until neither is found.
    for (;;)
    {
        while (s.pos < x.size() && isspace((unsigned char)x[s.pos]))
        {
            if (x[s.pos] == '\n')
            {
                s.line++;
            }
            s.pos++;
        }
        if (x.compare(s.pos, 2, "//") == 0)
        {
            // Stops on the newline without taking it, so the blank skipping above counts that
            // line.
            while (s.pos < x.size() && x[s.pos] != '\n')
            {
                s.pos++;
            }
            continue;
        }
        if (x.compare(s.pos, 2, "/*") == 0)
        {
            size_t end = x.find("*/", s.pos + 2);
            // Lines inside a block comment are counted here because the position jumps over it in
            // one step. A comment that isn't closed runs to the end of the text.
            for (size_t i = s.pos; i < (end == std::string::npos ? x.size() : end); i++)
            {
                s.line += x[i] == '\n';
            }
            s.pos = end == std::string::npos ? x.size() : end + 2;
            continue;
        }
        break;
    }
    if (s.pos >= x.size())
    {
        return false;
    }
    t->line = s.line;
    std::string word;
    char c = x[s.pos];
    if (c == '"')
    {
        // A backslash has no special meaning, so the next quote ends the string. Without one the
        // string takes the rest of the text.
        size_t end = x.find('"', s.pos + 1);
        word = x.substr(s.pos + 1, (end == std::string::npos ? x.size() : end) - s.pos - 1);
        s.pos = end == std::string::npos ? x.size() : end + 1;
        t->type = TT_STRING;
    }
    else if (isalnum((unsigned char)c) || c == '_' || c == '.')
    {
        // A slash continues a word but can't start one, which keeps a path such as models/a.md3 in
        // one token.
        while (s.pos < x.size() && (isalnum((unsigned char)x[s.pos]) || x[s.pos] == '_' ||
                                    x[s.pos] == '.' || x[s.pos] == '/'))
        {
            word += x[s.pos++];
        }
        char* end = nullptr;
        double v = strtod(word.c_str(), &end);
        // The whole word must convert, so 7mm is a name. The first-character test keeps words like
        // nan and inf, which strtod accepts, from becoming numbers.
        if (*end == '\0' && (isdigit((unsigned char)word[0]) || word[0] == '.'))
        {
            t->type = TT_NUMBER;
            t->floatvalue = (float)v;
            t->intvalue = (int)v;
        }
        else
        {
            t->type = TT_NAME;
        }
    }
    else
    {
        word = std::string(1, c);
        s.pos++;
        t->type = TT_PUNCTUATION;
    }
    K_strncpyz(t->string, word.c_str(), sizeof(t->string));
    return true;
}

intptr_t handle(const RecordedCall& call)
{
    switch (call.number)
    {
    case BOTLIB_PC_LOAD_SOURCE:
    {
        Source s;
        s.name = reinterpret_cast<const char*>(call.args[0]);
        if (!readFile(s.name, &s.text))
        {
            return 0;
        }
        int h = g_nextHandle++;
        g_sources[h] = s;
        return h;
    }
    case BOTLIB_PC_FREE_SOURCE:
        return g_sources.erase((int)call.args[0]) ? 1 : 0;
    case BOTLIB_PC_READ_TOKEN:
    {
        auto it = g_sources.find((int)call.args[0]);
        if (it == g_sources.end())
        {
            return 0;
        }
        Source& s = it->second;
        pc_token_t* t = reinterpret_cast<pc_token_t*>(call.args[1]);
        // A token put back is handed out before the text is read further. Only one is remembered,
        // so two unreads in a row still return a single token.
        if (s.hasUnread)
        {
            *t = s.last;
            s.hasUnread = false;
            return 1;
        }
        if (!nextToken(s, t))
        {
            return 0;
        }
        s.last = *t;
        return 1;
    }
    case BOTLIB_PC_UNREAD_TOKEN:
    {
        auto it = g_sources.find((int)call.args[0]);
        if (it != g_sources.end())
        {
            it->second.hasUnread = true;
        }
        return 1;
    }
    case BOTLIB_PC_SOURCE_FILE_AND_LINE:
    {
        auto it = g_sources.find((int)call.args[0]);
        if (it == g_sources.end())
        {
            return 0;
        }
        // Writes up to 128 bytes, so the caller's buffer must hold that many. The line is where
        // reading has got to, even while a token is put back.
        K_strncpyz(reinterpret_cast<char*>(call.args[1]), it->second.name.c_str(), 128);
        *reinterpret_cast<int*>(call.args[2]) = it->second.line;
        return 1;
    }
    default:
        return 0;
    }
}
} // namespace

namespace scriptSource
{
void install(const std::map<std::string, std::string>& files)
{
    installWithDataDir(files, "");
}

// Open sources are dropped, so handles from an earlier test stop working and openSources() starts
// from 0.
void installWithDataDir(const std::map<std::string, std::string>& files, const std::string& dataDir)
{
    g_files = files;
    g_dataDir = dataDir;
    g_sources.clear();
    recorder::setHandler(handle);
}

intptr_t answer(const RecordedCall& call)
{
    return handle(call);
}

int openSources()
{
    return (int)g_sources.size();
}
} // namespace scriptSource
