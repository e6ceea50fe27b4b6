/*
 * Reads scripts as a stream of tokens with a small C-like precompiler in front, for several
 * sources at a time, each known by a handle. read() drives it: it takes raw tokens from
 * lexToken(), gives lines that open with '#' to directive(), drops the text of skipped branches
 * and replaces defined names by their bodies. A source keeps stacks of its open files, its open
 * conditions and the expanded tokens still to be read. The first fault goes through fail() and
 * ends the source: from then on read() returns false.
 */
#include "host_parser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host_files.h"

namespace
{
// The main file counts too, so includes can go 15 deep.
const int kMaxIncludeDepth = 16;
// How deep expansions may lie inside each other before a name is taken to expand into itself.
const int kMaxExpansions = 256;

// longest first, so the first match is the longest
const char* const kPunctuation[] = {
    ">>=", "<<=", "...", "&&", "||", ">=", "<=", "==", "!=", "++", "--", "+=",   "-=",
    "*=",  "/=",  "%=",  "&=", "|=", "^=", ">>", "<<", "->", "::", "##", nullptr};

bool isNameStart(char c)
{
    // The cast is needed because a negative char passed to isalpha is undefined behaviour.
    return std::isalpha((unsigned char)c) || c == '_';
}

bool isNameChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

// Keeps the slash, so a file name can be appended directly: "ui/hud.menu" gives "ui/", and a path
// without a slash gives an empty text.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

// Handles run from 1 to kMaxSources - 1. Slot 0 is never given out, which lets load() return 0 for
// failure. A number out of range or a freed slot gives null.
HostScriptParser::Source* HostScriptParser::source(int handle)
{
    if (handle < 1 || handle >= kMaxSources || !sources_[handle].used)
        return nullptr;
    return &sources_[handle];
}

const HostScriptParser::Source* HostScriptParser::source(int handle) const
{
    if (handle < 1 || handle >= kMaxSources || !sources_[handle].used)
        return nullptr;
    return &sources_[handle];
}

int HostScriptParser::openSources() const
{
    int n = 0;
    for (int i = 1; i < kMaxSources; i++)
        n += sources_[i].used ? 1 : 0;
    return n;
}

int HostScriptParser::newSource(const std::string& name, const std::string& text)
{
    // The lowest free slot is taken, so a number comes back into use after free() and must not be
    // kept beyond it.
    for (int i = 1; i < kMaxSources; i++)
    {
        if (sources_[i].used)
            continue;
        sources_[i] = Source();
        sources_[i].used = true;
        Script script;
        script.name = name;
        script.text = text;
        sources_[i].scripts.push_back(script);
        sources_[i].lastFile = name;
        return i;
    }
    lastError_ = "too many open script sources";
    if (print_)
        print_(printCtx_, "^1ERROR: " + lastError_ + "\n");
    return 0;
}

int HostScriptParser::loadText(const std::string& name, const std::string& text)
{
    return newSource(name, text);
}

int HostScriptParser::load(const std::string& path)
{
    std::string text;
    if (!files_.readAll(path, text))
    {
        lastError_ = files_.lastError();
        // A failure for which files_ has no message is passed on as 0 without printing.
        if (!lastError_.empty() && print_)
            print_(printCtx_, "^1ERROR: " + lastError_ + "\n");
        return 0;
    }
    return newSource(path, text);
}

bool HostScriptParser::free(int handle)
{
    Source* src = source(handle);
    if (!src)
        return false;
    *src = Source();
    return true;
}

// Reports only the first fault of a source, and returns false so that callers can end with it. The
// place is the current line of the innermost open file or, once all files are used up, the last
// one noted.
bool HostScriptParser::fail(Source& src, const std::string& message)
{
    if (!src.failed)
    {
        std::string file = src.scripts.empty() ? src.lastFile : src.scripts.back().name;
        int line = src.scripts.empty() ? src.lastLine : src.scripts.back().line;
        lastError_ = file + ", line " + std::to_string(line) + ": " + message;
        if (print_)
            print_(printCtx_, "^1ERROR: " + lastError_ + "\n");
    }
    src.failed = true;
    return false;
}

// The innermost condition is enough, because directive() makes one opened inside a skipped branch
// skip as well.
bool HostScriptParser::skipping(const Source& src) const
{
    return !src.conditions.empty() && src.conditions.back().skipping;
}

// Reads one raw token, with no directives or expansion. False means a fault; true with gotToken
// false means nothing is left, on the line if sameLine is set and otherwise in the whole source.
// With sameLine the line break stays unread, so the next ordinary call counts it.
bool HostScriptParser::lexToken(Source& src, HostToken& token, bool sameLine, bool& gotToken)
{
    gotToken = false;
    token = HostToken();
    int crossed = 0;
    for (;;)
    {
        if (src.scripts.empty())
            return true;
        Script& s = src.scripts.back();
        const std::string& t = s.text;
        // white space, comments and line continuations
        for (;;)
        {
            if (s.pos >= t.size())
                break;
            char c = t[s.pos];
            if (c == '\n')
            {
                if (sameLine)
                    return true;
                s.line++;
                crossed++;
                s.pos++;
            }
            else if (c == '\\' && s.pos + 1 < t.size() &&
                     (t[s.pos + 1] == '\n' || t[s.pos + 1] == '\r'))
            {
                // a continued line stays one line for the precompiler
                s.pos++;
                // Return plus line feed is one break. The line number goes up but crossed does
                // not, and sameLine does not end here, so a #define can run over several lines.
                if (t[s.pos] == '\r' && s.pos + 1 < t.size() && t[s.pos + 1] == '\n')
                    s.pos++;
                s.pos++;
                s.line++;
            }
            else if ((unsigned char)c <= ' ')
                s.pos++;
            else if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '/')
            {
                while (s.pos < t.size() && t[s.pos] != '\n')
                    s.pos++;
            }
            else if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '*')
            {
                // A block comment may span lines even with sameLine set, and the directive goes on
                // behind it. startLine lets the fault name the line where the comment opens, as
                // s.line has moved on by then.
                int startLine = s.line;
                s.pos += 2;
                while (s.pos + 1 < t.size() && !(t[s.pos] == '*' && t[s.pos + 1] == '/'))
                {
                    if (t[s.pos] == '\n')
                    {
                        s.line++;
                        crossed++;
                    }
                    s.pos++;
                }
                if (s.pos + 1 >= t.size())
                {
                    s.line = startLine;
                    return fail(src, "comment opened here is never closed");
                }
                s.pos += 2;
            }
            else
                break;
        }
        if (s.pos < t.size())
            break;
        // A directive ends with its file even without a final line break; popping here would read
        // the rest of it from the including file.
        if (sameLine)
            return true;
        // end of an included file: go on in the file that included it
        src.lastFile = s.name;
        src.lastLine = s.line;
        // s and t refer to the script removed here, so nothing may use them after this; the next
        // round takes them anew.
        src.scripts.pop_back();
    }

    Script& s = src.scripts.back();
    const std::string& t = s.text;
    token.line = s.line;
    token.linescrossed = crossed;
    char c = t[s.pos];
    if (c == '"' || c == '\'')
    {
        char quote = c;
        s.pos++;
        std::string text;
        for (;;)
        {
            if (s.pos >= t.size() || t[s.pos] == '\n')
                return fail(src, std::string("missing closing ") +
                                     (quote == '"' ? "double quote" : "single quote"));
            char ch = t[s.pos++];
            if (ch == quote)
                break;
            // \n and \t become control characters and any other escaped character stands for
            // itself, which is how a quote gets into a string.
            if (ch == '\\' && s.pos < t.size())
            {
                char e = t[s.pos++];
                ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            text += ch;
            if ((int)text.size() > kMaxTokenLength)
                return fail(src, "string longer than 1023 characters");
        }
        token.type = quote == '"' ? HOST_TT_STRING : HOST_TT_LITERAL;
        token.string = text;
    }
    else if (std::isdigit((unsigned char)c) ||
             (c == '.' && s.pos + 1 < t.size() && std::isdigit((unsigned char)t[s.pos + 1])))
    {
        size_t start = s.pos;
        bool hex = c == '0' && s.pos + 1 < t.size() && (t[s.pos + 1] == 'x' || t[s.pos + 1] == 'X');
        bool isFloat = false;
        if (hex)
        {
            s.pos += 2;
            while (s.pos < t.size() && std::isxdigit((unsigned char)t[s.pos]))
                s.pos++;
        }
        else
        {
            while (s.pos < t.size() && std::isdigit((unsigned char)t[s.pos]))
                s.pos++;
            if (s.pos < t.size() && t[s.pos] == '.')
            {
                isFloat = true;
                s.pos++;
                while (s.pos < t.size() && std::isdigit((unsigned char)t[s.pos]))
                    s.pos++;
            }
            if (s.pos < t.size() && (t[s.pos] == 'e' || t[s.pos] == 'E'))
            {
                // The exponent is taken only if a digit follows. In "1e+" the 'e' stays unread,
                // and the name check below refuses the number.
                size_t e = s.pos + 1;
                if (e < t.size() && (t[e] == '+' || t[e] == '-'))
                    e++;
                if (e < t.size() && std::isdigit((unsigned char)t[e]))
                {
                    isFloat = true;
                    s.pos = e;
                    while (s.pos < t.size() && std::isdigit((unsigned char)t[s.pos]))
                        s.pos++;
                }
            }
        }
        token.string = t.substr(start, s.pos - start);
        // a trailing 'f' of a float constant is accepted and dropped
        if (isFloat && s.pos < t.size() && (t[s.pos] == 'f' || t[s.pos] == 'F'))
            s.pos++;
        // A number must not run into a name: "12ab" fails, and so does "10f", because the 'f' is
        // dropped only after a float.
        if (s.pos < t.size() && isNameChar(t[s.pos]))
            return fail(src, "invalid number \"" + token.string + t[s.pos] + "\"");
        if ((int)token.string.size() > kMaxTokenLength)
            return fail(src, "number longer than 1023 characters");
        token.type = HOST_TT_NUMBER;
        if (hex)
        {
            unsigned long long v = std::strtoull(token.string.c_str() + 2, nullptr, 16);
            token.subtype = HOST_TT_HEX | HOST_TT_INTEGER;
            // Only the low 32 bits are kept, so 0xffffffff gives -1 here, while floatvalue takes
            // the unsigned value.
            token.intvalue = (int)(unsigned)(v & 0xffffffffu);
            token.floatvalue = (float)v;
        }
        else if (isFloat)
        {
            double v = std::strtod(token.string.c_str(), nullptr);
            token.subtype = HOST_TT_DECIMAL | HOST_TT_FLOAT;
            token.floatvalue = (float)v;
            // Converting a double outside the range of int is undefined, so it is held at the
            // limits: 3e9 gives 2147483647.
            token.intvalue = v >= 2147483647.0    ? 2147483647
                             : v <= -2147483648.0 ? (-2147483647 - 1)
                                                  : (int)v;
        }
        else
        {
            // The digits carry no sign; a '-' in front comes as a punctuation token of its own.
            unsigned long long v = std::strtoull(token.string.c_str(), nullptr, 10);
            token.subtype = HOST_TT_DECIMAL | HOST_TT_INTEGER;
            token.intvalue = (int)(unsigned)(v & 0xffffffffu);
            token.floatvalue = (float)v;
        }
    }
    else if (isNameStart(c))
    {
        size_t start = s.pos;
        while (s.pos < t.size() && isNameChar(t[s.pos]))
            s.pos++;
        token.string = t.substr(start, s.pos - start);
        if ((int)token.string.size() > kMaxTokenLength)
            return fail(src, "name longer than 1023 characters");
        token.type = HOST_TT_NAME;
    }
    else
    {
        token.type = HOST_TT_PUNCTUATION;
        token.string = std::string(1, c);
        for (int i = 0; kPunctuation[i]; i++)
        {
            size_t len = std::strlen(kPunctuation[i]);
            // Near the end of the text compare() sees fewer characters and does not match, so it
            // needs no length check. A character that opens none of the listed signs stays a token
            // by itself.
            if (t.compare(s.pos, len, kPunctuation[i]) == 0)
            {
                token.string = kPunctuation[i];
                break;
            }
        }
        s.pos += token.string.size();
    }
    // Has to come before tokenLine is updated. Each open file has its own tokenLine, so the first
    // token of an included file is not measured against the file that included it.
    src.firstOnLine = s.tokenLine != token.line;
    s.tokenLine = token.line;
    gotToken = true;
    return true;
}

