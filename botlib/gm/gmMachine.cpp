/*
 * Runs the script machine's object store: types and operators, interned strings, object
 * allocation, the pacing of garbage collection and the lookup of values by path. Objects come from
 * pools, are registered with the collector and counted in m_currentMemoryUsage; FreeObject returns
 * the memory and lowers the count. CollectGarbage weighs usage against a soft and a hard limit to
 * choose between incremental steps and a full collection, and ScanRootsCallBack supplies the
 * roots. ResetAndFreeMemory empties the machine, after which Init must rebuild it before further
 * use.
 */
#include "gmMachine.h"

#include "gmCodeGen.h"
#include "gmCodeTree.h"
#include "gmCrc32.h"
#include "gmMachineLibs.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
// a script stack frame: two links and the caller's base
const gmuint32 kStackFrameSize = 3 * sizeof(void*);
// The soft limit starts at nine tenths of the hard one, cut to an int: 131072 * 0.9 = 117964.8.
const int kHardLimitAtStart = 131072;
const int kSoftLimitAtStart = 117964;

// Float to int, truncating toward zero and saturating instead of overflowing.
int gmFloatToIntSat(float a_value)
{
    // The test is negated so that NaN, which fails every ordered comparison, lands here too and
    // gives 0 instead of reaching the cast.
    if (!(a_value > -2147483648.0f))
    {
        return a_value != a_value ? 0 : INT_MIN;
    }
    if (a_value >= 2147483648.0f)
    {
        return INT_MAX;
    }
    return (int)a_value;
}

// Adds as unsigned because signed overflow is undefined; the memory count wraps instead.
int gmAddWrap(int a_a, int a_b)
{
    return (int)((gmuint32)a_a + (gmuint32)a_b);
}
} // namespace

gmMachineCallback gmMachine::s_machineCallback = nullptr;
gmPrintCallback gmMachine::s_printCallback = gmDefaultPrintCallback;

void gmDefaultPrintCallback(gmMachine*, const char* a_text)
{
    printf("%s\r\n", a_text);
}

void gmMachine::Type::Clear()
{
    m_name = nullptr;
    for (int i = 0; i < O_MAXOPERATORS; ++i)
    {
        m_nativeOperators[i] = nullptr;
        m_operators[i] = nullptr;
    }
    m_variables = nullptr;
    m_gcDestruct = nullptr;
    m_gcTrace = nullptr;
    m_asString = nullptr;
    m_dbgInfo = nullptr;
    m_itrFunc = nullptr;
    // GM_NULL as parent stands for no base type.
    m_ParentType = GM_NULL;
}

gmMachine::gmMachine()
    : m_debugUser(nullptr), m_line(nullptr), m_call(nullptr), m_callEnd(nullptr), m_return(nullptr),
      m_isBroken(nullptr), m_isKilled(nullptr), m_gc(nullptr), m_threadId(0), m_time(0),
      m_global(nullptr), m_memStringObj(sizeof(gmStringObject), 128),
      m_memTableObj(sizeof(gmTableObject), 32), m_memFunctionObj(sizeof(gmFunctionObject), 32),
      m_memUserObj(sizeof(gmUserObject), 32), m_memStackFrames(kStackFrameSize, 128),
      m_desiredByteMemoryUsageHard(kHardLimitAtStart),
      m_desiredByteMemoryUsageSoft(kSoftLimitAtStart), m_currentMemoryUsage(0), m_autoMem(true),
      m_gcEnabled(true), m_framesSinceLastIncCollect(0), m_gcPhaseCount(0), m_statsGCFullCollect(0),
      m_statsGCIncCollect(0), m_statsGCWarnings(0), m_strings(STRING_SLOTS), m_builtInOperators(0),
      m_debug(false), m_source(nullptr)
{
    for (gmThread*& bucket : m_threads)
    {
        bucket = nullptr;
    }
    for (gmBlockList*& bucket : m_blocks)
    {
        bucket = nullptr;
    }
    m_nextThread = nullptr;
    m_nextThreadValid = false;
    m_cppOwnedGMObjs.reserve(1024);
    // The collector must exist before BuildMachine, since every allocation there passes through
    // RegisterNewObject to m_gc.
    m_gc = new gmGarbageCollector();
    m_gc->Init(ScanRootsCallBack, this);
    BuildMachine();
}

gmMachine::~gmMachine()
{
    // The objects are destroyed through m_gc, so it has to be deleted last.
    ResetAndFreeMemory();
    delete m_gc;
}

// Globals, default types and the libraries of a machine without objects.
void gmMachine::BuildMachine()
{
    // The global table comes first because RegisterLibrary writes into it, and the default types
    // come before the libraries that build on them.
    m_global = AllocTableObject();
    ResetDefaultTypes();
    m_time = 0;
    gmMachineLib(this);
    BindVector3Stack(this);
    BindEntityStack(this);
}

