// One bot's knowledge of one weapon: its ids, its name and two fire modes with
// their ammunition, desirability, bursts, charging, heat and aiming. Scripts
// define the weapons; the database keeps prototypes and each bot its copies.
#pragma once

#include "BotMessages.h"
#include "BotTypes.h"
#include "Utils.h"

#include "gmGCRoot.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class Client;
class Weapon;
class gmMachine;
class gmFunctionObject;
class gmUserObject;

// What the weapons read of the bot's memory of one entity.
struct WeaponTarget
{
    GameEntity m_Entity;
    float m_DistanceTo = 0.f;
    int m_EntityClass = 0;
    BitFlag64 m_EntityFlags;
    Vector3f m_LastPosition = Vector3f::ZERO;
    Vector3f m_LastVelocity = Vector3f::ZERO;
    bool m_IsShootable = false;
    bool m_InFOV = false;
    int m_TimeBecameVisible = 0;
    int m_TimeLastVisible = 0;
    // the target's script object, handed to weapon callbacks (may be null)
    gmUserObject* m_ScriptObject = nullptr;
};

// The bot's current target and its records, read through the targeting
// system once one is installed; without one the bot has no target.
namespace WeaponTargeting
{
typedef GameEntity (*CurrentTargetFn)(Client& bot);
// the bot's refreshed record of the entity; false when it has none
typedef bool (*RecordFn)(Client& bot, GameEntity entity, WeaponTarget& out);
extern CurrentTargetFn s_CurrentTarget;
extern RecordFn s_Record;

GameEntity CurrentTarget(Client& bot);
bool Record(Client& bot, GameEntity entity, WeaponTarget& out);
// the current target's record; false without a target or a record of it
bool CurrentRecord(Client& bot, WeaponTarget& out);
} // namespace WeaponTargeting

// game time plus script seconds, the seconds clamped and the sum kept in range
int WeaponTimeAfter(int now, float seconds);
// a random value between a and b
float WeaponRandom(float a, float b);

struct DesirabilityWindow
{
    float m_MinRange = 0.f;
    float m_MaxRange = 0.f;
    float m_Desirability = 0.f;
};

struct BurstWindow
{
    int m_BurstRounds = 0;
    float m_MinRange = 0.f;
    float m_MaxRange = 0.f;
    float m_MinBurstDelay = 0.f;
    float m_MaxBurstDelay = 0.f;
};

struct PIDController
{
    float m_ControlValue = 0.f;
    float m_P = 1.f;
    float m_I = 0.4f;
    float m_D = 0.4f;
    float m_E0 = 0.f;
    float m_E1 = 0.f;
    float m_E2 = 0.f;

    // one step toward the set point; nothing for a step of 0 seconds or less
    void Update(float setPoint, float current, float dt);
};

class WeaponFireMode
{
  public:
    enum WeaponType
    {
        None = 0,
        Melee,
        InstantHit,
        Projectile,
        Grenade,
        Item
    };
    enum
    {
        NumWindows = 4,
        MaxTargetClass = 9999
    };

    WeaponFireMode() = default;
    ~WeaponFireMode();
    // configuration and shared callbacks; the runtime fields stay, the script
    // objects are the copy's own
    WeaponFireMode& operator=(const WeaponFireMode& other);
    WeaponFireMode(const WeaponFireMode&) = delete;

    bool IsDefined() const { return m_WeaponType != None; }
    bool CheckDefined() const { return IsDefined(); }
    bool CheckFlag(int bit) const { return (static_cast<unsigned>(m_WeaponFlags) >> bit) & 1u; }
    void SetFlag(int bit, bool on);
    bool NeedsAmmo() const;
    bool UsesClip() const;
    bool FullClip() const;
    int CurrentRounds() const;
    bool EmptyClip() const { return CurrentRounds() == 0; }
    bool EnoughAmmoToReload() const { return m_ClipCurrent < m_AmmoCurrent; }
    bool HasAmmo(int amount) const;
    bool IsCharging() const { return m_ChargeTime != 0; }
    bool IsBurstDelaying() const;
    bool HasChargeTimes() const { return m_MinChargeTime != 0.f && m_MaxChargeTime != 0.f; }

