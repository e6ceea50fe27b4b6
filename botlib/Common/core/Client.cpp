// The bot client's life, frame, events, profiles, script goals and buttons.
#include "Client.h"

#include "BotSubsystems.h"
#include "BuiltinStates.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "ScriptGoal.h"
#include "TargetingSystem.h"
#include "WeaponSystem.h"
#include "IGame.h"
#include "SensoryMemory.h"
#include "Utils.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <climits>
#include <sstream>
#include <cstring>
#include <string>

namespace
{
// Asks the script manager for its machine at each call, so the client keeps no machine pointer of
// its own.
gmMachine* ClientMachine()
{
    return ScriptManager::GetInstance()->GetMachine();
}

// the text of a fixed field from outside, read within the field
template <size_t N> std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to the end without a terminator gives all N
    // characters, and a shorter text ends at its first zero byte.
    return std::string(field, strnlen(field, N));
}

// Half the side of the cube that CheckStuck uses when UseValidatedWalkEntries() is false, which
// makes it 64 units across.
const float StuckBoxHalf = 32.f;

// Takes half sizes, not full ones: a centre height of 100 with z = 8 gives a box from 92 to 108.
void CenterBox(AABB& box, const Wm5::Vector3f& at, float x, float y, float z)
{
    const float half[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
    {
        box.m_Mins[i] = at[i] - half[i];
        box.m_Maxs[i] = at[i] + half[i];
    }
}

// The faces count as inside, so a position exactly on the edge still adds to the stuck time in
// CheckStuck.
bool Inside(const AABB& box, const Wm5::Vector3f& at)
{
    for (int i = 0; i < 3; ++i)
        if (at[i] < box.m_Mins[i] || at[i] > box.m_Maxs[i])
            return false;
    return true;
}
} // namespace

// Packs an event and its value into one number that script threads can wait for, with the event in
// the upper 16 bits. For values from 0 to 32767 the halves stay apart: event 3 with value 5 gives
// 0x00030005, or 196613. The code that waits must build the number in the same way, or the signal
// will not match.
int EventSignalValue(int eventId, int value)
{
    const int32_t low = static_cast<int16_t>(static_cast<uint16_t>(value));
    return static_cast<int>((static_cast<uint32_t>(eventId) << 16) | static_cast<uint32_t>(low));
}

Client::Client()
{
    m_MovementCaps.SetFlag(0);
    m_MovementCaps.SetFlag(1);
    m_WorldBounds.Center = Wm5::Vector3f::ZERO;
    for (int i = 0; i < 3; ++i)
    {
        m_WorldBounds.Axis[i] = Wm5::Vector3f::ZERO;
        m_WorldBounds.Extent[i] = 0.f;
    }
}

// The state tree is not freed here. Shutdown deletes it, so Shutdown has to run before the client
// is destroyed.
Client::~Client()
{
    if (m_ScriptObject)
    {
        // scripts that still hold the object see a bot that is gone
        if (ScriptManager::m_Instance)
            ClearBotObject(m_ScriptObject);
        m_ScriptObject = nullptr;
    }
    m_NameReference.reset();
    m_DebugLog.Close();
}

// The order matters. The script object must exist before LoadProfile, which returns early without
// one, and the tree must exist before InitScriptGoals, because PlaceScriptGoal places nothing
// without a root. OnBotJoin comes last, so that scripts meet a bot with its states, goals and
// profile already in place.
void Client::Init(int gameId)
{
    m_GameID = gameId;
    m_GameEntity = g_EngineFuncs->EntityFromID(gameId);
    const char* name = g_EngineFuncs->GetEntityName(m_GameEntity);
    // With no name from the engine, m_NameReference stays unset, and the
    // LoadProfile(PROFILE_CUSTOM) call below then finds no profile and changes nothing.
    if (name)
        m_NameReference = NameManager::GetInstance()->GetName(name);
    m_ScriptObject = ScriptManager::GetInstance()->AddBotToGlobalTable(this);
    InitBehaviorTree();
    InitScriptGoals();
    LoadProfile(PROFILE_CUSTOM);
    CallGlobalWithBot("OnBotJoin");
}

// Calls a global script function with the bot as its one parameter. A script need not define the
// function: BeginGlobalFunction then returns false and the call is skipped.
void Client::CallGlobalWithBot(const char* function)
{
    gmMachine* machine = ClientMachine();
    gmCall call;
    if (call.BeginGlobalFunction(machine, function, gmVariable::s_null, true, 0))
    {
        call.AddParam(GetScriptVariable());
        call.End();
    }
}

// Builds the tree, then ties it to this client. The second FixRoot covers the states that
// SetupBehaviorTree may have added after the first. The built-in pointers are resolved before
// InitializeStates, so a state that reaches for them through the client while it initialises finds
// them set.
void Client::InitBehaviorTree()
{
    m_StateRoot = new AiState::Root;
    m_StateRoot->FixRoot();
    SetupBehaviorTree();
    m_StateRoot->FixRoot();
    m_StateRoot->SetClient(this);
    ResolveBuiltInStates();
    m_StateRoot->InitializeStates();
}