void gmMachine::Init()
{
    // Belongs after ResetAndFreeMemory: it allocates a new global table and new types without
    // releasing old ones.
    m_cppOwnedGMObjs.clear();
    m_time = 0;
    m_debug = false;
    BuildMachine();
}

void gmMachine::ResetAndFreeMemory()
{
    // Objects go first, while the type callbacks, string table and pools that their destruction
    // may need still exist. Only then are the pools released wholesale.
    m_gc->DestructAll();
    for (Type& type : m_types)
    {
        type.m_name = nullptr;
        type.m_variables = nullptr;
    }
    m_global = nullptr;
    m_strings.Clear();

    DeleteAllThreads();
    m_threadId = 0;
    m_time = 0;
    m_cppOwnedGMObjs.clear();

    m_memStringObj.ResetAndFreeMemory();
    m_memTableObj.ResetAndFreeMemory();
    m_memFunctionObj.ResetAndFreeMemory();
    m_memUserObj.ResetAndFreeMemory();
    m_memStackFrames.ResetAndFreeMemory();
    m_fixedSet.ResetAndFreeMemory();
    m_debug = false;
    m_debugUser = nullptr;
    while (m_source)
    {
        gmSourceEntry* next = m_source->m_next;
        // The file name lies in the same block as the text, so this frees both.
        delete[] m_source->m_source;
        delete m_source;
        m_source = next;
    }
    m_types.clear();
    m_types.shrink_to_fit();
    m_builtInOperators = 0;
    m_log.ResetAndFreeMemory();
    gmCodeTree::Get().FreeMemory();
    gmCodeGen::Get().FreeMemory();

    // Limits and collector switches return to their starting values; a host that changed them has
    // to set them again.
    m_currentMemoryUsage = 0;
    m_autoMem = true;
    m_desiredByteMemoryUsageHard = kHardLimitAtStart;
    m_desiredByteMemoryUsageSoft = kSoftLimitAtStart;
    m_gcEnabled = true;
}

void gmMachine::ResetDefaultTypes()
{
    // The position in this list is the type id, so the order must follow the gmType values.
    static const char* const s_names[GM_USER] = {"null",   "int",    "float", "vector3",
                                                 "entity", "string", "table", "function"};
    for (Type& type : m_types)
    {
        type.m_name = nullptr;
        type.m_variables = nullptr;
    }
    if (m_types.capacity() == 0)
    {
        m_types.reserve(16);
    }
    // Drops any user types: the next CreateUserType hands out GM_USER again.
    m_types.resize(GM_USER);
    for (int id = 0; id < GM_USER; ++id)
    {
        Type& type = m_types[id];
        type.Clear();
        type.m_variables = AllocTableObject();
        type.m_name = AllocPermanantStringObject(s_names[id]);
    }
    // vector3 and entity get no native operators here; theirs stay null until they are registered.
    static const gmType s_basic[] = {GM_NULL, GM_INT, GM_FLOAT, GM_STRING, GM_TABLE, GM_FUNCTION};
    for (gmType id : s_basic)
    {
        gmInitBasicType(id, m_types[id].m_nativeOperators);
    }
    RefreshBuiltInOperators();
}

void gmMachine::SetFastPaths(bool a_on)
{
    m_fastPaths = a_on;
    RefreshBuiltInOperators();
}

// Sets one bit per type, 1 << id, while int, float or table still has its built-in native
// operators. It must run again after any change to those, or the mask would vouch for operators
// that have been replaced.
void gmMachine::RefreshBuiltInOperators()
{
    m_builtInOperators = 0;
    if (!m_fastPaths)
    {
        return;
    }
    for (gmType id : {GM_INT, GM_FLOAT, GM_TABLE})
    {
        if (IsValidType(id) && gmHasBasicTypeOperators(id, m_types[id].m_nativeOperators))
        {
            m_builtInOperators |= 1u << id;
        }
    }
}

gmType gmMachine::CreateUserType(const char* a_name)
{
    // Holds collection off while the record is half filled. The id is the index of the pushed
    // record, so the first user type gets GM_USER.
    DisableGCInScope noGC(this);
    gmType id = (gmType)m_types.size();
    Type type;
    type.Clear();
    m_types.push_back(type);
    m_types[id].m_name = AllocPermanantStringObject(a_name ? a_name : "");
    gmInitUserTypeOperators(m_types[id].m_nativeOperators);
    m_types[id].m_variables = AllocTableObject();
    return id;
}

void gmMachine::RegisterTypeLibrary(gmType a_type, const gmFunctionEntry* a_entries, int a_count)
{
    if (!IsValidType(a_type))
    {
        return;
    }
    for (int i = 0; i < a_count; ++i)
    {
        gmFunctionObject* function =
            AllocFunctionObject(a_entries[i].m_function, a_entries[i].m_functor);
        m_types[a_type].m_variables->Set(this, a_entries[i].m_name, gmVariable(function));
    }
}

