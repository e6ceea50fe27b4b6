// Built-in operators of the null, int, float, string, table and function types, and the
// by-reference defaults of user types. Int arithmetic wraps (computed unsigned) and shifts
// take the low 5 bits of their count, so no operand pair is undefined behaviour.
#include "gmOperators.h"

#include "gmMachineLibs.h"
#include "gmThread.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <cstdio>
#include <string>
#include <strings.h>

namespace
{
// Indexed by gmOperator, so the order must follow that enum. gmGetOperator searches the same table
// for the way back.
const char* const s_operatorNames[O_MAXOPERATORS] = {
    "getdot", "setdot", "getind", "setind", "add",    "sub",       "mul",        "div",    "mod",
    "inc",    "dec",    "bitor",  "bitxor", "bitand", "shiftleft", "shiftright", "bitinv", "lt",
    "gt",     "lte",    "gte",    "eq",     "neq",    "neg",       "pos",        "not",    "bool"};

// Signed overflow would be undefined, unsigned wraps: INT_MAX + 1 gives INT_MIN.
int WrapAdd(int a_a, int a_b)
{
    return (int)((gmuint32)a_a + (gmuint32)a_b);
}
int WrapSub(int a_a, int a_b)
{
    return (int)((gmuint32)a_a - (gmuint32)a_b);
}
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
int WrapMul(int a_a, int a_b)
{
    return (int)((gmuint32)a_a * (gmuint32)a_b);
}

// Comparisons come through here too, so their 0 or 1 also carries operand a's type.
void SetIntResult(gmVariable* a_operands, int a_value)
{
    // the int operators keep operand a's type (null + 5 stays typed null)
    gmType type = a_operands[0].m_type;
    a_operands[0].SetInt(a_value);
    a_operands[0].m_type = type;
}

// Defines one two-operand int operator. Both values are read as m_int without a look at their
// type, and copied to locals before the result overwrites slot 0, where every operator here leaves
// its answer.
#define GM_INT_BINARY(NAME, EXPR)                                                                  \
    int NAME(gmThread*, gmVariable* a_operands)                                                    \
    {                                                                                              \
        const int a = a_operands[0].m_value.m_int;                                                 \
        const int b = a_operands[1].m_value.m_int;                                                 \
        (void)a;                                                                                   \
        (void)b;                                                                                   \
        SetIntResult(a_operands, (EXPR));                                                          \
        return GM_OK;                                                                              \
    }

// The one-operand form; it touches slot 0 only.
#define GM_INT_UNARY(NAME, EXPR)                                                                   \
    int NAME(gmThread*, gmVariable* a_operands)                                                    \
    {                                                                                              \
        const int a = a_operands[0].m_value.m_int;                                                 \
        SetIntResult(a_operands, (EXPR));                                                          \
        return GM_OK;                                                                              \
    }

// The sign follows the dividend, as in C++: -7 and 3 give -1. A zero divisor returns the dividend,
// so 7 and 0 give 7 instead of a trap.
int IntRemainder(int a_a, int a_b)
{
    if (a_b == 0)
    {
        return a_a;
    }
    // INT_MIN % -1 overflows in C++ and can trap, although each remainder by -1 is 0.
    if (a_b == -1)
    {
        return 0;
    }
    return a_a % a_b;
}

// Fills in the sign bits by hand, so the result does not hang on how the compiler shifts negative
// ints. For -8 and 1, the unsigned shift gives 0x7ffffffc, the mask adds 0x80000000, and
// 0xfffffffc is -4.
int ShiftRightArithmetic(int a_a, int a_count)
{
    int count = a_count & 31;
    gmuint32 bits = (gmuint32)a_a >> count;
    if (a_a < 0 && count > 0)
    {
        bits |= ~(0xffffffffu >> count);
    }
    return (int)bits;
}
} // namespace

