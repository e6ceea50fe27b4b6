// The parse tree of one script and the parser that builds it, folding constant
// sub-expressions on the way. One process-wide tree, locked for one compilation at a time;
// Unlock releases every node at once.
#ifndef GMCODETREE_H
#define GMCODETREE_H

#include "gmMem.h"

#include <cstdio>
#include <memory>
#include <vector>

class gmLog;

enum gmCodeTreeNodeType
{
    CTNT_INVALID = 0,
    CTNT_DECLARATION,
    CTNT_STATEMENT,
    CTNT_EXPRESSION
};

enum gmCodeTreeNodeDeclarationType
{
    CTNDT_PARAMETER = 0,
    CTNDT_VARIABLE
};

enum gmCodeTreeNodeStatementType
{
    CTNST_INVALID = 0,
    CTNST_RETURN,
    CTNST_BREAK,
    CTNST_CONTINUE,
    CTNST_FOR,
    CTNST_FOREACH,
    CTNST_WHILE,
    CTNST_DOWHILE,
    CTNST_IF,
    CTNST_COMPOUND,
    CTNST_FORK,
    CTNST_SWITCH,
    CTNST_CASE,
    CTNST_DEFAULT
};

enum gmCodeTreeNodeExpressionType
{
    CTNET_INVALID = 0,
    CTNET_OPERATION,
    CTNET_CONSTANT,
    CTNET_IDENTIFIER,
    CTNET_THIS,
    CTNET_CALL,
    CTNET_FUNCTION,
    CTNET_TABLE
};

enum gmCodeTreeNodeOperationType
{
    CTNOT_INVALID = 0,
    CTNOT_DOT,
    CTNOT_UNARY_PLUS,
    CTNOT_UNARY_MINUS,
    CTNOT_UNARY_COMPLEMENT,
    CTNOT_UNARY_NOT,
    CTNOT_PRE_DEC,
    CTNOT_PRE_INC,
    CTNOT_ARRAY_INDEX,
    CTNOT_TIMES,
    CTNOT_DIVIDE,
    CTNOT_REM,
    CTNOT_ADD,
    CTNOT_MINUS,
    CTNOT_LT,
    CTNOT_GT,
    CTNOT_LTE,
    CTNOT_GTE,
    CTNOT_EQ,
    CTNOT_NEQ,
    CTNOT_AND,
    CTNOT_OR,
    CTNOT_BIT_OR,
    CTNOT_BIT_XOR,
    CTNOT_BIT_AND,
    CTNOT_SHIFT_LEFT,
    CTNOT_SHIFT_RIGHT,
    CTNOT_ASSIGN,
    CTNOT_ASSIGN_FIELD,
    CTNOT_ASSIGN_INDEX,
    CTNOT_MAX
};

enum gmCodeTreeNodeConstantType
{
    CTNCT_INVALID = 0,
    CTNCT_INT,
    CTNCT_FLOAT,
    CTNCT_STRING,
    CTNCT_NULL
};

enum gmCodeTreeVariableType
{
    CTVT_LOCAL = 0,
    CTVT_GLOBAL,
    CTVT_MEMBER
};

enum
{
    CTN_POP = 1,
    CTN_MEMBER = 2
};

union gmCodeTreeNodeData
{
    char* m_string;
    int m_iValue;
    float m_fValue;
};

struct gmCodeTreeNode
{
    static gmCodeTreeNode* Create(gmCodeTreeNodeType a_type, int a_subType, int a_lineNumber,
                                  int a_subTypeType = 0);
    void SetChild(int a_index, gmCodeTreeNode* a_node);
    bool ConstantFold();

    gmCodeTreeNodeType m_type;
    int m_subType;
    int m_subTypeType;
    int m_flags;
    gmCodeTreeNode* m_children[4];
    gmCodeTreeNode* m_sibling;
    gmCodeTreeNode* m_parent;
    int m_lineNumber;
    gmCodeTreeNodeData m_data;
};

extern gmCodeTreeNode* g_codeTree;

class gmCodeTree
{
  public:
    enum
    {
        PARSER_STACK_START = 200,
        PARSER_STACK_MAX = 10000
    };

    static gmCodeTree& Get();

    // 0 success, 1 syntax error (or already locked), 2 parser stack overflow.
    int Lock(const char* a_script, gmLog* a_log = nullptr);
    const gmCodeTreeNode* GetCodeTree() const { return g_codeTree; }
    int Unlock();
    void FreeMemory();
    void* Alloc(int a_size, int a_align);
    char* CopyText(const char* a_text, size_t a_length);
    void Print(FILE* a_file) const;
    bool IsLocked() const { return m_locked; }
    int GetErrors() const { return m_errors; }
    gmLog* GetLog() const { return m_log; }

  private:
    gmCodeTree();

    bool m_locked;
    int m_errors;
    gmLog* m_log;
    gmMemChain m_mem;
    // texts too long for one chunk of the chain
    std::vector<std::unique_ptr<char[]>> m_bigTexts;
};

// Reports a syntax error as "error (%d) %s" with the current line to the locked tree's log.
void gmerror(const char* a_message);
const char* gmGetOperatorTypeName(int a_operator);

#endif
