// The host's script parser offered to the modules (load source, read token, unread, file and
// line, free): a small precompiler over files of the host's file system with #include,
// object-like #define/#undef and #ifdef/#ifndef/#else/#endif.
// A '-' before a number is always a token of its own; the readers apply the sign.
#pragma once

#include <map>
#include <string>
#include <vector>

class HostFiles;

enum
{
    HOST_TT_STRING = 1,
    HOST_TT_LITERAL = 2,
    HOST_TT_NUMBER = 3,
    HOST_TT_NAME = 4,
    HOST_TT_PUNCTUATION = 5,
};

// number subtypes
enum
{
    HOST_TT_DECIMAL = 0x0008,
    HOST_TT_HEX = 0x0100,
    HOST_TT_FLOAT = 0x0800,
    HOST_TT_INTEGER = 0x1000,
};

struct HostToken
{
    int type = 0;
    int subtype = 0;
    int intvalue = 0;
    float floatvalue = 0.0f;
    std::string string;
    int line = 0;
    int linescrossed = 0;
};

class HostScriptParser
{
  public:
    typedef void (*printFn_t)(void* ctx, const std::string& text);
    static const int kMaxSources = 64;
    static const int kMaxTokenLength = 1023;

    explicit HostScriptParser(const HostFiles& files) : files_(files) {}
    void setPrinter(printFn_t fn, void* ctx)
    {
        print_ = fn;
        printCtx_ = ctx;
    }

    // Parses text given directly (tests, entity strings); `name` is used in messages.
    int loadText(const std::string& name, const std::string& text);
    int load(const std::string& path); // 0 when the file is missing or refused
    bool free(int handle);
    // False at the end of the source and after an error (the error is printed once).
    bool read(int handle, HostToken& token);
    bool unread(int handle);
    bool fileAndLine(int handle, std::string& file, int& line) const;
    int openSources() const;
    const std::string& lastError() const { return lastError_; }

  private:
    struct Script
    {
        std::string name;
        std::string text;
        size_t pos = 0;
        int line = 1;
        int tokenLine = 0; // line of the last token lexed here
    };
    struct Condition
    {
        bool skipping;       // this branch is skipped
        bool parentSkipping; // the enclosing branch is skipped
        bool seenElse;
        int line;
    };
    struct Source
    {
        bool used = false;
        bool failed = false;
        std::vector<Script> scripts;
        std::map<std::string, std::vector<HostToken>> defines;
        std::vector<HostToken> pending; // back() is read next
        // macros expanded since the last token read from the text: bounds a macro that
        // names itself inside its own expansion (its output would never end)
        int expansions = 0;
        std::vector<Condition> conditions;
        HostToken last;
        bool hasLast = false;
        bool unreadLast = false;
        bool firstOnLine = false; // the token just lexed opens its line
        int lastLine = 0;
        std::string lastFile;
    };

    Source* source(int handle);
    const Source* source(int handle) const;
    int newSource(const std::string& name, const std::string& text);
    bool fail(Source& src, const std::string& message);
    // Reads the next token of the script stack; `sameLine` stops at a line end.
    bool lexToken(Source& src, HostToken& token, bool sameLine, bool& gotToken);
    bool directive(Source& src, bool skipping);
    bool readLineTokens(Source& src, std::vector<HostToken>& tokens);
    bool skipping(const Source& src) const;

    const HostFiles& files_;
    Source sources_[kMaxSources];
    printFn_t print_ = nullptr;
    void* printCtx_ = nullptr;
    std::string lastError_;
};
