// The virtual file system over a fixture tree: mount order, archives, the
// write folder, listing, CRCs and the refusal of paths that leave the tree.
#include "ServicesTestSupport.h"
#include "File.h"
#include "Utils.h"

#include <sys/stat.h>
#include <zlib.h>

// PhysicsFS 3.0.2 itself loses a few bytes whenever a file inside a 7z archive
// is opened; that is not ours to find.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its C name and reads one pattern per line. Leaks whose
    // call stack passes through the named library are not reported.
    return "leak:libphysfs.so\n";
}

namespace
{
class FileSystemTest : public ServicesTest
{
  protected:
    // Lays out the tree, and has to run before StartUp because archives are looked for when
    // folders are mounted. The same virtual name exists in several places with different content,
    // so the text that is read tells which place answered.
    void BuildTree()
    {
        WriteFile(base / "config/cfgfile.txt", "base config");
        WriteFile(base / "config/sub/deep.cfg", "deep");
        WriteFile(mod / "config/cfgfile.txt", "mod config");
        WriteFile(base / "global_scripts/mapgoals/x.gm", "base mapgoals");
        WriteFile(mod / "scripts/mapgoals/x.gm", "mod mapgoals");
        WriteFile(base / "gui/menu.txt", "menu");
        WriteFile(mod / "nav/plain.way", "plain nav");
        WriteFile(mod / "incomplete_navs/inc.way", "incomplete");
        WriteFile(mod / "incomplete_navs/priority_maps/p.way", "priority");
        WriteFile(mod / "user/logged.gm", "old log");
        WriteFile(mod / "scripts/empty.txt", "");
        // This file and the two names below test the archive rule: .zip in the middle of a name, a
        // folder called like an archive, and an extension in capitals.
        WriteFile(mod / "scripts/notes.zip.txt", "not an archive");
        fs::create_directories(mod / "scripts/folder.zip");
        CopyFile(TestData("a.zip"), mod / "scripts/a.zip");
        CopyFile(TestData("b.zip"), mod / "scripts/b.zip");
        CopyFile(TestData("c.7z"), mod / "scripts/c.7z");
        CopyFile(TestData("a.zip"), mod / "scripts/UPPER.ZIP");
        // The same archive as scripts/b.zip, but placed where downloads go, so its files should
        // show up under "nav" instead of "scripts".
        CopyFile(TestData("b.zip"), mod / "user/download/sent.zip");
        WriteFile(home / "homefile.txt", "home");
    }

