// Parser: trees built, constant folding, syntax errors with their expected tokens.
#include "gmCodeTree.h"
#include "gmLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Fixture for tests of the process-wide code tree. Parse drops the tree left by the previous text,
// clears the log and locks the tree on a new text; the other helpers then read the nodes from the
// root or join the log entries. Node pointers belong to the latest Parse, so a test finishes with
// one tree before it parses the next text.
class gmCodeTreeTest : public ::testing::Test
{
  protected:
    // Runs even when a failed ASSERT leaves the test early, so the shared tree is not left locked
    // for whoever uses it next.
    void TearDown() override { gmCodeTree::Get().Unlock(); }

    // Passes on the result of Lock: in these tests 0 means parsed, 1 a syntax error or a tree that
    // is already locked, and 2 an overflow of the parser stack.
    int Parse(const char* a_text)
    {
        // Lock refuses a tree that is still held, so without this a second Parse in the same test
        // would return 1 whatever its text.
        gmCodeTree::Get().Unlock();
        // Errors() is compared as a whole string, so entries of an earlier text must be gone
        // before the next one is parsed.
        m_log.Reset();
        return gmCodeTree::Get().Lock(a_text, &m_log);
    }

    std::string Errors()
    {
        std::string text;
        bool first = true;
        // The flag goes in as true to begin the walk, and a null pointer ends it.
        while (const char* entry = m_log.GetEntry(first))
        {
            text += entry;
            text += "\n";
        }
        return text;
    }

    // The root is the first statement; later statements hang from it through m_sibling.
    const gmCodeTreeNode* Root() const { return gmCodeTree::Get().GetCodeTree(); }

    // The value assigned by the first statement "x = ...;".
    const gmCodeTreeNode* AssignedValue()
    {
        // EXPECT is used because ASSERT needs a function that returns void. After a mismatch the
        // helper therefore goes on and still reads m_children[1]. In an assignment child 0 is the
        // target and child 1 the value.
        const gmCodeTreeNode* assign = Root();
        EXPECT_EQ(CTNET_OPERATION, assign->m_subType);
        EXPECT_EQ(CTNOT_ASSIGN, assign->m_subTypeType);
        return assign->m_children[1];
    }

    gmLog m_log;
};

TEST_F(gmCodeTreeTest, ConstantFoldingOfLiterals)
{
    // Only the value field that matches type is compared; the other one is a filler 0.
    struct Case
    {
        const char* text;
        int type;
        int intValue;
        float floatValue;
    };
    // The edge rows fix the folding rules: division by zero gives 0, and remainder by zero leaves
    // the left operand, so 5 % 0 is 5. A shift count wraps at 32, so 1 << 33 acts as 1 << 1 and
    // gives 2. The sum 2147483647 + 1 wraps to the lowest int. In 'ab' the first character is the
    // high byte: 97 * 256 + 98 = 24930.
    const Case cases[] = {
        {"x = 1 + 2 * 3;", CTNCT_INT, 7, 0},
        {"x = 10 / 4;", CTNCT_INT, 2, 0},
        {"x = 10.0 / 4;", CTNCT_FLOAT, 0, 2.5f},
        {"x = 1 / 0;", CTNCT_INT, 0, 0},
        {"x = 5 % 0;", CTNCT_INT, 5, 0},
        {"x = -7 % -1;", CTNCT_INT, 0, 0},
        {"x = 1 << 33;", CTNCT_INT, 2, 0},
        {"x = -8 >> 1;", CTNCT_INT, -4, 0},
        {"x = 2147483647 + 1;", CTNCT_INT, (int)0x80000000u, 0},
        {"x = -2.5;", CTNCT_FLOAT, 0, -2.5f},
        {"x = !0;", CTNCT_INT, 1, 0},
        {"x = ~0;", CTNCT_INT, -1, 0},
        {"x = 0x10 | 0b1;", CTNCT_INT, 17, 0},
        {"x = 'ab';", CTNCT_INT, 97 * 256 + 98, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, Parse(c.text)) << c.text << Errors();
        const gmCodeTreeNode* value = AssignedValue();
        // This is the proof of folding: an expression left unfolded would have the subtype
        // CTNET_OPERATION here, and m_data would hold no result.
        ASSERT_EQ(CTNET_CONSTANT, value->m_subType) << c.text;
        EXPECT_EQ(c.type, value->m_subTypeType) << c.text;
        if (c.type == CTNCT_INT)
        {
            EXPECT_EQ(c.intValue, value->m_data.m_iValue) << c.text;
        }
        else
        {
            EXPECT_FLOAT_EQ(c.floatValue, value->m_data.m_fValue) << c.text;
        }
    }
}