// The comparisons turn a bool into 1 or 0. Left shift goes through unsigned, so bits pushed out
// are dropped, and a count of 33 acts as 1. Negating INT_MIN wraps back to INT_MIN.
GM_INT_BINARY(gmIntOpAdd, WrapAdd(a, b))
GM_INT_BINARY(gmIntOpSub, WrapSub(a, b))
GM_INT_BINARY(gmIntOpMul, WrapMul(a, b))
GM_INT_BINARY(gmIntOpRem, IntRemainder(a, b))
GM_INT_BINARY(gmIntOpBitOr, a | b)
GM_INT_BINARY(gmIntOpBitXor, a ^ b)
GM_INT_BINARY(gmIntOpBitAnd, a& b)
GM_INT_BINARY(gmIntOpBitShiftLeft, (int)((gmuint32)a << (b & 31)))
GM_INT_BINARY(gmIntOpBitShiftRight, ShiftRightArithmetic(a, b))
GM_INT_BINARY(gmIntOpLT, a < b)
GM_INT_BINARY(gmIntOpGT, a > b)
GM_INT_BINARY(gmIntOpLTE, a <= b)
GM_INT_BINARY(gmIntOpGTE, a >= b)
GM_INT_BINARY(gmIntOpEQ, a == b)
GM_INT_BINARY(gmIntOpNEQ, a != b)
GM_INT_UNARY(gmIntOpInc, WrapAdd(a, 1))
GM_INT_UNARY(gmIntOpDec, WrapSub(a, 1))
GM_INT_UNARY(gmIntOpBitInv, ~a)
GM_INT_UNARY(gmIntOpNeg, WrapSub(0, a))
GM_INT_UNARY(gmIntOpNOT, a == 0)

int gmIntOpDiv(gmThread*, gmVariable* a_operands)
{
    // Dividing two ints gives a float, so 7 / 2 is 3.5 and not 3. A zero divisor needs no check,
    // since IEEE division yields infinity, or NaN for 0 / 0. Ints beyond 2^24 may be rounded on
    // the way: 16777217 becomes 16777216.
    float a = (float)a_operands[0].m_value.m_int;
    float b = (float)a_operands[1].m_value.m_int;
    a_operands[0].SetFloat(a / b);
    return GM_OK;
}

// Leaves the operand in place with its type and value.
int gmIntOpPos(gmThread*, gmVariable*)
{
    return GM_OK;
}

namespace
{
// Lets the float operators take mixed operands: 1 + 0.5 reads the int 1 as 1.0. Whatever is not a
// float is read through m_int.
float FloatOf(const gmVariable& a_value)
{
    return a_value.m_type == GM_FLOAT ? a_value.m_value.m_float : (float)a_value.m_value.m_int;
}

// The result is a float whichever operand was one. b is loaded for the one-operand forms too,
// which then ignore it.
#define GM_FLOAT_ARITH(NAME, EXPR)                                                                 \
    int NAME(gmThread*, gmVariable* a_operands)                                                    \
    {                                                                                              \
        const float a = FloatOf(a_operands[0]);                                                    \
        const float b = FloatOf(a_operands[1]);                                                    \
        (void)b;                                                                                   \
        a_operands[0].SetFloat(EXPR);                                                              \
        return GM_OK;                                                                              \
    }

// The answer is an int, 1 or 0, unlike that of the arithmetic form. With a NaN on either side each
// comparison gives 0, except != which gives 1.
#define GM_FLOAT_COMPARE(NAME, EXPR)                                                               \
    int NAME(gmThread*, gmVariable* a_operands)                                                    \
    {                                                                                              \
        const float a = FloatOf(a_operands[0]);                                                    \
        const float b = FloatOf(a_operands[1]);                                                    \
        a_operands[0].SetInt((EXPR) ? 1 : 0);                                                      \
        return GM_OK;                                                                              \
    }
} // namespace

// fmodf keeps the dividend's sign, so -7.5 and 2 give -1.5; a zero divisor gives NaN.
GM_FLOAT_ARITH(gmFloatOpAdd, a + b)
GM_FLOAT_ARITH(gmFloatOpSub, a - b)
GM_FLOAT_ARITH(gmFloatOpMul, a* b)
GM_FLOAT_ARITH(gmFloatOpDiv, a / b)
GM_FLOAT_ARITH(gmFloatOpRem, fmodf(a, b))
GM_FLOAT_ARITH(gmFloatOpInc, a + 1.0f)
GM_FLOAT_ARITH(gmFloatOpDec, a - 1.0f)
GM_FLOAT_ARITH(gmFloatOpNeg, -a)
GM_FLOAT_COMPARE(gmFloatOpLT, a < b)
GM_FLOAT_COMPARE(gmFloatOpGT, a > b)
GM_FLOAT_COMPARE(gmFloatOpLTE, a <= b)
GM_FLOAT_COMPARE(gmFloatOpGTE, a >= b)
GM_FLOAT_COMPARE(gmFloatOpEQ, a == b)
GM_FLOAT_COMPARE(gmFloatOpNEQ, a != b)

