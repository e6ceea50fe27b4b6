// Every bundled map (each .map of the data folder, a map made by hand included) against the
// server module's own code in the stand-in host: each key of an entity (the world's included)
// is one its class's spawn code reads, a key read as numbers holds numbers, each target finds
// its entity through the module's lookup, each script block has its entity, and each script
// line is read by its own action to its last word without an error or a warning (a name the
// action looks up is found, a word the action reads as a number is one).
//
// The spawn-key readers, the entity allocator, the shared tokenizer and the C library's number
// readers are watched through the linker's --wrap: the readers say which keys a spawn function
// asked for and as what, the allocator where the next map entity starts, the tokenizer how far
// an action read its parameter text, the number readers which of its words it read as numbers.
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bg_speakers.h"
#include "bg_splines.h"
#include "g_script.h"
#include "bundled_maps.h"
#include "host/host_test_support.h"

extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace
{
// one map entity as the module spawned it: its keys, and the keys its spawn code asked for
struct SpawnedEntity
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::set<std::string> read;
    // the keys read as numbers: how many, and whether whole
    std::map<std::string, std::pair<int, bool>> numbers;
    std::string signature;
};
std::vector<SpawnedEntity> spawned;

std::string SpawnVarsSignature()
{
    std::string text;
    for (int i = 0; i < level.numSpawnVars; i++)
        text += std::string(level.spawnVars[i][0]) + '\0' + level.spawnVars[i][1] + '\0';
    return text;
}

SpawnedEntity SpawnVarsEntity()
{
    SpawnedEntity e;
    e.signature = SpawnVarsSignature();
    for (int i = 0; i < level.numSpawnVars; i++)
        e.keys.emplace_back(level.spawnVars[i][0], level.spawnVars[i][1]);
    return e;
}

// `count` numbers (whole ones when `whole`) for a number reader, none for a text reader
void NoteKeyRead(const char* key, int count, bool whole)
{
    if (!level.spawning)
        return;
    // the world's settings are read before any entity is allocated
    if (spawned.empty())
        spawned.push_back(SpawnVarsEntity());
    spawned.back().read.insert(key);
    if (count)
        spawned.back().numbers[key] = {count, whole};
}

// a word as the module's number readers take it in whole: a sign, digits, and for a number
// that need not be whole a fraction and an exponent
bool IsNumberWord(const std::string& word, bool whole)
{
    size_t i = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    size_t digits = 0;
    for (; i < word.size() && isdigit((unsigned char)word[i]); i++)
        digits++;
    if (!whole && i < word.size() && word[i] == '.')
        for (i++; i < word.size() && isdigit((unsigned char)word[i]); i++)
            digits++;
    if (!whole && digits && i + 1 < word.size() && (word[i] == 'e' || word[i] == 'E'))
    {
        size_t at = i++;
        if (word[i] == '-' || word[i] == '+')
            i++;
        size_t exponent = i;
        while (i < word.size() && isdigit((unsigned char)word[i]))
            i++;
        if (i == exponent)
            i = at;
    }
    return digits > 0 && i == word.size();
}

