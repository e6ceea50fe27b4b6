// Writes the binary client seeds of the fuzz corpus: snapshots whose player state or entities
// hold numbers at the ends of an int or a float. Built on demand (fuzz_client_seeds); run with
// the folder tests/fuzz/corpus.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "bg_items.h"
#include "bg_public.h"

namespace
{
const int kRifle = 43;

// the player of the fuzz targets' snapshots (fuzzClient::standingPlayer)
playerState_t standing()
{
    playerState_t ps;
    memset(&ps, 0, sizeof(ps));
    ps.pm_type = PM_NORMAL;
    ps.gravity = 800;
    ps.speed = 320;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.origin[0] = -700;
    ps.origin[2] = 24.125f;
    ps.mins[0] = ps.mins[1] = -15;
    ps.mins[2] = -24;
    ps.maxs[0] = ps.maxs[1] = 15;
    ps.maxs[2] = 48;
    ps.viewheight = 40;
    ps.stats[STAT_HEALTH] = 100;
    ps.persistant[PERS_TEAM] = 1;
    return ps;
}

playerState_t withRifle()
{
    playerState_t ps = standing();
    ps.weapon = kRifle;
    ps.weapons[kRifle / 32] |= 1 << (kRifle % 32);
    return ps;
}

std::string bytes(const void* p, size_t n)
{
    return std::string((const char*)p, n);
}

template <class T> std::string bytes(const T& record)
{
    return bytes(&record, sizeof(record));
}

bool write(const std::string& path, const std::string& data)
{
    FILE* fp = fopen(path.c_str(), "wb");
    bool ok = fp && fwrite(data.data(), 1, data.size(), fp) == data.size();
    if (fp)
        fclose(fp);
    if (!ok)
        perror(path.c_str());
    return ok;
}

entityState_t entity(int number, int type)
{
    entityState_t es;
    memset(&es, 0, sizeof(es));
    es.number = number;
    es.eType = type;
    return es;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string snapshot = std::string(argv[1]) + "/snapshot/";
    const std::string pair = std::string(argv[1]) + "/snapshot_pair/";
    bool ok = true;

    // a rifle with more rounds than a thousand times fit an int
    playerState_t ammo = withRifle();
    ammo.ammo[BG_FindAmmoForWeapon(kRifle)] = INT_MAX;
    ammo.ammoclip[BG_FindClipForWeapon(kRifle)] = 2147484;
    ok &= write(snapshot + "ammo_overflow", bytes(ammo));

    // aiming with the sway counter just below the end of an int
    playerState_t sway = withRifle();
    sway.stats[8] = 4;
    sway.stats[14] = INT_MAX - 3;
    ok &= write(snapshot + "sway_counter", bytes(sway));

    // a model at the lowest frame, and a mover whose place and turn pass every float
    entityState_t model = entity(70, ET_GENERAL);
    model.modelindex = 1;
    model.frame = INT_MIN;
    entityState_t mover = entity(71, ET_MOVER);
    mover.modelindex = 1;
    mover.pos.trType = TR_LINEAR;
    mover.apos.trType = TR_LINEAR;
    for (int i = 0; i < 3; i++)
    {
        mover.pos.trBase[i] = mover.pos.trDelta[i] = 1e38f;
        mover.apos.trBase[i] = mover.apos.trDelta[i] = 1e38f;
    }
    playerState_t plain = standing();
    ok &= write(snapshot + "frame_and_mover", bytes(plain) + bytes(model) + bytes(mover));
    // the player stands on that mover
    playerState_t riding = standing();
    riding.groundEntityNum = 71;
    ok &= write(snapshot + "riding_mover", bytes(riding) + bytes(mover));

    // health from the lowest int to alive; breath from -1 to the highest
    playerState_t dead = standing(), alive = standing();
    dead.stats[STAT_HEALTH] = INT_MIN;
    alive.stats[STAT_HEALTH] = 50;
    ok &= write(pair + "pain", bytes(dead) + bytes(alive));
    playerState_t before = standing(), after = standing();
    before.holdable[2] = -1;
    after.holdable[2] = INT_MAX;
    before.holdable[3] = INT_MIN;
    after.holdable[3] = 1;
    ok &= write(pair + "heartbeat", bytes(before) + bytes(after));
    // ammo and sway past their ends in the second state only
    ok &= write(pair + "ammo_then_sway", bytes(ammo) + bytes(sway) + bytes(model));
    return ok ? 0 : 1;
}