int gmFloatOpPos(gmThread*, gmVariable*)
{
    return GM_OK;
}

// Gives 1 for 0.0 and -0.0, and 0 for anything else, NaN included.
int gmFloatOpNOT(gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(FloatOf(a_operands[0]) == 0.0f ? 1 : 0);
    return GM_OK;
}

namespace
{
// The text of an operand: a string's own text, anything else formatted into 64 bytes.
const char* OperandText(gmThread* a_thread, const gmVariable& a_value, char* a_buffer)
{
    // The result may point into a_buffer, so the buffer must outlive its use. Callers with two
    // operands need two buffers, or the second text would overwrite the first.
    return a_value.AsString(a_thread->GetMachine(), a_buffer, 64);
}

// Orders by text even when an operand is a number: 10 sorts before "9", because '1' is below '9'.
// strcmp compares byte by byte and stops at the first zero byte. The order is known before slot 0
// is overwritten.
#define GM_STRING_COMPARE(NAME, EXPR)                                                              \
    int NAME(gmThread* a_thread, gmVariable* a_operands)                                           \
    {                                                                                              \
        char bufferA[64];                                                                          \
        char bufferB[64];                                                                          \
        int order = strcmp(OperandText(a_thread, a_operands[0], bufferA),                          \
                           OperandText(a_thread, a_operands[1], bufferB));                         \
        a_operands[0].SetInt((EXPR) ? 1 : 0);                                                      \
        return GM_OK;                                                                              \
    }
} // namespace

