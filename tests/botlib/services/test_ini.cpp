// The INI reader and writer: splitting rules, section merging, exact saved
// text and the memory stream.
#include "KeyValueIni.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Flattens a section into pairs in stored order, so that order and duplicates are part of the
// comparison.
Pairs PairsOf(const KeyValueSection* s)
{
    Pairs out;
    for (const KeyValue& kv : s->mKeys)
        out.emplace_back(kv.mKey, kv.mValue);
    return out;
}

// Copies by the returned length before giving the block back, since the text is gone after the
// release. Even an empty INI must yield a block, not null.
std::string Saved(const KeyValueIni& ini)
{
    uint32_t len = 0;
    char* mem = ini.saveMem(len);
    EXPECT_NE(mem, nullptr);
    const std::string text = mem ? std::string(mem, len) : std::string();
    releaseIniMem(mem);
    return text;
}

TEST(KeyValueIni, LinesSplitIntoKeysAndValues)
{
    // The first "=" splits the line, and blanks around key and value are dropped. The characters
    // ";", "#" and "!" end a value, so "Hello!" loses its mark and "#fff" leaves nothing. A key
    // without "=" keeps the blank before its comment. Lines holding only a comment or blanks add
    // no pair.
    const struct
    {
        const char* line;
        Pairs pairs;
    } cases[] = {
        {"Name = Hello world ; greeting", {{"Name", "Hello world"}}},
        {"Alert = Hello!", {{"Alert", "Hello"}}},
        {"Colour = #fff", {{"Colour", ""}}},
        {"Key =", {{"Key", ""}}},
        {"Key", {{"Key", ""}}},
        {"Key ; note", {{"Key ", ""}}},
        {"  Indented = 1", {{"Indented", "1"}}},
        {"Expr = a=b", {{"Expr", "a=b"}}},
        {"\tTabbed\t=\tv\t", {{"Tabbed", "v"}}},
        {"# comment", {}},
        {"; comment", {}},
        {"   ", {}},
        {"K = #a=b", {{"K", "b"}}},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string("[S]\n") + c.line;
        KeyValueIni ini(text.data(), static_cast<uint32_t>(text.size()));
        // Section 0 is the built-in header, so the test's own section is number 1.
        ASSERT_EQ(ini.mSections.size(), 2u) << c.line;
        EXPECT_EQ(PairsOf(ini.mSections[1]), c.pairs) << c.line;
    }
}

