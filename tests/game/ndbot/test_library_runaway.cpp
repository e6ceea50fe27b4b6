// Runaway goal scripts through the real library: a goal that makes threads without end,
// grows a text without end or recurses without end is stopped with an error that names its
// file and line, the server plays on, and the logs stay small.
#include "library_match.h"

#include <dirent.h>
#include <sys/stat.h>

namespace
{
struct RunawayCase
{
    const char* name;
    // the body of the goal's update; its second line is the one that runs away
    const char* body;
    // what the error says
    const char* message;
};

const RunawayCase kCases[] = {
    {"ForkLoop", "  while (true) {\n    thread(function() { });\n  }\n", "too many threads"},
    {"ForkChain",
     "  global Fork = function() {\n    while (true) { thread(Fork); yield(); }\n  };\n"
     "  Fork();\n",
     "too many threads"},
    {"DoublingText", "  s = \"runaway\";\n  while (true) { s = s + s; }\n", "out of memory"},
    {"EndlessRecursion",
     "  global Down = function(n) {\n    return Down(n + 1);\n  };\n"
     "  Down(0);\n",
     "stack overflow"},
};

// the body starts on line 6: its second line, the runaway one, is 7
const char* const kGoalHead = "this.Name = \"Runaway\";\n"
                              "this.Parent = \"HighLevel\";\n"
                              "this.GetPriority = function() { this.Priority = 2.0; };\n"
                              "this.Update = function()\n"
                              "{\n";
const int kRunawayLine = 7;

// the bytes of the library's log files below a folder
long long libraryLogBytes(const std::string& folder)
{
    long long total = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            total += libraryLogBytes(path);
        else if (name.compare(0, 8, "vexabot_") == 0 && name.size() > 4 &&
                 name.compare(name.size() - 4, 4, ".log") == 0)
            total += info.st_size;
    }
    closedir(dir);
    return total;
}
} // namespace

class LibraryRunawayTest : public LibraryMatchTest,
                           public ::testing::WithParamInterface<RunawayCase>
{
};

TEST_P(LibraryRunawayTest, StopsWithAnErrorNamingFileAndLineWhileTheServerPlaysOn)
{
    const RunawayCase& c = GetParam();
    std::ofstream(libDir + "/nd/scripts/goals/goal_runaway.gm")
        << kGoalHead << c.body << "  this.Finished();\n};\n";
    startDepot();
    addBots(2);
    const std::vector<int> bots = libraryBots();
    ASSERT_EQ((int)bots.size(), 2) << output;
    const size_t consoleBefore = output.size();
    const long long logBefore = libraryLogBytes(home);
    const int startTime = server.levelTime();

    const int seconds = 4;
    for (int f = 0; f < seconds * 1000 / server.frameMsec(); f++)
        server.runFrame();

    // the server played on with both bots in
    EXPECT_GE(server.levelTime() - startTime, seconds * 1000 - server.frameMsec());
    EXPECT_EQ(libraryBots(), bots);
    const std::string console = output.substr(consoleBefore);
    // once for each bot: the goal is dropped at its first error
    int errors = 0;
    for (size_t at = console.find(c.message); at != std::string::npos;
         at = console.find(c.message, at + 1))
        errors++;
    EXPECT_GE(errors, 1) << console.substr(0, 4000);
    EXPECT_LE(errors, 2) << console.substr(0, 4000);
    const std::string where = "goal_runaway.gm(" + std::to_string(kRunawayLine) + ")";
    EXPECT_NE(console.find(where), std::string::npos) << console.substr(0, 4000);
    // a few kilobytes a second at most, however long the goal would run away
    EXPECT_LT(console.size(), 4096u * seconds) << console.substr(0, 4000);
    EXPECT_LT(libraryLogBytes(home) - logBefore, 4096LL * seconds);
}

INSTANTIATE_TEST_SUITE_P(Goals, LibraryRunawayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunawayCase>& info)
                         { return std::string(info.param.name); });