// Caches pointers to states that the tree owns, looked up by name hash. A state that isn't in the
// tree leaves its pointer null, so users of these members must test them. The pointers hold only
// as long as the states do, and Shutdown clears them with the tree.
void Client::ResolveBuiltInStates()
{
    if (!m_StateRoot)
        return;
    m_SensoryMemory = m_StateRoot->FindStateRecurse(Utils::MakeHash32("SensoryMemory"));
    m_SteeringSystem = m_StateRoot->FindStateRecurse(Utils::MakeHash32("SteeringSystem"));
    // The cast gives null when the state found under this name is of another type, and the weapon
    // code then behaves as if there were no weapon system.
    m_WeaponSystem = dynamic_cast<AiState::WeaponSystem*>(
        m_StateRoot->FindStateRecurse(Utils::MakeHash32("WeaponSystem")));
    m_TargetingSystem = m_StateRoot->FindStateRecurse(Utils::MakeHash32("TargetingSystem"));
    m_HighLevel = m_StateRoot->FindStateRecurse(Utils::MakeHash32("HighLevel"));
    m_LowLevel = m_StateRoot->FindStateRecurse(Utils::MakeHash32("LowLevel"));
    m_FollowPath = m_StateRoot->FindStateRecurse(Utils::MakeHash32("FollowPath"));
    m_Aimer = m_StateRoot->FindStateRecurse(Utils::MakeHash32("Aimer"));
}

// Tells whether the client depends on a state, either by a direct pointer or because the state is
// an ancestor of one it points to. Deleting such an ancestor would take the held child with it and
// leave a dangling pointer. A null argument gives false, since the walk ends before it compares
// null.
bool Client::HoldsState(const State* state) const
{
    const State* held[] = {m_StateRoot,    m_SensoryMemory,   m_SteeringSystem,
                           m_WeaponSystem, m_TargetingSystem, m_HighLevel,
                           m_LowLevel,     m_FollowPath,      m_Aimer};
    for (const State* kept : held)
        for (const State* s = kept; s; s = s->GetParent())
            if (s == state)
                return true;
    return false;
}

// Runs one frame in three stages: read the entity's condition from the engine, let the states
// think, then send the resulting input. The states rely on the fresh values read first, and the
// input must be filled after them, or their decisions would reach the game a frame late.
void Client::Update()
{
    m_InternalFlags.SetFlag(FL_DIRTYEYEPOS);
    EngineFuncs::EntityPosition(m_GameEntity, m_Position);
    EngineFuncs::EntityWorldOBB(m_GameEntity, m_WorldBounds);
    EngineFuncs::EntityGroundEntity(m_GameEntity, m_MoveEntity);
    float fwd[3], right[3], up[3];
    // If the engine can't give the orientation, the three vectors keep their values from the last
    // frame and the matrix below is rebuilt from those.
    if (g_EngineFuncs->GetEntityOrientation(m_GameEntity, fwd, right, up) == Success)
    {
        m_FacingVector = Wm5::Vector3f(fwd[0], fwd[1], fwd[2]);
        m_RightVector = Wm5::Vector3f(right[0], right[1], right[2]);
        m_UpVector = Wm5::Vector3f(up[0], up[1], up[2]);
    }
    // The last argument makes the vectors columns, so local x is right, y is facing and z is up.
    m_Orientation = Wm5::Matrix3f(m_RightVector, m_FacingVector, m_UpVector, true);
    EngineFuncs::EntityVelocity(m_GameEntity, m_Velocity);

    Msg_PlayerMaxSpeed speed = {0.f};
    // The maximum speed is replaced only when the query succeeds; otherwise the last known one
    // stays in use.
    if (InterfaceFuncs::GetMaxSpeed(m_GameEntity, speed))
        m_MaxSpeed = speed.m_MaxSpeed;
    InterfaceFuncs::GetHealthAndArmor(m_GameEntity, m_HealthArmor);
    // Flags are cleared before the query so that one that has ended does not linger from the last
    // frame. The power-ups below follow the same rule.
    m_EntityFlags.ClearAll();
    InterfaceFuncs::GetEntityFlags(m_GameEntity, m_EntityFlags);
    m_EntityPowerUps.ClearAll();
    InterfaceFuncs::GetEntityPowerUps(m_GameEntity, m_EntityPowerUps);

    // A disabled bot stops moving and its states don't run, but its input is still sent below,
    // with the facing and any buttons already set.
    if (m_InternalFlags.CheckFlag(FL_DISABLED))
        m_MoveVector = Wm5::Vector3f::ZERO;
    else
    {
        CheckStuck();
        // Team and class changes are checked before RootUpdate, so the states think with the new
        // values in the same frame.
        CheckTeamEvent();
        CheckClassEvent();
        if (m_StateRoot)
            m_StateRoot->RootUpdate();
        m_Blackboard.PurgeExpiredRecords();
        // Held buttons are merged after the states have run, so a hold or release made during
        // RootUpdate counts in this frame. While respawn is pressed, no held button is added to
        // it.
        if (!m_ButtonFlags.CheckFlag(BOT_BUTTON_RESPAWN))
        {
            const uint32_t now = static_cast<uint32_t>(IGame::GetTime());
            // The stop time itself is outside the hold: with a stop time of 5000 the button is
            // pressed at 4999 and no longer at 5000.
            for (int bit = 0; bit < HoldButtons::NumButtons; ++bit)
                if (!m_ButtonFlags.CheckFlag(bit) && now < m_HoldButtons.m_StopHoldTime[bit])
                    m_ButtonFlags.SetFlag(bit);
        }
        // A jump on the spot should not pass for progress, so the stuck box grows once: a cube
        // reaching 32 units each way becomes 52 sideways and 72 up and down. m_StuckExpanded keeps
        // further jumps from growing it again until CheckStuck places a new box.
        if (m_ButtonFlags.CheckFlag(BOT_BUTTON_JUMP) && !m_StuckExpanded &&
            !UseValidatedWalkEntries())
        {
            m_StuckExpanded = true;
            const float grow[3] = {20.f, 20.f, 40.f};
            for (int i = 0; i < 3; ++i)
            {
                m_StuckBounds.m_Mins[i] -= grow[i];
                m_StuckBounds.m_Maxs[i] += grow[i];
            }
        }
    }
    // This stands outside the disabled check, so door motion is followed even while the bot does
    // not think.
    if (UseValidatedWalkEntries())
        if (AiState::FollowPath* follower = dynamic_cast<AiState::FollowPath*>(m_FollowPath))
            follower->TraceDoorMotion();

    for (int i = 0; i < 3; ++i)
    {
        m_ClientInput.m_Facing[i] = m_FacingVector[i];
        m_ClientInput.m_MoveDir[i] = m_MoveVector[i];
    }
    m_ClientInput.m_ButtonFlags = m_ButtonFlags;
    // Weapon id 0 is sent when there is no weapon system.
    m_ClientInput.m_CurrentWeapon = m_WeaponSystem ? m_WeaponSystem->GetDesiredWeaponID() : 0;
    UpdateBotInput();
    // Presses last one frame. A state has to set its button again in each frame, or use
    // HoldButton.
    m_ButtonFlags.ClearAll();
}

