// The scanner: cuts script text into tokens for the parser, longest match first, earlier
// rule on a tie. One process-wide instance, used only while the code tree is locked.
#ifndef GMSCANNER_H
#define GMSCANNER_H

#include "gmConfig.h"

#include <string>

class gmLog;

enum gmToken
{
    KEYWORD_LOCAL = 258,
    KEYWORD_GLOBAL,
    KEYWORD_MEMBER,
    KEYWORD_AND,
    KEYWORD_OR,
    KEYWORD_IF,
    KEYWORD_ELSE,
    KEYWORD_WHILE,
    KEYWORD_FOR,
    KEYWORD_FOREACH,
    KEYWORD_IN,
    KEYWORD_BREAK,
    KEYWORD_CONTINUE,
    KEYWORD_NULL,
    KEYWORD_DOWHILE,
    KEYWORD_RETURN,
    KEYWORD_FUNCTION,
    KEYWORD_TABLE,
    KEYWORD_THIS,
    KEYWORD_TRUE,
    KEYWORD_FALSE,
    KEYWORD_FORK,
    KEYWORD_SWITCH,
    KEYWORD_CASE,
    KEYWORD_DEFAULT,
    IDENTIFIER,
    CONSTANT_HEX,
    CONSTANT_BINARY,
    CONSTANT_INT,
    CONSTANT_CHAR,
    CONSTANT_FLOAT,
    CONSTANT_STRING,
    SYMBOL_ASGN_BSR,
    SYMBOL_ASGN_BSL,
    SYMBOL_ASGN_ADD,
    SYMBOL_ASGN_MINUS,
    SYMBOL_ASGN_TIMES,
    SYMBOL_ASGN_DIVIDE,
    SYMBOL_ASGN_REM,
    SYMBOL_ASGN_BAND,
    SYMBOL_ASGN_BOR,
    SYMBOL_ASGN_BXOR,
    SYMBOL_RIGHT_SHIFT,
    SYMBOL_LEFT_SHIFT,
    SYMBOL_INC,
    SYMBOL_DEC,
    SYMBOL_LTE,
    SYMBOL_GTE,
    SYMBOL_EQ,
    SYMBOL_NEQ,
    TOKEN_ERROR
};

struct gmScanBuffer;

extern int gmlineno;
extern char* gmtext;
extern int gmleng;

gmScanBuffer* gm_scan_string(const char* a_text);
void gm_delete_buffer(gmScanBuffer* a_buffer);
int gmlex();

// The name of a token as the parser's messages print it.
const char* gmTokenName(int a_token);

// Values of literal tokens, from their text.
int gmScanIntValue(const char* a_text);
int gmScanHexValue(const char* a_text);
int gmScanBinaryValue(const char* a_text);
float gmScanFloatValue(const char* a_text);
// More than four characters keep the last four and log "truncated char, line %d".
int gmScanCharValue(const char* a_text, gmLog* a_log, int a_line);
// Double- or back-quoted; the quotes removed and the escapes applied.
std::string gmScanStringValue(const char* a_text);

#endif
