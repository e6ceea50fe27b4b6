// Script files below "user/": the File type in binary and text mode checked
// byte for byte, the System library's file functions, table dumps against
// hand-written text, and the refusal of paths that leave the user folder.
#include "ScriptTestSupport.h"

namespace
{
typedef std::vector<unsigned char> Bytes;

class ScriptFiles : public ScriptTest
{
  protected:
    // The bytes are held as unsigned char, so that a value such as 0xFF in an expected list
    // compares as 255 and not as a negative char.
    Bytes UserBytes(const char* name)
    {
        const std::string text = ReadFile(tmp.path / "user" / name);
        return Bytes(text.begin(), text.end());
    }

    // Looks for the text anywhere in the engine's errors so far. A caller interested in one call
    // has to clear the list first.
    bool Reported(const std::string& text)
    {
        for (const std::string& line : engine.errors)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(ScriptFiles, BinaryFileRoundTrip)
{
    // The third argument 0 opens the file for writing; leaving it out, as the second half of this
    // test does, opens it for reading.
    ASSERT_TRUE(Run("global f = File();"
                    "global opened = f.Open(\"data.bin\", \"binary\", 0);"
                    "global wrote = f.Write(-1, 1.0, \"abc\", 258);"
                    "f.Close();"));
    EXPECT_EQ(EvalInt("opened"), 1);
    EXPECT_EQ(EvalInt("wrote"), 1);
    // Values are stored low byte first and without separators: -1 as four FF bytes, 1.0 as 00 00
    // 80 3F, the string as a four-byte length of 3 and its characters with no terminator, and 258
    // as 02 01 00 00.
    EXPECT_EQ(UserBytes("data.bin"), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 3, 0, 0,
                                            0, 'a', 'b', 'c', 0x02, 0x01, 0, 0}));

