// string.find, match, gmatch and gsub under the budget. Lua's matcher backtracks in C, out
// of reach of the budget's count hook, so before the library runs a call its search is
// followed here step by step, without building any result: a call that would take more
// than LUA_PATTERN_STEPS steps is refused after that many.
// The library's own function then runs unchanged and gives every result and every error;
// where it would raise an error the count stops, so its error comes first.
//
// A step is one item of the pattern tried at one place of the subject (a class test, a
// capture mark, the end anchor), one byte a balance scans, and a sixteenth of the bytes a
// back-reference or a plain search compares.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "g_match.h"
#include "vkr_lua.h"

typedef unsigned long long work_t;

static const char* const kPatternNames[] = {"find", "match", "gmatch", "gsub"};
static const char* const kSpecials = "^$*+?.([%-";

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

// ---- the step count ----

#define COUNT_CAPTURES   32  // the library's most captures
#define COUNT_DEPTH      200 // the library's deepest nesting of its matcher
#define CAPTURE_OPEN     (-1)
#define CAPTURE_POSITION (-2)

typedef struct
{
    const unsigned char* srcInit;
    const unsigned char* srcEnd;
    const unsigned char* pEnd;
    int level;
    int depth;
    struct
    {
        const unsigned char* init;
        ptrdiff_t len;
    } capture[COUNT_CAPTURES];
    work_t steps;
    work_t limit;
    vkrLuaPatternEnd end;
    long long deadline;
    work_t nextClock; // the step count at which the clock is looked at next
} patternCount_t;

#define COUNT_CLOCK_STEPS 65536

// false once the count is over its limit or its deadline, or has reached an error of the
// library
static bool Step(patternCount_t* c, work_t steps)
{
    c->steps += steps;
    if (c->steps > c->limit && c->end == LUA_PATTERN_DONE)
        c->end = LUA_PATTERN_OVER;
    if (c->deadline && c->steps >= c->nextClock)
    {
        c->nextClock = c->steps + COUNT_CLOCK_STEPS;
        if (VKR_LuaNow() > c->deadline && c->end == LUA_PATTERN_DONE)
            c->end = LUA_PATTERN_OVER;
    }
    return c->end == LUA_PATTERN_DONE;
}

static void Fail(patternCount_t* c)
{
    if (c->end == LUA_PATTERN_DONE)
        c->end = LUA_PATTERN_ERROR;
}

// the end of the class at p, as the library finds it; null where it raises an error
static const unsigned char* CountClassEnd(patternCount_t* c, const unsigned char* p)
{
    const char* end = ClassEnd((const char*)p, (const char*)c->pEnd);
    if (!end)
        Fail(c);
    return (const unsigned char*)end;
}

static bool SingleMatch(patternCount_t* c, const unsigned char* s, const unsigned char* p,
                        const unsigned char* ep)
{
    // a set costs a step for every eight bytes of it
    Step(c, *p == '[' ? 1 + (work_t)(ep - p) / 8 : 1);
    if (s >= c->srcEnd)
        return false;
    switch (*p)
    {
    case '.':
        return true;
    case '%':
        return ClassLetterMatches(*s, p[1]);
    case '[':
        return SetMatches(*s, p, ep - 1);
    default:
        return *p == *s;
    }
}

static const unsigned char* Match(patternCount_t* c, const unsigned char* s,
                                  const unsigned char* p);

static const unsigned char* MaxExpand(patternCount_t* c, const unsigned char* s,
                                      const unsigned char* p, const unsigned char* ep)
{
    ptrdiff_t i = 0;
    while (c->end == LUA_PATTERN_DONE && SingleMatch(c, s + i, p, ep))
        i++;
    for (; i >= 0 && c->end == LUA_PATTERN_DONE; i--)
    {
        const unsigned char* res = Match(c, s + i, ep + 1);
        if (res)
            return res;
    }
    return nullptr;
}

static const unsigned char* MinExpand(patternCount_t* c, const unsigned char* s,
                                      const unsigned char* p, const unsigned char* ep)
{
    while (c->end == LUA_PATTERN_DONE)
    {
        const unsigned char* res = Match(c, s, ep + 1);
        if (res)
            return res;
        if (c->end != LUA_PATTERN_DONE || !SingleMatch(c, s, p, ep))
            return nullptr;
        s++;
    }
    return nullptr;
}

static const unsigned char* StartCapture(patternCount_t* c, const unsigned char* s,
                                         const unsigned char* p, ptrdiff_t what)
{
    if (c->level >= COUNT_CAPTURES)
    {
        Fail(c);
        return nullptr;
    }
    c->capture[c->level].init = s;
    c->capture[c->level].len = what;
    c->level++;
    const unsigned char* res = Match(c, s, p);
    if (!res)
        c->level--;
    return res;
}

