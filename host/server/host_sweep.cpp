/*
 * Tries out extreme numbers one at a time: each case swaps a number the game reads for an extreme
 * value, holds it for a fixed count of frames, then gives way to the next. The set-up turns the
 * chosen kind of sweep into a flat list of cases, and a per-frame step moves through that list.
 * Cvar and map file cases change the server directly, while snapshot, command and configstring
 * cases are put in by filters on the loopback link to the local client. Both sides share the index
 * of the current case, where -1 means that nothing is to be changed. Set-up must come first, and
 * the finishing call undoes a case that is still in force.
 */
#include "host_sweep.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "host_args.h"
#include "host_extremes.h"

namespace
{
// Tells which struct a field's offset counts from. filterSnapshot picks the base address by it, so
// a row with the wrong record would write into unrelated memory.
enum FieldRecord
{
    FIELD_PLAYER,
    FIELD_ENTITY,
    FIELD_SNAPSHOT,
};

// One row of the table below. The offset counts bytes from the start of the row's record, and
// isFloat decides both which list of extremes the field gets and whether the value must be turned
// into float bits first.
struct Field
{
    const char* name;
    FieldRecord record;
    size_t offset;
    int count; // words
    bool isFloat;
};

// The member's name gives both the label and the offset, so the two cannot drift apart. The count
// and the choice between INT and FLOAT are given by hand: a count above the member's real length
// would make setWord write over the members behind it.
#define PS_INT(f, n)                                                                               \
    {                                                                                              \
        "ps." #f, FIELD_PLAYER, offsetof(playerState_t, f), n, false                               \
    }
#define PS_FLOAT(f, n)                                                                             \
    {                                                                                              \
        "ps." #f, FIELD_PLAYER, offsetof(playerState_t, f), n, true                                \
    }
// The member may be a nested one: pos.trBase gives the label "entity.pos.trBase" and the offset of
// trBase within the whole entity.
#define ES_INT(f, n)                                                                               \
    {                                                                                              \
        "entity." #f, FIELD_ENTITY, offsetof(entityState_t, f), n, false                           \
    }
#define ES_FLOAT(f, n)                                                                             \
    {                                                                                              \
        "entity." #f, FIELD_ENTITY, offsetof(entityState_t, f), n, true                            \
    }

// every number of the records a snapshot carries, but its clock and its entity count
const Field kFields[] = {
    {"snapshot.snapFlags", FIELD_SNAPSHOT, offsetof(snapshot_t, snapFlags), 1, false},
    {"snapshot.ping", FIELD_SNAPSHOT, offsetof(snapshot_t, ping), 1, false},
    PS_INT(commandTime, 1),
    PS_INT(pm_type, 1),
    PS_INT(bobCycle, 1),
    PS_INT(pm_flags, 1),
    PS_INT(pm_time, 1),
    PS_FLOAT(origin, 3),
    PS_FLOAT(velocity, 3),
    PS_INT(weaponTime, 1),
    PS_INT(weaponDelay, 1),
    PS_INT(grenadeTimeLeft, 1),
    PS_INT(gravity, 1),
    PS_FLOAT(leanf, 1),
    PS_INT(speed, 1),
    PS_INT(delta_angles, 3),
    PS_INT(groundEntityNum, 1),
    PS_INT(legsTimer, 1),
    PS_INT(legsAnim, 1),
    PS_INT(torsoTimer, 1),
    PS_INT(torsoAnim, 1),
    PS_INT(movementDir, 1),
    PS_INT(eFlags, 1),
    PS_INT(eventSequence, 1),
    PS_INT(events, MAX_PS_EVENTS),
    PS_INT(eventParms, MAX_PS_EVENTS),
    PS_INT(oldEventSequence, 1),
    PS_INT(externalEvent, 1),
    PS_INT(externalEventParm, 1),
    PS_INT(externalEventTime, 1),
    PS_INT(entityEventSequence, 1),
    PS_INT(clientNum, 1),
    PS_INT(weapon, 1),
    PS_INT(weaponstate, 1),
    PS_INT(nextWeapon, 1),
    PS_INT(weapAnim, 1),
    PS_FLOAT(viewangles, 3),
    PS_INT(viewheight, 1),
    PS_INT(damageEvent, 1),
    PS_INT(damageYaw, 1),
    PS_INT(damagePitch, 1),
    PS_INT(damageCount, 1),
    PS_INT(stats, MAX_STATS),
    PS_INT(persistant, MAX_PERSISTANT),
    PS_INT(powerups, MAX_POWERUPS),
    PS_INT(ammo, MAX_WEAPONS),
    PS_INT(ammoclip, MAX_WEAPONS),
    PS_INT(holdable, MAX_HOLDABLE),
    PS_INT(weapons, MAX_WEAPONS / 32),
    PS_INT(weapHeat, MAX_WEAPONS),
    PS_INT(curWeapHeat, 1),
    PS_INT(aimSpreadScale, 1),
    PS_FLOAT(aimSpreadScaleFloat, 1),
    PS_INT(lastFireTime, 1),
    PS_INT(classWeaponTime, 1),
    PS_INT(jumpTime, 1),
    PS_INT(sprintExertTime, 1),
    PS_FLOAT(mins, 3),
    PS_FLOAT(maxs, 3),
    PS_FLOAT(crouchMaxZ, 1),
    PS_FLOAT(standViewHeight, 1),
    PS_FLOAT(crouchViewHeight, 1),
    PS_FLOAT(deadViewHeight, 1),
    PS_FLOAT(runSpeedScale, 1),
    PS_FLOAT(sprintSpeedScale, 1),
    PS_FLOAT(crouchSpeedScale, 1),
    PS_FLOAT(friction, 1),
    PS_INT(viewlocked, 1),
    PS_INT(viewlocked_entNum, 1),
    PS_INT(serverCursorHint, 1),
    PS_INT(serverCursorHintVal, 1),
    PS_INT(identifyClient, 1),
    PS_INT(identifyClientHealth, 1),
    PS_INT(onFireStart, 1),
    PS_INT(teamNum, 1),
    PS_INT(aiState, 1),
    PS_INT(ping, 1),
    PS_INT(pmove_framecount, 1),
    // the entity's number is its place in the snapshot: the host keeps it
    ES_INT(eType, 1),
    ES_INT(eFlags, 1),
    ES_INT(pos.trType, 1),
    ES_INT(pos.trTime, 1),
    ES_INT(pos.trDuration, 1),
    ES_FLOAT(pos.trBase, 3),
    ES_FLOAT(pos.trDelta, 3),
    ES_INT(apos.trType, 1),
    ES_INT(apos.trTime, 1),
    ES_INT(apos.trDuration, 1),
    ES_FLOAT(apos.trBase, 3),
    ES_FLOAT(apos.trDelta, 3),
    ES_INT(time, 1),
    ES_INT(time2, 1),
    ES_FLOAT(origin, 3),
    ES_FLOAT(origin2, 3),
    ES_FLOAT(angles, 3),
    ES_FLOAT(angles2, 3),
    ES_INT(otherEntityNum, 1),
    ES_INT(otherEntityNum2, 1),
    ES_INT(groundEntityNum, 1),
    ES_INT(constantLight, 1),
    ES_INT(dl_intensity, 1),
    ES_INT(loopSound, 1),
    ES_INT(modelindex, 1),
    ES_INT(modelindex2, 1),
    ES_INT(clientNum, 1),
    ES_INT(frame, 1),
    ES_INT(solid, 1),
    ES_INT(event, 1),
    ES_INT(eventParm, 1),
    ES_INT(eventSequence, 1),
    ES_INT(events, MAX_EVENTS),
    ES_INT(eventParms, MAX_EVENTS),
    ES_INT(powerups, 1),
    ES_INT(weapon, 1),
    ES_INT(legsAnim, 1),
    ES_INT(torsoAnim, 1),
    ES_INT(density, 1),
    ES_INT(dmgFlags, 1),
    ES_INT(onFireStart, 1),
    ES_INT(onFireEnd, 1),
    ES_INT(nextWeapon, 1),
    ES_INT(teamNum, 1),
    ES_INT(effect1Time, 1),
    ES_INT(effect2Time, 1),
    ES_INT(effect3Time, 1),
    ES_INT(aiState, 1),
    ES_INT(animMovetype, 1),
};

// a field's word: the field's place and the element within it
struct FieldWord
{
    int field;
    int element;
};

// Spreads the table into single words, in table order: a row with a count of 3 gives elements 0, 1
// and 2. The field number is the row's index in kFields, which the case keeps and filterSnapshot
// looks up again.
std::vector<FieldWord> fieldWords()
{
    std::vector<FieldWord> out;
    for (int f = 0; f < (int)(sizeof kFields / sizeof kFields[0]); f++)
        for (int e = 0; e < kFields[f].count; e++)
            out.push_back({f, e});
    return out;
}

// Copies bytes instead of assigning through a cast pointer, so the same code serves int and float
// members. Element 2 of an origin lands 8 bytes after the member's offset.
void setWord(void* record, size_t offset, int element, int word)
{
    std::memcpy((char*)record + offset + (size_t)element * 4, &word, 4);
}

// Gives the float's bits, not its rounded value, so that an int can carry it unchanged to setWord:
// 1.0f becomes 0x3F800000.
int floatWord(float value)
{
    int word;
    std::memcpy(&word, &value, 4);
    return word;
}

// the quoted "key" "value" pairs of a map's entities: where each value starts and its length
std::vector<std::pair<size_t, size_t>> keyValues(const std::string& text)
{
    // Takes at most one pair from a line. In a line that starts the text and reads "origin" "0 64
    // 8", the quotes stand at 0, 7, 9 and 16, so the value starts at 10 and is 6 long.
    std::vector<std::pair<size_t, size_t>> out;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // The searches may run past the line's end or find nothing. Both give a position not below
        // end, npos being the largest value, so each later search is skipped and a line with fewer
        // than four quotes adds no pair.
        size_t q1 = text.find('"', at);
        size_t q2 = q1 < end ? text.find('"', q1 + 1) : std::string::npos;
        size_t q3 = q2 < end ? text.find('"', q2 + 1) : std::string::npos;
        size_t q4 = q3 < end ? text.find('"', q3 + 1) : std::string::npos;
        if (q4 < end)
            out.push_back({q3 + 1, q4 - q3 - 1});
        // On a last line without a newline, end is the text's size, so this steps past it and ends
        // the loop.
        at = end + 1;
    }
    return out;
}

} // namespace