void gmMachine::RegisterTypeVariable(gmType a_type, const char* a_name, const gmVariable& a_value)
{
    if (IsValidType(a_type))
    {
        m_types[a_type].m_variables->Set(this, a_name, a_value);
    }
}

bool gmMachine::RegisterTypeOperator(gmType a_type, gmOperator a_operator,
                                     gmFunctionObject* a_function,
                                     gmOperatorFunction a_nativeFunction,
                                     const gmFunctionEntry* a_entry)
{
    // One source is used, in the order entry, function object, native function; with none given
    // nothing changes and the result is still true. Only the native branch alters what the
    // fast-path mask is computed from, hence the refresh there.
    if (!IsValidType(a_type) || a_operator < 0 || a_operator >= O_MAXOPERATORS)
    {
        return false;
    }
    Type& type = m_types[a_type];
    if (a_entry)
    {
        type.m_operators[a_operator] = AllocFunctionObject(a_entry->m_function, a_entry->m_functor);
    }
    else if (a_function)
    {
        type.m_operators[a_operator] = a_function;
    }
    else if (a_nativeFunction)
    {
        type.m_nativeOperators[a_operator] = a_nativeFunction;
        RefreshBuiltInOperators();
    }
    return true;
}

void gmMachine::RegisterTypeIterator(gmType a_type, gmTypeIteratorCallback a_callback)
{
    if (IsValidType(a_type))
    {
        m_types[a_type].m_itrFunc = a_callback;
    }
}

void gmMachine::RegisterUserCallbacks(gmType a_type, gmGCTraceCallback a_trace,
                                      gmGCDestructCallback a_destruct,
                                      gmAsStringCallback a_asString,
                                      gmDebugInfoCallback a_debugInfo)
{
    if (IsValidType(a_type))
    {
        Type& type = m_types[a_type];
        type.m_gcTrace = a_trace;
        type.m_gcDestruct = a_destruct;
        type.m_asString = a_asString;
        type.m_dbgInfo = a_debugInfo;
    }
}

const char* gmMachine::GetTypeName(gmType a_type) const
{
    // Gives an empty text rather than null, so the result can go straight into a %s format.
    if (!IsValidType(a_type) || m_types[a_type].m_name == nullptr)
    {
        return "";
    }
    return m_types[a_type].m_name->GetString();
}

gmType gmMachine::GetTypeId(const char* a_name) const
{
    // Searches upward, so of two types with one name the lower id is found. a_name must not be
    // null.
    for (size_t id = 0; id < m_types.size(); ++id)
    {
        if (m_types[id].m_name && strcmp(m_types[id].m_name->GetString(), a_name) == 0)
        {
            return (gmType)id;
        }
    }
    return GM_INVALID_TYPE;
}

gmTableObject* gmMachine::GetTypeTable(gmType a_type) const
{
    return IsValidType(a_type) ? m_types[a_type].m_variables : nullptr;
}

gmType gmMachine::GetTypeParent(gmType a_type) const
{
    return IsValidType(a_type) ? m_types[a_type].m_ParentType : GM_NULL;
}

void gmMachine::SetBaseForType(gmType a_type, gmType a_base)
{
    if (!IsValidType(a_type) || !IsValidType(a_base))
    {
        return;
    }
    m_types[a_type].m_ParentType = a_base;
    if (m_types[a_base].m_variables && m_types[a_type].m_variables)
    {
        // The base's variables are copied at this moment. What is registered on the base later
        // does not reach the derived type by this copy, so fill the base first.
        m_types[a_base].m_variables->CopyTo(this, m_types[a_type].m_variables);
    }
}

void gmMachine::RegisterLibrary(const gmFunctionEntry* a_entries, int a_count,
                                const char* a_tableName, bool a_newTable)
{
    // Without a table name the functions become globals. With one, an existing table is extended,
    // unless a_newTable asks for a fresh table, which then takes over the name.
    gmTableObject* target = m_global;
    if (a_tableName)
    {
        gmVariable existing = m_global->Get(this, a_tableName);
        if (!a_newTable && existing.IsTable())
        {
            target = existing.GetTableObjectSafe();
        }
        else
        {
            target = AllocTableObject();
        }
        m_global->Set(this, a_tableName, gmVariable(target));
    }
    for (int i = 0; i < a_count; ++i)
    {
        gmFunctionObject* function =
            AllocFunctionObject(a_entries[i].m_function, a_entries[i].m_functor);
        target->Set(this, a_entries[i].m_name, gmVariable(function));
    }
}