    float GetTargetBias(int targetClass, const BitFlag64& entityFlags) const;
    void SetTargetBias(int targetClass, float bias);
    bool SetDesirabilityWindow(float minRange, float maxRange, float desirability);
    bool SetBurstWindow(float minRange, float maxRange, int rounds, float minDelay, float maxDelay);

    void UpdateBurstWindow(const WeaponTarget* target);
    void OnPreFire(const WeaponTarget* target) { UpdateBurstWindow(target); }
    void OnChargeWeapon(Weapon& weapon, Client& bot);
    void OnZoomWeapon(Weapon& weapon, Client& bot);
    void OnStartShooting(Weapon& weapon, Client& bot);
    void OnStopShooting(Weapon& weapon, Client& bot);
    void OnReload(Weapon& weapon, Client& bot);
    bool OnNeedToReload() const;
    void OnShotFired();

    float CalculateDefaultDesirability(Client* bot);
    float CalculateDesirability(Client* bot, const WeaponTarget& target);

    // where to aim at the target, and the error that makes the bot miss
    Vector3f GetAimPoint(Client* bot, const WeaponTarget& target);
    void AddAimError(Client* bot, Vector3f& aimPoint);

    gmUserObject* GetScriptObject(gmMachine* machine);

    WeaponType m_WeaponType = None;
    int m_WeaponFlags = 3;
    int m_ShootButton = BOT_BUTTON_ATTACK1;
    int m_ZoomButton = BOT_BUTTON_AIM;
    float m_ProjectileSpeed = 0.f;
    float m_ProjectileGravity = 0.f;
    float m_MinChargeTime = 0.f;
    float m_MaxChargeTime = 0.f;
    float m_MinLeadError = 0.f;
    float m_MaxLeadError = 0.f;
    float m_DelayAfterFiring = 0.f;
    float m_FuseTime = 0.f;
    float m_SplashRadius = 0.f;
    float m_PitchOffset = 0.f;
    int m_LowAmmoThreshold = 0;
    float m_LowAmmoPriority = 0.f;
    int m_LowAmmoGetAmmoAmount = 1;
    PIDController m_HeatController;
    std::vector<float> m_TargetBias;
    DesirabilityWindow m_Desirabilities[NumWindows];
    BurstWindow m_BurstWindows[NumWindows];
    int m_CurrentBurstWindow = 0;
    int m_AmmoCurrent = 0;
    int m_AmmoMax = 0;
    int m_ClipCurrent = 0;
    int m_ClipMax = 0;
    Vector3f m_AimOffset = Vector3f::ZERO;
    float m_AimOffsetZ = 0.f;
    float m_AimErrorMax[2] = {0.f, 0.f};
    Vector3f m_AimErrorCurrent = Vector3f::ZERO;
    float m_MinAimAdjustmentSecs = 0.f;
    float m_MaxAimAdjustmentSecs = 2.f;
    int m_NextAimAdjustmentTime = 0;
    float m_LastDesirability = -1.f;
    float m_DefaultDesirability = 0.f;
    float m_WeaponBias = 1.f;
    BitFlag64 m_TargetEntFlagIgnore;
    gmGCRoot<gmUserObject> m_ScriptObject;
    gmGCRoot<gmFunctionObject> m_scrCalcDefDesir;
    gmGCRoot<gmFunctionObject> m_scrCalcDesir;
    gmGCRoot<gmFunctionObject> m_scrCalcAimPoint;
    int m_ChargeTime = 0;
    int m_DelayChooseTime = 0;
    int m_BurstTime = 0;
    int m_BurstRound = 0;
    int m_LastAmmoUpdate = 0;
    int m_LastClipAmmoUpdate = -1;

  private:
    Vector3f DirectAimPoint(const WeaponTarget& target) const;
    Vector3f ProjectileAimPoint(Client* bot, const WeaponTarget& target) const;
    bool ChargeReleaseDue(Client& bot) const;
};

// the record the engine fills when asked for a mounted weapon's aim limits
WeaponLimits DefaultWeaponLimits();

class Weapon
{
  public:
    enum WeaponFlags
    {
        RequiresAmmo = 0,
        Waterproof,
        HasClip,
        HasZoom,
        Stealth,
        InheritsVelocity,
        MustBeOnGround,
        FireOnRelease,
        ManageHeat,
        IgnoreReload,
        UseMortarTrajectory,
        RequireTargetOutside,
        RequireShooterOutside,
        ChargeToIntercept,
        MeleeWeapon,
        ManualDetonation,
        WalkWhileZoomed,
        StopWhileZoomed,
        CrouchToMoveWhenZoomed,
        Num_Properties
    };
    struct MoveOptions
    {
        bool MustWalk = false;
        bool MustStop = false;
        bool CrouchToMove = false;
    };

