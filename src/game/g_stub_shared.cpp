// Stand-ins for the shared foundations until the shared code lands: the host
// call wrappers the skeleton uses, printing and the level pool, and a few
// string, info-string and math helpers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "g_local.h"

// Carries the module's requests to the host and supplies the basic helpers the rest of the server
// builds on. Each trap function packs its arguments for syscall_, which dllEntry must have set
// before the first call. Printing and errors are formatted here and end in those wrappers, while
// log lines also go to the open log file. Level memory comes from one static pool that is emptied
// as a whole. Several string helpers return static buffers, so their results last only for a few
// more calls.
typedef intptr_t (*syscallFn_t)(intptr_t num, ...);
extern syscallFn_t syscall_;

// The host function is variadic, so nothing converts the arguments for it. Each one is cast to
// intptr_t by the wrapper to fill a pointer-sized slot, and the terminator marks the end of the
// list.
#define SC(...) syscall_(__VA_ARGS__, (intptr_t)G_SYSCALL_TERMINATOR)

void trap_Printf(const char* text)
{
    SC(G_PRINT, (intptr_t)text);
}

void trap_Error(const char* text)
{
    SC(G_ERROR, (intptr_t)text);
    // The function is declared noreturn, so control must not run off its end even if the host call
    // comes back.
    abort();
}

int trap_Milliseconds(void)
{
    return (int)syscall_(G_MILLISECONDS, (intptr_t)G_SYSCALL_TERMINATOR);
}

void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags)
{
    SC(G_CVAR_REGISTER, (intptr_t)cvar, (intptr_t)var_name, (intptr_t)value, (intptr_t)flags);
}

void trap_Cvar_Update(vmCvar_t* cvar)
{
    SC(G_CVAR_UPDATE, (intptr_t)cvar);
}

void trap_Cvar_Set(const char* var_name, const char* value)
{
    SC(G_CVAR_SET, (intptr_t)var_name, (intptr_t)value);
}

int trap_Cvar_VariableIntegerValue(const char* var_name)
{
    return (int)SC(G_CVAR_VARIABLE_INTEGER_VALUE, (intptr_t)var_name);
}

void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    SC(G_CVAR_VARIABLE_STRING_BUFFER, (intptr_t)var_name, (intptr_t)buffer, (intptr_t)bufsize);
}

void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize)
{
    SC(G_CVAR_LATCHEDVARIABLESTRINGBUFFER, (intptr_t)var_name, (intptr_t)buffer, (intptr_t)bufsize);
}

int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode)
{
    return (int)SC(G_FS_FOPEN_FILE, (intptr_t)qpath, (intptr_t)f, (intptr_t)mode);
}

void trap_FS_Read(void* buffer, int len, fileHandle_t f)
{
    SC(G_FS_READ, (intptr_t)buffer, (intptr_t)len, (intptr_t)f);
}

int trap_FS_Write(const void* buffer, int len, fileHandle_t f)
{
    return (int)SC(G_FS_WRITE, (intptr_t)buffer, (intptr_t)len, (intptr_t)f);
}

void trap_FS_FCloseFile(fileHandle_t f)
{
    SC(G_FS_FCLOSE_FILE, (intptr_t)f);
}

void trap_SendConsoleCommand(int exec_when, const char* text)
{
    SC(G_SEND_CONSOLE_COMMAND, (intptr_t)exec_when, (intptr_t)text);
}

// The host gets the element sizes because it steps through both arrays without knowing the full
// records. clients is typed as playerState_t but advances by sizeofGClient, so the player state
// has to come first in each client record.
void trap_LocateGameData(gentity_t* gEnts, int numGEntities, int sizeofGEntity_t,
                         playerState_t* clients, int sizeofGClient)
{
    SC(G_LOCATE_GAME_DATA, (intptr_t)gEnts, (intptr_t)numGEntities, (intptr_t)sizeofGEntity_t,
       (intptr_t)clients, (intptr_t)sizeofGClient);
}

void trap_SendServerCommand(int clientNum, const char* text)
{
    // A text of 1022 characters is still sent; one of 1023 is logged and dropped whole rather than
    // cut.
    if (strlen(text) > 1022)
    {
        G_LogPrintf("%s: trap_SendServerCommand( %d, ... ) length exceeds 1022.\n", GAME_NAME,
                    clientNum);
        // G_LogPrintf has a 1024-byte line, so the logged copy of a long text is shortened.
        G_LogPrintf("%s: text [%s]\n", GAME_NAME, text);
        return;
    }
    SC(G_SEND_SERVER_COMMAND, (intptr_t)clientNum, (intptr_t)text);
}

