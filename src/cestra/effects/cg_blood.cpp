// Blood and gore: bleeding from a hit, blood trails, a gibbed player's pieces with their
// clouds and decals, the hat knocked off a head, and tag positions on a player's parts.
#include <cfloat>
#include <cstring>

#include "cg_impacts.h"
#include "cg_items.h"
#include "cg_players.h"
#include "k_math.h"

namespace
{

// Slot numbers are shared: entry i names the tag that carries character->gibModels[i], and found
// and tagOrigins in GibPieces use the same index. Reordering the names would hang models on the
// wrong tags.
const int kGibTags = 9;
const char* const kGibTagNames[kGibTags] = {"tag_footright", "tag_footleft", "tag_legright",
                                            "tag_legleft",   "tag_torso",    "tag_chest",
                                            "tag_armright",  "tag_armleft",  "tag_head"};
// Entry j of the two tables forms a pair: blood leaves at kJunctionTags[j], directed away from
// kConnectTags[j]. Both names must also stand in kGibTagNames, or GibTagSlot gives -1 and the pair
// is skipped.
const int kJunctions = 8;
const char* const kJunctionTags[kJunctions] = {"tag_footright", "tag_footleft", "tag_legright",
                                               "tag_legleft",   "tag_armright", "tag_armleft",
                                               "tag_torso",     "tag_chest"};
const char* const kConnectTags[kJunctions] = {"tag_legright", "tag_legleft", "tag_torso",
                                              "tag_torso",    "tag_chest",   "tag_chest",
                                              "tag_chest",    "tag_torso"};
const int kHatSlot = 6;
const int kNoHatFlag = 0x1000;
// GibDecals tries six traces but stops at this many marks, so the sixth trace is a spare for an
// earlier miss.
const int kMaxBloodDecals = 5;

// an unset point of the bleed service
const float kUnset = FLT_MAX;

// Without a snapshot no entity counts as local, so the test is false rather than reading a null
// pointer.
bool BloodIsLocal(int entityNum)
{
    return cg.snap && entityNum == cg.snap->ps.clientNum;
}

// the point of origin on the segment from body to head, nearest the hit
void BloodSegmentPoint(const vec3_t origin, const vec3_t body, const vec3_t head, vec3_t p)
{
    // The projection lands on the endless line through body and head, so the two dot products then
    // clamp it to the segment. With body at height 0, head at 60 and a hit level with 80, p is
    // first 80; fromHead is 20 along the segment, so p becomes head.
    ProjectPointOntoVector(origin, body, head, p);
    vec3_t along, fromBody, fromHead;
    VectorSubtract(head, body, along);
    VectorSubtract(p, body, fromBody);
    VectorSubtract(p, head, fromHead);
    if (DotProduct(fromBody, along) < 0)
        VectorCopy(body, p);
    else if (DotProduct(fromHead, along) > 0)
        VectorCopy(head, p);
}

} // namespace

// Trails start near the line through the victim's body and fly outwards on the side that was hit.
// Nothing is drawn for the local player or with cg_blood off.
void CG_Bleed(const vec3_t origin, int entityNum, const vec3_t color)
{
    if (!cg_blood.integer || BloodIsLocal(entityNum))
        return;
    // Both points start at the sentinel so that one left unwritten by CG_GetBleedOrigin can be
    // told from a real position; the x component alone is tested.
    vec3_t head = {kUnset, kUnset, kUnset}, body = {kUnset, kUnset, kUnset};
    CG_GetBleedOrigin(head, body, entityNum);
    if (head[0] == kUnset || body[0] == kUnset)
        return; // no pose to bleed from
    vec3_t p, direction;
    BloodSegmentPoint(origin, body, head, p);
    VectorSubtract(origin, p, direction);
    VectorNormalize(direction);
    // Away from the head the start moves 8 units out from the body line towards the hit. Within 8
    // units of the head point it stays on the line.
    if (Distance(p, head) > 8)
        VectorMA(p, 8, direction, p);
    vec3_t noisy;
    for (int i = 0; i < 3; i++)
        noisy[i] = direction[i] + 0.3f * CG_FxCrandom();
    VectorNormalize(noisy);
    // The low bit adds 0 or 1, giving two or three trails. With draws from -1 to 1 the duration
    // below lies between 400 and 500 milliseconds.
    const int count = 2 + (CG_FxRand() & 1);
    const int duration = (int)(CG_FxCrandom() * 50) + 450;
    CG_AddBloodTrails(p, noisy, 100, duration, count, color, 0.1f);
}