    ASSERT_TRUE(
        Run("f.Open(\"data.bin\", \"Binary\");"
            "global i = f.ReadInt(); global x = f.ReadFloat(); global s = f.ReadString();"
            "global lo = f.ReadByte(); global hi = f.ReadByte(); global rest = f.ReadShort();"
            "global after = f.ReadByte(); global atEnd = f.EndOfFile();"));
    EXPECT_EQ(EvalInt("i"), -1);
    EXPECT_FLOAT_EQ(Eval("x").GetFloatSafe(), 1.f);
    EXPECT_EQ(EvalString("s"), "abc");
    // The stored 258 is read back in pieces: byte 2, byte 1 and a short of 0, and 2 + 1 * 256
    // gives 258 again. That uses up the file exactly.
    EXPECT_EQ(EvalInt("lo"), 2);
    EXPECT_EQ(EvalInt("hi"), 1);
    EXPECT_EQ(EvalInt("rest"), 0);
    // Reading past the end gives null and not 0, so a script can tell a missing byte from a zero
    // one.
    EXPECT_TRUE(Eval("after").IsNull());
    EXPECT_EQ(EvalInt("atEnd"), 1);
}

TEST_F(ScriptFiles, HighByteReadsUnsigned)
{
    Put("user/high.bin", std::string("\xF0", 1));
    ASSERT_TRUE(Run("global f = File(); f.Open(\"high.bin\", \"binary\");"));
    // 0xF0 is 240 when read unsigned; as a signed char it would come out as -16.
    EXPECT_EQ(EvalInt("f.ReadByte()"), 240);
}

TEST_F(ScriptFiles, TextFileWritesNumbersWithBlanksAndLineBreaks)
{
    // Text mode puts a blank between values but none next to a line break, and both System.NewLine
    // and WriteLine produce CR LF. The number -1 is written unsigned, as 4294967295. The mode name
    // is matched whatever its case.
    ASSERT_TRUE(Run("global f = File(); f.Open(\"notes.txt\", \"TEXT\", 0);"
                    "f.Write(-1, \"word\", System.NewLine); f.WriteLine(7, \"end\"); f.Close();"));
    EXPECT_EQ(ReadFile(tmp.path / "user/notes.txt"), "4294967295 word\r\n7 end\r\n");
    // The fourth argument 1 appends, so the two earlier lines stay in front of the new one.
    ASSERT_TRUE(Run("f.Open(\"notes.txt\", \"text\", 0, 1); f.WriteLine(\"more\"); f.Close();"));
    EXPECT_EQ(ReadFile(tmp.path / "user/notes.txt"), "4294967295 word\r\n7 end\r\nmore\r\n");
    ASSERT_TRUE(
        Run("f.Open(\"notes.txt\", \"text\");"
            "global first = f.ReadLine(); global n = f.ReadInt(); global w = f.ReadString();"));
    // ReadLine takes the first line without its CR LF. ReadInt and ReadString then go on from the
    // second line, one word each.
    EXPECT_EQ(EvalString("first"), "4294967295 word");
    EXPECT_EQ(EvalInt("n"), 7);
    EXPECT_EQ(EvalString("w"), "end");
    // Opening for writing without the append argument empties the file at once, before anything is
    // written. The File is still open for reading from the step above when it is opened again.
    ASSERT_TRUE(Run("f.Open(\"notes.txt\", \"text\", 0);"));
    EXPECT_EQ(ReadFile(tmp.path / "user/notes.txt"), "");
}

TEST_F(ScriptFiles, ClosedFileAnswersNotOpen)
{
    ASSERT_TRUE(Run("global f = File();"));
    // Eval also checks that the script ran without errors, so these are plain return values and
    // not script errors. EndOfFile answers 1 on a closed file, which ends a loop that reads until
    // the end.
    EXPECT_EQ(EvalInt("f.Tell()"), -1);
    EXPECT_EQ(EvalInt("f.FileSize()"), -1);
    EXPECT_EQ(EvalInt("f.EndOfFile()"), 1);
    EXPECT_EQ(EvalInt("f.IsOpen()"), 0);
    EXPECT_EQ(EvalInt("f.Flush()"), 0);
    EXPECT_EQ(EvalInt("f.Write(1)"), 0);
    EXPECT_TRUE(Eval("f.ReadInt()").IsNull());
}

TEST_F(ScriptFiles, FileErrorsAreScriptErrors)
{
    // b is open for writing in binary mode, so its Write calls fail because of the value passed
    // and not because the file is closed. System.NewLine, accepted in text mode, is refused there.
    ASSERT_TRUE(Run("global f = File(); global b = File(); b.Open(\"b.bin\", \"binary\", 0);"));
    // The refused paths cover a leading "..", one behind a leading slash, backslashes, a drive
    // letter and a ".." that first cancels a folder: "sub/../../g.txt" steps back out of sub and
    // then out of the user folder.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"f.Open(\"a.txt\");", "expecting 2 param(s)"},
        {"f.Open(\"a.txt\", \"words\");", "Invalid File Mode"},
        {"f.Open(\"\", \"text\");", "Invalid File Name"},
        {"f.Open(\"a.txt\", \"text\", \"no\");", "expecting param 2 as int, got string"},
        {"f.Open(3, \"text\");", "expecting param 0 as string, got int"},
        {"f.Seek(\"x\");", "expecting param 0 as int, got string"},
        {"b.Write(System.NewLine);", "Expected int, float, or string"},
        {"b.Write({});", "Expected int, float, or string"},
        {"f.Open(\"../escape.txt\", \"text\", 0);", "Refused file path"},
        {"f.Open(\"/../escape.txt\", \"text\", 0);", "Refused file path"},
        {"f.Open(\"sub\\\\..\\\\..\\\\escape.txt\", \"text\", 0);", "Refused file path"},
        {"f.Open(\"C:/escape.txt\", \"text\", 0);", "Refused file path"},
        {"System.FileDelete(\"../x\");", "Refused file path"},
        {"System.FileExists(\"/../etc/passwd\");", "Refused file path"},
        {"System.FileEnumerate(\"/..\", function(p) {});", "Refused file path"},
        {"System.FileEnumerate(\"../\", function(p) {});", "Refused file path"},
        {"dumpTable(\"../dump.txt\", \"COLOR\");", "Refused file path"},
        {"dumpGlobals(\"sub/../../g.txt\");", "Refused file path"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each call, so that a message left by an earlier row cannot satisfy Reported.
        engine.errors.clear();
        EXPECT_FALSE(Run(c.call)) << c.call;
        EXPECT_TRUE(Reported(c.error)) << c.call << " should report " << c.error;
    }
    // One level above the user folder is the temp folder itself, so this is where "../escape.txt"
    // and "../dump.txt" would have ended up.
    EXPECT_FALSE(fs::exists(tmp.path / "escape.txt"));
    EXPECT_FALSE(fs::exists(tmp.path / "dump.txt"));
}

TEST_F(ScriptFiles, SeekTellAndSize)
{
    Put("user/ten.bin", "0123456789");
    ASSERT_TRUE(Run("global f = File(); f.Open(\"ten.bin\", \"binary\"); f.Seek(4);"
                    "global at = f.Tell(); global b = f.ReadByte(); global size = f.FileSize();"
                    "f.Seek(-1); global still = f.Tell();"));
    EXPECT_EQ(EvalInt("at"), 4);
    // The byte at offset 4 is the character '4', and reading it moves the position to 5. FileSize
    // does not disturb that position.
    EXPECT_EQ(EvalInt("b"), '4');
    EXPECT_EQ(EvalInt("size"), 10);
    // A negative Seek is ignored: the position is still the 5 left by ReadByte.
    EXPECT_EQ(EvalInt("still"), 5);
}

TEST_F(ScriptFiles, EnumerateCallsBackForFilesOnlyWithTheirVirtualPaths)
{
    Put("user/logs/a.txt", "a");
    Put("user/logs/b.txt", "b");
    fs::create_directories(tmp.path / "user/logs/sub");
    Put("user/logs/sub/deep.txt", "d");
    // The callback uses the table's current count as the key, so the paths land at 0, 1 and so on.
    // The relative folder "logs" is looked up below "user", and that prefix is part of the paths
    // handed back.
    ASSERT_TRUE(Run("global seen = {}; global result = System.FileEnumerate(\"logs\","
                    " function(path) { seen[tableCount(seen)] = path; });"));
    EXPECT_EQ(EvalInt("result"), 0);
    std::vector<std::string> seen;
    for (int i = 0; i < EvalInt("tableCount(seen)"); ++i)
        seen.push_back(EvalString("seen[" + std::to_string(i) + "]"));
    // Sorted because the test does not depend on the order in which the files are enumerated.
    std::sort(seen.begin(), seen.end());
    // Neither the folder sub nor deep.txt inside it appears: sub-folders are not reported and not
    // descended into.
    EXPECT_EQ(seen, (std::vector<std::string>{"user/logs/a.txt", "user/logs/b.txt"}));

    // a rooted folder's sub-folder is told from a file the same way
    ASSERT_TRUE(Run("global seen = {}; System.FileEnumerate(\"/user/logs\","
                    " function(path) { seen[tableCount(seen)] = path; });"));
    seen.clear();
    for (int i = 0; i < EvalInt("tableCount(seen)"); ++i)
        seen.push_back(EvalString("seen[" + std::to_string(i) + "]"));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"/user/logs/a.txt", "/user/logs/b.txt"}));
}