    // the services part of the library start-up
    void StartUp()
    {
        // Initialisation must come first, as the mounts need a running file system. A failed
        // ASSERT leaves only this helper, so the calling test would still go on.
        ASSERT_TRUE(FileSystem::InitFileSystem());
        FileSystem::MountLibraryFolders();
    }
};

TEST_F(FileSystemTest, EachVirtualPathIsAnsweredByTheRightElement)
{
    BuildTree();
    StartUp();
    // The base folder wins over the mod for config and for scripts/mapgoals. Among archives the
    // greater name wins: only_b.txt is also in b.zip, yet c.7z answers. Files straight under the
    // mod folder, such as nav/plain.way, report the mod folder itself.
    const struct
    {
        const char* path;
        // The mounted folder or archive that supplies the file, without the rest of the path
        // inside it.
        fs::path realDir;
        const char* content;
    } cases[] = {
        {"config/cfgfile.txt", base / "config", "base config"},
        {"scripts/mapgoals/x.gm", base / "global_scripts/mapgoals", "base mapgoals"},
        {"gui/menu.txt", base / "gui", "menu"},
        {"homepath/homefile.txt", home, "home"},
        {"scripts/shared.txt", mod / "scripts/b.zip", "from b\n"},
        {"scripts/only_a.txt", mod / "scripts/a.zip", "only in a\n"},
        {"scripts/only_b.txt", mod / "scripts/c.7z", "only_b from 7z\n"},
        {"scripts/seven.txt", mod / "scripts/c.7z", "from 7z\n"},
        {"scripts/deep/inner.txt", mod / "scripts/b.zip", "deep in b\n"},
        {"nav/plain.way", mod, "plain nav"},
        {"nav/inc.way", mod / "incomplete_navs", "incomplete"},
        {"nav/p.way", mod / "incomplete_navs/priority_maps", "priority"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FileSystem::GetRealDir(c.path), c.realDir.string()) << c.path;
        EXPECT_EQ(ReadVirtual(c.path), c.content) << c.path;
    }
    EXPECT_EQ(FileSystem::GetRealDir("no/such.file"), "");
}

TEST_F(FileSystemTest, ArchivesByExtensionOnlyAndDownloadsUnderNav)
{
    BuildTree();
    StartUp();
    // the download folder's archives answer for "nav", before the nav folder
    EXPECT_EQ(FileSystem::GetRealDir("nav/only_b.txt"), (mod / "user/download/sent.zip").string());
    EXPECT_EQ(ReadVirtual("nav/deep/inner.txt"), "deep in b\n");
    // A successful unmount proves that the archive had been mounted, so the extension is compared
    // without regard to case. The next two fail because neither was ever mounted.
    EXPECT_TRUE(FileSystem::UnMount(mod / "scripts/UPPER.ZIP"));
    EXPECT_FALSE(FileSystem::UnMount(mod / "scripts/notes.zip.txt"));
    EXPECT_FALSE(FileSystem::UnMount(mod / "scripts/folder.zip"));
    EXPECT_TRUE(FileSystem::UnMount(mod / "user/download/sent.zip"));
    // That archive was the only source of this name under "nav", so unmounting takes effect at
    // once.
    EXPECT_FALSE(FileSystem::FileExists("nav/only_b.txt"));
    // the search path holds nothing but folders, zip and 7z archives
    EXPECT_EQ(FileSystem::GetRealDir("scripts/only_a.txt"), (mod / "scripts/a.zip").string());
}

TEST_F(FileSystemTest, StartUpFoldersAndLoggedScriptDeletion)
{
    BuildTree();
    StartUp();
    EXPECT_TRUE(fs::is_directory(mod / "user"));
    EXPECT_TRUE(fs::is_directory(mod / "nav"));
    EXPECT_TRUE(fs::is_directory(mod / "scripts"));
    // Starting up deletes the old logged script from the mod's user folder.
    EXPECT_FALSE(fs::exists(mod / "user/logged.gm"));
    // The whole list is compared, so any further message printed during a normal start would fail
    // here.
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"deleted user/logged.gm"}));
    EXPECT_TRUE(FileSystem::IsInitialized());
}

TEST_F(FileSystemTest, NoHomePathMountWithoutEngineLogPath)
{
    BuildTree();
    // Has to be emptied before StartUp, because the home folder is mounted, or left out, during
    // the start.
    engine.logPath = "";
    StartUp();
    EXPECT_FALSE(FileSystem::FileExists("homepath/homefile.txt"));
    // Only the home mount is skipped; the rest of the tree works as usual.
    EXPECT_TRUE(FileSystem::FileExists("config/cfgfile.txt"));
}

TEST_F(FileSystemTest, MissingModFolderFailsTheStart)
{
    game->modSub = "absent";
    // Opened before the start so that the reason for the failure lands in the log.
    OpenLog();
    EXPECT_FALSE(FileSystem::InitFileSystem());
    // A failed start shuts PhysicsFS down again and does not leave it half running.
    EXPECT_FALSE(PHYSFS_isInit());
    g_Logger.Stop();
    EXPECT_NE(ReadFile(logFile).find("Can't mount folder: " + (base / "absent").string()),
              std::string::npos);
}

