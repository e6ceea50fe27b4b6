// Every bundled map (each .map of the data folder, a map made by hand included) against the
// server module's own code in the stand-in host: each key of an entity is one its class's
// spawn code reads, each target finds its entity through the module's lookup, each script
// block has its entity, and each script line is read by its own action to its last word
// without an error or a warning (a name the action looks up is found).
//
// The spawn-key readers, the entity allocator and the shared tokenizer are watched through the
// linker's --wrap: the readers say which keys a spawn function asked for, the allocator where
// the next map entity starts, the tokenizer how far an action read its parameter text.
#include <dirent.h>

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

void NoteKeyRead(const char* key)
{
    if (level.spawning && !spawned.empty())
        spawned.back().read.insert(key);
}

// the parameter text an action is reading, and how far the tokenizer went in it
const char* watchedText = nullptr;
size_t watchedLength = 0;
size_t watchedFurthest = 0;
bool watchedTokenized = false;
// tokens read from other text meanwhile: an action may hand the rest of its text on in a copy
std::vector<std::string> handedOnTokens;

void NoteTokenRead(const char* before, const char* after, const char* token)
{
    if (!watchedText || !before)
        return;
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
        {
            SpawnedEntity e;
            e.signature = signature;
            for (int i = 0; i < level.numSpawnVars; i++)
                e.keys.emplace_back(level.spawnVars[i][0], level.spawnVars[i][1]);
            spawned.push_back(e);
        }
    }
    return __real__Z7G_Spawnv();
}

#define KVR_WATCH_SPAWN_READER(mangled, type)                                                      \
    extern "C" kboolean __real_##mangled(const char*, const char*, type, const char*, int);        \
    extern "C" kboolean __wrap_##mangled(const char* key, const char* def, type out,               \
                                         const char* file, int line)                               \
    {                                                                                              \
        NoteKeyRead(key);                                                                          \
        return __real_##mangled(key, def, out, file, line);                                        \
    }
KVR_WATCH_SPAWN_READER(_Z16G_SpawnStringExtPKcS0_PPcS0_i, char**)
KVR_WATCH_SPAWN_READER(_Z15G_SpawnFloatExtPKcS0_PfS0_i, float*)
KVR_WATCH_SPAWN_READER(_Z13G_SpawnIntExtPKcS0_PiS0_i, int*)
KVR_WATCH_SPAWN_READER(_Z16G_SpawnVectorExtPKcS0_PfS0_i, float*)
KVR_WATCH_SPAWN_READER(_Z18G_SpawnVector2DExtPKcS0_PfS0_i, float*)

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
std::vector<std::string> BundledMaps()
{
    std::vector<std::string> maps;
    if (DIR* dir = opendir(KVR_DATA_DIR "/maps"))
    {
        while (dirent* e = readdir(dir))
        {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0)
                maps.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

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

    // every key of every map entity is read by its spawn code
    void expectKeysRead(const std::string& map)
    {
        for (const SpawnedEntity& e : spawned)
            for (const auto& kv : e.keys)
            {
                const std::string& key = kv.first;
                if (key == "classname" || e.read.count(key) || IsSpawnField(key) ||
                    ReadForEveryEntity(key))
                    continue;
                ADD_FAILURE() << map << ": " << Describe(e) << " key \"" << key
                              << "\" is read by no spawn code of its class";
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
        size_t printed = output.size();
        server.runInModule(RunAction, &run);
        watchedText = nullptr;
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
    std::vector<std::string> maps = BundledMaps();
    for (const char* map : {"kv_depot", "obj_yard", "obj_works"})
        EXPECT_NE(std::find(maps.begin(), maps.end(), map), maps.end()) << map;
}

TEST_F(MapAgreement, EveryKeyIsReadAndEveryTargetFound)
{
    for (const std::string& map : BundledMaps())
    {
        ASSERT_TRUE(start(map)) << map << ": " << server.levelError();
        EXPECT_GT(spawned.size(), 10u) << map;
        expectKeysRead(map);
        expectTargetsFound(map);
        server.shutdownLevel();
    }
}

TEST_F(MapAgreement, EveryScriptLineIsReadByItsActionToTheEnd)
{
    for (const std::string& map : BundledMaps())
    {
        ASSERT_TRUE(start(map)) << map << ": " << server.levelError();
        // the entities' set-up thinks have run, as when a match's handlers run
        while (level.time - level.startTime < 1000 && server.levelTime() < 10000 &&
               server.levelError().empty())
            server.runFrame();
        ASSERT_EQ(server.levelError(), "") << map;
        expectBlocksHaveEntities(map);
        expectLinesRead(map);
        server.shutdownLevel();
    }
}
} // namespace