void trap_SetConfigstring(int num, const char* string)
{
    SC(G_SET_CONFIGSTRING, (intptr_t)num, (intptr_t)string);
}

void trap_GetConfigstring(int num, char* buffer, int bufferSize)
{
    SC(G_GET_CONFIGSTRING, (intptr_t)num, (intptr_t)buffer, (intptr_t)bufferSize);
}

void trap_GetServerinfo(char* buffer, int bufferSize)
{
    SC(G_GET_SERVERINFO, (intptr_t)buffer, (intptr_t)bufferSize);
}

void trap_LinkEntity(gentity_t* ent)
{
    SC(G_LINKENTITY, (intptr_t)ent);
}

void trap_UnlinkEntity(gentity_t* ent)
{
    SC(G_UNLINKENTITY, (intptr_t)ent);
}

int trap_EntitiesInBox(const vec3_t mins, const vec3_t maxs, int* list, int maxcount)
{
    return (int)SC(G_ENTITIES_IN_BOX, (intptr_t)mins, (intptr_t)maxs, (intptr_t)list,
                   (intptr_t)maxcount);
}

kboolean trap_GetEntityToken(char* buffer, int bufferSize)
{
    return (kboolean)SC(G_GET_ENTITY_TOKEN, (intptr_t)buffer, (intptr_t)bufferSize);
}

int trap_DebugPolygonCreate(int color, int numPoints, vec3_t* points)
{
    return (int)SC(G_DEBUG_POLYGON_CREATE, (intptr_t)color, (intptr_t)numPoints, (intptr_t)points);
}

kboolean trap_GetTag(int clientNum, int tagFileNumber, char* tagName, orientation_t* orientation)
{
    return (kboolean)SC(G_GETTAG, (intptr_t)clientNum, (intptr_t)tagFileNumber, (intptr_t)tagName,
                        (intptr_t)orientation);
}

void trap_PbStat(int clientNum, const char* category, const char* values)
{
    SC(PB_STAT_REPORT, (intptr_t)clientNum, (intptr_t)category, (intptr_t)values);
}

// ---- printing, log, errors, pool ----

#define POOLSIZE (4 * 1024 * 1024)
static char memoryPool[POOLSIZE];
// Offset of the next free byte in the pool. It starts at 0 and grows by multiples of 32, so it
// stays a multiple of 32.
static int allocPoint;

void G_Printf(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer output is cut to 1023 characters and still terminated.
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    trap_Printf(text);
}

void G_DPrintf(const char* fmt, ...)
{
    // Tested before formatting, so the message costs almost nothing when developer output is off.
    if (!g_developer.integer)
        return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    trap_Printf(text);
}

void G_Error(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    trap_Error(text);
}

void Com_Printf(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // The text is already formatted; passing it through "%s" keeps a percent sign in it from being
    // read as a format again.
    G_Printf("%s", text);
}

// Puts the level time before the message as minutes and seconds. 754000 ms is 754 seconds, which
// gives 12 minutes and a rest of 34, split into 3 and 4 for "12:34 ".
void G_LogPrintf(const char* fmt, ...)
{
    char string[1024];
    int seconds = level.time / 1000;
    int min = seconds / 60;
    seconds -= min * 60;
    int tens = seconds / 10;
    seconds -= tens * 10;
    Com_sprintf(string, sizeof(string), "%i:%i%i ", min, tens, seconds);

    int prefix = (int)strlen(string);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(string + prefix, sizeof(string) - prefix, fmt, ap);
    va_end(ap);

    // The console copy starts after the time prefix; only the log file gets the whole line.
    if (g_dedicated.integer)
        G_Printf("%s", string + prefix);
    if (!level.logFile)
        return;
    trap_FS_Write(string, (int)strlen(string), level.logFile);
}

// Hands out the next piece of the pool; single blocks cannot be freed. The memory is not cleared,
// so after G_InitMemory a block can still hold bytes from the previous use. Running out ends in
// G_Error, which does not return.
void* G_Alloc(int size)
{
    if (allocPoint + size > POOLSIZE)
        G_Error("G_Alloc: failed on allocation of %u bytes\n", (unsigned)size);
    char* p = &memoryPool[allocPoint];
    // Rounds up to 32, so 33 bytes take 64. The pool size is itself a multiple of 32, so a request
    // that passed the check cannot push the offset past the end by rounding.
    allocPoint += (size + 31) & ~31;
    return p;
}

// Makes the whole pool available again; pointers from earlier G_Alloc calls must no longer be
// used, as new blocks will overlap them.
void G_InitMemory(void)
{
    allocPoint = 0;
}

// ---- strings ----

