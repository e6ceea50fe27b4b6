// The two pools every parsed menu lives in, the string interning over them, the display
// context and the colour blend.
//
// Nothing is freed one by one: String_Init resets both pools, the menu count, the modal
// stack and the keyword hashes at once, and every pointer handed out before is dead.
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"

displayContextDef_t* DC = nullptr;

static char memoryPool[UI_MEM_POOL_SIZE];
static int allocPoint;
static bool outOfMemory;

typedef struct stringDef_s
{
    struct stringDef_s* next;
    const char* str;
} stringDef_t;

static char strPool[UI_STRING_POOL_SIZE];
static int strPoolIndex;
static stringDef_t* strHandle[UI_STRING_HASH_SIZE];
static const char emptyString[] = "";

// keep at least two bytes of the string pool unused
#define STRING_POOL_LIMIT (UI_STRING_POOL_SIZE - 2)

static void UI_ReportOutOfMemory(void)
{
    if (DC && DC->Print)
    {
        DC->Print("UI_Alloc: Failure. Out of memory!\n");
    }
}

void* UI_Alloc(int size)
{
    // the rounding is not part of the test; blocks stay 16-byte aligned
    if (size < 0 || (long long)allocPoint + size > UI_MEM_POOL_SIZE)
    {
        outOfMemory = true;
        UI_ReportOutOfMemory();
        return nullptr;
    }
    char* p = &memoryPool[allocPoint];
    long long next = (long long)allocPoint + (((long long)size + 15) & ~15LL);
    allocPoint = next > UI_MEM_POOL_SIZE ? UI_MEM_POOL_SIZE : (int)next;
    return p;
}

void UI_InitMemory(void)
{
    allocPoint = 0;
    outOfMemory = false;
}

kboolean UI_OutOfMemory(void)
{
    return outOfMemory ? ktrue : kfalse;
}

int UI_StringPoolUsed(void)
{
    return strPoolIndex;
}

int UI_MemoryPoolUsed(void)
{
    return allocPoint;
}

// sum of the unsigned bytes (ASCII letters folded) weighted by position + 119
static int String_HashChain(const char* str)
{
    uint32_t hash = 0;
    for (int i = 0; str[i] != '\0'; i++)
    {
        unsigned int letter = (unsigned char)str[i];
        if (letter >= 'A' && letter <= 'Z')
        {
            letter += 'a' - 'A';
        }
        hash += letter * (uint32_t)(i + 119);
    }
    return (int)(hash & (UI_STRING_HASH_SIZE - 1));
}

const char* String_Alloc(const char* p)
{
    if (!p)
    {
        return nullptr;
    }
    if (p[0] == '\0')
    {
        return emptyString;
    }

    int chain = String_HashChain(p);
    stringDef_t* last = nullptr;
    for (stringDef_t* node = strHandle[chain]; node; node = node->next)
    {
        if (strcmp(p, node->str) == 0)
        {
            return node->str;
        }
        last = node;
    }

    size_t len = strlen(p);
    if ((size_t)strPoolIndex + len > STRING_POOL_LIMIT)
    {
        return nullptr;
    }
    int start = strPoolIndex;
    memcpy(&strPool[start], p, len + 1);
    strPoolIndex += (int)len + 1;

    stringDef_t* node = (stringDef_t*)UI_Alloc(sizeof(stringDef_t));
    if (!node)
    {
        strPoolIndex = start;
        return nullptr;
    }
    node->next = nullptr;
    node->str = &strPool[start];
    if (last)
    {
        last->next = node;
    }
    else
    {
        strHandle[chain] = node;
    }
    return node->str;
}

void String_Report(void)
{
    Com_Printf("Memory/String Pool Info\n");
    Com_Printf("----------------\n");
    double f = (double)strPoolIndex * 100.0 / UI_STRING_POOL_SIZE;
    Com_Printf("String Pool is %.1f%% full, %i bytes out of %i used.\n", f, strPoolIndex,
               UI_STRING_POOL_SIZE);
    f = (double)allocPoint * 100.0 / UI_MEM_POOL_SIZE;
    Com_Printf("Memory Pool is %.1f%% full, %i bytes out of %i used.\n", f, allocPoint,
               UI_MEM_POOL_SIZE);
}

void String_Init(void)
{
    for (int i = 0; i < UI_STRING_HASH_SIZE; i++)
    {
        strHandle[i] = nullptr;
    }
    strPoolIndex = 0;
    allocPoint = 0;
    menuCount = 0;
    modalMenuCount = 0;
    outOfMemory = false;
    Item_SetupKeywordHash();
    Menu_SetupKeywordHash();
    if (DC && DC->getBindingBuf)
    {
        Controls_GetConfig();
    }
}

void Init_Display(displayContextDef_t* dc)
{
    DC = dc;
}

displayContextDef_t* Display_GetContext(void)
{
    return DC;
}

void LerpColor(const vec4_t a, const vec4_t b, vec4_t c, float t)
{
    for (int i = 0; i < 4; i++)
    {
        kext_t value = (kext_t)a[i] + ((kext_t)b[i] - (kext_t)a[i]) * (kext_t)t;
        float f = (float)value;
        if (f < 0.0f)
        {
            f = 0.0f;
        }
        else if (f > 1.0f)
        {
            f = 1.0f;
        }
        c[i] = f;
    }
}

void Controls_GetConfig(void)
{
    for (int i = 0; i < g_bindingCount; i++)
    {
        DC->getKeysForBinding(g_bindings[i].command, &g_bindings[i].bind1, &g_bindings[i].bind2);
    }
}
