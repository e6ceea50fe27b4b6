// The text helpers of every game module: bounded strings, colour codes,
// character classes, paths, bit sets, byte order, the temporary formatters,
// info strings, the text tokenizer and the script-source value readers.
//
// Nothing here allocates: temporaries come from fixed static buffers and rings
// (va, tv, the info-string values, the tokenizer's token), one set per module.
// Errors go through the module's Com_Error, which never returns.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "bg_public.h"

typedef int64_t kint64;

#define PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// supplied by each module (server: printing and fatal errors of the level)
void Com_Printf(const char* fmt, ...) PRINTF_LIKE(1, 2);
[[noreturn]] void Com_Error(int level, const char* fmt, ...) PRINTF_LIKE(2, 3);

// ---- formatting ----

// Always terminates dest; the length written, or -1 when the text was cut or
// the formatter failed.
int K_vsnprintf(char* dest, int size, const char* fmt, va_list args);
int Com_sprintf(char* dest, int size, const char* fmt, ...) PRINTF_LIKE(3, 4);
// a result stays valid until about 32000 bytes of later results wrap the ring
char* va(const char* format, ...) PRINTF_LIKE(1, 2);
// one of eight rotating vectors
float* tv(float x, float y, float z);

// ---- copy, append, compare ----

int K_strlenInt(const char* string);
void K_strncpyz(char* dest, const char* src, int destsize);
void K_strcat(char* dest, int size, const char* src);
int K_stricmpn(const char* s1, const char* s2, int n);
int K_strncmp(const char* s1, const char* s2, int n);
int K_stricmp(const char* s1, const char* s2);
char* K_strlwr(char* s);
char* K_strupr(char* s);
char* K_strrchr(const char* s, int c);

// ---- colour codes and names ----

#define K_COLOR_ESCAPE '^'
// a caret followed by any byte but the zero byte and another caret
inline bool K_IsColorString(const char* p)
{
    return p && p[0] == K_COLOR_ESCAPE && p[1] != '\0' && p[1] != K_COLOR_ESCAPE;
}

int K_PrintStrlen(const char* string);
char* K_CleanStr(char* string);
char* K_ZenraCleanStr(char* string);
// Copies in without its control bytes (below 32 and 127), so outside text cannot
// start a new log or console line; out receives at most outSize - 1 characters.
void K_StripControlChars(const char* in, char* out, int outSize);
int K_isBadDirChar(char c);
char* K_CleanDirName(char* dirname);

int K_isprint(int c);
int K_islower(int c);
int K_isupper(int c);
int K_isalpha(int c);
int K_isnumeric(int c);
int K_isalphanumeric(int c);
int K_isforfilename(int c);

// ---- paths ----

void COM_FixPath(char* pathname);
const char* COM_SkipPath(const char* pathname);
// out receives at most outSize - 1 characters and is always terminated
void COM_StripExtension(const char* in, char* out, int outSize);
void COM_StripFilename(const char* in, char* out, int outSize);
void COM_DefaultExtension(char* path, int maxSize, const char* extension);

// ---- bit sets, byte order, clamp ----

int COM_BitCheck(const int array[], int bitNum);
void COM_BitSet(int array[], int bitNum);
void COM_BitClear(int array[], int bitNum);

short ShortSwap(short l);
short ShortNoSwap(short l);
int LongSwap(int l);
int LongNoSwap(int l);
kint64 Long64Swap(kint64 l);
kint64 Long64NoSwap(kint64 l);
float FloatSwap(float f);
float FloatNoSwap(float f);
void Swap_Init(void);

#define LittleShort(x)  ShortNoSwap(x)
#define LittleLong(x)   LongNoSwap(x)
#define LittleLong64(x) Long64NoSwap(x)
#define LittleFloat(x)  FloatNoSwap(x)
#define BigShort(x)     ShortSwap(x)
#define BigLong(x)      LongSwap(x)
#define BigLong64(x)    Long64Swap(x)
#define BigFloat(x)     FloatSwap(x)