// The tokens stay raw, so #ifdef and #undef see the name itself and not its expansion, and names
// in a #define body are expanded only where the macro is used.
bool HostScriptParser::readLineTokens(Source& src, std::vector<HostToken>& tokens)
{
    tokens.clear();
    for (;;)
    {
        HostToken t;
        bool got = false;
        if (!lexToken(src, t, true, got))
            return false;
        if (!got)
            return true;
        tokens.push_back(t);
    }
}

// The '#' has been read already. In a skipped branch #ifdef, #ifndef, #else and #endif are still
// followed, while the rest of the line of other directives is read and dropped.
bool HostScriptParser::directive(Source& src, bool skip)
{
    HostToken name;
    bool got = false;
    if (!lexToken(src, name, true, got))
        return false;
    if (!got || name.type != HOST_TT_NAME)
        return fail(src, "expected a precompiler directive after '#'");
    std::vector<HostToken> args;
    const std::string& d = name.string;

    if (d == "ifdef" || d == "ifndef")
    {
        if (!readLineTokens(src, args))
            return false;
        if (args.size() != 1 || args[0].type != HOST_TT_NAME)
            return fail(src, "#" + d + " takes one name");
        bool defined = src.defines.count(args[0].string) != 0;
        Condition cond;
        cond.parentSkipping = skip;
        // Inside a skipped branch the result is true whatever the name, and parentSkipping
        // remembers why, so that #else cannot switch the inner part on.
        cond.skipping = skip || (d == "ifdef" ? !defined : defined);
        cond.seenElse = false;
        cond.line = name.line;
        src.conditions.push_back(cond);
        return true;
    }
    if (d == "else")
    {
        if (!readLineTokens(src, args))
            return false;
        if (src.conditions.empty())
            return fail(src, "#else without #ifdef");
        Condition& cond = src.conditions.back();
        if (cond.seenElse)
            return fail(src, "second #else for one #ifdef");
        cond.seenElse = true;
        // For a defined name, #ifdef leaves skipping false and #else turns it to true; with the
        // parent skipped, both halves stay off.
        cond.skipping = cond.parentSkipping || !cond.skipping;
        return true;
    }
    if (d == "endif")
    {
        // Words after #endif, as after #else, are read and ignored.
        if (!readLineTokens(src, args))
            return false;
        if (src.conditions.empty())
            return fail(src, "#endif without #ifdef");
        src.conditions.pop_back();
        return true;
    }
    if (d == "if" || d == "elif")
        return skip ? readLineTokens(src, args)
                    : fail(src, "#" + d + " is not supported (use #ifdef or #ifndef)");
    // What follows acts only in a live branch: in skipped text #include opens nothing, #define
    // changes nothing and an unknown directive is no error.
    if (skip)
        return readLineTokens(src, args);

    if (d == "include")
    {
        // The line must be read to its end before the new file is pushed, since lexToken() reads
        // from the top of the stack.
        if (!readLineTokens(src, args))
            return false;
        std::string path;
        if (args.size() == 1 && args[0].type == HOST_TT_STRING)
            path = args[0].string;
        else if (args.size() >= 2 && args.front().string == "<" && args.back().string == ">")
        {
            // Between angle brackets the path comes in pieces: <ui/menudef.h> is joined from "ui",
            // "/", "menudef", "." and "h". Spaces between them are lost.
            for (size_t i = 1; i + 1 < args.size(); i++)
                path += args[i].string;
        }
        else
            return fail(src, "#include expects \"file\" or <file>");
        if ((int)src.scripts.size() >= kMaxIncludeDepth)
            return fail(src, "#include nested too deeply (include loop?)");
        // "file" is looked up beside the including file first, then from the root
        std::string text;
        std::string found;
        std::string besides = folderOf(src.scripts.back().name) + path;
        if (args.size() == 1 && files_.readAll(besides, text))
            found = besides;
        else if (files_.readAll(path, text))
            found = path;
        else
        {
            std::string why = files_.lastError();
            return fail(src, "#include: cannot open \"" + path + "\"" +
                                 (why.empty() ? std::string() : " (" + why + ")"));
        }
        Script script;
        script.name = found;
        script.text = text;
        // The next token comes from the included file, which lexToken() pops at its end. Defines
        // and conditions belong to the source, so they carry over in both directions.
        src.scripts.push_back(script);
        return true;
    }
    if (d == "define")
    {
        HostToken macro;
        if (!lexToken(src, macro, true, got))
            return false;
        if (!got || macro.type != HOST_TT_NAME)
            return fail(src, "#define expects a name");
        // a '(' straight after the name would make a function-like macro
        Script& s = src.scripts.back();
        // The position is still right behind the name, so "#define A(x)" is refused while "#define
        // A (1)" has a body in brackets.
        if (s.pos < s.text.size() && s.text[s.pos] == '(')
            return fail(src,
                        "#define " + macro.string + ": macros with parameters are not supported");
        if (!readLineTokens(src, args))
            return false;
        // A second #define replaces the first without a message. An empty body is stored as well:
        // the name counts as defined and expands to nothing.
        src.defines[macro.string] = args;
        return true;
    }
    if (d == "undef")
    {
        if (!readLineTokens(src, args))
            return false;
        if (args.size() != 1 || args[0].type != HOST_TT_NAME)
            return fail(src, "#undef takes one name");
        src.defines.erase(args[0].string);
        return true;
    }
    return fail(src, "unknown precompiler directive #" + d);
}

