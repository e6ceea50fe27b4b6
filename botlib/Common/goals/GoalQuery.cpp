// Goal queries: filters over the goal list and the orders of the result, and
// the script function that runs them (see GoalManager.h).
#include "GoalManager.h"

#include "BlackBoard.h"
#include "BotSubsystems.h"
#include "Client.h"
#include "IGame.h"
#include "Logger.h"
#include "Weapon.h"
#include "WeaponSystem.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// a run of equal keys, shuffled from the back with the system's rand
template <typename It> void ShuffleRun(It first, It last)
{
    // Fisher-Yates from the back: position n-1 swaps with a random position from 0 to n-1, then n
    // shrinks, so a settled element is never moved again. A swap with itself is allowed and needed
    // for an even spread. Runs of zero or one element fall straight through.
    for (long n = static_cast<long>(last - first); n >= 2; --n)
        std::swap(first[n - 1], first[rand() % n]);
}

// Plain std::string order, so it is case-sensitive. Shared by both name sorts, which need the
// strict less-than for std::stable_sort.
bool NameLess(const MapGoalPtr& a, const MapGoalPtr& b)
{
    return a->GetName() < b->GetName();
}

} // namespace

// A type of 0 means no type filter: the count stays 0 and the first AddType overwrites slot 0.
// Without a client the team is 0, which turns the team and user slot checks off, and the role mask
// has every bit set. The skip flags start on, so a caller wanting the raw list must call
// NoFilters.
GoalManager::Query::Query(uint32_t type, Client* client)
    : m_NumTypes(type ? 1 : 0), m_Team(client ? client->GetTeam() : 0),
      m_RoleMask(client ? static_cast<uint32_t>(client->m_RoleMask.m_Flags) : 0xFFFFFFFFu),
      m_Client(client), m_HasTagName(false), m_SortType(SORT_BIAS), m_Position(Vector3f::ZERO),
      m_Radius(0.f), m_Error(QueryOk), m_SkipNoInProgressSlots(true), m_SkipNoInUseSlots(true),
      m_SkipDelayed(true), m_SkipInUse(true), m_CheckInRadius(false), m_CheckRangeProperty(false)
{
    std::fill(m_GoalTypeList, m_GoalTypeList + MaxGoalTypes, 0u);
    m_GoalTypeList[0] = type;
    m_Entity.Reset();
}

// Takes team and role mask from the client, so a Team or RoleMask call meant to override them has
// to come after this one. A null client clears only m_Client and leaves the earlier team and mask
// in place.
GoalManager::Query& GoalManager::Query::Bot(Client* client)
{
    m_Client = client;
    if (client)
    {
        m_Team = client->GetTeam();
        m_RoleMask = static_cast<uint32_t>(client->m_RoleMask.m_Flags);
    }
    return *this;
}

GoalManager::Query& GoalManager::Query::AddType(uint32_t type)
{
    // Types beyond MaxGoalTypes are dropped silently, which is why GetMapGoals checks the table
    // size first. Unlike in the constructor, a type of 0 counts here and turns the type filter on.
    if (m_NumTypes < MaxGoalTypes)
        m_GoalTypeList[m_NumTypes++] = type;
    return *this;
}

GoalManager::Query& GoalManager::Query::Team(int team)
{
    m_Team = team;
    return *this;
}

GoalManager::Query& GoalManager::Query::TagName(const char* tag)
{
    // The flag, not the text, switches this filter on. A null tag switches it off, while a
    // non-null tag of zero length still demands an equal tag on the goal.
    m_HasTagName = tag != nullptr;
    m_TagName = tag ? tag : "";
    return *this;
}

GoalManager::Query& GoalManager::Query::Sort(SortType sort)
{
    m_SortType = sort;
    return *this;
}

GoalManager::Query& GoalManager::Query::Expression(const char* expression)
{
    m_NameExp = expression ? expression : "";
    return *this;
}

GoalManager::Query& GoalManager::Query::Group(const char* group)
{
    m_GroupExp = group ? group : "";
    return *this;
}

GoalManager::Query& GoalManager::Query::RoleMask(uint32_t roles)
{
    m_RoleMask = roles;
    return *this;
}

GoalManager::Query& GoalManager::Query::Ent(GameEntity entity)
{
    m_Entity = entity;
    return *this;
}