TEST_F(gmCodeTreeTest, NotFoldedWhereOperandsAreNotConstantOrNotInts)
{
    // The complement of a float is accepted by the parser but has no folded value, so the
    // operation node stays.
    ASSERT_EQ(0, Parse("x = ~1.5;"));
    EXPECT_EQ(CTNET_OPERATION, AssignedValue()->m_subType);
    // Addition groups to the left, giving (y + 1) + 2. No node has two constant operands, so 1 + 2
    // is not folded to 3 and both additions remain.
    ASSERT_EQ(0, Parse("x = y + 1 + 2;"));
    const gmCodeTreeNode* sum = AssignedValue();
    EXPECT_EQ(CTNOT_ADD, sum->m_subTypeType);
    EXPECT_EQ(CTNOT_ADD, sum->m_children[0]->m_subTypeType);
    ASSERT_EQ(0, Parse("x = 1 < 2;"));
    EXPECT_EQ(CTNET_OPERATION, AssignedValue()->m_subType); // comparisons are not folded
}

TEST_F(gmCodeTreeTest, LocalDeclarationWithValueIsTwoStatements)
{
    // One source statement yields two sibling nodes, the declaration and then the assignment. Code
    // that walks statements must expect more nodes than the source has semicolons.
    ASSERT_EQ(0, Parse("local a = 3;"));
    const gmCodeTreeNode* declaration = Root();
    EXPECT_EQ(CTNT_DECLARATION, declaration->m_type);
    EXPECT_EQ(CTNDT_VARIABLE, declaration->m_subType);
    EXPECT_EQ(CTVT_LOCAL, declaration->m_subTypeType);
    const gmCodeTreeNode* assign = declaration->m_sibling;
    ASSERT_NE(nullptr, assign);
    EXPECT_EQ(CTNOT_ASSIGN, assign->m_subTypeType);
    // The pointers are compared, not the names: both statements refer to the same identifier node,
    // so a change made through one parent shows through the other.
    EXPECT_EQ(declaration->m_children[0], assign->m_children[0]);
}

TEST_F(gmCodeTreeTest, CompoundAssignmentSharesTheTarget)
{
    // The text becomes a = a + f(), with a single node for a used both as the target and as the
    // left operand of the addition.
    ASSERT_EQ(0, Parse("a += f();"));
    const gmCodeTreeNode* assign = Root();
    EXPECT_EQ(CTNOT_ASSIGN, assign->m_subTypeType);
    const gmCodeTreeNode* add = assign->m_children[1];
    EXPECT_EQ(CTNOT_ADD, add->m_subTypeType);
    EXPECT_EQ(assign->m_children[0], add->m_children[0]);
    EXPECT_EQ(CTNET_CALL, add->m_children[1]->m_subType);
}

TEST_F(gmCodeTreeTest, ForeachColonCallsStringsAndTables)
{
    ASSERT_EQ(0, Parse("foreach (k and v in t) { }"));
    // The children are not in source order: the value name is child 1 and the key name, written
    // first, is child 2.
    EXPECT_STREQ("v", Root()->m_children[1]->m_data.m_string);
    EXPECT_STREQ("k", Root()->m_children[2]->m_data.m_string);

    // In a call with a colon the member name takes the callee's place in child 0, and the object
    // before the colon is kept apart in child 2.
    ASSERT_EQ(0, Parse("obj:g(1);"));
    const gmCodeTreeNode* call = Root();
    EXPECT_EQ(CTNET_CALL, call->m_subType);
    EXPECT_STREQ("g", call->m_children[0]->m_data.m_string);
    EXPECT_STREQ("obj", call->m_children[2]->m_data.m_string);
    // The call stands as a statement, so nothing takes its result; the flag marks that.
    EXPECT_TRUE(call->m_flags & CTN_POP);

    // Adjacent literals are joined into one constant while parsing, even when one is written in
    // backquotes.
    ASSERT_EQ(0, Parse("x = \"a\" \"b\" `c`;"));
    EXPECT_STREQ("abc", AssignedValue()->m_data.m_string);

    // At the start of a statement, braces followed by a semicolon are read as a table expression,
    // not as a block.
    ASSERT_EQ(0, Parse("{ } ;"));
    EXPECT_EQ(CTNET_TABLE, Root()->m_subType);
    EXPECT_TRUE(Root()->m_flags & CTN_POP);

    // Fields form a sibling chain from child 0. A plain value stays a bare constant, while a named
    // and an indexed field get different assignment operators. The comma after the last field adds
    // no node.
    ASSERT_EQ(0, Parse("t = { 1, name = 2, [3] = 4, };"));
    const gmCodeTreeNode* field = AssignedValue()->m_children[0];
    EXPECT_EQ(CTNET_CONSTANT, field->m_subType);
    EXPECT_EQ(CTNOT_ASSIGN_FIELD, field->m_sibling->m_subTypeType);
    EXPECT_EQ(CTNOT_ASSIGN_INDEX, field->m_sibling->m_sibling->m_subTypeType);
}