// dir is used at the length it is given, so callers pass a unit vector if speed is to mean units
// per second. color may be null.
void CG_AddBloodTrails(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                       const vec3_t color, float randScale)
{
    for (int n = 0; n < count; n++)
    {
        vec3_t velocity;
        // Noise is drawn per axis and scaled by speed: at speed 100 and randScale 0.1 a component
        // shifts by up to 10, so trails from one call fan out.
        for (int i = 0; i < 3; i++)
            velocity[i] = (float)speed * (dir[i] + randScale * CG_FxCrandom());
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_BLOOD;
        le->startTime = cg.time;
        le->endTime = CG_TimeAfter(cg.time, duration);
        le->lastTrailTime = cg.time;
        VectorCopy(origin, le->refEntity.origin);
        AxisClear(le->refEntity.axis);
        le->pos.trType = TR_GRAVITY_LOW;
        le->pos.trTime = cg.time;
        // The path begins a little ahead of origin. Each axis has its own draw, with a factor from
        // 2 to 6 for draws from 0 to 1, so the offset also strays slightly from dir.
        for (int i = 0; i < 3; i++)
            le->pos.trBase[i] = origin[i] + (2 + 4 * CG_FxRandom()) * dir[i];
        VectorCopy(velocity, le->pos.trDelta);
        le->bounceFactor = 0.9f;
        if (color) // a hit with no colour of its own leaves the record's zero colour
            VectorCopy(color, le->color);
    }
}

// Returns the index of the tag found, or the negative result of the lookup, in which case org and
// axis keep what the caller put there. CG_LoseHat relies on that for its fallback. axis may be
// null when the position is enough.
int CG_GetOriginForTag(centity_t* cent, refEntity_t* parent, const char* tagName, int startIndex,
                       vec3_t org, vec3_t axis[3])
{
    (void)cent;
    orientation_t lerped;
    const int found = trap_R_LerpTag(&lerped, parent, tagName, startIndex);
    if (found < 0)
        return found;
    // The tag's origin is in the parent's own frame, so it is carried along the parent's axes: a
    // tag at (10, 0, 0) on a parent whose first axis is (0, 1, 0) ends 10 units along world y.
    VectorCopy(parent->origin, org);
    for (int i = 0; i < 3; i++)
        VectorMA(org, lerped.origin[i], parent->axis[i], org);
    if (axis)
        MatrixMultiply(lerped.axis, parent->axis, axis);
    return found;
}

