// Every bundled map in the stand-in host, in each game type its map info offers it for: what
// the first seconds of a round raise while the players stand still, and where the goals of
// its bot goal file lead.
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "bundled_maps.h"
#include "world_level.h"

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// the game types of the map info's "type" token, by the menus' reading of it: "obj" offers
// 5, "bc" 7 and "robj" 2
std::vector<int> OfferedGameTypes(const std::string& map)
{
    std::smatch m;
    const std::string info = ReadFile(KVR_DATA_DIR "/scripts/" + map + ".mapinfo");
    std::vector<int> types;
    if (!std::regex_search(info, m, std::regex("\\btype\\s+\"([^\"]*)\"")))
        return types;
    const std::string type = m[1];
    if (type.find("robj") != std::string::npos)
        types.push_back(2);
    if (type.find("obj") != std::string::npos)
        types.push_back(5);
    if (type.find("bc") != std::string::npos)
        types.push_back(7);
    return types;
}

struct BotGoal
{
    std::string name, type;
    float x, y;
};

std::vector<BotGoal> GoalFileGoals(const std::string& map)
{
    const std::string text = ReadFile(KVR_DATA_DIR "/vexa-bot/nd/nav/" + map + "_goals.gm");
    const std::regex goal("(\\w+)\\s*=\\s*\\{\\s*GoalType\\s*=\\s*\"(\\w+)\"\\s*,\\s*"
                          "Position\\s*=\\s*Vector3\\(\\s*(-?[0-9.]+)\\s*,\\s*(-?[0-9.]+)");
    std::vector<BotGoal> goals;
    for (std::sregex_iterator it(text.begin(), text.end(), goal), end; it != end; ++it)
        goals.push_back({(*it)[1], (*it)[2], std::stof((*it)[3]), std::stof((*it)[4])});
    return goals;
}

// popups that tell of an objective: a charge, a construction, an objective, a destruction
bool IsObjectivePopup(const gentity_t* e)
{
    if (!e->inuse || e->s.eType != ET_EVENTS + EV_POPUPMESSAGE)
        return false;
    const int kind = e->s.effect1Time;
    return kind == PM_DYNAMITE || kind == PM_CONSTRUCTION || kind == PM_OBJECTIVE ||
           kind == PM_DESTRUCTION;
}

// a bundled map in one of the game types it is offered for
struct MapInType
{
    std::string map;
    int gametype;
};

void PrintTo(const MapInType& c, std::ostream* out)
{
    *out << c.map << " in game type " << c.gametype;
}

// every game type of every map, or the first one of each
std::vector<MapInType> BundledMapsInTheirTypes(bool everyType)
{
    std::vector<MapInType> cases;
    for (const std::string& map : BundledMaps(KVR_DATA_DIR "/maps"))
        for (int gametype : OfferedGameTypes(map))
        {
            cases.push_back({map, gametype});
            if (!everyType)
                break;
        }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<MapInType>& info)
{
    return info.param.map + "_gt" + std::to_string(info.param.gametype);
}

class WorldBundled : public WorldLevelTest, public testing::WithParamInterface<MapInType>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        server.executeCommand("set g_gametype " + std::to_string(GetParam().gametype));
        server.executeCommand("set g_warmup 0");
        server.executeCommand("set g_scriptDebug 1");
        ASSERT_NO_FATAL_FAILURE(startLevel(GetParam().map));
        start = server.levelTime();
        frames(3); // the spawn targets register before anyone enters
        ASSERT_GE(player(TEAM_AXIS, "Terrorist"), 0);
        ASSERT_GE(player(TEAM_ALLIES, "Specops"), 0);
    }
    // the entity that runs the map script under that name, or null
    gentity_t* scripted(const std::string& name)
    {
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
        {
            gentity_t* e = entity(n);
            if (e->inuse && e->scriptName && !strcasecmp(e->scriptName, name.c_str()) &&
                e->numScriptEvents > 0)
                return e;
        }
        return nullptr;
    }
    int start = 0;
};

TEST(WorldBundledMaps, EachIsOfferedForAGameType)
{
    const std::vector<std::string> maps = BundledMaps(KVR_DATA_DIR "/maps");
    ASSERT_GE(maps.size(), 3u);
    for (const std::string& map : maps)
        EXPECT_FALSE(OfferedGameTypes(map).empty()) << map;
}

// nobody has done anything yet: no announcement and no objective's popup
TEST_P(WorldBundled, ARoundOpensWithoutAnnouncementsWhileNobodyActs)
{
    const size_t broadcasts = server.broadcastCommands().size();
    int popups = 0;
    while (server.levelTime() < start + 6000 && server.levelRunning())
    {
        server.runFrame();
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
            popups += IsObjectivePopup(entity(n));
    }
    ASSERT_EQ(server.levelError(), "");
    EXPECT_EQ(popups, 0);
    const std::vector<std::string>& sent = server.broadcastCommands();
    for (size_t i = broadcasts; i < sent.size(); i++)
        EXPECT_NE(sent[i].rfind("cpm ", 0), 0u) << sent[i];
}

// the bot goal file is the map's own, whatever the game type
class WorldBundledGoals : public WorldBundled
{
};

// a goal the file names is a scripted entity of the map, and its spot lies in that entity: a
// bot that reaches it does what the goal says
TEST_P(WorldBundledGoals, EachBotGoalLeadsIntoTheScriptedEntityItNames)
{
    runUntil(start + 1000);
    for (const BotGoal& goal : GoalFileGoals(GetParam().map))
    {
        SCOPED_TRACE(goal.name);
        const size_t cut = goal.name.find('_');
        ASSERT_NE(cut, std::string::npos) << "a goal's name is its type, '_' and its place";
        EXPECT_EQ(strcasecmp(goal.name.substr(0, cut).c_str(), goal.type.c_str()), 0);
        const gentity_t* e = scripted(goal.name.substr(cut + 1));
        ASSERT_NE(e, nullptr) << "no scripted entity of that name";
        EXPECT_TRUE(goal.x >= e->r.absmin[0] && goal.x <= e->r.absmax[0] &&
                    goal.y >= e->r.absmin[1] && goal.y <= e->r.absmax[1])
            << "the goal's spot lies outside it";
    }
}

INSTANTIATE_TEST_SUITE_P(Offered, WorldBundled, testing::ValuesIn(BundledMapsInTheirTypes(true)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Maps, WorldBundledGoals, testing::ValuesIn(BundledMapsInTheirTypes(false)),
                         CaseName);
} // namespace
