// string.find, match, gmatch and gsub under a work bound. Lua's matcher backtracks in C,
// out of reach of the budget's count hook, so each call first bounds the matcher's steps
// from the pattern and the subject and is refused above LUA_PATTERN_WORK; below it the
// library's own function runs unchanged.
//
// The bound, in matcher steps: each start costs one pass over the pattern (length m + 1).
// A start that gets past a first single item or %b (its byte is in the class) makes tries,
// each costing one pass (m + 1, plus n for each %b and the longest text of each
// back-reference's capture). Over the quantified single items with an item that can fail
// after them, with F = r + 1 (r: the longest run in the subject of bytes the item's class
// matches), the tries are the lower of the product of F and (product of S) + sum over the
// items of F x (product of S before it), S being 1 when at most one try can pass the next
// item (it shares no byte with the run's class, or it is the final '$'), else F. Plus
// (n + m + 1)(m + 1) for the scans of the trailing items, which end in a match. Starts: 1
// when anchored, else n + 1, and 2(n + 1) for gmatch and gsub of a pattern that can match
// empty (a position that gave an empty match is tried once more). A '-' item just before
// the last item that can fail stops at that item's first match: its r counts only bytes
// outside that item's class, and one try passes it. The subject is scanned only when the
// bound with every run as long as the subject is above the limit.
//
// An accepted call spends its bound from the callback's instruction budget, so a loop of
// calls each below the limit is stopped as an endless loop is.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "g_match.h"
#include "vkr_lua.h"

typedef unsigned long long work_t;

static const char* const kPatternNames[] = {"find", "match", "gmatch", "gsub"};
static const char* const kSpecials = "^$*+?.([%-";

static work_t Product(work_t a, work_t b)
{
    work_t r;
    return __builtin_mul_overflow(a, b, &r) ? ULLONG_MAX : r;
}

static work_t Sum(work_t a, work_t b)
{
    work_t r;
    return __builtin_add_overflow(a, b, &r) ? ULLONG_MAX : r;
}

// ---- classes ----

// '%' followed by cl, as the library reads it
static bool ClassLetterMatches(int c, int cl)
{
    bool res;
    switch (tolower(cl))
    {
    case 'a':
        res = isalpha(c);
        break;
    case 'c':
        res = iscntrl(c);
        break;
    case 'd':
        res = isdigit(c);
        break;
    case 'g':
        res = isgraph(c);
        break;
    case 'l':
        res = islower(c);
        break;
    case 'p':
        res = ispunct(c);
        break;
    case 's':
        res = isspace(c);
        break;
    case 'u':
        res = isupper(c);
        break;
    case 'w':
        res = isalnum(c);
        break;
    case 'x':
        res = isxdigit(c);
        break;
    case 'z': // the old name for the zero byte, still read
        res = c == 0;
        break;
    default:
        return cl == c;
    }
    return islower(cl) ? res : !res;
}

// a set from '[' to its closing ']'
static bool SetMatches(int c, const unsigned char* p, const unsigned char* close)
{
    bool in = true;
    if (p[1] == '^')
    {
        in = false;
        p++;
    }
    while (++p < close)
    {
        if (*p == '%')
        {
            p++;
            if (ClassLetterMatches(c, *p))
                return in;
        }
        else if (p[1] == '-' && p + 2 < close)
        {
            p += 2;
            if (p[-2] <= c && c <= *p)
                return in;
        }
        else if (*p == c)
            return in;
    }
    return !in;
}

// the end of the class at p, or null when malformed
static const char* ClassEnd(const char* p, const char* end)
{
    if (*p == '%')
        return p + 1 < end ? p + 2 : nullptr;
    if (*p != '[')
        return p + 1;
    p++;
    if (p < end && *p == '^')
        p++;
    for (;;)
    {
        if (p >= end)
            return nullptr;
        if (*p++ == '%' && p < end)
            p++;
        if (p < end && *p == ']')
            return p + 1;
    }
}