// the blank-separated words of a text
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos)
    {
        size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// the parameter text an action is reading, and how far the tokenizer went in it
const char* watchedText = nullptr;
size_t watchedLength = 0;
size_t watchedFurthest = 0;
bool watchedTokenized = false;
// tokens read from other text meanwhile: an action may hand the rest of its text on in a copy
std::vector<std::string> handedOnTokens;
// the last token the action read, and the words it read as numbers that were none
std::string lastToken;
const char* lastTokenAt = nullptr;
std::vector<std::string> notNumbers;
int numberReads = 0;

void NoteTokenRead(const char* before, const char* after, const char* token)
{
    if (!watchedText || !before)
        return;
    lastToken = token ? token : "";
    lastTokenAt = token;
    if (before < watchedText || before > watchedText + watchedLength)
    {
        if (token && token[0])
            handedOnTokens.push_back(token);
        return;
    }
    watchedTokenized = true;
    if (after)
        watchedFurthest = std::max(watchedFurthest, (size_t)(after - watchedText));
    else
        watchedFurthest = watchedLength;
}

// a number reader given the action's own text, its last token or a copy of that: the word
// where it starts reading must be a number
void NoteNumberRead(const char* text, bool whole)
{
    if (!watchedText || !text)
        return;
    const char* from = nullptr;
    if (text >= watchedText && text < watchedText + watchedLength)
        from = text;
    else if (lastTokenAt && text >= lastTokenAt && text < lastTokenAt + lastToken.size() &&
             !strcmp(lastTokenAt, lastToken.c_str()))
        from = text;
    else if (!lastToken.empty() && lastToken == text)
        from = text;
    if (!from)
        return;
    from += strspn(from, " \t");
    std::string word(from, strcspn(from, " \t"));
    numberReads++;
    if (!IsNumberWord(word, whole))
        notNumbers.push_back(word);
}
} // namespace

extern "C" gentity_t* __real__Z7G_Spawnv();
extern "C" gentity_t* __wrap__Z7G_Spawnv()
{
    // a map entity starts with its own spawn variables; the spawn function's own entities
    // share them
    if (level.spawning && level.numSpawnVars > 0)
    {
        std::string signature = SpawnVarsSignature();
        if (spawned.empty() || spawned.back().signature != signature)
            spawned.push_back(SpawnVarsEntity());
    }
    return __real__Z7G_Spawnv();
}

#define KVR_WATCH_SPAWN_READER(mangled, type, count, whole)                                        \
    extern "C" kboolean __real_##mangled(const char*, const char*, type, const char*, int);        \
    extern "C" kboolean __wrap_##mangled(const char* key, const char* def, type out,               \
                                         const char* file, int line)                               \
    {                                                                                              \
        NoteKeyRead(key, count, whole);                                                            \
        return __real_##mangled(key, def, out, file, line);                                        \
    }
KVR_WATCH_SPAWN_READER(_Z16G_SpawnStringExtPKcS0_PPcS0_i, char**, 0, false)
KVR_WATCH_SPAWN_READER(_Z15G_SpawnFloatExtPKcS0_PfS0_i, float*, 1, false)
KVR_WATCH_SPAWN_READER(_Z13G_SpawnIntExtPKcS0_PiS0_i, int*, 1, true)
KVR_WATCH_SPAWN_READER(_Z16G_SpawnVectorExtPKcS0_PfS0_i, float*, 3, false)
KVR_WATCH_SPAWN_READER(_Z18G_SpawnVector2DExtPKcS0_PfS0_i, float*, 2, false)

// the C library's number readers, as the script actions call them
extern "C" int __real_atoi(const char*);
extern "C" int __wrap_atoi(const char* text)
{
    NoteNumberRead(text, true);
    return __real_atoi(text);
}
extern "C" long __real_strtol(const char*, char**, int);
extern "C" long __wrap_strtol(const char* text, char** end, int base)
{
    NoteNumberRead(text, true);
    return __real_strtol(text, end, base);
}
extern "C" long long __real_strtoll(const char*, char**, int);
extern "C" long long __wrap_strtoll(const char* text, char** end, int base)
{
    NoteNumberRead(text, true);
    return __real_strtoll(text, end, base);
}
extern "C" double __real_atof(const char*);
extern "C" double __wrap_atof(const char* text)
{
    NoteNumberRead(text, false);
    return __real_atof(text);
}
extern "C" double __real_strtod(const char*, char**);
extern "C" double __wrap_strtod(const char* text, char** end)
{
    NoteNumberRead(text, false);
    return __real_strtod(text, end);
}
extern "C" double __real_strtod_l(const char*, char**, locale_t);
extern "C" double __wrap_strtod_l(const char* text, char** end, locale_t locale)
{
    NoteNumberRead(text, false);
    return __real_strtod_l(text, end, locale);
}
extern "C" float __real_strtof(const char*, char**);
extern "C" float __wrap_strtof(const char* text, char** end)
{
    NoteNumberRead(text, false);
    return __real_strtof(text, end);
}
extern "C" float __real_strtof_l(const char*, char**, locale_t);
extern "C" float __wrap_strtof_l(const char* text, char** end, locale_t locale)
{
    NoteNumberRead(text, false);
    return __real_strtof_l(text, end, locale);
}