TEST_F(gmCodeTreeTest, AcceptedStatements)
{
    // The parser checks form only, so a constant or a call result may stand left of '='. A branch
    // after else may start directly with if or fork, and a lone semicolon is a complete statement.
    const char* texts[] = {
        "if (a) { } else fork { }",
        "if (a) { } else if (b) { } else { }",
        "for (i = 0; i < 3; i += 1) { }",
        "for (;;) { }",
        "1 = 2;",
        "f() = 1;",
        "switch (x) { case 1: case .y: { } case this.z[2]: { } default: { } }",
        "f = function(a, b = 2) { return a + b; };",
        "fork id { yield(); }",
        "dowhile (x) { break; continue; }",
        "global g; member m = 1;",
        "x = table(1, 2);",
        ";",
    };
    for (const char* text : texts)
    {
        EXPECT_EQ(0, Parse(text)) << text << Errors();
    }
}

TEST_F(gmCodeTreeTest, SyntaxErrorsNameTheExpectedTokens)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"// only a comment", "error (1) parse error"},
        {"", "error (1) parse error"},
        {"x = 1 x = 2;", "error (1) parse error, expecting `';''"},
        {"local ;", "error (1) parse error, expecting `IDENTIFIER'"},
        {"local x", "error (1) parse error, expecting `';'' or `'=''"},
        {"switch (x) { }", "error (1) parse error, expecting `KEYWORD_CASE' or `KEYWORD_DEFAULT'"},
        {"if (x) y;", "error (1) parse error, expecting `'{''"},
        {"foreach (x)", "error (1) parse error, expecting `KEYWORD_AND' or `KEYWORD_IN'"},
        {"fork ;", "error (1) parse error, expecting `'{'' or `IDENTIFIER'"},
        {"return", "error (1) parse error"},
        {"x++;", "error (1) parse error, expecting `';''"},
        {"while (c) y;", "error (1) parse error, expecting `'{''"},
        {"a = 1;\n\nb = @;", "error (3) parse error"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(1, Parse(c.text)) << c.text;
        // Exact equality also proves that one failed parse logs one entry and no follow-up errors.
        EXPECT_EQ(std::string(c.error) + "\n", Errors()) << c.text;
    }
    // The first clause of a for loop does not take a local declaration; only the result is checked
    // here, not the wording.
    EXPECT_EQ(1, Parse("for (local i = 0; i < 3; i += 1) { }"));
}

TEST_F(gmCodeTreeTest, DeepNestingOverflowsTheParserStack)
{
    // Each open parenthesis stays on the parser stack until it is closed. Depth 2000 exceeds the
    // limit and returns 2, distinct from a syntax error, while depth 100 must still fit.
    std::string text = "x = " + std::string(2000, '(') + "1" + std::string(2000, ')') + ";";
    EXPECT_EQ(2, Parse(text.c_str()));
    EXPECT_NE(std::string::npos, Errors().find("parser stack overflow"));
    std::string fine = "x = " + std::string(100, '(') + "1" + std::string(100, ')') + ";";
    EXPECT_EQ(0, Parse(fine.c_str()));
}

