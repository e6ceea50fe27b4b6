// Operator numbers. The byte codes BC_GETDOT..BC_OP_NOT carry the same numbers.
#ifndef GMOPERATORS_H
#define GMOPERATORS_H

class gmThread;
class gmVariable;
class gmStringObject;

enum gmOperator
{
    O_GETDOT = 0,
    O_SETDOT,
    O_GETIND,
    O_SETIND,
    O_ADD,
    O_SUB,
    O_MUL,
    O_DIV,
    O_REM,
    O_INC,
    O_DEC,
    O_BIT_OR,
    O_BIT_XOR,
    O_BIT_AND,
    O_BIT_SHIFTLEFT,
    O_BIT_SHIFTRIGHT,
    O_BIT_INV,
    O_LT,
    O_GT,
    O_LTE,
    O_GTE,
    O_EQ,
    O_NEQ,
    O_NEG,
    O_POS,
    O_NOT,
    O_BOOL,
    O_MAXOPERATORS
};

// Operands lie in consecutive stack slots; the result goes into a_operands[0].
typedef int (*gmOperatorFunction)(gmThread* a_thread, gmVariable* a_operands);

// "undefined" above the last operator.
const char* gmGetOperatorName(int a_operator);
// Case-blind; O_MAXOPERATORS for an unknown name.
gmOperator gmGetOperator(const char* a_name);
// Clears a type's native operator slots and installs the built-in ones of null, int, float,
// string, table and function.
void gmInitBasicType(int a_type, gmOperatorFunction* a_operators);
// The defaults every user type gets: equality, inequality and not by reference.
void gmInitUserTypeOperators(gmOperatorFunction* a_operators);
// The built-in string addition, and a run of them: joins a_count values (strings, ints,
// floats) left to right into one interned string, as that many additions would, without
// interning the texts in between.
int gmStringOpAdd(gmThread* a_thread, gmVariable* a_operands);
gmStringObject* gmJoinStrings(gmThread* a_thread, const gmVariable* a_parts, int a_count);
// True when a type's native operator slots are exactly those gmInitBasicType installs.
bool gmHasBasicTypeOperators(int a_type, const gmOperatorFunction* a_operators);

#endif
