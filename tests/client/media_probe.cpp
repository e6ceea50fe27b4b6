// The probe of the client's media records (see media_probe.h).
#include "media_probe.h"

#include <cstring>

#include "cg_commandmap.h"
#include "cg_deploy.h"
#include "cg_effects.h"
#include "cg_explosions.h"
#include "cg_fxlib.h"
#include "cg_hud.h"
#include "cg_impacts.h"
#include "cg_local.h"
#include "cg_scoreboard.h"
#include "cg_weapons.h"

namespace
{
// every int of a record that holds only handles
template <typename Record> MediaProbeRecord zeroSlots(const char* name, const Record& record)
{
    // Guards the split into ints below. It can tell only that the size fits, not that each member
    // is a handle, so a record with other members must not be passed here.
    static_assert(sizeof(Record) % sizeof(int) == 0, "a record of handles");
    MediaProbeRecord r = {name, {}};
    int slots[sizeof(Record) / sizeof(int)];
    // Copying the bytes gives an int view of any record without reading it through a pointer of
    // another type. The place reported is the index of the int, so place 3 begins at byte 12 with
    // ints of four bytes.
    std::memcpy(slots, &record, sizeof(slots));
    for (size_t i = 0; i < sizeof(Record) / sizeof(int); i++)
        if (!slots[i])
            r.zeroSlots.push_back((int)i);
    return r;
}

// The number is stored as text because the same field can hold a name instead.
void add(std::vector<MediaProbeHandle>& out, MediaProbeKind kind, int handle)
{
    out.push_back({kind, std::to_string(handle)});
}
} // namespace

// Handles that may rightly be 0 are overwritten with a nonzero value in local copies, so that
// zeroSlots reports only the rest. The client's own records stay unchanged.
std::vector<MediaProbeRecord> MediaProbeZeroSlots(void)
{
    // the start-up's own record, less its anonymous lists and the map's optional warnings
    cgMedia_t named = cgs.media;
    // 0xff in every byte makes each int -1, which no longer counts as an empty place.
    std::memset(named.sounds, 0xff, sizeof(named.sounds));
    std::memset(named.shaders, 0xff, sizeof(named.shaders));
    named.numSounds = named.numShaders = -1;
    named.fiveMinuteSound_g = named.fiveMinuteSound_a = -1;
    named.twoMinuteSound_g = named.twoMinuteSound_a = -1;
    named.thirtySecondSound_g = named.thirtySecondSound_a = -1;
    // the black puffs are numbered from 1
    cgEffectMedia_t effects = cg_fxMedia;
    effects.smokePuffShaderb[0] = -1;
    // no list names the files of the brass banks by surface or of the flames' crackle
    cgFxLibMedia_t fragments = cg_fxLibMedia;
    std::memset(fragments.sfx_brassSound, 0xff, sizeof(fragments.sfx_brassSound));
    fragments.flameCrackSound = -1;
    return {zeroSlots("cgs.media", named),
            zeroSlots("cg_fxLibMedia", fragments),
            zeroSlots("cg_fxMedia", effects),
            zeroSlots("cg_impactMedia", cg_impactMedia),
            zeroSlots("cgExplosionMedia", cgExplosionMedia),
            zeroSlots("cg_weaponFxMedia", cg_weaponFxMedia),
            zeroSlots("cgHudMedia", cgHudMedia),
            zeroSlots("cgDeployMedia", cgDeployMedia)};
}

// The handles carry no label, so a reader can match them only by position. A change of order here
// has to be made in the header's list as well.
std::vector<MediaProbeHandle> MediaProbeEffectHandles(void)
{
    const cgFxLibMedia_t& m = cg_fxLibMedia;
    std::vector<MediaProbeHandle> out;
    // The two kinds alternate: rubble 0, glass 0, rubble 1 and so on, six entries in all.
    for (int v = 0; v < 3; v++)
    {
        add(out, kProbeSound, m.sfx_rubbleBounce[v]);
        add(out, kProbeSound, m.vkrGlassFallSounds[v]);
    }
    // The 40 casing sounds follow at 6 + c * 8 + hall * 4 + v. For example c 1, hall 0, v 2 is
    // entry 16. The mine's sound is therefore entry 46.
    for (int c = 0; c < 5; c++)
        for (int hall = 0; hall < 2; hall++)
            for (int v = 0; v < 4; v++)
                add(out, kProbeSound, m.vkrCasingSounds[c][hall][v]);
    add(out, kProbeSound, m.minePrimedSound);
    add(out, kProbeShader, m.onFireShader);
    add(out, kProbeShader, m.onFireShader2);
    add(out, kProbeShader, m.smokePuffRageProShader);
    add(out, kProbeModel, m.smallgunBrassModel);
    add(out, kProbeModel, m.machinegunBrassModel);
    add(out, kProbeModel, m.shotgunBrassModel);
    add(out, kProbeModel, m.panzerfaustBrassModel);
    add(out, kProbeShader, cgHudMedia.ccPlayerHighlight);
    add(out, kProbeShader, cgHudMedia.ccTankIcon);
    add(out, kProbeSound, cgHudMedia.sndRankUp);
    add(out, kProbeSound, cgHudMedia.sndSkillUp);
    return out;
}

MediaProbeMapEntities MediaProbeCommandMap(void)
{
    // The first entry is read even when the list is empty, so its fields mean something only if
    // the count is above 0.
    const mapEntityData_t& e = mapEntities[0];
    return {cgs.ccLayers, mapEntityCount, (int)e.type, e.data, e.x, e.y};
}

void MediaProbeDrawClassicScoreHeader(void)
{
    VKR_ScoreObjectives(20, 40, 812, 1);
}

void MediaProbeDrawModernScoreHeader(void)
{
    VKR_ModernScoreObjectives(0, 0, 852, 1);
}

bool MediaProbeClientInIntermission(void)
{
    // The pointer is tested first, so the answer is false as long as there is no snapshot.
    return cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION;
}