// a folder mounted below a mount point, as the unfinished navigation folder at "nav": its
// sub-folders are no files, whether the folder or the sub-folder is enumerated
TEST_F(ScriptFiles, EnumerateTellsSubFoldersOfAMountedFolder)
{
    Put("incomplete_navs/a.way", "a");
    Put("incomplete_navs/with_script/b.gm", "b");
    // An empty folder inside the sub-folder, so that the row for "/nav/with_script" also has
    // something it must leave out.
    fs::create_directories(tmp.path / "incomplete_navs/with_script/deeper");
    ASSERT_TRUE(FileSystem::Mount(tmp.path / "incomplete_navs", "nav"));
    const struct
    {
        const char* folder;
        const char* seen;
    } cases[] = {
        {"/nav", "/nav/a.way"},
        {"/nav/", "/nav//a.way"},
        {"/nav/with_script", "/nav/with_script/b.gm"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(std::string("global seen = {}; System.FileEnumerate(\"") + c.folder +
                        "\", function(path) { seen[tableCount(seen)] = path; });"))
            << c.folder;
        // Each name is followed by a blank, so one path too many, such as a sub-folder's, would
        // make the text differ.
        std::string seen;
        for (int i = 0; i < EvalInt("tableCount(seen)"); ++i)
            seen += EvalString("seen[" + std::to_string(i) + "]") + " ";
        EXPECT_EQ(seen, std::string(c.seen) + " ") << c.folder;
    }
}