void Client::UpdateBotInput()
{
    g_EngineFuncs->UpdateBotInput(m_GameID, m_ClientInput);
}

// OnBotLeave runs first, while scripts can still reach the bot's states. The tree exits before it
// is deleted, and the cached pointers are cleared with it because they point into it. The bot
// leaves the global script table last.
void Client::Shutdown()
{
    CallGlobalWithBot("OnBotLeave");
    if (m_StateRoot)
    {
        m_StateRoot->InternalExit();
        delete m_StateRoot;
        m_StateRoot = nullptr;
        m_SensoryMemory = m_SteeringSystem = m_TargetingSystem = nullptr;
        m_HighLevel = m_LowLevel = m_FollowPath = m_Aimer = nullptr;
        m_WeaponSystem = nullptr;
    }
    ScriptManager::GetInstance()->RemoveFromGlobalTable(this);
}

obResult Client::ChangeTeam(int team)
{
    return g_EngineFuncs->ChangeTeam(m_GameID, team, nullptr);
}

obResult Client::ChangeClass(int playerClass)
{
    return g_EngineFuncs->ChangeClass(m_GameID, playerClass, nullptr);
}

bool Client::GetNavigationHull(AABB& hull, obuint64) const
{
    return g_EngineFuncs->GetEntityLocalAABB(m_GameEntity, hull) == Success;
}

// Measures how long the bot has stayed in one place. While the position is inside the box, the
// frame time is added to m_StuckTime; once it is outside, the time goes back to zero and a new box
// is centred on the bot.
void Client::CheckStuck()
{
    const bool validated = UseValidatedWalkEntries();
    const bool onLadder = m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER);
    // On a ladder a tall box would hide climbing, so it is swapped for one that reaches 8 units
    // each way. The height test tells the two apart: the tall box is 256 high and the ladder box
    // 16, so the swap, which also resets the time, is not repeated while the small box is in
    // place.
    if (validated && onLadder && m_StuckBounds.m_Maxs[2] - m_StuckBounds.m_Mins[2] > 16.f)
    {
        m_StuckTime = 0;
        CenterBox(m_StuckBounds, m_Position, 8.f, 8.f, 8.f);
    }
    if (Inside(m_StuckBounds, m_Position))
    {
        // The sum is made in 64 bits and capped, because a wrapped int would turn a very long wait
        // into a negative time.
        const int64_t grown = static_cast<int64_t>(m_StuckTime) + IGame::GetDeltaTime();
        m_StuckTime = grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
        return;
    }
    m_StuckTime = 0;
    m_StuckExpanded = false;
    // Off a ladder this box is narrow but reaches 128 units up and down, so jumping or dropping in
    // place does not count as progress; only sideways movement of more than 8 units soon leaves
    // it.
    if (validated)
        CenterBox(m_StuckBounds, m_Position, 8.f, 8.f, onLadder ? 8.f : 128.f);
    else
        CenterBox(m_StuckBounds, m_Position, StuckBoxHalf, StuckBoxHalf, StuckBoxHalf);
}

