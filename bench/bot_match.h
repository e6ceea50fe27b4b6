// A level of the bundled map in the stand-in host with bots of the bot library, as the
// bot frame benchmark, the soak and their test run it: straight into play, the bots
// added in turn to the two teams through the server console.
#pragma once

#include <string>
#include <vector>

#include "host_server.h"

struct BotMatchSetup
{
    std::string modulePath; // the server module
    std::string dataDir;    // the bundled data
    std::string writeDir;   // the server's write folder
    std::string vexabotDir; // the gathered bot library folder; unused without bots
    std::string map = "kv_depot";
    int gametype = 2; // objective play: the game type that takes the most players
    int bots = 0;
    int maxClients = MAX_CLIENTS; // asked for; the game type caps it
    // nonzero: the bot library's random numbers start from this seed (its folder is copied
    // into the write folder with an options file saying so); else it seeds from the clock
    int librarySeed = 0;
};

// Console output gathered by line, keeping the lines that name a fault.
struct BotMatchFaults
{
    std::string partial; // the unfinished last line
    std::vector<std::string> lines;
    long count = 0; // also those past the kept ones
};

// Loads the module into `server`, starts the map and asks for the bots; false with the
// reason in `error`. The bots enter over the next frames, as many as the game type's
// player count admits (server.maxClients() once the level runs).
bool BotMatch_Start(HostServer& server, const BotMatchSetup& setup, std::string& error);

// Bot clients in the game, and of those the ones on each team.
struct BotMatchCount
{
    int inGame = 0;
    int axis = 0;
    int allies = 0;
};
BotMatchCount BotMatch_CountBots(HostServer& server);

// A line names a fault when it holds "error" or "fatal" in any letter case.
bool BotMatch_IsFaultLine(const std::string& line);
// Printable text only (colour codes and control characters dropped), at most 300 characters.
std::string BotMatch_PlainText(const std::string& text);
// Host output function: gathers into the BotMatchFaults at ctx.
void BotMatch_CollectFaults(void* ctx, const std::string& text);
// Finishes the last unfinished line and scans `text` (a whole log) line by line.
void BotMatch_ScanText(BotMatchFaults& faults, const std::string& text);

// The process's resident memory in KiB, 0 when it cannot be read.
long BotMatch_ResidentKiB();
// Bytes the allocator has handed out and not taken back (0 where unknown).
long BotMatch_HeapInUseKiB();

// A fresh folder under /tmp (empty when none can be made), and its removal.
std::string BotMatch_MakeTempDir(const char* prefix);
void BotMatch_RemoveDir(const std::string& dir);
