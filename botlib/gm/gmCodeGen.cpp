/*
 * Turns a parsed script tree into byte code and passes each finished function to a set of hooks,
 * which store it in the virtual machine. Lock walks the tree through Generate, which dispatches by
 * node type to generators that append to the current function's code. Nested functions get their
 * own FunctionState on a stack, so an inner body can be built while the outer one waits. Forward
 * jumps are reserved or chained first and filled in once their target is known. The generator is
 * one shared instance, and a Lock needs an Unlock before the next compilation.
 */
#include "gmCodeGen.h"

#include "gmLog.h"
#include "gmMachine.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The line of the last BC_LINE emitted: one value for the whole process, shared by every
// function and compilation and never reset, so a script whose first line is the line last
// marked starts without a BC_LINE.
int s_lastLineEmitted = 0;

// A name known in one function. m_symbol points at the text in the code tree and is not copied, so
// the tree must outlive the compilation; the hidden locals __t0 and __t1 use literals instead.
struct Variable
{
    // Slot among the function's locals, or -1 for a name that has never been local. Once given, a
    // slot stays with the name even if its type changes later.
    int m_offset;
    gmCodeTreeVariableType m_type;
    const char* m_symbol;
};

// What is gathered for one function while its body is generated. The objects are reset and reused
// by later functions at the same nesting depth.
struct FunctionState
{
    const char* m_debugName = nullptr;
    std::vector<Variable> m_variables;
    // Both the count and the next free slot. Parameters are declared first and share the
    // numbering, so (a, b) takes 0 and 1 and the next local gets 2.
    int m_numLocals = 0;
    gmByteCodeGen m_byteCode;
    // Source line of the node being generated, which the emit callback stamps on the addresses it
    // records.
    int m_currentLine = 1;
    std::vector<gmLineInfo> m_lineInfo;

    void Reset(bool a_debug);
    int SetVariableType(const char* a_name, gmCodeTreeVariableType a_type);
    // Local index; -1 for a global or member, -2 (type global) for an unknown name.
    int GetVariableOffset(const char* a_name, gmCodeTreeVariableType& a_type) const;
};

// Emit callback for debug code; a_context is the FunctionState given to the byte code generator in
// Reset. An entry equal to the last one is dropped. Branches are filled in after later code has
// been emitted, so addresses can arrive out of order, and FinishFunction sorts the list.
void gmLineNumberCallback(int a_address, void* a_context)
{
    FunctionState* state = static_cast<FunctionState*>(a_context);
    if (!state->m_lineInfo.empty() && state->m_lineInfo.back().m_address == a_address &&
        state->m_lineInfo.back().m_lineNumber == state->m_currentLine)
    {
        return;
    }
    state->m_lineInfo.push_back({a_address, state->m_currentLine});
}

void FunctionState::Reset(bool a_debug)
{
    m_debugName = nullptr;
    m_variables.clear();
    m_numLocals = 0;
    m_currentLine = 1;
    m_byteCode.Reset(this);
    m_byteCode.m_emitCallback = a_debug ? gmLineNumberCallback : nullptr;
    m_lineInfo.clear();
}

// Declares a name or changes the type of a known one, and returns its stored offset. A repeated
// local gets its earlier slot back and not a new one, which GenerateFunction relies on to notice
// duplicate parameters.
int FunctionState::SetVariableType(const char* a_name, gmCodeTreeVariableType a_type)
{
    for (Variable& variable : m_variables)
    {
        if (strcmp(variable.m_symbol, a_name) == 0)
        {
            variable.m_type = a_type;
            // A name first declared global has offset -1 and takes a slot here when it becomes
            // local. One that already has a slot keeps it, so code emitted earlier still addresses
            // the right local.
            if (a_type == CTVT_LOCAL && variable.m_offset < 0)
            {
                variable.m_offset = m_numLocals++;
            }
            return variable.m_offset;
        }
    }
    int offset = (a_type == CTVT_LOCAL) ? m_numLocals++ : -1;
    m_variables.push_back({offset, a_type, a_name});
    return offset;
}

int FunctionState::GetVariableOffset(const char* a_name, gmCodeTreeVariableType& a_type) const
{
    for (const Variable& variable : m_variables)
    {
        if (strcmp(variable.m_symbol, a_name) == 0)
        {
            a_type = variable.m_type;
            // The type decides, not the stored offset: a name that held slot 2 and was then
            // declared global reports -1, so later code uses the global and not the old slot.
            return variable.m_type == CTVT_LOCAL ? variable.m_offset : -1;
        }
    }
    a_type = CTVT_GLOBAL;
    return -2;
}

// Heads of two linked chains of unfinished jumps, held as indices into m_patches; -1 is an empty
// chain.
struct LoopInfo
{
    int m_breaks;
    int m_continues;
};

// One jump whose target is still open. m_address is the place of the target operand, not of the
// opcode, and m_next is the index of the jump added before it, or -1 at the end of the chain.
struct Patch
{
    unsigned int m_address;
    int m_next;
};

class gmCodeGenPrivate : public gmCodeGen
{
  public:
    void FreeMemory() override;
    int Lock(const gmCodeTreeNode* a_codeTree, gmCodeGenHooks* a_hooks, bool a_debug,
             gmLog* a_log) override;
    int Unlock() override;

  private:
    gmByteCodeGen& Code() { return m_currentFunction->m_byteCode; }
    void EnterFunction();
    void LeaveFunction();
    // Returns false in every case so that a generator can log and give up in one statement. The
    // text goes through "%s", so a percent sign in a script name is not taken as a format. Without
    // a log the failure is still reported by the result.
    bool Fail(const std::string& a_message)
    {
        if (m_log)
        {
            m_log->LogEntry("%s", a_message.c_str());
        }
        return false;
    }
    static std::string Format(const char* a_format, int a_line, const char* a_text = nullptr);

    // Twelve bytes make one branch: the opcode and its 8-byte target. The returned address is the
    // start of the gap, which WriteBranch needs later.
    unsigned int Reserve() { return Code().Skip(12, 0); }
    // Writes a branch into a reserved place and returns to the end of the code.
    void WriteBranch(unsigned int a_at, gmByteCode a_op, unsigned int a_target)
    {
        unsigned int end = Code().Seek(a_at);
        Code().EmitPtr(a_op, a_target);
        Code().Seek(end);
    }
    void OpenLoop();
    void CloseLoop(unsigned int a_breakAddress, unsigned int a_continueAddress);
    void WritePatches(int a_head, unsigned int a_target);