// the name handed back is the folder as composed, a slash and the entry name,
// whatever slashes the folder already ends with
TEST_F(ScriptFiles, EnumerateNamesKeepTheComposedFolderAsGiven)
{
    Put("user/top.txt", "t");
    Put("user/logs/a.txt", "a");
    // The empty folder is composed to "user/" and gets one more slash before the name, hence
    // "user//top.txt". "/user/logs" is already rooted and gets no prefix.
    const struct
    {
        const char* folder;
        const char* seen;
    } cases[] = {
        {"", "user//top.txt"},
        {"logs/", "user/logs//a.txt"},
        {"logs", "user/logs/a.txt"},
        {"/user/logs", "/user/logs/a.txt"},
        {"missing", ""},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(std::string("global seen = {}; global result = System.FileEnumerate(\"") +
                        c.folder + "\", function(path) { seen[tableCount(seen)] = path; });"))
            << c.folder;
        std::string seen;
        for (int i = 0; i < EvalInt("tableCount(seen)"); ++i)
            seen += EvalString("seen[" + std::to_string(i) + "]");
        EXPECT_EQ(seen, c.seen) << c.folder;
        // The result is 0 for the missing folder too, so a script cannot tell it from an empty one
        // by the return value.
        EXPECT_EQ(EvalInt("result"), 0) << c.folder;
    }
}

TEST_F(ScriptFiles, ExistsAndDeleteStayInTheUserFolder)
{
    Put("user/old.txt", "x");
    EXPECT_EQ(EvalInt("System.FileExists(\"old.txt\")"), 1);
    EXPECT_EQ(EvalInt("System.FileDelete(\"old.txt\")"), 1);
    EXPECT_EQ(EvalInt("System.FileExists(\"old.txt\")"), 0);
    // Deleting a file that is already gone answers 0 and raises no script error, since EvalInt
    // would report one.
    EXPECT_EQ(EvalInt("System.FileDelete(\"old.txt\")"), 0);
    // the empty path is the user folder itself; a lone slash the file tree's root
    EXPECT_EQ(EvalInt("System.FileExists(\"\")"), 1);
    EXPECT_EQ(EvalInt("System.FileExists(\"/\")"), 1);
    EXPECT_EQ(EvalInt("System.CopyToClipboard(\"x\")"), 0);
    EXPECT_FALSE(EvalString("System.Time(\"%Y\")").empty());
}

// The expected text is written out by hand from the dump rules: named tables
// sorted by key text, ";" at the top level and "," below, CR LF line ends.
TEST_F(ScriptFiles, DumpTableWritesTheHandWorkedText)
{
    ASSERT_TRUE(Run("global T = {"
                    " name = \"box\", count = 3, ratio = 0.5, at = Vector3(1, 2, 3),"
                    " list = { 10, 20 }, keyed = {},"
                    " fn = function() {}, nothing = null };"
                    "T.keyed[1] = \"a\"; T.keyed[-1] = \"b\";"
                    "dumpTable(\"dump.txt\", \"T\");"))
        << (engine.errors.empty() ? "" : engine.errors.front());
    // The key -1 is printed unsigned but stands before 1, which fits sorting by the text "-1".
    // Entries of list are written without keys, a function has blanks around its text and no
    // comma, and the entry set to null does not appear.
    const std::string expected = "global T = \r\n"
                                 "{\r\n"
                                 "\tat = Vec3(1.000, 2.000, 3.000),\r\n"
                                 "\tcount = 3,\r\n"
                                 "\tfn =  <function> \r\n"
                                 "\tkeyed = \r\n"
                                 "\t{\r\n"
                                 "\t\t[4294967295] = \"b\",\r\n"
                                 "\t\t[1] = \"a\",\r\n"
                                 "\t},\r\n"
                                 "\tlist = \r\n"
                                 "\t{\r\n"
                                 "\t\t10,\r\n"
                                 "\t\t20,\r\n"
                                 "\t},\r\n"
                                 "\tname = \"box\",\r\n"
                                 "\tratio = 0.5,\r\n"
                                 "};";
    EXPECT_EQ(ReadFile(tmp.path / "user/dump.txt"), expected);
}

