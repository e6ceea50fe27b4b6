// The targeting filter of the base game's bots: the closest enemy, leaving
// out guns and vehicles manned by allies and breakables out of reach.
#pragma once

#include "FilterSensory.h"

class ND_FilterClosest : public FilterClosest
{
  public:
    ND_FilterClosest(Client* client, AiState::SensoryMemory::Type type);
    bool CheckEx(const MemoryRecord& record) override;

    // the player riding the vehicle of the record, or none; the answer for
    // one vehicle is kept for a second
    static GameEntity GetMountedPlayerOnTank(const MemoryRecord& record);

  private:
    bool AcceptMountedGun(const MemoryRecord& record);
    bool AcceptBreakable(const MemoryRecord& record) const;
    bool AcceptHeavyVehicle(const MemoryRecord& record) const;
};
