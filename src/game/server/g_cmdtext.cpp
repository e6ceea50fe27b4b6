// Checks on names and values before they are composed into command-buffer text.
#include "g_local.h"

// A map or campaign name: letters, digits, '_' and '-' only, so it cannot end
// a command or start another one.
kboolean G_IsSafeCommandName(const char* name)
{
    if (!name || !name[0])
        return kfalse;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
    {
        unsigned char c = *p;
        kboolean ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
        if (!ok)
            return kfalse;
    }
    return ktrue;
}

// A value written between double quotes: no quote to close it early and no
// line end or control byte to start a new command.
kboolean G_IsSafeQuotedCommandValue(const char* value)
{
    if (!value)
        return kfalse;
    for (const unsigned char* p = (const unsigned char*)value; *p; p++)
        if (*p == '"' || *p < 0x20 || *p == 0x7f)
            return kfalse;
    return ktrue;
}