// Switches the radius filter on; no setter switches it off again, so use a fresh query for an
// unbounded search.
GoalManager::Query& GoalManager::Query::CheckInRadius(const Vector3f& position, float radius)
{
    m_Position = position;
    m_Radius = radius;
    m_CheckInRadius = true;
    return *this;
}

GoalManager::Query& GoalManager::Query::CheckRangeProperty(bool check)
{
    m_CheckRangeProperty = check;
    return *this;
}

GoalManager::Query& GoalManager::Query::SkipDelayed(bool skip)
{
    m_SkipDelayed = skip;
    return *this;
}

GoalManager::Query& GoalManager::Query::SkipNoInProgress(bool skip)
{
    m_SkipNoInProgressSlots = skip;
    return *this;
}

GoalManager::Query& GoalManager::Query::SkipNoInUse(bool skip)
{
    m_SkipNoInUseSlots = skip;
    return *this;
}

GoalManager::Query& GoalManager::Query::SkipInUse(bool skip)
{
    m_SkipInUse = skip;
    return *this;
}

// Drops the slot, delay and in-use checks, opens the role mask and keeps the goal list's order.
// Types, team, tag, entity, radius, expressions and the range check stay as they were, and
// CheckForMatch still rejects disabled goals and those marked for deletion.
GoalManager::Query& GoalManager::Query::NoFilters()
{
    m_SkipNoInProgressSlots = m_SkipNoInUseSlots = m_SkipDelayed = m_SkipInUse = false;
    m_SortType = SORT_NONE;
    m_RoleMask = 0xFFFFFFFFu;
    return *this;
}

// Overlays script options on the query. A key that is missing or has an unexpected type leaves the
// current setting alone, so the defaults set before this call survive. A null table changes
// nothing.
void GoalManager::Query::FromTable(gmMachine* machine, gmTableObject* table)
{
    if (!table)
        return;
    const gmVariable group = table->Get(machine, "Group");
    if (group.IsString())
        Group(group.GetCStringSafe(""));
    const gmVariable role = table->Get(machine, "Role");
    if (role.IsInt())
        RoleMask(static_cast<uint32_t>(role.GetInt()));
    const gmVariable team = table->Get(machine, "Team");
    if (team.IsInt())
        Team(team.GetInt());
    static const struct
    {
        const char* key;
        bool Query::*flag;
    } s_Flags[] = {{"SkipDelayed", &Query::m_SkipDelayed},
                   {"SkipNoInProgress", &Query::m_SkipNoInProgressSlots},
                   {"SkipNoInUse", &Query::m_SkipNoInUseSlots},
                   {"SkipInUse", &Query::m_SkipInUse},
                   {"CheckRange", &Query::m_CheckRangeProperty}};
    // Each entry pairs a script key with a pointer to the bool member it sets, so a new option of
    // this kind needs only a new row. Any non-zero int means true.
    for (const auto& entry : s_Flags)
    {
        const gmVariable value = table->Get(machine, entry.key);
        if (value.IsInt())
            this->*entry.flag = value.GetInt() != 0;
    }
    // The position matters: NoFilters undoes the Role and Skip options read above, while Sort is
    // read below and wins over the SORT_NONE set here. With SkipInUse = 1, NoFilters = 1 and Sort
    // = "name", the in-use check ends up off and the result is sorted by name.
    const gmVariable noFilters = table->Get(machine, "NoFilters");
    if (noFilters.IsInt() && noFilters.GetInt() != 0)
        NoFilters();
    const gmVariable sort = table->Get(machine, "Sort");
    if (sort.IsString())
    {
        static const struct
        {
            const char* name;
            SortType sort;
        } s_Sorts[] = {{"priority", SORT_BIAS},
                       {"priority_name", SORT_BIAS_NAME},
                       {"none", SORT_NONE},
                       {"name", SORT_NAME},
                       {"random", SORT_RANDOM_FULL}};
        // Names match without regard to case. An unknown name is logged and the previous sort
        // order stays in force; the query still runs.
        const char* text = sort.GetCStringSafe("");
        bool known = false;
        for (const auto& entry : s_Sorts)
            if (!Utils::StringCompareNoCase(text, entry.name))
            {
                m_SortType = entry.sort;
                known = true;
            }
        if (!known)
            LOGERR("Invalid Sort Type specified: " << PrintableText(text));
    }
}