// Builds the list of cases, or returns false with the reason in error. The server is kept by
// pointer and must outlive the sweep, and its map name is noted here because restartLevel loads
// that map again.
bool HostSweep::setUp(HostServer& server, bool withClient, std::string& error)
{
    server_ = &server;
    map_ = server.mapName();
    withClient_ = withClient;
    const std::string& kind = setup_.kind;
    bool clientKind = kind == "snapshot" || kind == "configstrings" || kind == "commands";
    // The kinds that work through the loopback need the client, and the others must run without
    // it. Cvars go both ways, since buildCvarCases leaves out those that take a new level when a
    // client is there.
    if (clientKind != withClient && kind != "cvars")
    {
        // the local player does not follow the host to a new level
        error = "the sweep \"" + kind + "\" " +
                (withClient ? "starts new levels: run it without --client"
                            : "needs the local client (--client)");
        return false;
    }
    // beforeFrame divides by this count, so zero must not get through.
    if (setup_.caseFrames < 1)
    {
        error = "a sweep case needs at least one frame";
        return false;
    }
    if (kind == "cvars")
        buildCvarCases();
    else if (kind == "entities" || kind == "script")
    {
        std::string path = "maps/" + map_ + (kind == "entities" ? ".map" : ".script");
        if (!server.files().readAll(path, fileText_))
        {
            error = "the sweep \"" + kind + "\" cannot read " + path;
            return false;
        }
        // The changed copy goes into the write folder under the same relative path. The text read
        // above stays untouched in fileText_, as the source for each case.
        overridePath_ = server.files().writeDir() + "/" + path;
        buildFileCases(path, kind == "entities");
    }
    else if (kind == "snapshot")
        buildFieldCases();
    else if (kind == "configstrings")
        buildConfigstringCases();
    else if (kind == "commands")
        buildCommandCases();
    else
    {
        error = "unknown sweep \"" + kind +
                "\" (cvars, entities, script, snapshot, configstrings, commands)";
        return false;
    }
    // A label must match in full. Cases that differ only in their value share a label, so naming
    // one keeps all its values.
    if (!setup_.only.empty())
        cases_.erase(std::remove_if(cases_.begin(), cases_.end(),
                                    [this](const Case& c) {
                                        return std::find(setup_.only.begin(), setup_.only.end(),
                                                         c.label) == setup_.only.end();
                                    }),
                     cases_.end());
    // The count is printed before the range is cut, so it shows the whole span that from and count
    // choose out of.
    std::printf("sweep %s: %d cases\n", kind.c_str(), (int)cases_.size());
    // With 100 cases, from 90 and count 20, the cases 90 to 99 are left. The smaller of the two
    // sizes keeps the erase in bounds when from lies past the end.
    if (setup_.from > 0)
        cases_.erase(cases_.begin(), cases_.begin() + std::min((size_t)setup_.from, cases_.size()));
    // A negative count means no limit; zero leaves no case at all.
    if (setup_.count >= 0 && (size_t)setup_.count < cases_.size())
        cases_.resize((size_t)setup_.count);
    // With an empty list the sweep is over before it starts, and beforeFrame returns without
    // touching the list.
    done_ = cases_.empty();
    return true;
}

