// The script-parser calls of a stand-in host that keeps its files in memory,
// answered by the host's own parser.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "g_public.h"
#include "host_records.h"
#include "host_files.h"
#include "host_parser.h"

class MemoryParser
{
  public:
    void Reset() { parser_.reset(new HostScriptParser(noFiles_)); }

    // True when `number` is a parser call; its answer is then in `result`.
    bool Answer(const std::map<std::string, std::string>& files, int number, const intptr_t* a,
                intptr_t& result)
    {
        switch (number)
        {
        case BOTLIB_PC_LOAD_SOURCE:
        {
            auto it = files.find((const char*)a[0]);
            // A name missing from the map gives handle 0, but the call still counts as answered.
            result = it == files.end() ? 0 : parser_->loadText(it->first, it->second);
            return true;
        }
        case BOTLIB_PC_FREE_SOURCE:
            result = parser_->free((int)a[0]) ? 1 : 0;
            return true;
        case BOTLIB_PC_READ_TOKEN:
            result = ReadToken((int)a[0], (pc_token_t*)a[1]);
            return true;
        case BOTLIB_PC_UNREAD_TOKEN:
            result = parser_->unread((int)a[0]) ? 1 : 0;
            return true;
        default:
            return false;
        }
    }

  private:
    int ReadToken(int handle, pc_token_t* out)
    {
        HostToken t;
        // Cleared before the read, so a failed read leaves an all-zero token and a cut string
        // still ends in a zero byte.
        memset(out, 0, sizeof(*out));
        if (!parser_->read(handle, t))
            return 0;
        out->type = t.type;
        out->subtype = t.subtype;
        out->intvalue = t.intvalue;
        out->floatvalue = t.floatvalue;
        size_t n =
            t.string.size() < sizeof(out->string) - 1 ? t.string.size() : sizeof(out->string) - 1;
        memcpy(out->string, t.string.data(), n);
        out->line = t.line;
        out->linescrossed = t.linescrossed;
        return 1;
    }

    HostFiles noFiles_;
    std::unique_ptr<HostScriptParser> parser_;
};
