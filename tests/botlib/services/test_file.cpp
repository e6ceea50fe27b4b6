// The file handle's binary, packed and text encodings, byte for byte.
#include "ServicesTestSupport.h"
#include "File.h"

#include <functional>

namespace
{
typedef std::vector<unsigned char> Bytes;

// Runs each test on a raw file system started after the base class's set-up, with files living in
// the temporary folder that the base class provides.
class FileTest : public ServicesTest
{
  protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        StartRawFileSystem();
    }

    // Opens out.bin through File, lets the callback write, then reads the file from disk without
    // File and returns its bytes. The file stays behind, so a test can open out.bin again to check
    // reading.
    Bytes Written(const std::function<void(File&)>& write, File::FileMode mode)
    {
        {
            // The inner scope closes the handle before the disk is read; bytes still waiting in a
            // buffer would otherwise be absent from the result.
            File f;
            EXPECT_TRUE(f.OpenForWrite("out.bin", mode));
            write(f);
        }
        const std::string text = ReadFile(tmp.path / "out.bin");
        return Bytes(text.begin(), text.end());
    }

    // Bypasses File, so a test can set up bytes that File's own writers would not produce.
    void Put(const std::string& content) { WriteFile(tmp.path / "in.bin", content); }
};

// Fixed-size numbers are stored low byte first, so 0x1234 gives 34 12. A string is a four-byte
// length followed by its characters, with no terminator. Printf uses that same string form, while
// WriteNewLine puts down a bare CR LF even in binary mode.
TEST_F(FileTest, BinaryAndPackedByteLayouts)
{
    // Packed numbers hold seven bits per byte, lowest group first, and the high bit marks the last
    // byte. 300 is 2 * 128 + 44, so it becomes 0x2C and then 0x82. A full 32-bit value needs five
    // bytes, and 2^63 needs ten: nine groups cover 63 bits and the last holds the remaining 1.
    const struct
    {
        const char* name;
        // Signed packed numbers are folded to unsigned first, so small negatives stay short: n
        // becomes 2n when it is not negative and -2n - 1 when it is. Thus -1 packs as 1, 1 as 2
        // and -2 as 3, each with the end bit set.
        std::function<bool(File&)> write;
        Bytes bytes;
    } cases[] = {
        {"int8", [](File& f) { return f.WriteInt8(0xAB); }, {0xAB}},
        {"int16", [](File& f) { return f.WriteInt16(0x1234); }, {0x34, 0x12}},
        {"int32", [](File& f) { return f.WriteInt32(0x01020304); }, {4, 3, 2, 1}},
        {"int64",
         [](File& f) { return f.WriteInt64(0x0102030405060708ull); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float", [](File& f) { return f.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"string", [](File& f) { return f.WriteString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"empty string", [](File& f) { return f.WriteString(""); }, {0, 0, 0, 0}},
        {"newline", [](File& f) { return f.WriteNewLine(); }, {13, 10}},
        {"printf", [](File& f) { return f.Printf("%s", "hi"); }, {2, 0, 0, 0, 'h', 'i'}},
        {"pk 0", [](File& f) { return f.WriteIntPk(0u); }, {0x80}},
        {"pk 127", [](File& f) { return f.WriteIntPk(127u); }, {0xFF}},
        {"pk 128", [](File& f) { return f.WriteIntPk(128u); }, {0x00, 0x81}},
        {"pk 300", [](File& f) { return f.WriteIntPk(300u); }, {0x2C, 0x82}},
        {"pk max32",
         [](File& f) { return f.WriteIntPk(0xFFFFFFFFu); },
         {0x7F, 0x7F, 0x7F, 0x7F, 0x8F}},
        {"pk 2^63",
         [](File& f) { return f.WriteIntPk(uint64_t(1) << 63); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81}},
        {"signed -1", [](File& f) { return f.WriteSignIntPk(-1); }, {0x81}},
        {"signed 1", [](File& f) { return f.WriteSignIntPk(1); }, {0x82}},
        {"signed -2", [](File& f) { return f.WriteSignIntPk(-2); }, {0x83}},
        {"string pk", [](File& f) { return f.WriteStringPk("ab"); }, {0x82, 'a', 'b'}},
    };
    for (const auto& c : cases)
    {
        const Bytes bytes =
            Written([&](File& f) { EXPECT_TRUE(c.write(f)) << c.name; }, File::Binary);
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

// The values sit at the edges of their types, to catch sign extension and lost high bits. Under
// the signed folding INT32_MIN becomes 0xFFFFFFFF and INT32_MAX becomes 0xFFFFFFFE, the two
// largest 32-bit values.
TEST_F(FileTest, BinaryRoundTrip)
{
    Written(
        [](File& f)
        {
            f.WriteInt8(200);
            f.WriteInt16(65535);
            f.WriteInt32(0xDEADBEEF);
            f.WriteInt64(0x8000000000000001ull);
            f.WriteFloat(-0.25f);
            f.WriteString("text");
            f.WriteIntPk(uint64_t(0xFFFFFFFFFFFFFFFFull));
            f.WriteSignIntPk(INT32_MIN);
            f.WriteSignIntPk(INT32_MAX);
            f.WriteStringPk("packed");
        },
        File::Binary);
    // Binary data carries no type marks, so the reads must follow the order of the writes exactly.
    File f;
    ASSERT_TRUE(f.OpenForRead("out.bin", File::Binary));
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    float fl;
    int32_t s32;
    std::string s;
    // These variables start without a value, so a failed read has to end the test before they are
    // compared.
    ASSERT_TRUE(f.ReadInt8(u8) && f.ReadInt16(u16) && f.ReadInt32(u32) && f.ReadInt64(u64));
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x8000000000000001ull);
    ASSERT_TRUE(f.ReadFloat(fl) && f.ReadString(s));
    EXPECT_EQ(fl, -0.25f);
    EXPECT_EQ(s, "text");
    ASSERT_TRUE(f.ReadIntPk(u64));
    EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFFull);
    ASSERT_TRUE(f.ReadSignIntPk(s32));
    EXPECT_EQ(s32, INT32_MIN);
    ASSERT_TRUE(f.ReadSignIntPk(s32));
    EXPECT_EQ(s32, INT32_MAX);
    ASSERT_TRUE(f.ReadStringPk(s));
    EXPECT_EQ(s, "packed");
    // The end is reported as soon as the last byte is consumed, without a failing read first.
    EXPECT_TRUE(f.EndOfFile());
    // The marker value shows that a failed read leaves the caller's variable alone.
    u32 = 77;
    EXPECT_FALSE(f.ReadInt32(u32));
    EXPECT_EQ(u32, 77u);
}

TEST_F(FileTest, MalformedBinaryInputFailsCleanly)
{
    // a string announcing 4 GiB, an overlong packed number, a cut packed number
    Put(std::string("\xFF\xFF\xFF\xFF"
                    "ab",
                    6));
    File f;
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    std::string s = "keep";
    EXPECT_FALSE(f.ReadString(s));

    // Every byte has its high bit clear, so the number never ends. A 32-bit value takes at most
    // five bytes, and six are supplied to pass that limit.
    Put(std::string(6, '\x01'));
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    uint32_t u32 = 5;
    EXPECT_FALSE(f.ReadIntPk(u32));
    EXPECT_EQ(u32, 5u);

    // The same check for 64 bits, where the limit is ten bytes and eleven are supplied.
    Put(std::string(11, '\x01'));
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    uint64_t u64 = 5;
    EXPECT_FALSE(f.ReadIntPk(u64));
    EXPECT_EQ(u64, 5u);

    // Two bytes are within the limit, but the file ends before a byte with the end bit arrives.
    Put("\x01\x01");
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    EXPECT_FALSE(f.ReadIntPk(u32));

    // The count of 7 is passed because the text contains zero bytes, which would end a plain C
    // string early.
    Put(std::string("\x03\x00\x00\x00"
                    "a\0b",
                    7));
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    EXPECT_TRUE(f.ReadString(s));
    // All three announced characters are present, but the result stops at the embedded zero.
    EXPECT_EQ(s, "a");
}

TEST_F(FileTest, TextEncodingAndReadBack)
{
    // In text mode a number is followed by a space unless the second argument is false, which is
    // why CR LF comes directly after 123. WriteInt8 writes the character itself, so 65 appears as
    // A.
    const Bytes bytes = Written(
        [](File& f)
        {
            f.WriteInt32(42, true);
            f.WriteFloat(0.5f);
            f.WriteInt8(65);
            f.WriteInt8(' ');
            f.WriteInt16(7);
            f.WriteInt64(123, false);
            f.WriteNewLine();
            f.WriteFloat(1234567.f);
            f.WriteString("a b");
        },
        File::Text);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "42 0.5 A  7 123\r\n1.23457e+06 a b");

    File f;
    ASSERT_TRUE(f.OpenForRead("out.bin", File::Text));
    uint32_t u32 = 0;
    float fl = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    std::string s;
    ASSERT_TRUE(f.ReadInt32(u32) && f.ReadFloat(fl) && f.ReadInt8(u8));
    EXPECT_EQ(u32, 42u);
    EXPECT_EQ(fl, 0.5f);
    EXPECT_EQ(u8, 65);
    ASSERT_TRUE(f.ReadInt16(u16) && f.ReadInt64(u64));
    EXPECT_EQ(u16, 7);
    EXPECT_EQ(u64, 123u);
    ASSERT_TRUE(f.ReadFloat(fl));
    // Text floats keep six significant digits: 1234567 was saved as 1.23457e+06 and comes back as
    // 1234570.
    EXPECT_EQ(fl, 1234570.f);
    ASSERT_TRUE(f.ReadString(s));
    // Text strings are read up to white space, so "a b", written in one call, needs two reads.
    EXPECT_EQ(s, "a");
    // the last token is taken whole although no separator follows it
    ASSERT_TRUE(f.ReadString(s));
    EXPECT_EQ(s, "b");
    // At the end of the text ReadString still succeeds and gives an empty string, whereas a number
    // read fails. A loop on ReadString's result alone would not stop here.
    EXPECT_TRUE(f.ReadString(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(f.ReadInt32(u32));
}

TEST_F(FileTest, TextNumbersThatDoNotConvertFail)
{
    Put("abc 12");
    File f;
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Text));
    uint32_t v = 9;
    // The failed conversion consumes "abc" and keeps v. Were the word left in place, the next read
    // would meet it again and never reach 12.
    EXPECT_FALSE(f.ReadInt32(v));
    EXPECT_EQ(v, 9u);
    EXPECT_TRUE(f.ReadInt32(v));
    EXPECT_EQ(v, 12u);
}

TEST_F(FileTest, ReadLineSkipsBreaksAndEmptyLines)
{
    // Breaks after a line are skipped together with empty lines and leading blanks, so "two" comes
    // directly after "one". A break at the very start makes the first read return false although
    // more lines follow, so false does not always mean the end of the file.
    const struct
    {
        const char* content;
        std::vector<std::pair<bool, std::string>> reads;
    } cases[] = {
        {"one\r\n\r\n  two\n", {{true, "one"}, {true, "two"}, {false, ""}}},
        {"\nfirst\nsecond", {{false, ""}, {true, "first"}, {true, "second"}, {false, ""}}},
        {"", {{false, ""}}},
    };
    for (const auto& c : cases)
    {
        Put(c.content);
        File f;
        ASSERT_TRUE(f.OpenForRead("in.bin", File::Text));
        for (const auto& expected : c.reads)
        {
            // The old text must disappear on failure too, where the expected line is empty.
            std::string line = "stale";
            EXPECT_EQ(f.ReadLine(line), expected.first) << c.content;
            EXPECT_EQ(line, expected.second) << c.content;
        }
    }
    File binary;
    ASSERT_TRUE(binary.OpenForRead("in.bin", File::Binary));
    std::string line = "x";
    EXPECT_FALSE(binary.ReadLine(line));
    EXPECT_EQ(line, "");
}

TEST_F(FileTest, WholeFileAppendsAndPositions)
{
    const std::string big(10000, 'z');
    Put(big);
    File f;
    ASSERT_TRUE(f.OpenForRead("in.bin", File::Binary));
    EXPECT_EQ(f.FileLength(), 10000);
    // The buffer is far smaller than the 10000 bytes, so reading the whole file has to refill it
    // many times.
    EXPECT_TRUE(f.SetBuffer(512));
    EXPECT_TRUE(f.Seek(9990));
    EXPECT_EQ(f.Tell(), 9990);
    std::string text = "head";
    // Reading starts at the current position and appends to the string: 10000 - 9990 leaves 10
    // bytes behind "head".
    EXPECT_EQ(f.ReadWholeFile(text), 10u);
    EXPECT_EQ(text, "head" + std::string(10, 'z'));
    EXPECT_TRUE(f.Seek(0));
    text.clear();
    EXPECT_EQ(f.ReadWholeFile(text), 10000u);
    EXPECT_EQ(text, big);

    char buffer[8];
    EXPECT_TRUE(f.Seek(9995));
    // Read counts whole items. Five bytes remain, which makes two items of two bytes; an item size
    // of zero reads nothing.
    EXPECT_EQ(f.Read(buffer, 2, 4), 2u);
    EXPECT_EQ(f.Read(buffer, 0, 4), 0u);
}

TEST_F(FileTest, AppendAndFlush)
{
    {
        File f;
        ASSERT_TRUE(f.OpenForWrite("log.txt", File::Text));
        EXPECT_TRUE(f.WriteString("one"));
        EXPECT_TRUE(f.Flush());
        // reopening closes the first handle
        ASSERT_TRUE(f.OpenForWrite("log.txt", File::Text, true));
        // The third argument of the second open asks to append, so "one" survives. Text strings
        // get no separator, and the two words join up.
        EXPECT_TRUE(f.WriteString("two"));
    }
    EXPECT_EQ(ReadFile(tmp.path / "log.txt"), "onetwo");
}

TEST_F(FileTest, HandlesDieWithTheFileSystem)
{
    File f;
    ASSERT_TRUE(f.OpenForWrite("late.txt", File::Text));
    // The shutdown happens while the handle is open. The handle has to notice this and answer as
    // closed instead of using a PhysicsFS file that is gone.
    FileSystem::ShutdownFileSystem();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.WriteString("x"));
    EXPECT_FALSE(f.OpenForRead("late.txt", File::Text));
    StartRawFileSystem();
    // A restart does not revive the old handle; it must be opened again.
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.OpenForRead("late.txt", File::Text));
    // Nothing was ever written, and the CRC of no bytes is 0. A missing file also gives 0, so the
    // successful open above is what shows that the file exists.
    EXPECT_EQ(FileSystem::GetFileCrc("late.txt"), 0u);
}