bool HostScriptParser::read(int handle, HostToken& token)
{
    Source* srcp = source(handle);
    if (!srcp || srcp->failed)
        return false;
    Source& src = *srcp;
    // last was stored after expansion, so the token comes back just as read() returned it before.
    if (src.unreadLast)
    {
        src.unreadLast = false;
        token = src.last;
        return true;
    }
    for (;;)
    {
        HostToken t;
        int depth = 0; // expansions that made this token; kept across reads
        // Expanded tokens go before new text. They come from a live branch, so they are not tested
        // for skipping, and a '#' among them starts no directive.
        if (!src.pending.empty())
        {
            t = src.pending.back();
            src.pending.pop_back();
            depth = src.pendingDepth.back();
            src.pendingDepth.pop_back();
        }
        else
        {
            bool got = false;
            if (!lexToken(src, t, false, got))
                return false;
            if (!got)
            {
                if (!src.conditions.empty())
                {
                    // No file is open any more, so fail() falls back on lastLine; setting it makes
                    // the message name the line of the open #ifdef.
                    src.lastLine = src.conditions.back().line;
                    return fail(src, "#ifdef without #endif");
                }
                return false;
            }
            // '#' that opens its line starts a directive
            if (t.type == HOST_TT_PUNCTUATION && t.string == "#" && src.firstOnLine)
            {
                if (!directive(src, skipping(src)))
                    return false;
                continue;
            }
            if (skipping(src))
                continue;
        }
        if (t.type == HOST_TT_NAME)
        {
            auto it = src.defines.find(t.string);
            if (it != src.defines.end())
            {
                // With "#define A A" each round makes a token one deeper, 1, 2, 3 and so on, until
                // this ends it; otherwise the loop would run forever.
                if (depth >= kMaxExpansions)
                    return fail(src, "#define " + t.string + " expands into itself");
                // the expansion takes the place and line of the name
                for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
                {
                    // The body is pushed from last to first, so its first token lies on top and is
                    // read next. pendingDepth grows in step, since the two stacks are popped
                    // together.
                    HostToken copy = *r;
                    copy.line = t.line;
                    copy.linescrossed = 0;
                    src.pending.push_back(copy);
                    src.pendingDepth.push_back(depth + 1);
                }
                // The first token of the body takes over the line breaks that stood before the
                // name; the rest have 0.
                if (!src.pending.empty())
                    src.pending.back().linescrossed = t.linescrossed;
                continue;
            }
        }
        token = t;
        src.last = t;
        src.hasLast = true;
        src.lastLine = t.line;
        if (!src.scripts.empty())
            src.lastFile = src.scripts.back().name;
        return true;
    }
}

// Goes back one token only: it fails before the first token, and again until read() has taken the
// token back.
bool HostScriptParser::unread(int handle)
{
    Source* src = source(handle);
    if (!src || !src->hasLast || src->unreadLast)
        return false;
    src->unreadLast = true;
    return true;
}

// unread() does not move this place back: it stays at the token last read.
bool HostScriptParser::fileAndLine(int handle, std::string& file, int& line) const
{
    const Source* src = source(handle);
    if (!src)
        return false;
    file = src->lastFile;
    line = src->lastLine;
    return true;
}