extern "C" char* __real__Z12COM_ParseExtPPKci(const char** data, kboolean allowLineBreaks);
extern "C" char* __wrap__Z12COM_ParseExtPPKci(const char** data, kboolean allowLineBreaks)
{
    const char* before = data ? *data : nullptr;
    char* token = __real__Z12COM_ParseExtPPKci(data, allowLineBreaks);
    NoteTokenRead(before, data ? *data : nullptr, token);
    return token;
}

extern "C" char* __real__Z9COM_ParsePPKc(const char** data);
extern "C" char* __wrap__Z9COM_ParsePPKc(const char** data)
{
    const char* before = data ? *data : nullptr;
    char* token = __real__Z9COM_ParsePPKc(data);
    NoteTokenRead(before, data ? *data : nullptr, token);
    return token;
}

namespace
{
// a key of the spawn-field table: the module stores it in every entity it is given to
bool IsSpawnField(const std::string& key)
{
    static gentity_t scratch;
    static const gentity_t blank = {};
    scratch = blank;
    G_ParseField(key.c_str(), "1", &scratch);
    return memcmp(&scratch, &blank, sizeof(scratch)) != 0;
}

// read for every entity by the spawn entry itself, before its class's spawn function
bool ReadForEveryEntity(const std::string& key)
{
    return key == "notteam" || key == "allowteams";
}

// read by the client module's world settings, which this check does not run
bool ReadByClientWorld(const std::string& key)
{
    static const char* const keys[] = {"gridsize",
                                       "eyeadaptation_sky",
                                       "eyeadaptation_scale",
                                       "exposure",
                                       "atmosphere",
                                       "twoMinuteSound_axis",
                                       "twoMinuteSound_allied",
                                       "thirtySecondSound_axis",
                                       "thirtySecondSound_allied"};
    for (const char* k : keys)
        if (key == k)
            return true;
    return key.compare(0, 11, "cclayerceil") == 0;
}

bool IsWorld(const SpawnedEntity& e)
{
    return &e == &spawned.front() && !e.keys.empty() && e.keys.front().second == "worldspawn";
}

std::string Describe(const SpawnedEntity& e)
{
    std::string text;
    for (const auto& kv : e.keys)
        if (kv.first == "classname" || kv.first == "targetname" || kv.first == "origin")
            text += " " + kv.first + " \"" + kv.second + "\"";
    return "{" + text + " }";
}

const std::string* KeyValue(const SpawnedEntity& e, const char* key)
{
    for (const auto& kv : e.keys)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}

struct ActionRun
{
    gentity_t* ent;
    g_script_stack_item_t* item;
    char text[G_MAX_SCRIPT_PARAM_CHARS];
};

void RunAction(void* ctx)
{
    ActionRun* run = static_cast<ActionRun*>(ctx);
    run->item->action->actionFunc(run->ent, run->text);
}

class MapAgreement : public HostFolderTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
        server.setOutput(collect, &output);
        server.setRoots(KVR_DATA_DIR, "", home);
        server.bindLinkedModule(dllEntry, vmMain);
        server.cvars().set("sv_official", "0", HOST_SET_MODULE);
        // objective play, as the maps' scripts are written for, without a warmup's restarts
        server.cvars().set("g_gametype", "2", HOST_SET_MODULE);
        server.cvars().set("g_warmup", "0", HOST_SET_MODULE);
    }
    void TearDown() override
    {
        server.shutdownLevel();
        HostFolderTest::TearDown();
    }

    bool start(const std::string& map)
    {
        spawned.clear();
        output.clear();
        return server.startMap(map) && server.levelError().empty();
    }

    // every key of every map entity is read by its spawn code; the world's keys by the
    // world's, which takes no field of the table
    void expectKeysRead(const std::string& map)
    {
        ASSERT_FALSE(spawned.empty()) << map;
        EXPECT_TRUE(IsWorld(spawned.front())) << map;
        for (const SpawnedEntity& e : spawned)
            for (const auto& kv : e.keys)
            {
                const std::string& key = kv.first;
                if (key == "classname" || e.read.count(key))
                    continue;
                if (IsWorld(e) ? ReadByClientWorld(key)
                               : IsSpawnField(key) || ReadForEveryEntity(key))
                    continue;
                ADD_FAILURE() << map << ": " << Describe(e) << " key \"" << key
                              << "\" is read by no spawn code of its class";
            }
    }

    // a key its spawn code reads as numbers holds that many, whole ones where it reads an int
    void expectNumbersGiven(const std::string& map)
    {
        for (const SpawnedEntity& e : spawned)
            for (const auto& number : e.numbers)
            {
                const std::string* value = KeyValue(e, number.first.c_str());
                if (!value)
                    continue;
                int count = number.second.first;
                bool whole = number.second.second;
                std::vector<std::string> words = Words(*value);
                bool numbers = (int)words.size() == count;
                for (const std::string& word : words)
                    numbers = numbers && IsNumberWord(word, whole);
                EXPECT_TRUE(numbers)
                    << map << ": " << Describe(e) << " key \"" << number.first << "\" \"" << *value
                    << "\" is read as " << count << (whole ? " whole" : "")
                    << (count == 1 ? " number" : " numbers");
            }
    }

    // every target names an entity the module's lookup finds, a spline path or a bot marker
    void expectTargetsFound(const std::string& map)
    {
        for (const SpawnedEntity& e : spawned)
            for (const char* key : {"target", "target2"})
            {
                const std::string* name = KeyValue(e, key);
                if (!name || name->empty())
                    continue;
                // the bot markers keep their spots as server entities of their own
                if (G_FindByTargetname(nullptr, name->c_str()) || BG_Find_Spline(name->c_str()) ||
                    FindServerEntity(nullptr, offsetof(g_serverEntity_t, name), name->c_str()))
                    continue;
                ADD_FAILURE() << map << ": " << Describe(e) << " " << key << " \"" << *name
                              << "\" finds no entity";
            }
    }

    // the blocks of the script with an entity that carries them; "player" is every client's
    std::vector<gentity_t*> scripted()
    {
        std::vector<gentity_t*> list;
        for (int n = MAX_CLIENTS; n < level.num_entities; n++)
            if (g_entities[n].inuse && g_entities[n].scriptName && g_entities[n].numScriptEvents)
                list.push_back(&g_entities[n]);
        return list;
    }

    void expectBlocksHaveEntities(const std::string& map)
    {
        if (!level.scriptEntity)
            return;
        const char* p = level.scriptEntity;
        int depth = 0;
        for (;;)
        {
            char* token = COM_ParseExt(&p, ktrue);
            if (!token[0])
                break;
            if (!strcmp(token, "{"))
                depth++;
            else if (!strcmp(token, "}"))
                depth--;
            else if (depth == 0 && K_stricmp(token, "player"))
            {
                std::string name = token;
                bool found = false;
                for (gentity_t* ent : scripted())
                    found = found || !K_stricmp(ent->scriptName, name.c_str());
                EXPECT_TRUE(found)
                    << map << ": script block \"" << name << "\" has no entity of that script name";
            }
        }
    }

    // a "trigger" line names an entity and one of its trigger handlers
    void expectTriggerFindsHandler(const std::string& map, gentity_t* ent, const char* params)
    {
        const char* p = params;
        std::string who = COM_ParseExt(&p, kfalse);
        std::string what = COM_ParseExt(&p, kfalse);
        if (who.empty() || !K_stricmp(who.c_str(), "global") || !K_stricmp(who.c_str(), "player"))
            return;
        gentity_t* target = !K_stricmp(who.c_str(), "self") ? ent : nullptr;
        for (gentity_t* other : scripted())
            if (!target && !K_stricmp(other->scriptName, who.c_str()))
                target = other;
        EXPECT_TRUE(target && G_Script_GetEventIndex(target, "trigger", what.c_str()) >= 0)
            << map << ": (" << ent->scriptName << ") trigger " << params << ": no such handler";
    }

    // the actions that pass over a name that finds nothing without a word: the name must find
    // what the action looks for (the map's speakers, its entities, its debris)
    void expectQuietNameFound(const std::string& map, gentity_t* ent, g_script_stack_item_t* item)
    {
        const char* action = item->action->actionString;
        std::string params = item->params ? item->params : "";
        const char* p = params.c_str();
        std::string first = __real__Z12COM_ParseExtPPKci(&p, kfalse);
        bool found = true;
        if (!K_stricmp(action, "togglespeaker") || !K_stricmp(action, "enablespeaker") ||
            !K_stricmp(action, "disablespeaker"))
        {
            found = false;
            for (int i = 0; i < BG_NumScriptSpeakers(); i++)
                found = found || !K_stricmp(BG_GetScriptSpeaker(i)->targetname, params.c_str());
        }
        else if (!K_stricmp(action, "repairmg42") || !K_stricmp(action, "kill"))
            found = G_FindByTargetname(nullptr, first.c_str()) != nullptr;
        else if (!K_stricmp(action, "spawnrubble"))
        {
            found = false;
            for (int i = 0; i < level.numDebrisChunks; i++)
                found = found || !K_stricmp(level.debrisChunks[i].targetname, params.c_str());
        }
        EXPECT_TRUE(found) << map << ": (" << ent->scriptName << ") " << action << " " << params
                           << ": the name finds nothing";
    }

    // each line of each handler, run by its action on the block's entity
    void expectLinesRead(const std::string& map)
    {
        std::vector<std::string> names;
        for (gentity_t* ent : scripted())
            names.push_back(ent->scriptName);
        for (const std::string& name : names)
        {
            for (int i = 0;; i++)
            {
                gentity_t* ent = nullptr;
                for (gentity_t* other : scripted())
                    if (name == other->scriptName)
                        ent = other;
                if (!ent || i >= ent->numScriptEvents)
                    break;
                g_script_stack_t* stack = &ent->scriptEvents[i].stack;
                for (int j = 0; j < stack->numItems; j++)
                {
                    g_script_stack_item_t* item = &stack->items[j];
                    const char* params = item->params ? item->params : "";
                    std::string line = std::string(item->action->actionString) + " " + params;
                    if (!K_stricmp(item->action->actionString, "trigger"))
                        expectTriggerFindsHandler(map, ent, params);
                    expectQuietNameFound(map, ent, item);
                    if (!runLine(map, ent, item, line))
                        return;
                }
            }
        }
    }

    // an accumulator's "trigger_if_equal" reads its last words only when the value matches:
    // the value is made to match first
    void matchAccumulator(gentity_t* ent, g_script_stack_item_t* item)
    {
        bool global = !K_stricmp(item->action->actionString, "globalaccum");
        if (!global && K_stricmp(item->action->actionString, "accum"))
            return;
        const char* p = item->params ? item->params : "";
        int index = atoi(__real__Z12COM_ParseExtPPKci(&p, kfalse));
        std::string command = __real__Z12COM_ParseExtPPKci(&p, kfalse);
        int value = atoi(__real__Z12COM_ParseExtPPKci(&p, kfalse));
        if (K_stricmp(command.c_str(), "trigger_if_equal"))
            return;
        if (global && index >= 0 && index < (int)std::size(level.globalAccumBuffer))
            level.globalAccumBuffer[index] = value;
        if (!global && index >= 0 && index < (int)std::size(ent->scriptAccumBuffer))
            ent->scriptAccumBuffer[index] = value;
    }

    bool runLine(const std::string& map, gentity_t* ent, g_script_stack_item_t* item,
                 const std::string& line)
    {
        matchAccumulator(ent, item);
        static ActionRun run;
        run.ent = ent;
        run.item = item;
        K_strncpyz(run.text, item->params ? item->params : "", sizeof(run.text));
        watchedText = run.text;
        watchedLength = strlen(run.text);
        watchedFurthest = 0;
        watchedTokenized = false;
        handedOnTokens.clear();
        lastToken.clear();
        lastTokenAt = nullptr;
        notNumbers.clear();
        size_t printed = output.size();
        server.runInModule(RunAction, &run);
        watchedText = nullptr;
        for (const std::string& word : notNumbers)
            ADD_FAILURE() << map << ": (" << ent->scriptName << ") " << line << ": \"" << word
                          << "\" is no number where the action reads one";
        std::string said = output.substr(printed);
        if (!server.levelError().empty())
        {
            ADD_FAILURE() << map << ": (" << ent->scriptName << ") " << line << ": "
                          << server.levelError();
            return false;
        }
        EXPECT_EQ(said.find("arning"), std::string::npos)
            << map << ": (" << ent->scriptName << ") " << line << ": " << said;
        if (watchedTokenized && watchedFurthest < watchedLength)
            expectRestHandedOn(map, ent, line, run.text + watchedFurthest);
        return true;
    }

    // words past where the action's tokenizer stopped are read only when the action handed
    // them on, in order, to a tokenizer of their own
    void expectRestHandedOn(const std::string& map, gentity_t* ent, const std::string& line,
                            const char* rest)
    {
        std::vector<std::string> words;
        const char* p = rest;
        for (char* word = __real__Z12COM_ParseExtPPKci(&p, kfalse); word[0];
             word = __real__Z12COM_ParseExtPPKci(&p, kfalse))
            words.push_back(word);
        bool handedOn =
            words.size() <= handedOnTokens.size() &&
            std::equal(words.begin(), words.end(), handedOnTokens.end() - (long)words.size());
        if (!words.empty() && !handedOn)
            ADD_FAILURE() << map << ": (" << ent->scriptName << ") " << line << ": \"" << rest
                          << "\" is not read by the action";
    }

    static void collect(void* ctx, const std::string& text)
    {
        *static_cast<std::string*>(ctx) += text;
    }
    std::string output;
};

