// Blackboard records, the boards and the script library "Blackboard".
#include "BlackBoard.h"

#include "EngineFuncs.h"
#include "IGame.h"
#include "Utils.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cmath>
#include <cstdint>

// Keeps typed records in a multimap keyed by record type and exposes the shared board to scripts
// as a table of functions. A script first obtains a type number from MakeKey, then posts a table
// under it; AllocRecord builds the matching record, FromScriptTable fills it and PostBBRecord
// stores it. Reading goes the other way, through GetBBRecords and ToScriptTable. Records leave by
// an explicit removal or through PurgeExpiredRecords, which compares their expiry with the game
// clock. Bind has to run before scripts ask for keys, because it restarts the key counter that
// AllocRecord checks against.
BlackBoard g_Blackboard;

namespace
{
// Next script type number to hand out. Numbers from bbk_FirstScript up to, but not including, this
// one are the script types AllocRecord accepts.
int g_NextScriptItem = bbk_FirstScript;

// most records a script gets back at once
const int MaxScriptRecords = 64;

// expiry time of a record posted now for the given seconds, kept inside int
int ExpiryFrom(float seconds)
{
    // Fractions of a millisecond are dropped towards zero: 0.0015 seconds gives 1.5 and then 1.
    const double ms = std::trunc(static_cast<double>(static_cast<float>(seconds * 1000.f)));
    // The sum is made in double so that it cannot overflow int before the clamps below. At game
    // time 5000, 1.5 seconds gives 6500; a NaN duration counts as 0 and gives 5000.
    const double at = static_cast<double>(IGame::m_GameMsec) + (std::isnan(ms) ? 0.0 : ms);
    if (at >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (at <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int>(at);
}

// Scripts may write a duration as int or float; a missing field or another type counts as 0
// seconds, so the record's expiry time is the moment of posting.
float DurationOf(const gmVariable& value)
{
    if (value.IsInt())
        return static_cast<float>(value.m_value.m_int);
    if (value.IsFloat())
        return value.m_value.m_float;
    return 0.f;
}

// whether the field holds a non-zero value: a float by its value (-0.0 is zero), a missing
// field counts as zero
bool IsNonZero(const gmVariable& value)
{
    if (value.IsNull())
        return false;
    if (value.IsFloat())
        return value.m_value.m_float != 0.f;
    return value.m_value.m_int != 0;
}

// the script form of a record, or null when it has none
gmVariable ScriptForm(gmMachine* machine, const BBRecordPtr& record)
{
    // The table is passed by reference because a script record swaps in its own stored table,
    // leaving this new one unused. Nothing in the machine refers to either result yet, so the
    // caller must keep the collector off.
    gmTableObject* table = machine->AllocTableObject();
    if (!record->ToScriptTable(machine, table) || !table)
        return gmVariable::s_null;
    return gmVariable(table);
}

// Returns false when the parameter check fails, and callers turn that into a script exception. For
// an absent argument ParamInt supplies 0, which overwrites whatever the caller had put in value.
bool OptionalInt(gmThread* a_thread, int index, int& value)
{
    if (!gmCheckOptionalParam(a_thread, index, GM_INT))
        return false;
    value = a_thread->ParamInt(index, 0);
    return true;
}

int gmfMakeKey(gmThread* a_thread)
{
    a_thread->PushInt(BlackBoard::MakeKey());
    return GM_OK;
}

// checks its two ints and answers null: the board is not asked
int gmfRecordExistsOwner(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(type, 0);
    GM_CHECK_INT_PARAM(owner, 1);
    (void)type;
    (void)owner;
    return GM_OK;
}

// The type must be a built-in one or a number from MakeKey; for others AllocRecord gives an empty
// pointer and the script gets an exception.
int gmfPostRecord(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(type, 0);
    GM_CHECK_TABLE_PARAM(table, 1);
    const BBRecordPtr record = BlackBoard::AllocRecord(type);
    if (!record)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Invalid Blackboard Item Type");
        return GM_EXCEPTION;
    }
    // a refused table leaves the record with its defaults
    record->FromScriptTable(a_thread->GetMachine(), table);
    // Posting happens even after a refused table: such a record has owner and target 0 and no
    // deletion on expiry. Once this function returns, the board holds the only reference to it.
    g_Blackboard.PostBBRecord(record);
    return GM_OK;
}

// Gives the script a table indexed from 0, or null when the type has no records. With 70 records
// posted, the script sees the first 64 in posting order.
int gmfGetRecords(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(type, 0);
    BBRecordPtr records[MaxScriptRecords];
    const int count = g_Blackboard.GetBBRecords(type, records, MaxScriptRecords);
    if (count == 0)
        return GM_OK;
    gmMachine* machine = a_thread->GetMachine();
    // The list and the tables made for it are held only by C++ locals until PushTable, so a
    // collection in between could free them.
    DisableGCInScope gcOff(machine);
    gmTableObject* list = machine->AllocTableObject();
    for (int i = 0; i < count; ++i)
        list->Set(machine, i, ScriptForm(machine, records[i]));
    a_thread->PushTable(list);
    return GM_OK;
}

int gmfGetNumRecords(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(type, 0);
    // Target 0 means every target, so a script that omits the second argument gets the full count
    // for the type.
    int target = 0;
    if (!OptionalInt(a_thread, 1, target))
        return GM_EXCEPTION;
    a_thread->PushInt(g_Blackboard.GetNumBBRecords(type, target));
    return GM_OK;
}

// Answers the number of records removed, which is 0 when nothing matched.
int gmfRemoveByPoster(gmThread* a_thread)
{
    GM_CHECK_INT_PARAM(poster, 0);
    int type = bbk_All;
    if (!OptionalInt(a_thread, 1, type))
        return GM_EXCEPTION;
    a_thread->PushInt(g_Blackboard.RemoveBBRecordByPoster(poster, type));
    return GM_OK;
}

int gmfRemoveByTarget(gmThread* a_thread)
{
    GM_CHECK_INT_PARAM(target, 0);
    int type = bbk_All;
    if (!OptionalInt(a_thread, 1, type))
        return GM_EXCEPTION;
    a_thread->PushInt(g_Blackboard.RemoveBBRecordByTarget(target, type));
    return GM_OK;
}

int gmfPrintBlackboard(gmThread* a_thread)
{
    int type = bbk_All;
    if (!OptionalInt(a_thread, 0, type))
        return GM_EXCEPTION;
    g_Blackboard.DumpBlackBoardContentsToGame(type);
    return GM_OK;
}
} // namespace

// Both ids are checked before the first write, so a refused table leaves these fields as they
// were. The relative Duration in seconds becomes an absolute time in game milliseconds here.
bool bbItem::FromScriptTable(gmMachine* machine, gmTableObject* table)
{
    const gmVariable owner = table->Get(machine, "Owner");
    const gmVariable target = table->Get(machine, "Target");
    if (!owner.IsInt() || !target.IsInt())
        return false;
    m_Owner = owner.m_value.m_int;
    m_Target = target.m_value.m_int;
    m_ExpireTime = ExpiryFrom(DurationOf(table->Get(machine, "Duration")));
    m_DeleteOnExpire = IsNonZero(table->Get(machine, "DeleteOnExpire")) ? 1 : 0;
    return true;
}

// Writes the absolute ExpireTime, not a Duration. Posting such a table again would therefore find
// no Duration and count it as 0 seconds.
bool bbItem::ToScriptTable(gmMachine* machine, gmTableObject*& table)
{
    table->Set(machine, "Owner", gmVariable(m_Owner));
    table->Set(machine, "Target", gmVariable(m_Target));
    table->Set(machine, "ExpireTime", gmVariable(m_ExpireTime));
    table->Set(machine, "DeleteOnExpire", gmVariable(m_DeleteOnExpire ? 1 : 0));
    return true;
}

bool bbScriptItem::FromScriptTable(gmMachine* machine, gmTableObject* table)
{
    // Stored before the base class checks the ids, so the record keeps its table even when the
    // result is false.
    m_DataTable.Set(table, machine);
    return bbItem::FromScriptTable(machine, table);
}

bool bbScriptItem::ToScriptTable(gmMachine*, gmTableObject*& table)
{
    // The script gets back the very table that was posted, with its extra fields, instead of a
    // copy. Later edits to it do not reach m_Owner, m_Target or the expiry, which were read at
    // posting time.
    table = m_DataTable.Resolve();
    return true;
}

// An empty pointer is ignored, though the result is still true. Duplicates are kept side by side.
// The map key is taken from m_Type now, so the type must not change while the record is stored.
bool BlackBoard::PostBBRecord(BBRecordPtr record)
{
    if (record)
        m_DB.insert(std::make_pair(record->m_Type, record));
    return true;
}

// The array must have room for max entries. Each pointer copied out shares ownership, so a record
// stays alive for the caller even if it is removed from the board.
int BlackBoard::GetBBRecords(int type, BBRecordPtr* out, int max) const
{
    int count = 0;
    auto range = m_DB.equal_range(type);
    for (auto it = range.first; it != range.second && count < max; ++it)
        out[count++] = it->second;
    return count;
}

int BlackBoard::GetNumBBRecords(int type, int target) const
{
    int count = 0;
    auto range = m_DB.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        if (target == 0 || it->second->m_Target == target)
            ++count;
    return count;
}

BBRecordPtr BlackBoard::RecordExistsOwner(int type, int owner) const
{
    // Entries with equal keys keep their insertion order, so the match returned is the oldest one.
    auto range = m_DB.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->m_Owner == owner)
            return it->second;
    return BBRecordPtr();
}

