// Server and client in one process (see host_loopback.h).
#include "host_loopback.h"

#include <algorithm>
#include <cstring>

#include "host_info.h"
#include "host_services.h"

namespace
{
// the loopback host name a local player's "ip" holds: the server module knows the host's own
// player by it, as it knows the bots the bot bridge adds
const char* const kLocalAddress = "localhost";
} // namespace

// On false, error holds the reason. The order matters: the server grants a slot and begins the
// client, then the cvar table is shared and the configuration strings are copied, and the client
// module starts last so that it finds them in place.
bool HostLoopback::connect(const std::string& userinfo, std::string& error)
{
    if (!server_.levelRunning())
    {
        error = "no level is running";
        return false;
    }
    std::string refusal;
    clientNum_ = server_.connectClient(userinfo, false, refusal, kLocalAddress);
    if (clientNum_ < 0)
    {
        error = "server refused the player: " + refusal;
        return false;
    }
    userinfo_ = userinfo;
    server_.beginClient(clientNum_);
    client_.shareCvars(server_.cvars());
    sentConfigstrings_.assign(MAX_CONFIGSTRINGS, std::string());
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
    {
        // Stored directly, without a "cs" command, because the module is not running yet. The copy
        // is what forwardConfigstrings later compares against.
        sentConfigstrings_[(size_t)i] = server_.configstring(i);
        client_.setConfigstring(i, sentConfigstrings_[(size_t)i]);
    }
    client_.cvars().set("sv_running", "1", HOST_SET_MODULE);
    client_.cvars().set("mapname", server_.mapName(), HOST_SET_MODULE);
    const HostClient& mine = server_.client(clientNum_);
    // Commands already in the slot's log count as seen: with 10 trimmed and 5 still held,
    // forwarding starts at sequence 15.
    serverCommandsSeen_ = mine.serverCommandsTrimmed + mine.serverCommands.size();
    time_ = server_.levelTime();
    clientTime_ = time_;
    lastLevelTime_ = time_;
    levelStarts_ = server_.levelStarts();
    levelRestarts_ = server_.levelRestarts();
    if (!client_.init(client_.latestSnapshotNumber(), client_.serverCommandSequence(), clientNum_))
    {
        error = "client start-up failed: " + client_.errorText();
        return false;
    }
    return true;
}

snapshot_t HostLoopback::buildSnapshot()
{
    snapshot_t snap;
    std::memset(&snap, 0, sizeof(snap));
    snap.serverTime = server_.levelTime();
    // Only the parity of serverCount_ reaches the client, so one step flips the flag, while two
    // steps between snapshots would cancel out.
    snap.snapFlags = (serverCount_ & 1) ? SNAPFLAG_SERVERCOUNT : 0;
    std::memset(snap.areamask, 0xff, sizeof(snap.areamask));
    // Without a player state, snap.ps stays zeroed and the player's own number is the one left out
    // of the entity list.
    int viewed = clientNum_;
    if (const playerState_t* ps = server_.playerState(clientNum_))
    {
        snap.ps = *ps;
        viewed = ps->clientNum;
    }
    for (int n : server_.client(clientNum_).snapshot)
    {
        // the entity of the player state's client travels as the player state: the player's
        // own, or the one of the player a spectator follows
        if (n == viewed || snap.numEntities >= MAX_ENTITIES_IN_SNAPSHOT)
            continue;
        if (const entityState_t* es = server_.entityState(n))
            snap.entities[snap.numEntities++] = *es;
    }
    // This is the client's own count, so strings and commands must be forwarded before the
    // snapshot is built; otherwise it would name a sequence that lacks them.
    snap.serverCommandSequence = client_.serverCommandSequence();
    return snap;
}

void HostLoopback::forwardServerCommands()
{
    // sequence numbers count every command sent, so trimming the log's front loses nothing
    // that is still in it and repeats nothing already forwarded
    const HostClient& mine = server_.client(clientNum_);
    // The log holds sequences first up to, but not including, end. With 10 trimmed and 5 held that
    // is 10 to 14; if 12 is the next unseen, entries 2 to 4 are sent.
    const size_t first = mine.serverCommandsTrimmed;
    const size_t end = first + mine.serverCommands.size();
    if (serverCommandsSeen_ > end)
        serverCommandsSeen_ = first; // a fresh log (the client slot was reused)
    for (size_t seq = std::max(serverCommandsSeen_, first); seq < end; seq++)
    {
        std::string text = mine.serverCommands[seq - first];
        if (filter_.command)
            filter_.command(filter_.ctx, text);
        client_.addServerCommand(text);
    }
    serverCommandsSeen_ = end;
}

void HostLoopback::forwardConfigstrings()
{
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
    {
        std::string now = server_.configstring(i);
        if (now == sentConfigstrings_[(size_t)i] && !resend_[(size_t)i])
            continue;
        // The server's text is remembered before the filter runs, so a string the filter alters is
        // not taken for a new change on the next pass.
        sentConfigstrings_[(size_t)i] = now;
        resend_[(size_t)i] = false;
        if (filter_.configstring)
            filter_.configstring(filter_.ctx, i, now);
        client_.setConfigstring(i, now);
        client_.addServerCommand("cs " + std::to_string(i) + " \"" + now + "\"");
    }
}

void HostLoopback::resendConfigstring(int index)
{
    // An index out of range is ignored. The mark makes the next forwardConfigstrings send the
    // string even if unchanged, and is cleared there.
    if (index >= 0 && index < MAX_CONFIGSTRINGS)
        resend_[(size_t)index] = true;
}

