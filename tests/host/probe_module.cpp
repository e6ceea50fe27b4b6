// A tiny server module for the host's tests: each vmMain command makes a few host calls
// whose effects the tests read back (and a few faults on purpose).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_public.h"

namespace
{
// Acts as a small game module that talks to its host only through one function pointer. The host
// must call dllEntry first, since the helpers call through the pointer it stores, and then drives
// the module with vmMain commands. GAME_INIT clears the entity and client arrays, registers them
// with the host and links a box, which the third GAME_RUN_FRAME traces to the floor. Outcomes
// leave as printed lines, configstrings, cvars and fields in the registered arrays.
typedef intptr_t (*syscall_t)(intptr_t, ...);
syscall_t host;

// Ends the argument list of each host call. The list is variadic, so numbers and pointers are cast
// to intptr_t: a plain int may leave the upper half of its slot undefined.
const intptr_t T = G_SYSCALL_TERMINATOR;

// The host gets the array's address and the size of this struct, so it steps over gameOwned
// without knowing of it. Keep s and r in front, in this order.
struct probeEntity_t
{
    entityState_t s;
    entityShared_t r;
    int gameOwned;
};

struct probeClient_t
{
    playerState_t ps;
    int gameOwned;
};

probeEntity_t entities[MAX_GENTITIES];
probeClient_t clients[MAX_CLIENTS];
// The module's copy of a host cvar. It follows a change only after G_CVAR_UPDATE.
vmCvar_t probeStarts;
int frames;

void print(const char* text)
{
    host(G_PRINT, (intptr_t)text, T);
}

int argc()
{
    return (int)host(G_ARGC, T);
}

void argv(int n, char* buf, int size)
{
    host(G_ARGV, (intptr_t)n, (intptr_t)buf, (intptr_t)size, T);
}

void init(int restart)
{
    host(G_CVAR_REGISTER, (intptr_t)&probeStarts, (intptr_t) "probe_starts", (intptr_t) "0",
         (intptr_t)0, T);
    char value[16];
    // Counts starts in the host's cvar, not in the module, so the number can survive a reload: a
    // value of 1 found at registration becomes 2.
    std::snprintf(value, sizeof(value), "%d", probeStarts.integer + 1);
    host(G_CVAR_SET, (intptr_t) "probe_starts", (intptr_t)value, T);
    host(G_CVAR_UPDATE, (intptr_t)&probeStarts, T);
    print(restart ? "probe: restart\n" : "probe: init\n");

    // Cleared before the host learns the addresses, so it cannot see leftovers of an earlier
    // level. The 128 entities announced cover the two used below, 100 and 101.
    std::memset(entities, 0, sizeof(entities));
    std::memset(clients, 0, sizeof(clients));
    host(G_LOCATE_GAME_DATA, (intptr_t)entities, (intptr_t)128, (intptr_t)sizeof(probeEntity_t),
         (intptr_t)&clients[0].ps, (intptr_t)sizeof(probeClient_t), T);

    // entity 100: a crate-sized box in the air; entity 101: the map's first inline model
    probeEntity_t& box = entities[100];
    box.r.contents = 1;
    box.r.ownerNum = ENTITYNUM_NONE;
    for (int i = 0; i < 3; i++)
    {
        box.r.mins[i] = -16;
        box.r.maxs[i] = 16;
    }
    box.r.currentOrigin[2] = 250;
    host(G_LINKENTITY, (intptr_t)&box, T);
    host(G_SET_BRUSH_MODEL, (intptr_t)&entities[101], (intptr_t) "*1", T);

    char token[MAX_TOKEN_CHARS];
    int tokens = 0;
    // The host hands out one token per call and returns 0 at the end of the entity text; the total
    // is published as a configstring.
    while (host(G_GET_ENTITY_TOKEN, (intptr_t)token, (intptr_t)sizeof(token), T))
        tokens++;
    char cs[64];
    std::snprintf(cs, sizeof(cs), "tokens %d", tokens);
    host(G_SET_CONFIGSTRING, (intptr_t)20, (intptr_t)cs, T);
    host(G_SEND_CONSOLE_COMMAND, (intptr_t)EXEC_APPEND, (intptr_t) "set probe_appended 1\n", T);
}

// Returns 1 for a command it handled and 0 for one it does not know.
intptr_t consoleCommand()
{
    char cmd[64];
    argv(0, cmd, sizeof(cmd));
    if (!std::strcmp(cmd, "probe_error"))
    {
        host(G_ERROR, (intptr_t) "probe failure on purpose", T);
        print("probe: came back from the error call\n"); // must never run
        return 1;
    }
    if (!std::strcmp(cmd, "probe_badcall"))
    {
        // one argument too many: the host finds 7 where -1337 belongs
        host(G_CVAR_SET, (intptr_t) "probe_bad", (intptr_t) "1", (intptr_t)7, T);
        return 1;
    }
    if (!std::strcmp(cmd, "probe_drop"))
    {
        char n[16];
        argv(1, n, sizeof(n));
        host(G_DROP_CLIENT, (intptr_t)std::atoi(n), (intptr_t) "dropped by probe", (intptr_t)0, T);
        return 1;
    }
    if (!std::strcmp(cmd, "probe_drain"))
    {
        // takes back every server command queued for a client, as bot code does
        char number[16], text[256], last[256] = "";
        argv(1, number, sizeof(number));
        int taken = 0;
        // Each call takes one message off the queue. The last one is kept in its own buffer, which
        // stays empty when nothing was queued.
        while (host(BOTLIB_GET_CONSOLE_MESSAGE, (intptr_t)std::atoi(number), (intptr_t)text,
                    (intptr_t)sizeof(text), T))
        {
            taken++;
            std::snprintf(last, sizeof(last), "%s", text);
        }
        // 320 bytes hold the longest message of 255 characters plus the words and the count around
        // it.
        char line[320];
        std::snprintf(line, sizeof(line), "probe: took %d, last %s\n", taken, last);
        print(line);
        return 1;
    }
    if (!std::strcmp(cmd, "probe_bot"))
    {
        intptr_t slot = host(G_BOT_ALLOCATE_CLIENT, (intptr_t)-1, T);
        char text[64];
        std::snprintf(text, sizeof(text), "probe: bot slot %d\n", (int)slot);
        print(text);
        return 1;
    }
    return 0;
}

intptr_t clientCommand(int clientNum)
{
    char word[64], text[256];
    argv(0, word, sizeof(word));
    std::snprintf(text, sizeof(text), "print \"%s with %d words\"", word, argc());
    host(G_SEND_SERVER_COMMAND, (intptr_t)clientNum, (intptr_t)text, T);
    // Client number -1 addresses everyone, so the sender of "all" gets this besides its own reply.
    if (!std::strcmp(word, "all"))
        host(G_SEND_SERVER_COMMAND, (intptr_t)-1, (intptr_t) "cp \"to everyone\"", T);
    return 0;
}

// Returns 0 to accept, or the address of the refusal text as an integer. The host reads that text
// after the return, so the buffer is static.
intptr_t connect(int clientNum)
{
    static char refusal[64];
    char info[MAX_INFO_STRING];
    host(G_GET_USERINFO, (intptr_t)clientNum, (intptr_t)info, (intptr_t)sizeof(info), T);
    // Matches the start of the name only, so "badger" is refused as well as "bad".
    if (std::strstr(info, "\\name\\bad"))
    {
        std::snprintf(refusal, sizeof(refusal), "You are banned.");
        return (intptr_t)refusal;
    }
    host(G_SET_CONFIGSTRING, (intptr_t)(689 + clientNum), (intptr_t)info, T);
    return 0;
}
} // namespace

