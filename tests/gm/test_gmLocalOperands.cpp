// Locals read right before the instruction that takes them (i < n, i + 1, s + v, t[i],
// t[i] = v) give what the same values read from globals give: type, value, branch, error.
// Counting loops (i = i + k, back to i < n) count, wrap and stop as written.
#include "gmTestCode.h"
#include "gmTestMachine.h"

#include <climits>
#include <initializer_list>
#include <string>

namespace
{
class gmLocalOperandTest : public ::testing::Test
{
  protected:
    gmVariable Str(const char* a_text) { return gmVariable(m_machine->AllocStringObject(a_text)); }

    std::string Text(const gmVariable& a_value)
    {
        char buffer[64];
        return std::string(TypeName(a_value.m_type)) + ":" +
               a_value.AsString(m_machine.get(), buffer, sizeof(buffer));
    }

    static const char* TypeName(gmType a_type)
    {
        switch (a_type)
        {
        case GM_NULL:
            return "null";
        case GM_INT:
            return "int";
        case GM_FLOAT:
            return "float";
        case GM_STRING:
            return "string";
        case GM_TABLE:
            return "table";
        default:
            return "other";
        }
    }

    // Runs a function with arguments (its first locals) on a new thread.
    gmVariable Run(gmFunctionObject* a_function, std::initializer_list<gmVariable> a_args,
                   gmThread::State* a_state = nullptr)
    {
        gmMachine* m = m_machine.get();
        gmThread* thread = m->CreateThread(nullptr, 0);
        thread->PushNull();
        thread->PushFunction(a_function);
        for (const gmVariable& arg : a_args)
        {
            thread->Push(arg);
        }
        gmVariable result;
        gmThread::State state = thread->PushStackFrame((int)a_args.size());
        if (state == gmThread::RUNNING)
        {
            state = thread->Sys_Execute(&result);
        }
        if (a_state)
        {
            *a_state = state;
        }
        return result;
    }

    // "a op b" with both read from globals: the general route.
    gmVariable ThroughGlobals(const gmVariable& a_a, gmByteCode a_op, const gmVariable& a_b)
    {
        gmMachine* m = m_machine.get();
        m->GetGlobals()->Set(m, "a", a_a);
        m->GetGlobals()->Set(m, "b", a_b);
        gmTestCode code(m);
        code.Name(BC_GETGLOBAL, "a").Name(BC_GETGLOBAL, "b").Op(a_op).Op(BC_RETV);
        return Run(code.Build(), {});
    }