namespace
{
// One side of a string join: its text, length and intern hash.
struct gmJoinPart
{
    // Not owned: it points into an interned string or into the caller's buffer, and is good only
    // as long as that is.
    const char* m_text;
    int m_length;
    // Must be the hash of exactly m_length bytes of m_text, because the hash of the joined text is
    // computed from it.
    gmuint32 m_hash;
};

// "%d" without the formatter: digits written backwards from the buffer's end.
const char* FormatInt(int a_value, char* a_buffer, int a_size)
{
    // Returns a pointer somewhere inside the buffer, not its start. A 32-bit int needs up to 12
    // bytes: sign, ten digits and the terminator.
    char* p = a_buffer + a_size - 1;
    *p = '\0';
    // Negating as unsigned also covers INT_MIN, whose magnitude 2147483648 does not fit an int.
    gmuint32 magnitude = a_value < 0 ? 0u - (gmuint32)a_value : (gmuint32)a_value;
    // The body runs at least once, so 0 comes out as "0".
    do
    {
        *--p = (char)('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude);
    if (a_value < 0)
    {
        *--p = '-';
    }
    return p;
}

// A string gives its own text and known hash, so a long text is neither measured nor
// hashed again; anything else is its text form (at most 63 characters).
gmJoinPart JoinPart(gmThread* a_thread, const gmVariable& a_value, char* a_buffer)
{
    if (const gmStringObject* string = a_value.GetStringObjectSafe())
    {
        // A string object without text falls through to the general path below.
        if (string->GetString())
        {
            return {string->GetString(), string->GetLength(), string->GetHash()};
        }
    }
    const char* text = nullptr;
    int length = 0;
    if (a_value.IsInt())
    {
        // the digits end at the buffer's last byte: their length needs no measuring
        text = FormatInt(a_value.m_value.m_int, a_buffer, 64);
        // For 42 the text starts at offset 61, and 63 - 61 = 2.
        length = (int)(a_buffer + 63 - text);
    }
    else
    {
        text = OperandText(a_thread, a_value, a_buffer);
        length = (int)strlen(text);
    }
    // A formatted text has no stored hash, so it is computed here with the function whose results
    // the join can combine.
    return {text, length, gmStringHash32(text, length)};
}
} // namespace

// Either operand may be something other than a string: "n" + 5 gives "n5". The two buffers back
// the parts' texts until the joined string has been made.
int gmStringOpAdd(gmThread* a_thread, gmVariable* a_operands)
{
    char bufferA[64];
    char bufferB[64];
    const gmJoinPart a = JoinPart(a_thread, a_operands[0], bufferA);
    const gmJoinPart b = JoinPart(a_thread, a_operands[1], bufferB);
    // Added as size_t, since two int lengths could overflow an int. The strict bound keeps the
    // joined length below INT_MAX, so adding a terminator still fits an int.
    if ((size_t)a.m_length + (size_t)b.m_length >= (size_t)INT_MAX)
    {
        throw std::bad_alloc(); // beyond any block size: heap exhaustion
    }
    // interned straight from the two parts: no joined copy to build, hash and free
    gmStringObject* result = a_thread->GetMachine()->AllocJoinedStringObject(
        a.m_text, a.m_length, b.m_text, b.m_length,
        gmStringHash32OfJoin(a.m_hash, b.m_hash, b.m_length));
    a_operands[0].SetString(result);
    return GM_OK;
}

// Joins a_count values from left to right into one string. Only the final text is interned, where
// a chain of gmStringOpAdd would make a string object at each step.
gmStringObject* gmJoinStrings(gmThread* a_thread, const gmVariable* a_parts, int a_count)
{
    // A run is short: its text is built on the stack unless it grows long.
    char local[256];
    std::string grown;
    char* text = local;
    size_t capacity = sizeof(local);
    size_t length = 0;
    // Hash and length grow together: after each turn, hash is the join of all parts so far,
    // starting from 0 for no text.
    gmuint32 hash = 0;
    for (int i = 0; i < a_count; ++i)
    {
        // One buffer per turn is enough, because the part is copied out before the next one is
        // formatted.
        char buffer[64];
        const gmJoinPart part = JoinPart(a_thread, a_parts[i], buffer);
        if (length + (size_t)part.m_length >= (size_t)INT_MAX)
        {
            throw std::bad_alloc(); // beyond any block size: heap exhaustion
        }
        // No terminator is stored, as the length is passed along, so a text of exactly 256 bytes
        // still fits the local array.
        if (length + (size_t)part.m_length > capacity)
        {
            // Only the first spill copies from the local array; later ones find the text in grown
            // already, and resize keeps it.
            if (text == local)
            {
                grown.assign(local, length);
            }
            // Twice the needed size, so a long run is not copied again for each part. With 200
            // bytes held and 100 to come, grown becomes 600 bytes.
            grown.resize((length + (size_t)part.m_length) * 2);
            // resize may move the storage, so text must be taken afresh each time.
            text = &grown[0];
            capacity = grown.size();
        }
        memcpy(text + length, part.m_text, (size_t)part.m_length);
        length += (size_t)part.m_length;
        hash = gmStringHash32OfJoin(hash, part.m_hash, part.m_length);
    }
    // The whole text goes in as the left part with nothing on the right, and the folded hash
    // already covers it.
    return a_thread->GetMachine()->AllocJoinedStringObject(text, (int)length, "", 0, hash);
}

// strcmp promises only the sign of its result, so these test against 0 and not against 1 or -1.
GM_STRING_COMPARE(gmStringOpLT, order < 0)
GM_STRING_COMPARE(gmStringOpGT, order > 0)
GM_STRING_COMPARE(gmStringOpLTE, order <= 0)
GM_STRING_COMPARE(gmStringOpGTE, order >= 0)

int gmStringOpEQ(gmThread* a_thread, gmVariable* a_operands)
{
    // Strings are interned, one object per text, so equal references mean equal text and nothing
    // has to be compared byte by byte.
    if (a_operands[0].IsString() && a_operands[1].IsString())
    {
        a_operands[0].SetInt(a_operands[0].m_value.m_ref == a_operands[1].m_value.m_ref);
        return GM_OK;
    }
    // With a non-string on one side the texts decide: 5 == "5" gives 1.
    char bufferA[64];
    char bufferB[64];
    int order = strcmp(OperandText(a_thread, a_operands[0], bufferA),
                       OperandText(a_thread, a_operands[1], bufferB));
    a_operands[0].SetInt(order == 0);
    return GM_OK;
}

// Lets gmStringOpEQ leave its 0 or 1 in slot 0 and flips it there, so the two cannot disagree.
int gmStringOpNEQ(gmThread* a_thread, gmVariable* a_operands)
{
    gmStringOpEQ(a_thread, a_operands);
    a_operands[0].SetInt(a_operands[0].m_value.m_int == 0);
    return GM_OK;
}

int gmStringOpNOT(gmThread*, gmVariable* a_operands)
{
    // A string counts as true whatever its text.
    a_operands[0].SetInt(0);
    return GM_OK;
}

// Slot 0 holds the table and slot 1 the key; the value found replaces the table. If slot 0 is no
// table, the answer is null and not an error.
int gmTableGetDot(gmThread*, gmVariable* a_operands)
{
    gmTableObject* table = a_operands[0].GetTableObjectSafe();
    a_operands[0] = table ? table->Get(a_operands[1]) : gmVariable::s_null;
    return GM_OK;
}

int gmTableSetDot(gmThread* a_thread, gmVariable* a_operands)
{
    if (gmTableObject* table = a_operands[0].GetTableObjectSafe())
    {
        // Slots 1 and 2 go to Set in the opposite order from gmTableSetInd: the two forms lay out
        // their operands differently, so neither function can stand in for the other.
        table->Set(a_thread->GetMachine(), a_operands[2], a_operands[1]);
    }
    return GM_OK;
}

int gmTableGetInd(gmThread* a_thread, gmVariable* a_operands)
{
    return gmTableGetDot(a_thread, a_operands);
}

// As with gmTableSetDot, a store into something that is no table is dropped and GM_OK still
// returned.
int gmTableSetInd(gmThread* a_thread, gmVariable* a_operands)
{
    if (gmTableObject* table = a_operands[0].GetTableObjectSafe())
    {
        table->Set(a_thread->GetMachine(), a_operands[1], a_operands[2]);
    }
    return GM_OK;
}

// Compares identity, not content: two tables with the same entries are unequal. The type is
// checked too, since values of different types may hold the same m_ref bits.
int gmRefOpEQ(gmThread*, gmVariable* a_operands)
{
    bool same = a_operands[0].m_type == a_operands[1].m_type &&
                a_operands[0].m_value.m_ref == a_operands[1].m_value.m_ref;
    a_operands[0].SetInt(same ? 1 : 0);
    return GM_OK;
}

// Flips the 0 or 1 that gmRefOpEQ left in slot 0.
int gmRefOpNEQ(gmThread* a_thread, gmVariable* a_operands)
{
    gmRefOpEQ(a_thread, a_operands);
    a_operands[0].SetInt(a_operands[0].m_value.m_int == 0);
    return GM_OK;
}

// Only null gives 1; a table, function or user object counts as true whatever it holds.
int gmRefOpNOT(gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(a_operands[0].IsNull() ? 1 : 0);
    return GM_OK;
}

const char* gmGetOperatorName(int a_operator)
{
    // Also covers O_MAXOPERATORS, which gmGetOperator returns for an unknown name.
    if (a_operator < 0 || a_operator >= O_MAXOPERATORS)
    {
        return "undefined";
    }
    return s_operatorNames[a_operator];
}

// Ignores case, so "Add" finds "add". An unknown name gives O_MAXOPERATORS, one past the last
// valid index, so test for it before using the result as an index.
gmOperator gmGetOperator(const char* a_name)
{
    for (int op = 0; op < O_MAXOPERATORS; ++op)
    {
        if (strcasecmp(s_operatorNames[op], a_name) == 0)
        {
            return (gmOperator)op;
        }
    }
    return O_MAXOPERATORS;
}

// a_operators must have room for O_MAXOPERATORS entries, and all of them are overwritten.
// Operators of a type's own therefore have to be set after this call.
void gmInitUserTypeOperators(gmOperatorFunction* a_operators)
{
    for (int op = 0; op < O_MAXOPERATORS; ++op)
    {
        a_operators[op] = nullptr;
    }
    a_operators[O_EQ] = gmRefOpEQ;
    a_operators[O_NEQ] = gmRefOpNEQ;
    a_operators[O_NOT] = gmRefOpNOT;
}

// Clears the whole table first, so an operator the type lacks reads as null and not as a leftover.
void gmInitBasicType(int a_type, gmOperatorFunction* a_operators)
{
    for (int op = 0; op < O_MAXOPERATORS; ++op)
    {
        a_operators[op] = nullptr;
    }
    switch (a_type)
    {
    case GM_INT:
        a_operators[O_ADD] = gmIntOpAdd;
        a_operators[O_SUB] = gmIntOpSub;
        a_operators[O_MUL] = gmIntOpMul;
        a_operators[O_DIV] = gmIntOpDiv;
        a_operators[O_REM] = gmIntOpRem;
        a_operators[O_INC] = gmIntOpInc;
        a_operators[O_DEC] = gmIntOpDec;
        a_operators[O_BIT_OR] = gmIntOpBitOr;
        a_operators[O_BIT_XOR] = gmIntOpBitXor;
        a_operators[O_BIT_AND] = gmIntOpBitAnd;
        a_operators[O_BIT_SHIFTLEFT] = gmIntOpBitShiftLeft;
        a_operators[O_BIT_SHIFTRIGHT] = gmIntOpBitShiftRight;
        a_operators[O_BIT_INV] = gmIntOpBitInv;
        a_operators[O_LT] = gmIntOpLT;
        a_operators[O_GT] = gmIntOpGT;
        a_operators[O_LTE] = gmIntOpLTE;
        a_operators[O_GTE] = gmIntOpGTE;
        a_operators[O_EQ] = gmIntOpEQ;
        a_operators[O_NEQ] = gmIntOpNEQ;
        a_operators[O_NEG] = gmIntOpNeg;
        a_operators[O_POS] = gmIntOpPos;
        a_operators[O_NOT] = gmIntOpNOT;
        break;
    // The bit operators stay null: floats have none.
    case GM_FLOAT:
        a_operators[O_ADD] = gmFloatOpAdd;
        a_operators[O_SUB] = gmFloatOpSub;
        a_operators[O_MUL] = gmFloatOpMul;
        a_operators[O_DIV] = gmFloatOpDiv;
        a_operators[O_REM] = gmFloatOpRem;
        a_operators[O_INC] = gmFloatOpInc;
        a_operators[O_DEC] = gmFloatOpDec;
        a_operators[O_LT] = gmFloatOpLT;
        a_operators[O_GT] = gmFloatOpGT;
        a_operators[O_LTE] = gmFloatOpLTE;
        a_operators[O_GTE] = gmFloatOpGTE;
        a_operators[O_EQ] = gmFloatOpEQ;
        a_operators[O_NEQ] = gmFloatOpNEQ;
        a_operators[O_NEG] = gmFloatOpNeg;
        a_operators[O_POS] = gmFloatOpPos;
        a_operators[O_NOT] = gmFloatOpNOT;
        break;
    // Of the arithmetic operators strings have only add, which joins.
    case GM_STRING:
        a_operators[O_ADD] = gmStringOpAdd;
        a_operators[O_LT] = gmStringOpLT;
        a_operators[O_GT] = gmStringOpGT;
        a_operators[O_LTE] = gmStringOpLTE;
        a_operators[O_GTE] = gmStringOpGTE;
        a_operators[O_EQ] = gmStringOpEQ;
        a_operators[O_NEQ] = gmStringOpNEQ;
        a_operators[O_NOT] = gmStringOpNOT;
        break;
    case GM_TABLE:
        a_operators[O_GETDOT] = gmTableGetDot;
        a_operators[O_SETDOT] = gmTableSetDot;
        a_operators[O_GETIND] = gmTableGetInd;
        a_operators[O_SETIND] = gmTableSetInd;
        a_operators[O_EQ] = gmRefOpEQ;
        a_operators[O_NEQ] = gmRefOpNEQ;
        a_operators[O_NOT] = gmRefOpNOT;
        break;
    case GM_NULL:
    case GM_FUNCTION:
        a_operators[O_EQ] = gmRefOpEQ;
        a_operators[O_NEQ] = gmRefOpNEQ;
        a_operators[O_NOT] = gmRefOpNOT;
        break;
    // A type not listed keeps an all-null table, without the reference defaults that
    // gmInitUserTypeOperators sets.
    default:
        break;
    }
}

// Builds a fresh table and compares it entry by entry, so one replaced, added or removed function
// is enough for false. For a type gmInitBasicType does not list, only an all-null table matches.
bool gmHasBasicTypeOperators(int a_type, const gmOperatorFunction* a_operators)
{
    gmOperatorFunction basic[O_MAXOPERATORS];
    gmInitBasicType(a_type, basic);
    for (int op = 0; op < O_MAXOPERATORS; ++op)
    {
        if (a_operators[op] != basic[op])
        {
            return false;
        }
    }
    return true;
}