bool BlackBoard::RecordExistsTarget(int type, int target) const
{
    auto range = m_DB.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->m_Target == target)
            return true;
    return false;
}

// Shared loop behind both removals. It walks the whole map because bbk_All spans the types, and
// match runs only on records that pass the type filter.
template <typename Match> int BlackBoard::RemoveIf(int type, Match match)
{
    int removed = 0;
    for (auto it = m_DB.begin(); it != m_DB.end();)
    {
        if ((type == bbk_All || it->first == type) && match(*it->second))
        {
            // Erasing invalidates the iterator, so the walk continues from the one erase returns
            // and advances by itself only past kept records.
            it = m_DB.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    return removed;
}

int BlackBoard::RemoveBBRecordByPoster(int poster, int type)
{
    return RemoveIf(type, [poster](const bbItem& item) { return item.m_Owner == poster; });
}

int BlackBoard::RemoveBBRecordByTarget(int target, int type)
{
    return RemoveIf(type, [target](const bbItem& item) { return item.m_Target == target; });
}

void BlackBoard::RemoveAllBBRecords(int type)
{
    if (type == bbk_All)
        m_DB.clear();
    else
        m_DB.erase(type);
}

void BlackBoard::PurgeExpiredRecords()
{
    const int now = IGame::m_GameMsec;
    for (auto it = m_DB.begin(); it != m_DB.end();)
    {
        // Must stay a reference: a copied pointer would raise the use count to at least 2 and no
        // orphan would ever be found.
        const BBRecordPtr& record = it->second;
        // The limit is inclusive: a record expiring at 6500 stays at 6499 and goes at 6500.
        // Without m_DeleteOnExpire the time has no effect here.
        const bool expired = record->m_DeleteOnExpire && now >= record->m_ExpireTime;
        // A use count of 1 means that only this board still holds the record.
        const bool orphan = record->m_DeleteOnRefCount1 && record.use_count() == 1;
        if (expired || orphan)
            it = m_DB.erase(it);
        else
            ++it;
    }
}

void BlackBoard::DumpBlackBoardContentsToGame(int type) const
{
    EngineFuncs::ConsoleMessage("-= Global Blackboard =-");
    for (const auto& entry : m_DB)
    {
        if (type != bbk_All && entry.first != type)
            continue;
        const bbItem& item = *entry.second;
        EngineFuncs::ConsoleMessage(
            va("Type: %d, Poster: %d, Target: %d", item.m_Type, item.m_Owner, item.m_Target));
    }
    EngineFuncs::ConsoleMessage("-= End Global Blackboard =-");
}

BBRecordPtr BlackBoard::AllocRecord(int type)
{
    if (type == bbk_DelayGoal)
        return std::make_shared<bbDelayGoal>();
    if (type == bbk_IsTaken)
        return std::make_shared<bbIsTaken>();
    // After two MakeKey calls, bbk_FirstScript and the number after it are accepted, while the
    // next one gives an empty pointer.
    if (type >= bbk_FirstScript && type < g_NextScriptItem)
        return std::make_shared<bbScriptItem>(type);
    return BBRecordPtr();
}

int BlackBoard::MakeKey()
{
    return g_NextScriptItem++;
}

void BlackBoard::Bind(gmMachine* machine)
{
    // Numbering starts again with every bind, so scripts that call MakeKey in the same order get
    // the same numbers. Records already on a board are not touched.
    g_NextScriptItem = bbk_FirstScript;
    static const gmFunctionEntry functions[] = {
        {"MakeKey", gmfMakeKey, nullptr},
        {"RecordExistsOwner", gmfRecordExistsOwner, nullptr},
        {"PostRecord", gmfPostRecord, nullptr},
        {"GetRecords", gmfGetRecords, nullptr},
        {"GetNumRecords", gmfGetNumRecords, nullptr},
        {"RemoveByPoster", gmfRemoveByPoster, nullptr},
        {"RemoveByTarget", gmfRemoveByTarget, nullptr},
        {"PrintBlackboard", gmfPrintBlackboard, nullptr},
    };
    gmBind2::Global library(machine, "Blackboard");
    // A new function object is unreachable for the collector until it is set in the library table.
    DisableGCInScope gcOff(machine);
    for (const gmFunctionEntry& entry : functions)
        library.GetTable()->Set(machine, entry.m_name,
                                gmVariable(machine->AllocFunctionObject(entry.m_function)));
}