// Polls the engine and raises the event when the team differs from the stored one. The new team is
// stored before sending, so one change gives one event. ProcessEvent stores the team too, so a
// change already announced by a message is not raised again here.
void Client::CheckTeamEvent()
{
    const int team = g_EngineFuncs->GetEntityTeam(m_GameEntity);
    if (team == m_Team)
        return;
    m_Team = team;
    Event_ChangeTeam changed = {team};
    SendEvent(MessageHelper(MESSAGE_CHANGETEAM, &changed, sizeof(changed)));
}

void Client::CheckClassEvent()
{
    const int playerClass = g_EngineFuncs->GetEntityClass(m_GameEntity);
    if (playerClass == m_Class)
        return;
    // This must be stored before the event goes out, because the handling of MESSAGE_CHANGECLASS
    // may load the class profile, and LoadProfile picks that by m_Class.
    m_Class = playerClass;
    Event_ChangeClass changed = {playerClass};
    SendEvent(MessageHelper(MESSAGE_CHANGECLASS, &changed, sizeof(changed)));
}

// Sets when the given buttons stop being held; Update does the pressing. At time 10000, msTime 500
// gives a stop time of 10500, while zero or a negative msTime holds until ReleaseHeldButton. A new
// call replaces the old stop time, even with an earlier one.
void Client::HoldButton(const BitFlag64& buttons, int msTime)
{
    // held past the clock's range means held until released
    const int64_t until = static_cast<int64_t>(IGame::GetTime()) + msTime;
    const uint32_t stop =
        msTime > 0 && until < 0x7fffffff ? static_cast<uint32_t>(until) : 0x7fffffffu;
    for (int bit = 0; bit < HoldButtons::NumButtons; ++bit)
        if (buttons.CheckFlag(bit))
            m_HoldButtons.m_StopHoldTime[bit] = stop;
}

void Client::ReleaseHeldButton(const BitFlag64& buttons)
{
    // A stop time of 0 is never later than the unsigned clock, so Update adds no more presses. A
    // press already set for this frame stays.
    for (int bit = 0; bit < HoldButtons::NumButtons; ++bit)
        if (buttons.CheckFlag(bit))
            m_HoldButtons.m_StopHoldTime[bit] = 0;
}

// ---- events -------------------------------------------------------------------

void Client::ProcessEventImpl(const MessageHelper& message, obuint32 targetState)
{
    gmMachine* machine = ClientMachine();
    // Collection stays off while params carries script values, so that one still in use here is
    // not freed halfway through the event.
    DisableGCInScope gcOff(machine);
    CallbackParameters params(message.GetMessageId(), machine);
    params.SetTargetState(targetState);
    ProcessEvent(message, params);
    if (m_StateRoot && params.ShouldPropogateEvent())
        m_StateRoot->CheckForCallbacks(message, params);
}

