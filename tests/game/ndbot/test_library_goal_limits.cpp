// The bundled take-objective goal on kv_depot, with attack spots of the test's own on
// the yards limited to one bot of a team at a time: the goal script of the library copy
// reports each bot going for a spot and leaving it, and no spot ever has two of one team
// at once.
#include "library_match.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace
{
// what the goal reports, one console line each
const char* const kEnterWord = "spot-enter";
const char* const kExitWord = "spot-exit";

bool appendTo(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::app);
    out << text;
    return bool(out);
}
} // namespace

class LibraryGoalLimitTest : public LibrarySeededPlayTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibrarySeededPlayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeYardGoals());
        const std::string scripts = libDir + "/nd/scripts/";
        ASSERT_TRUE(
            appendTo(scripts + "mapgoals/mapgoal_attack.gm", "\nthis.MaxUsers_InProgress(1);\n"));
        ASSERT_TRUE(appendTo(scripts + "goals/goal_takeobjective.gm",
                             std::string("\nthis.Enter = function() { print(\"") + kEnterWord +
                                 "\", this.Bot.GetGameId(), this.Bot.GetTeam(), "
                                 "this.MapGoal.GetName()); };\n"
                                 "this.Exit = function() { print(\"" +
                                 kExitWord + "\", this.Bot.GetGameId()); };\n"));
    }

    // the spot each bot goes for now, by game id: team and goal name
    std::map<int, std::pair<int, std::string>> going;
    // bots seen going for a spot, by team
    std::map<int, std::set<int>> everWent;

    // reads the goal's reports in order; fails when two bots of a team go for one spot
    void followReports(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            // the console line may begin with a colour code
            const size_t at = std::min(line.find(kEnterWord), line.find(kExitWord));
            if (at == std::string::npos)
                continue;
            std::istringstream words(line.substr(at));
            std::string word, name;
            int bot = -1, team = -1;
            words >> word;
            if (word == kExitWord && words >> bot)
                going.erase(bot);
            if (word != kEnterWord || !(words >> bot >> team >> name))
                continue;
            going[bot] = {team, name};
            everWent[team].insert(bot);
            int sharing = 0;
            for (const auto& other : going)
                sharing += other.second == going[bot];
            EXPECT_EQ(sharing, 1) << "team " << team << " on " << name << ": " << line;
        }
    }
};

TEST_P(LibraryGoalLimitTest, NoAttackSpotHasTwoBotsOfOneTeamAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    const int frames = 120 * 1000 / server.frameMsec();
    for (int f = 0; f < frames; f++)
        server.runFrame();
    followReports(output);
    // each team sent bots, and the spot passed from one bot to another
    for (int side : {1, 2})
        EXPECT_GE(everWent[side].size(), 2u) << "team " << side << "\n" << output;
    for (const std::string& line : library_match::faultLines(output))
        ADD_FAILURE() << "console: " << line;
}

LIBRARY_MATCH_SEEDS(LibraryGoalLimitTest);
