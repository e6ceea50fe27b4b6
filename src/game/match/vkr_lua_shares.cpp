// The shares of the server's wait on the Lua modules, and what waits for the next frames.
// A frame's wait is split: what clients send spends at most a part of it, each client at most
// a smaller part; the rest is the server's own events', split evenly between the modules, so
// no client and no other module can spend a module's own. A level's end and the next start
// share one wait, a step of each module an even part of what is left. A command or a chat line
// a module cannot be asked about in this frame waits in a bounded queue and is offered again
// in the next frames from that module on; a veto is never taken as given.
#include <cstring>

#include "g_match.h"
#include "vkr_lua.h"

// ---- shares of a frame ----

static long long clientSpent[MAX_CLIENTS];
static long long clientsSpent;
static int commandClient = -1;

int VKR_LuaCommandClient(void)
{
    return commandClient;
}

void VKR_LuaBeginClientCommand(int clientNum)
{
    commandClient = clientNum >= 0 && clientNum < MAX_CLIENTS ? clientNum : -1;
}

void VKR_LuaEndClientCommand(void)
{
    commandClient = -1;
}

long long VKR_LuaClientLeftNs(int clientNum, long long frameWaitNs)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return 0;
    long long own = frameWaitNs / LUA_CLIENT_PART - clientSpent[clientNum];
    long long all = frameWaitNs / LUA_CLIENTS_PART - clientsSpent;
    return own < all ? own : all;
}

void VKR_LuaChargeClient(int clientNum, long long ns)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    clientSpent[clientNum] += ns;
    clientsSpent += ns;
}

void VKR_LuaNewClientFrame(void)
{
    memset(clientSpent, 0, sizeof(clientSpent));
    clientsSpent = 0;
}

long long VKR_LuaModuleShareNs(long long frameWaitNs, int activeModules)
{
    long long server = frameWaitNs - frameWaitNs / LUA_CLIENTS_PART;
    return server / (activeModules > 0 ? activeModules : 1);
}

// ---- a level's edge ----

void VKR_LuaEdgeOpen(vkrLuaEdge* edge, long long totalNs, int steps)
{
    edge->totalNs = totalNs;
    edge->spentNs = 0;
    edge->stepsLeft = steps;
    edge->open = ktrue;
}

long long VKR_LuaEdgeLeftNs(const vkrLuaEdge* edge)
{
    return edge->totalNs - edge->spentNs;
}

long long VKR_LuaEdgeStep(vkrLuaEdge* edge, long long stepMaxNs)
{
    long long left = VKR_LuaEdgeLeftNs(edge);
    int steps = edge->stepsLeft > 0 ? edge->stepsLeft : 1;
    if (edge->stepsLeft > 0)
        edge->stepsLeft--;
    long long part = left > 0 ? left / steps : 0;
    return part < stepMaxNs ? part : stepMaxNs;
}

void VKR_LuaEdgeCharge(vkrLuaEdge* edge, long long ns)
{
    edge->spentNs += ns > 0 ? ns : 0;
}

// ---- what waits ----

// a command's words, each ended by a zero byte
typedef struct
{
    int slot; // the module it goes on from
    int argc;
    char words[MAX_STRING_CHARS];
} vkrLuaHeldCommand;

typedef struct
{
    vkrLuaHeldCommand* items;
    int head, count;
} vkrLuaCommandQueue;

typedef struct
{
    int sender, receiver, client; // client: whose share it is charged to, -1 the server's
    int slot;
    int mode, color;
    kboolean localize;
    char name[64];
    char text[MAX_SAY_TEXT];
} vkrLuaHeldChat;

static vkrLuaHeldCommand clientCommands[MAX_CLIENTS][LUA_CLIENT_QUEUE];
static vkrLuaHeldCommand consoleCommands[LUA_CONSOLE_QUEUE];
static vkrLuaCommandQueue clientQueues[MAX_CLIENTS];
static vkrLuaCommandQueue consoleQueue;
static vkrLuaHeldChat chats[LUA_CHAT_QUEUE];
static int chatCount;