TEST_F(gmCodeTreeTest, LockIsExclusiveAndLinesAreCounted)
{
    ASSERT_EQ(0, Parse("a = 1;\nif (b)\n{\n}\n"));
    // The refused Lock takes a null log and leaves the held tree as it was, so the checks below
    // still read the first text.
    EXPECT_EQ(1, gmCodeTree::Get().Lock("c = 2;", nullptr));
    const gmCodeTreeNode* statement = Root()->m_sibling;
    ASSERT_NE(nullptr, statement);
    EXPECT_EQ(CTNST_IF, statement->m_subType);
    EXPECT_EQ(2, statement->m_lineNumber);
    EXPECT_STREQ("CTNOT_ADD", gmGetOperatorTypeName(CTNOT_ADD));
    // An index assignment has no entry in the name table, so it gets the fallback text, which also
    // shows up in dumps.
    EXPECT_STREQ("UNKNOWN OPERATOR TYPE", gmGetOperatorTypeName(CTNOT_ASSIGN_INDEX));
}
// Returns what Print writes as a string. A temporary file is needed because Print takes a FILE;
// tmpfile opens it in binary mode, so the "\r\n" line ends come back unchanged.
std::string Dump()
{
    FILE* file = tmpfile();
    gmCodeTree::Get().Print(file);
    std::string text;
    // A stream open for both must be repositioned between writing and reading, and this also moves
    // back to the start.
    rewind(file);
    // The character is kept as an int so that EOF stays distinct from a byte of value 255.
    for (int c = fgetc(file); c != EOF; c = fgetc(file))
    {
        text += (char)c;
    }
    fclose(file);
    return text;
}

TEST_F(gmCodeTreeTest, StatementsTakeTheLineOfTheirConditionOrBody)
{
    ASSERT_EQ(0, Parse("while (a)\n{\n}\n"
                       "for (i = 0; i < 3;\n i = i + 1)\n{\n}\n"
                       "switch (s)\n{\ncase k:\n{\n}\ndefault:\n{\n}\n}\n"
                       "fork\n{\n}\n"
                       "fork t\n{\n}\n"
                       "foreach (v in\n c) { }\n"
                       "if (b)\n{\n} else\n{\n}\n"
                       "dowhile (d)\n{ }\n"));
    struct Case
    {
        int kind;
        int line;
    };
    const Case cases[] = {{CTNST_WHILE, 1}, {CTNST_FOR, 4},     {CTNST_SWITCH, 8},
                          {CTNST_FORK, 19}, {CTNST_FORK, 20},   {CTNST_FOREACH, 24},
                          {CTNST_IF, 25},   {CTNST_DOWHILE, 30}};
    const gmCodeTreeNode* node = Root();
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.kind, node->m_subType);
        EXPECT_EQ(c.line, node->m_lineNumber) << "statement of kind " << c.kind;
        if (node->m_subType == CTNST_SWITCH)
        {
            // The cases hang as a sibling chain from child 1 of the switch. The case has the line
            // of its value, 10, but default has no value and takes the closing brace of its block,
            // 15.
            const gmCodeTreeNode* first = node->m_children[1];
            ASSERT_NE(nullptr, first);
            EXPECT_EQ(CTNST_CASE, first->m_subType);
            EXPECT_EQ(10, first->m_lineNumber);
            ASSERT_NE(nullptr, first->m_sibling);
            EXPECT_EQ(CTNST_DEFAULT, first->m_sibling->m_subType);
            EXPECT_EQ(15, first->m_sibling->m_lineNumber);
        }
        node = node->m_sibling;
    }
    EXPECT_EQ(nullptr, node);
}

