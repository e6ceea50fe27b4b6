/*
 * Answers questions about the local player by handing its entity to the engine interface, and
 * turns team, class and role bit masks into readable text. The floor and aim queries start at the
 * eye and trace into the world through one shared helper; the aim query first steps forward out of
 * solid. Team and role lookups walk tables held by the script machine, while class names and the
 * list of roles come from the current game. No state is kept here, so the answers follow the
 * engine, game and script tables, and a missing engine, game or table leads to a fallback value.
 */
#include "GameTexts.h"

#include "EngineInterface.h"
#include "FilterSensory.h"
#include "IGame.h"
#include "IGameManager.h"
#include "ScriptManager.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <cmath>

namespace
{
// The reach in units of the floor and aim traces.
const float TraceLength = 4096.f;
const float NonSolidStep = 32.f;

IGame* CurrentGame()
{
    IGameManager* manager = IGameManager::m_Instance;
    return manager ? manager->GetGame() : nullptr;
}

gmTableObject* GlobalScriptTable(const char* name)
{
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    if (!machine)
        return nullptr;
    // Null when the global is absent or is not a table, so callers need only one test.
    return machine->GetGlobals()->Get(machine, name).GetTableObjectSafe();
}

// a trace the engine does not answer hits nothing
bool TraceFrom(const Vector3f& start, const Vector3f& end, int mask, obTraceResult& result)
{
    // Cleared first so that nothing from an earlier trace is left in the result. The engine
    // pointer is not tested here: callers must have done so, directly or through a successful eye
    // query.
    result = obTraceResult();
    return g_EngineFuncs->TraceLine(result, static_cast<const float*>(start),
                                    static_cast<const float*>(end), nullptr, mask,
                                    Utils::GetLocalGameId(), False) == Success;
}

} // namespace