    gmTestMachine m_machine;
};

struct OperandCase
{
    gmVariable a;
    gmByteCode op;
    gmVariable b;
};

// Every pairing of a local with the operator after it: with an int constant, as the right
// operand of the value below it, two locals, and two locals stored at once into a third.
TEST_F(gmLocalOperandTest, LocalsMetByTheNextOperatorGiveWhatGlobalsGive)
{
    gmMachine* m = m_machine.get();
    const OperandCase cases[] = {
        {gmVariable(INT_MAX), BC_OP_ADD, gmVariable(1)},
        {gmVariable(INT_MIN), BC_OP_SUB, gmVariable(1)},
        {gmVariable(65536), BC_OP_MUL, gmVariable(65536)},
        {gmVariable(7), BC_OP_REM, gmVariable(0)},
        {gmVariable(INT_MIN), BC_OP_REM, gmVariable(-1)},
        {gmVariable(-7), BC_OP_REM, gmVariable(2)},
        {gmVariable(6), BC_BIT_AND, gmVariable(3)},
        {gmVariable(6), BC_BIT_OR, gmVariable(3)},
        {gmVariable(6), BC_BIT_XOR, gmVariable(3)},
        {gmVariable(1), BC_BIT_SHL, gmVariable(33)},
        {gmVariable(3), BC_OP_LT, gmVariable(4)},
        {gmVariable(4), BC_OP_GT, gmVariable(4)},
        {gmVariable(4), BC_OP_LTE, gmVariable(4)},
        {gmVariable(-3), BC_OP_GTE, gmVariable(4)},
        {gmVariable(5), BC_OP_EQ, gmVariable(5)},
        {gmVariable(5), BC_OP_NEQ, gmVariable(0)},
        {gmVariable(7), BC_OP_DIV, gmVariable(2)},
        {gmVariable(2.5f), BC_OP_ADD, gmVariable(1)},
        {gmVariable(1), BC_OP_ADD, gmVariable(2.5f)},
        {gmVariable(2.5f), BC_OP_LT, gmVariable(3)},
        {gmVariable(), BC_OP_ADD, gmVariable(1)},
        {gmVariable(1), BC_OP_ADD, gmVariable()},
        {Str("hp "), BC_OP_ADD, gmVariable(42)},
        {gmVariable(42), BC_OP_ADD, Str(" hp")},
        {Str("b"), BC_OP_LT, gmVariable(1)},
    };
    for (const OperandCase& c : cases)
    {
        const std::string expected = Text(ThroughGlobals(c.a, c.op, c.b));
        const std::string label = Text(c.a) + " op " + std::to_string(c.op) + " " + Text(c.b);
        if (c.b.m_type == GM_INT)
        {
            const int b = c.b.m_value.m_int;
            gmTestCode constant(m, 1);
            constant.Op(BC_GETLOCAL, 0);
            if (b == 0 || b == 1)
            {
                constant.Op(b == 0 ? BC_PUSHINT0 : BC_PUSHINT1);
            }
            else
            {
                constant.Op(BC_PUSHINT, b);
            }
            constant.Op(c.op).Op(BC_RETV);
            EXPECT_EQ(expected, Text(Run(constant.Build(), {c.a}))) << "constant: " << label;
        }
        m->GetGlobals()->Set(m, "a", c.a);
        gmTestCode right(m, 1);
        right.Name(BC_GETGLOBAL, "a").Op(BC_GETLOCAL, 0).Op(c.op).Op(BC_RETV);
        EXPECT_EQ(expected, Text(Run(right.Build(), {c.b}))) << "right operand: " << label;

        gmTestCode both(m, 2);
        both.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(c.op).Op(BC_RETV);
        EXPECT_EQ(expected, Text(Run(both.Build(), {c.a, c.b}))) << "two locals: " << label;

        // the third local starts as a table: the int result must replace it whole
        gmTestCode stored(m, 3);
        stored.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(c.op).Op(BC_SETLOCAL, 2);
        stored.Op(BC_GETLOCAL, 2).Op(BC_RETV);
        gmVariable table(m->AllocTableObject());
        EXPECT_EQ(expected, Text(Run(stored.Build(), {c.a, c.b, table}))) << "stored: " << label;

        // t[5] read by locals, then taken at once with a local after it or the value below it
        // (a null operand is a missing key); stored into a local holding a table, and not
        gmVariable holdsA(m->AllocTableObject());
        gmVariable holdsB(m->AllocTableObject());
        holdsA.GetTableObjectSafe()->Set(m, gmVariable(5), c.a);
        holdsB.GetTableObjectSafe()->Set(m, gmVariable(5), c.b);
        const gmVariable key(5);
        for (bool store : {false, true})
        {
            gmTestCode left(m, 4);
            left.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(BC_GETLOCAL, 2).Op(c.op);
            gmTestCode right(m, 4);
            right.Op(BC_GETLOCAL, 2).Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(c.op);
            if (store)
            {
                left.Op(BC_SETLOCAL, 3).Op(BC_GETLOCAL, 3);
                right.Op(BC_SETLOCAL, 3).Op(BC_GETLOCAL, 3);
            }
            left.Op(BC_RETV);
            right.Op(BC_RETV);
            EXPECT_EQ(expected, Text(Run(left.Build(), {holdsA, key, c.b, table})))
                << "element, local: " << label << (store ? " stored" : "");
            EXPECT_EQ(expected, Text(Run(right.Build(), {holdsB, key, c.a, table})))
                << "value, element: " << label << (store ? " stored" : "");
        }
    }
}

// v = t[i] op r; t[i] = v; r = r op v through locals leaves v, r, the table and the thread as
// the same steps with a no-op after each (which no instruction takes together with the next)
// leave them, for every element and operator, errors included; also where v is the key's own
// local (then the element of the new key is written) or the element is missing.
TEST_F(gmLocalOperandTest, ElementUpdatedThroughALocalEndsAsTheSeparateStepsEnd)
{
    gmMachine* m = m_machine.get();
    const gmVariable elements[] = {gmVariable(INT_MAX), gmVariable(-7), gmVariable(6),
                                   gmVariable(2.5f),    Str("hp "),     gmVariable()};
    const gmVariable rights[] = {gmVariable(1), gmVariable(0), gmVariable(-1), gmVariable(3),
                                 gmVariable(0.5f)};
    const gmByteCode ops[] = {BC_OP_ADD,  BC_OP_SUB,  BC_OP_MUL, BC_OP_REM, BC_BIT_OR,
                              BC_BIT_XOR, BC_BIT_AND, BC_OP_DIV, BC_OP_LT};
    struct Outcome
    {
        std::string result;
        gmThread::State state;
        std::string atFive;
        std::string atResult;
        std::string accumulated;
    };
    const auto run = [&](const gmVariable& a_element, gmByteCode a_op, const gmVariable& a_r,
                         int a_v, bool a_apart)
    {
        gmTestCode code(m, 4);
        const gmByteCode nop = BC_NOP;
        const auto step = [&](gmByteCode a_code, int a_operand)
        {
            if (a_operand < 0)
            {
                code.Op(a_code);
            }
            else
            {
                code.Op(a_code, a_operand);
            }
            if (a_apart)
            {
                code.Op(nop);
            }
        };
        step(BC_GETLOCAL, 0);
        step(BC_GETLOCAL, 1);
        step(BC_GETIND, -1);
        step(BC_GETLOCAL, 2);
        step(a_op, -1);
        step(BC_SETLOCAL, a_v);
        step(BC_GETLOCAL, 0);
        step(BC_GETLOCAL, 1);
        step(BC_GETLOCAL, a_v);
        step(BC_SETIND, -1);
        // then r = r op v, a statement of two locals that follows at once
        step(BC_GETLOCAL, 2);
        step(BC_GETLOCAL, a_v);
        step(a_op, -1);
        step(BC_SETLOCAL, 2);
        code.Op(BC_GETLOCAL, 2).Name(BC_SETGLOBAL, "acc");
        code.Op(BC_GETLOCAL, a_v).Op(BC_RETV);
        gmVariable table(m->AllocTableObject());
        table.GetTableObjectSafe()->Set(m, gmVariable(5), a_element);
        // v starts as a table: an int result must replace it whole
        gmVariable old(m->AllocTableObject());
        Outcome outcome;
        m->GetGlobals()->Set(m, "acc", gmVariable());
        const gmVariable result =
            Run(code.Build(), {table, gmVariable(5), a_r, old}, &outcome.state);
        outcome.result = Text(result);
        outcome.atFive = Text(table.GetTableObjectSafe()->Get(gmVariable(5)));
        outcome.atResult = Text(table.GetTableObjectSafe()->Get(result));
        outcome.accumulated = Text(m->GetGlobals()->Get(m, "acc"));
        return outcome;
    };
    for (const gmVariable& element : elements)
    {
        for (const gmVariable& r : rights)
        {
            for (gmByteCode op : ops)
            {
                for (int v : {3, 1})
                {
                    const std::string label = Text(element) + " op " + std::to_string(op) + " " +
                                              Text(r) + " into " + std::to_string(v);
                    const Outcome together = run(element, op, r, v, false);
                    const Outcome apart = run(element, op, r, v, true);
                    EXPECT_EQ(apart.result, together.result) << label;
                    EXPECT_EQ(apart.state, together.state) << label;
                    EXPECT_EQ(apart.atFive, together.atFive) << label;
                    EXPECT_EQ(apart.atResult, together.atResult) << label;
                    EXPECT_EQ(apart.accumulated, together.accumulated) << label;
                }
            }
        }
    }
    // worked by hand: 6 + 3 and INT_MAX + 1 (wrapping) land in v and in t[5]
    const Outcome sum = run(gmVariable(6), BC_OP_ADD, gmVariable(3), 3, false);
    EXPECT_EQ("int:9", sum.result);
    EXPECT_EQ("int:9", sum.atFive);
    EXPECT_EQ("int:12", sum.accumulated);
    const Outcome wrapped = run(gmVariable(INT_MAX), BC_OP_ADD, gmVariable(1), 3, false);
    EXPECT_EQ("int:" + std::to_string(INT_MIN), wrapped.atFive);
}

// A comparison of two locals that a branch tests branches as the pushed result would.
TEST_F(gmLocalOperandTest, ComparisonOfTwoLocalsBranchesAsThePushedResultWould)
{
    gmMachine* m = m_machine.get();
    struct BranchCase
    {
        gmVariable a;
        gmByteCode op;
        gmVariable b;
        gmByteCode branch;
        int expected;
    };
    const BranchCase cases[] = {
        {gmVariable(3), BC_OP_LT, gmVariable(4), BC_BRZ, 10},
        {gmVariable(5), BC_OP_LT, gmVariable(4), BC_BRZ, 20},
        {gmVariable(3), BC_OP_LT, gmVariable(4), BC_BRNZ, 20},
        {gmVariable(INT_MIN), BC_OP_GT, gmVariable(INT_MAX), BC_BRNZ, 10},
        {gmVariable(4), BC_OP_EQ, gmVariable(4), BC_BRZ, 10},
        {gmVariable(4), BC_OP_NEQ, gmVariable(4), BC_BRNZ, 10},
        {gmVariable(4.5f), BC_OP_GTE, gmVariable(4), BC_BRZ, 10},
        {gmVariable(), BC_OP_EQ, gmVariable(0), BC_BRZ, 10},
    };
    for (const BranchCase& c : cases)
    {
        gmTestCode code(m, 2);
        // GETLOCAL, GETLOCAL, op, branch, PUSHINT 10, RETV, then the target: PUSHINT 20, RETV
        const int target = 8 + 8 + 4 + (4 + (int)sizeof(gmptr)) + 8 + 4;
        code.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(c.op).Jump(c.branch, target);
        code.Op(BC_PUSHINT, 10).Op(BC_RETV).Op(BC_PUSHINT, 20).Op(BC_RETV);
        gmVariable result = Run(code.Build(), {c.a, c.b});
        // a branch tests the payload (null == 0 keeps the null type, payload 1)
        const bool truth = ThroughGlobals(c.a, c.op, c.b).m_value.m_int != 0;
        EXPECT_EQ(truth == (c.branch == BC_BRNZ) ? 20 : 10, c.expected) << "case as globals";
        EXPECT_EQ(GM_INT, result.m_type);
        EXPECT_EQ(c.expected, result.GetInt())
            << Text(c.a) << " op " << c.op << " " << Text(c.b) << " branch " << c.branch;

        // the same with one operand an element t[5] read by locals
        gmVariable holdsA(m->AllocTableObject());
        gmVariable holdsB(m->AllocTableObject());
        holdsA.GetTableObjectSafe()->Set(m, gmVariable(5), c.a);
        holdsB.GetTableObjectSafe()->Set(m, gmVariable(5), c.b);
        const int elementTarget = target + 8 + 4;
        gmTestCode left(m, 3);
        left.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(BC_GETLOCAL, 2).Op(c.op);
        left.Jump(c.branch, elementTarget);
        left.Op(BC_PUSHINT, 10).Op(BC_RETV).Op(BC_PUSHINT, 20).Op(BC_RETV);
        EXPECT_EQ(c.expected, Run(left.Build(), {holdsA, gmVariable(5), c.b}).GetInt())
            << "element, local: " << Text(c.a) << " op " << c.op << " " << Text(c.b);
        gmTestCode right(m, 3);
        right.Op(BC_GETLOCAL, 2).Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(c.op);
        right.Jump(c.branch, elementTarget);
        right.Op(BC_PUSHINT, 10).Op(BC_RETV).Op(BC_PUSHINT, 20).Op(BC_RETV);
        EXPECT_EQ(c.expected, Run(right.Build(), {holdsB, gmVariable(5), c.a}).GetInt())
            << "value, element: " << Text(c.a) << " op " << c.op << " " << Text(c.b);
    }
}

// t[k] = v then t[k], all three locals, leaves the table as the API's Set leaves it: the
// same value, count and node of every key (so the same iteration order); a null value
// removes the key; a key that is no int takes the general route.
TEST_F(gmLocalOperandTest, TableReadsAndWritesThroughLocalsMatchTheTablesOwnSet)
{
    gmMachine* m = m_machine.get();
    gmTestCode code(m, 3);
    code.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETLOCAL, 2).Op(BC_SETIND);
    code.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(BC_RETV);
    gmFunctionObject* storeThenRead = code.Build();
    gmVariable through(m->AllocTableObject());
    gmVariable reference(m->AllocTableObject());
    struct Store
    {
        gmVariable key;
        gmVariable value;
    };
    // 0, 8, 16 and -8 share a main position while the table is small; 3 is stored, replaced
    // by a string, then removed; -8's removal moves its chain's successor
    const Store stores[] = {
        {gmVariable(0), gmVariable(1)},     {gmVariable(8), gmVariable(2)},
        {gmVariable(16), gmVariable(3)},    {gmVariable(3), gmVariable(4)},
        {gmVariable(-8), gmVariable(5)},    {gmVariable(3), Str("x")},
        {Str("name"), gmVariable(6)},       {gmVariable(1.5f), gmVariable(7)},
        {gmVariable(3), gmVariable()},      {gmVariable(8), gmVariable()},
        {gmVariable(40), gmVariable(2.5f)}, {gmVariable(41), through},
    };
    for (const Store& s : stores)
    {
        gmVariable read = Run(storeThenRead, {through, s.key, s.value});
        reference.GetTableObjectSafe()->Set(m, s.key, s.value);
        EXPECT_EQ(Text(s.value), Text(read)) << "key " << Text(s.key);
        gmTableObject* a = through.GetTableObjectSafe();
        gmTableObject* b = reference.GetTableObjectSafe();
        ASSERT_EQ(b->Count(), a->Count()) << "after key " << Text(s.key);
        ASSERT_EQ(b->GetTableSize(), a->GetTableSize()) << "after key " << Text(s.key);
        for (const Store& other : stores)
        {
            gmTableNode* nodeA = a->GetTableNode(other.key);
            gmTableNode* nodeB = b->GetTableNode(other.key);
            ASSERT_EQ(nodeA == nullptr, nodeB == nullptr) << "key " << Text(other.key);
            if (nodeA)
            {
                EXPECT_EQ(b->GetNodeIndex(nodeB), a->GetNodeIndex(nodeA))
                    << "key " << Text(other.key);
            }
        }
    }
    gmVariable absent = Run(storeThenRead, {through, gmVariable(99), gmVariable()});
    EXPECT_TRUE(absent.IsNull());
}