int HostSweep::framesNeeded() const
{
    // The extra span leaves room for the step that restores the last case: 10 cases of 60 frames
    // give 660, and that step comes at frame 600. Frames spent waiting for the player to be in
    // play are not counted.
    return ((int)cases_.size() + 1) * setup_.caseFrames;
}

void HostSweep::buildCvarCases()
{
    // the cvars a player can reach first, then those that take a new level
    for (int pass = 0; pass < 2; pass++)
        for (const HostCvar* var : server_->cvars().sorted())
        {
            // Skips cvars the module has not registered, and those marked read-only or protected.
            if (!var->moduleRegistered || (var->flags & (HOST_CVAR_ROM | HOST_CVAR_PROTECTED)))
                continue;
            bool newLevel = (var->flags & (HOST_CVAR_LATCH | HOST_CVAR_INIT)) != 0;
            // The first pass takes the cvars that act at once, the second those that are latched
            // or set only at start. The second pass adds nothing when a client is present or only
            // live cvars are wanted.
            if (newLevel != (pass == 1) || (newLevel && (withClient_ || setup_.liveOnly)))
                continue;
            for (const std::string& value : HostExtremeTexts(setup_.all))
            {
                Case c;
                // This is the index the cvar is about to get: its name and old value are pushed
                // once, after the loop over the values. Pushing them earlier would point the cases
                // at the next cvar.
                c.target = (int)cvarNames_.size();
                c.text = value;
                c.label = "cvar " + var->name;
                // For a cvar case this is a flag, not a value: 1 makes apply and restore load the
                // level again.
                c.word = newLevel ? 1 : 0;
                cases_.push_back(c);
            }
            cvarNames_.push_back(var->name);
            cvarValues_.push_back(var->string);
        }
}