namespace
{

// The client number indexes cgs.clientinfo, so its range is checked before use. Callers test the
// result for null, since a client may have no character.
bg_character_t* GibCharacter(centity_t* cent)
{
    const int clientNum = cent->currentState.clientNum;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        CG_Error("Bad clientNum on player entity");
    return CG_CharacterForClientinfo(&cgs.clientinfo[clientNum], cent);
}

// Gives 20 seconds, varied by up to 5 either way for draws from -1 to 1, so pieces do not vanish
// together. A float holds every whole number only up to 16777216, about 4.7 hours in milliseconds.
int GibEndTime(void)
{
    // worked out wide: a float time loses milliseconds late in a long match
    return CG_TimeFromReal((kext_t)cg.time + 20000 + CG_FxCrandom() * (kext_t)5000);
}

// a fragment of the gib kind at the origin, ending when gibs do
localEntity_t* NewGibFragment(const vec3_t origin)
{
    // Sets what a body piece and a hat have in common. The caller still has to fill in model,
    // trajectory, angles and bounce, and takes its fade times from the endTime set here.
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_FRAGMENT;
    le->vkrFragment = ktrue;
    le->startTime = cg.time;
    le->endTime = GibEndTime();
    VectorCopy(origin, le->refEntity.origin);
    return le;
}

// Throws one piece from its tag: outwards from the body's origin, along gdir, and strongly
// upwards.
void GibPiece(centity_t* cent, qhandle_t model, const vec3_t origin, vec3_t axis[3],
              const vec3_t bodyOrigin, const vec3_t gdir)
{
    vec3_t dir, angles, velocity;
    VectorSubtract(origin, bodyOrigin, dir);
    VectorNormalize(dir);
    AxisToAngles(axis, angles);
    const float r1 = CG_FxRandom(), r2 = CG_FxRandom(), r3 = CG_FxRandom();
    // The outward share is random per axis while gdir counts at a fixed 75. With dir (1, 0, 0), r1
    // at 0.5 and gdir zero, the velocity is (22.5, 0, 250).
    velocity[0] = (r1 + 0.5f) * dir[0] * 75 * 0.3f + gdir[0] * 75;
    velocity[1] = (r2 + 0.5f) * dir[1] * 75 * 0.3f + gdir[1] * 75;
    velocity[2] = (r3 + 0.5f) * dir[2] * 75 * 0.5f + 250 + gdir[2] * 75;

    localEntity_t* le = NewGibFragment(origin);
    le->breakCount = 0;
    le->sizeScale = 1;
    // Rotation over time runs on angles, so the tag's axes are turned into angles for the base,
    // and the drawn axes are rebuilt from those same angles to agree with it.
    VectorCopy(angles, le->angles.trBase);
    AnglesToAxis(angles, le->refEntity.axis);
    le->refEntity.hModel = model;
    // Fading takes the last second of life. The subtraction is done in long long, then brought
    // back to int.
    le->refEntity.fadeStartTime = VKR_HoldToInt((long long)le->endTime - 1000);
    le->refEntity.fadeEndTime = le->endTime;
    le->leMarkType = LEMT_BLOOD;
    le->leBounceSoundType = LEBS_BLOOD;
    le->pos.trType = TR_GRAVITY;
    VectorCopy(origin, le->pos.trBase);
    VectorCopy(velocity, le->pos.trDelta);
    le->pos.trTime = cg.time;
    le->angles.trType = TR_LINEAR;
    le->angles.trTime = cg.time;
    // Spin in degrees per second: the masks and offsets keep pitch and roll between -20 and 30,
    // and yaw between -200 and 300.
    le->angles.trDelta[0] = (float)((CG_FxRand() & 50) - 20);
    le->angles.trDelta[1] = (float)((CG_FxRand() & 500) - 200);
    le->angles.trDelta[2] = (float)((CG_FxRand() & 50) - 20);
    le->bounceFactor = 0.3f;
    le->ownerNum = cent->currentState.number;
    if (CG_EntOnFire(cent))
    {
        // Just the start of the burn is taken from the entity; its own end is dropped, and the
        // piece burns until one second past its fade, so the flames do not go out first.
        int end;
        CG_EntBurnTimes(cent, &le->onFireStart, &end);
        le->onFireEnd = CG_TimeAfter(le->refEntity.fadeEndTime, 1000);
    }
}

// The comparison ignores case. A name outside the table gives -1, which the caller must test
// before indexing.
int GibTagSlot(const char* tag)
{
    for (int i = 0; i < kGibTags; i++)
        if (!K_stricmp(tag, kGibTagNames[i]))
            return i;
    return -1;
}

// Runs in two passes: the first throws the pieces and records where their tags were, the second
// uses those positions for the clouds at the joints.
void GibPieces(centity_t* cent, const bg_character_t* character, const vec3_t gdir)
{
    bool found[kGibTags] = {};
    vec3_t tagOrigins[kGibTags];
    const refEntity_t* bodyEnt = &cent->pe.bodyRefEnt;
    // The first empty model slot ends the loop, so a character's models must be filled from slot 0
    // without gaps.
    for (int i = 0; i < kGibTags && character->gibModels[i]; i++)
    {
        orientation_t tag;
        std::memset(&tag, 0, sizeof(tag));
        int index = trap_R_LerpTag(&tag, bodyEnt, kGibTagNames[i], 0);
        if (index < 0)
            break; // a missing tag ends the gibs
        // A model may carry several tags of one name, and each of them throws a piece with the
        // same model. The search resumes after the last index, and tagOrigins keeps the last
        // position.
        while (index >= 0)
        {
            vec3_t origin, axis[3];
            VectorCopy(bodyEnt->origin, origin);
            for (int k = 0; k < 3; k++)
                VectorMA(origin, tag.origin[k], bodyEnt->axis[k], origin);
            MatrixMultiply(tag.axis, bodyEnt->axis, axis);
            GibPiece(cent, character->gibModels[i], origin, axis, bodyEnt->origin, gdir);
            found[i] = true;
            VectorCopy(origin, tagOrigins[i]);
            const int next = trap_R_LerpTag(&tag, bodyEnt, kGibTagNames[i], index + 1);
            // A negative answer is also below index, so the normal end of the tags leaves the loop
            // here too.
            if (next <= index)
                break; // a host that answers the same tag again ends the run
            index = next;
        }
    }
    for (int j = 0; j < kJunctions; j++)
    {
        const int a = GibTagSlot(kJunctionTags[j]);
        const int b = GibTagSlot(kConnectTags[j]);
        // tagOrigins is uninitialised for tags that were not found, so both ends of the joint must
        // be present before it is read.
        if (a < 0 || b < 0 || !found[a] || !found[b])
            continue;
        vec3_t dir;
        VectorSubtract(tagOrigins[a], tagOrigins[b], dir);
        CG_ParticleBloodCloud(cent, tagOrigins[a], dir);
    }
}

void GibDecals(const vec3_t playerOrigin)
{
    // The first two numbers are signs for the random x and y reach, the third a fixed height. With
    // reaches of 60 and 50 the first row ends at (+60, -50, +40) from the player.
    static const float probes[5][3] = {
        {1, -1, 40}, {-1, 1, 40}, {1, 1, -40}, {-1, -1, -40}, {1, -1, -40}};
    const int life = CG_BloodDecalLife();
    int made = 0;
    for (int n = 0; n < 6 && made < kMaxBloodDecals; n++)
    {
        vec3_t end;
        VectorCopy(playerOrigin, end);
        if (n == 0)
            end[2] -= 64;
        else
        {
            const float* p = probes[n - 1];
            const float x = 40 + 40 * CG_FxRandom();
            const float y = 40 + 40 * CG_FxRandom();
            end[0] += p[0] * x;
            end[1] += p[1] * y;
            end[2] += p[2];
        }
        trace_t tr;
        CG_Trace(&tr, playerOrigin, nullptr, nullptr, end, -1, 1);
        // A fraction of 1 means the trace met nothing, so no mark is made and the count stays free
        // for a later probe.
        if (!(tr.fraction < 1))
            continue;
        vec4_t projection = {0, 0, -1, 30};
        vec4_t colour = {1, 1, 1, 1};
        vec3_t points[1];
        VectorCopy(tr.endpos, points[0]);
        trap_R_ProjectDecal(cg_fxLibMedia.bloodDotShaders[CG_FxRand() % 5], 1, points, projection,
                            colour, life, life >> 4);
        made++;
    }
}

} // namespace