// New int keys stored through locals take the nodes the table's own Set gives them and leave
// its free cursor where Set leaves it: keys landing on the cursor's node (3, then 2 in a
// fresh four-node table), growth, and keys sharing a main position.
TEST_F(gmLocalOperandTest, NewIntKeysThroughLocalsTakeTheNodesAndCursorOfTheTablesOwnSet)
{
    gmMachine* m = m_machine.get();
    gmTestCode code(m, 3);
    code.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETLOCAL, 2).Op(BC_SETIND);
    code.Op(BC_PUSHNULL).Op(BC_RETV);
    gmFunctionObject* store = code.Build();
    gmVariable through(m->AllocTableObject());
    gmVariable reference(m->AllocTableObject());
    const int keys[] = {3, 2, 1, 0, 4, 5, 6, 7, 8, 12, 20, 9, 10, 11, 13, 14, 15, 16};
    for (int key : keys)
    {
        Run(store, {through, gmVariable(key), gmVariable(key * 10)});
        reference.GetTableObjectSafe()->Set(m, gmVariable(key), gmVariable(key * 10));
        gmTableObject* a = through.GetTableObjectSafe();
        gmTableObject* b = reference.GetTableObjectSafe();
        ASSERT_EQ(b->GetTableSize(), a->GetTableSize()) << "after key " << key;
        EXPECT_EQ(b->GetFirstFreeIndex(), a->GetFirstFreeIndex()) << "after key " << key;
        for (int other : keys)
        {
            gmTableNode* nodeA = a->GetTableNode(gmVariable(other));
            gmTableNode* nodeB = b->GetTableNode(gmVariable(other));
            ASSERT_EQ(nodeA == nullptr, nodeB == nullptr) << "key " << other << " after " << key;
            if (nodeA)
            {
                EXPECT_EQ(b->GetNodeIndex(nodeB), a->GetNodeIndex(nodeA))
                    << "key " << other << " after " << key;
                EXPECT_EQ(other * 10, nodeA->GetValue().GetIntSafe());
            }
        }
    }
}