// a_recordSize covers the object record alone and must equal what FreeObject takes off again. The
// text of a string is counted through m_fixedSet.
void gmMachine::RegisterNewObject(gmObject* a_object, int a_recordSize)
{
    m_gc->AllocateObject(a_object);
    m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, a_recordSize);
}

namespace
{
// Multiplies by 33 and adds the next byte, modulo 2^32: "ab" gives 97 * 33 + 98 = 3299. The
// unsigned cast gives bytes above 127 the same hash whether char is signed or not.
gmuint32 gmStringHash(const char* a_string, int a_length)
{
    gmuint32 hash = 0;
    for (int i = 0; i < a_length; ++i)
    {
        hash = hash * 33u + (unsigned char)a_string[i];
    }
    return hash;
}
} // namespace

gmuint32 gmStringHash32(const char* a_string, int a_length)
{
    return gmStringHash(a_string, a_length);
}

// Finds the hash of two joined texts without reading them, as first * 33^length + second: "a" and
// "b" give 97 * 33 + 98 = 3299, the same as "ab". It depends on the formula in gmStringHash, so
// the two must change together.
gmuint32 gmStringHash32OfJoin(gmuint32 a_firstHash, gmuint32 a_secondHash, int a_secondLength)
{
    // 33 to the power of the second length, by squaring, all modulo 2^32
    gmuint32 power = 1;
    gmuint32 factor = 33;
    // Each set bit of the length picks a power: 5 is binary 101 and multiplies 33^1 by 33^4.
    for (gmuint32 exponent = (gmuint32)a_secondLength; exponent; exponent >>= 1)
    {
        if (exponent & 1u)
        {
            power *= factor;
        }
        factor *= factor;
    }
    return a_firstHash * power + a_secondHash;
}

namespace
{
// A stored text equals a_first followed by a_second.
bool gmEqualsJoined(const gmStringObject* a_string, const char* a_first, int a_firstLength,
                    const char* a_second, int a_secondLength)
{
    // Comparing lengths first keeps both memcmp calls inside the stored text.
    return a_string->m_length == a_firstLength + a_secondLength &&
           memcmp(a_string->m_string, a_first, (size_t)a_firstLength) == 0 &&
           memcmp(a_string->m_string + a_firstLength, a_second, (size_t)a_secondLength) == 0;
}
} // namespace

gmStringObject* gmMachine::FindString(const char* a_string, int a_length, gmuint32 a_hash) const
{
    // The hash narrows the search and the text decides, so different texts with equal hashes stay
    // apart. An empty second part makes this a plain comparison.
    return m_strings.Find(a_hash, [&](const gmStringObject* a_stored)
                          { return gmEqualsJoined(a_stored, a_string, a_length, "", 0); });
}

// A string that is found again must survive: it may already wait for destruction.
gmStringObject* gmMachine::Reuse(gmStringObject* a_string)
{
    if (!a_string->GetPersist())
    {
        m_gc->Revive(a_string);
    }
    return a_string;
}

// A new string object of a_first followed by a_second, copied into the fixed set.
gmStringObject* gmMachine::NewStringObject(const char* a_first, int a_firstLength,
                                           const char* a_second, int a_secondLength,
                                           gmuint32 a_hash)
{
    m_strings.MakeRoomForOne();
    const int length = a_firstLength + a_secondLength;
    char* text = static_cast<char*>(m_fixedSet.Alloc(length + 1));
    memcpy(text, a_first, (size_t)a_firstLength);
    memcpy(text + a_firstLength, a_second, (size_t)a_secondLength);
    text[length] = '\0';
    // Constructed in pool memory, which is why FreeObject calls the destructor by hand.
    gmStringObject* object = new (m_memStringObj.Alloc()) gmStringObject(text, length);
    // The hash is stored before m_strings.Add, which is handed nothing but the object.
    object->SetHash(a_hash);
    RegisterNewObject(object, sizeof(gmStringObject));
    m_strings.Add(object);
    return object;
}

gmStringObject* gmMachine::AllocJoinedStringObject(const char* a_first, int a_firstLength,
                                                   const char* a_second, int a_secondLength,
                                                   gmuint32 a_hash)
{
    // Compares against the two parts before joining them, so a text that already exists costs no
    // allocation. a_hash must be that of the whole joined text; a wrong one could miss the
    // existing object and create a second for the same text.
    if (gmStringObject* found = m_strings.Find(
            a_hash, [&](const gmStringObject* a_stored)
            { return gmEqualsJoined(a_stored, a_first, a_firstLength, a_second, a_secondLength); }))
    {
        return Reuse(found);
    }
    return NewStringObject(a_first, a_firstLength, a_second, a_secondLength, a_hash);
}