// Clears only the results of an earlier run. The filters stay, so one query object can be run
// repeatedly.
void GoalManager::Query::OnQueryStart()
{
    m_List.clear();
    m_Error = QueryOk;
}

void GoalManager::Query::OnMatch(MapGoalPtr& goal)
{
    m_List.push_back(goal);
}

// Returns the front of the list, so "best" depends on the sort: with SORT_BIAS it is the highest
// priority, with SORT_NONE merely the first match. On an empty result it returns false and leaves
// out untouched.
bool GoalManager::Query::GetBest(MapGoalPtr& out) const
{
    if (m_List.empty())
        return false;
    out = m_List.front();
    return true;
}

const char* GoalManager::Query::QueryErrorString() const
{
    switch (m_Error)
    {
    case QueryBadNameExpression:
        return "Bad Name Expression.";
    case QueryBadGroupExpression:
        return "Bad Group Expression.";
    default:
        return "";
    }
}

// The filters are combined with AND and the first failure rejects the goal. Tests that need a bot
// are skipped when m_Client is null, so a script query without a bot ignores priority, weapon
// limits, delays and range.
bool GoalManager::Query::CheckForMatch(MapGoalPtr& goal)
{
    // Within the type list one match is enough; an empty list accepts any type.
    if (m_NumTypes > 0 && std::find(m_GoalTypeList, m_GoalTypeList + m_NumTypes,
                                    goal->GetGoalTypeHash()) == m_GoalTypeList + m_NumTypes)
        return false;
    // A goal not available to the team still passes when the querying bot's own entity owns it.
    if (m_Team != 0 && !goal->IsAvailable(m_Team))
        if (!m_Client || goal->GetOwner() != m_Client->GetGameEntity())
            return false;
    // The deletion and disabled tests do not depend on any option; only the in-use test can be
    // switched off.
    if (goal->GetDeleteMe() || goal->GetDisabled() || (m_SkipInUse && goal->m_InUse))
        return false;
    // A priority of exactly 0 excludes the goal for this bot, rather than just sorting it last.
    if (m_Client && goal->GetPriorityForClient(m_Client) == 0.f)
        return false;
    // A goal without role flags is open to all roles. Otherwise one shared bit suffices: goal
    // flags 0x6 against mask 0x2 give 0x2 and pass, against 0x1 they give 0 and fail.
    if (goal->m_RoleMask.m_Flags && !(static_cast<uint32_t>(goal->m_RoleMask.m_Flags) & m_RoleMask))
        return false;
    if (m_Client && !goal->m_LimitWeapon.IsAllowed(m_Client))
        return false;
    if (m_HasTagName && goal->GetTagName() != m_TagName)
        return false;
    if (m_Entity.IsValid() && goal->GetEntity() != m_Entity)
        return false;
    // teams outside 1..4 have no user counts of their own: they read 0 users
    if (m_SkipNoInProgressSlots && m_Team != 0 &&
        goal->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, m_Team) >=
            goal->GetMaxUsers(MapGoal::TRACK_INPROGRESS))
        return false;
    // Counts only users of the queried team, and a full goal is rejected: with a maximum of 2, one
    // user passes and two do not. Team 0 skips the test.
    if (m_SkipNoInUseSlots && m_Team != 0 &&
        goal->GetCurrentUsers(MapGoal::TRACK_INUSE, m_Team) >=
            goal->GetMaxUsers(MapGoal::TRACK_INUSE))
        return false;
    // Compares squares to avoid a square root. The edge is included: with radius 100, a squared
    // distance of 10000 still passes.
    if (m_CheckInRadius && (goal->GetPosition() - m_Position).SquaredLength() > m_Radius * m_Radius)
        return false;
    if (!m_NameExp.empty() && !Utils::RegexMatch(m_NameExp.c_str(), goal->GetName().c_str()))
        return false;
    if (!m_GroupExp.empty() && !Utils::RegexMatch(m_GroupExp.c_str(), goal->GetGroupName().c_str()))
        return false;
    // The delay is looked up by serial number on this bot's own blackboard, so a goal delayed for
    // one bot remains open to others.
    if (m_SkipDelayed && m_Client &&
        m_Client->GetBB().RecordExistsTarget(bbk_DelayGoal, goal->GetSerialNum()))
        return false;
    // Unlike the radius filter, the limits here belong to the goal and are tested against the
    // bot's position. A range of 0 or less sets no distance limit. If the goal also has a range
    // box, the bot must satisfy both.
    if (m_CheckRangeProperty && m_Client)
    {
        const Vector3f& botPos = m_Client->GetPosition();
        const float range = static_cast<float>(goal->GetRange());
        if (goal->GetRange() > 0 && (botPos - goal->GetPosition()).SquaredLength() > range * range)
            return false;
        if (goal->m_HasRangeAABB)
        {
            const float point[3] = {botPos.X(), botPos.Y(), botPos.Z()};
            if (!goal->m_RangeAABB.Contains(point))
                return false;
        }
    }
    return true;
}

