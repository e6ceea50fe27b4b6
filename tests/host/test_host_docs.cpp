// The examples of the authors' pages in docs/ run as the pages give them: the Lua modules
// with their console transcript, the bot goal script on a copy of the bot folder; and the
// README's command of the server's own bots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "host_test_support.h"
#include "server_process.h"

namespace
{

// Turns fenced blocks of Markdown pages into files, commands and expected output, and runs a real
// host process on them, so a page that no longer matches the program fails here. blocksOf cuts a
// page into blocks, fileNamed finds the name a script is saved under, and joined gives back its
// text. The tests build an argument list around the page's or README's words, start a
// ServerProcess, and read its output or log. The output and the log are judged against what the
// text promises, and the exit status must be 0.
struct Block
{
    std::string language;
    std::vector<std::string> lines;
};

// the fenced blocks of a page, in order
std::vector<Block> blocksOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Block> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(in, line))
    {
        // Opening and closing fences look alike, so only the flag tells them apart: "```lua" opens
        // a block with language "lua", and the next fence closes it whatever follows the
        // backticks. A fence must start in the first column; an indented one counts as text.
        if (line.compare(0, 3, "```") == 0)
        {
            if (!inside)
                blocks.push_back(Block{line.substr(3), {}});
            inside = !inside;
        }
        else if (inside)
            blocks.back().lines.push_back(line);
    }
    return blocks;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// the file a script block names in its first comment ("-- greeter.lua: ..." or "// x.gm: ...")
std::string fileNamed(const Block& block)
{
    if (block.lines.empty())
        return "";
    std::istringstream first(block.lines[0]);
    std::string comment, name;
    first >> comment >> name;
    // The colon is required and cut off: "-- greeter.lua: ..." gives "greeter.lua", while "--
    // greeter.lua" gives an empty name.
    return name.empty() || name.back() != ':' ? "" : name.substr(0, name.size() - 1);
}

using DocsTest = TempHomeTest;

TEST_F(DocsTest, TheLuaModulesAnswerTheConsoleAsThePageShows)
{
    std::vector<Block> blocks = blocksOf(std::string(KVR_DOCS_DIR) + "/lua-modules.md");
    std::string modules;
    // Points into blocks, which must therefore not change while it is in use. If the page had
    // several console blocks, the last would win.
    const Block* console = nullptr;
    for (const Block& block : blocks)
    {
        if (block.language == "lua")
        {
            std::string name = fileNamed(block);
            ASSERT_FALSE(name.empty()) << joined(block.lines);
            std::ofstream(home + "/" + name) << joined(block.lines);
            modules += (modules.empty() ? "" : " ") + name;
        }
        else if (block.language == "console")
            console = &block;
    }
    // Fixes the modules and their order; the wait below names the last of them, so a change to the
    // page's list must be made in both places.
    ASSERT_EQ(modules, "greeter.lua scores.lua spin.lua");
    ASSERT_NE(console, nullptr);
    ServerProcess sv;
    ASSERT_TRUE(sv.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR,
                          "--writedir", home, "--realtime", "+set", "lua_modules", modules, "+map",
                          "kv_depot"}));
    ASSERT_TRUE(sv.waitFor("Lua: loaded spin.lua (spin)")) << sv.output();
    EXPECT_NE(sv.output().find("greeter: level started\n"), std::string::npos);
    std::string output, command, shown;
    int commands = 0;
    // a status the page shows is the whole status: every line the server prints for it
    auto wholeStatus = [&]
    {
        // The lambda reads command, output and shown by reference, so it judges the command that
        // has just ended. Before the first command the name is still empty and nothing is checked.
        if (command != "lua_status")
            return;
        std::istringstream lines(output);
        std::string printed;
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 4, "Lua ") == 0 || line.compare(0, 5, "Lua: ") == 0)
                printed += line + "\n";
        EXPECT_EQ(shown, printed);
    };
    for (const std::string& line : console->lines)
    {
        if (line.compare(0, 2, "> ") == 0)
        {
            // Must come before the next lines overwrite the finished command's output and shown
            // lines.
            wholeStatus();
            command = line.substr(2);
            output = sv.command(command);
            shown.clear();
            commands++;
        }
        else
        {
            // The added newline makes the shown line match up to its end; text printed in front of
            // it on the same line is tolerated.
            EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << "\nin\n" << output;
            shown += line + "\n";
        }
    }
    // The loop checks a status only when the next command begins, so the last command needs its
    // own call.
    wholeStatus();
    // An empty transcript would pass the loop with nothing checked; the count catches that.
    EXPECT_EQ(commands, 5);
    sv.send("quit");
    EXPECT_EQ(sv.finish(), 0) << sv.output();
}

