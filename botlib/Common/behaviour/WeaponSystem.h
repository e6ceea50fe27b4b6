// A bot's weapons: its copies of every script-defined weapon, the ones it
// carries, the weapon it wants in hand (from prioritised requests and a
// desirability contest) and the one really in hand; with the states that
// attack the current target and reload weapons not in hand.
#pragma once

#include "Aimer.h"
#include "Priority.h"
#include "StateMachine.h"
#include "Weapon.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace AiState
{
class WeaponSystem : public StateFirstAvailable
{
  public:
    enum
    {
        MaxWeaponRequests = 8,
        NumWeaponIds = 128
    };
    struct WeaponRequest
    {
        Priority::ePriority m_Priority = Priority::Zero;
        uint32_t m_Owner = 0;
        int m_WeaponId = 0;
        void Reset() { *this = WeaponRequest(); }
    };
    // called with the desired weapon when the state exits; may change it
    typedef void (*pfnReleaseWeapon)(int& weaponId);
    static pfnReleaseWeapon m_pfnReleaseWeapon;

    WeaponSystem();

    // inventory
    void GrabAllWeapons();
    bool AddWeaponToInventory(int weaponId);
    void AddWeapon(const WeaponPtr& weapon);
    void RemoveWeapon(int weaponId);
    void ClearWeapons();
    void RefreshWeapon(int weaponId);
    void RefreshAllWeapons();
    bool HasWeapon(int weaponId) const;
    WeaponPtr GetWeapon(int weaponId, bool inventory = true) const;
    WeaponPtr GetWeaponByIndex(int index, bool inventory = true) const;
    void UpdateAllWeaponAmmo();
    bool HasAmmo(int weaponId, FireMode mode, int amount) const;
    bool HasAmmo(FireMode mode) const;
    float GetMostDesiredAmmo(int& weaponId, int& getAmmo) const;
    int SelectRandomWeapon() const;
    int GetWeaponNeedingReload() const;
    bool CanShoot(const WeaponTarget& target);
    const WeaponList& GetWeaponList() const { return m_WeaponList; }
    const WeaponList& GetAllWeaponList() const { return m_AllWeaponList; }
    const BitFlag128& GetWeaponMask() const { return m_WeaponMask; }

    // the weapon in hand
    void FireWeapon(FireMode mode = Primary);
    void ChargeWeapon(FireMode mode = Primary);
    void ZoomWeapon(FireMode mode = Primary);
    bool IsReloading() const;
    bool ReadyToFire() const;
    int _UpdateWeaponFromGame() const;
    void _UpdateCurrentWeapon();
    // the engine reports a shot of the weapon in hand
    void OnWeaponFired(int weaponId, FireMode mode);
    const WeaponPtr& GetCurrentWeapon() const { return m_CurrentWeapon; }
    int GetCurrentWeaponID() const { return m_CurrentWeapon ? m_CurrentWeapon->GetWeaponID() : 0; }
    int GetDesiredWeaponID() const { return m_DesiredWeaponID; }
    int GetDefaultWeaponID() const { return m_DefaultWeapon; }
    uint32_t GetCurrentRequestOwner() const { return m_CurrentRequestOwner; }

    // requests
    bool AddWeaponRequest(Priority::ePriority priority, uint32_t owner, int weaponId);
    void ReleaseWeaponRequest(uint32_t owner);
    bool UpdateWeaponRequest(uint32_t owner, int weaponId);
    const WeaponRequest& GetHighestWeaponRequest() const;

    int SelectBestWeapon(GameEntity entity = GameEntity());

    float GetPriority() override { return 1.f; }
    void Initialize() override;
    void Enter() override;
    void Exit() override;
    StateStatus Update(float dt) override;
    std::string GetDebugString() const;
    void GetSpectateMessage(std::ostream& stream) const;

    int m_ReactionTimeInMS = 0;
    int m_AimPersistance = 2000;

  private:
    WeaponRequest* FindRequest(uint32_t owner);
    int BestOf(bool withTarget, const WeaponTarget* target);

    BitFlag128 m_WeaponMask;
    WeaponList m_AllWeaponList;
    WeaponList m_WeaponList;
    int m_DesiredWeaponID = 0;
    int m_DefaultWeapon = 0;
    WeaponRequest m_WeaponRequests[MaxWeaponRequests];
    uint32_t m_CurrentRequestOwner = 0;
    WeaponPtr m_CurrentWeapon;
};

// aims at the current target and shoots it with the weapon in hand
class AttackTarget : public StateChild, public AimerUser
{
  public:
    AttackTarget();
    float GetPriority() override;
    void Enter() override {}
    void Exit() override;
    StateStatus Update(float dt) override;
    bool GetAimPosition(Vector3f& position) override;
    void OnTarget() override;
    void RenderDebug() override;
    std::string GetDebugString() const;

    const Vector3f& GetAimPoint() const { return m_AimPosition; }
    FireMode GetChosenFireMode() const { return m_FireMode; }
    bool ShootsTheTarget() const { return m_ShootTheBastard; }
    bool TargetExceedsWeaponLimits() const { return m_TargetExceedsWeaponLimits; }

  private:
    WeaponSystem* System() const;
    Aimer* BotAimer() const;
    void CheckWeaponLimits(const Weapon& weapon);
    // the aim point lies outside the limits last given by the engine
    bool AimExceedsLimits() const;

    WeaponLimits m_WeaponLimits;
    Vector3f m_AimPosition = Vector3f::ZERO;
    uint32_t m_CurrentWeaponHash = 0;
    FireMode m_FireMode = Primary;
    bool m_ShootTheBastard = false;
    bool m_TargetExceedsWeaponLimits = false;
};

// with nothing to shoot, brings a weapon with a part-empty clip into hand and
// reloads it
class ReloadOther : public StateChild
{
  public:
    ReloadOther();
    float GetPriority() override;
    void Enter() override;
    void Exit() override;
    StateStatus Update(float dt) override;
    std::string GetDebugString() const;
    int GetWeaponNeedingReload() const { return m_WeaponNeedsReloading; }

  private:
    WeaponSystem* System() const;
    bool NearGoalThatForbidsReload() const;

    int m_WeaponNeedsReloading = 0;
};
} // namespace AiState