// Updates the client for an event and names the values that callbacks will receive. Get returns
// null when the message doesn't give the expected data, and the case then does nothing. The
// strings passed to AddInt, AddEntity and the like are the names scripts see, so changing one
// breaks scripts that use it.
void Client::ProcessEvent(const MessageHelper& message, CallbackParameters& params)
{
    const int now = IGame::GetTime();
    IGame* game = CurrentGameObject();
    switch (message.GetMessageId())
    {
    case GAME_CLIENTDISCONNECTED:
        if (const Event_SystemClientDisConnected* left =
                message.Get<Event_SystemClientDisConnected>())
        {
            params.DebugName("GAME_CLIENTDISCONNECTED");
            params.CallScript(true);
            // Records are removed both where the client posted them and where it was their target;
            // otherwise the blackboard would go on referring to a client who has left.
            m_Blackboard.RemoveBBRecordByPoster(left->m_GameId, bbk_All);
            m_Blackboard.RemoveBBRecordByTarget(left->m_GameId, bbk_All);
        }
        break;
    case ACTION_WEAPON_FIRE:
        if (const Event_WeaponFire* fire = message.Get<Event_WeaponFire>())
        {
            params.DebugName("ACTION_WEAPON_FIRE");
            params.CallScript();
            params.AddInt("weaponId", fire->m_WeaponId);
            params.AddEntity("projectile", fire->m_Projectile);
            if (m_WeaponSystem)
                m_WeaponSystem->OnWeaponFired(fire->m_WeaponId, fire->m_FireMode);
            // Wakes threads that wait for this event with this very weapon id, as both are part of
            // the signal value.
            if (m_StateRoot)
                m_StateRoot->SignalThreads(
                    gmVariable(EventSignalValue(ACTION_WEAPON_FIRE, fire->m_WeaponId)));
        }
        break;
    case ACTION_WEAPON_CHANGE:
        if (const Event_WeaponChanged* changed = message.Get<Event_WeaponChanged>())
        {
            // A change to a weapon the bot does not have in its inventory is ignored, with no
            // script call and no signal.
            if (m_WeaponSystem && m_WeaponSystem->HasWeapon(changed->m_WeaponId))
            {
                params.DebugName("ACTION_WEAPON_CHANGE");
                params.CallScript();
                params.AddInt("weaponId", changed->m_WeaponId);
                if (m_StateRoot)
                    m_StateRoot->SignalThreads(
                        gmVariable(EventSignalValue(ACTION_WEAPON_CHANGE, changed->m_WeaponId)));
            }
        }
        break;
    case MESSAGE_SPAWN:
        params.DebugName("MESSAGE_SPAWN");
        params.CallScript();
        m_StuckTime = 0;
        // Holds without an end would otherwise carry over from the last life and press buttons
        // right after the spawn.
        ReleaseAllHeldButtons();
        if (UseValidatedWalkEntries())
            if (AiState::FollowPath* follower = dynamic_cast<AiState::FollowPath*>(m_FollowPath))
            {
                follower->Stop(true);
                follower->ResetVkrDropTrafficLease();
                follower->ResetVkrOrdinaryLadderContact();
            }
        break;
    case MESSAGE_CHANGETEAM:
        if (const Event_ChangeTeam* team = message.Get<Event_ChangeTeam>())
        {
            params.DebugName("MESSAGE_CHANGETEAM");
            params.CallScript();
            params.AddInt("newteam", team->m_NewTeam);
            // Storing the team here keeps CheckTeamEvent from seeing the same change as new.
            m_Team = team->m_NewTeam;
        }
        break;
    case MESSAGE_CHANGECLASS:
        if (const Event_ChangeClass* changed = message.Get<Event_ChangeClass>())
        {
            params.DebugName("MESSAGE_CHANGECLASS");
            params.CallScript();
            params.AddInt("classId", changed->m_NewClass);
            // A custom profile wins over class profiles, so the class script is loaded only when
            // no custom one is in force.
            if (m_ProfileType != PROFILE_CUSTOM)
                LoadProfile(PROFILE_CLASS);
        }
        break;
    case MESSAGE_DEATH:
        if (const Event_Death* death = message.Get<Event_Death>())
        {
            // Remembers the map goal being pursued at the moment of death, and when that was.
            // Without an active map goal the earlier pair is left as it is.
            if (State* active = m_HighLevel ? m_HighLevel->GetActiveState() : nullptr)
                if (MapGoalPtr goal = active->GetMapGoalPtr())
                {
                    m_PreviousGoal = goal.get();
                    m_PreviousGoalTime = now;
                }
            params.DebugName("MESSAGE_DEATH");
            params.CallScript();
            params.AddEntity("whokilledme", death->m_WhoKilledMe);
            params.AddString("meansofdeath", FieldText(death->m_MeansOfDeath).c_str());
        }
        break;
    case MESSAGE_HEALED:
        if (const Event_Healed* healed = message.Get<Event_Healed>())
        {
            params.DebugName("MESSAGE_HEALED");
            params.CallScript();
            params.AddEntity("whohealedme", healed->m_WhoHealedMe);
        }
        break;
    case MESSAGE_REVIVED:
        if (const Event_Revived* revived = message.Get<Event_Revived>())
        {
            m_RevivedTime = now;
            params.DebugName("MESSAGE_REVIVED");
            params.CallScript();
            params.AddEntity("whorevivedme", revived->m_WhoRevivedMe);
        }
        break;
    case MESSAGE_KILLEDSOMEONE:
        if (const Event_KilledSomeone* killed = message.Get<Event_KilledSomeone>())
        {
            params.DebugName("MESSAGE_KILLEDSOMEONE");
            params.CallScript();
            params.AddEntity("victim", killed->m_WhoIKilled);
            params.AddString("meansofdeath", FieldText(killed->m_MeansOfDeath).c_str());
        }
        break;
    case MESSAGE_ADDWEAPON:
        if (const Event_AddWeapon* added = message.Get<Event_AddWeapon>())
        {
            // The id from the message is converted when a game object exists, and the inventory
            // and scripts then use the converted id. Scripts are told only when the weapon is new
            // and was really added, so a repeated message stays silent.
            const int id = game ? game->ConvertWeaponId(added->m_WeaponId) : added->m_WeaponId;
            if (m_WeaponSystem && !m_WeaponSystem->HasWeapon(id) &&
                m_WeaponSystem->AddWeaponToInventory(id))
            {
                params.DebugName("MESSAGE_ADDWEAPON");
                params.CallScript();
                params.AddInt("weapon", id);
            }
        }
        break;
    case MESSAGE_REMOVEWEAPON:
        if (const Event_RemoveWeapon* removed = message.Get<Event_RemoveWeapon>())
        {
            if (m_WeaponSystem && m_WeaponSystem->HasWeapon(removed->m_WeaponId))
            {
                params.DebugName("MESSAGE_REMOVEWEAPON");
                params.CallScript();
                params.AddInt("weapon", removed->m_WeaponId);
                m_WeaponSystem->RemoveWeapon(removed->m_WeaponId);
            }
        }
        break;
    case MESSAGE_RESETWEAPONS:
        params.DebugName("MESSAGE_RESETWEAPONS");
        params.CallScript();
        if (m_WeaponSystem)
            m_WeaponSystem->ClearWeapons();
        break;
    case MESSAGE_REFRESHWEAPON:
        if (const Event_RefreshWeapon* refresh = message.Get<Event_RefreshWeapon>())
        {
            if (m_WeaponSystem)
                m_WeaponSystem->RefreshWeapon(refresh->m_WeaponId);
            params.DebugName("MESSAGE_REFRESHWEAPON");
            params.CallScript();
            params.AddInt("weapon", refresh->m_WeaponId);
        }
        break;
    case MESSAGE_REFRESHALLWEAPONS:
        if (m_WeaponSystem)
            m_WeaponSystem->RefreshAllWeapons();
        break;
    case MESSAGE_SPECTATED:
        // The text is shown for two frames, 0.1 s at a frame time of 0.05 s, so it does not
        // flicker before the next message can redraw it.
        if (m_DebugFlags.CheckFlag(BOT_DEBUG_FPINFO))
        {
            const float origin[3] = {0.f, 0.f, 0.f};
            g_EngineFuncs->PrintScreenText(origin, 2.f * IGame::GetDeltaTimeSecs(), COLOR::WHITE,
                                           GetSpectatedText().c_str());
        }
        break;
    case MESSAGE_SCRIPTMSG:
        if (const Event_ScriptMessage* script = message.Get<Event_ScriptMessage>())
        {
            params.DebugName("MESSAGE_SCRIPTMSG");
            params.CallScript();
            params.AddString("msg", FieldText(script->m_MessageName).c_str());
            params.AddString("data1", FieldText(script->m_MessageData1).c_str());
            params.AddString("data2", FieldText(script->m_MessageData2).c_str());
            params.AddString("data3", FieldText(script->m_MessageData3).c_str());
        }
        break;
    case MESSAGE_PROXIMITY_TRIGGER:
        if (const Event_ProximityTrigger* trigger = message.Get<Event_ProximityTrigger>())
        {
            params.DebugName("MESSAGE_PROXIMITY_TRIGGER");
            params.CallScript();
            params.AddString("owner", Utils::HashToString(trigger->m_OwnerState).c_str());
            params.AddEntity("ent", trigger->m_Entity);
            params.AddVector("pos", trigger->m_Position[0], trigger->m_Position[1],
                             trigger->m_Position[2]);
        }
        break;
    case MESSAGE_ENT_ENTER_RADIUS:
        if (const Event_EntEnterRadius* enter = message.Get<Event_EntEnterRadius>())
        {
            params.DebugName("MESSAGE_ENT_ENTER_RADIUS");
            params.AddEntity("ent", enter->m_Entity);
        }
        break;
    case MESSAGE_ENT_LEAVE_RADIUS:
        if (const Event_EntLeaveRadius* leave = message.Get<Event_EntLeaveRadius>())
        {
            params.DebugName("MESSAGE_ENT_LEAVE_RADIUS");
            params.AddEntity("ent", leave->m_Entity);
        }
        break;
    case PERCEPT_FEEL_PLAYER_USE:
        if (const Event_PlayerUsed* used = message.Get<Event_PlayerUsed>())
        {
            params.DebugName("PERCEPT_FEEL_PLAYER_USE");
            params.CallScript();
            params.AddEntity("toucher", used->m_WhoDidIt);
        }
        break;
    case PERCEPT_FEEL_PAIN:
        if (const Event_TakeDamage* damage = message.Get<Event_TakeDamage>())
        {
            params.DebugName("PERCEPT_FEEL_PAIN");
            params.CallScript();
            params.AddEntity("inflictor", damage->m_Inflictor);
            // The old health must be read from the cache before the refresh below. With 100 cached
            // and 70 in the engine, scripts get 100 and 70; a second hit in the same frame then
            // starts from 70.
            params.AddInt("previoushealth", m_HealthArmor.m_CurrentHealth);
            InterfaceFuncs::GetHealthAndArmor(m_GameEntity, m_HealthArmor);
            params.AddInt("currenthealth", m_HealthArmor.m_CurrentHealth);
            // the bot now knows where the attacker is
            AiState::SensoryMemory* memory = AiState::SensoryMemory::Of(this);
            if (memory && damage->m_Inflictor.IsValid())
                memory->UpdateWithTouchSource(damage->m_Inflictor);
        }
        break;
    case PERCEPT_HEAR_GLOBALVOICEMACRO:
    case PERCEPT_HEAR_TEAMVOICEMACRO:
    case PERCEPT_HEAR_PRIVATEVOICEMACRO:
        if (const Event_VoiceMacro* macro = message.Get<Event_VoiceMacro>())
        {
            // The bot does not react to its own voice, and DontPropogateEvent keeps its states
            // from hearing it too. The chat case does the same.
            if (macro->m_WhoSaidIt == m_GameEntity)
            {
                params.DontPropogateEvent();
                break;
            }
            params.DebugName("PERCEPT_HEAR_VOICEMACRO");
            params.CallScript();
            // Global, team and private macros share one signal, so a waiting thread needs to know
            // only the macro id and not the channel.
            const int macroId = HandleVoiceMacroEvent(message);
            params.AddEntity("who", macro->m_WhoSaidIt);
            params.AddInt("macro", macroId);
            if (m_StateRoot)
                m_StateRoot->SignalThreads(
                    gmVariable(EventSignalValue(PERCEPT_HEAR_VOICEMACRO, macroId)));
        }
        break;
    case PERCEPT_HEAR_GLOBALCHATMSG:
    case PERCEPT_HEAR_TEAMCHATMSG:
    case PERCEPT_HEAR_PRIVCHATMSG:
    case PERCEPT_HEAR_GROUPCHATMSG:
        if (const Event_ChatMessage* chat = message.Get<Event_ChatMessage>())
        {
            if (chat->m_WhoSaidIt == m_GameEntity)
            {
                params.DontPropogateEvent();
                break;
            }
            params.DebugName("PERCEPT_HEAR_CHATMSG");
            params.CallScript();
            params.AddEntity("who", chat->m_WhoSaidIt);
            // player text reaches scripts as data, read within its field
            params.AddString("msg", FieldText(chat->m_Message).c_str());
        }
        break;
    case PERCEPT_HEAR_SOUND:
        if (const Event_Sound* sound = message.Get<Event_Sound>())
        {
            if (sound->m_Source == m_GameEntity)
                break;
            params.DebugName("PERCEPT_HEAR_SOUND");
            params.CallScript();
            params.AddEntity("source", sound->m_Source);
            params.AddVector("origin", sound->m_Origin[0], sound->m_Origin[1], sound->m_Origin[2]);
            params.AddInt("soundId", sound->m_SoundType);
            params.AddString("soundName", FieldText(sound->m_SoundName).c_str());
        }
        break;
    case PERCEPT_SENSE_ENTITY:
        if (const Event_EntitySensed* sensed = message.Get<Event_EntitySensed>())
        {
            params.DebugName("PERCEPT_SENSE_ENTITY");
            params.CallScript();
            params.AddInt("sensedclass", sensed->m_EntityClass);
            params.AddEntity("sensedentity", sensed->m_Entity);
        }
        break;
    default:
        break;
    }
}