// the command or chat line being run again: the slot it goes on from, and where it stopped
// again (-1: it ran); a command run again may hold new chat lines
static kboolean retryingCommand, retryingChat;
static int resumeSlot;
static int heldAgainAt = -1;
// a chat line VKR_LuaChat could not offer to a module, until G_SayTo holds it
static struct
{
    kboolean pending;
    int sender, receiver, slot;
    char text[MAX_SAY_TEXT];
} chatHold;
// the next client whose commands go first, in turn
static int firstClient;

int VKR_LuaResumeSlot(void)
{
    int slot = resumeSlot;
    resumeSlot = 0;
    return slot;
}

static vkrLuaCommandQueue* QueueOf(int clientNum)
{
    if (clientNum >= MAX_CLIENTS)
        return nullptr;
    vkrLuaCommandQueue* q = clientNum < 0 ? &consoleQueue : &clientQueues[clientNum];
    if (!q->items)
        q->items = clientNum < 0 ? consoleCommands : clientCommands[clientNum];
    return q;
}

static int QueueSize(int clientNum)
{
    return clientNum < 0 ? LUA_CONSOLE_QUEUE : LUA_CLIENT_QUEUE;
}

kboolean VKR_LuaCommandsWaiting(int clientNum)
{
    vkrLuaCommandQueue* q = QueueOf(clientNum);
    return q && q->count > 0 && !retryingCommand ? ktrue : kfalse;
}

// the words of the running command, as many as fit
static void TakeWords(vkrLuaHeldCommand* held)
{
    int argc = trap_Argc();
    size_t used = 0;
    held->argc = 0;
    for (int i = 0; i < argc; i++)
    {
        char word[MAX_STRING_CHARS];
        trap_Argv(i, word, sizeof(word));
        size_t n = strlen(word);
        if (used + n + 1 > sizeof(held->words))
            break;
        memcpy(held->words + used, word, n + 1);
        used += n + 1;
        held->argc++;
    }
}

// a line to the sender of what was dropped: the console, or that client only
static void TellDropped(int clientNum, const char* what)
{
    char clean[64];
    G_PrintableText(what, clean, sizeof(clean));
    const char* line =
        va("Lua: %s dropped: too many commands wait for the modules; send it again later", clean);
    if (clientNum < 0)
        G_Printf("%s\n", line);
    else
    {
        char text[256];
        int n = 0;
        for (const char* p = line; *p && n < (int)sizeof(text) - 1; p++)
            text[n++] = *p == '"' || *p == '\\' ? ' ' : *p;
        text[n] = '\0';
        trap_SendServerCommand(clientNum, va("print \"%s\n\"", text));
    }
}

kboolean VKR_LuaHoldCommand(int clientNum, int slot)
{
    if (retryingCommand)
    {
        heldAgainAt = slot;
        return ktrue;
    }
    vkrLuaCommandQueue* q = QueueOf(clientNum);
    if (!q)
        return kfalse;
    int size = QueueSize(clientNum);
    if (q->count >= size)
    {
        char word[MAX_STRING_CHARS];
        trap_Argv(0, word, sizeof(word));
        TellDropped(clientNum, word);
        return kfalse;
    }
    vkrLuaHeldCommand* held = &q->items[(q->head + q->count) % size];
    held->slot = slot;
    TakeWords(held);
    q->count++;
    return ktrue;
}

void VKR_LuaNoteChatHold(int sender, int receiver, int slot, const char* text)
{
    chatHold.pending = ktrue;
    chatHold.sender = sender;
    chatHold.receiver = receiver;
    chatHold.slot = slot;
    K_strncpyz(chatHold.text, text, sizeof(chatHold.text));
}

static int ChatsFrom(int sender)
{
    int n = 0;
    for (int i = 0; i < chatCount; i++)
        if (chats[i].sender == sender)
            n++;
    return n;
}

kboolean VKR_LuaHoldChat(int mode, int color, const char* name, kboolean localize)
{
    if (!chatHold.pending)
        return kfalse;
    chatHold.pending = kfalse;
    if (retryingChat)
    {
        heldAgainAt = chatHold.slot;
        return ktrue;
    }
    if (chatCount >= LUA_CHAT_QUEUE || ChatsFrom(chatHold.sender) >= LUA_SENDER_CHATS)
    {
        TellDropped(chatHold.sender < MAX_CLIENTS ? chatHold.sender : -1, "chat line");
        return ktrue;
    }
    vkrLuaHeldChat* held = &chats[chatCount++];
    held->sender = chatHold.sender;
    held->receiver = chatHold.receiver;
    held->client = commandClient;
    held->slot = chatHold.slot;
    held->mode = mode;
    held->color = color;
    held->localize = localize;
    K_strncpyz(held->name, name, sizeof(held->name));
    K_strncpyz(held->text, chatHold.text, sizeof(held->text));
    return ktrue;
}

