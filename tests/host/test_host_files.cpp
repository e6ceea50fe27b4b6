// The host's files: search order, the write folder, and paths confined to their roots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host_files.h"
#include "host_test_support.h"

namespace
{
// Checks HostFiles and its helper functions against real folders on disk. The fixture lays out a
// base, a game and a write folder under one temporary root, and puts one more file beside them
// that no root covers. Tests open, read and write by relative name, then use the text that comes
// back, or a direct look at the disk, to tell which folder was used. A failed open returns -1 and
// leaves the handle at 0, which stands for no file.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class HostFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = makeTempDir();
        ASSERT_FALSE(root.empty());
        base = root + "/base";
        game = root + "/game";
        // Only named here, not created: a test that writes through HostFiles also shows that the
        // write folder is made on demand.
        home = root + "/home";
        mkdir(base.c_str(), 0755);
        mkdir(game.c_str(), 0755);
        mkdir((base + "/scripts").c_str(), 0755);
        mkdir((game + "/scripts").c_str(), 0755);
        // The same name with different text in both folders, so the content tells which one
        // answered.
        writeFile(base + "/shared.txt", "from base");
        writeFile(game + "/shared.txt", "from game");
        writeFile(base + "/scripts/a.campaign", "a");
        writeFile(game + "/scripts/b.campaign", "b");
        // Has the extension in the middle and in capitals; a listing by ".campaign" must leave it
        // out.
        writeFile(base + "/scripts/a.CAMPAIGN.txt", "not one");
        // Lies one level above every root, so "../secret.txt" names a file that really exists and
        // a refusal cannot be put down to a missing file.
        writeFile(root + "/secret.txt", "outside");
        files.setRoots(base, game, home);
    }
    void TearDown() override
    {
        files.closeAll();
        std::string cmd = "rm -rf '" + root + "'";
        // TearDown runs even when SetUp stopped early; the root is then empty and there is nothing
        // to remove.
        if (!root.empty() && std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << root;
    }
    std::string root, base, game, home;
    HostFiles files;
};

TEST(HostPaths, UnsafePathsAreRefused)
{
    struct
    {
        const char* path;
        bool ok;
    } cases[] = {
        {"maps/kv_depot.map", true},
        {"scripts/x.campaign", true},
        {"../secret.txt", false},
        {"maps/../../secret.txt", false},
        {"maps/..", false},
        {"/etc/passwd", false},
        {"C:/windows/win.ini", false},
        {"maps\\..\\x", false},
        {"", false},
        {"a/..b/c", true},
        {"line\nbreak", false},
        {"..", false},
    };
    // An empty problem means the path is accepted. ".." counts only as a whole path component:
    // "a/..b/c" passes, while "maps/.." is refused although it would not leave the root.
    for (const auto& c : cases)
        EXPECT_EQ(HostPathProblem(c.path).empty(), c.ok) << c.path;
}

TEST_F(HostFilesTest, ReadsSearchTheGameFolderBeforeTheBase)
{
    std::string text;
    ASSERT_TRUE(files.readAll("shared.txt", text));
    EXPECT_EQ(text, "from game");
    int h = 0;
    int len = files.open("shared.txt", HOST_FS_READ, h);
    ASSERT_GT(h, 0);
    // For reading, open returns the file's length: "from game" is 9 bytes.
    EXPECT_EQ(len, 9);
    // Zeroed, so the 4 bytes read are followed by a terminator and can be compared as a string.
    char buf[16] = {};
    EXPECT_EQ(files.read(buf, 4, h), 4);
    EXPECT_STREQ(buf, "from");
    files.close(h);
    EXPECT_EQ(files.open("missing.txt", HOST_FS_READ, h), -1);
    // h still held the number of the closed file, so this shows that a failed open resets it.
    EXPECT_EQ(h, 0);
}