static const unsigned char* EndCapture(patternCount_t* c, const unsigned char* s,
                                       const unsigned char* p)
{
    int l = c->level - 1;
    while (l >= 0 && c->capture[l].len != CAPTURE_OPEN)
        l--;
    if (l < 0)
    {
        Fail(c);
        return nullptr;
    }
    c->capture[l].len = s - c->capture[l].init;
    const unsigned char* res = Match(c, s, p);
    if (!res)
        c->capture[l].len = CAPTURE_OPEN;
    return res;
}

static const unsigned char* MatchBalance(patternCount_t* c, const unsigned char* s,
                                         const unsigned char* p)
{
    if (p >= c->pEnd - 1)
    {
        Fail(c);
        return nullptr;
    }
    if (s >= c->srcEnd || *s != *p)
        return nullptr;
    int open = 1;
    const unsigned char* from = s;
    while (++s < c->srcEnd)
    {
        if (*s == p[1])
        {
            if (--open == 0)
            {
                Step(c, (work_t)(s - from));
                return s + 1;
            }
        }
        else if (*s == *p)
            open++;
    }
    Step(c, (work_t)(s - from));
    return nullptr;
}

static const unsigned char* MatchCapture(patternCount_t* c, const unsigned char* s, int index)
{
    int l = index - '1';
    if (l < 0 || l >= c->level || c->capture[l].len == CAPTURE_OPEN)
    {
        Fail(c);
        return nullptr;
    }
    // a position capture has no text: it never matches
    ptrdiff_t len = c->capture[l].len;
    if (len == CAPTURE_POSITION || c->srcEnd - s < len)
        return nullptr;
    Step(c, (work_t)len / 16);
    return memcmp(c->capture[l].init, s, (size_t)len) == 0 ? s + len : nullptr;
}

// the library's matcher, step for step, without its results
static const unsigned char* Match(patternCount_t* c, const unsigned char* s, const unsigned char* p)
{
    if (c->depth-- == 0)
    {
        Fail(c);
        return nullptr;
    }
    const unsigned char* res = nullptr;
    for (;;)
    {
        if (!Step(c, 1))
        {
            res = nullptr;
            break;
        }
        if (p == c->pEnd)
        {
            res = s;
            break;
        }
        bool single = false;
        switch (*p)
        {
        case '(':
            res = p[1] == ')' ? StartCapture(c, s, p + 2, CAPTURE_POSITION)
                              : StartCapture(c, s, p + 1, CAPTURE_OPEN);
            break;
        case ')':
            res = EndCapture(c, s, p + 1);
            break;
        case '$':
            if (p + 1 != c->pEnd)
            {
                single = true;
                break;
            }
            res = s == c->srcEnd ? s : nullptr;
            break;
        case '%':
            if (p + 1 >= c->pEnd)
            {
                single = true; // the class end raises the library's error
                break;
            }
            if (p[1] == 'b')
            {
                s = MatchBalance(c, s, p + 2);
                if (s)
                {
                    p += 4;
                    continue;
                }
                res = nullptr;
                break;
            }
            if (p[1] == 'f')
            {
                p += 2;
                if (*p != '[' || p >= c->pEnd)
                {
                    Fail(c);
                    res = nullptr;
                    break;
                }
                const unsigned char* ep = CountClassEnd(c, p);
                if (!ep)
                {
                    res = nullptr;
                    break;
                }
                int previous = s == c->srcInit ? 0 : s[-1];
                int current = s < c->srcEnd ? *s : 0;
                if (!SetMatches(previous, p, ep - 1) && SetMatches(current, p, ep - 1))
                {
                    p = ep;
                    continue;
                }
                res = nullptr;
                break;
            }
            if (p[1] >= '0' && p[1] <= '9')
            {
                s = MatchCapture(c, s, p[1]);
                if (s)
                {
                    p += 2;
                    continue;
                }
                res = nullptr;
                break;
            }
            single = true;
            break;
        default:
            single = true;
            break;
        }
        if (!single)
            break;
        const unsigned char* ep = CountClassEnd(c, p);
        if (!ep)
        {
            res = nullptr;
            break;
        }
        int suffix = ep < c->pEnd ? *ep : 0;
        if (!SingleMatch(c, s, p, ep))
        {
            if (suffix == '*' || suffix == '?' || suffix == '-')
            {
                p = ep + 1;
                continue;
            }
            res = nullptr;
            break;
        }
        if (suffix == '?')
        {
            res = Match(c, s + 1, ep + 1);
            if (res || c->end != LUA_PATTERN_DONE)
                break;
            p = ep + 1;
            continue;
        }
        if (suffix == '+')
            res = MaxExpand(c, s + 1, p, ep);
        else if (suffix == '*')
            res = MaxExpand(c, s, p, ep);
        else if (suffix == '-')
            res = MinExpand(c, s, p, ep);
        else
        {
            s++;
            p = ep;
            continue;
        }
        break;
    }
    c->depth++;
    return c->end == LUA_PATTERN_DONE ? res : nullptr;
}