// Indexing a local that is no table, with an int key in a local, still fails with the
// operator's error text.
TEST_F(gmLocalOperandTest, IndexingALocalIntStillFailsWithTheOperatorsError)
{
    gmMachine* m = m_machine.get();
    gmTestCode read(m, 2);
    read.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND).Op(BC_RETV);
    gmThread::State state = gmThread::RUNNING;
    Run(read.Build(), {gmVariable(5), gmVariable(1)}, &state);
    EXPECT_EQ(gmThread::KILLED, state);
    EXPECT_NE(std::string::npos,
              gmTestLogText(m).find("operator getind undefined for type int and int"))
        << gmTestLogText(m);
    gmTestCode write(m, 3);
    write.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETLOCAL, 2).Op(BC_SETIND);
    write.Op(BC_PUSHINT1).Op(BC_RETV);
    Run(write.Build(), {gmVariable(5), gmVariable(1), gmVariable(2)}, &state);
    EXPECT_EQ(gmThread::KILLED, state);
    EXPECT_NE(std::string::npos, gmTestLogText(m).find("setind failed.")) << gmTestLogText(m);
}
struct LoopCase
{
    const char* script; // leaves n and i
    gmType counterType;
    int counter; // i at the end, when an int
    int n;
};

// Counting loops end with the counter and the work that the loop as written gives, also when
// the counter or the bound stops being an int, the bound changes, or the counter wraps.
TEST_F(gmLocalOperandTest, CountingLoopsRunAsWritten)
{
    gmMachine* m = m_machine.get();
    const LoopCase cases[] = {
        {"for (i = 0; i < 10; i = i + 1) { n = n + 1; }", GM_INT, 10, 10},
        {"for (i = 10; i > 0; i = i - 1) { n = n + i; }", GM_INT, 0, 55},
        {"for (i = 0; i <= 9; i = i + 3) { n = n + i; }", GM_INT, 12, 18},
        {"for (i = 9; i >= 0; i = i - 4) { n = n + i; }", GM_INT, -3, 15},
        {"for (i = 0; i != 7; i = i + 1) { n = n + 1; }", GM_INT, 7, 7},
        {"for (i = 0; i == 0; i = i + 1) { n = n + 1; }", GM_INT, 1, 1},
        {"b = 5; for (i = 0; i < b; i = i + 1) { n = n + i; }", GM_INT, 5, 10},
        {"b = 3; for (i = 0; i < b; i = i + 1) { b = 10; n = n + 1; }", GM_INT, 10, 10},
        {"b = 3; for (i = 0; i < b; i = i + 1) { if (i == 1) { b = 2.5; } n = n + 1; }", GM_INT, 3,
         3},
        {"for (i = 0; i < 10; i = i + 1) { if (i == 4) { i = 8.5; } n = n + 1; }", GM_FLOAT, 0, 6},
        {"for (i = 2147483645; i > 0; i = i + 1) { n = n + 1; }", GM_INT, INT_MIN, 3},
        {"for (i = 0; i < 5; i = i + 1) { } n = i;", GM_INT, 5, 5},
        {"i = 0; while (i < 5) { n = n + 2; i = i + 1; }", GM_INT, 5, 10},
        {"for (i = 0; i < 3; i = i + 1) { for (j = 0; j < i; j = j + 1) { n = n + 1; } }", GM_INT,
         3, 3},
        {"f = function() { k = 0; for (j = 0; j < 4; j = j + 1) { k = k + j; } return k; };"
         " for (i = 0; i < 5; i = i + 1) { n = n + f(); }",
         GM_INT, 5, 30},
        {"g = function(x) { return x + 2; }; for (i = 0; i < 5; i = i + 1) { n = g(n); }", GM_INT,
         5, 10},
        // a + b * k - 1 in a loop, read once and taken again: b a float for one turn, a call
        // whose own a + b * k runs between, and a product that wraps
        {"b = 1; for (i = 0; i < 6; i = i + 1) { c = n + b * 3 - 1; if (i != 2) { n = c; }"
         " else { n = n + 1; } if (i == 1) { b = 2.5; } if (i == 2) { b = 4; } }",
         GM_INT, 6, 38},
        {"g = function(x) { y = 1; y = y + x * 2 + 1; return y; };"
         " for (i = 0; i < 4; i = i + 1) { n = n + i * 2 + 1; n = n + g(i); }",
         GM_INT, 4, 36},
        {"b = 1073741824; for (i = 0; i < 2; i = i + 1) { n = n + b * 4 + 1; }", GM_INT, 2, 2},
        // natives called in the loop: code compiled, run on its own thread and collected
        {"for (i = 0; i < 6; i = i + 1) {"
         " doString(\"k = 0; for (j = 0; j < 3; j = j + 1) { k = k + j * 2 + 1; } global q = k;\");"
         " sysCollectGarbage(true); n = n + q + i * 2 + 1; }",
         GM_INT, 6, 90},
        {"global h = function(x) { if (x > 0) { for (j = 0; j < x; j = j + 1) { }"
         " return h(x - 1) + j; } return 0; }; for (i = 0; i < 4; i = i + 1) { n = n + h(i); }",
         GM_INT, 4, 10},
        {"for (i = 0; i < 4; i = i + 1) { for (j = 0; j < 3; j = j + 1) { n = n + 1; }"
         " for (j = 6; j > 0; j = j - 2) { n = n + 10; } }",
         GM_INT, 4, 132},
    };
    for (const LoopCase& c : cases)
    {
        std::string script = std::string("n = 0; ") + c.script + " global rn = n; global ri = i;";
        // a run stopped by an error must not pass on the globals of the case before
        m->GetGlobals()->Set(m, "rn", gmVariable());
        m->GetGlobals()->Set(m, "ri", gmVariable());
        ASSERT_EQ(0, m->ExecuteString(script.c_str())) << c.script << "\n" << gmTestLogText(m);
        gmVariable n = m->GetGlobals()->Get(m, "rn");
        gmVariable i = m->GetGlobals()->Get(m, "ri");
        EXPECT_EQ(GM_INT, n.m_type) << c.script;
        EXPECT_EQ(c.n, n.GetIntSafe()) << c.script;
        EXPECT_EQ(c.counterType, i.m_type) << c.script;
        if (c.counterType == GM_INT)
        {
            EXPECT_EQ(c.counter, i.GetIntSafe()) << c.script;
        }
        else
        {
            EXPECT_EQ(10.5f, i.GetFloatSafe()) << c.script;
        }
    }
}