TEST_F(HostFilesTest, ASystemFileIsReadUnderItsNameAfterTheFolders)
{
    writeFile(root + "/Country.dat", "system bytes");
    // The file lies outside all three folders, so only this registration makes it readable.
    files.addSystemFile("Country.dat", root + "/Country.dat");
    std::string text;
    ASSERT_TRUE(files.readAll("Country.dat", text));
    EXPECT_EQ(text, "system bytes");
    int h = 0;
    EXPECT_EQ(files.open("Country.dat", HOST_FS_READ, h), 12);
    files.close(h);
    // only that name, never written, and a copy in a folder comes first
    EXPECT_FALSE(files.exists("country.dat"));
    EXPECT_FALSE(files.exists("sub/Country.dat"));
    // This file sits beside the registered one: registering a file does not open up its folder.
    EXPECT_FALSE(files.readAll("secret.txt", text));
    ASSERT_EQ(files.open("Country.dat", HOST_FS_WRITE, h), 0);
    files.write("mine", 4, h);
    files.close(h);
    ASSERT_TRUE(files.readAll("Country.dat", text));
    EXPECT_EQ(text, "mine");
    // Read past HostFiles, because by name the new copy in the write folder would answer.
    std::ifstream system(root + "/Country.dat");
    std::string kept((std::istreambuf_iterator<char>(system)), {});
    EXPECT_EQ(kept, "system bytes");
}