TEST_F(FileSystemTest, ArchiveBelowAMountPointCannotBeMounted)
{
    BuildTree();
    CopyFile(TestData("a.zip"), base / "global_scripts/g.zip");
    // Only the initialisation runs here, without the library's usual mounts, so MountArchives is
    // tried on its own.
    ASSERT_TRUE(FileSystem::InitFileSystem());
    ::testing::internal::CaptureStdout();
    FileSystem::MountArchives("global_scripts");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The failure does not come back as a result; it is printed with this prefix, and the
    // archive's files stay invisible.
    EXPECT_NE(out.find("PhysFS: "), std::string::npos) << out;
    EXPECT_FALSE(FileSystem::FileExists("global_scripts/only_a.txt"));
}

TEST_F(FileSystemTest, FindAllFilesByPatternWithoutDuplicates)
{
    BuildTree();
    StartUp();
    DirectoryList list;
    // The pattern is a regular expression that need not account for the folder, though the results
    // include it. Both names occur in two mounted archives: only_a.txt in a.zip and UPPER.ZIP,
    // only_b.txt in b.zip and c.7z. Each is listed once.
    FileSystem::FindAllFiles("scripts", list, "only_.*");
    // Sorted because the test does not depend on the order in which the search path is walked.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (DirectoryList{"scripts/only_a.txt", "scripts/only_b.txt"}));

    // Passing the filled list again must not double its entries.
    FileSystem::FindAllFiles("scripts", list, "only_.*");
    EXPECT_EQ(list.size(), 2u);

    DirectoryList texts;
    // The last argument makes the search go into subfolders. The expected names come from plain
    // files as well as from zip and 7z archives.
    FileSystem::FindAllFiles("scripts", texts, ".*\\.txt", true);
    for (const char* expected : {"scripts/shared.txt", "scripts/seven.txt", "scripts/empty.txt",
                                 "scripts/notes.zip.txt", "scripts/deep/inner.txt"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), fs::path(expected)), texts.end())
            << expected;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), fs::path("scripts/shared.txt")), 1);

    DirectoryList flat;
    // Without recursion the file in scripts/deep must stay out, although its name fits the
    // pattern.
    FileSystem::FindAllFiles("scripts", flat, ".*\\.txt", false);
    EXPECT_EQ(std::find(flat.begin(), flat.end(), fs::path("scripts/deep/inner.txt")), flat.end());
}

TEST_F(FileSystemTest, EnumerateFilesPrintsEveryFileWithItsElement)
{
    BuildTree();
    StartUp();
    // Drops the message about the deleted script, which StartUp has just caused.
    engine.messages.clear();
    FileSystem::EnumerateFiles("config");
    // both config folders report the shared name; each line names the answering folder
    std::sort(engine.messages.begin(), engine.messages.end());
    // std::unique removes only neighbours that are equal, so the sort above is needed first.
    engine.messages.erase(std::unique(engine.messages.begin(), engine.messages.end()),
                          engine.messages.end());
    EXPECT_EQ(engine.messages,
              (std::vector<std::string>{"config/cfgfile.txt : " + (base / "config").string(),
                                        "config/sub/deep.cfg : " + (base / "config").string()}));
}