TEST_F(ScriptFiles, DumpWithoutFlagsRunsEntriesTogetherAndNonTablesLeaveEmptyFiles)
{
    ASSERT_TRUE(Run("global T = { a = { 1 }, b = 2 }; dumpTable(\"flat.txt\", \"T\", 0);"
                    "global N = 5; dumpTable(\"none.txt\", \"N\");"));
    // With flags 0 the inner table is not written out. Only its key and " = " appear, with no line
    // break, so the entry for b follows on the same line.
    EXPECT_EQ(ReadFile(tmp.path / "user/flat.txt"), "global T = \r\n{\r\n\ta = \tb = 2,\r\n};");
    EXPECT_TRUE(fs::exists(tmp.path / "user/none.txt"));
    // N is a number and not a table: the file is created, but nothing is written to it.
    EXPECT_EQ(ReadFile(tmp.path / "user/none.txt"), "");
}

TEST_F(ScriptFiles, CyclicTableDumpEnds)
{
    ASSERT_TRUE(Run("global C = { v = 1 }; C.self = C; C.inner = { back = C };"
                    "dumpTable(\"cycle.txt\", \"C\");"));
    // Where an entry leads back to C, only its key and " = " are written, and the next piece of
    // text follows directly. That is why "back = " runs into the closing brace and "self = " into
    // the entry for v.
    EXPECT_EQ(ReadFile(tmp.path / "user/cycle.txt"), "global C = \r\n"
                                                     "{\r\n"
                                                     "\tinner = \r\n"
                                                     "\t{\r\n"
                                                     "\t\tback = \t},\r\n"
                                                     "\tself = \tv = 1,\r\n"
                                                     "};");
}

TEST_F(ScriptFiles, TokenizeSkipsEmptyParts)
{
    ASSERT_TRUE(Run("global t = \",a,,b;c,\".Tokenize(\",;\");"));
    // The leading, doubled and trailing commas yield no empty strings, and the tokens are numbered
    // from 0 without gaps.
    EXPECT_EQ(EvalInt("tableCount(t)"), 3);
    EXPECT_EQ(EvalString("t[0]"), "a");
    EXPECT_EQ(EvalString("t[1]"), "b");
    EXPECT_EQ(EvalString("t[2]"), "c");
}

TEST_F(ScriptFiles, EchoTablePrintsEachEntry)
{
    ASSERT_TRUE(Run("global E = { k = \"v\\n\" }; echoTable(\"E\");"));
    // The line break at the end of the value does not reach the message; the expected text ends in
    // a blank instead.
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"k = v "}));

    // key and value texts are cut to 511 characters each, the line to 1023
    engine.messages.clear();
    ASSERT_TRUE(Run("global s = \"\"; for (i = 0; i < 600; i += 1) { s = s + \"x\"; }"
                    "global Long = {}; Long[s] = s; echoTable(\"Long\");"));
    ASSERT_EQ(engine.messages.size(), 1u);
    EXPECT_EQ(engine.messages[0].size(), 1023u);
    // 511 characters of key, 3 for " = " and 511 of value make 1025, so the line limit of 1023
    // takes two more from the value and leaves 509.
    EXPECT_EQ(engine.messages[0], std::string(511, 'x') + " = " + std::string(509, 'x'));
}
} // namespace