// one start of the matcher, with the state fresh as the library makes it for each start
static const unsigned char* MatchFrom(patternCount_t* c, const unsigned char* s,
                                      const unsigned char* p)
{
    c->level = 0;
    c->depth = COUNT_DEPTH;
    return Match(c, s, p);
}

// the library's plain search: a memchr for the first byte, a compare of the rest at each hit
static void PlainSteps(patternCount_t* c, const vkrLuaPatternArgs* a, vkrLuaPatternRun* run)
{
    const unsigned char* s = c->srcInit + a->init;
    size_t n = a->length - a->init, m = a->patternLength;
    const unsigned char* p = (const unsigned char*)a->pattern;
    if (m == 0)
    {
        run->start = run->stop = (long long)a->init;
        return;
    }
    if (m > n)
        return;
    size_t rest = n - (m - 1);
    while (rest > 0 && Step(c, 1))
    {
        const unsigned char* hit = (const unsigned char*)memchr(s, p[0], rest);
        Step(c, (work_t)((hit ? hit : s + rest) - s) / 16);
        if (!hit || !Step(c, (work_t)m / 16))
            return;
        if (memcmp(hit + 1, p + 1, m - 1) == 0)
        {
            run->start = hit - c->srcInit;
            run->stop = run->start + (long long)m;
            return;
        }
        rest -= (size_t)(hit + 1 - s);
        s = hit + 1;
    }
}

static bool HasSpecials(const char* p, size_t m)
{
    for (size_t i = 0; i < m; i++)
        if (p[i] && strchr(kSpecials, p[i]))
            return true;
    return false;
}