void gmMachine::Sys_FreeStringObject(gmStringObject* a_string)
{
    if (!m_strings.Remove(a_string))
    {
        // not at the slot it keeps: find it by its text as before
        Sys_FreeUniqueString(a_string->m_string);
        return;
    }
    // Frees the text only; the object's record stays until FreeObject, with m_string null in
    // between.
    m_fixedSet.Free(const_cast<char*>(a_string->m_string));
    a_string->m_string = nullptr;
}

// Returns the one object that stands for a text, found or new. A negative length means "measure
// it"; "ab\0cd" with length 5 gives "ab".
gmStringObject* gmMachine::AllocStringObject(const char* a_string, int a_length)
{
    if (a_string == nullptr)
    {
        a_string = "";
        a_length = 0;
    }
    // a text ends at its first NUL whatever length is given, so that every text is found
    // again by its NUL-terminated form when its string object dies
    size_t measured = (a_length < 0) ? strlen(a_string) : strnlen(a_string, (size_t)a_length);
    // INT_MAX itself is refused too, because the closing NUL needs length + 1.
    if (measured >= (size_t)INT_MAX)
    {
        throw std::bad_alloc(); // beyond any block size: heap exhaustion
    }
    int length = (int)measured;
    gmuint32 hash = gmStringHash32(a_string, length);
    if (gmStringObject* found = FindString(a_string, length, hash))
    {
        return Reuse(found);
    }
    return NewStringObject(a_string, length, "", 0, hash);
}

gmStringObject* gmMachine::AllocPermanantStringObject(const char* a_string, int a_length)
{
    gmStringObject* object = AllocStringObject(a_string, a_length);
    // Persistence belongs to the shared object: if the text was interned as an ordinary string
    // before, that same object becomes persistent for all its holders.
    if (!object->GetPersist())
    {
        m_gc->MakeObjectPersistant(object);
    }
    return object;
}

void gmMachine::Sys_FreeUniqueString(const char* a_string)
{
    int length = (int)strlen(a_string);
    gmuint32 hash = gmStringHash32(a_string, length);
    gmStringObject* found = FindString(a_string, length, hash);
    if (found == nullptr)
    {
        return;
    }
    // Taken out of the table before the text is freed, since later searches compare against the
    // stored texts.
    m_strings.Remove(found);
    m_fixedSet.Free(const_cast<char*>(found->m_string));
    found->m_string = nullptr;
}

gmTableObject* gmMachine::AllocTableObject()
{
    gmTableObject* object = new (m_memTableObj.Alloc()) gmTableObject();
    RegisterNewObject(object, sizeof(gmTableObject));
    return object;
}

gmFunctionObject* gmMachine::AllocFunctionObject(gmCFunction a_function, gmObjFunctor* a_functor)
{
    gmFunctionObject* object = new (m_memFunctionObj.Alloc()) gmFunctionObject();
    object->m_cFunction = a_function;
    object->m_cFunctor = a_functor;
    RegisterNewObject(object, sizeof(gmFunctionObject));
    return object;
}

gmUserObject* gmMachine::AllocUserObject(void* a_user, int a_userType)
{
    gmUserObject* object = new (m_memUserObj.Alloc()) gmUserObject(a_user, a_userType);
    RegisterNewObject(object, sizeof(gmUserObject));
    return object;
}

void gmMachine::FreeObject(gmObject* a_object)
{
    // The type picks the pool, and the count drops by the size that RegisterNewObject added.
    switch (a_object->GetType())
    {
    case GM_STRING:
        static_cast<gmStringObject*>(a_object)->~gmStringObject();
        m_memStringObj.Free(a_object);
        m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, -(int)sizeof(gmStringObject));
        break;
    case GM_TABLE:
        static_cast<gmTableObject*>(a_object)->~gmTableObject();
        m_memTableObj.Free(a_object);
        m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, -(int)sizeof(gmTableObject));
        break;
    case GM_FUNCTION:
        static_cast<gmFunctionObject*>(a_object)->~gmFunctionObject();
        m_memFunctionObj.Free(a_object);
        m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, -(int)sizeof(gmFunctionObject));
        break;
    default:
        // Whatever is not a string, table or function is treated as a user object, so all user
        // types share one pool.
        static_cast<gmUserObject*>(a_object)->~gmUserObject();
        m_memUserObj.Free(a_object);
        m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, -(int)sizeof(gmUserObject));
        break;
    }
}

void gmMachine::AddCPPOwnedGMObject(gmObject* a_object)
{
    if (a_object)
    {
        // A set, not a count: an object added twice is released by one removal.
        m_cppOwnedGMObjs.insert(a_object);
    }
}

void gmMachine::RemoveCPPOwnedGMObject(gmObject* a_object)
{
    // The barrier runs only if the object really left the set: it has just lost a root, perhaps in
    // the middle of an incremental cycle.
    if (a_object && m_cppOwnedGMObjs.erase(a_object) > 0)
    {
        m_gc->WriteBarrier(a_object);
    }
}