TEST_F(FileTest, ClosedFileAnswersFailure)
{
    File f;
    std::string s = "keep";
    uint32_t v = 3;
    EXPECT_FALSE(f.IsOpen());
    // Positions and lengths use -1 for a closed file, since 0 is a valid answer for an open one.
    // EndOfFile says true, so a loop that reads until the end stops.
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_EQ(f.FileLength(), -1);
    EXPECT_TRUE(f.EndOfFile());
    EXPECT_FALSE(f.WriteInt32(1));
    EXPECT_FALSE(f.ReadInt32(v));
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(f.ReadString(s, 2));
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(f.ReadLine(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(f.Seek(0));
    EXPECT_FALSE(f.Flush());
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_FALSE(f.OpenForRead("missing.txt", File::Text));
    // A failed open leaves its reason behind for the caller to log.
    EXPECT_NE(f.GetLastError(), "");
}
TEST_F(FileTest, ClosedFileStringReadsKeepOnlyTheStringsTheyPromise)
{
    struct Row
    {
        const char* read;
        std::function<bool(File&, std::string&)> call;
        // What the string holds after the failed call. Both ReadString forms keep the caller's
        // text, while ReadLine and ReadStringPk empty it.
        const char* after;
    };
    const Row rows[] = {
        {"ReadString", [](File& f, std::string& s) { return f.ReadString(s); }, "keep"},
        {"ReadString(s, n)", [](File& f, std::string& s) { return f.ReadString(s, 2); }, "keep"},
        {"ReadLine", [](File& f, std::string& s) { return f.ReadLine(s); }, ""},
        {"ReadStringPk", [](File& f, std::string& s) { return f.ReadStringPk(s); }, ""},
    };
    for (const Row& row : rows)
    {
        File f;
        std::string s = "keep";
        EXPECT_FALSE(row.call(f, s)) << row.read;
        EXPECT_EQ(s, row.after) << row.read;
    }
}
} // namespace