// runs the command again with its words from its slot on; false when a module could not be
// asked again, and the command stays first in its queue
static kboolean RunCommandAgain(int clientNum, vkrLuaHeldCommand* held)
{
    retryingCommand = ktrue;
    resumeSlot = held->slot;
    heldAgainAt = -1;
    trap_ArgsOverride(held->argc, held->words);
    if (clientNum < 0)
    {
        if (!ConsoleCommand())
        {
            char clean[64];
            G_PrintableText(held->words, clean, sizeof(clean));
            G_Printf("Unknown command \"%s\"\n", clean);
        }
    }
    else
        ClientCommand(clientNum);
    trap_ArgsOverride(0, nullptr);
    retryingCommand = kfalse;
    resumeSlot = 0;
    if (heldAgainAt < 0)
        return ktrue;
    held->slot = heldAgainAt;
    return kfalse;
}

static void RunQueue(int clientNum)
{
    vkrLuaCommandQueue* q = QueueOf(clientNum);
    int size = QueueSize(clientNum);
    while (q->count > 0)
    {
        if (clientNum >= 0 && (!g_entities[clientNum].client ||
                               g_entities[clientNum].client->pers.connected == CON_DISCONNECTED))
        {
            q->count = 0;
            return;
        }
        if (!RunCommandAgain(clientNum, &q->items[q->head]))
            return;
        q->head = (q->head + 1) % size;
        q->count--;
    }
}

static void DropChat(int i)
{
    memmove(&chats[i], &chats[i + 1], (size_t)(chatCount - i - 1) * sizeof(chats[0]));
    chatCount--;
}

// a held line to one receiver offered again; false when it waits again
static kboolean RunChatAgain(vkrLuaHeldChat* held)
{
    gentity_t* sender = &g_entities[held->sender];
    gentity_t* receiver = &g_entities[held->receiver];
    retryingChat = ktrue;
    resumeSlot = held->slot;
    heldAgainAt = -1;
    VKR_LuaBeginClientCommand(held->client);
    G_SayTo(sender, receiver, held->mode, held->color, held->name, held->text, held->localize);
    VKR_LuaEndClientCommand();
    retryingChat = kfalse;
    resumeSlot = 0;
    if (heldAgainAt < 0)
        return ktrue;
    held->slot = heldAgainAt;
    K_strncpyz(held->text, chatHold.text, sizeof(held->text));
    return kfalse;
}

static void RunChats(void)
{
    // a sender's lines stay in order: once one waits again, his later ones wait too
    kboolean stopped[MAX_GENTITIES] = {};
    for (int i = 0; i < chatCount;)
    {
        vkrLuaHeldChat* held = &chats[i];
        if (held->sender < 0 || held->sender >= MAX_GENTITIES || held->receiver < 0 ||
            held->receiver >= MAX_GENTITIES || !g_entities[held->receiver].inuse)
        {
            DropChat(i);
            continue;
        }
        if (stopped[held->sender] || !RunChatAgain(held))
        {
            stopped[held->sender] = ktrue;
            i++;
            continue;
        }
        DropChat(i);
    }
}

void VKR_LuaRunHeld(void)
{
    RunChats();
    RunQueue(-1);
    for (int k = 0; k < MAX_CLIENTS; k++)
        RunQueue((firstClient + k) % MAX_CLIENTS);
    firstClient = (firstClient + 1) % MAX_CLIENTS;
}

void VKR_LuaForgetClient(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    clientQueues[clientNum].count = 0;
    for (int i = 0; i < chatCount;)
        if (chats[i].sender == clientNum || chats[i].receiver == clientNum)
            DropChat(i);
        else
            i++;
}

void VKR_LuaForgetHeld(void)
{
    for (vkrLuaCommandQueue& q : clientQueues)
        q.count = 0;
    consoleQueue.count = 0;
    chatCount = 0;
    chatHold.pending = kfalse;
}