extern "C" __attribute__((visibility("default"))) void dllEntry(syscall_t fn)
{
    host = fn;
}

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t a0, intptr_t a1, intptr_t a2, intptr_t, intptr_t, intptr_t, intptr_t,
       intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    switch (command)
    {
    case GAME_INIT:
    {
        // Reset at every init, so a restarted level makes its trace on its own third frame.
        frames = 0;
        init((int)a2);
        char seed[80];
        std::snprintf(seed, sizeof(seed), "probe: seed %d\nprobe: level time %d\n", (int)a1,
                      (int)a0);
        print(seed);
        return 0;
    }
    case GAME_SHUTDOWN:
        print(a0 ? "probe: shutdown for restart\n" : "probe: shutdown\n");
        return 0;
    case GAME_CLIENT_CONNECT:
        return connect((int)a0);
    case GAME_CLIENT_BEGIN:
    case GAME_CLIENT_USERINFO_CHANGED:
    case GAME_CLIENT_DISCONNECT:
        return 0;
    case GAME_CLIENT_COMMAND:
        return clientCommand((int)a0);
    case GAME_CLIENT_THINK:
    {
        usercmd_t cmd;
        host(G_GET_USERCMD, a0, (intptr_t)&cmd, T);
        // Copies parts of the command into the shared player state, where the host can read what
        // reached the module.
        clients[a0].ps.commandTime = cmd.serverTime;
        clients[a0].ps.origin[0] = (float)cmd.forwardmove;
        return 0;
    }
    case GAME_RUN_FRAME:
        frames++;
        if (frames == 3)
        {
            // the box falls onto the floor below it
            trace_t tr;
            vec3_t start = {0, 0, 250}, end = {0, 0, -1000};
            vec3_t mins = {-16, -16, -16}, maxs = {16, 16, 16};
            // Entity number 100 is the box itself, passed so that the trace ignores it. It starts
            // at the box's own origin and would otherwise be stopped by the box.
            host(G_TRACE, (intptr_t)&tr, (intptr_t)start, (intptr_t)mins, (intptr_t)maxs,
                 (intptr_t)end, (intptr_t)100, (intptr_t)1, T);
            char text[96];
            std::snprintf(text, sizeof(text), "probe: box lands at %.3f on entity %d\n",
                          tr.endpos[2], tr.entityNum);
            print(text);
        }
        return 0;
    case GAME_CONSOLE_COMMAND:
        return consoleCommand();
    default:
        return -1;
    }
}