void CG_GibPlayer(centity_t* cent, const vec3_t playerOrigin, const vec3_t gdir)
{
    // This setting covers the pieces and decals; the hat below comes off either way. Decals do not
    // depend on the character, so they appear even when it is null.
    if (cg_blood.integer)
    {
        const bg_character_t* character = GibCharacter(cent);
        if (character)
            GibPieces(cent, character, gdir);
        GibDecals(playerOrigin);
    }
    if (!(cent->currentState.eFlags & kNoHatFlag))
    {
        vec3_t up = {0, 0, 1};
        CG_LoseHat(cent, up);
    }
}

// Does nothing for a character without a hat model. dir steers the throw, and 200 is added upwards
// whatever it is.
void CG_LoseHat(centity_t* cent, const vec3_t dir)
{
    const bg_character_t* character = GibCharacter(cent);
    if (!character || !character->accModels[kHatSlot])
        return;
    vec3_t origin;
    // without a mouth tag the hat leaves from the head itself
    VectorCopy(cent->pe.headRefEnt.origin, origin);
    // The result can be ignored: on failure origin still holds the head position copied just
    // before.
    CG_GetOriginForTag(cent, &cent->pe.headRefEnt, "tag_mouth", 0, origin, nullptr);
    const float r1 = CG_FxRandom(), r2 = CG_FxRandom(), r3 = CG_FxRandom();
    // CG_GibPlayer passes straight up, so x and y are zero there and r3 at 0.5 gives 75 + 200 =
    // 275 upwards.
    vec3_t velocity = {(r1 + 0.75f) * dir[0] * 75, (r2 + 0.75f) * dir[1] * 75,
                       (r3 + 0.5f) * dir[2] * 75 + 200};

    localEntity_t* le = NewGibFragment(origin);
    AxisClear(le->refEntity.axis);
    le->refEntity.hModel = character->accModels[kHatSlot];
    le->refEntity.customSkin = character->accSkins[kHatSlot];
    le->refEntity.fadeStartTime = VKR_HoldToInt((long long)le->endTime - 1000);
    le->refEntity.fadeEndTime = le->endTime;
    le->pos.trType = TR_GRAVITY;
    VectorCopy(origin, le->pos.trBase);
    VectorCopy(velocity, le->pos.trDelta);
    le->pos.trTime = cg.time;
    le->angles.trType = TR_LINEAR;
    le->angles.trTime = cg.time;
    VectorClear(le->angles.trBase);
    le->angles.trDelta[0] = 0;
    le->angles.trDelta[1] = (float)((CG_FxRand() & 500) - 200);
    le->angles.trDelta[2] = 400;
    le->bounceFactor = 0.2f;
    le->leMarkType = LEMT_NONE;
    le->leBounceSoundType = LEBS_NONE;
    // Unlike a body piece, the hat keeps the entity's own burn end and extends it by four seconds.
    if (CG_EntOnFire(cent))
    {
        CG_EntBurnTimes(cent, &le->onFireStart, &le->onFireEnd);
        // the local player's end may already be held at the int's end
        le->onFireEnd = VKR_HoldToInt((long long)le->onFireEnd + 4000);
    }
}