bool gmMachine::IsCPPOwnedGMObject(gmObject* a_object) const
{
    return a_object && m_cppOwnedGMObjs.count(a_object) > 0;
}

int gmMachine::GetCurrentMemoryUsage() const
{
    // Adds the object records to the bytes in m_fixedSet, in 64 bits and then clamped, so a large
    // sum cannot turn negative and pass for low usage.
    long long usage = (long long)m_currentMemoryUsage + (long long)m_fixedSet.m_memUsed;
    if (usage > INT_MAX)
    {
        return INT_MAX;
    }
    if (usage < INT_MIN)
    {
        return INT_MIN;
    }
    return (int)usage;
}

void gmMachine::AdjustKnownMemoryUsed(int a_amount)
{
    // A negative amount takes back an earlier one. Calls that do not balance shift the point at
    // which collections start.
    m_currentMemoryUsage = gmAddWrap(m_currentMemoryUsage, a_amount);
}

// Returns true only if this call ran a full collection; an incremental step returns false, whether
// or not it did any work.
bool gmMachine::CollectGarbage(bool a_forceFullCollect)
{
    if (!m_gcEnabled)
    {
        return false;
    }
    if (m_desiredByteMemoryUsageSoft > m_desiredByteMemoryUsageHard)
    {
        m_desiredByteMemoryUsageSoft = m_desiredByteMemoryUsageHard;
    }
    if (m_framesSinceLastIncCollect < INT_MAX)
    {
        ++m_framesSinceLastIncCollect;
    }
    // Up to the hard limit the collector works in steps. Above it, or when forced, control falls
    // through to the full collection at the end.
    if (!a_forceFullCollect && GetCurrentMemoryUsage() <= m_desiredByteMemoryUsageHard)
    {
        // An idle collector wakes only above the soft limit, and starts a new cycle only once
        // DestructSomeFreeObjects returns 0, so leftovers are worked off over several calls first.
        if (m_gc->IsOff() && GetCurrentMemoryUsage() > m_desiredByteMemoryUsageSoft)
        {
            if (m_gc->DestructSomeFreeObjects() == 0)
            {
                ++m_gcPhaseCount;
                m_gc->ReclaimObjectsAndRestartCollection();
            }
        }
        if (m_gc->IsOff())
        {
            return false;
        }
        if (!m_gc->Collect())
        {
            return false;
        }
        // m_gcPhaseCount counts restarts. When the second is through in fewer than 100 calls, a
        // warning is counted, a sign that usage stays close to the limits.
        if (m_gcPhaseCount == 2)
        {
            m_gcPhaseCount = 0;
            if (m_framesSinceLastIncCollect < 100)
            {
                ++m_statsGCWarnings;
            }
            m_framesSinceLastIncCollect = 0;
        }
        ++m_statsGCIncCollect;
        return false;
    }
    ++m_statsGCFullCollect;
    m_gc->FullCollect();
    if (m_autoMem)
    {
        AdaptLimitsAfterFullCollect();
    }
    return true;
}

// All in 32-bit floats; conversions to int truncate toward zero.
void gmMachine::AdaptLimitsAfterFullCollect()
{
    // Fits the limits to what survived the collection. Below the soft limit only the soft limit
    // may move, and from it upward both are recomputed.
    const int usage = GetCurrentMemoryUsage();
    const int soft = m_desiredByteMemoryUsageSoft;
    const int hard = m_desiredByteMemoryUsageHard;
    const float u = (float)usage;
    const float s = (float)soft;
    const float h = (float)hard;
    if (usage < soft)
    {
        // Under half the hard limit nothing changes. With the starting limits, r is about 0.8 and
        // lowered is 104856: a usage of 80000 brings the soft limit down to that, while 110000
        // leaves it alone.
        if (u / h < 0.5f)
        {
            return;
        }
        const float r = s / h - 0.1f;
        // Repeated lowering ends here: a soft limit at about 0.35 of the hard one or less is not
        // reduced further, and a warning is counted.
        if (r <= 0.25f)
        {
            ++m_statsGCWarnings;
            return;
        }
        const int lowered = gmFloatToIntSat(r * h);
        if (usage < lowered)
        {
            m_desiredByteMemoryUsageSoft = lowered;
        }
        return;
    }
    // With the starting limits and a usage of 200000, grown is 300000 and grownSoft 270000. Both
    // exceed the old limits and their ratio is not under 0.9, so they become the new ones.
    const int grown = gmFloatToIntSat(u * 1.5f);
    const int grownSoft = gmFloatToIntSat((float)grown * 0.9f);
    const int newSoft = soft > grownSoft ? soft : grownSoft;
    const int newHard = hard > grown ? hard : grown;
    // A hard limit far above the soft one is pulled down to about soft / 0.9. Soft 300000, hard
    // 1000000 and usage 310000 give a new soft limit of 418500 and a hard limit of 465000.
    if ((float)newSoft / (float)newHard < 0.9f)
    {
        m_desiredByteMemoryUsageHard = gmFloatToIntSat((float)newSoft * 1.1111112f);
    }
    else
    {
        m_desiredByteMemoryUsageHard = newHard;
    }
    m_desiredByteMemoryUsageSoft = newSoft;
}