void HostLoopback::forwardClientCommands()
{
    const std::vector<std::string>& sent = client_.clientCommands();
    // The position is kept between calls, so a command is passed on once although the client's
    // list still holds it.
    for (; clientCommandsSent_ < sent.size(); clientCommandsSent_++)
        server_.clientCommand(clientNum_, sent[clientCommandsSent_]);
}

void HostLoopback::forwardUserinfo()
{
    // Starts from the last userinfo sent and lays the client's cvars over it, so keys that no cvar
    // supplies keep their values.
    std::string info = userinfo_;
    const std::string own = client_.cvars().infoString(HOST_CVAR_USERINFO);
    for (size_t at = 0; at < own.size() && own[at] == '\\';)
    {
        // For "\name\Bob\rate\5000", at is 0, keyEnd 5 and valueEnd 9, giving "name" and "Bob";
        // the next pass starts at 9. A key with no separator after it ends the walk.
        size_t keyEnd = own.find('\\', at + 1);
        if (keyEnd == std::string::npos)
            break;
        size_t valueEnd = own.find('\\', keyEnd + 1);
        if (valueEnd == std::string::npos)
            valueEnd = own.size();
        HostInfoSet(info, own.substr(at + 1, keyEnd - at - 1),
                    own.substr(keyEnd + 1, valueEnd - keyEnd - 1));
        at = valueEnd;
    }
    if (info == userinfo_)
        return;
    userinfo_ = info;
    server_.clientUserinfoChanged(clientNum_, info);
}

bool HostLoopback::stillConnected()
{
    // The drop is latched: the reason is copied once, and later calls return false even if the
    // slot is taken again.
    if (!dropped_ && server_.client(clientNum_).state == HOST_CLIENT_FREE)
    {
        dropped_ = true;
        dropReason_ = server_.client(clientNum_).dropReason;
    }
    return !dropped_;
}

bool HostLoopback::enterNewLevel()
{
    levelStarts_ = server_.levelStarts();
    levelRestarts_ = server_.levelRestarts();
    // The module is shut down before the slot is checked, so it is closed even when the player did
    // not survive the level change. Held snapshots belong to the old level and are discarded.
    client_.shutdown();
    held_.clear();
    if (server_.client(clientNum_).state == HOST_CLIENT_FREE)
        return false;
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
    {
        sentConfigstrings_[(size_t)i] = server_.configstring(i);
        resend_[(size_t)i] = false;
        client_.setConfigstring(i, sentConfigstrings_[(size_t)i]);
    }
    client_.cvars().set("mapname", server_.mapName(), HOST_SET_MODULE);
    time_ = server_.levelTime();
    clientTime_ = time_;
    // Matching the new level's time and restart count here keeps runServerFrames from counting the
    // same change again, which would flip the snapshot flag back.
    lastLevelTime_ = time_;
    serverCount_++;
    if (client_.runClockSet())
        client_.setRunClock(time_);
    return client_.init(client_.latestSnapshotNumber(), client_.serverCommandSequence(),
                        clientNum_);
}

bool HostLoopback::runServerFrames()
{
    int step = server_.frameMsec();
    // Catches up in whole steps: with a step of 50 and the level at 1000, nothing runs until time_
    // reaches 1050.
    while (server_.levelRunning() && HostClockSince(time_, server_.levelTime()) >= step)
    {
        server_.runFrame();
        if (!stillConnected())
            return false;
        if (server_.levelStarts() != levelStarts_ && !enterNewLevel())
            return false;
        // a restarted level, whether its clock went on or started afresh
        if (server_.levelRestarts() != levelRestarts_ ||
            HostClockSince(server_.levelTime(), lastLevelTime_) < 0)
            serverCount_++;
        levelRestarts_ = server_.levelRestarts();
        lastLevelTime_ = server_.levelTime();
        forwardConfigstrings();
        forwardServerCommands();
        snapshot_t snap = buildSnapshot();
        if (filter_.snapshot)
            filter_.snapshot(filter_.ctx, snap);
        // A delay takes precedence over a drop, and both requests are used up by this one
        // snapshot.
        if (delayNext_ > 0)
        {
            held_.push_back(Held{snap, delayNext_});
            delayNext_ = 0;
        }
        else
            client_.addSnapshot(snap, dropNext_);
        dropNext_ = false;
    }
    return true;
}

bool HostLoopback::frame(int msec, const usercmd_t& input)
{
    if (!stillConnected())
        return false;
    time_ = HostClockAdd(time_, msec);
    // the client draws one server frame behind the newest snapshot, so it can interpolate
    clientTime_ = HostClockAdd(time_, -server_.frameMsec());

    usercmd_t cmd = input;
    cmd.serverTime = time_;
    // The client stores the command first because it fills in the module's weapon and identify
    // values; the server must think with that stored copy, not the raw input.
    int number = client_.addUserCmd(cmd);
    if (const usercmd_t* stored = client_.userCmd(number))
        server_.clientThink(clientNum_, *stored);

    if (!runServerFrames() || !stillConnected())
        return false;
    for (size_t i = 0; i < held_.size();)
    {
        // The countdown includes the frame that held the snapshot: a delay of 2 falls to 1 now and
        // is delivered next frame. It gets its number only on delivery, after any newer snapshots
        // already added.
        if (--held_[i].framesLeft > 0)
        {
            i++;
            continue;
        }
        client_.addSnapshot(held_[i].snap);
        held_.erase(held_.begin() + (long)i);
    }

    bool ok = client_.frame(clientTime_);
    // Sent after the client's frame, so commands and cvar changes made while drawing reach the
    // server in this same call.
    forwardClientCommands();
    forwardUserinfo();
    return ok && stillConnected();
}