    bool Generate(const gmCodeTreeNode* a_node, bool a_siblings = true);
    bool GenerateNode(const gmCodeTreeNode* a_node);
    bool GenerateStatement(const gmCodeTreeNode* a_node);
    bool GenerateExpression(const gmCodeTreeNode* a_node);
    bool GenerateOperation(const gmCodeTreeNode* a_node);
    bool EmitArithmetic(int a_op, int a_line);
    bool EmitShift(int a_op, int a_line);
    bool EmitComparison(int a_op, int a_line);
    bool EmitBitwise(int a_op, int a_line);
    bool GenerateFunction(const gmCodeTreeNode* a_node);
    bool GenerateCall(const gmCodeTreeNode* a_node);
    bool GenerateSwitch(const gmCodeTreeNode* a_node);
    bool GenerateIncDec(const gmCodeTreeNode* a_node);
    bool ReadName(const gmCodeTreeNode* a_identifier);
    bool StoreName(const gmCodeTreeNode* a_identifier);
    void FinishFunction(gmFunctionInfo& a_info);

    // Limits nested Generate calls, not the length of a script: siblings are handled in a loop at
    // one level. Call number 2001 in a nest fails with an error.
    static const int kMaxGenerateDepth = 2000;
    int m_generateDepth = 0;
    // Set by Lock and still set when Lock returns; Unlock clears it.
    bool m_locked = false;
    // A flag of 0 or 1, not a count, since generation stops at the first error.
    int m_errors = 0;
    gmLog* m_log = nullptr;
    gmCodeGenHooks* m_hooks = nullptr;
    bool m_debug = false;
    // Index of the innermost open loop in m_loopStack. With -1 there is no loop, and break and
    // continue are refused.
    int m_currentLoop = -1;
    FunctionState* m_currentFunction = nullptr;
    // Index of the function in use within m_functionStack, -1 outside a compilation. It can be
    // lower than the last index because states are kept after use.
    int m_functionDepth = -1;
    // Generators hold a reference to the current byte code while nested functions are built. The
    // unique_ptr keeps each state at its address when this vector grows, so those references stay
    // valid.
    std::vector<std::unique_ptr<FunctionState>> m_functionStack;
    std::vector<LoopInfo> m_loopStack;
    // Shared by the open loops. Closing a loop does not remove its entries, so the indices kept by
    // outer chains stay correct.
    std::vector<Patch> m_patches;
    // symbol arrays handed to the hooks, kept until the function is added
    std::vector<const char*> m_symbols;
};

// a_format must take the line as %d and, when a_text is given, a %s after it. Text beyond 511
// characters is cut off by snprintf.
std::string gmCodeGenPrivate::Format(const char* a_format, int a_line, const char* a_text)
{
    char buffer[512];
    if (a_text)
    {
        snprintf(buffer, sizeof(buffer), a_format, a_line, a_text);
    }
    else
    {
        snprintf(buffer, sizeof(buffer), a_format, a_line);
    }
    return buffer;
}

// Makes a fresh function current, reusing a state left at this depth if there is one. From here
// Code() refers to the new function, so whatever belongs in the enclosing one must be emitted
// before this call.
void gmCodeGenPrivate::EnterFunction()
{
    ++m_functionDepth;
    if ((int)m_functionStack.size() <= m_functionDepth)
    {
        m_functionStack.emplace_back(new FunctionState());
    }
    m_currentFunction = m_functionStack[(size_t)m_functionDepth].get();
    m_currentFunction->Reset(m_debug);
}

// Clears the state and makes the enclosing function current again. Pointers that FinishFunction
// put into a gmFunctionInfo lead into this state, so AddFunction has to come first.
void gmCodeGenPrivate::LeaveFunction()
{
    m_currentFunction->Reset(false);
    --m_functionDepth;
    m_currentFunction =
        m_functionDepth >= 0 ? m_functionStack[(size_t)m_functionDepth].get() : nullptr;
}

void gmCodeGenPrivate::OpenLoop()
{
    m_loopStack.push_back({-1, -1});
    m_currentLoop = (int)m_loopStack.size() - 1;
}

// Follows a chain from its newest jump to -1 and writes the target into each. The opcodes are
// already in place, so only the operand is written, and the position goes back to the end each
// time.
void gmCodeGenPrivate::WritePatches(int a_head, unsigned int a_target)
{
    gmptr target = a_target;
    for (int index = a_head; index >= 0; index = m_patches[(size_t)index].m_next)
    {
        unsigned int end = Code().Seek(m_patches[(size_t)index].m_address);
        Code().Write(&target, sizeof(target));
        Code().Seek(end);
    }
}

// Fills in the loop's waiting jumps and returns to the enclosing loop. With the last loop closed
// the size is 0 and m_currentLoop becomes -1.
void gmCodeGenPrivate::CloseLoop(unsigned int a_breakAddress, unsigned int a_continueAddress)
{
    LoopInfo loop = m_loopStack.back();
    WritePatches(loop.m_breaks, a_breakAddress);
    WritePatches(loop.m_continues, a_continueAddress);
    m_loopStack.pop_back();
    m_currentLoop = (int)m_loopStack.size() - 1;
}

// Describes the current function for the hooks. Nothing is copied here except the symbol pointers:
// the info borrows the byte code and line list of the state and the m_symbols array, which the
// next finished function overwrites.
void gmCodeGenPrivate::FinishFunction(gmFunctionInfo& a_info)
{
    FunctionState* state = m_currentFunction;
    // Every slot gets an entry, empty by default, so that a slot number can index the array
    // directly. Names that never became local have offset -1 and are passed over below.
    m_symbols.assign((size_t)state->m_numLocals, "");
    for (const Variable& variable : state->m_variables)
    {
        if (variable.m_offset >= 0 && variable.m_offset < state->m_numLocals)
        {
            m_symbols[(size_t)variable.m_offset] = variable.m_symbol;
        }
    }
    gmSortDebugLines(state->m_lineInfo);
    a_info.m_byteCode = state->m_byteCode.GetData();
    a_info.m_byteCodeLength = (int)state->m_byteCode.Tell();
    a_info.m_maxStackSize = state->m_byteCode.m_maxTos;
    a_info.m_symbols = (m_debug && !m_symbols.empty()) ? m_symbols.data() : nullptr;
    a_info.m_lineInfoCount = m_debug ? (int)state->m_lineInfo.size() : 0;
    a_info.m_lineInfo = m_debug && !state->m_lineInfo.empty() ? state->m_lineInfo.data() : nullptr;
}

