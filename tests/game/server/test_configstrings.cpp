// Resource indexes in configuration-string ranges and the shader remap table.
#include "server_fixture.h"

namespace
{

// Checks how resource names become indexes in ranges of configuration strings, and how shader
// remaps are listed as text. The fixture starts a level holding just a worldspawn before each
// test, so the tests can count from index 1. They then compare the returned index, the stored
// string or the text of the fatal error.
class IndexTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        host.SetEntityText("{ \"classname\" \"worldspawn\" }");
        StartLevel();
    }
};

TEST_F(IndexTest, EmptyNamesHaveNoIndexAndReadNothing)
{
    int reads = host.configstringReads;
    EXPECT_EQ(G_SoundIndex(""), 0);
    EXPECT_EQ(G_SoundIndex(nullptr), 0);
    EXPECT_EQ(host.configstringReads, reads);
}

TEST_F(IndexTest, NamesMatchCaseSensitively)
{
    int a = G_ModelIndex("models/a.md3");
    int upper = G_ModelIndex("models/A.md3");
    EXPECT_NE(a, upper);
    EXPECT_EQ(G_ModelIndex("models/a.md3"), a);
    EXPECT_EQ(host.Configstring(CS_MODELS + upper), "models/A.md3");
    EXPECT_EQ(G_FindConfigstringIndex("models/b.md3", CS_MODELS, MAX_MODELS, kfalse), 0);
}

TEST_F(IndexTest, FullModelRangeIsFatal)
{
    // Index 0 stands for no name, so 255 distinct names use up indexes 1 to 255 and the next new
    // one is fatal.
    for (int i = 1; i <= 255; i++)
        ASSERT_EQ(G_ModelIndex(va("m%i", i)), i);
    EXPECT_EQ(ExpectFatal([] { G_ModelIndex("one too many"); }),
              "G_FindConfigstringIndex: overflow");
}

TEST_F(IndexTest, SixteenthCharacterIsFatal)
{
    for (int i = 1; i <= 15; i++)
        ASSERT_EQ(G_CharacterIndex(va("c%i", i)), i);
    EXPECT_EQ(ExpectFatal([] { G_CharacterIndex("c16"); }), "G_FindConfigstringIndex: overflow");
}

TEST_F(IndexTest, RemapOfTheSameShaderReplacesItIgnoringCase)
{
    AddRemap("x", "y", 1.5f);
    AddRemap("X", "z", 3.0f);
    // Slot 2 holds z and not y: names get their indexes when the text is built, after the second
    // call has replaced the first.
    EXPECT_STREQ(BuildShaderStateConfig(), "1=2: 3.00@");
    EXPECT_EQ(host.Configstring(CS_SHADERS + 1), "x");
    EXPECT_EQ(host.Configstring(CS_SHADERS + 2), "z");
}

TEST_F(IndexTest, FlushTextListsEveryRemap)
{
    AddRemap("a", "b", 1.5f);
    AddRemap("c", "d", 3.0f);
    EXPECT_STREQ(BuildShaderStateConfig(), "1=2: 1.50@3=4: 3.00@");
}

} // namespace