// ---- profiles, script goals, output -----------------------------------------

void Client::LoadProfile(ProfileType type)
{
    std::string profile;
    if (type == PROFILE_CLASS)
        profile = NameManager::GetInstance()->GetProfileForClass(m_Class);
    else if (type == PROFILE_CUSTOM && m_NameReference)
        profile = m_NameReference->m_ProfileName;

    if (profile.empty() || !m_ScriptObject)
        return;
    const gmVariable self = GetScriptVariable();
    ScriptManager* scripts = ScriptManager::GetInstance();
    int threadId = 0;
    // The second path is tried only if the first fails, so a file in scripts takes precedence over
    // one of the same name in global_scripts.
    const bool ran =
        scripts->ExecuteFile(filePath("scripts/%s", profile.c_str()), threadId, &self) ||
        scripts->ExecuteFile(filePath("global_scripts/%s", profile.c_str()), threadId, &self);
    if (m_DebugFlags.CheckFlag(BOT_DEBUG_SCRIPT))
        OutputDebug(ran ? kNormal : kError,
                    va(ran ? "Profile Loaded: %s" : "Unable to load profile: %s", profile.c_str()));
    // The type is recorded once a profile name was found, whether or not a file ran, so a named
    // custom profile also keeps class profiles from loading later.
    m_ProfileType = type;
}