vkrLuaPatternRun VKR_LuaPatternSteps(const vkrLuaPatternArgs* a, unsigned long long limit)
{
    vkrLuaPatternRun run = {0, LUA_PATTERN_DONE, -1, -1, 0};
    patternCount_t c;
    memset(&c, 0, sizeof(c));
    c.srcInit = (const unsigned char*)a->subject;
    c.srcEnd = c.srcInit + a->length;
    c.limit = limit;
    c.end = LUA_PATTERN_DONE;
    c.deadline = a->deadline;
    c.nextClock = COUNT_CLOCK_STEPS;
    const unsigned char* p = (const unsigned char*)a->pattern;
    const unsigned char* pEnd = p + a->patternLength;
    if (a->call == LUA_PATTERN_FIND && (a->plain || !HasSpecials(a->pattern, a->patternLength)))
    {
        if (a->init <= a->length)
            PlainSteps(&c, a, &run);
    }
    else if (a->call == LUA_PATTERN_GMATCH)
    {
        // one step of the iterator: the first place from init that gives a new match
        c.pEnd = pEnd;
        // a start past the end tries nothing
        size_t tries = a->init <= a->length ? a->length - a->init + 1 : 0;
        for (const unsigned char* src = c.srcInit + (tries ? a->init : 0); tries > 0;
             src++, tries--)
        {
            const unsigned char* e = MatchFrom(&c, src, p);
            if (c.end != LUA_PATTERN_DONE)
                break;
            if (e && e - c.srcInit != a->lastMatch)
            {
                run.start = src - c.srcInit;
                run.stop = e - c.srcInit;
                break;
            }
        }
    }
    else
    {
        bool anchor = a->patternLength > 0 && *p == '^';
        c.pEnd = pEnd;
        p += anchor;
        if (a->call == LUA_PATTERN_GSUB)
        {
            const unsigned char* src = c.srcInit;
            const unsigned char* lastMatch = nullptr;
            while (run.matches < a->maxMatches)
            {
                const unsigned char* e = MatchFrom(&c, src, p);
                if (c.end != LUA_PATTERN_DONE)
                    break;
                if (e && e != lastMatch)
                {
                    run.matches++;
                    src = lastMatch = e;
                }
                else if (src < c.srcEnd)
                    src++;
                else
                    break;
                if (anchor)
                    break;
            }
        }
        else if (a->init <= a->length)
        {
            const unsigned char* s1 = c.srcInit + a->init;
            do
            {
                const unsigned char* e = MatchFrom(&c, s1, p);
                if (c.end != LUA_PATTERN_DONE)
                    break;
                if (e)
                {
                    run.start = s1 - c.srcInit;
                    run.stop = e - c.srcInit;
                    break;
                }
            } while (s1++ < c.srcEnd && !anchor);
        }
    }
    run.steps = c.steps;
    run.end = c.end;
    return run;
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

// the position the library starts from: its init argument made 0-based, as the library
// reads it
static size_t StartOf(lua_Integer pos, size_t length)
{
    if (pos > 0)
        return (size_t)pos - 1;
    if (pos == 0 || pos < -(lua_Integer)length)
        return 0;
    return length + (size_t)pos;
}

// counts the call's steps; a call over the limit is refused
static vkrLuaPatternRun CountAndCharge(lua_State* L, vkrLuaPatternArgs* args)
{
    // in a callback the count also stops at half the time left to it
    long long left = VKR_LuaTimeLeft(VKR_LuaVM(L));
    if (left > 0)
        args->deadline = VKR_LuaNow() + left / 2;
    vkrLuaPatternRun run = VKR_LuaPatternSteps(args, LUA_PATTERN_STEPS);
    if (run.end == LUA_PATTERN_OVER)
    {
        // a count the callback's own end stopped ends the callback
        if (VKR_LuaBudgetSpent(L))
            VKR_LuaStop(L);
        luaL_error(L, "string.%s: pattern may run too long on a subject of %I bytes",
                   kPatternNames[args->call], (LUAI_UACINT)args->length);
    }
    return run;
}

// upvalues of the gmatch iterator
enum
{
    ITERATOR_LIBRARY = 1,
    ITERATOR_SUBJECT,
    ITERATOR_PATTERN,
    ITERATOR_FROM,
    ITERATOR_LAST,
    ITERATOR_HANDLER
};

// each step of the iteration is counted from where the library's iterator stands, which
// this one follows: the end of the last match, or the start when nothing matched yet
static int GuardedIterator(lua_State* L)
{
    vkrLuaPatternArgs args;
    memset(&args, 0, sizeof(args));
    args.call = LUA_PATTERN_GMATCH;
    args.subject = lua_tolstring(L, lua_upvalueindex(ITERATOR_SUBJECT), &args.length);
    args.pattern = lua_tolstring(L, lua_upvalueindex(ITERATOR_PATTERN), &args.patternLength);
    args.init = (size_t)lua_tointeger(L, lua_upvalueindex(ITERATOR_FROM));
    args.lastMatch = (long long)lua_tointeger(L, lua_upvalueindex(ITERATOR_LAST));
    vkrLuaPatternRun run = CountAndCharge(L, &args);
    if (run.end == LUA_PATTERN_DONE && run.start >= 0)
    {
        lua_pushinteger(L, run.stop);
        lua_copy(L, -1, lua_upvalueindex(ITERATOR_FROM));
        lua_replace(L, lua_upvalueindex(ITERATOR_LAST));
    }
    return VKR_LuaCallLibrary(L, ITERATOR_LIBRARY, ITERATOR_HANDLER);
}

// upvalues: the library function, the call, VKR_LuaPlaceOwnError
static int GuardedPattern(lua_State* L)
{
    vkrLuaPatternArgs args;
    memset(&args, 0, sizeof(args));
    args.call = (vkrLuaPatternCall)lua_tointeger(L, lua_upvalueindex(2));
    // the library's own argument checks, in its order, so their errors name this call
    args.subject = luaL_checklstring(L, 1, &args.length);
    args.pattern = luaL_checklstring(L, 2, &args.patternLength);
    args.lastMatch = -1;
    if (args.call == LUA_PATTERN_GSUB)
    {
        int replacement = lua_type(L, 3);
        args.maxMatches = (long long)luaL_optinteger(L, 4, (lua_Integer)args.length + 1);
        luaL_argexpected(L,
                         replacement == LUA_TNUMBER || replacement == LUA_TSTRING ||
                             replacement == LUA_TFUNCTION || replacement == LUA_TTABLE,
                         3, "string/function/table");
    }
    else
        args.init = StartOf(luaL_optinteger(L, 3, 1), args.length);
    if (args.call == LUA_PATTERN_GMATCH)
    {
        if (args.init > args.length)
            args.init = args.length + 1;
        // the library's iterator (its checks were made above), and this one that counts
        // each of its steps
        lua_settop(L, 3);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 1);
        int iterator = lua_gettop(L);
        lua_pushvalue(L, iterator);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushinteger(L, (lua_Integer)args.init);
        lua_pushinteger(L, -1);
        lua_pushvalue(L, iterator);
        lua_pushcclosure(L, VKR_LuaPlaceOwnError, 1);
        lua_pushcclosure(L, GuardedIterator, 6);
        return 1;
    }
    args.plain = args.call == LUA_PATTERN_FIND && lua_toboolean(L, 4) ? ktrue : kfalse;
    CountAndCharge(L, &args);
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