void gmMachine::ScanRootsCallBack(gmMachine* a_machine, gmGarbageCollector* a_gc)
{
    // The host's callback runs before the machine's own roots are grayed.
    if (s_machineCallback)
    {
        s_machineCallback(a_machine, MC_COLLECT_GARBAGE, nullptr);
    }
    for (gmObject* object : a_machine->m_cppOwnedGMObjs)
    {
        a_gc->GrayObject(object);
    }
    a_machine->ScanThreadRoots(a_gc);
    if (a_machine->m_global)
    {
        a_gc->GrayObject(a_machine->m_global);
    }
    // Type names are not grayed here: they were allocated as persistent strings.
    for (Type& type : a_machine->m_types)
    {
        if (type.m_variables)
        {
            a_gc->GrayObject(type.m_variables);
        }
        // operator functions are held by the type record alone
        for (gmFunctionObject* function : type.m_operators)
        {
            if (function)
            {
                a_gc->GrayObject(function);
            }
        }
    }
}

gmuint32 gmMachine::GetSystemMemUsed() const
{
    return m_memStringObj.GetSystemMemUsed() + m_memTableObj.GetSystemMemUsed() +
           m_memFunctionObj.GetSystemMemUsed() + m_memUserObj.GetSystemMemUsed() +
           m_memStackFrames.GetSystemMemUsed() + m_fixedSet.GetSystemMemUsed() +
           ThreadsSystemMemUsed();
}

void gmMachine::Presize(int a_pool8, int a_pool16, int a_pool24, int a_pool32, int a_pool64,
                        int a_pool128, int a_pool256, int a_pool512, int a_stringObj,
                        int a_tableObj, int a_functionObj, int a_userObj, int a_stackFrame)
{
    m_fixedSet.Presize(a_pool8, a_pool16, a_pool24, a_pool32, a_pool64, a_pool128, a_pool256,
                       a_pool512);
    // The two lists are parallel and must keep the same order; a size of 0 leaves its pool alone.
    const int kbytes[] = {a_stringObj, a_tableObj, a_functionObj, a_userObj, a_stackFrame};
    gmMemFixed* pools[] = {&m_memStringObj, &m_memTableObj, &m_memFunctionObj, &m_memUserObj,
                           &m_memStackFrames};
    for (int i = 0; i < 5; ++i)
    {
        if (kbytes[i] != 0)
        {
            pools[i]->Presize(kbytes[i]);
        }
    }
}

gmObject* gmMachine::CheckReference(gmptr a_ref) const
{
    gmGCObjBase* found = m_gc->GetColorSet().CheckReference(gmRefToPtr<void>(a_ref));
    return static_cast<gmObject*>(found);
}

gmuint32 gmMachine::AddSourceCode(const char* a_source, const char* a_filename)
{
    if (!m_debug || a_source == nullptr)
    {
        return 0;
    }
    // The id is computed from the text alone, so adding the same source again returns the same id
    // and keeps the first file name.
    gmuint32 id = gmCrc32String(a_source);
    for (gmSourceEntry* entry = m_source; entry; entry = entry->m_next)
    {
        if (entry->m_id == id)
        {
            return id;
        }
    }
    if (a_filename == nullptr)
    {
        a_filename = "unknown";
    }
    size_t sourceLength = strlen(a_source);
    size_t nameLength = strlen(a_filename);
    gmSourceEntry* entry = new gmSourceEntry;
    entry->m_id = id;
    // One block holds the text, its NUL, the name and its NUL: 10 and 4 characters take 16 bytes,
    // with the name at offset 11.
    entry->m_source = new char[sourceLength + nameLength + 2];
    memcpy(entry->m_source, a_source, sourceLength + 1);
    entry->m_filename = entry->m_source + sourceLength + 1;
    memcpy(entry->m_filename, a_filename, nameLength + 1);
    entry->m_next = m_source;
    m_source = entry;
    return id;
}

bool gmMachine::GetSourceCode(gmuint32 a_id, const char*& a_source, const char*& a_filename) const
{
    // On false the two outputs are left untouched. On true they point into the machine's entry,
    // which lasts until ResetAndFreeMemory.
    if (!m_debug)
    {
        return false;
    }
    for (gmSourceEntry* entry = m_source; entry; entry = entry->m_next)
    {
        if (entry->m_id == a_id)
        {
            a_source = entry->m_source;
            a_filename = entry->m_filename;
            return true;
        }
    }
    return false;
}