// Gives the bot a new script object, so whatever a profile had set on the old one no longer
// applies. The old one must leave the global table and be cleared before m_ScriptObject is
// overwritten, as the pointer to it is lost then. PROFILE_NONE lets the next class change load a
// class profile.
void Client::ClearProfile()
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    scripts->RemoveFromGlobalTable(this);
    // the old object is let go: scripts still holding it see a bot that is gone
    ClearBotObject(m_ScriptObject);
    m_ScriptObject = scripts->AddBotToGlobalTable(this);
    m_ProfileType = PROFILE_NONE;
}

// Puts a copy of a script goal into this bot's tree. A parent hash is used first, then
// insert-before, then insert-after; a goal with none of them is not placed. With honourDontAutoAdd
// set, goals flagged State_DontAutoAdd are passed over. The placed result is true only once the
// copy has also passed OnInit.
void Client::PlaceScriptGoal(gmMachine* machine, const gmVariable& goalValue,
                             bool honourDontAutoAdd, bool& placed)
{
    placed = false;
    AiState::ScriptGoal* goal = ScriptGoalOf(machine, goalValue);
    if (!goal || (honourDontAutoAdd && goal->CheckStateFlag(State::State_DontAutoAdd)) ||
        !m_StateRoot)
        return;
    // The goal in the script table serves as a template for all bots, so each gets its own clone,
    // and linking hands that clone to the tree.
    AiState::ScriptGoal* clone = goal->Clone();
    bool linked = false;
    if (goal->m_ParentNameHash)
    {
        if (State* parent = m_StateRoot->FindStateRecurse(goal->m_ParentNameHash))
        {
            parent->AppendState(clone);
            linked = true;
        }
        else
            delete clone;
    }
    else if (goal->m_InsertBeforeHash)
        linked = m_StateRoot->InsertBefore(goal->m_InsertBeforeHash, clone);
    else if (goal->m_InsertAfterHash) // placed like insert-before: ahead of the named state
        linked = m_StateRoot->InsertBefore(goal->m_InsertAfterHash, clone);
    else
        delete clone;
    if (!linked)
        return;
    // The tree got its root and client in InitBehaviorTree, before this clone joined it, so both
    // are set here. They must be in place before OnInit runs.
    clone->FixRoot();
    clone->SetClient(this);
    if (!clone->OnInit(machine))
    {
        // A goal that fails OnInit is taken out of the tree again, and RemoveState hands it back
        // to be deleted.
        delete m_StateRoot->RemoveState(clone->GetName().c_str());
        return;
    }
    placed = true;
}