TEST_F(DocsTest, TheGoalScriptRunsOnACopyOfTheBotFolder)
{
    std::vector<Block> blocks = blocksOf(std::string(KVR_DOCS_DIR) + "/bot-scripts.md");
    const Block *shell = nullptr, *script = nullptr, *console = nullptr;
    // Every language other than sh and gm lands in console, and a later block of a kind replaces
    // an earlier one.
    for (const Block& block : blocks)
        (block.language == "sh" ? shell : block.language == "gm" ? script : console) = &block;
    ASSERT_TRUE(shell && script && console);
    // Three preparing steps and then the host command; the indexes below rely on this order.
    ASSERT_EQ(shell->lines.size(), 4u);
    const std::string bots = home + "/mybots";
    // the page's steps with the test's folders, in a shell whose umask lets the group write
    // (a shared machine's, where the author's editor made the script group-writable): the
    // copy, the script, the permissions
    const std::string name = fileNamed(*script);
    ASSERT_EQ(shell->lines[1], "cp " + name + " /tmp/mybots/nd/scripts/goals/");
    std::ofstream(home + "/" + name) << joined(script->lines);
    // chmod sets the mode exactly, whatever umask the test itself runs under.
    ASSERT_EQ(chmod((home + "/" + name).c_str(), 0664), 0);
    std::string steps = "cd '" + home + "' && umask 002";
    for (int i = 0; i < 3; i++)
    {
        std::string step = shell->lines[i];
        // After a replacement the search goes on from the end of the inserted folder. Were it to
        // restart at the same place, a new folder that itself contains "build/test/vexa-bot" would
        // be found again without end.
        for (const auto& folder :
             {std::make_pair(std::string("build/test/vexa-bot"), std::string(VEXABOT_DIR)),
              std::make_pair(std::string("/tmp/mybots"), bots)})
            for (size_t at = step.find(folder.first); at != std::string::npos;
                 at = step.find(folder.first, at + folder.second.size()))
                step.replace(at, folder.first.size(), "'" + folder.second + "'");
        // Joined with &&, so the first failing step stops the rest and shows in the shell's exit
        // status.
        steps += " && " + step;
    }
    ASSERT_EQ(std::system(("sh -c \"" + steps + "\"").c_str()), 0) << steps;
    std::vector<std::string> args;
    std::istringstream words(shell->lines[3]);
    for (std::string word; words >> word;)
    {
        // Folders are swapped after the split into words, so a path with spaces stays one
        // argument.
        if (word == "/tmp/mybots-home")
            word = home + "/home";
        else if (word == "/tmp/mybots")
            word = bots;
        args.push_back(word);
    }
    ASSERT_EQ(args[0], "build/test/host/halvern-host");
    args[0] = HALVERN_HOST_FILE;
    args.insert(args.begin() + 1, {"--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR});
    ServerProcess sv;
    ASSERT_TRUE(sv.start(args));
    // Unlike the console test, no quit is sent: the arguments from the page have to end the run.
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    for (const std::string& line : console->lines)
        EXPECT_NE(sv.output().find(line), std::string::npos) << line << "\nin\n" << sv.output();
}

// The README's command of the server's own bots, as written (its own write folder): a fight,
// ten kills and more in its minute.
TEST_F(DocsTest, TheReadmesOwnBotsFight)
{
    std::ifstream readme(KVR_README_FILE);
    const std::string start = "    build/test/host/halvern-host --seconds 60 +set g_log";
    std::string line, command;
    while (std::getline(readme, line))
    {
        if (command.empty() && line.compare(0, start.size(), start) != 0)
            continue;
        bool more = !line.empty() && line.back() == '\\';
        // Drops a trailing comment, then the continuation backslash: "a b \" has 5 characters, and
        // the first 4 are kept. The blank before the backslash keeps the words of two lines apart.
        command += line.substr(0, line.find('#')).substr(0, more ? line.size() - 1 : line.npos);
        if (!more)
            break;
    }
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string word; words >> word;)
        args.push_back(word);
    // If the README has no such command the list is empty, and this stops the test before args[0]
    // is read.
    ASSERT_GT(args.size(), 1u) << command;
    ASSERT_EQ(args[0], "build/test/host/halvern-host");
    args[0] = HALVERN_HOST_FILE;
    args.insert(args.begin() + 1,
                {"--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR, "--writedir", home});
    ServerProcess sv;
    ASSERT_TRUE(sv.start(args));
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    std::ifstream log(home + "/server.log");
    int kills = 0;
    while (std::getline(log, line))
        kills += line.find("Kill: ") != std::string::npos ? 1 : 0;
    EXPECT_GE(kills, 10) << sv.output();
}

} // namespace