kboolean VKR_LuaPatternClass(const char* cls, size_t length, unsigned char member[256])
{
    const char* end = cls + length;
    if (!length || ClassEnd(cls, end) != end)
        return kfalse;
    const unsigned char* p = (const unsigned char*)cls;
    for (int c = 0; c < 256; c++)
    {
        if (*p == '.')
            member[c] = 1;
        else if (*p == '%')
            member[c] = ClassLetterMatches(c, p[1]);
        else if (*p == '[')
            member[c] = SetMatches(c, p, (const unsigned char*)end - 1);
        else
            member[c] = *p == c;
    }
    return ktrue;
}

// ---- items ----

typedef enum
{
    ITEM_CAPTURE,   // '(' '()' ')': always goes on
    ITEM_END,       // '$' last in the pattern
    ITEM_BALANCE,   // %bxy
    ITEM_FRONTIER,  // %f[set]
    ITEM_BACKREF,   // %0-%9
    ITEM_SINGLE,    // one class with an optional quantifier
    ITEM_MALFORMED, // the library raises an error on reaching it
} patternItemKind_t;

typedef struct
{
    patternItemKind_t kind;
    const char* cls; // ITEM_SINGLE: the class and its end
    const char* clsEnd;
    char quantifier; // '*' '+' '-' '?' or 0
    const char* next;
} patternItem_t;

static patternItem_t NextItem(const char* p, const char* end)
{
    patternItem_t item = {ITEM_SINGLE, p, nullptr, 0, end};
    switch (*p)
    {
    case '(':
        item.kind = ITEM_CAPTURE;
        item.next = p + 1 < end && p[1] == ')' ? p + 2 : p + 1;
        return item;
    case ')':
        item.kind = ITEM_CAPTURE;
        item.next = p + 1;
        return item;
    case '$':
        if (p + 1 == end)
        {
            item.kind = ITEM_END;
            return item;
        }
        break;
    case '%':
        if (p + 1 >= end)
        {
            item.kind = ITEM_MALFORMED;
            return item;
        }
        if (p[1] == 'b')
        {
            item.kind = p + 4 <= end ? ITEM_BALANCE : ITEM_MALFORMED;
            item.next = p + 4 <= end ? p + 4 : end;
            return item;
        }
        if (p[1] == 'f')
        {
            const char* ep = p + 2 < end && p[2] == '[' ? ClassEnd(p + 2, end) : nullptr;
            item.kind = ep ? ITEM_FRONTIER : ITEM_MALFORMED;
            item.next = ep ? ep : end;
            return item;
        }
        if (p[1] >= '0' && p[1] <= '9')
        {
            item.kind = ITEM_BACKREF;
            item.next = p + 2;
            return item;
        }
        break;
    default:
        break;
    }
    const char* ep = ClassEnd(p, end);
    if (!ep)
    {
        item.kind = ITEM_MALFORMED;
        return item;
    }
    item.clsEnd = ep;
    item.next = ep;
    if (ep < end && strchr("*+-?", *ep) && *ep)
    {
        item.quantifier = *ep;
        item.next = ep + 1;
    }
    return item;
}

static bool MayFail(const patternItem_t* item)
{
    if (item->kind == ITEM_CAPTURE)
        return false;
    if (item->kind == ITEM_SINGLE)
        return !item->quantifier || item->quantifier == '+';
    return true;
}

// ---- the bound ----

// the subject, and whether this pass scans it or takes every run as long as the subject
typedef struct
{
    const unsigned char* s;
    size_t n;
    bool scan;
    work_t scanned;
} boundSubject_t;

// the longest run of bytes the item's class matches and, with stop, the stop class does not
static size_t ItemRun(boundSubject_t* b, const patternItem_t* item, const patternItem_t* stop)
{
    unsigned char member[256], stopMember[256];
    if (!b->scan || !VKR_LuaPatternClass(item->cls, (size_t)(item->clsEnd - item->cls), member))
        return b->n;
    if (stop && VKR_LuaPatternClass(stop->cls, (size_t)(stop->clsEnd - stop->cls), stopMember))
    {
        for (int c = 0; c < 256; c++)
            member[c] = member[c] && !stopMember[c];
    }
    b->scanned = Sum(b->scanned, b->n);
    size_t best = 0, run = 0;
    for (size_t i = 0; i < b->n; i++)
    {
        run = member[b->s[i]] ? run + 1 : 0;
        if (run > best)
            best = run;
    }
    return best;
}