void HostSweep::buildFileCases(const std::string& path, bool entityKeys)
{
    // Start and length of each text to replace. A map file gives only values made up wholly of
    // numbers, while a script gives its number words wherever they stand.
    std::vector<std::pair<size_t, size_t>> places;
    if (entityKeys)
    {
        for (const auto& kv : keyValues(fileText_))
            if (HostTextIsNumbers(fileText_.substr(kv.first, kv.second)))
                places.push_back(kv);
    }
    else
        places = HostNumberWords(fileText_);
    for (size_t p = 0; p < places.size(); p++)
    {
        // Lines count from 1, by the newlines before the place, so the label points to where an
        // editor would show it.
        int line = 1;
        for (size_t i = 0; i < places[p].first; i++)
            line += fileText_[i] == '\n' ? 1 : 0;
        for (const std::string& value : HostExtremeTexts(setup_.all))
        {
            Case c;
            // For a file case the target is the offset in fileText_ and the word is the length.
            // They fit only the unchanged text, which is why apply starts from a fresh copy.
            c.target = (int)places[p].first;
            c.word = (int)places[p].second;
            c.text = value;
            c.label = path + ":" + std::to_string(line) + " \"" +
                      fileText_.substr(places[p].first, places[p].second) + "\"";
            cases_.push_back(c);
        }
    }
}