// Compiles a tree into a root function named __main plus the functions nested in it. Returns 0 on
// success and 1 on failure or when already locked. After a compilation, failed or not, the caller
// must call Unlock before the next one.
int gmCodeGenPrivate::Lock(const gmCodeTreeNode* a_codeTree, gmCodeGenHooks* a_hooks, bool a_debug,
                           gmLog* a_log)
{
    if (m_locked)
    {
        // The compilation in progress is left alone: its state is untouched, and the hooks of this
        // call get neither Begin nor End.
        return 1;
    }
    m_errors = 0;
    m_locked = true;
    m_log = a_log;
    m_hooks = a_hooks;
    m_debug = a_debug;
    m_currentLoop = -1;
    m_currentFunction = nullptr;
    m_functionDepth = -1;
    m_generateDepth = 0;
    m_loopStack.clear();
    m_patches.clear();

    // Begin and End are paired on success and on failure. gmHooks switches garbage collection off
    // in the first and restores it in the second, so a return between them would leave collection
    // off.
    m_hooks->Begin(m_debug);
    EnterFunction();
    // A null tree succeeds too and gives a root function whose code is just BC_RET.
    if (Generate(a_codeTree))
    {
        Code().Emit(BC_RET);
        gmFunctionInfo info;
        info.m_id = m_hooks->GetFunctionId();
        info.m_root = true;
        info.m_numParams = 0;
        info.m_numLocals = m_currentFunction->m_numLocals;
        info.m_debugName = "__main";
        FinishFunction(info);
        if (!m_hooks->AddFunction(info))
        {
            m_errors = 1;
        }
    }
    else
    {
        m_errors = 1;
    }
    LeaveFunction();
    m_hooks->End(m_errors);
    return m_errors;
}

// Drops the log and hooks of the finished compilation and allows the next Lock. The function
// states stay allocated for reuse; FreeMemory releases them.
int gmCodeGenPrivate::Unlock()
{
    m_locked = false;
    m_errors = 0;
    m_log = nullptr;
    m_hooks = nullptr;
    m_debug = false;
    m_loopStack.clear();
    m_patches.clear();
    return 0;
}

// Does nothing while locked, because the states and chains may still be in use.
void gmCodeGenPrivate::FreeMemory()
{
    if (m_locked)
    {
        return;
    }
    m_loopStack.clear();
    m_loopStack.shrink_to_fit();
    m_patches.clear();
    m_patches.shrink_to_fit();
    m_functionStack.clear();
    m_symbols.clear();
    m_symbols.shrink_to_fit();
}

// Generates a node and, with a_siblings, the rest of its list; a null node succeeds and emits
// nothing. Callers pass false when they walk the list themselves, as GenerateCall does to count
// arguments: following siblings there would emit the later arguments again.
bool gmCodeGenPrivate::Generate(const gmCodeTreeNode* a_node, bool a_siblings)
{
    // Left-associative chains (a + b + c ..., a.b.c ...) parse without nesting but
    // generate recursively: bound the depth rather than exhaust the native stack.
    struct DepthGuard
    {
        explicit DepthGuard(int& a_depth) : m_depth(a_depth) { ++m_depth; }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    } guard(m_generateDepth);
    if (m_generateDepth > kMaxGenerateDepth)
    {
        return Fail(
            Format("error (%d) expression too deeply nested", a_node ? a_node->m_lineNumber : 0));
    }
    for (; a_node; a_node = a_siblings ? a_node->m_sibling : nullptr)
    {
        m_currentFunction->m_currentLine = a_node->m_lineNumber;
        // A block has no code of its own and gets no BC_LINE; the statements in it mark their own
        // lines.
        bool compound = a_node->m_type == CTNT_STATEMENT && a_node->m_subType == CTNST_COMPOUND;
        if (m_debug && !compound && a_node->m_lineNumber != s_lastLineEmitted)
        {
            Code().Emit(BC_LINE);
            s_lastLineEmitted = a_node->m_lineNumber;
        }
        if (!GenerateNode(a_node))
        {
            return false;
        }
        // The flag marks a value that nothing will take, for example the one value a call leaves.
        // Dropping it keeps the stack level between statements.
        if (a_node->m_flags & CTN_POP)
        {
            Code().Emit(BC_POP);
        }
    }
    return true;
}

bool gmCodeGenPrivate::GenerateNode(const gmCodeTreeNode* a_node)
{
    switch (a_node->m_type)
    {
    case CTNT_DECLARATION:
        // A declaration emits no code. It records the type of the name, which changes how reads
        // and writes after it in this function are generated.
        if (a_node->m_subType == CTNDT_VARIABLE && a_node->m_children[0])
        {
            m_currentFunction->SetVariableType(a_node->m_children[0]->m_data.m_string,
                                               (gmCodeTreeVariableType)a_node->m_subTypeType);
            return true;
        }
        return false;
    case CTNT_STATEMENT:
        return GenerateStatement(a_node);
    case CTNT_EXPRESSION:
        return GenerateExpression(a_node);
    default:
        return false;
    }
}