// A counting loop whose test leaves by a branch taken when it holds (until i >= 5).
TEST_F(gmLocalOperandTest, CountingLoopLeavingOnATrueTestStopsWhenItHolds)
{
    gmMachine* m = m_machine.get();
    gmTestCode code(m, 0, 2);
    const int pointerOp = 4 + (int)sizeof(gmptr);
    const int test = 24;
    const int exit = test + 8 + 8 + 4 + pointerOp + 28 + 24 + pointerOp;
    code.Op(BC_PUSHINT0).Op(BC_SETLOCAL, 0).Op(BC_PUSHINT0).Op(BC_SETLOCAL, 1);
    ASSERT_EQ(test, code.Here());
    code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT, 5).Op(BC_OP_GTE).Jump(BC_BRNZ, exit);
    code.Op(BC_GETLOCAL, 1).Op(BC_PUSHINT, 3).Op(BC_OP_ADD).Op(BC_SETLOCAL, 1);
    code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT1).Op(BC_OP_ADD).Op(BC_SETLOCAL, 0).Jump(BC_BRA, test);
    ASSERT_EQ(exit, code.Here());
    code.Op(BC_GETLOCAL, 1).Op(BC_RETV);
    gmVariable result = Run(code.Build(), {});
    EXPECT_EQ(GM_INT, result.m_type);
    EXPECT_EQ(15, result.GetIntSafe());
}
// A counting loop stopped by the budget stops at its jump back, with the counter stepped, as
// written: each jump back spends one more than the words it repeats. Here each is 19 words
// back, so 20 each, and the thread is stopped at the jump that takes it below zero.
TEST_F(gmLocalOperandTest, CountingLoopStoppedByTheBudgetStopsAtTheSameJump)
{
    gmMachine* m = m_machine.get();
    for (int budget : {1, 19, 20, 21, 1000, 1019, 1020})
    {
        m->SetThreadInstructionBudget(budget);
        m->GetLog().Reset();
        m->GetGlobals()->Set(m, "g", gmVariable(-1));
        gmTestCode code(m, 0, 1);
        const int pointerOp = 4 + (int)sizeof(gmptr);
        const int test = 12;
        const int exit = test + 8 + 8 + 4 + pointerOp + 8 + pointerOp + 8 + 4 + 4 + 8 + pointerOp;
        code.Op(BC_PUSHINT0).Op(BC_SETLOCAL, 0);
        ASSERT_EQ(test, code.Here());
        code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT, 1000000).Op(BC_OP_LT).Jump(BC_BRZ, exit);
        code.Op(BC_GETLOCAL, 0).Name(BC_SETGLOBAL, "g");
        code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT1).Op(BC_OP_ADD).Op(BC_SETLOCAL, 0);
        const int jump = code.Here();
        code.Jump(BC_BRA, test);
        ASSERT_EQ(exit, code.Here());
        code.Op(BC_GETLOCAL, 0).Op(BC_RETV);
        ASSERT_EQ(20, (jump - test) / 4 + 1);
        gmThread::State state = gmThread::RUNNING;
        Run(code.Build(), {}, &state);
        EXPECT_EQ(gmThread::KILLED, state) << budget;
        // the body ran for 0 .. k - 1 before the k-th jump back, the first to overspend
        EXPECT_EQ(budget / 20, m->GetGlobals()->Get(m, "g").GetIntSafe()) << budget;
        EXPECT_NE(std::string::npos,
                  gmTestLogText(m).find("thread stopped: more than " + std::to_string(budget)))
            << budget << gmTestLogText(m);
    }
    m->SetThreadInstructionBudget(0);
}