void HostSweep::buildFieldCases()
{
    for (const FieldWord& fw : fieldWords())
    {
        const Field& f = kFields[fw.field];
        std::string name = f.name;
        if (f.count > 1)
            name += "[" + std::to_string(fw.element) + "]";
        std::vector<std::pair<int, std::string>> values;
        if (f.isFloat)
            for (float v : HostExtremeFloats(setup_.all))
                values.push_back({floatWord(v), HostFloatText(v)});
        else
            for (int v : HostExtremeInts())
                values.push_back({v, std::to_string(v)});
        for (const auto& v : values)
        {
            Case c;
            // Packs row and element into one int: row 3, element 2 gives 3074, which
            // filterSnapshot splits again by dividing by 1024. This holds only while no field has
            // more than 1024 elements.
            c.target = fw.field * 1024 + fw.element;
            // The bits to be written, already converted for floats; the text beside them is only
            // for the printed line.
            c.word = v.first;
            c.text = v.second;
            c.label = name;
            cases_.push_back(c);
        }
    }
}

void HostSweep::buildConfigstringCases()
{
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
    {
        // Judged by the strings as they stand at set-up: one that gains its first number later
        // gets no case.
        if (HostNumberWords(server_->configstring(i), true).empty())
            continue;
        for (const std::string& value : HostExtremeTexts(setup_.all))
        {
            Case c;
            c.target = i;
            c.text = value;
            c.label = "configstring " + std::to_string(i);
            cases_.push_back(c);
        }
    }
}

void HostSweep::buildCommandCases()
{
    // Word 0 is the command's own name and is left alone. A command too short for the case's word
    // passes through filterCommand unchanged.
    for (int word = 1; word <= 8; word++)
        for (const std::string& value : HostExtremeTexts(setup_.all))
        {
            Case c;
            c.target = word;
            c.text = value;
            c.label = "server command word " + std::to_string(word);
            cases_.push_back(c);
        }
}