    explicit Weapon(Client* client = nullptr);
    Weapon(Client* client, const Weapon& prototype);
    virtual ~Weapon();
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // runs a weapon script with this weapon as its object; false when it did not run
    virtual bool InitScriptSource(const filePath& path);
    virtual gmUserObject* GetScriptObject(gmMachine* machine);

    // registers the FireMode and then the Weapon script class
    static void Bind(gmMachine* machine);
    static FireMode GetFireMode(int mode);
    WeaponFireMode& GetFireMode(FireMode mode) { return m_FireModes[mode == Secondary ? 1 : 0]; }
    const WeaponFireMode& GetFireMode(FireMode mode) const
    {
        return m_FireModes[mode == Secondary ? 1 : 0];
    }
    static bool IsMode(FireMode mode) { return mode == Primary || mode == Secondary; }

    void SetWeaponName(const char* name);
    std::string GetWeaponName() const;
    int GetWeaponID() const { return m_WeaponID; }
    int GetWeaponAliasID() const { return m_WeaponAliasID; }
    uint32_t GetWeaponNameHash() const { return m_WeaponNameHash; }
    Client* GetClient() const { return m_Client; }
    bool Matches(int id) const { return id == m_WeaponID || id == m_WeaponAliasID; }

    void Select();
    bool SelectionLocked() const;

    void UpdateAmmo(FireMode mode);
    void UpdateClipAmmo(FireMode mode);
    void Update(FireMode) {}
    FireMode OutOfAmmo() const;
    FireMode IsClipEmpty() const;
    FireMode CanReload() const;
    void ReloadWeapon(FireMode mode);
    void ChargeWeapon(FireMode mode);
    void ZoomWeapon(FireMode mode);
    void PreShoot(FireMode mode, bool flag, const WeaponTarget* target);
    void Shoot(FireMode mode);
    void StopShooting(FireMode mode);
    void ShotFired(FireMode mode);

    bool _MeetsRequirements(FireMode mode);
    bool _MeetsRequirements(FireMode mode, const WeaponTarget& target);
    bool CanShoot(FireMode mode, const WeaponTarget& target);
    FireMode GetBestFireMode(const WeaponTarget& target);
    float CalculateDesirability(const WeaponTarget& target);
    float CalculateDefaultDesirability();
    float LowOnAmmoPriority(FireMode mode, int& weaponId, int& getAmmo) const;
    MoveOptions UpdateMoveMode() const;
    void GetSpectateMessage(std::ostream& stream) const;

    Vector3f GetAimPoint(FireMode mode, const WeaponTarget& target);
    void AddAimError(FireMode mode, Vector3f& aimPoint);

    // the script file the weapon came from and its live-update key
    const filePath& GetScriptPath() const { return m_ScriptPath; }
    int GetLiveUpdateKey() const { return m_LiveUpdateKey; }

    int m_WeaponID = 0;
    int m_WeaponAliasID = 0;
    int m_WeaponLockTime = 0;
    WeaponLimits m_WeaponLimits;
    uint32_t m_WeaponNameHash = 0;
    WeaponFireMode m_FireModes[Num_FireModes];
    float m_MinUseTime = 0.f;

  private:
    bool EngineSaysCharged(FireMode mode);

    friend void CloneWeaponTable(Weapon& from, Weapon& to);
    filePath m_ScriptPath;
    int m_LiveUpdateKey = -1;
    Client* m_Client = nullptr;
    gmGCRoot<gmUserObject> m_ScriptObject;
};
typedef std::shared_ptr<Weapon> WeaponPtr;
typedef std::vector<WeaponPtr> WeaponList;

// script objects of the two classes: cut off from their native object, and
// given a duplicate of another object's own fields
void ReleaseFireModeObject(gmGCRoot<gmUserObject>& object);
void ReleaseWeaponObject(gmGCRoot<gmUserObject>& object);
void CloneFireModeTable(WeaponFireMode& from, WeaponFireMode& to);
void CloneWeaponTable(Weapon& from, Weapon& to);
