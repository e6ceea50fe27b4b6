// Folder discovery: the base folder comes from the loaded library's own path.
#include "ServicesTestSupport.h"
#include "Utils.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// sets an environment variable for one test and puts the old value back
class ScopedEnv
{
  public:
    // Keeps only the pointer to the name, so the name must outlive the object; the tests pass
    // literals. The old value is copied, because setenv may invalidate the text that getenv
    // returned.
    ScopedEnv(const char* name, const std::string& value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        // Tells an unset variable from an empty one, so that the destructor can remove it or
        // restore the empty text.
        m_Had = old != nullptr;
        if (old)
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_Had)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

  private:
    const char* m_Name;
    bool m_Had;
    std::string m_Old;
};

// Linux keeps a link to the running program under /proc. Resolving it gives the real folder,
// whatever the current folder is.
fs::path ExecutableFolder()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

using FoldersTest = ServicesTest;

TEST_F(FoldersTest, LoadedLibraryPathGivesAllFolders)
{
    EXPECT_EQ(Utils::GetBaseFolder(), base);
    EXPECT_EQ(Utils::GetModFolder(), base / "nd");
    EXPECT_EQ(Utils::GetNavFolder(), base / "nd/nav");
    EXPECT_EQ(Utils::GetScriptFolder(), base / "nd/scripts");
    // An absolute mod folder is taken as it stands and not placed under the base folder.
    game->modSub = "/opt/elsewhere";
    EXPECT_EQ(Utils::GetModFolder(), fs::path("/opt/elsewhere"));
}

TEST_F(FoldersTest, WithoutAGameTheSubFoldersAreEmpty)
{
    // The mod folder's name comes from the game. Without a game the result is an empty path and
    // not the base folder.
    IGameManager::GetInstance()->m_Game.reset();
    EXPECT_EQ(Utils::GetModFolder(), fs::path());
    EXPECT_EQ(Utils::GetNavFolder(), fs::path());
    EXPECT_EQ(Utils::GetScriptFolder(), fs::path());
}

TEST_F(FoldersTest, MissingOrFolderPathUsesTheLibrarysOwnPathNeverPathOrCwd)
{
    // decoys a search along VEXABOTFOLDER, PATH or the current folder would find
    WriteFile(tmp.path / "decoy/vexabot_nd.so", "");
    const ScopedEnv own("VEXABOTFOLDER", (tmp.path / "decoy").string());
    const ScopedEnv path("PATH", (tmp.path / "decoy").string());
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp.path / "decoy");

    // Three unusable paths are tried in turn: a file that does not exist, a folder instead of a
    // file, and an empty text.
    engine.botPath = (tmp.path / "gone/vexabot_nd.so").string();
    const fs::path missing = Utils::GetBaseFolder();
    engine.botPath = base.string();
    const fs::path folder = Utils::GetBaseFolder();
    engine.botPath = "";
    const fs::path empty = Utils::GetBaseFolder();
    // Put back before the checks, so that a failed check cannot leave later tests in the decoy
    // folder.
    fs::current_path(cwd);

    // the tests link the library into their executable
    EXPECT_EQ(fs::canonical(missing), ExecutableFolder());
    EXPECT_EQ(fs::canonical(folder), ExecutableFolder());
    EXPECT_EQ(fs::canonical(empty), ExecutableFolder());
}

TEST_F(FoldersTest, FindFileSearchesItsFolderListsInOrder)
{
    const std::string name = "vexabot_find_me.so";
    WriteFile(tmp.path / "a" / name, "");
    WriteFile(tmp.path / "b" / name, "");
    WriteFile(tmp.path / "p" / name, "");
    // A folder with the wanted name, which must not pass for the file.
    fs::create_directories(tmp.path / "d" / name);
    {
        // Two colons leave an empty entry between the folders, which must do no harm. The file is
        // in a, in b and in PATH's folder; the first entry wins. The folder /nowhere in the
        // request is dropped and only the name is searched.
        const ScopedEnv own("VEXABOTFOLDER",
                            (tmp.path / "a").string() + "::" + (tmp.path / "b").string());
        const ScopedEnv path("PATH", (tmp.path / "p").string());
        EXPECT_EQ(Utils::FindFile(fs::path("/nowhere") / name), tmp.path / "a" / name);
    }
    {
        // The first entry holds only the folder of that name and the second does not exist, so the
        // search moves on to PATH.
        const ScopedEnv own("VEXABOTFOLDER",
                            (tmp.path / "d").string() + ":" + (tmp.path / "none").string());
        const ScopedEnv path("PATH", (tmp.path / "p").string());
        EXPECT_EQ(Utils::FindFile(name), tmp.path / "p" / name);
    }
    {
        const ScopedEnv own("VEXABOTFOLDER", (tmp.path / "none").string());
        const ScopedEnv path("PATH", (tmp.path / "none").string());
        EXPECT_EQ(Utils::FindFile(name), fs::path());
        // A path that already leads to a file is returned unchanged, even when neither list can
        // find it.
        EXPECT_EQ(Utils::FindFile(tmp.path / "a" / name), tmp.path / "a" / name);
    }
}
} // namespace