void Client::InitScriptGoals()
{
    gmMachine* machine = ClientMachine();
    gmTableObject* goals = machine->GetGlobals()->Get(machine, "ScriptGoals").GetTableObjectSafe();
    if (!goals)
        return;
    // The values are copied out first because placing a goal runs its OnInit with the script
    // machine, and a table changed in the middle of the walk would upset the iterator.
    std::vector<gmVariable> values;
    gmTableIterator it;
    for (gmTableNode* node = goals->GetFirst(it); node; node = goals->GetNext(it))
        values.push_back(node->GetValue());
    for (const gmVariable& value : values)
    {
        bool placed = false;
        PlaceScriptGoal(machine, value, true, placed);
    }
}

// Places one goal by its name in the ScriptGoals table. Being an explicit request, it also places
// goals flagged State_DontAutoAdd, which InitScriptGoals leaves out. It returns false if the table
// is missing or the goal could not be placed.
bool Client::AddScriptGoal(const std::string& name)
{
    gmMachine* machine = ClientMachine();
    gmTableObject* goals = machine->GetGlobals()->Get(machine, "ScriptGoals").GetTableObjectSafe();
    if (!goals)
        return false;
    bool placed = false;
    PlaceScriptGoal(machine, goals->Get(machine, name.c_str()), false, placed);
    return placed;
}

// Drops kDebug messages and prints the rest with the bot's name in front. The log copy has no
// name, and is written only when BOT_DEBUG_LOG is set and the file is open. A null text counts as
// empty.
void Client::OutputDebug(eMessageType type, const char* text)
{
    if (type == kDebug)
        return;
    g_EngineFuncs->PrintMessage(va("%s: %s", GetName().c_str(), text ? text : ""));
    if (m_DebugFlags.CheckFlag(BOT_DEBUG_LOG) && m_DebugLog.IsOpen())
        m_DebugLog.WriteString(std::string(text ? text : "") + "\r\n");
}

void Client::GameCommand(const char* text)
{
    g_EngineFuncs->BotCommand(m_GameID, text);
}

// Asks the engine each time, so a changed name shows at once. When the engine has no name, the
// result is empty.
std::string Client::GetName(bool) const
{
    const char* name = g_EngineFuncs->GetEntityName(m_GameEntity);
    return name ? name : "";
}

gmVariable Client::GetScriptVariable() const
{
    return m_ScriptObject ? gmVariable(m_ScriptObject) : gmVariable::s_null;
}

void Client::PropogateDeletedThreads(const int* threadIds, int count)
{
    if (m_StateRoot)
        m_StateRoot->PropogateDeletedThreads(threadIds, count);
}

// Returns false when there is no tree, so the caller sees the command as not handled.
bool Client::DistributeUnhandledCommand(const StringVector& args)
{
    return m_StateRoot && m_StateRoot->StateCommand(args);
}

std::string Client::GetSpectatedText()
{
    std::ostringstream text;
    // Follows the active children down from HighLevel, because the deepest one says most precisely
    // what the bot is doing.
    State* deepest = m_HighLevel ? m_HighLevel->GetActiveState() : nullptr;
    while (deepest && deepest->GetActiveState())
        deepest = deepest->GetActiveState();
    if (deepest)
    {
        std::ostringstream debug;
        // A script goal can describe itself. If its text is empty, or the state is of another
        // type, the state's name is shown.
        if (const AiState::ScriptGoal* goal = dynamic_cast<const AiState::ScriptGoal*>(deepest))
            goal->GetDebugString(debug);
        text << (debug.str().empty() ? deepest->GetName() : debug.str());
    }
    else
        text << "No Goal";
    text << std::endl;
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(this);
    // There can be a target without a memory record, in which case the distance below is shown as
    // 0.
    const MemoryRecord* record =
        targeting && targeting->HasTarget() ? targeting->GetCurrentTargetRecord() : nullptr;
    if (targeting && targeting->HasTarget())
        text << "Target: " << EngineFuncs::EntityName(targeting->GetCurrentTarget(), "<unknown>")
             << " " << (record ? record->m_TargetInfo.m_DistanceTo : 0.f) << " units away.";
    else
        text << "No Target";
    text << std::endl;
    if (m_WeaponSystem)
        m_WeaponSystem->GetSpectateMessage(text);
    return text.str();
}