// Called once ahead of each frame. Every caseFrames calls it takes back the old case and applies
// the next, and between those steps it leaves the case in force.
void HostSweep::beforeFrame()
{
    // a minute of client frames
    const int kInPlayWaitFrames = 3600;
    // With a loopback, the first case waits until filterSnapshot has seen the player move, or
    // until the frames run out. The wait returns before frame_ is counted, so the first case still
    // gets its full span.
    if (loop_ && current_ < 0 && !done_ && !playerInPlay_ && waitedFrames_++ < kInPlayWaitFrames)
        return;
    // The old value of frame_ is tested, so with 60 frames a case the steps come at 0, 60, 120 and
    // so on, the first one at once.
    if (done_ || frame_++ % setup_.caseFrames != 0)
        return;
    // The old case is taken back before the next is applied, so that two cvars are never changed
    // at the same time.
    if (current_ >= 0)
        restore(cases_[(size_t)current_]);
    current_++;
    if (current_ >= (int)cases_.size())
    {
        // Back to -1, so that the filters, which go on being called, pass everything through
        // unchanged.
        current_ = -1;
        done_ = true;
        std::printf("sweep %s: done\n", setup_.kind.c_str());
        std::fflush(stdout);
        return;
    }
    const Case& c = cases_[(size_t)current_];
    // The number includes the cases skipped at the start, so it can be given as from to begin
    // again at this very case.
    std::printf("sweep case %d/%d: %s = %s\n", setup_.from + current_,
                setup_.from + (int)cases_.size(), c.label.c_str(), c.text.c_str());
    // Flushed before the value is applied, so that if the process dies on it, the last line of
    // output names the case.
    std::fflush(stdout);
    apply(c);
}

// Needed when the run stops in the middle of a case; after a full sweep beforeFrame has already
// restored the last one. The changed map file is not undone by restore, so it is deleted here.
void HostSweep::finish()
{
    if (current_ >= 0 && !done_)
        restore(cases_[(size_t)current_]);
    current_ = -1;
    if (!overridePath_.empty())
        std::remove(overridePath_.c_str());
}

void HostSweep::restartLevel()
{
    server_->executeCommand("map " + map_);
}

void HostSweep::writeOverride(const std::string& text)
{
    // Creates the folder one level at a time, since mkdir makes no parents: for /a/b/maps it makes
    // /a, /a/b and /a/b/maps. Starting at 1 skips the leading slash. Results are ignored because
    // existing folders fail too; a real failure shows when the file is opened.
    std::string folder = overridePath_.substr(0, overridePath_.rfind('/'));
    for (size_t i = 1; i <= folder.size(); i++)
        if (i == folder.size() || folder[i] == '/')
            mkdir(folder.substr(0, i).c_str(), 0755);
    std::string problem;
    if (FILE* fp = HostOpenRegularFile(overridePath_, "wb", problem))
    {
        std::fwrite(text.data(), 1, text.size(), fp);
        std::fclose(fp);
    }
    else
        std::printf("sweep: %s\n", problem.c_str());
}

// Snapshot and command cases need nothing here: their filters look up the current case on their
// own.
void HostSweep::apply(const Case& c)
{
    const std::string& kind = setup_.kind;
    if (kind == "cvars")
    {
        server_->cvars().set(cvarNames_[(size_t)c.target], c.text, HOST_SET_MODULE);
        if (c.word)
            restartLevel();
    }
    else if (kind == "entities" || kind == "script")
    {
        // Starts from the original text each time, so changes do not add up from case to case. The
        // level must load after the file is written, or it would still run on the previous case's
        // copy.
        std::string text = fileText_;
        // A map value may hold several numbers, as an origin does, so it goes through
        // HostNumbersReplaced; a script word is replaced whole.
        text.replace((size_t)c.target, (size_t)c.word,
                     kind == "entities" ? HostNumbersReplaced(
                                              text.substr((size_t)c.target, (size_t)c.word), c.text)
                                        : c.text);
        writeOverride(text);
        restartLevel();
    }
    else if (kind == "configstrings" && loop_)
        loop_->resendConfigstring(c.target);
}

// Puts a cvar back to the value noted at set-up. File cases need no step here, since the next case
// overwrites the whole file. Between two cvars that take a new level the map loads twice, once
// here and once in apply.
void HostSweep::restore(const Case& c)
{
    const std::string& kind = setup_.kind;
    if (kind == "cvars")
    {
        server_->cvars().set(cvarNames_[(size_t)c.target], cvarValues_[(size_t)c.target],
                             HOST_SET_MODULE);
        if (c.word)
            restartLevel();
    }
    else if (kind == "configstrings" && loop_)
        loop_->resendConfigstring(c.target);
}