bool gmCodeGenPrivate::GenerateStatement(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    const gmCodeTreeNode* const* child = a_node->m_children;
    switch (a_node->m_subType)
    {
    case CTNST_COMPOUND:
        // Here the siblings are wanted: the child is the first statement of the block. An empty
        // block has a null child and succeeds.
        return Generate(child[0]);
    case CTNST_RETURN:
        if (child[0])
        {
            if (!Generate(child[0], false))
            {
                return false;
            }
            code.Emit(BC_RETV);
        }
        else
        {
            code.Emit(BC_RET);
        }
        return true;
    case CTNST_IF:
    {
        if (!Generate(child[0], false))
        {
            return false;
        }
        // Room for the jump taken when the condition is zero; its target is not known until the
        // body has been generated.
        unsigned int branchA = Reserve();
        if (!Generate(child[1], false))
        {
            return false;
        }
        if (child[2] == nullptr)
        {
            // Generating the body moved the current line on. It is set back so that the debug
            // entry for the branch names the line of the if.
            m_currentFunction->m_currentLine = a_node->m_lineNumber;
            WriteBranch(branchA, BC_BRZ, code.Tell());
            return true;
        }
        unsigned int branchB = Reserve();
        if (!Generate(child[2], false))
        {
            return false;
        }
        m_currentFunction->m_currentLine = a_node->m_lineNumber;
        // The else part starts right behind branchB. With branchA at 100 and a body of 20 bytes,
        // branchB is at 132 and a zero condition jumps to 144; the body itself ends in branchB,
        // which skips the else part.
        WriteBranch(branchA, BC_BRZ, branchB + 12);
        WriteBranch(branchB, BC_BRA, code.Tell());
        return true;
    }
    case CTNST_WHILE:
    {
        OpenLoop();
        // Both the jump at the bottom and a continue come back here, so the condition is tested
        // again before each pass.
        unsigned int continueAddress = code.Tell();
        if (!Generate(child[0], false))
        {
            return false;
        }
        unsigned int exit = Reserve();
        if (!Generate(child[1], false))
        {
            return false;
        }
        code.EmitPtr(BC_BRA, continueAddress);
        unsigned int end = code.Tell();
        WriteBranch(exit, BC_BRZ, end);
        CloseLoop(end, continueAddress);
        return true;
    }
    case CTNST_DOWHILE:
    {
        OpenLoop();
        unsigned int start = code.Tell();
        if (!Generate(child[1], false))
        {
            return false;
        }
        // The body is child[1] and comes first, the condition is child[0]. A continue must still
        // test the condition, so its address is taken here and not at the start of the body.
        unsigned int continueAddress = code.Tell();
        if (!Generate(child[0], false))
        {
            return false;
        }
        code.EmitPtr(BC_BRNZ, start);
        CloseLoop(code.Tell(), continueAddress);
        return true;
    }
    case CTNST_FOR:
    {
        if (child[0] && !Generate(child[0], false))
        {
            return false;
        }
        // The initialiser is already emitted and lies before start, so it runs once.
        OpenLoop();
        unsigned int start = code.Tell();
        unsigned int exit = 0;
        // Without a condition no exit branch is reserved, and the loop does not end at its top;
        // break jumps past it.
        if (child[1])
        {
            if (!Generate(child[1], false))
            {
                return false;
            }
            exit = Reserve();
        }
        if (!Generate(child[3], false))
        {
            return false;
        }
        // A continue lands on the step expression, or on the jump back if there is none. Sending
        // it to start would skip the step.
        unsigned int continueAddress = code.Tell();
        if (child[2] && !Generate(child[2], false))
        {
            return false;
        }
        code.EmitPtr(BC_BRA, start);
        unsigned int end = code.Tell();
        if (child[1])
        {
            WriteBranch(exit, BC_BRZ, end);
        }
        CloseLoop(end, continueAddress);
        return true;
    }
    case CTNST_FOREACH:
    {
        if (!Generate(child[0], false))
        {
            return false;
        }
        OpenLoop();
        // The value of child[0] and this integer stay on the stack for the whole loop.
        // continueAddress is taken after the push, so later passes do not push again.
        code.Emit(BC_PUSHINT, (unsigned int)-2);
        unsigned int continueAddress = code.Tell();
        // Without a key variable the key goes into a hidden local. Loops of this kind in one
        // function share the slot, since SetVariableType finds the name again.
        const char* keyName = child[2] ? child[2]->m_data.m_string : "__t1";
        int key = m_currentFunction->SetVariableType(keyName, CTVT_LOCAL);
        int value = m_currentFunction->SetVariableType(child[1]->m_data.m_string, CTVT_LOCAL);
        // Both slots travel in one operand, key in the upper 16 bits and value in the lower: key 3
        // and value 4 give 0x00030004. Slot numbers therefore have to fit 16 bits.
        code.Emit(BC_FOREACH,
                  ((unsigned int)(key & 0xffff) << 16) | (unsigned int)(value & 0xffff));
        unsigned int exit = Reserve();
        if (!Generate(child[3], false))
        {
            return false;
        }
        code.EmitPtr(BC_BRA, continueAddress);
        unsigned int end = code.Tell();
        // end is the address of the BC_POP2, so the normal exit and a break both remove the two
        // loop values.
        WriteBranch(exit, BC_BRZ, end);
        code.Emit(BC_POP2);
        CloseLoop(end, continueAddress);
        return true;
    }
    case CTNST_BREAK:
    case CTNST_CONTINUE:
    {
        bool isBreak = a_node->m_subType == CTNST_BREAK;
        if (m_currentLoop < 0)
        {
            return Fail(Format(isBreak ? "error (%d) illegal break statement"
                                       : "error (%d) illegal continue statement",
                               a_node->m_lineNumber));
        }
        // The opcode can be emitted now, and the 8-byte target stays open until CloseLoop. The new
        // patch goes to the front of the chain: two breaks at indices 0 and 1 leave the head at 1,
        // whose m_next is 0, whose m_next is -1.
        code.Emit(BC_BRA);
        unsigned int operand = code.Skip(8, 0);
        LoopInfo& loop = m_loopStack[(size_t)m_currentLoop];
        int& head = isBreak ? loop.m_breaks : loop.m_continues;
        m_patches.push_back({operand, head});
        head = (int)m_patches.size() - 1;
        return true;
    }
    case CTNST_FORK:
    {
        int local = -1;
        if (child[1])
        {
            local = m_currentFunction->SetVariableType(child[1]->m_data.m_string, CTVT_LOCAL);
        }
        // The code splits here. One path runs straight on into the body, the other jumps behind
        // it, and each has a value to take off the stack, which is why the store or pop is emitted
        // twice.
        unsigned int fork = Reserve();
        if (local >= 0)
        {
            code.Emit(BC_SETLOCAL, (unsigned int)local);
        }
        else
        {
            code.Emit(BC_POP);
        }
        if (!Generate(child[0], false))
        {
            return false;
        }
        // Ends the forked path. Without it the body would run on into the statements that follow
        // the fork.
        code.Emit(BC_RET);
        WriteBranch(fork, BC_FORK, code.Tell());
        if (local >= 0)
        {
            code.Emit(BC_SETLOCAL, (unsigned int)local);
        }
        else
        {
            code.Emit(BC_POP);
        }
        return true;
    }
    case CTNST_SWITCH:
        return GenerateSwitch(a_node);
    default:
        return false;
    }
}