namespace Utils
{
GameEntity GetLocalEntity()
{
    return g_EngineFuncs ? g_EngineFuncs->GetLocalGameEntity() : GameEntity();
}

int GetLocalGameId()
{
    // Without an engine the id is -1.
    return g_EngineFuncs ? g_EngineFuncs->IDFromEntity(GetLocalEntity()) : -1;
}

bool GetLocalPosition(Vector3f& out)
{
    // The engine writes three floats from the address of X, which relies on the vector storing X,
    // Y and Z side by side.
    return g_EngineFuncs && g_EngineFuncs->GetEntityPosition(GetLocalEntity(), &out.X()) == Success;
}

bool GetLocalEyePosition(Vector3f& out)
{
    return g_EngineFuncs &&
           g_EngineFuncs->GetEntityEyePosition(GetLocalEntity(), &out.X()) == Success;
}

bool GetLocalFacing(Vector3f& out)
{
    return g_EngineFuncs && g_EngineFuncs->GetEntityOrientation(GetLocalEntity(), &out.X(), nullptr,
                                                                nullptr) == Success;
}

bool GetLocalAABB(AABB& out)
{
    return g_EngineFuncs && g_EngineFuncs->GetEntityWorldAABB(GetLocalEntity(), out) == Success;
}

bool GetLocalGroundPosition(Vector3f& out, Vector3f* normal, int mask)
{
    Vector3f eye;
    if (!GetLocalEyePosition(eye))
        return false;
    obTraceResult trace;
    // A fraction of 1 means the trace ran its whole length without a hit, so there is no floor
    // within reach. From an eye at height 100 the trace ends at height -3996.
    if (!TraceFrom(eye, eye - Vector3f(0.f, 0.f, TraceLength), mask, trace) ||
        trace.m_Fraction >= 1.f)
        return false;
    out = Vector3f(trace.m_Endpos[0], trace.m_Endpos[1], trace.m_Endpos[2]);
    if (normal)
        *normal = Vector3f(trace.m_Normal[0], trace.m_Normal[1], trace.m_Normal[2]);
    return true;
}

bool GetLocalGroundPosition(Vector3f& out, int mask)
{
    return GetLocalGroundPosition(out, nullptr, mask);
}

bool GetLocalAimPoint(Vector3f& out, Vector3f* normal, int mask, int* contents, int* surface)
{
    // Zeroed before the first early return, so a failed call leaves 0 in both; the point and
    // normal are written only on success.
    if (contents)
        *contents = 0;
    if (surface)
        *surface = 0;
    Vector3f eye, facing;
    if (!GetLocalEyePosition(eye) || !GetLocalFacing(facing))
        return false;
    Vector3f start;
    // A trace begun inside solid would not give the surface looked at, so it starts from the first
    // free point. The reach of the second trace counts from there, not from the eye.
    if (!GetNearestNonSolid(start, eye, eye + facing * TraceLength, mask))
        return false;
    obTraceResult trace;
    if (!TraceFrom(start, start + facing * TraceLength, mask, trace) || trace.m_Fraction >= 1.f)
        return false;
    out = Vector3f(trace.m_Endpos[0], trace.m_Endpos[1], trace.m_Endpos[2]);
    if (normal)
        *normal = Vector3f(trace.m_Normal[0], trace.m_Normal[1], trace.m_Normal[2]);
    if (contents)
        *contents = trace.m_Contents;
    if (surface)
        *surface = trace.m_Surface;
    return true;
}

bool GetNearestNonSolid(Vector3f& out, const Vector3f& start, const Vector3f& end, int mask)
{
    if (!g_EngineFuncs)
        return false;
    const Vector3f toEnd = end - start;
    const float distance = toEnd.Length();
    // Too short a stretch has no direction; this also avoids a division by zero below.
    if (distance <= 1e-6f)
        return false;
    const Vector3f step = toEnd / distance * NonSolidStep;
    Vector3f p = start;
    // Over a distance of 100 the points at 0, 32, 64 and 96 are tried; the end point itself is
    // not.
    for (float covered = 0.f; covered < distance; covered += NonSolidStep, p += step)
    {
        obTraceResult trace;
        if (!TraceFrom(p, end, mask, trace))
            return false;
        if (!trace.m_StartSolid)
        {
            out = p;
            return true;
        }
    }
    return false;
}

bool TeamExists(int team)
{
    gmTableObject* teams = GlobalScriptTable("TEAM");
    if (!teams)
        return false;
    gmTableIterator it;
    for (gmTableNode* node = teams->GetFirst(it); node; node = teams->GetNext(it))
    {
        const gmVariable value = node->GetValue();
        if (value.IsInt() && value.GetInt() == team)
            return true;
    }
    return false;
}

bool ClassExists(int playerClass)
{
    // The upper bound is included here, whereas the class text below stops before it.
    return playerClass > 0 && playerClass <= FilterSensory::ANYPLAYERCLASS;
}

const char* FindClassName(int playerClass)
{
    IGame* game = CurrentGame();
    return game ? game->FindClassName(playerClass) : nullptr;
}

std::string GetTeamString(int32_t mask)
{
    std::string text;
    // Two flags are needed: one records that a name was added, the other that no team was left
    // out. With teams 1 and 2, mask 2 names team 1 alone and mask 6 gives "All Teams".
    bool any = false, all = true;
    if (gmTableObject* teams = GlobalScriptTable("TEAM"))
    {
        gmTableIterator it;
        for (gmTableNode* node = teams->GetFirst(it); node; node = teams->GetNext(it))
        {
            const gmVariable value = node->GetValue();
            // An entry of -1 is skipped before the flags are touched, so it does not prevent "All
            // Teams".
            if (!value.IsInt() || value.GetInt() == -1)
                continue;
            const int team = value.GetInt();
            // The range test comes first, so the shift count stays within 0 to 31.
            if (team < 0 || team > 31 || !(mask & (1 << team)))
            {
                all = false;
                continue;
            }
            const gmVariable key = node->GetKey();
            text += key.IsString() ? key.GetCStringSafe("!!!") : "!!!";
            text += ' ';
            any = true;
        }
    }
    // Must be tested before the other flag, which is still true when the table is missing or
    // empty.
    if (!any)
        return "None";
    return all ? std::string("All Teams") : text;
}

std::string GetClassString(int32_t mask)
{
    std::string text;
    bool all = true;
    // Class bits start at 1, so bit 0 of the mask has no effect; the second limit keeps the shift
    // within the mask's width.
    for (int c = 1; c < FilterSensory::ANYPLAYERCLASS && c < 32; ++c)
    {
        if (!(mask & (1 << c)))
        {
            all = false;
            continue;
        }
        const char* name = FindClassName(c);
        text += name ? name : "!!!";
        text += ' ';
    }
    return all ? std::string("All Classes") : text;
}

std::string BuildRoleName(int32_t mask)
{
    if (mask == 0)
        return "None";
    const IntEnum* roles = nullptr;
    int count = 0;
    if (IGame* game = CurrentGame())
        game->GetRoleEnumeration(roles, count);
    // Without a list of roles a mask that is not zero cannot be split into names and counts as all
    // of them.
    if (!roles || count <= 0)
        return "All Roles";
    std::string text;
    bool all = true;
    for (int i = 0; i < count; ++i)
    {
        // The unsigned cast keeps the remainder within 0 to 31 even for a negative value: -1 gives
        // bit 31, and 33 gives bit 1.
        const uint32_t bit = 1u << (static_cast<uint32_t>(roles[i].m_Value) % 32u);
        if (!(static_cast<uint32_t>(mask) & bit))
        {
            all = false;
            continue;
        }
        text += roles[i].m_Key ? roles[i].m_Key : "!!!";
        text += ' ';
    }
    return all ? std::string("All Roles") : text;
}

int32_t GetRoleMask(const std::string& name)
{
    gmTableObject* roles = GlobalScriptTable("Role");
    if (!roles)
        return 0;
    gmTableIterator it;
    for (gmTableNode* node = roles->GetFirst(it); node; node = roles->GetNext(it))
    {
        const gmVariable key = node->GetKey();
        const gmVariable value = node->GetValue();
        // Case is ignored and the first match wins. The table's value is returned unchanged, and 0
        // stands for an unknown name.
        if (key.IsString() && value.IsInt() &&
            StringCompareNoCase(key.GetCStringSafe(""), name.c_str()) == 0)
            return value.GetInt();
    }
    return 0;
}
} // namespace Utils
