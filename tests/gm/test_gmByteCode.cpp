// Emitter and streams: encodings, tracked depth, reserved branches, growth, line tables.
#include "gmByteCodeGen.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks the byte code emitter and the streams under it by comparing exact bytes, stack depths,
// capacities and flags. The emitter writes through the same stream interface the stream tests use,
// so Bytes can copy its output for comparison. Reserving a branch and seeking back to fill it in
// depends on Seek returning the position it left.
std::vector<unsigned char> Bytes(const gmStreamBufferDynamic& a_stream)
{
    const unsigned char* data = reinterpret_cast<const unsigned char*>(a_stream.GetData());
    return std::vector<unsigned char>(data, data + a_stream.GetSize());
}

TEST(gmByteCodeGen, PushIntIsOpcodeAndOperandLittleEndian)
{
    gmByteCodeGen gen;
    EXPECT_TRUE(gen.Emit(BC_PUSHINT, 5));
    // Four bytes of opcode come first, then the four bytes of the operand, lowest byte first.
    EXPECT_EQ((std::vector<unsigned char>{0x2B, 0, 0, 0, 5, 0, 0, 0}), Bytes(gen));
    EXPECT_EQ(1, gen.m_tos);
    EXPECT_EQ(1, gen.m_maxTos);
}

TEST(gmByteCodeGen, BranchHasA64BitOperand)
{
    gmByteCodeGen gen;
    gen.EmitPtr(BC_BRA, 0x20);
    // A branch takes 12 bytes, four for the opcode and eight for the target, and that is the size
    // to reserve for one.
    EXPECT_EQ((std::vector<unsigned char>{0x1C, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}), Bytes(gen));
}

TEST(gmByteCodeGen, UnaryOperatorsKeepTheDepthAndBinaryOnesLowerIt)
{
    const gmByteCode unary[] = {BC_OP_NEG, BC_OP_POS, BC_OP_NOT, BC_BIT_INV, BC_OP_INC, BC_OP_DEC};
    gmByteCodeGen gen;
    gen.Emit(BC_PUSHINT1);
    gen.Emit(BC_PUSHINT1);
    for (gmByteCode op : unary)
    {
        gen.Emit(op);
        EXPECT_EQ(2, gen.m_tos);
    }
    // Adding takes two values and leaves one, so the depth falls to 1 while the recorded maximum
    // stays at 2.
    gen.Emit(BC_OP_ADD);
    EXPECT_EQ(1, gen.m_tos);
    EXPECT_EQ(2, gen.m_maxTos);
}

TEST(gmByteCodeGen, ReservedBranchIsWrittenOverLater)
{
    gmByteCodeGen gen;
    gen.Emit(BC_PUSHINT1);
    // The hole starts at 4, behind the first push. The two instructions after it end at 24, which
    // is the target filled in below.
    unsigned int reserved = gen.Skip(12, 0);
    gen.Emit(BC_PUSHINT0);
    gen.Emit(BC_POP);
    unsigned int size = gen.GetSize();
    int tos = gen.m_tos;
    // Seek hands back the old position, here the end of the code, so it serves both as the branch
    // target and as the place to return to.
    unsigned int end = gen.Seek(reserved);
    EXPECT_EQ(size, end);
    gen.EmitPtr(BC_BRZ, end);
    EXPECT_EQ(size, gen.GetSize());
    // The branch takes its condition off the stack when it is written, not when its space is
    // reserved.
    EXPECT_EQ(tos - 1, gen.m_tos);
    gen.Seek(end);
    std::vector<unsigned char> bytes = Bytes(gen);
    EXPECT_EQ(BC_BRZ, bytes[4]);
    // Checks the lowest byte of the target, enough for 24.
    EXPECT_EQ(end, bytes[8]);
}

TEST(gmStreamBufferDynamic, CapacityDoublesAndSeekStaysInside)
{
    gmStreamBufferDynamic stream;
    unsigned int word = 0;
    stream.Write(&word, 4);
    EXPECT_EQ(8u, stream.GetCapacity());
    stream.Write(&word, 4);
    EXPECT_EQ(8u, stream.GetCapacity());
    // Twelve bytes no longer fit in 8, so the capacity doubles to 16; the loop below reaches 24
    // bytes and doubles it to 32.
    stream.Write(&word, 4);
    EXPECT_EQ(16u, stream.GetCapacity());
    for (int i = 0; i < 3; ++i)
    {
        stream.Write(&word, 4);
    }
    EXPECT_EQ(32u, stream.GetCapacity());
    EXPECT_EQ(24u, stream.Seek(24)); // to the end
    // One past the end is refused with ~0u and the position stays at 24, while the end itself is a
    // valid place to seek to.
    EXPECT_EQ(~0u, stream.Seek(25));
    EXPECT_EQ(24u, stream.Tell());
    EXPECT_EQ(118u, stream.m_flags);

    unsigned char buffer[8];
    stream.Seek(20);
    // Four bytes remain between 20 and 24, so a read of 8 is cut short and sets the end mark.
    EXPECT_EQ(4u, stream.Read(buffer, 8));
    EXPECT_TRUE(stream.m_flags & gmStream::F_EOS);
}

// A stream nothing was written to holds no memory: a read gives 0 bytes and the end mark.
TEST(gmStreamBufferDynamic, ReadOfANeverWrittenStreamIsAShortReadOfNothing)
{
    gmStreamBufferDynamic stream;
    unsigned char buffer[4] = {7, 7, 7, 7};
    EXPECT_EQ(0u, stream.Read(buffer, 4));
    EXPECT_TRUE(stream.m_flags & gmStream::F_EOS);
    EXPECT_EQ(0u, stream.Tell());
    // The caller's buffer must be left untouched.
    EXPECT_EQ(7, buffer[0]);
}

// Writing nothing to a stream that holds no memory writes nothing and takes none.
TEST(gmStreamBufferDynamic, EmptyWriteToANeverWrittenStreamIsNothing)
{
    gmStreamBufferDynamic stream;
    const unsigned char byte = 5;
    EXPECT_EQ(0u, stream.Write(&byte, 0));
    EXPECT_EQ(0u, stream.GetSize());
    EXPECT_EQ(0u, stream.Tell());
    // The empty write must not spoil the stream for a real one.
    EXPECT_EQ(1u, stream.Write(&byte, 1));
    EXPECT_EQ((std::vector<unsigned char>{5}), Bytes(stream));
}

TEST(gmStreamBufferStatic, ReadsAndRefusesWrites)
{
    const char data[] = "abcdef";
    gmStreamBufferStatic stream(data, 6);
    EXPECT_EQ(114u, stream.m_flags);
    // Zeroed, so the three bytes read are followed by a terminator for the text compare.
    char buffer[4] = {};
    EXPECT_EQ(3u, stream.Read(buffer, 3));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(0u, stream.Write("x", 1));
    EXPECT_TRUE(stream.m_flags & gmStream::F_ERROR);
    gmStreamBufferStatic empty;
    EXPECT_EQ(0u, empty.m_flags);
}

TEST(gmByteCodeGen, LineTablesSortByAddressAndKeepTheFirstOfEachRun)
{
    std::vector<gmLineInfo> lines = {{0, 3}, {12, 3}, {40, 4}, {24, 3}};
    gmSortDebugLines(lines);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0, lines[0].m_address);
    EXPECT_EQ(3, lines[0].m_lineNumber);
    EXPECT_EQ(40, lines[1].m_address);
    EXPECT_EQ(4, lines[1].m_lineNumber);
}
} // namespace