TEST_F(MapAgreement, EveryBundledMapIsFound)
{
    std::vector<std::string> maps = BundledMaps(KVR_DATA_DIR "/maps");
    for (const char* map : {"kv_depot", "obj_yard", "obj_works"})
        EXPECT_NE(std::find(maps.begin(), maps.end(), map), maps.end()) << map;
}

TEST_F(MapAgreement, EveryKeyIsReadAndEveryTargetFound)
{
    for (const std::string& map : BundledMaps(KVR_DATA_DIR "/maps"))
    {
        ASSERT_TRUE(start(map)) << map << ": " << server.levelError();
        EXPECT_GT(spawned.size(), 10u) << map;
        expectKeysRead(map);
        expectNumbersGiven(map);
        expectTargetsFound(map);
        server.shutdownLevel();
    }
}

TEST_F(MapAgreement, EveryScriptLineIsReadByItsActionToTheEnd)
{
    for (const std::string& map : BundledMaps(KVR_DATA_DIR "/maps"))
    {
        ASSERT_TRUE(start(map)) << map << ": " << server.levelError();
        // the entities' set-up thinks have run, as when a match's handlers run
        while (level.time - level.startTime < 1000 && server.levelTime() < 10000 &&
               server.levelError().empty())
            server.runFrame();
        ASSERT_EQ(server.levelError(), "") << map;
        expectBlocksHaveEntities(map);
        numberReads = 0;
        expectLinesRead(map);
        // the watch sees the actions' numbers (each script has some): a reader it missed would
        // leave the numbers unchecked
        if (level.scriptEntity)
        {
            EXPECT_GT(numberReads, 0) << map;
        }
        server.shutdownLevel();
    }
}
} // namespace