struct ExpressionCase
{
    const char* expression; // of a = 5, b = 7, f = 1.5, s = "x", n = null
    const char* expected;   // type and text of the result
};

// Expressions of locals and constants give the result as written: operand order, wrapping,
// and the general operators where one side is no int.
TEST_F(gmLocalOperandTest, ExpressionsOfLocalsGiveTheWrittenResult)
{
    gmMachine* m = m_machine.get();
    const ExpressionCase cases[] = {
        {"a + b * 2 - 1", "int:18"},
        {"b - a * 2", "int:-3"},
        {"a * 2 - 3", "int:7"},
        {"a * 2 - 1 * b", "int:3"},
        {"(a * 2) * (b - 1)", "int:60"},
        {"2147483647 + a * 1 + 1", "int:-2147483643"},
        {"b * b * b * b * b * b * b * b * b * b * b * b", "int:956385313"},
        {"f + a * 2", "float:11.5"},
        {"s + a * 2", "string:x10"},
        {"n + a * 2", "null:null"},
        {"a * 2 + f", "float:11.5"},
        // a local scaled by a constant, then one more constant operator
        {"a + b * 2 - 1", "int:18"},
        {"a - b * 3 + 100", "int:84"},
        {"(a + b * 2) & 7", "int:3"},
        {"(a + b * 2) % 0", "int:19"},
        {"a + b * 2 + 2147483647", "int:-2147483630"},
        {"a + b * 2 - 1.5", "float:17.5"},
        {"a + b * 2 - 1 - 1", "int:17"},
    };
    for (const ExpressionCase& c : cases)
    {
        std::string script = std::string("a = 5; b = 7; f = 1.5; s = \"x\"; n = null; r = ") +
                             c.expression + "; global result = r;";
        ASSERT_EQ(0, m->ExecuteString(script.c_str())) << c.expression << "\n" << gmTestLogText(m);
        EXPECT_EQ(c.expected, Text(m->GetGlobals()->Get(m, "result"))) << c.expression;
    }
}
struct ScaledCase
{
    gmVariable a;
    gmVariable b;
    int k;
    gmByteCode inner; // b inner k
    gmByteCode outer; // a outer (b inner k)
};