TEST_F(gmCodeTreeTest, DumpListsEachNodeIndentedByDepth)
{
    ASSERT_EQ(0, Parse("local f = function(p) { return this; };\n"
                       "f(2.5, \"s\", null, {});\n"
                       "g = {[3] = 4, k = 5};\n"));
    // The top level is indented by two spaces and a child by two more; a node's children come
    // before its next sibling. The four digits are the source line. The shared node for f is
    // printed twice, once under each parent.
    EXPECT_EQ("  CTNDT_VARIABLE:0001, type 0\r\n"
              "    CTNET_IDENTIFIER:0001 : f\r\n"
              "  CTNET_OPERATION:0001 : CTNOT_ASSIGN\r\n"
              "    CTNET_IDENTIFIER:0001 : f\r\n"
              "    CTNET_FUNCTION:0001\r\n"
              "      CTNDT_PARAMETER:0001\r\n"
              "        CTNET_IDENTIFIER:0001 : p\r\n"
              "      CTNST_COMPOUND:0001\r\n"
              "        CTNST_RETURN:0001\r\n"
              "          CTNET_THIS:0001\r\n"
              "  CTNET_CALL:0002\r\n"
              "    CTNET_IDENTIFIER:0002 : f\r\n"
              "    CTNCT_FLOAT:0002 : 2.500000\r\n"
              "    CTNCT_STRING:0002 : s\r\n"
              "    CTNCT_NULL:0002\r\n"
              "    CTNET_TABLE:0002\r\n"
              "  CTNET_OPERATION:0003 : CTNOT_ASSIGN\r\n"
              "    CTNET_IDENTIFIER:0003 : g\r\n"
              "    CTNET_TABLE:0003\r\n"
              "      CTNET_OPERATION:0003 : UNKNOWN OPERATOR TYPE\r\n"
              "        CTNCT_INT:0003 : 3\r\n"
              "        CTNCT_INT:0003 : 4\r\n"
              "      CTNET_OPERATION:0003 : CTNOT_ASSIGN_FIELD\r\n"
              "        CTNET_IDENTIFIER:0003 : k\r\n"
              "        CTNCT_INT:0003 : 5\r\n",
              Dump());
    gmCodeTree::Get().Unlock();
    // An unlocked tree has no nodes left, and Print must cope with that by writing nothing.
    EXPECT_EQ("", Dump());
}
TEST_F(gmCodeTreeTest, DumpNamesKindsOutsideTheEnumerations)
{
    ASSERT_EQ(0, Parse("x;\n"));
    struct Case
    {
        gmCodeTreeNodeType type;
        int subType;
        int subTypeType;
        const char* line;
    };
    // The invalid statement kind has a name of its own and still prints its line, 0007. The other
    // rows fall through to fallback texts, which leave the line out.
    const Case cases[] = {
        {CTNT_STATEMENT, CTNST_INVALID, 0, "  CTNST_INVALID:0007\r\n"},
        {CTNT_STATEMENT, CTNST_DEFAULT + 1, 0, "  UNKNOWN STATEMENT:\r\n"},
        {CTNT_EXPRESSION, CTNET_INVALID, 0, "  UNKNOWN EXPRESSION:\r\n"},
        {CTNT_EXPRESSION, CTNET_CONSTANT, CTNCT_INVALID, "  UNKNOWN CTNET_CONSTANT\r\n"},
        {CTNT_EXPRESSION, CTNET_OPERATION, CTNOT_MAX, "  UNKNOWN CTNET_OPERATION\r\n"},
        {CTNT_DECLARATION, CTNDT_VARIABLE + 1, 0, "  UNKNOWN DECLARATION:\r\n"},
        {CTNT_INVALID, 0, 0, "  UNKNOWN NODE TYPE\r\n"},
    };
    std::string expected = "  CTNET_IDENTIFIER:0001 : x\r\n";
    // Root() returns a const node, so the global is used to append to the tree.
    gmCodeTreeNode* last = g_codeTree;
    for (const Case& c : cases)
    {
        // The new nodes join the top-level sibling chain, so they print with the indent of a
        // statement.
        last->m_sibling = gmCodeTreeNode::Create(c.type, c.subType, 7, c.subTypeType);
        last = last->m_sibling;
        expected += c.line;
    }
    EXPECT_EQ(expected, Dump());
}
TEST_F(gmCodeTreeTest, NodesEndingInANameOrNeedingTheNextTokenTakeTheirLines)
{
    ASSERT_EQ(0, Parse("f = function(a\n, b\n) { };\nt = { k\n= 1 };\nreturn\n;\n"));
    const gmCodeTreeNode* function = Root()->m_children[1];
    ASSERT_EQ(CTNET_FUNCTION, function->m_subType);
    const gmCodeTreeNode* a = function->m_children[0];
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, a->m_sibling);
    EXPECT_EQ(2, a->m_lineNumber);            // the comma after it
    EXPECT_EQ(3, a->m_sibling->m_lineNumber); // the closing parenthesis after it
    const gmCodeTreeNode* field = Root()->m_sibling->m_children[1]->m_children[0];
    ASSERT_EQ(CTNOT_ASSIGN_FIELD, field->m_subTypeType);
    EXPECT_EQ(4, field->m_children[0]->m_lineNumber); // its own line, not the '=' read ahead
    const gmCodeTreeNode* ret = Root()->m_sibling->m_sibling;
    ASSERT_EQ(CTNST_RETURN, ret->m_subType);
    EXPECT_EQ(7, ret->m_lineNumber);
}
} // namespace