TEST_F(FileSystemTest, CrcMatchesZlib)
{
    BuildTree();
    StartUp();
    const std::string text = "from b\n";
    // zlib serves as the independent reference; 0 is its starting value for a new checksum.
    const uint32_t expected =
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    EXPECT_EQ(FileSystem::GetFileCrc("scripts/shared.txt"), expected);
    // An empty file and a missing file both give 0, so a caller cannot tell them apart by the CRC.
    EXPECT_EQ(FileSystem::GetFileCrc("scripts/empty.txt"), 0u);
    EXPECT_EQ(FileSystem::GetFileCrc("scripts/missing.txt"), 0u);

    std::vector<unsigned char> bytes(10000);
    // Fills the block with a fixed, uneven pattern that is the same on every run. For i = 1, 7919
    // >> 3 is 989, and its low byte is 221.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 7919u) >> 3);
    EXPECT_EQ(FileSystem::CalculateCrc(bytes.data(), static_cast<uint32_t>(bytes.size())),
              crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    // The usual check value for this CRC, tested on the digits 1 to 9.
    EXPECT_EQ(FileSystem::CalculateCrc("123456789", 9), 0xCBF43926u);

    // Written to disk after the start: a mounted folder shows new files without being mounted
    // again. The size makes the CRC cover far more than a few bytes.
    WriteFile(mod / "big.bin", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(FileSystem::GetFileCrc("big.bin"),
              crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST_F(FileSystemTest, RealPathsAndModificationTimes)
{
    BuildTree();
    StartUp();
    // GetRealPath gives the full path on disk, where GetRealDir stops at the mounted element. For
    // nav/inc.way the virtual folder is replaced by the real one, incomplete_navs.
    EXPECT_EQ(FileSystem::GetRealPath("config/sub/deep.cfg"), base / "config/sub/deep.cfg");
    EXPECT_EQ(FileSystem::GetRealPath("nav/plain.way"), mod / "nav/plain.way");
    EXPECT_EQ(FileSystem::GetRealPath("nav/inc.way"), mod / "incomplete_navs/inc.way");
    EXPECT_EQ(FileSystem::GetRealPath("nothing.here"), fs::path());

    struct stat st;
    ASSERT_EQ(stat((base / "gui/menu.txt").c_str(), &st), 0);
    EXPECT_EQ(FileSystem::FileModifiedTime(filePath("gui/menu.txt")), st.st_mtime);
    // A missing file gives -1, which cannot be mistaken for an ordinary modification time.
    EXPECT_EQ(FileSystem::FileModifiedTime(filePath("gui/none.txt")), -1);
}

TEST_F(FileSystemTest, WriteFolderCreateWriteDelete)
{
    BuildTree();
    StartUp();
    // Missing folders in between are created too: neither a nor b exists yet.
    EXPECT_TRUE(FileSystem::MakeDirectory("user/a/b"));
    EXPECT_TRUE(fs::is_directory(mod / "user/a/b"));
    {
        // The scope closes the file, so the text is on disk before it is compared.
        File f;
        ASSERT_TRUE(f.OpenForWrite("user/a/b/new.txt", File::Text));
        EXPECT_TRUE(f.WriteString("written"));
    }
    EXPECT_EQ(ReadFile(mod / "user/a/b/new.txt"), "written");
    EXPECT_TRUE(FileSystem::FileExists("user/a/b/new.txt"));
    EXPECT_TRUE(FileSystem::FileDelete("user/a/b/new.txt"));
    EXPECT_FALSE(fs::exists(mod / "user/a/b/new.txt"));
    // Deleting a file that is already gone counts as a failure.
    EXPECT_FALSE(FileSystem::FileDelete("user/a/b/new.txt"));
    EXPECT_FALSE(FileSystem::SetWriteDirectory(tmp.path / "does/not/exist"));
    // After the failed change there is no usable write folder left, not even the old one. These
    // two checks therefore come last.
    EXPECT_FALSE(FileSystem::MakeDirectory("user/c"));
}

TEST_F(FileSystemTest, PathsLeavingTheTreeAreRefused)
{
    BuildTree();
    StartUp();
    // Covers parent steps at the start, in the middle and alone, a backslash, a drive letter and a
    // single dot. The last would stay within the tree but is refused as well.
    const char* escapes[] = {"../escape.txt",  "user/../../escape.txt", "..",
                             "user/..\\x.txt", "C:/escape.txt",         "user/./x.txt"};
    for (const char* path : escapes)
    {
        File f;
        EXPECT_FALSE(f.OpenForWrite(path, File::Binary)) << path;
        EXPECT_FALSE(f.OpenForRead(path, File::Binary)) << path;
        EXPECT_FALSE(FileSystem::MakeDirectory(path)) << path;
        // The path goes in as an argument and not as the format, so its characters are taken
        // literally.
        EXPECT_FALSE(FileSystem::FileDelete(filePath("%s", path))) << path;
    }
    EXPECT_FALSE(FileSystem::FileExists("../base/vexabot_nd.so"));
    // The mod folder lies directly in the base folder, so one step up from the mod would land
    // here, and one step up from the base in the temporary folder.
    EXPECT_FALSE(fs::exists(base / "escape.txt"));
    EXPECT_FALSE(fs::exists(tmp.path / "escape.txt"));
    EXPECT_TRUE(fs::exists(base / "vexabot_nd.so"));
}

TEST_F(FileSystemTest, SymbolicLinksAreRefused)
{
    BuildTree();
    WriteFile(tmp.path / "outside/secret.txt", "secret");
    // Both kinds of link sit inside the mod's user folder and point outside the tree: one straight
    // at a file, the other at a folder.
    fs::create_symlink(tmp.path / "outside/secret.txt", mod / "user/link.txt");
    fs::create_directory_symlink(tmp.path / "outside", mod / "user/linkdir");
    StartUp();
    File f;
    EXPECT_FALSE(f.OpenForRead("user/link.txt", File::Binary));
    EXPECT_FALSE(f.OpenForRead("user/linkdir/secret.txt", File::Binary));
    EXPECT_FALSE(FileSystem::FileExists("user/linkdir/secret.txt"));
    // Following the link would create planted.txt outside the tree. Writing to link.txt would
    // overwrite the target, which is why its content is compared at the end.
    EXPECT_FALSE(f.OpenForWrite("user/linkdir/planted.txt", File::Binary));
    EXPECT_FALSE(f.OpenForWrite("user/link.txt", File::Binary));
    EXPECT_FALSE(fs::exists(tmp.path / "outside/planted.txt"));
    EXPECT_EQ(ReadFile(tmp.path / "outside/secret.txt"), "secret");
}

TEST_F(FileSystemTest, LogInitNamesOnlyZipAnd7z)
{
    BuildTree();
    // Opened before StartUp, because the mount lines checked below are written during the start.
    OpenLog();
    StartUp();
    FileSystem::LogInit();
    // The shutdown writes a line of its own that is expected below, so it must come before the
    // logger stops.
    FileSystem::ShutdownFileSystem();
    g_Logger.Stop();
    const std::string log = ReadFile(logFile);
    PHYSFS_Version v;
    // Asks the library that is loaded at run time, so the test is not tied to the version of the
    // headers.
    PHYSFS_getLinkedVersion(&v);
    const std::string version =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    for (const std::string& expected : std::vector<std::string>{
             "Initializing PhysFS: Version " + version, std::string("F "), "+-  LogInit",
             "Your base directory is: " + base.string(), "Your mod directory is: " + mod.string(),
             std::string("Supported Archive Types"), std::string(" * ZIP : "),
             std::string(" * 7Z : "), std::string("Written by "),
             std::string("PhysFS shut down successfully."),
             "Mounted: " + (mod / "scripts/b.zip").string() + " to scripts"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    // PhysicsFS can be built with readers for many game archives; the log may name only the two
    // wanted here.
    EXPECT_EQ(log.find(" * WAD"), std::string::npos);
    EXPECT_EQ(log.find(" * GRP"), std::string::npos);
    // b.zip mounted before a.zip (greater name first)
    EXPECT_LT(log.find("scripts/b.zip to"), log.find("scripts/a.zip to"));
}

TEST_F(FileSystemTest, RawFileSystemMountsNothing)
{
    OpenLog();
    // The folder given here is logged as the base directory, but nothing is added to the search
    // path, so reads find no files.
    ASSERT_TRUE(FileSystem::InitRawFileSystem(tmp.path.string()));
    EXPECT_FALSE(FileSystem::FileExists("test.log"));
    FileSystem::ShutdownFileSystem();
    File f;
    EXPECT_FALSE(f.OpenForRead("anything", File::Binary));
    g_Logger.Stop();
    EXPECT_NE(ReadFile(logFile).find("Your base directory is: " + tmp.path.string()),
              std::string::npos);
}
} // namespace
