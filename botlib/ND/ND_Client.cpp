// The base game's bot client (see ND_Client.h).
#include "ND_Client.h"

#include "MapGoal.h"

#include "BotSubsystems.h"
#include "IGame.h"
#include "ND_FilterClosest.h"
#include "ND_Game.h"
#include "ND_States.h"
#include "Path.h"
#include "TargetingSystem.h"
#include "Waypoint.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <cctype>

namespace
{
// the hull a crouching bot of the modification walks with: no taller than
// its bottom allows
bool LowerCrouchHull(AABB& hull)
{
    // The hull's bottom selects the height: -24 caps the top at 25 and -30 caps it at 31. A top
    // that is already lower stays. Another bottom returns false and leaves the hull unchanged.
    float tallest;
    if (hull.m_Mins[2] == -24.f)
        tallest = 49.f;
    else if (hull.m_Mins[2] == -30.f)
        tallest = 61.f;
    else
        return false;
    hull.m_Maxs[2] = std::min(hull.m_Maxs[2], hull.m_Mins[2] + tallest);
    return true;
}

void NDHoldSprint(Client* bot)
{
    BitFlag64 sprint;
    sprint.SetFlag(BOT_BUTTON_SPRINT);
    bot->HoldButton(sprint, 3000);
}

// Used to turn state names into waypoint property keys. The cast to unsigned char matters because
// tolower is undefined for negative values other than EOF.
std::string NDLowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

ND_Client::ND_Client()
{
    // An inherited member cannot be set in this class's initializer list, hence the assignment in
    // the body.
    m_StepHeight = 8.f;
}

void ND_Client::Init(int gameId)
{
    // Runs before the base Init, so the entity is looked up from the gameId argument instead of
    // from the client's own members.
    if (IGame::GetGameState() != GAME_STATE_PLAYING)
        InterfaceFuncs::ChangeSpawnPoint(g_EngineFuncs->EntityFromID(gameId), 0);
    Client::Init(gameId);
    // Looked up after the base Init; when there is no targeting system, the bot goes on without
    // this default filter.
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(this);
    if (targeting)
    {
        FilterPtr filter =
            std::make_shared<ND_FilterClosest>(this, AiState::SensoryMemory::EntEnemy);
        filter->AddCategory(ENT_CAT_SHOOTABLE);
        targeting->SetDefaultTargetingFilter(filter);
    }
}

void ND_Client::SetupBehaviorTree()
{
    if (!m_StateRoot)
        return;
    AiState::Limbo* limbo = new AiState::Limbo;
    // the replaced state comes back; the new one itself when none was found
    State* replaced = m_StateRoot->ReplaceState("Dead", limbo);
    // Must be worked out before the delete, since the pointer's value may not be relied on
    // afterwards.
    const bool placed = replaced != limbo;
    // Frees the old Dead state, or the new limbo state when the tree had no place for it; either
    // way nothing else here owns the object.
    delete replaced;
    // Limbo is the anchor for the insertion, so the wounded state is created only when limbo went
    // into the tree.
    if (placed)
        m_StateRoot->InsertAfter("Limbo", new AiState::Incapacitated);
}

void ND_Client::Update()
{
    const GameState state = IGame::GetGameState();
    // Cleared ahead of the base update in each warmup frame, so the base update starts from 0
    // there.
    if (ND_Game::IsVKR() && (state == GAME_STATE_WARMUP || state == GAME_STATE_WARMUP_COUNTDOWN))
        m_StuckTime = 0;
    Client::Update();
}

void ND_Client::UpdateBotInput()
{
    // The id is converted in place before the base call, which therefore works with the converted
    // number.
    m_ClientInput.m_CurrentWeapon = ConvertWeaponIdToMod(m_ClientInput.m_CurrentWeapon);
    Client::UpdateBotInput();
}

bool ND_Client::UseValidatedWalkEntries() const
{
    return ND_Game::IsVKR();
}

// The base hull is kept unless the crouch flag is set and IsVKR holds. Then the top is lowered: a
// hull from -24 to 48 becomes -24 to 25. A false from either step means that the caller has no
// usable hull.
bool ND_Client::GetNavigationHull(AABB& hull, obuint64 navFlags) const
{
    if (!Client::GetNavigationHull(hull, navFlags))
        return false;
    if (!(navFlags & F_NAV_CROUCH) || !ND_Game::IsVKR())
        return true;
    return LowerCrouchHull(hull);
}

// Maps a team to its navigation flag. Teams other than the two listed get 0, which sets no flag
// bit.
int ND_Client::GetTeamFlag(int team)
{
    switch (team)
    {
    case ND_TEAM_AXIS:
        return static_cast<int>(F_NAV_TEAM1);
    case ND_TEAM_ALLIES:
        return static_cast<int>(F_NAV_TEAM2);
    default:
        return 0;
    }
}

// Translates the flags of the current path point into button presses for this update. Sprint, jump
// and strafe are independent and can combine.
void ND_Client::ProcessGotoNode(const Path& path)
{
    Path::PathPoint point;
    path.GetCurrentPt(point);
    if (point.m_NavFlags & F_ND_NAV_SPRINT)
        PressButton(BOT_BUTTON_SPRINT);
    if (point.m_NavFlags & F_NAV_INWATER)
        PressButton(BOT_BUTTON_JUMP);
    // Left wins when a point carries both strafe flags, so opposite buttons are not pressed
    // together here.
    if (point.m_NavFlags & F_ND_NAV_STRAFE_L)
        PressButton(BOT_BUTTON_LSTRAFE);
    else if (point.m_NavFlags & F_ND_NAV_STRAFE_R)
        PressButton(BOT_BUTTON_RSTRAFE);
}

float ND_Client::GetGameVar(GameVar var) const
{
    return var == JumpGapOffset ? 0.32f : 0.f;
}

// Player classes, from 1 to just below ANYPLAYERCLASS, get 16. The item range from health to armor
// includes both ends and gets 5. Other ids, 0 and negative ones among them, get 32.
float ND_Client::GetAvoidRadius(int classId) const
{
    if (classId > 0 && classId < FilterSensory::ANYPLAYERCLASS)
        return 16.f;
    if (classId >= ENT_CLASS_GENERIC_HEALTH && classId <= ENT_CLASS_GENERIC_ARMOR)
        return 5.f;
    return 32.f;
}

bool ND_Client::DoesBotHaveFlag(MapGoalPtr)
{
    return InterfaceFuncs::HasFlag(this);
}

bool ND_Client::IsItemGrabbable(GameEntity entity)
{
    return InterfaceFuncs::ItemCanBeGrabbed(this, entity);
}

bool ND_Client::IsFlagGrabbable(MapGoalPtr goal)
{
    // The null check comes first because the goal is dereferenced to get its entity.
    return goal && InterfaceFuncs::ItemCanBeGrabbed(this, goal->GetEntity());
}

bool ND_Client::CanBotSnipe()
{
    if (!m_WeaponSystem)
        return false;
    if (ND_Game::IsVKR())
    {
        // GetSniperWeapon reports the first listed weapon the bot carries, and the ammo check
        // applies to that one alone.
        int nonScoped = 0, scoped = 0;
        return GetSniperWeapon(nonScoped, scoped) && m_WeaponSystem->HasWeapon(scoped) &&
               m_WeaponSystem->HasAmmo(scoped, Primary, 0);
    }
    // Here each rifle is tried in turn, so an empty one does not hide a loaded one. The bot's
    // class is not consulted, unlike in GetSniperWeapon.
    static const int scopedRifles[] = {ND_WP_FG42_SCOPE, ND_WP_K43_SCOPE, ND_WP_GARAND_SCOPE};
    for (int rifle : scopedRifles)
        if (m_WeaponSystem->HasWeapon(rifle) && m_WeaponSystem->HasAmmo(rifle, Primary, 0))
            return true;
    return false;
}

bool ND_Client::GetSniperWeapon(int& nonScoped, int& scoped)
{
    // Both outputs are cleared before the first return, so a caller sees 0 in each whenever the
    // answer is false.
    nonScoped = scoped = 0;
    static const int modSnipers[] = {47, 51, 46, 25, 6, 13};
    static const int baseSnipers[] = {21, 28, 32};
    const bool vkr = ND_Game::IsVKR();
    // Without IsVKR, just the covert ops class qualifies; with it, the class does not matter.
    if (!vkr && m_Class != ND_CLASS_COVERTOPS)
        return false;
    if (!m_WeaponSystem)
        return false;
    // The order within a table is the order of preference. The lengths 6 and 3 are written out by
    // hand and must change along with the arrays.
    const int* first = vkr ? modSnipers : baseSnipers;
    const int* last = vkr ? modSnipers + 6 : baseSnipers + 3;
    for (const int* weapon = first; weapon != last; ++weapon)
        if (m_WeaponSystem->HasWeapon(*weapon))
        {
            // One id serves as both the scoped and the unscoped weapon.
            nonScoped = scoped = *weapon;
            return true;
        }
    return false;
}

// Asks the game for the skill levels and stores them under keys 0 to ND_SKILLS_NUM_SKILLS - 1. The
// result is 1 when the game answered, even if there is no table to fill, and 0 on failure, with
// the table left untouched.
float ND_Client::GetSkills(gmMachine* machine, gmTableObject* table)
{
    ND_PlayerSkills skills = {};
    const obResult answer = InterfaceFuncs::InterfaceMsg(
        MessageHelper(ND_MSG_SKILLLEVEL, &skills, sizeof(skills)), m_GameEntity);
    if (answer != Success)
        return 0.f;
    if (table && machine)
        for (int i = 0; i < ND_SKILLS_NUM_SKILLS; ++i)
            table->Set(machine, i, gmVariable(skills.m_Skill[i]));
    return 1.f;
}

float ND_Client::NavCallback(const NavFlags& navFlags, Waypoint*, Waypoint* to)
{
    // This flag is tested first and returns at once, so on a waypoint link with both flags the
    // disguise alone decides.
    if (navFlags & F_ND_NAV_DISGUISE)
        return m_EntityFlags.CheckFlag(ND_ENT_FLAG_DISGUISED) ? 1.f : 0.f;
    if (navFlags & F_ND_NAV_USEPATH)
    {
        State* active = m_HighLevel ? m_HighLevel->GetActiveState() : nullptr;
        if (!active || !to)
            return 0.f;
        // The active state's lower-cased name is the property key on the destination waypoint. A
        // state named Attack needs the property "attack" with exactly the value "true"; other
        // spellings such as "True" give 0.
        const std::string key = NDLowerCase(active->GetName());
        const PropertyMap& properties = to->GetPropertyMap();
        return properties.HasProperty(key) && properties.GetProperty(key) == "true" ? 1.f : 0.f;
    }
    return 0.f;
}

// Names each event for debugging, marks it for the scripts and adds its fields as parameters. A
// case whose message data is missing adds nothing, but the message still reaches the base class.
void ND_Client::ProcessEvent(const MessageHelper& message, CallbackParameters& params)
{
    switch (message.GetMessageId())
    {
    case ND_EVENT_PRETRIGGER_MINE:
    case ND_EVENT_POSTTRIGGER_MINE:
        if (const Event_TriggerMine_ND* mine = message.Get<Event_TriggerMine_ND>())
        {
            // Both mine events carry the same structure and share this body; the id is needed just
            // for the debug name.
            const bool before = message.GetMessageId() == ND_EVENT_PRETRIGGER_MINE;
            params.DebugName(before ? "ND_EVENT_PRETRIGGER_MINE" : "ND_EVENT_POSTTRIGGER_MINE");
            params.CallScript();
            params.AddEntity("mine_entity", mine->m_MineEntity);
            NDHoldSprint(this);
        }
        break;
    case ND_EVENT_MORTAR_IMPACT:
        if (const Event_MortarImpact_ND* impact = message.Get<Event_MortarImpact_ND>())
        {
            params.DebugName("ND_EVENT_MORTAR_IMPACT");
            params.CallScript();
            params.AddVector("position", impact->m_Position[0], impact->m_Position[1],
                             impact->m_Position[2]);
        }
        break;
    case ND_EVENT_FIRETEAM_CREATED:
        if (const Event_FireTeamCreated* created = message.Get<Event_FireTeamCreated>())
        {
            params.DebugName("ND_EVENT_FIRETEAM_CREATED");
            params.CallScript();
            params.AddInt("fireteamnum", created->m_FireTeamNum);
        }
        break;
    // This event, like ND_EVENT_FIRETEAM_LEFT, passes no values to the scripts, so its message
    // data is not read.
    case ND_EVENT_FIRETEAM_DISBANDED:
        params.DebugName("ND_EVENT_FIRETEAM_DISBANDED");
        params.CallScript();
        break;
    case ND_EVENT_FIRETEAM_JOINED:
        if (const Event_FireTeamJoined* joined = message.Get<Event_FireTeamJoined>())
        {
            params.DebugName("ND_EVENT_FIRETEAM_JOINED");
            params.CallScript();
            params.AddEntity("teamleader", joined->m_TeamLeader);
        }
        break;
    case ND_EVENT_FIRETEAM_LEFT:
        params.DebugName("ND_EVENT_FIRETEAM_LEFT");
        params.CallScript();
        break;
    case ND_EVENT_FIRETEAM_INVITED:
        if (const Event_FireTeamInvited* invited = message.Get<Event_FireTeamInvited>())
        {
            params.DebugName("ND_EVENT_FIRETEAM_INVITED");
            params.CallScript();
            params.AddEntity("teamleader", invited->m_TeamLeader);
        }
        break;
    case ND_EVENT_FIRETEAM_PROPOSAL:
        if (const Event_FireTeamProposal* proposal = message.Get<Event_FireTeamProposal>())
        {
            params.DebugName("ND_EVENT_FIRETEAM_PROPOSAL");
            params.CallScript();
            params.AddEntity("invitee", proposal->m_Invitee);
        }
        break;
    case ND_EVENT_FIRETEAM_WARNED:
        if (const Event_FireTeamWarning* warned = message.Get<Event_FireTeamWarning>())
        {
            params.DebugName("ND_EVENT_FIRETEAM_WARNED");
            params.CallScript();
            params.AddEntity("warnedby", warned->m_WarnedBy);
        }
        break;
    case ND_EVENT_RECIEVEDAMMO:
        if (const Event_Ammo* ammo = message.Get<Event_Ammo>())
        {
            params.DebugName("ND_EVENT_RECIEVEDAMMO");
            params.CallScript();
            params.AddEntity("who", ammo->m_WhoDoneIt);
        }
        break;
    default:
        break;
    }
    // Reached for every message, handled above or not, and placed last so that the base class
    // receives the filled parameters.
    Client::ProcessEvent(message, params);
}