// the subject bytes a start can pass the pattern's first item on
static size_t FirstItemHits(boundSubject_t* b, const patternItem_t* item)
{
    unsigned char member[256];
    if (item->kind == ITEM_BALANCE)
    {
        memset(member, 0, sizeof(member));
        member[(unsigned char)item->cls[2]] = 1;
    }
    else if (!VKR_LuaPatternClass(item->cls, (size_t)(item->clsEnd - item->cls), member))
        return b->n + 1;
    b->scanned = Sum(b->scanned, b->n);
    size_t hits = 0;
    for (size_t i = 0; i < b->n; i++)
        hits += member[b->s[i]];
    return hits;
}

// whether the next item, a single one, shares no byte with the quantified item before it:
// then it can match only where that item's run ends
static bool EndsRun(const patternItem_t* item, const patternItem_t* after)
{
    unsigned char member[256], next[256];
    if (after->kind != ITEM_SINGLE || (after->quantifier && after->quantifier != '+') ||
        !VKR_LuaPatternClass(item->cls, (size_t)(item->clsEnd - item->cls), member) ||
        !VKR_LuaPatternClass(after->cls, (size_t)(after->clsEnd - after->cls), next))
        return false;
    for (int c = 0; c < 256; c++)
        if (member[c] && next[c])
            return false;
    return true;
}

// the next item that is not a capture, from p
static patternItem_t NextStep(const char* p, const char* end)
{
    patternItem_t item = NextItem(p, end);
    while (item.kind == ITEM_CAPTURE && item.next < end)
        item = NextItem(item.next, end);
    return item;
}

// plain search: a memchr for the first byte, then a compare of the rest at each hit
static work_t PlainWork(const char* subject, size_t n, const char* pattern, size_t m, work_t limit)
{
    if (m == 0 || m > n)
        return 1;
    work_t most = Sum(n, Product(n - m + 1, m));
    if (most <= limit)
        return most;
    work_t hits = 0;
    for (size_t i = 0; i + m <= n; i++)
        hits += subject[i] == pattern[0];
    return Sum(n, Product(hits, m));
}

typedef struct
{
    const char* p; // the pattern after a '^' anchor
    const char* end;
    size_t m;       // the whole pattern's length
    work_t starts;  // positions tried
    int startsEach; // tries of each position
    const char* lastMayFail;
} boundPattern_t;

#define BOUND_CAPTURES 32