TEST(KeyValueIni, SectionsMergeIgnoringCaseAndKeepDuplicates)
{
    const std::string text = "[Log]\nLogInfo = true\n[log]\nLogErrors=false\nLogInfo = again\n";
    KeyValueIni ini(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_EQ(ini.mSections.size(), 2u);
    EXPECT_EQ(ini.mSections[0]->mSection, "@HEADER");
    EXPECT_EQ(ini.mSections[1]->mSection, "Log");
    // Sections join under the first spelling, but a repeated key does not replace the earlier one;
    // both LogInfo entries stay in reading order.
    EXPECT_EQ(PairsOf(ini.mSections[1]),
              (Pairs{{"LogInfo", "true"}, {"LogErrors", "false"}, {"LogInfo", "again"}}));
}

TEST(KeyValueIni, LineNumbersCountBreaks)
{
    const std::string text = "[A]\r\nfirst = 1\n\nsecond = 2\r\n\r\nthird = 3";
    KeyValueIni ini(text.data(), static_cast<uint32_t>(text.size()));
    const KeyValueSection* s = ini.mSections[1];
    ASSERT_EQ(s->mKeys.size(), 3u);
    EXPECT_EQ(s->mLineNo, 1u);
    EXPECT_EQ(s->mKeys[0].mLineNo, 2u);
    // two line feeds in a row are one break
    EXPECT_EQ(s->mKeys[1].mLineNo, 3u);
    // CR LF twice counts as two breaks, unlike two bare line feeds: 3 + 2 = 5. The numbers can
    // therefore fall behind the real lines of the file; this key is on the sixth.
    EXPECT_EQ(s->mKeys[2].mLineNo, 5u);
}

TEST(KeyValueIni, SavedTextLayout)
{
    const std::string text = "top = 1\n[A]\nk = v\n[Empty]\n";
    KeyValueIni ini(text.data(), static_cast<uint32_t>(text.size()));
    // Keys are padded to 30 columns before " = ", and a blank line closes each section, even one
    // without keys. Header keys are written first, without a section title.
    EXPECT_EQ(Saved(ini), "top                            = 1\r\n\r\n"
                          "[A]\r\n"
                          "k                              = v\r\n\r\n"
                          "[Empty]\r\n\r\n");
    KeyValueIni empty;
    EXPECT_EQ(Saved(empty), "");
}

TEST(KeyValueIni, ProgramChangesCompareExactly)
{
    KeyValueIni ini;
    KeyValueSection* a = ini.createKeyValueSection("A", false);
    EXPECT_EQ(ini.createKeyValueSection("A", false), a);
    // Sections made by the program are matched by exact case, unlike those read from text. The
    // same holds for keys: "Key" is overwritten, while "key" becomes a new entry.
    EXPECT_NE(ini.createKeyValueSection("a", false), a);
    EXPECT_TRUE(a->addKeyValue("Key", "1"));
    EXPECT_TRUE(a->addKeyValue("Key", "2"));
    EXPECT_TRUE(a->addKeyValue("key", "3"));
    EXPECT_EQ(PairsOf(a), (Pairs{{"Key", "2"}, {"key", "3"}}));
    // Keys added by the program have no source line and carry 0.
    EXPECT_EQ(a->mKeys[0].mLineNo, 0u);
    // With true an existing section is emptied but keeps its address, so pointers to the section
    // stay valid. Pointers to its old keys do not.
    EXPECT_EQ(ini.createKeyValueSection("A", true), a);
    EXPECT_TRUE(a->mKeys.empty());
}

TEST(KeyValueIni, LongValuesAreSavedWhole)
{
    KeyValueIni ini;
    const std::string longValue(3000, 'v');
    const std::string hugeValue(1500000, 'h');
    ini.createKeyValueSection("S", false)->addKeyValue("long", longValue);
    ini.createKeyValueSection("S", false)->addKeyValue("huge", hugeValue);
    const std::string text = Saved(ini);
    EXPECT_NE(text.find(longValue + "\r\n"), std::string::npos);
    EXPECT_NE(text.find(hugeValue + "\r\n\r\n"), std::string::npos);
    // The title takes 5 bytes with its line end. Each entry has 33 before the value (30 columns
    // and " = ") and 2 after it, and the closing blank line adds 2. The sum is 1503077.
    EXPECT_EQ(text.size(), 5 + 33 + 3000 + 2 + 33 + 1500000 + 2 + 2);
}

TEST(KeyValueIni, PlainFunctions)
{
    const std::string noSections = "a = 1\nb = 2\n";
    uint32_t sections = 99;
    // Text without any section title is refused as a whole, even though its keys could be read.
    EXPECT_EQ(
        loadKeyValueIni(noSections.data(), static_cast<uint32_t>(noSections.size()), sections),
        nullptr);

    const std::string text = "[First]\nName = x\n[Second]\n";
    KeyValueIni* ini = loadKeyValueIni(text.data(), static_cast<uint32_t>(text.size()), sections);
    ASSERT_NE(ini, nullptr);
    // The header counts as a section: header, First and Second.
    EXPECT_EQ(sections, 3u);
    uint32_t keys = 0, line = 0;
    // The name is matched without regard to case. The last two arguments receive the section's key
    // count and its line.
    const KeyValueSection* first = locateSection(ini, "FIRST", keys, line);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(keys, 1u);
    EXPECT_EQ(line, 1u);
    EXPECT_STREQ(getSectionName(first), "First");
    EXPECT_STREQ(locateValue(first, "name", line), "x");
    EXPECT_EQ(line, 2u);
    EXPECT_STREQ(getKey(first, 0, line), "Name");
    EXPECT_STREQ(getValue(first, 0, line), "x");
    EXPECT_EQ(getKey(first, 1, line), nullptr);
    // Valid indexes are 0 to 2 here, so 3 lies just past the end and gives null.
    EXPECT_EQ(getSection(ini, 3, keys, line), nullptr);
    EXPECT_EQ(locateSection(ini, "Third", keys, line), nullptr);
    EXPECT_TRUE(addKeyValue(createKeyValueSection(ini, "Third", false), "k", "v"));
    uint32_t len = 0;
    void* mem = saveKeyValueIniMem(ini, len);
    EXPECT_GT(len, 0u);
    // The saved block belongs to the caller and goes back through releaseIniMem, which answers
    // false for null.
    EXPECT_TRUE(releaseIniMem(mem));
    EXPECT_FALSE(releaseIniMem(nullptr));
    // Frees the sections as well, so "first" must not be used after this.
    releaseKeyValueIni(ini);

    EXPECT_EQ(locateSection(nullptr, "x", keys, line), nullptr);
    EXPECT_EQ(createKeyValueSection(nullptr, "x", false), nullptr);
    EXPECT_FALSE(addKeyValue(nullptr, "k", "v"));
    EXPECT_EQ(saveKeyValueIniMem(nullptr, len), nullptr);

    KeyValueIni empty("", 0);
    // With no text at all not even the header section is created.
    EXPECT_TRUE(empty.mSections.empty());
}

TEST(MemoryStream, FixedBuffersRefuseWhatDoesNotFit)
{
    using namespace KEYVALUEINI;
    char buffer[8];
    FILE_INTERFACE* stream = fi_fopen("fixed", "WMEM", buffer, sizeof(buffer));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fi_fputs("12345", stream), 1u);
    // Four characters do not fit into the three bytes left. The text is refused whole, not cut,
    // and the position stays at 5.
    EXPECT_EQ(fi_fputs("6789", stream), 0u);
    EXPECT_EQ(fi_ftell(stream), 5u);
    // Fills the buffer to the last byte. No terminator is added, so the content must be used
    // together with its length.
    EXPECT_EQ(fi_fputs("678", stream), 1u);
    EXPECT_EQ(fi_fputc('x', stream), 0u);
    uint32_t len = 0;
    EXPECT_EQ(fi_getMemBuffer(stream, len), buffer);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(fi_fseek(stream, 3, SEEK_SET), 1u);
    EXPECT_EQ(fi_fseek(stream, 9, SEEK_SET), 0u);
    // Returns 0, yet the stream stands at its end afterwards, as the next check shows.
    EXPECT_EQ(fi_fseek(stream, 0, SEEK_END), 0u);
    EXPECT_TRUE(fi_feof(stream));
    fi_fclose(stream);

    // The mode is accepted in small letters too. With no buffer given, the stream provides its own
    // memory.
    FILE_INTERFACE* owned = fi_fopen("grow", "wmem", nullptr, 0);
    ASSERT_NE(owned, nullptr);
    // The result is 1 for success, not the number of characters as with the standard fprintf.
    EXPECT_EQ(fi_fprintf(owned, "%d-%s", 7, "x"), 1u);
    const std::string line(3000, 'p');
    // Formatted output has a size limit that 3000 characters exceed. The call fails and the stream
    // remembers it in mFailed, so a writer can check once at the end.
    EXPECT_EQ(fi_fprintf(owned, "%s", line.c_str()), 0u);
    EXPECT_TRUE(owned->mFailed);
    fi_fclose(owned);

    const char text[] = "abcdef";
    FILE_INTERFACE* reader = fi_fopen("read", "rb", const_cast<char*>(text), 6);
    ASSERT_NE(reader, nullptr);
    char out[8] = {};
    // Four items of two bytes are asked for, but six bytes hold only three. The zeroed array
    // supplies the terminator for the comparison below.
    EXPECT_EQ(fi_fread(out, 2, 4, reader), 3u);
    EXPECT_STREQ(out, "abcdef");
    fi_fclose(reader);
}
} // namespace