// The switch value stays on the stack while the labels are tested in order. Labels without a body
// wait in pending and share the next body, so with case 1 and case 2 before one body both branches
// lead to it. A body does not fall into the next: it ends with a jump to the end.
bool gmCodeGenPrivate::GenerateSwitch(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    if (!Generate(a_node->m_children[0], false))
    {
        return false;
    }
    std::vector<unsigned int> pending;
    std::vector<unsigned int> endJumps;
    const gmCodeTreeNode* defaultNode = nullptr;
    for (const gmCodeTreeNode* entry = a_node->m_children[1]; entry; entry = entry->m_sibling)
    {
        if (defaultNode)
        {
            return Fail("cannot have case after default");
        }
        if (entry->m_subType == CTNST_DEFAULT)
        {
            if (entry->m_children[0] == nullptr)
            {
                return Fail("default missing statement body");
            }
            defaultNode = entry;
            continue;
        }
        if (entry->m_subType != CTNST_CASE)
        {
            return false;
        }
        // The comparison uses up its operands, so it works on a copy and the value is left for the
        // next label.
        code.Emit(BC_DUP);
        if (!Generate(entry->m_children[0], false))
        {
            return false;
        }
        code.Emit(BC_OP_EQ);
        pending.push_back(Reserve());
        if (entry->m_children[1] == nullptr)
        {
            continue;
        }
        // Stands between the tests and the body, and is reached when none of the waiting labels
        // matched.
        unsigned int skip = Reserve();
        unsigned int bodyStart = code.Tell();
        if (!Generate(entry->m_children[1], false))
        {
            return false;
        }
        unsigned int endJump = Reserve();
        endJumps.push_back(endJump);
        for (unsigned int label : pending)
        {
            WriteBranch(label, BC_BRNZ, bodyStart);
        }
        pending.clear();
        // Goes past the body and its end jump to the next test: with endJump at 200 that is 212.
        WriteBranch(skip, BC_BRA, endJump + 12);
    }
    // Labels left without a body leave the switch when they match. They are reserved
    // here so that they can jump to the end like the bodies' end jumps.
    std::vector<unsigned int> labelsToEnd = pending;
    // Reached by falling out of the last failed test, so the default body needs no branch of its
    // own.
    if (defaultNode && !Generate(defaultNode->m_children[0], false))
    {
        return false;
    }
    unsigned int end = code.Tell();
    for (unsigned int jump : endJumps)
    {
        WriteBranch(jump, BC_BRA, end);
    }
    for (unsigned int label : labelsToEnd)
    {
        WriteBranch(label, BC_BRNZ, end);
    }
    // Finished bodies, bare labels that matched and the default path meet at this address with the
    // switch value on the stack, and it is removed here once for them all.
    code.Emit(BC_POP);
    return true;
}

// Pushes the value of a name. The member flag on the node wins over any declaration. A name not
// seen before is read as a global but not recorded, so a later assignment can still make it a
// local.
bool gmCodeGenPrivate::ReadName(const gmCodeTreeNode* a_identifier)
{
    const char* name = a_identifier->m_data.m_string;
    if (a_identifier->m_flags & CTN_MEMBER)
    {
        Code().EmitPtr(BC_GETTHIS, (long long)m_hooks->GetSymbolId(name));
        return true;
    }
    gmCodeTreeVariableType type;
    int offset = m_currentFunction->GetVariableOffset(name, type);
    if (offset >= 0)
    {
        Code().Emit(BC_GETLOCAL, (unsigned int)offset);
    }
    else if (type == CTVT_GLOBAL)
    {
        Code().EmitPtr(BC_GETGLOBAL, (long long)m_hooks->GetSymbolId(name));
    }
    else if (type == CTVT_MEMBER)
    {
        Code().EmitPtr(BC_GETTHIS, (long long)m_hooks->GetSymbolId(name));
    }
    else
    {
        return Fail("internal error");
    }
    return true;
}

// Takes the top of the stack into a name. It differs from ReadName for names not seen before: an
// assignment declares them as locals of this function.
bool gmCodeGenPrivate::StoreName(const gmCodeTreeNode* a_identifier)
{
    const char* name = a_identifier->m_data.m_string;
    if (a_identifier->m_flags & CTN_MEMBER)
    {
        Code().EmitPtr(BC_SETTHIS, (long long)m_hooks->GetSymbolId(name));
        return true;
    }
    gmCodeTreeVariableType type;
    int offset = m_currentFunction->GetVariableOffset(name, type);
    // -2 means unknown, while -1 means declared as a global or member. Treating them alike would
    // turn a write to a declared global into a new local.
    if (offset == -2)
    {
        offset = m_currentFunction->SetVariableType(name, CTVT_LOCAL);
    }
    if (offset >= 0)
    {
        Code().Emit(BC_SETLOCAL, (unsigned int)offset);
    }
    else if (type == CTVT_GLOBAL)
    {
        Code().EmitPtr(BC_SETGLOBAL, (long long)m_hooks->GetSymbolId(name));
    }
    else if (type == CTVT_MEMBER)
    {
        Code().EmitPtr(BC_SETTHIS, (long long)m_hooks->GetSymbolId(name));
    }
    else
    {
        return Fail("internal error");
    }
    return true;
}