// one pass over the items; above limit it may stop early with ULLONG_MAX
static work_t PatternBound(const boundPattern_t* pat, boundSubject_t* b, work_t limit)
{
    size_t n = b->n;
    // tries: every branch (branches), or those that pass the next item (passing) and all
    // tries made (triesAll), whichever bound is lower
    work_t branches = 1, passing = 1, triesAll = 0, step = pat->m + 1, hitStarts = pat->starts;
    work_t captureLength[BOUND_CAPTURES];
    int open[BOUND_CAPTURES], depth = 0, opened = 0;
    bool first = true;
    for (const char* q = pat->p; q < pat->end;)
    {
        const char* at = q;
        patternItem_t item = NextItem(q, pat->end);
        q = item.next;
        if (item.kind == ITEM_MALFORMED)
            break;
        if (item.kind == ITEM_CAPTURE)
        {
            if (*at == ')')
                depth -= depth > 0;
            else
            {
                // a position capture holds no text for a back-reference
                if (opened < BOUND_CAPTURES)
                    captureLength[opened] = 0;
                if (opened < BOUND_CAPTURES && q - at == 1)
                    open[depth++] = opened;
                opened++;
            }
            continue;
        }
        // the most bytes the item takes, and its cost
        work_t length = 0;
        if (item.kind == ITEM_BALANCE)
        {
            length = n;
            step = Sum(step, n);
        }
        else if (item.kind == ITEM_BACKREF)
        {
            int index = item.cls[1] - '1';
            length =
                index >= 0 && index < opened && index < BOUND_CAPTURES ? captureLength[index] : n;
            step = Sum(step, length);
        }
        else if (item.kind == ITEM_SINGLE)
            length = 1;
        if (item.kind == ITEM_SINGLE && item.quantifier && at < pat->lastMayFail)
        {
            patternItem_t after = NextStep(q, pat->end);
            // a '-' before the last item that can fail stops where that item matches
            bool stops = item.quantifier == '-' && after.kind == ITEM_SINGLE && !after.quantifier &&
                         after.cls == pat->lastMayFail;
            size_t run = ItemRun(b, &item, stops ? &after : nullptr);
            if (item.quantifier == '?' && run > 1)
                run = 1;
            length = run;
            work_t tries = (work_t)run + 1;
            branches = Product(branches, tries);
            // one try at most gets past a next item that only matches where the run ends
            triesAll = Sum(triesAll, Product(passing, tries));
            if (!stops && after.kind != ITEM_END && !EndsRun(&item, &after))
                passing = Product(passing, tries);
        }
        for (int i = 0; i < depth; i++)
            captureLength[open[i]] = Sum(captureLength[open[i]], length);
        // a start that fails on a first single item or %b costs one step
        if (first && b->scan &&
            ((item.kind == ITEM_SINGLE && (!item.quantifier || item.quantifier == '+')) ||
             item.kind == ITEM_BALANCE))
        {
            work_t hits = Product(FirstItemHits(b, &item), pat->startsEach);
            hitStarts = hits < hitStarts ? hits : hitStarts;
        }
        first = false;
        work_t tries = Sum(passing, triesAll) < branches ? Sum(passing, triesAll) : branches;
        if (Product(Product(hitStarts, tries), pat->m + 1) > limit || b->scanned > limit)
            return ULLONG_MAX;
    }
    work_t tries = Sum(passing, triesAll) < branches ? Sum(passing, triesAll) : branches;
    work_t trailing = Product(Sum(n, pat->m + 1), pat->m + 1);
    return Sum(Sum(Product(pat->starts, pat->m + 1), Product(Product(hitStarts, tries), step)),
               trailing);
}

unsigned long long VKR_LuaPatternWork(vkrLuaPatternCall call, const char* subject, size_t n,
                                      const char* pattern, size_t m, kboolean plain,
                                      unsigned long long limit)
{
    if (call == LUA_PATTERN_FIND)
    {
        bool special = false;
        for (size_t i = 0; i < m && !plain && !special; i++)
            special = pattern[i] && strchr(kSpecials, pattern[i]);
        if (!special)
            return PlainWork(subject, n, pattern, m, limit);
    }
    boundPattern_t pat;
    bool anchored = call != LUA_PATTERN_GMATCH && m > 0 && pattern[0] == '^';
    pat.p = anchored ? pattern + 1 : pattern;
    pat.end = pattern + m;
    pat.m = m;
    pat.lastMayFail = pat.p;
    // a pattern with an item that takes a byte never matches empty: gmatch and gsub then
    // try each position once
    bool takesByte = false;
    for (const char* q = pat.p; q < pat.end;)
    {
        patternItem_t item = NextItem(q, pat.end);
        if (MayFail(&item))
            pat.lastMayFail = q;
        if (item.kind == ITEM_MALFORMED)
            break;
        takesByte |= item.kind == ITEM_BALANCE ||
                     (item.kind == ITEM_SINGLE && (!item.quantifier || item.quantifier == '+'));
        q = item.next;
    }
    pat.startsEach = call >= LUA_PATTERN_GMATCH && !takesByte ? 2 : 1;
    pat.starts = anchored ? 1 : Product(n + 1, pat.startsEach);
    // first with every run as long as the subject; the subject is scanned only when needed
    boundSubject_t whole = {(const unsigned char*)subject, n, false, 0};
    work_t most = PatternBound(&pat, &whole, limit);
    if (most <= limit)
        return most;
    boundSubject_t scanned = {(const unsigned char*)subject, n, true, 0};
    return PatternBound(&pat, &scanned, limit);
}

// ---- the guarded functions ----