// "a outer b inner k" with a and b locals (as in s + i * 2) gives what the same values read
// from globals give: pushed, stored at once into a local that held a table, and cut off by
// the end of the code after each of its instructions (then null).
TEST_F(gmLocalOperandTest, LocalWithAScaledLocalGivesWhatGlobalsGive)
{
    gmMachine* m = m_machine.get();
    const ScaledCase cases[] = {
        {gmVariable(5), gmVariable(7), 2, BC_OP_MUL, BC_OP_ADD},
        {gmVariable(INT_MAX), gmVariable(1), 1, BC_OP_ADD, BC_OP_ADD},
        {gmVariable(INT_MIN), gmVariable(65536), 65536, BC_OP_MUL, BC_OP_SUB},
        {gmVariable(9), gmVariable(INT_MIN), -1, BC_OP_REM, BC_OP_SUB},
        {gmVariable(9), gmVariable(7), 0, BC_OP_REM, BC_OP_MUL},
        {gmVariable(-7), gmVariable(12), 5, BC_BIT_AND, BC_OP_REM},
        {gmVariable(6), gmVariable(5), 3, BC_BIT_OR, BC_BIT_XOR},
        {gmVariable(6), gmVariable(5), 3, BC_BIT_XOR, BC_BIT_AND},
        {gmVariable(6), gmVariable(5), 3, BC_OP_SUB, BC_BIT_OR},
        {gmVariable(6), gmVariable(5), 1, BC_OP_MUL, BC_OP_REM},
        // operators and operands the combined step leaves to the general route
        {gmVariable(6), gmVariable(5), 2, BC_OP_DIV, BC_OP_ADD},
        {gmVariable(6), gmVariable(5), 2, BC_OP_MUL, BC_OP_LT},
        {gmVariable(6), gmVariable(5), 2, BC_BIT_SHL, BC_OP_ADD},
        {gmVariable(6), gmVariable(5), 2, BC_OP_MUL, BC_BIT_SHR},
        {gmVariable(6), gmVariable(2.5f), 2, BC_OP_MUL, BC_OP_ADD},
        {gmVariable(2.5f), gmVariable(5), 2, BC_OP_MUL, BC_OP_ADD},
        {Str("x"), gmVariable(5), 2, BC_OP_MUL, BC_OP_ADD},
        {gmVariable(), gmVariable(5), 2, BC_OP_MUL, BC_OP_ADD},
    };
    for (const ScaledCase& c : cases)
    {
        auto pushConstant = [&c](gmTestCode& a_code) -> gmTestCode&
        {
            if (c.k == 0 || c.k == 1)
            {
                return a_code.Op(c.k == 0 ? BC_PUSHINT0 : BC_PUSHINT1);
            }
            return a_code.Op(BC_PUSHINT, c.k);
        };
        const std::string label = Text(c.a) + " " + std::to_string(c.outer) + " " + Text(c.b) +
                                  " " + std::to_string(c.inner) + " " + std::to_string(c.k);
        m->GetGlobals()->Set(m, "a", c.a);
        m->GetGlobals()->Set(m, "b", c.b);
        gmTestCode globals(m);
        pushConstant(globals.Name(BC_GETGLOBAL, "a").Name(BC_GETGLOBAL, "b"));
        globals.Op(c.inner).Op(c.outer).Op(BC_RETV);
        const std::string expected = Text(Run(globals.Build(), {}));

        gmTestCode pushed(m, 2);
        pushConstant(pushed.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1));
        pushed.Op(c.inner).Op(c.outer).Op(BC_RETV);
        EXPECT_EQ(expected, Text(Run(pushed.Build(), {c.a, c.b}))) << "pushed: " << label;

        gmTestCode stored(m, 3);
        pushConstant(stored.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1));
        stored.Op(c.inner).Op(c.outer).Op(BC_SETLOCAL, 2).Op(BC_GETLOCAL, 2).Op(BC_RETV);
        gmVariable table(m->AllocTableObject());
        EXPECT_EQ(expected, Text(Run(stored.Build(), {c.a, c.b, table}))) << "stored: " << label;

        for (int length = 2; length <= 4; ++length)
        {
            gmTestCode cut(m, 2);
            cut.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1);
            if (length >= 3)
            {
                pushConstant(cut);
            }
            if (length >= 4)
            {
                cut.Op(c.inner);
            }
            gmThread::State state = gmThread::RUNNING;
            EXPECT_EQ("null:null", Text(Run(cut.Build(), {c.a, c.b}, &state)))
                << "cut after " << length << ": " << label;
            EXPECT_EQ(gmThread::KILLED, state) << "cut after " << length << ": " << label;
        }
    }
}
// A method called on a table in a local (o.f()) finds the same member and gets the same this
// as through a global, and fails with the same text where there is nothing to call.
TEST_F(gmLocalOperandTest, MethodCallsOnALocalTableGiveWhatAGlobalTableGives)
{
    const char* const calls[] = {
        "o = { v = 4, f = function(a) { return .v + a; } }; r = o.f(3);",
        "o = { v = 4, f = function() { .v = .v + 1; return this; } }; r = o.f().v;",
        "o = {}; r = o.f();",
        "o = 5; r = o.f();",
        "o = null; r = o.f();",
    };
    for (const char* call : calls)
    {
        // the same script with o as a global: every "o" in it read through the globals
        const std::string scripts[2] = {std::string(call) + " global result = r;",
                                        std::string("global o; ") + call + " global result = r;"};
        std::string texts[2];
        std::string errors[2];
        for (int i = 0; i < 2; ++i)
        {
            gmTestMachine machine;
            gmMachine* m = machine.get();
            m->ExecuteString(scripts[i].c_str());
            texts[i] = Text(m->GetGlobals()->Get(m, "result"));
            const std::string log = gmTestLogText(m);
            errors[i] = log.substr(0, log.find('\n')); // the error, without the source line
        }
        EXPECT_EQ(texts[1], texts[0]) << call;
        EXPECT_EQ(errors[1], errors[0]) << call;
    }
}
// A method calling another through this (this.g()) finds the member and passes this as a call
// through the table's global does, and fails with the same text where there is nothing to call.
TEST_F(gmLocalOperandTest, MethodCallsOnThisGiveWhatCallsThroughAGlobalGive)
{
    struct ThisCase
    {
        const char* table; // the members besides f, which calls g through X
        const char* expected;
    };
    const ThisCase cases[] = {
        {"v = 4, g = function(a) { return .v + a; }", "int:7"},
        {"v = 4, g = function(a) { return this == o; }", "int:1"},
        {"v = 4", "null:null"},
        {"v = 4, g = 5", "null:null"},
    };
    for (const ThisCase& c : cases)
    {
        std::string texts[2];
        std::string errors[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string call = i == 0 ? "this.g(3)" : "o.g(3)";
            const std::string script = std::string("global o = { ") + c.table +
                                       ", f = function() { return " + call +
                                       "; } }; global result = o.f();";
            gmTestMachine machine;
            gmMachine* m = machine.get();
            m->ExecuteString(script.c_str());
            texts[i] = Text(m->GetGlobals()->Get(m, "result"));
            const std::string log = gmTestLogText(m);
            errors[i] = log.substr(0, log.find('\n')); // the error, without the source line
        }
        EXPECT_EQ(texts[1], texts[0]) << c.table;
        EXPECT_EQ(errors[1], errors[0]) << c.table;
        EXPECT_EQ(c.expected, texts[0]) << c.table;
    }
}
// Code cut off inside a run of instructions that a local would be taken with still runs what
// is there, then returns null at the end.
TEST_F(gmLocalOperandTest, RunsCutOffByTheEndOfTheCodeReturnNull)
{
    gmMachine* m = m_machine.get();
    gmVariable table(m->AllocTableObject());
    table.GetTableObjectSafe()->Set(m, gmVariable(1), gmVariable(7));
    struct CutCase
    {
        const char* name;
        gmFunctionObject* function;
    };
    gmTestCode step(m, 2);
    step.Op(BC_GETLOCAL, 1).Op(BC_PUSHINT1).Op(BC_OP_ADD).Op(BC_SETLOCAL, 1);
    gmTestCode constant(m, 2);
    constant.Op(BC_GETLOCAL, 1).Op(BC_PUSHINT, 4).Op(BC_OP_LT);
    gmTestCode read(m, 2);
    read.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETIND);
    gmTestCode write(m, 2);
    write.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_GETLOCAL, 1).Op(BC_SETIND);
    gmTestCode method(m, 2);
    method.Op(BC_GETLOCAL, 0).Op(BC_DUP).Name(BC_GETDOT, "f");
    const CutCase cases[] = {
        {"step", step.Build()},   {"constant", constant.Build()}, {"read", read.Build()},
        {"write", write.Build()}, {"method", method.Build()},
    };
    for (const CutCase& c : cases)
    {
        gmThread::State state = gmThread::RUNNING;
        gmVariable result = Run(c.function, {table, gmVariable(1)}, &state);
        EXPECT_EQ(gmThread::KILLED, state) << c.name;
        EXPECT_TRUE(result.IsNull()) << c.name << " gave " << Text(result);
    }
    // the write ran before the end
    EXPECT_EQ(1, table.GetTableObjectSafe()->Get(gmVariable(1)).GetIntSafe());
}
} // namespace