TEST_F(HostFilesTest, WritesGoToTheWriteFolderAndAreReadFirst)
{
    int h = 0;
    ASSERT_EQ(files.open("logs/server.log", HOST_FS_APPEND, h), 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(files.write("line 1\n", 7, h), 7);
    // A handle opened for appending gives no bytes, and the null buffer must not be touched.
    EXPECT_EQ(files.read(nullptr, 1, h), 0);
    files.close(h);
    // Opening for append returns 0 even though the file already holds 7 bytes; the length is
    // reported for reading only.
    ASSERT_EQ(files.open("logs/server.log", HOST_FS_APPEND_SYNC, h), 0);
    files.write("line 2\n", 7, h);
    files.close(h);
    std::string text;
    ASSERT_TRUE(files.readAll("logs/server.log", text));
    EXPECT_EQ(text, "line 1\nline 2\n");
    std::ifstream direct(home + "/logs/server.log");
    EXPECT_TRUE(direct.good());

    ASSERT_EQ(files.open("shared.txt", HOST_FS_WRITE, h), 0);
    files.write("from home", 9, h);
    files.close(h);
    ASSERT_TRUE(files.readAll("shared.txt", text));
    EXPECT_EQ(text, "from home");
    // The folder "moved" does not exist yet, so rename has to create it.
    EXPECT_TRUE(files.rename("shared.txt", "moved/shared.txt"));
    EXPECT_TRUE(files.exists("moved/shared.txt"));
}

// A FIFO or a folder where a module reads or writes a file is refused at once with the reason,
// whether or not something holds the FIFO's other end; a settings file that is a folder
// leaves no temporary file behind.
TEST_F(HostFilesTest, OnlyRegularFilesAreOpenedAFifoOrAFolderIsRefusedAtOnce)
{
    // Made by hand, since nothing has been written through HostFiles yet and mkfifo needs the
    // parent folder.
    mkdir(home.c_str(), 0755);
    mkdir((home + "/profiles").c_str(), 0755);
    const std::string fifo = home + "/profiles/defaultprofile.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int h = 0;
    {
        // a reader at the other end: a plain open for writing would succeed
        int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // O_NONBLOCK lets the reading end open without a writer; without it the test itself would
        // hang here.
        ASSERT_GE(reader, 0);
        ASSERT_EQ(files.open("profiles/defaultprofile.dat", HOST_FS_WRITE, h), -1);
        EXPECT_EQ(h, 0);
        EXPECT_NE(files.lastError().find("not a regular file"), std::string::npos)
            << files.lastError();
        EXPECT_EQ(files.open("profiles/defaultprofile.dat", HOST_FS_APPEND, h), -1);
        ::close(reader);
    }
    // no reader: a plain open for writing would wait for one for good
    EXPECT_EQ(files.open("profiles/defaultprofile.dat", HOST_FS_WRITE, h), -1);
    EXPECT_FALSE(files.lastError().empty());
    EXPECT_EQ(files.open("profiles/defaultprofile.dat", HOST_FS_READ, h), -1);
    std::string text, problem;
    EXPECT_FALSE(files.readAll("profiles/defaultprofile.dat", text));
    // Takes a path on disk rather than one relative to the roots, and hands the reason back in its
    // last argument.
    EXPECT_FALSE(HostReadRegularFile(fifo, text, problem));
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
    EXPECT_EQ(files.open("profiles", HOST_FS_WRITE, h), -1);

    mkdir((home + "/profiles/p").c_str(), 0755);
    // A folder stands where the settings file should go, so the replacement cannot take its place
    // and must report failure.
    mkdir((home + "/profiles/p/ndconfig.cfg").c_str(), 0755);
    EXPECT_FALSE(HostFileReplace(files, "profiles/p/ndconfig.cfg", "seta a 1\n"));
    struct stat st;
    EXPECT_NE(stat((home + "/profiles/p/ndconfig.cfg.tmp").c_str(), &st), 0);
    // The same call in the same folder works for a free name, so the failure above came from the
    // target alone.
    EXPECT_TRUE(HostFileReplace(files, "profiles/p/other.cfg", "seta a 1\n"));
    EXPECT_TRUE(files.readAll("profiles/p/other.cfg", text));
    EXPECT_EQ(text, "seta a 1\n");
}

TEST_F(HostFilesTest, NothingIsReadOrWrittenOutsideTheRoots)
{
    int h = 0;
    EXPECT_EQ(files.open("../secret.txt", HOST_FS_READ, h), -1);
    EXPECT_EQ(h, 0);
    EXPECT_NE(files.lastError().find("'..' in path"), std::string::npos);
    EXPECT_EQ(files.open("../escaped.txt", HOST_FS_WRITE, h), -1);
    // The temporary root is writable, so only the rule against absolute paths can stop this; the
    // access check below confirms that nothing was created.
    EXPECT_EQ(files.open((root + "/escaped.txt").c_str(), HOST_FS_WRITE, h), -1);
    EXPECT_NE(files.lastError().find("absolute path"), std::string::npos);
    EXPECT_EQ(access((root + "/escaped.txt").c_str(), F_OK), -1);
    EXPECT_FALSE(files.rename("shared.txt", "../escaped.txt"));
    std::string text;
    // Two steps up from scripts in either folder is the temporary root, where secret.txt does
    // exist.
    EXPECT_FALSE(files.readAll("scripts/../../secret.txt", text));
    EXPECT_TRUE(files.list("..", "/").empty());
    EXPECT_EQ(files.open("x.txt", 9, h), -1) << "unknown mode";
}

TEST_F(HostFilesTest, ListsMergeTheRootsByExtension)
{
    // One name comes from each folder, and the comparison covers their order too.
    std::vector<std::string> names = files.list("scripts", ".campaign");
    std::vector<std::string> want = {"a.campaign", "b.campaign"};
    EXPECT_EQ(names, want);
    // "/" in place of an extension asks for folders. Both base and game have scripts, yet it is
    // listed once.
    std::vector<std::string> folders = files.list("", "/");
    EXPECT_EQ(folders, std::vector<std::string>{"scripts"});
}

TEST_F(HostFilesTest, HandlesRunOutCleanly)
{
    std::vector<int> handles;
    for (int i = 0; i < HostFiles::kMaxHandles + 4; i++)
    {
        int h = 0;
        files.open("shared.txt", HOST_FS_READ, h);
        if (h)
            handles.push_back(h);
    }
    // Handle 0 is never given out, so a table of kMaxHandles entries serves one file fewer. Of the
    // kMaxHandles + 4 tries the last 5 fail and leave h at 0.
    EXPECT_EQ((int)handles.size(), HostFiles::kMaxHandles - 1);
    EXPECT_NE(files.lastError().find("no free file handle"), std::string::npos);
    // Closing numbers that name no open file must simply do nothing; the handles still open are
    // left to TearDown.
    files.close(0);
    files.close(-3);
    files.close(1000);
}
} // namespace