char* va(const char* fmt, ...)
{
    // Eight buffers are used in turn, so a result stays valid for seven further calls and the
    // eighth overwrites it. Keep a copy of anything needed longer.
    static char ring[8][2048];
    static int index;
    char* buf = ring[index];
    index = (index + 1) & 7;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(ring[0]), fmt, ap);
    va_end(ap);
    return buf;
}

// size is the full capacity of dest and must be at least 1; the text is cut to size - 1 characters
// plus the terminator.
void Com_sprintf(char* dest, int size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(dest, (size_t)size, fmt, ap);
    va_end(ap);
}

void K_strncpyz(char* dest, const char* src, int destsize)
{
    if (destsize < 1)
        return;
    // strncpy writes no terminator when src fills the space, so the last byte is set by hand. With
    // destsize 8, a ten-letter text keeps its first 7 letters.
    strncpy(dest, src, (size_t)destsize - 1);
    dest[destsize - 1] = '\0';
}

// size is the capacity of dest, not the room left. With size 8 and "abcde" in dest, 3 bytes
// remain, enough for two letters and the terminator.
void K_strcat(char* dest, int size, const char* src)
{
    int l1 = (int)strlen(dest);
    if (l1 >= size)
        return;
    K_strncpyz(dest + l1, src, size - l1);
}

int K_stricmp(const char* s1, const char* s2)
{
    // Null is accepted: two nulls are equal, and a single null sorts before a string.
    if (!s1 || !s2)
        return s1 == s2 ? 0 : (s1 ? 1 : -1);
    return strcasecmp(s1, s2);
}

// Changes the string in place, so it must be writable; only the letters A to Z are affected.
char* K_strlwr(char* s1)
{
    for (char* s = s1; *s; s++)
        if (*s >= 'A' && *s <= 'Z')
            *s = (char)(*s - 'A' + 'a');
    return s1;
}

// Walks the \key\value pairs and returns the value of the first key that matches, ignoring case.
// In \name\bob\team\1 the key team gives "1". A missing key gives an empty string, never null.
const char* Info_ValueForKey(const char* s, const char* key)
{
    static char value[2][MAX_INFO_VALUE];
    static int which;
    char pkey[MAX_INFO_KEY];
    // Switches buffers on each call, even one that finds nothing, so two results can be used side
    // by side but a third call may overwrite the first.
    which ^= 1;
    char* o;
    if (*s == '\\')
        s++;
    for (;;)
    {
        o = pkey;
        while (*s != '\\')
        {
            if (!*s)
                return "";
            // An overlong key is cut, but the scan still runs to its end so that the following
            // value is read from the right place.
            if (o - pkey < MAX_INFO_KEY - 1)
                *o++ = *s;
            s++;
        }
        *o = 0;
        s++;
        o = value[which];
        while (*s != '\\' && *s)
        {
            if (o - value[which] < MAX_INFO_VALUE - 1)
                *o++ = *s;
            s++;
        }
        *o = 0;
        if (!K_stricmp(key, pkey))
            return value[which];
        if (!*s)
            return "";
        s++;
    }
}

static void Info_RemoveKey(char* s, const char* key)
{
    char pkey[MAX_INFO_KEY];
    for (;;)
    {
        // Remembers the backslash before the key, so that the whole pair can be closed up later.
        char* start = s;
        if (*s == '\\')
            s++;
        char* o = pkey;
        while (*s != '\\')
        {
            if (!*s)
                return;
            if (o - pkey < MAX_INFO_KEY - 1)
                *o++ = *s;
            s++;
        }
        *o = 0;
        s++;
        while (*s != '\\' && *s)
            s++;
        // Case matters here, unlike in Info_ValueForKey. Only the first matching pair is removed.
        if (!strcmp(key, pkey))
        {
            // The tail moves down over the pair, terminator included; source and target overlap,
            // which memmove allows. Removing team from \name\bob\team\1\rate\5 leaves
            // \name\bob\rate\5.
            memmove(start, s, strlen(s) + 1);
            return;
        }
        if (!*s)
            return;
    }
}

// Replaces by removing the old pair and appending the new one at the end, so a null or empty value
// simply deletes the key. s needs room for MAX_INFO_STRING bytes.
void Info_SetValueForKey(char* s, const char* key, const char* value)
{
    Info_RemoveKey(s, key);
    if (!value || !value[0])
        return;
    char newi[MAX_INFO_STRING];
    Com_sprintf(newi, sizeof(newi), "\\%s\\%s", key, value);
    // The removal has already happened, so on this failure the string is left without the key.
    if (strlen(newi) + strlen(s) >= MAX_INFO_STRING)
    {
        Com_Printf("Info string length exceeded\n");
        return;
    }
    strcat(s, newi);
}

// ---- math ----

vec3_t vec3_origin = {0, 0, 0};

