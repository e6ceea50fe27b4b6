// The base game's targeting filter (see ND_FilterClosest.h).
#include "ND_FilterClosest.h"

#include "BotSubsystems.h"
#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "ND_Client.h"
#include "Utils.h"
#include "WeaponSystem.h"

namespace
{
const int kRiderScanPlayers = 64;
// A squared distance: the limit is about 89 units from the vehicle.
const float kRiderDistanceSq = 8000.f;
const int32_t kRiderCacheMs = 1000;

// True for a player near the given position who has the tank flag and is not disabled. The
// position is used only after its lookup succeeded, and the flags are fetched last, for players
// already in range.
bool RidesTank(GameEntity player, const Vector3f& vehiclePosition)
{
    Vector3f position;
    BitFlag64 flags;
    if (!EngineFuncs::EntityPosition(player, position) ||
        (position - vehiclePosition).SquaredLength() > kRiderDistanceSq)
        return false;
    if (!InterfaceFuncs::GetEntityFlags(player, flags))
        return false;
    return flags.CheckFlag(ND_ENT_FLAG_MNT_TANK) && !flags.CheckFlag(ENT_FLAG_DISABLED);
}
} // namespace

ND_FilterClosest::ND_FilterClosest(Client* client, AiState::SensoryMemory::Type type)
    : FilterClosest(client, type)
{
}

// Sends three entity classes to their own checks; every other class passes here.
bool ND_FilterClosest::CheckEx(const MemoryRecord& record)
{
    switch (record.m_TargetInfo.m_EntityClass)
    {
    case ND_CLASSEX_MG42MOUNT:
        return AcceptMountedGun(record);
    case ND_CLASSEX_BREAKABLE:
        return AcceptBreakable(record);
    case ND_CLASSEX_VEHICLE_HVY:
        return AcceptHeavyVehicle(record);
    default:
        return true;
    }
}

bool ND_FilterClosest::AcceptMountedGun(const MemoryRecord& record)
{
    const GameEntity gunner = InterfaceFuncs::GetMountedPlayerOnMG42(m_Client, record.m_Entity);
    // A gun without a gunner is no target, nor is one manned by an ally.
    if (!gunner.IsValid() || m_Client->IsAllied(gunner))
        return false;
    AiState::SensoryMemory* memory = AiState::SensoryMemory::Of(m_Client);
    const MemoryRecord* gunnerRecord = memory ? memory->GetMemoryRecord(gunner) : nullptr;
    // The gun inherits the gunner's ignore time, so it stays excluded while the gunner is ignored.
    // A gunner the bot has no record of does not exclude it.
    return !gunnerRecord || IGame::GetTime() >= gunnerRecord->m_IgnoreForTargeting;
}

bool ND_FilterClosest::AcceptBreakable(const MemoryRecord& record) const
{
    const ND_Client* bot = dynamic_cast<const ND_Client*>(m_Client);
    // For a client of another type the reach is 0, which leaves only a breakable at the bot's
    // exact position.
    const float reach = bot ? bot->GetBreakableTargetDist() : 0.f;
    const float distanceSq =
        (record.m_TargetInfo.m_LastPosition - m_Client->GetPosition()).SquaredLength();
    // Comparing squares saves a root: a reach of 300 accepts squared distances up to 90000.
    return distanceSq <= reach * reach;
}

bool ND_FilterClosest::AcceptHeavyVehicle(const MemoryRecord& record) const
{
    // the set-down gun cannot turn onto a vehicle
    const AiState::WeaponSystem* weapons = m_Client->GetWeaponSystem();
    if (weapons && weapons->GetCurrentWeaponID() == ND_WP_MOBILE_MG42_SET)
        return false;
    const GameEntity rider = GetMountedPlayerOnTank(record);
    // A vehicle with no known rider remains a target; an allied rider rules it out.
    return !rider.IsValid() || !m_Client->IsAllied(rider);
}

GameEntity ND_FilterClosest::GetMountedPlayerOnTank(const MemoryRecord& record)
{
    // These statics are one cache shared by all bots, with room for a single vehicle. Asking about
    // another vehicle replaces the entry and scans again.
    static GameEntity lastVehicle;
    static GameEntity lastRider;
    static int32_t nextScanTime = 0;

    if (!record.m_TargetInfo.m_EntityFlags.CheckFlag(ND_ENT_FLAG_MOUNTED))
        return GameEntity();
    const int32_t now = IGame::GetTime();
    // A scan at time 10000 answers for the same vehicle until 11000.
    if (record.m_Entity == lastVehicle && !Utils::TimeReached(now, nextScanTime))
        return lastRider;

    lastVehicle = record.m_Entity;
    // Cleared before the scan, so finding nobody is remembered for the same period as a rider.
    lastRider = GameEntity();
    nextScanTime = Utils::TimeAfter(now, kRiderCacheMs);
    // Ids 0 to 63 are tried in order and the first match ends the scan, so the lowest id wins.
    for (int i = 0; i < kRiderScanPlayers; ++i)
    {
        const GameEntity player = g_EngineFuncs->EntityFromID(i);
        if (player.IsValid() && RidesTank(player, record.m_TargetInfo.m_LastPosition))
        {
            lastRider = player;
            break;
        }
    }
    return lastRider;
}
