/*
 * Plays the host for the server module inside the test process. The module calls FakeSyscall,
 * which collects the arguments, checks the terminator, lets the test's own hook answer first and
 * otherwise passes the call to HostCall. Answers come from the global host object, and what the
 * module sends or changes is recorded there for the tests to inspect. Reset must run before each
 * test, since that object and the script parser keep their state between tests. In the other
 * direction, CallVm and ClientSays drive the module through vmMain.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../bundled_characters.h"
#include "../memory_parser.h"

FakeHost host;

const char* const kTestMapEntities = R"({
"classname" "worldspawn"
"message" "Test Map"
"music" "sound/music/test.wav"
"spawnflags" "8"
}
{
"classname" "info_player_deathmatch"
"origin" "64 128 24"
"angle" "90"
}
{
"classname" "target_location"
"origin" "0 0 0"
"message" "Courtyard"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
}
{
"classname" "weapon_knife"
"origin" "16 16 16"
}
)";

// Lives outside FakeHost, so replacing the host object doesn't clear it and Reset has to do so
// separately.
static MemoryParser pcParser;

// The bundled character files are gathered once per process and copied into each fresh host, so a
// test may change its own copy. Everything set here comes after the object is replaced, which
// would wipe it.
void FakeHost::Reset()
{
    static const std::map<std::string, std::string> characterFiles =
        BundledCharacterFiles(KVR_DATA_DIR);
    *this = FakeHost();
    files = characterFiles;
    pcParser.Reset();
    SetCvar("sv_maxclients", "20");
    SetCvar("dedicated", "0");
    SetCvar("sv_pure", "1");
    serverinfo = "\\mapname\\testmap\\sv_hostname\\test";
    files[CLIENT_MANIFEST] = "1.0.4";
    SetEntityText(kTestMapEntities);
}

void FakeHost::SetCvar(const std::string& name, const std::string& value)
{
    // like the host, setting the same text again is no change
    auto it = cvars.find(name);
    // A cvar that doesn't exist yet is created even for an empty text, so its count becomes 1, as
    // it does when registration creates it.
    if (it != cvars.end() && it->second.value == value)
        return;
    FakeCvar& cv = cvars[name];
    cv.value = value;
    cv.modificationCount++;
}

// The mirrors copy only the current value, so after this they show a new count with the old text.
// The pending text is seen through the latched-string call.
void FakeHost::LatchCvar(const std::string& name, const std::string& value)
{
    FakeCvar& cv = cvars[name];
    cv.latched = value;
    cv.modificationCount++;
}

std::string FakeHost::Cvar(const std::string& name) const
{
    auto it = cvars.find(name);
    return it == cvars.end() ? std::string() : it->second.value;
}

std::string FakeHost::Configstring(int num) const
{
    auto it = configstrings.find(num);
    return it == configstrings.end() ? std::string() : it->second;
}

// Splits entity text into the host's tokens: braces and quoted texts.
void FakeHost::SetEntityText(const std::string& text)
{
    tokens.clear();
    tokenPos = 0;
    // Anything outside braces and quotes is skipped, so a line with a quoted key and a quoted
    // value gives two tokens.
    for (size_t i = 0; i < text.size();)
    {
        char c = text[i];
        if (c == '{' || c == '}')
        {
            tokens.push_back(std::string(1, c));
            i++;
        }
        else if (c == '"')
        {
            size_t end = text.find('"', i + 1);
            tokens.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        else
        {
            i++;
        }
    }
}

static void CopyOut(char* buffer, int size, const std::string& s)
{
    if (size <= 0)
        return;
    strncpy(buffer, s.c_str(), (size_t)size - 1);
    // strncpy leaves no terminator when the text fills the space, so the last byte is set by hand:
    // "abcd" into 4 bytes gives "abc".
    buffer[size - 1] = '\0';
}

// Refreshes all but the handle, which registration sets. Text is converted the C way: "1.5" gives
// value 1.5 and integer 1, and a word gives 0 for both.
static void FillMirror(vmCvar_t* vm, const std::string& name)
{
    const FakeCvar& cv = host.cvars[name];
    vm->modificationCount = cv.modificationCount;
    vm->value = (float)atof(cv.value.c_str());
    vm->integer = atoi(cv.value.c_str());
    CopyOut(vm->string, sizeof(vm->string), cv.value);
}

// Pointers arrive as plain integers, and each case casts them back by the call's argument order. A
// call without a case returns 0, so a test that needs another answer supplies it through
// extraCalls.
static intptr_t HostCall(intptr_t num, const intptr_t* a)
{
    intptr_t parsed;
    // The script parser sees every call first and reads from the same files map as the file calls
    // below.
    if (pcParser.Answer(host.files, (int)num, a, parsed))
        return parsed;
    switch (num)
    {
    case G_PRINT:
        host.printed += (const char*)a[0];
        return 0;
    case G_ERROR:
        // The exception unwinds through the module back to the test, so the module never continues
        // after a fatal error.
        throw HostError((const char*)a[0]);
    case G_MILLISECONDS:
        return host.milliseconds;
    case G_CVAR_REGISTER:
    {
        vmCvar_t* vm = (vmCvar_t*)a[0];
        std::string name = (const char*)a[1];
        const char* def = (const char*)a[2];
        int flags = (int)a[3];
        // Recorded on every registration, also when the cvar already exists; a null mirror pointer
        // is noted as not mirrored.
        host.registrations.push_back({name, def, flags, vm != nullptr});
        auto it = host.cvars.find(name);
        // A value set earlier wins over the default. This is how a test chooses settings before
        // GAME_INIT, as Reset does with sv_maxclients.
        if (it == host.cvars.end())
        {
            FakeCvar& cv = host.cvars[name];
            cv.value = def;
            cv.modificationCount = 1;
        }
        host.cvars[name].flags |= flags;
        if (vm)
        {
            int handle = 0;
            // Registering a name again reuses its handle. New ones are the map's size plus one,
            // which stays unique because entries aren't removed, and 0 is left to mean not found.
            for (auto& h : host.cvarHandles)
                if (h.second == name)
                    handle = h.first;
            if (!handle)
            {
                handle = (int)host.cvarHandles.size() + 1;
                host.cvarHandles[handle] = name;
            }
            vm->handle = handle;
            FillMirror(vm, name);
        }
        return 0;
    }
    case G_CVAR_UPDATE:
    {
        vmCvar_t* vm = (vmCvar_t*)a[0];
        FillMirror(vm, host.cvarHandles[vm->handle]);
        return 0;
    }
    case G_CVAR_SET:
        host.SetCvar((const char*)a[0], (const char*)a[1]);
        return 0;
    case G_CVAR_VARIABLE_INTEGER_VALUE:
        return atoi(host.Cvar((const char*)a[0]).c_str());
    case G_CVAR_VARIABLE_STRING_BUFFER:
        CopyOut((char*)a[1], (int)a[2], host.Cvar((const char*)a[0]));
        return 0;
    case G_CVAR_LATCHEDVARIABLESTRINGBUFFER:
    {
        auto it = host.cvars.find((const char*)a[0]);
        // An empty latched text means that no change is pending, so the current value is returned.
        std::string v = it == host.cvars.end()
                            ? ""
                            : (it->second.latched.empty() ? it->second.value : it->second.latched);
        CopyOut((char*)a[1], (int)a[2], v);
        return 0;
    }
    case G_FS_FOPEN_FILE:
    {
        std::string name = (const char*)a[0];
        fileHandle_t* f = (fileHandle_t*)a[1];
        int mode = (int)a[2];
        if (mode == FS_READ)
        {
            // A missing file gives handle 0 and length -1, so the caller can tell it from an empty
            // file, which has a real handle and length 0.
            auto it = host.files.find(name);
            if (it == host.files.end())
            {
                *f = 0;
                return -1;
            }
            *f = host.nextHandle++;
            host.handles[*f] = {name, mode};
            return (intptr_t)it->second.size();
        }
        *f = host.nextHandle++;
        host.handles[*f] = {name, mode};
        // Only write mode empties the file. Other modes that get here keep what it holds, and
        // since writes go to the end, they append.
        if (mode == FS_WRITE)
            host.files[name].clear();
        return 0;
    }
    case G_FS_READ:
    {
        // An unknown or closed handle makes at() throw, so using one stops the test instead of
        // passing unnoticed.
        OpenFile& of = host.handles.at((int)a[2]);
        const std::string& content = host.files[of.name];
        size_t len = (size_t)a[1];
        // Copies no more than is left: with 10 bytes, position 8 and a request for 5, n is 2. The
        // inner min keeps the unsigned subtraction from wrapping.
        size_t n = std::min(len, content.size() - std::min(of.pos, content.size()));
        memcpy((void*)a[0], content.data() + of.pos, n);
        of.pos += n;
        return 0;
    }
    case G_FS_WRITE:
    {
        OpenFile& of = host.handles.at((int)a[2]);
        host.files[of.name].append((const char*)a[0], (size_t)a[1]);
        return a[1];
    }
    case G_FS_FCLOSE_FILE:
        host.handles.erase((int)a[0]);
        return 0;
    case G_ARGC:
        return (intptr_t)host.args.size();
    case G_ARGV:
        // An index outside the command gives an empty text. The sign is tested first because the
        // cast would turn a negative index into a huge one.
        CopyOut((char*)a[1], (int)a[2],
                a[0] >= 0 && (size_t)a[0] < host.args.size() ? host.args[(size_t)a[0]] : "");
        return 0;
    case G_GET_USERINFO:
        CopyOut((char*)a[1], (int)a[2], host.userinfo[(int)a[0]]);
        return 0;
    case G_DROP_CLIENT:
        host.drops.push_back({(int)a[0], (const char*)a[1]});
        return 0;
    case G_FS_GETFILELIST:
    {
        // The added slash keeps a folder "maps" from matching "maps2/a.bsp".
        std::string dir = std::string((const char*)a[0]) + "/";
        std::string ext = (const char*)a[1];
        char* out = (char*)a[2];
        int size = (int)a[3];
        int used = 0, count = 0;
        for (const auto& f : host.files)
        {
            const std::string& name = f.first;
            if (name.compare(0, dir.size(), dir) || name.size() < dir.size() + ext.size() ||
                name.compare(name.size() - ext.size(), ext.size(), ext))
                continue;
            std::string rest = name.substr(dir.size());
            // Names are packed one after another, each with its terminator. The listing stops at
            // the first that doesn't fit, and the count covers only those written.
            if ((int)(used + rest.size() + 1) > size)
                break;
            memcpy(out + used, rest.c_str(), rest.size() + 1);
            used += (int)rest.size() + 1;
            count++;
        }
        return count;
    }
    case G_SEND_CONSOLE_COMMAND:
        host.consoleCommands.push_back((const char*)a[1]);
        return 0;
    case G_LOCATE_GAME_DATA:
        host.locateCalls.push_back({(void*)a[0], (int)a[1], (int)a[2], (void*)a[3], (int)a[4]});
        return 0;
    case G_SEND_SERVER_COMMAND:
        host.serverCommands.push_back({(int)a[0], (const char*)a[1]});
        return 0;
    case G_SET_CONFIGSTRING:
        host.configstrings[(int)a[0]] = (const char*)a[1];
        return 0;
    case G_GET_CONFIGSTRING:
        host.configstringReads++;
        CopyOut((char*)a[1], (int)a[2], host.Configstring((int)a[0]));
        return 0;
    case G_GET_SERVERINFO:
        CopyOut((char*)a[0], (int)a[1], host.serverinfo);
        return 0;
    case G_LINKENTITY:
        host.linkCalls++;
        ((gentity_t*)a[0])->r.linked = ktrue;
        return 0;
    case G_UNLINKENTITY:
        host.unlinkCalls++;
        ((gentity_t*)a[0])->r.linked = kfalse;
        return 0;
    case G_ENTITIES_IN_BOX:
        return 0;
    case G_TRACE:
    case G_TRACECAPSULE:
    {
        // an open world: every trace runs its full length
        trace_t* tr = (trace_t*)a[0];
        // Zeroing clears every other result field. The entity number must then be set, because 0
        // would name the entity in slot 0.
        memset(tr, 0, sizeof(*tr));
        tr->fraction = 1.0f;
        VectorCopy((const float*)a[4], tr->endpos);
        tr->entityNum = ENTITYNUM_NONE;
        return 0;
    }
    case G_GET_ENTITY_TOKEN:
        // Each call uses up one token; 0 tells the module that the text is finished.
        if (host.tokenPos >= host.tokens.size())
            return 0;
        CopyOut((char*)a[0], (int)a[1], host.tokens[host.tokenPos++]);
        return 1;
    case G_GETTAG:
        if (!host.tagFound)
            return 0;
        *(orientation_t*)a[3] = host.tag;
        return 1;
    default:
        return 0;
    }
}

// A variadic function can't tell how many arguments it got, so the count comes from the module's
// own call table. Arguments that weren't passed stay 0.
intptr_t FakeSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    va_list ap;
    va_start(ap, num);
    int argCount = -1;
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    // A number missing from the table is read as having no arguments, so the terminator is
    // expected right after it.
    if (argCount < 0)
        argCount = 0;
    // the longest call (the movement prediction) takes 13
    for (int i = 0; i < argCount && i < 13; i++)
        args[i] = va_arg(ap, intptr_t);
    // The value after the last argument must be the terminator, which exposes a call whose
    // argument count differs from the table. The exception is no HostError, so ExpectFatal doesn't
    // take it for a fatal error.
    intptr_t terminator = va_arg(ap, intptr_t);
    va_end(ap);
    if (terminator != G_SYSCALL_TERMINATOR)
        throw std::logic_error("call " + std::to_string(num) + " without its terminator");
    intptr_t extra = 0;
    // The hook runs before the built-in answers, so returning true also replaces those. Returning
    // false lets the call go on to HostCall.
    if (host.extraCalls && host.extraCalls((int)num, args, extra))
        return extra;
    return HostCall(num, args);
}

intptr_t CallVm(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2)
{
    return vmMain(command, arg0, arg1, arg2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Splits the line into the words that the argument calls hand out, then runs the command. A quoted
// part is one word without its quotes, so say "hello there" gives two words. A quote left open
// takes the rest of the line.
void ClientSays(int clientNum, const std::string& line)
{
    host.args.clear();
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ')
        {
            i++;
            continue;
        }
        std::string word;
        if (line[i] == '"')
        {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        }
        else
        {
            size_t end = line.find(' ', i);
            if (end == std::string::npos)
                end = line.size();
            word = line.substr(i, end - i);
            i = end;
        }
        host.args.push_back(word);
    }
    CallVm(GAME_CLIENT_COMMAND, clientNum);
}

// Matches the recorded target exactly, so a broadcast sent to -1 isn't listed for a single client.
std::vector<std::string> CommandsTo(int clientNum)
{
    std::vector<std::string> out;
    for (const auto& c : host.serverCommands)
        if (c.first == clientNum)
            out.push_back(c.second);
    return out;
}

// Empty when nothing was sent to that client, which looks the same as an empty last command.
std::string LastCommandTo(int clientNum)
{
    std::vector<std::string> all = CommandsTo(clientNum);
    return all.empty() ? std::string() : all.back();
}