HostLoopbackFilter HostSweep::filter()
{
    HostLoopbackFilter f;
    // The callbacks are plain functions and find the sweep through this pointer, so the sweep must
    // stay at the same address as long as the filter is in use.
    f.ctx = this;
    f.snapshot = filterSnapshot; // also watches for the player in play
    if (setup_.kind == "commands")
        f.command = filterCommand;
    else if (setup_.kind == "configstrings")
        f.configstring = filterConfigstring;
    return f;
}

// Does two jobs: it watches for the player's first step, for any kind of sweep, and it writes the
// current value for a snapshot sweep. The watch comes first, so it reads the origin before this
// call changes it.
void HostSweep::filterSnapshot(void* ctx, snapshot_t& snap)
{
    auto* self = static_cast<HostSweep*>(ctx);
    if (!self->playerInPlay_)
    {
        // a step between two snapshots under normal movement (0): a spawn's teleport is none
        const bool normal = snap.ps.pm_type == 0;
        const float* was = self->playerOrigin_;
        // Needs two normal snapshots in a row with a different x or y; height is left out, so
        // falling straight down does not count. Any other movement type clears the kept flag, and
        // the next normal snapshot then only records its origin.
        self->playerInPlay_ = normal && self->playerOriginKept_ &&
                              (snap.ps.origin[0] != was[0] || snap.ps.origin[1] != was[1]);
        self->playerOriginKept_ = normal;
        self->playerOrigin_[0] = snap.ps.origin[0];
        self->playerOrigin_[1] = snap.ps.origin[1];
    }
    if (self->current_ < 0 || self->setup_.kind != "snapshot")
        return;
    const Case& c = self->cases_[(size_t)self->current_];
    const Field& f = kFields[c.target / 1024];
    int element = c.target % 1024;
    // The base must match the record the offset was taken from. An entity field is written into
    // every entity of the snapshot, not just one.
    if (f.record == FIELD_SNAPSHOT)
        setWord(&snap, f.offset, element, c.word);
    else if (f.record == FIELD_PLAYER)
        setWord(&snap.ps, f.offset, element, c.word);
    else
        for (int i = 0; i < snap.numEntities; i++)
            setWord(&snap.entities[i], f.offset, element, c.word);
}

// Replaces one word of a server command on its way to the client, and only where that word is
// already a number, so names and texts stay as they were.
void HostSweep::filterCommand(void* ctx, std::string& text)
{
    auto* self = static_cast<HostSweep*>(ctx);
    if (self->current_ < 0)
        return;
    const Case& c = self->cases_[(size_t)self->current_];
    // the words as the client splits them; a quoted word keeps its quotes
    HostArgs args(text);
    if (c.target >= args.argc() || !HostTextIsNumbers(args.argv(c.target)))
        return;
    // The command is put together again from its words. With target 1 and the value -1, the
    // command cs 5 "a b" becomes cs -1 "a b".
    std::string out;
    for (int i = 0; i < args.argc(); i++)
    {
        std::string word = i == c.target ? c.text : args.argv(i);
        if (!out.empty())
            out += ' ';
        // Words that are empty or hold a space, tab or semicolon get quotes again; without them
        // the client would split the command differently and later words would shift.
        out += word.find_first_of(" \t;") != std::string::npos || word.empty() ? "\"" + word + "\""
                                                                               : word;
    }
    text = out;
}

void HostSweep::filterConfigstring(void* ctx, int index, std::string& text)
{
    auto* self = static_cast<HostSweep*>(ctx);
    if (self->current_ < 0)
        return;
    const Case& c = self->cases_[(size_t)self->current_];
    // Only the case's own index is changed, and only the numbers within its text; other
    // configstrings sent meanwhile pass as they are.
    if (c.target == index)
        text = HostNumbersReplaced(text, c.text, true);
}