// an error the library function raises itself gets its Lua caller's position, as when
// that function is called directly, and an argument error the name the guard was called
// by (upvalues: the library function, optionally its "library.name")
int VKR_LuaPlaceOwnError(lua_State* L)
{
    lua_Debug ar;
    if (lua_type(L, 1) != LUA_TSTRING || !lua_getstack(L, 1, &ar) || !lua_getinfo(L, "f", &ar))
        return 1;
    bool own = lua_rawequal(L, -1, lua_upvalueindex(1));
    lua_pop(L, 1);
    if (!own)
        return 1;
    // levels: this handler, the library function, the guard, its caller
    luaL_where(L, 3);
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    lua_Debug guard;
    if (lua_getstack(L, 2, &guard) && lua_getinfo(L, "n", &guard) && guard.name)
        name = guard.name;
    if (name)
    {
        std::string called = std::string(" to '") + name + "' (";
        luaL_gsub(L, lua_tostring(L, 1), " to '?' (", called.c_str());
    }
    else
        lua_pushvalue(L, 1);
    lua_concat(L, 2);
    return 1;
}

// an accepted call's bound, in instructions of the callback's budget
static void SpendBudget(lua_State* L, work_t bound)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (!vm)
        return;
    const work_t perTick = (work_t)LUA_PATTERN_STEPS_PER_INSTRUCTION * LUA_BUDGET_COUNT;
    vm->patternSteps = Sum(vm->patternSteps, bound);
    work_t ticks = vm->patternSteps / perTick;
    vm->patternSteps %= perTick;
    if (ticks == 0)
        return;
    vm->budget = ticks >= (work_t)vm->budget ? 0 : vm->budget - (int)ticks;
    if (vm->budget == 0)
        luaL_error(L, "%s", kLuaBudgetError);
}

// upvalues: the library function, the call, VKR_LuaPlaceOwnError
static int GuardedPattern(lua_State* L)
{
    vkrLuaPatternCall call = (vkrLuaPatternCall)lua_tointeger(L, lua_upvalueindex(2));
    // the library's own argument checks, in its order, so their errors name this call
    size_t n = 0, m = 0;
    const char* subject = luaL_checklstring(L, 1, &n);
    const char* pattern = luaL_checklstring(L, 2, &m);
    if (call == LUA_PATTERN_GSUB)
    {
        int replacement = lua_type(L, 3);
        luaL_optinteger(L, 4, 0);
        luaL_argexpected(L,
                         replacement == LUA_TNUMBER || replacement == LUA_TSTRING ||
                             replacement == LUA_TFUNCTION || replacement == LUA_TTABLE,
                         3, "string/function/table");
    }
    else
        luaL_optinteger(L, 3, 1);
    kboolean plain = call == LUA_PATTERN_FIND && lua_toboolean(L, 4) ? ktrue : kfalse;
    work_t bound = VKR_LuaPatternWork(call, subject, n, pattern, m, plain, LUA_PATTERN_WORK);
    if (bound > LUA_PATTERN_WORK)
        return luaL_error(L, "string.%s: pattern may run too long on a subject of %I bytes",
                          kPatternNames[call], (LUAI_UACINT)n);
    SpendBudget(L, bound);
    return VKR_LuaCallLibrary(L, 1, 3);
}

int VKR_LuaCallLibrary(lua_State* L, int libraryUpvalue, int handlerUpvalue)
{
    int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(handlerUpvalue));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(libraryUpvalue));
    lua_insert(L, 2);
    if (lua_pcall(L, args, LUA_MULTRET, 1) != LUA_OK)
        return lua_error(L);
    return lua_gettop(L) - 1;
}

void VKR_LuaGuardPatterns(lua_State* L)
{
    lua_getglobal(L, LUA_STRLIBNAME);
    for (int call = LUA_PATTERN_FIND; call <= LUA_PATTERN_GSUB; call++)
    {
        lua_getfield(L, -1, kPatternNames[call]);
        lua_pushinteger(L, call);
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, VKR_LuaPlaceOwnError, 1);
        lua_pushcclosure(L, GuardedPattern, 3);
        lua_setfield(L, -2, kPatternNames[call]);
    }
    lua_pop(L, 1);
}