const unsigned char* gmMachine::GetInstructionAtBreakPoint(gmuint32 a_sourceId, int a_line) const
{
    return m_gc->GetColorSet().GetInstructionAtBreakPoint(a_sourceId, a_line);
}

gmStringObject* gmMachine::FindStringObject(const char* a_string) const
{
    // Only searches: a text that was never interned gives null and creates no object.
    int length = (int)strlen(a_string);
    return FindString(a_string, length, gmStringHash32(a_string, length));
}

// The value under a name, without interning the name: a text no string object has is no key.
gmVariable gmMachine::LookupName(gmTableObject* a_table, const char* a_name, size_t a_length) const
{
    char name[LOOKUP_PATH_MAX];
    // Copied to give a piece of the path its own NUL. a_length must stay below LOOKUP_PATH_MAX,
    // which holds because both callers cut their path to that size.
    memcpy(name, a_name, a_length);
    name[a_length] = '\0';
    gmStringObject* key = FindStringObject(name);
    return key ? a_table->Get(gmVariable(key)) : gmVariable::s_null;
}

gmVariable gmMachine::Lookup(const char* a_path, gmTableObject* a_table)
{
    char path[LOOKUP_PATH_MAX];
    // A longer path is cut without a message. strncpy does not terminate a full copy, so the next
    // line does.
    strncpy(path, a_path ? a_path : "", LOOKUP_PATH_MAX - 1);
    path[LOOKUP_PATH_MAX - 1] = '\0';
    gmTableObject* current = a_table ? a_table : m_global;
    if (current == nullptr)
    {
        return gmVariable::s_null;
    }
    const char* s = path;
    for (;;)
    {
        // For "a.b[2].c" the name "a" ends at the dot and "b" at the bracket; the index loop reads
        // 2 and skips the dot, then "c" ends at the NUL and its value is returned.
        size_t nameLength = strcspn(s, ".[]");
        char separator = s[nameLength];
        if (separator == ']')
        {
            return gmVariable::s_null;
        }
        // the text before a '.' or '[' is a name, the empty one included
        gmVariable named = LookupName(current, s, nameLength);
        if (separator == '\0')
        {
            return named;
        }
        if (!named.IsTable())
        {
            return gmVariable::s_null;
        }
        current = named.GetTableObjectSafe();
        s += nameLength + 1;
        if (separator == '.')
        {
            continue;
        }
        // one or more indices, each read from its own brackets ("a[1][2]")
        for (;;)
        {
            const char* close = strchr(s, ']');
            if (close == nullptr)
            {
                return gmVariable::s_null;
            }
            // atoi stops at the bracket and gives 0 for text that is no number, so "t[x]" reads
            // index 0.
            gmVariable value = current->Get(gmVariable(atoi(s)));
            s = close + 1;
            // Dots after a bracket are optional: "a[1]b" and "a[1].b" mean the same, and "a[1]."
            // returns the indexed value.
            while (*s == '.')
            {
                ++s;
            }
            if (*s == '\0')
            {
                return value;
            }
            if (!value.IsTable())
            {
                return gmVariable::s_null;
            }
            current = value.GetTableObjectSafe();
            // Another bracket stays in the index loop; anything else is a name and goes back to
            // the outer one.
            if (*s != '[')
            {
                break;
            }
            ++s;
        }
    }
}

const char* gmMachine::ReverseLookup(const char* a_path, const gmVariable& a_value)
{
    char path[LOOKUP_PATH_MAX];
    strncpy(path, a_path ? a_path : "", LOOKUP_PATH_MAX - 1);
    path[LOOKUP_PATH_MAX - 1] = '\0';
    gmTableObject* current = m_global;
    if (current == nullptr)
    {
        return nullptr;
    }
    const char* s = path;
    // Walks to the table to search: an empty path means the globals, "a.b" the table b inside a.
    // Brackets have no meaning here and count as part of a name.
    while (*s)
    {
        size_t nameLength = strcspn(s, ".");
        gmVariable value = LookupName(current, s, nameLength);
        if (!value.IsTable())
        {
            return nullptr;
        }
        current = value.GetTableObjectSafe();
        s += nameLength;
        if (*s == '.')
        {
            ++s;
        }
    }
    gmTableIterator it;
    for (gmTableNode* node = current->GetFirst(it); node; node = current->GetNext(it))
    {
        gmVariable value = node->GetValue();
        // Types are compared first, so an int does not match a float of the same value. If several
        // keys hold the value, the first in iteration order wins.
        if (value.m_type == a_value.m_type && value.SameValue(a_value))
        {
            return node->GetKey().GetCStringSafe("");
        }
    }
    return nullptr;
}