bool gmCodeGenPrivate::GenerateExpression(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    switch (a_node->m_subType)
    {
    case CTNET_OPERATION:
        return GenerateOperation(a_node);
    case CTNET_CONSTANT:
        switch (a_node->m_subTypeType)
        {
        case CTNCT_INT:
            if (a_node->m_data.m_iValue == 0)
            {
                code.Emit(BC_PUSHINT0);
            }
            else if (a_node->m_data.m_iValue == 1)
            {
                code.Emit(BC_PUSHINT1);
            }
            else
            {
                code.Emit(BC_PUSHINT, (unsigned int)a_node->m_data.m_iValue);
            }
            return true;
        case CTNCT_FLOAT:
        {
            // The operand is an integer, so the float's bit pattern is copied and not converted:
            // 1.0f is stored as 0x3F800000.
            unsigned int bits;
            memcpy(&bits, &a_node->m_data.m_fValue, sizeof(bits));
            code.Emit(BC_PUSHFP, bits);
            return true;
        }
        case CTNCT_STRING:
            code.EmitPtr(BC_PUSHSTR, (long long)m_hooks->GetStringId(a_node->m_data.m_string));
            return true;
        case CTNCT_NULL:
            code.Emit(BC_PUSHNULL);
            return true;
        default:
            return Fail("unkown constant type");
        }
    case CTNET_IDENTIFIER:
        return ReadName(a_node);
    case CTNET_THIS:
        code.Emit(BC_PUSHTHIS);
        return true;
    case CTNET_CALL:
        return GenerateCall(a_node);
    case CTNET_FUNCTION:
        return GenerateFunction(a_node);
    case CTNET_TABLE:
    {
        // The table stays at the bottom while its fields are set and is the value of the
        // expression. Each field store uses up a table reference, hence the BC_DUP at the top of
        // the loop.
        code.Emit(BC_PUSHTBL);
        int position = 0;
        for (const gmCodeTreeNode* field = a_node->m_children[0]; field; field = field->m_sibling)
        {
            code.Emit(BC_DUP);
            bool named =
                field->m_subType == CTNET_OPERATION && field->m_subTypeType == CTNOT_ASSIGN_FIELD;
            bool indexed =
                field->m_subType == CTNET_OPERATION && field->m_subTypeType == CTNOT_ASSIGN_INDEX;
            if (named)
            {
                if (!Generate(field->m_children[1], false))
                {
                    return false;
                }
                code.EmitPtr(BC_SETDOT, (long long)m_hooks->GetSymbolId(
                                            field->m_children[0]->m_data.m_string));
            }
            else if (indexed)
            {
                code.Emit(BC_PUSHINT, (unsigned int)field->m_children[0]->m_data.m_iValue);
                if (!Generate(field->m_children[1], false))
                {
                    return false;
                }
                code.Emit(BC_SETIND);
            }
            else
            {
                // Only plain values advance the position. In a constructor holding 5, a named
                // field and 7, the 5 goes to index 0 and the 7 to index 1.
                code.Emit(BC_PUSHINT, (unsigned int)position++);
                if (!Generate(field, false))
                {
                    return false;
                }
                code.Emit(BC_SETIND);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// Builds the call frame in a fixed order: this, the function, then the arguments from left to
// right. The branches differ only in where this comes from: an explicit node, the object left of a
// dot, the caller's own this for a member, or null.
bool gmCodeGenPrivate::GenerateCall(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    int depth = code.m_tos;
    const gmCodeTreeNode* callee = a_node->m_children[0];
    if (a_node->m_children[2])
    {
        if (!Generate(a_node->m_children[2], false) || !Generate(callee, false))
        {
            return false;
        }
    }
    else if (callee->m_subType == CTNET_OPERATION && callee->m_subTypeType == CTNOT_DOT)
    {
        if (!Generate(callee->m_children[0], false))
        {
            return false;
        }
        // The object is generated once and copied: one copy becomes this, the other is used up by
        // the lookup. Generating it twice would repeat its side effects.
        code.Emit(BC_DUP);
        code.EmitPtr(BC_GETDOT,
                     (long long)m_hooks->GetSymbolId(callee->m_children[1]->m_data.m_string));
    }
    else if (callee->m_subType == CTNET_IDENTIFIER)
    {
        gmCodeTreeVariableType type;
        // Called for the type alone; the offset is not needed, because Generate finds the name
        // again below.
        m_currentFunction->GetVariableOffset(callee->m_data.m_string, type);
        bool member = (callee->m_flags & CTN_MEMBER) || type == CTVT_MEMBER;
        code.Emit(member ? BC_PUSHTHIS : BC_PUSHNULL);
        if (!Generate(callee, false))
        {
            return false;
        }
    }
    else
    {
        code.Emit(BC_PUSHNULL);
        if (!Generate(callee, false))
        {
            return false;
        }
    }
    int count = 0;
    for (const gmCodeTreeNode* argument = a_node->m_children[1]; argument;
         argument = argument->m_sibling)
    {
        if (!Generate(argument, false))
        {
            return false;
        }
        ++count;
    }
    code.Emit(BC_CALL, (unsigned int)count);
    // A call replaces its frame with one value whatever the argument count. Starting at depth 3
    // with two arguments the frame takes four places up to 7, and afterwards the depth is 4.
    code.m_tos = depth + 1;
    return true;
}

// Generates a nested function and leaves a reference to it on the enclosing function's stack. Once
// EnterFunction has run, every way out goes through LeaveFunction; otherwise the enclosing code
// would go on in the wrong state.
bool gmCodeGenPrivate::GenerateFunction(const gmCodeTreeNode* a_node)
{
    gmptr id = m_hooks->GetFunctionId();
    // Belongs to the enclosing function, so it is emitted before EnterFunction changes what Code()
    // refers to. The id is obtained first because the object is filled in only after its body is
    // done.
    Code().EmitPtr(BC_PUSHFN, (long long)id);
    EnterFunction();
    FunctionState* state = m_currentFunction;
    if (m_debug)
    {
        // A function has no name of its own, so debug code borrows it from the assignment it is
        // the right side of: f = function gives f, and a.b = function gives b. In other places the
        // name stays null.
        const gmCodeTreeNode* parent = a_node->m_parent;
        if (parent && parent->m_subType == CTNET_OPERATION && parent->m_children[1] == a_node)
        {
            const gmCodeTreeNode* target = parent->m_children[0];
            if (parent->m_subTypeType == CTNOT_ASSIGN ||
                parent->m_subTypeType == CTNOT_ASSIGN_FIELD)
            {
                if (target->m_subType == CTNET_IDENTIFIER)
                {
                    state->m_debugName = target->m_data.m_string;
                }
                else if (target->m_subType == CTNET_OPERATION &&
                         target->m_subTypeType == CTNOT_DOT && target->m_children[1])
                {
                    state->m_debugName = target->m_children[1]->m_data.m_string;
                }
            }
        }
    }
    int numParams = 0;
    for (const gmCodeTreeNode* parameter = a_node->m_children[0]; parameter;
         parameter = parameter->m_sibling)
    {
        const char* name = parameter->m_children[0]->m_data.m_string;
        // Parameters must fill the slots from 0 without gaps. For (a, b, a) the third one gets
        // slot 0 back where 2 is expected, and the function is refused.
        if (state->SetVariableType(name, CTVT_LOCAL) != numParams)
        {
            Fail(Format("error (%d) parameter %s already declared", parameter->m_lineNumber, name));
            LeaveFunction();
            return false;
        }
        ++numParams;
    }
    bool ok = Generate(a_node->m_children[1], false);
    // Covers a body that runs off its end. It is emitted even after an explicit return, where it
    // is just not reached.
    state->m_byteCode.Emit(BC_RET);
    if (ok)
    {
        gmFunctionInfo info;
        info.m_id = id;
        info.m_root = false;
        info.m_numParams = numParams;
        // The state counts parameters and locals together, and the info wants them apart: two
        // parameters and five slots give three locals.
        info.m_numLocals = state->m_numLocals - numParams;
        info.m_debugName = state->m_debugName;
        FinishFunction(info);
        ok = m_hooks->AddFunction(info);
    }
    LeaveFunction();
    return ok;
}

// Generates prefix ++ and --, leaving the new value as the result. The target may be a name, a dot
// access or an index.
bool gmCodeGenPrivate::GenerateIncDec(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    if (a_node->m_subTypeType != CTNOT_PRE_INC && a_node->m_subTypeType != CTNOT_PRE_DEC)
    {
        return Fail("unkown operator");
    }
    gmByteCode op = a_node->m_subTypeType == CTNOT_PRE_INC ? BC_OP_INC : BC_OP_DEC;
    const gmCodeTreeNode* target = a_node->m_children[0];
    if (target->m_subType == CTNET_IDENTIFIER)
    {
        if (!ReadName(target))
        {
            return false;
        }
        code.Emit(op);
        // One copy is stored in the name, the other remains as the value of the expression.
        code.Emit(BC_DUP);
        return StoreName(target);
    }
    bool dot = target->m_subType == CTNET_OPERATION && target->m_subTypeType == CTNOT_DOT;
    bool index = target->m_subType == CTNET_OPERATION && target->m_subTypeType == CTNOT_ARRAY_INDEX;
    if (!dot && !index)
    {
        return Fail(Format("illegal l-value for '++/--' operator, line %d", a_node->m_lineNumber));
    }
    // Storing into a field uses up the object and the value, so the result waits in this hidden
    // local. Sharing one slot per function works because no other expression is generated between
    // its write and its read.
    int temp = m_currentFunction->SetVariableType("__t0", CTVT_LOCAL);
    if (!Generate(target->m_children[0], false))
    {
        return false;
    }
    if (dot)
    {
        gmptr symbol = m_hooks->GetSymbolId(target->m_children[1]->m_data.m_string);
        // The object is generated once and copied, one copy for the read and one for the write. If
        // a.n is 4, ++a.n puts 5 into the local, stores 5 in the field and then pushes 5.
        code.Emit(BC_DUP);
        code.EmitPtr(BC_GETDOT, (long long)symbol);
        code.Emit(op);
        code.Emit(BC_DUP);
        code.Emit(BC_SETLOCAL, (unsigned int)temp);
        code.EmitPtr(BC_SETDOT, (long long)symbol);
    }
    else
    {
        if (!Generate(target->m_children[1], false))
        {
            return false;
        }
        // Copies the object and index pair, so that both are evaluated once but serve the read and
        // the store.
        code.Emit(BC_DUP2);
        code.Emit(BC_GETIND);
        code.Emit(op);
        code.Emit(BC_DUP);
        code.Emit(BC_SETLOCAL, (unsigned int)temp);
        code.Emit(BC_SETIND);
    }
    code.Emit(BC_GETLOCAL, (unsigned int)temp);
    return true;
}

bool gmCodeGenPrivate::GenerateOperation(const gmCodeTreeNode* a_node)
{
    gmByteCodeGen& code = Code();
    const gmCodeTreeNode* left = a_node->m_children[0];
    const gmCodeTreeNode* right = a_node->m_children[1];
    const int op = a_node->m_subTypeType;
    const int line = a_node->m_lineNumber;
    switch (op)
    {
    case CTNOT_DOT:
        if (!Generate(left, false))
        {
            return false;
        }
        if (right == nullptr || right->m_subType != CTNET_IDENTIFIER)
        {
            return Fail(Format("error (%d) illegal dot operator", line));
        }
        code.EmitPtr(BC_GETDOT, (long long)m_hooks->GetSymbolId(right->m_data.m_string));
        return true;
    case CTNOT_ARRAY_INDEX:
        if (!Generate(left, false) || !Generate(right, false))
        {
            return false;
        }
        code.Emit(BC_GETIND);
        return true;
    case CTNOT_UNARY_PLUS:
    case CTNOT_UNARY_MINUS:
    case CTNOT_UNARY_COMPLEMENT:
    case CTNOT_UNARY_NOT:
    {
        if (!Generate(left, false))
        {
            return false;
        }
        // Indexed by the distance from CTNOT_UNARY_PLUS, so the four operators must keep
        // consecutive values in the order of this table.
        static const gmByteCode s_unary[] = {BC_OP_POS, BC_OP_NEG, BC_BIT_INV, BC_OP_NOT};
        code.Emit(s_unary[op - CTNOT_UNARY_PLUS]);
        return true;
    }
    case CTNOT_PRE_INC:
    case CTNOT_PRE_DEC:
        return GenerateIncDec(a_node);
    case CTNOT_AND:
    case CTNOT_OR:
    {
        if (!Generate(left, false))
        {
            return false;
        }
        // Short circuit: when the left value decides, the branch skips the right side and leaves
        // that value as the result. Otherwise it is popped and the right side supplies the result,
        // so 0 && f() gives 0 without calling f, and 3 && 7 gives 7.
        unsigned int branch = Reserve();
        code.Emit(BC_POP);
        if (!Generate(right, false))
        {
            return false;
        }
        WriteBranch(branch, op == CTNOT_AND ? BC_BRZK : BC_BRNZK, code.Tell());
        return true;
    }
    case CTNOT_ASSIGN:
    {
        if (left->m_subType == CTNET_IDENTIFIER)
        {
            // The right side comes before the name is looked up for storing. For a name not seen
            // before, x = x + 1 reads the global x and puts the sum in a new local x.
            return Generate(right, false) && StoreName(left);
        }
        if (left->m_subType == CTNET_OPERATION && left->m_subTypeType == CTNOT_DOT)
        {
            if (!Generate(left->m_children[0], false) || !Generate(right, false))
            {
                return false;
            }
            code.EmitPtr(BC_SETDOT,
                         (long long)m_hooks->GetSymbolId(left->m_children[1]->m_data.m_string));
            return true;
        }
        if (left->m_subType == CTNET_OPERATION && left->m_subTypeType == CTNOT_ARRAY_INDEX)
        {
            if (!Generate(left->m_children[0], false) || !Generate(left->m_children[1], false) ||
                !Generate(right, false))
            {
                return false;
            }
            code.Emit(BC_SETIND);
            return true;
        }
        return Fail(Format("error (%d) illegal l-value for '=' operator", line));
    }
    default:
        break;
    }
    // a node of one operand carries an operator none of the four above
    if (right == nullptr)
    {
        return Fail(Format("error (%d) unkown operator", line));
    }
    // Left before right: the operators that follow find the right operand on top, which matters
    // for those like minus and shift where order counts.
    if (!Generate(left, false) || !Generate(right, false))
    {
        return false;
    }
    switch (op)
    {
    case CTNOT_SHIFT_LEFT:
    case CTNOT_SHIFT_RIGHT:
        return EmitShift(op, line);
    case CTNOT_LT:
    case CTNOT_GT:
    case CTNOT_LTE:
    case CTNOT_GTE:
    case CTNOT_EQ:
    case CTNOT_NEQ:
        return EmitComparison(op, line);
    case CTNOT_BIT_OR:
    case CTNOT_BIT_XOR:
    case CTNOT_BIT_AND:
        return EmitBitwise(op, line);
    default:
        // The catch-all group: a two-operand operator that no other case names ends up here and is
        // reported with the arithmetic text.
        return EmitArithmetic(op, line);
    }
}

// The two-operand groups, each with its own failure text.
bool gmCodeGenPrivate::EmitArithmetic(int a_op, int a_line)
{
    switch (a_op)
    {
    case CTNOT_TIMES:
        return Code().Emit(BC_OP_MUL);
    case CTNOT_DIVIDE:
        return Code().Emit(BC_OP_DIV);
    case CTNOT_REM:
        return Code().Emit(BC_OP_REM);
    case CTNOT_ADD:
        return Code().Emit(BC_OP_ADD);
    case CTNOT_MINUS:
        return Code().Emit(BC_OP_SUB);
    default:
        return Fail(Format("error (%d) unkown arithmatic operator", a_line));
    }
}

// GenerateOperation sends only the two shift operators here, so the default is a guard for the
// case that the two switches stop agreeing.
bool gmCodeGenPrivate::EmitShift(int a_op, int a_line)
{
    switch (a_op)
    {
    case CTNOT_SHIFT_LEFT:
        return Code().Emit(BC_BIT_SHL);
    case CTNOT_SHIFT_RIGHT:
        return Code().Emit(BC_BIT_SHR);
    default:
        return Fail(Format("error (%d) unkown shift operator", a_line));
    }
}

bool gmCodeGenPrivate::EmitComparison(int a_op, int a_line)
{
    switch (a_op)
    {
    case CTNOT_LT:
        return Code().Emit(BC_OP_LT);
    case CTNOT_GT:
        return Code().Emit(BC_OP_GT);
    case CTNOT_LTE:
        return Code().Emit(BC_OP_LTE);
    case CTNOT_GTE:
        return Code().Emit(BC_OP_GTE);
    case CTNOT_EQ:
        return Code().Emit(BC_OP_EQ);
    case CTNOT_NEQ:
        return Code().Emit(BC_OP_NEQ);
    default:
        return Fail(Format("error (%d) unkown comparison operator", a_line));
    }
}

bool gmCodeGenPrivate::EmitBitwise(int a_op, int a_line)
{
    switch (a_op)
    {
    case CTNOT_BIT_OR:
        return Code().Emit(BC_BIT_OR);
    case CTNOT_BIT_XOR:
        return Code().Emit(BC_BIT_XOR);
    case CTNOT_BIT_AND:
        return Code().Emit(BC_BIT_AND);
    default:
        return Fail(Format("error (%d) unkown bitwise operator", a_line));
    }
}
} // namespace

// Built on the first call and shared by all callers. A caller that compiles from inside another
// compilation gets this same locked object, and its Lock returns 1.
gmCodeGen& gmCodeGen::Get()
{
    static gmCodeGenPrivate s_codeGen;
    return s_codeGen;
}

gmHooks::gmHooks(gmMachine* a_machine, const char* a_source, const char* a_filename)
    : m_machine(a_machine), m_source(a_source), m_filename(a_filename), m_debug(false), m_errors(0),
      m_gcEnabled(true), m_rootFunction(nullptr), m_sourceId(0)
{
}

bool gmHooks::Begin(bool a_debug)
{
    // The earlier setting is saved, not assumed to be on, so End can give back what the caller
    // had. Strings and functions made during compilation are named only by references in
    // unfinished byte code, hence no collection until then.
    m_gcEnabled = m_machine->IsGCEnabled();
    m_machine->EnableGC(false);
    m_debug = a_debug;
    if (a_debug)
    {
        // The source is registered for debug code only; otherwise m_sourceId keeps the 0 set in
        // the constructor.
        m_sourceId = m_machine->AddSourceCode(m_source, m_filename);
    }
    return true;
}

// Receives a finished body for an object that GetFunctionId made earlier. The borrowed pointers in
// a_info hold only for the duration of this call.
bool gmHooks::AddFunction(gmFunctionInfo& a_info)
{
    gmObject* object = gmRefToPtr<gmObject>(a_info.m_id);
    // The id comes back as a plain number, so it is resolved and its type checked before the cast
    // to a function object.
    if (object == nullptr || object->GetType() != GM_FUNCTION)
    {
        return false;
    }
    gmFunctionObject* function = static_cast<gmFunctionObject*>(object);
    if (a_info.m_root)
    {
        m_rootFunction = function;
    }
    return function->Init(m_machine, m_debug, a_info, m_sourceId);
}

// Reached after a failed compilation too. The error flag is kept here because Unlock resets the
// generator's own.
bool gmHooks::End(int a_errors)
{
    m_machine->EnableGC(m_gcEnabled);
    m_errors = a_errors;
    return true;
}

// Creates the function object before its code exists, so that the enclosing function can refer to
// it by id. AddFunction fills it in later.
gmptr gmHooks::GetFunctionId()
{
    return m_machine->AllocFunctionObject()->GetRef();
}

// Variable and field names use the permanent allocator, unlike the string constants handled below.
gmptr gmHooks::GetSymbolId(const char* a_symbol)
{
    return m_machine->AllocPermanantStringObject(a_symbol)->GetRef();
}

gmptr gmHooks::GetStringId(const char* a_string)
{
    return m_machine->AllocStringObject(a_string)->GetRef();
}