// little-endian fields of a byte buffer, read without alignment
int32_t K_ReadLE32(const unsigned char* p);
int16_t K_ReadLE16(const unsigned char* p);

float Com_Clamp(float min, float max, float value);

// the number at the start of a text as the C library's strtod and strtof read it in the
// "C" locale (blanks skipped; decimal or hexadecimal, "inf", "nan"), whatever the process
// locale; *end (when given) is set past it, or to the text when none begins there
double K_ReadNumber(const char* text, const char** end);
float K_ReadFloat(const char* text, const char** end);
// atof in the "C" locale: 0 when the text begins with no number or with one that is not
// finite
double K_atof(const char* text);
// the decimal number at the start of a text (blanks skipped, then sign, digits, fraction,
// exponent), whatever the process locale: hexadecimal forms, "inf" and "nan" are no numbers
// here; 0 when the text begins with none
double K_DecimalNumber(const char* text);
int K_atoi(const char* text);

// ---- info strings ----

#define BIG_INFO_STRING 8192
#define BIG_INFO_KEY    8192
#define BIG_INFO_VALUE  8192

const char* Info_ValueForKey(const char* s, const char* key);
// key and value each receive at most their size - 1 characters
void Info_NextPair(const char** head, char* key, int keySize, char* value, int valueSize);
void Info_RemoveKey(char* s, const char* key);
void Info_RemoveKey_Big(char* s, const char* key);
void Info_SetValueForKey(char* s, const char* key, const char* value);
void Info_SetValueForKey_Big(char* s, const char* key, const char* value);
kboolean Info_Validate(const char* s);

// ---- text tokenizer ----

// The token gets one byte beyond the longest token it keeps, so the
// terminator of a 1024-byte quoted token stays inside it.
typedef struct
{
    char token[MAX_TOKEN_CHARS + 1];
    char parseName[MAX_TOKEN_CHARS];
} vkrParseStorage_t;

extern vkrParseStorage_t com_parseStorage;

void COM_BeginParseSession(const char* name);
void COM_BackupParseSession(const char** data_p);
void COM_RestoreParseSession(const char** data_p);
void COM_SetCurrentParseLine(int line);
int COM_GetCurrentParseLine(void);
char* COM_Parse(const char** data_p);
char* COM_ParseExt(const char** data_p, kboolean allowLineBreaks);
void COM_ParseError(const char* format, ...) PRINTF_LIKE(1, 2);
void COM_ParseWarning(const char* format, ...) PRINTF_LIKE(1, 2);
int COM_Compress(char* data_p);
void COM_MatchToken(const char** buf_p, const char* match);
void SkipBracedSection(const char** program);
void SkipBracedSection_Depth(const char** program, int depth);
void SkipRestOfLine(const char** data);
void Parse1DMatrix(const char** buf_p, int x, float* m);
void Parse2DMatrix(const char** buf_p, int y, int x, float* m);
void Parse3DMatrix(const char** buf_p, int z, int y, int x, float* m);
int Com_ParseInfos(const char* buf, int max, char infos[][MAX_INFO_STRING]);

// ---- script-source value readers (the host's script parser) ----

int trap_PC_LoadSource(const char* filename);
int trap_PC_FreeSource(int handle);
int trap_PC_ReadToken(int handle, pc_token_t* pc_token);
int trap_PC_SourceFileAndLine(int handle, char* filename, int* line);
int trap_PC_UnReadToken(int handle);

kboolean PC_Int_Parse(int handle, int* i);
kboolean PC_Float_Parse(int handle, float* f);
kboolean PC_Vec_Parse(int handle, vec3_t* c);
kboolean PC_Color_Parse(int handle, vec4_t* c);
kboolean PC_String_ParseNoAlloc(int handle, char* out, int size);
const char* PC_String_Parse(int handle);
// server: fatal; client and menu: printed, the caller goes on with false
void PC_SourceError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);
// prints the message with the source's file and line and frees the source
void PC_ReportSourceError(int handle, const char* format, va_list args);

// client and menu: the menu string pool (equal texts share one copy)
const char* String_Alloc(const char* p);
