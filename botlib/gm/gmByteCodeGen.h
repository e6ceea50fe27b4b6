// The emitter: writes instructions into a growing stream and tracks the stack depth in
// emission order; the deepest point becomes the function's maximum stack size.
#ifndef GMBYTECODEGEN_H
#define GMBYTECODEGEN_H

#include "gmByteCode.h"
#include "gmFunctionObject.h"
#include "gmStream.h"

#include <vector>

typedef void (*gmEmitCallback)(int a_address, void* a_context);

class gmByteCodeGen : public gmStreamBufferDynamic
{
  public:
    explicit gmByteCodeGen(void* a_context = nullptr);

    void Reset(void* a_context);
    bool Emit(gmByteCode a_instruction);
    bool Emit(gmByteCode a_instruction, unsigned int a_operand);
    bool EmitPtr(gmByteCode a_instruction, long long a_operand);
    // Reserves n bytes for an instruction written later; returns the position before them.
    unsigned int Skip(unsigned int a_n, unsigned char a_value = 0);
    void AdjustStack(gmByteCode a_instruction);

    gmEmitCallback m_emitCallback;
    int m_tos;
    int m_maxTos;
    void* m_context;

  private:
    void BeginInstruction(gmByteCode a_instruction);
};

// Tracked change of stack depth per opcode.
int gmByteCodeStackChange(gmByteCode a_instruction);

// Sorts a function's line records by address and keeps only the first of each run of a line.
void gmSortDebugLines(std::vector<gmLineInfo>& a_lines);

#endif