// Scales v to length 1 in place and returns its former length: (3, 4, 0) becomes (0.6, 0.8, 0) and
// returns 5. A zero vector stays as it is and returns 0, which spares a division by zero.
vec_t VectorNormalize(vec3_t v)
{
    kext_t length = kext_sqrt((kext_t)v[0] * v[0] + (kext_t)v[1] * v[1] + (kext_t)v[2] * v[2]);
    if (length != 0)
    {
        for (int i = 0; i < 3; i++)
            v[i] = (float)((kext_t)v[i] / length);
    }
    return (float)length;
}

// cross must be a different array from v1 and v2, because its first components are written while
// the inputs are still being read.
void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross)
{
    cross[0] = v1[1] * v2[2] - v1[2] * v2[1];
    cross[1] = v1[2] * v2[0] - v1[0] * v2[2];
    cross[2] = v1[0] * v2[1] - v1[1] * v2[0];
}

// Takes pitch, yaw and roll in degrees; an output passed as null is skipped. Zero angles give
// forward (1, 0, 0), right (0, -1, 0) and up (0, 0, 1), and a positive pitch points forward
// downwards.
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up)
{
    const kext_t toRad = (kext_t)M_PI / 180;
    kext_t sy = kext_sin(angles[1] * toRad), cy = kext_cos(angles[1] * toRad);
    kext_t sp = kext_sin(angles[0] * toRad), cp = kext_cos(angles[0] * toRad);
    kext_t sr = kext_sin(angles[2] * toRad), cr = kext_cos(angles[2] * toRad);
    if (forward)
    {
        forward[0] = (float)(cp * cy);
        forward[1] = (float)(cp * sy);
        forward[2] = (float)(-sp);
    }
    if (right)
    {
        right[0] = (float)(-1 * sr * sp * cy + -1 * cr * -sy);
        right[1] = (float)(-1 * sr * sp * sy + -1 * cr * cy);
        right[2] = (float)(-1 * sr * cp);
    }
    if (up)
    {
        up[0] = (float)(cr * sp * cy + -sr * -sy);
        up[1] = (float)(cr * sp * sy + -sr * cy);
        up[2] = (float)(cr * cp);
    }
}

void AnglesToAxis(const vec3_t angles, vec3_t axis[3])
{
    vec3_t right;
    AngleVectors(angles, axis[0], right, axis[2]);
    // The second axis points left, hence the sign change.
    axis[1][0] = -right[0];
    axis[1][1] = -right[1];
    axis[1][2] = -right[2];
}

void vectoangles(const vec3_t value1, vec3_t angles)
{
    float yaw, pitch;
    // A vertical direction has no yaw, so it is set to 0. The zero vector also lands here and gets
    // the straight-down pitch.
    if (value1[1] == 0 && value1[0] == 0)
    {
        yaw = 0;
        pitch = value1[2] > 0 ? 90 : 270;
    }
    else
    {
        yaw = (float)(kext_atan2(value1[1], value1[0]) * 180 / (kext_t)M_PI);
        if (yaw < 0)
            yaw += 360;
        kext_t forward = kext_sqrt((kext_t)value1[0] * value1[0] + (kext_t)value1[1] * value1[1]);
        pitch = (float)(kext_atan2(value1[2], forward) * 180 / (kext_t)M_PI);
        if (pitch < 0)
            pitch += 360;
    }
    // Negated to match AngleVectors, where up is a negative pitch: (1, 0, 1) gives -45, and (1, 0,
    // -1) gives -315, the same direction as 45.
    angles[0] = -pitch;
    angles[1] = yaw;
    angles[2] = 0;
}

// Cuts towards zero, so -2.9 becomes -2. NaN and values outside the int range give INT32_MIN; they
// are caught first because converting them is undefined in C++.
int VKR_TruncateNativeInteger(kext_t value)
{
    if (kext_isnan(value) || value >= (kext_t)2147483648.0 || value < (kext_t)-2147483648.0)
        return INT32_MIN;
    return (int)value;
}

// Advances the caller's seed and returns it, so equal seeds give equal sequences: 0 leads to 1,
// then 69070. The arithmetic is unsigned because signed overflow would be undefined.
int K_rand(int* seed)
{
    *seed = (int)(69069u * (unsigned)*seed + 1u);
    return *seed;
}

// Uses the low 16 bits of the new seed for a value from 0 up to but not including 1. Seed 69070
// leaves 3534, or about 0.054.
float K_random(int* seed)
{
    return (float)(K_rand(seed) & 0xffff) / (float)0x10000;
}

// Stretches K_random to the range from -1 up to but not including 1, so 0.054 becomes about
// -0.892.
float K_crandom(int* seed)
{
    return 2.0f * (K_random(seed) - 0.5f);
}