// Orders the matches in place. Lists shorter than two return early, so in that case the bot's
// previous goal is not touched either.
void GoalManager::Query::OnQueryFinish()
{
    if (m_List.size() < 2)
        return;
    switch (m_SortType)
    {
    case SORT_BIAS:
    {
        // Priorities are computed once per goal before sorting, which keeps the comparison
        // consistent and avoids repeated priority calls during the sort.
        std::vector<std::pair<float, MapGoalPtr>> keyed;
        for (const MapGoalPtr& goal : m_List)
        {
            float key = goal->m_DefaultPriority;
            if (m_Client)
            {
                key = goal->GetPriorityForClient(m_Client);
                if (m_Client->m_PreviousGoal == goal.get())
                {
                    // The bot's previous goal gets a tiny bonus that breaks ties in its favour, so
                    // the bot does not flip between equal goals: at 0.5 each, it sorts as about
                    // 0.50001. With a previous time of 1000 the bonus holds up to time 16000; at
                    // 16001 the pointer is cleared instead. The widening to long long keeps the
                    // addition from overflowing.
                    if (static_cast<long long>(m_Client->m_PreviousGoalTime) + 15000 >=
                        IGame::GetTime())
                        key += 0.00001f;
                    else
                        m_Client->m_PreviousGoal = nullptr;
                }
            }
            keyed.push_back({key, goal});
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Shuffles each run of exactly equal keys so that ties come out in random order. With keys
        // 0.9, 0.5, 0.5, 0.2 only the middle two can trade places. This relies on the descending
        // sort having put equal keys next to each other.
        for (size_t start = 0; start < keyed.size();)
        {
            size_t end = start + 1;
            while (end < keyed.size() && keyed[end].first == keyed[start].first)
                ++end;
            ShuffleRun(keyed.begin() + static_cast<long>(start),
                       keyed.begin() + static_cast<long>(end));
            start = end;
        }
        for (size_t i = 0; i < keyed.size(); ++i)
            m_List[i] = keyed[i].second;
        break;
    }
    case SORT_RANDOM_FULL:
        ShuffleRun(m_List.begin(), m_List.end());
        break;
    case SORT_NAME:
        std::stable_sort(m_List.begin(), m_List.end(), NameLess);
        break;
    case SORT_BIAS_NAME:
        std::stable_sort(m_List.begin(), m_List.end(),
                         [](const MapGoalPtr& a, const MapGoalPtr& b)
                         {
                             // Uses the default priority even when the query has a bot, so the
                             // order is repeatable: equal priorities fall back to the name, never
                             // to chance.
                             if (a->m_DefaultPriority != b->m_DefaultPriority)
                                 return a->m_DefaultPriority > b->m_DefaultPriority;
                             return NameLess(a, b);
                         });
        break;
    case SORT_NONE:
        break;
    }
}

// Drives the query through its virtual hooks, so a derived query can collect or order matches its
// own way. Matches arrive in goal list order, which is the order SORT_NONE keeps.
void GoalManager::GetGoals(Query& query)
{
    query.OnQueryStart();
    for (MapGoalPtr& goal : m_MapGoalList)
        if (query.CheckForMatch(goal))
            query.OnMatch(goal);
    query.OnQueryFinish();
}

// ---- the script function ----------------------------------------------------------------------

int GetMapGoals(gmThread* a_thread, Client* bot)
{
    // Without a bot the parameters are result table, team, filter, options; with a bot there is no
    // team parameter and the later ones move down by one. Returns the number of goals to the
    // script, or raises a script exception on a bad parameter.
    gmMachine* machine = a_thread->GetMachine();
    gmLog& log = machine->GetLog();
    gmTableObject* out = a_thread->Param(0).GetTableObjectSafe();
    if (!out)
    {
        log.LogEntry("expecting param %d as table, got %s", 0,
                     machine->GetTypeName(a_thread->ParamType(0)));
        return GM_EXCEPTION;
    }
    // Emptied before the remaining parameters are checked, so a call that fails further down still
    // leaves the script with an empty table.
    out->RemoveAndDeleteAll(machine);

    GoalManager::Query query(0, nullptr);
    int typeParam = 1;
    if (bot)
    {
        query.Bot(bot);
        // Range limits are on by default for a bot's query; the CheckRange option can turn them
        // off.
        query.CheckRangeProperty(true);
    }
    else
    {
        // A script query starts unfiltered and in list order. Options are applied later and can
        // switch single checks back on.
        query.NoFilters();
        typeParam = 2;
        if (a_thread->GetNumParams() > 1)
        {
            const gmVariable& team = a_thread->Param(1);
            if (!team.IsNull() && !team.IsInt())
            {
                log.LogEntry("expecting param %d as %s, got %s", 1, machine->GetTypeName(GM_INT),
                             machine->GetTypeName(team.m_type));
                return GM_EXCEPTION;
            }
            // A null team becomes 0, which means no team filter.
            query.Team(team.IsInt() ? team.GetInt() : 0);
        }
    }

    if (a_thread->GetNumParams() > typeParam)
    {
        const gmVariable& filter = a_thread->Param(typeParam);
        // The parameter's type chooses the filter: an int is one goal type, a string is a regular
        // expression on the goal name, and a table lists several types. Null means no filter.
        if (filter.IsInt())
            query.AddType(static_cast<uint32_t>(filter.GetInt()));
        else if (filter.IsString())
            query.Expression(filter.GetCStringSafe(""));
        else if (gmTableObject* types = filter.GetTableObjectSafe())
        {
            // Rejected up front because AddType would otherwise ignore the surplus types. The
            // query holds no types yet, so a table of exactly MaxGoalTypes entries fits.
            if (types->Count() > GoalManager::Query::MaxGoalTypes)
            {
                log.LogEntry("maximum count of goal types in query is %d, got %d",
                             static_cast<int>(GoalManager::Query::MaxGoalTypes), types->Count());
                return GM_EXCEPTION;
            }
            gmTableIterator it;
            for (gmTableNode* node = types->GetFirst(it); node; node = types->GetNext(it))
            {
                if (!node->GetValue().IsInt())
                {
                    log.LogEntry("expecting param %d as table of int, got table of %s", typeParam,
                                 machine->GetTypeName(node->GetValue().m_type));
                    return GM_EXCEPTION;
                }
                query.AddType(static_cast<uint32_t>(node->GetValue().GetInt()));
            }
        }
        else if (!filter.IsNull())
        {
            log.LogEntry("expecting param %d as string or int or table, got %s", typeParam,
                         machine->GetTypeName(filter.m_type));
            return GM_EXCEPTION;
        }
    }
    const int optionsParam = typeParam + 1;
    if (a_thread->GetNumParams() > optionsParam && !a_thread->Param(optionsParam).IsNull())
    {
        gmTableObject* options = a_thread->Param(optionsParam).GetTableObjectSafe();
        if (!options)
        {
            log.LogEntry("expecting param %d as %s, got %s", optionsParam,
                         machine->GetTypeName(GM_TABLE),
                         machine->GetTypeName(a_thread->ParamType(optionsParam)));
            return GM_EXCEPTION;
        }
        // Applied last, so the options override the bot's defaults and the team parameter.
        query.FromTable(machine, options);
    }

    GoalManager::GetInstance()->GetGoals(query);
    {
        DisableGCInScope gcOff(machine);
        // Keys run from 0 in sorted order, so the script finds the first-ranked goal at index 0
        // and the last at the returned count minus 1.
        int index = 0;
        for (const MapGoalPtr& goal : query.m_List)
            out->Set(machine, index++, gmVariable(goal->GetScriptObject(machine)));
    }
    if (query.m_Error != GoalManager::Query::QueryOk)
    {
        log.LogEntry("%s", query.QueryErrorString());
        return GM_EXCEPTION;
    }
    a_thread->PushInt(static_cast<int>(query.m_List.size()));
    return GM_OK;
}
