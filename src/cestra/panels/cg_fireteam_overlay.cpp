// The fireteam overlay: a small table in the upper-left corner of the HUD with each squad
// member's health bar, icons, weapon model and location, and the size other texts keep clear of.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "bg_shared_misc.h"
#include "cg_fireteams.h"
#include "cg_effects.h"
#include "cg_hud.h"
#include "cg_weapons.h"

extern vmCvar_t cg_drawFireteamOverlay;

namespace
{
// Added to an area number from 1 to 80, so the location names are read from configuration strings
// 944 to 1023.
const int kLocationStrings = 943;
const int kStatusMaxAgeMs = 2500;
const float kNameScale = 0.14f;
const float kSmallScale = 0.13f;
// Tangent of 15 degrees, half of the 30 degree vertical view angle set in drawWeaponIcon; the two
// must change together.
const float kTan15 = 0.2679492f;
const int kCvarArchive = 1;
const int kCvarUserInfo = 2;
const int kCvarReadOnly = 64;
const int kSceneNoWorld = 1;

const vec4_t ftBackground = {0.035f, 0.045f, 0.04f, 0.82f};
const vec4_t ftBorder = {0.44f, 0.49f, 0.42f, 0.70f};
const vec4_t ftMuted = {0.69f, 0.74f, 0.67f, 1};
const vec4_t ftWhite = {0.92f, 0.94f, 0.88f, 1};
const vec4_t ftGood = {0.48f, 0.80f, 0.38f, 1};
const vec4_t ftWarn = {0.96f, 0.68f, 0.25f, 1};
const vec4_t ftBad = {0.93f, 0.30f, 0.25f, 1};
const vec4_t ftSelected = {0.43f, 0.35f, 0.12f, 0.65f};
const vec4_t ftOwn = {0.18f, 0.26f, 0.23f, 0.45f};
const vec4_t ftBar = {0.15f, 0.18f, 0.14f, 1};

vmCvar_t fireteamCapability, fireteamGearCapability, fireteamDrawIcons;
// Handles are registered at first use, with 0 meaning not registered yet. CG_VKRFireteamReset
// zeroes both tables, which makes the next draw register the pictures again.
qhandle_t fireteamObjectiveShaders[5];
qhandle_t fireteamClassShaders[3];

const char* const objectivePictures[5] = {nullptr, "sprites/bombcarrier.tga", "sprites/VIP.tga",
                                          "gfx/vkr2/nav/flag_terror.tga",
                                          "gfx/vkr2/nav/flag_specops.tga"};
const char* const classPictures[3] = {
    "gfx/vkr2/fireteam/assault.tga", "gfx/vkr2/fireteam/recon.tga", "gfx/vkr2/fireteam/sniper.tga"};

// what a row shows of one member
struct memberStatus
{
    // When false, the row shows "..." with an empty bar and no icons, whatever the other fields
    // hold. A health of -1 is a state of its own, shown as "WAIT".
    bool known;
    int health, area, objective, weapon, playerClass;
    vec3_t origin;
};

// Fills the array in sorted order and stops at the first empty position. The array must have room
// for six pointers.
int overlayMembers(clientInfo_t** members)
{
    int n = 0;
    while (n < 6)
    {
        clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(n, 6);
        if (!ci)
            break;
        members[n++] = ci;
    }
    return n;
}

// Has to pass before anything else here runs: statusOf reads cg.snap unchecked, and ftDrawOverlay
// indexes clientinfo with cg.clientNum.
bool overlayAllowed(void)
{
    if (!cg.snap || !cg_drawFireteamOverlay.integer)
        return false;
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return false;
    const clientInfo_t* own = &cgs.clientinfo[cg.clientNum];
    return own->fireteamData && own->team != TEAM_SPECTATOR;
}

// Measures the names as shortened by CG_VKRFireteamName, the same text drawMember paints, so that
// the bar column starts clear of the longest one.
float ftWidestName(clientInfo_t** members, int n)
{
    int widest = 0;
    for (int i = 0; i < n; i++)
    {
        char name[32];
        CG_VKRFireteamName(members[i]->name, name, sizeof(name));
        int w = CG_Text_Width_Ext(name, kNameScale, 0, &cgs.limboFont2);
        if (w > widest)
            widest = w;
    }
    return (float)widest;
}

// The caller must pass 1 to 4: the index is not checked here, and entry 0 has no picture path.
qhandle_t objectiveShader(int objective)
{
    if (!fireteamObjectiveShaders[objective])
        fireteamObjectiveShaders[objective] = trap_R_RegisterShader(objectivePictures[objective]);
    return fireteamObjectiveShaders[objective];
}

qhandle_t classShader(int playerClass)
{
    // Class 6 borrows the objective picture in slot 2 and its cached handle, so it never reaches
    // the three class groups.
    if (playerClass == 6)
        return objectiveShader(2);
    int group = BG_KorvClassToVKR(playerClass);
    if (group < 0 || group > 2)
        return 0;
    if (!fireteamClassShaders[group])
        fireteamClassShaders[group] = trap_R_RegisterShader(classPictures[group]);
    return fireteamClassShaders[group];
}

// The first match wins, so a player who meets several conditions shows only one icon. The results
// are indexes into objectivePictures.
int liveObjective(const playerState_t* ps)
{
    if (ps->stats[STAT_XP] & 0x100)
        return 1;
    if (ps->stats[STAT_VKR_FLAGS] & 0x100)
        return 2;
    if (ps->powerups[PW_REDFLAG])
        return 3;
    if (ps->powerups[PW_BLUEFLAG])
        return 4;
    return 0;
}

// Starts from the last packet record and then, for the client whose player state is in the
// snapshot, overwrites it with those current values. The client number must be a valid one, since
// the record pointer is used without a null test.
memberStatus statusOf(int client, int leader)
{
    memberStatus s = {};
    const vkr_fireteamInfo_t* rec = CG_VKRFireteamInfo(client);
    int age = CG_TimeSince(cg.time, rec->time);
    // A record stored under another leader is ignored, as is one with a negative age or one older
    // than 2500 ms.
    s.known = rec->valid && rec->leader == leader && age >= 0 && age <= kStatusMaxAgeMs;
    if (s.known)
    {
        s.health = rec->health;
        s.area = rec->area;
        s.objective = rec->objective;
        s.weapon = rec->weapon;
        s.playerClass = rec->playerClass;
        VectorCopy(rec->origin, s.origin);
    }
    else
    {
        s.origin[0] = (float)cgs.clientinfo[client].location[0];
        s.origin[1] = (float)cgs.clientinfo[client].location[1];
    }
    const playerState_t* ps = &cg.snap->ps;
    // The player state may belong to another client than the local one, so its own clientNum
    // decides which row it fills. That row needs no packet and has no age limit.
    if (ps->clientNum == client && !(ps->pm_flags & 0x1000))
    {
        s.known = true;
        // Negative health is raised to 0 because -1 is reserved for the waiting state; without
        // this a dead player at -1 would read "WAIT" instead of "DEAD".
        s.health = (ps->pm_flags & 0x4000)
                       ? -1
                       : (ps->stats[STAT_HEALTH] < 0 ? 0 : ps->stats[STAT_HEALTH]);
        s.area = ps->holdable[13];
        VectorCopy(ps->origin, s.origin);
        s.weapon = ps->weapon;
        s.playerClass = ps->stats[STAT_PLAYER_CLASS];
        s.objective = s.health >= 1 ? liveObjective(ps) : 0;
    }
    return s;
}

// Carets that remain after K_CleanStr become spaces, so none is left to start a colour code when
// the text is painted.
void ftCleanText(const char* in, char* out, int size)
{
    K_strncpyz(out, in, size);
    K_CleanStr(out);
    for (char* c = out; *c; c++)
    {
        if (*c == '^')
            *c = ' ';
    }
}

// The states are tested from least to most informative: unknown, waiting, dead, then a place name.
// The -1 test must come before the test for 0 or less, which would swallow it.
void ftLocationText(const memberStatus& s, char* out, int size)
{
    if (!s.known)
    {
        K_strncpyz(out, "...", size);
        return;
    }
    if (s.health == -1)
    {
        K_strncpyz(out, "WAIT", size);
        return;
    }
    if (s.health <= 0)
    {
        K_strncpyz(out, "DEAD", size);
        return;
    }
    const char* name = "";
    // Area 0, an area out of range or an empty configuration string leaves the name empty, and the
    // origin is then used to find one.
    if (s.area >= 1 && s.area <= 80)
        name = CG_ConfigString(kLocationStrings + s.area);
    if (!name[0])
        name = BG_GetLocationString(s.origin);
    ftCleanText(name, out, size);
    if (CG_Text_Width_Ext(out, kSmallScale, 0, &cgs.limboFont2) < 79)
        return;
    int len = (int)std::strlen(out);
    char trial[128];
    // Drops one character at a time until the text with its dots is at most 77 wide, but keeps at
    // least one character. A nine-letter name is first tried as eight letters plus "...". The
    // source stays untouched until the end, since each trial is cut from it.
    while (len > 1)
    {
        len--;
        std::snprintf(trial, sizeof(trial), "%.*s...", len, out);
        if (CG_Text_Width_Ext(trial, kSmallScale, 0, &cgs.limboFont2) <= 77)
            break;
    }
    // Builds the text again for the case where the loop body never ran and trial was not yet
    // written.
    std::snprintf(trial, sizeof(trial), "%.*s...", len, out);
    K_strncpyz(out, trial, size);
}

// The range test is written as a negated "inside" so that NaN, which fails every comparison, is
// refused too. Extent in axis 1 alone is not enough, because the icon's width and height come from
// axes 0 and 2.
bool boundsUsable(const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        if (!(mins[i] >= -4096 && mins[i] <= 4096 && maxs[i] >= -4096 && maxs[i] <= 4096))
            return false;
        if (mins[i] > maxs[i])
            return false;
    }
    return maxs[0] - mins[0] > 0 || maxs[2] - mins[2] > 0;
}

void drawWeaponIcon(float x, float y, int weapon)
{
    CG_RegisterWeapon(weapon, kfalse);
    const weaponInfo_t* wi = &cg_weapons[weapon];
    const weaponModel_t* model = &wi->weaponModel[W_PU_MODEL];
    if (!model->model)
        model = &wi->weaponModel[W_TP_MODEL];
    if (!model->model)
        return;
    vec3_t mins, maxs;
    trap_R_ModelBounds(model->model, mins, maxs);
    if (!boundsUsable(mins, maxs))
        return;
    float rx = x, ry = y, rw = 34, rh = 12;
    CG_AdjustFrom640(&rx, &ry, &rw, &rh);
    // Keeps a zero or NaN size out of the divisions by rh and out of the integer conversions
    // below.
    if (!(rw >= 1 && rw <= 16384 && rh >= 1 && rh <= 16384))
        return;

    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    refdef.x = (int)rx;
    refdef.y = (int)ry;
    refdef.width = (int)rw;
    refdef.height = (int)rh;
    refdef.fov_y = 30;
    // Widens the horizontal angle to match the rectangle, so the model is not stretched. At 34 by
    // 12 the half-angle tangent is 34 * 0.268 / 12 = 0.759, which gives about 74.4 degrees.
    refdef.fov_x = (float)(2 * std::atan(rw * kTan15 / rh) * 180 / M_PI);
    AxisClear(refdef.viewaxis);
    refdef.time = cg.time;
    refdef.rdflags = kSceneNoWorld;

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.hModel = model->model;
    ent.customSkin = model->skin[0];
    ent.renderfx = 273;
    // The view looks along +X with +Y to its left. Turning the model's axis 0 onto +Y shows it
    // from the side: axis 0 becomes the width, axis 2 the height and axis 1 the depth.
    VectorSet(ent.axis[0], 0, 1, 0);
    VectorSet(ent.axis[1], -1, 0, 0);
    VectorSet(ent.axis[2], 0, 0, 1);
    float ex = maxs[0] - mins[0], ey = maxs[1] - mins[1], ez = maxs[2] - mins[2];
    float byHeight = ez * 0.5f / kTan15;
    float byWidth = ex * 0.5f / (rw * kTan15 / rh);
    // Takes the larger of the two distances at which height and width fit, adds 12 percent margin
    // and half the depth. Extents of 40, 4 and 10 in a 34 by 12 box give 18.7 by height and 26.3
    // by width, so d is 26.3 * 1.12 + 2, about 31.5.
    float d = (byHeight > byWidth ? byHeight : byWidth) * 1.12f + ey * 0.5f;
    if (d < 1)
        d = 1;
    // Offsets the origin by the centre of the bounds after the rotation, so the middle of the
    // model lies on the view axis at distance d.
    VectorSet(ent.origin, d + (mins[1] + maxs[1]) / 2, -(mins[0] + maxs[0]) / 2,
              -(mins[2] + maxs[2]) / 2);
    trap_R_ClearScene();
    trap_R_AddRefEntityToScene(&ent);
    trap_R_RenderScene(&refdef);
}

void drawHealthBar(float x, float r, const memberStatus& s)
{
    CG_FillRect(x, r + 5, 25, 4, ftBar);
    if (!s.known || s.health <= 0)
        return;
    // The fill is capped at 100 so it cannot outgrow the 25 unit bar. Health 50 fills 12.5 units
    // in ftWarn; 66 is still ftWarn and 33 already ftBad.
    int health = s.health < 100 ? s.health : 100;
    const float* colour = s.health > 66 ? ftGood : (s.health > 33 ? ftWarn : ftBad);
    CG_FillRect(x, r + 5, health * 25 / 100.0f, 4, colour);
}

void drawMember(const clientInfo_t* ci, int row, float x, float y, float width, float barX,
                const fireteamData_t* ft)
{
    // The client number is the offset into cgs.clientinfo, so the pointer must point into that
    // array and not to a copy.
    int client = (int)(ci - cgs.clientinfo);
    memberStatus s = statusOf(client, ft->leader);
    float r = y + 16 + 14 * row;
    float baseline = r + 10;
    if (ci->selected)
        CG_FillRect(x + 2, r, width - 4, 13, ftSelected);
    else if (client == cg.clientNum)
        CG_FillRect(x + 2, r, width - 4, 13, ftOwn);
    if (client == ft->leader)
        CG_Text_Paint_Ext(x + 4, baseline, kSmallScale, kSmallScale, ftWarn, "L", 0, 0, 0,
                          &cgs.limboFont2);
    // The range test also guards the array index in objectiveShader.
    if (s.known && s.health > 0 && s.objective >= 1 && s.objective <= 4)
        CG_DrawPic(x + 11, r + 1, 11, 11, objectiveShader(s.objective));
    char name[32];
    CG_VKRFireteamName(ci->name, name, sizeof(name));
    CG_Text_Paint_Ext(x + 24, baseline, kNameScale, kNameScale, ftWhite, name, 0, 0, 0,
                      &cgs.limboFont2);
    drawHealthBar(x + barX, r, s);
    if (s.known && s.health > 0 && fireteamDrawIcons.integer)
    {
        if (s.playerClass >= 0 && s.playerClass <= 6)
        {
            qhandle_t pic = classShader(s.playerClass);
            if (pic)
                CG_DrawPic(x + barX + 30, r + 1, 11, 11, pic);
        }
        // A weapon of -1, the value for packets that carry none, draws nothing, and neither does a
        // weapon without a file name.
        if (s.weapon >= 1 && s.weapon <= 63 && gearDef.weaponFile[s.weapon][0])
            drawWeaponIcon(x + barX + 43, r, s.weapon);
    }
    char location[128];
    ftLocationText(s, location, sizeof(location));
    CG_Text_Paint_Ext(x + barX + 82, baseline, kSmallScale, kSmallScale, ftMuted, location, 0, 0, 0,
                      &cgs.limboFont2);
}

void ftDrawOverlay(float x, float y)
{
    clientInfo_t* members[6];
    if (!overlayAllowed())
        return;
    int n = overlayMembers(members);
    if (!n)
        return;
    trap_Cvar_Update(&fireteamDrawIcons);
    const fireteamData_t* ft = (const fireteamData_t*)cgs.clientinfo[cg.clientNum].fireteamData;
    float w = ftWidestName(members, n);
    // With a widest name of 50 the bar starts at 79, the location at 161 and the panel ends at
    // 245. That leaves 84 units for a location text, which ftLocationText keeps below 79.
    float barX = w + 24 + 5;
    float width = w + 195;
    float height = 18.0f + 14 * n;
    cg_hud_widget_scope_t previous;
    // When the widget is refused, the function leaves without the matching CG_HudWidgetEnd; any
    // return added further down must call it first.
    if (!CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_FIRETEAM, x, y, width, height, 0))
        return;
    CG_FillRect(x, y, width, height, ftBackground);
    CG_DrawRect(x, y, width, height, 1, ftBorder);
    char title[64];
    std::snprintf(title, sizeof(title), "Fireteam %s",
                  ft->ident >= 0 && ft->ident <= 5 ? bg_fireteamNames[ft->ident] : "?");
    CG_Text_Paint_Ext(x + 4, y + 11, kNameScale, kNameScale, ftMuted, title, 0, 0, 0,
                      &cgs.limboFont2);
    for (int i = 0; i < n; i++)
        drawMember(members[i], i, x, y, width, barX, ft);
    CG_HudWidgetEnd(&previous);
}
} // namespace

void CG_VKRFireteamReset(void)
{
    CG_VKRFireteamInvalidate();
    std::memset(fireteamObjectiveShaders, 0, sizeof(fireteamObjectiveShaders));
    std::memset(fireteamClassShaders, 0, sizeof(fireteamClassShaders));
    trap_Cvar_Register(&fireteamCapability, "vkrft", "1", kCvarUserInfo | kCvarReadOnly);
    trap_Cvar_Register(&fireteamGearCapability, "vkrftgear", "1", kCvarUserInfo | kCvarReadOnly);
    trap_Cvar_Register(&fireteamDrawIcons, "cg_drawIcons", "1", kCvarArchive);
}

// Repeats the height formula of ftDrawOverlay, and both must change together: three members give
// 18 + 42 = 60. An open fireteam menu or a pause also gives 0, so other texts then keep no space
// free.
float CG_VKRFireteamHeight(void)
{
    if (!overlayAllowed() || cg.showFireteamMenu || cg_paused.integer)
        return 0;
    clientInfo_t* members[6];
    int n = overlayMembers(members);
    return n ? 18.0f + 14 * n : 0;
}

// Uses the height as its gate, so width and height are zero in the same cases. The 195 must match
// the one in ftDrawOverlay.
float CG_VKRFireteamWidth(void)
{
    if (CG_VKRFireteamHeight() <= 0)
        return 0;
    clientInfo_t* members[6];
    int n = overlayMembers(members);
    return 195 + ftWidestName(members, n);
}

void CG_DrawFireTeamOverlay(float x, float y, float w, float h)
{
    (void)w, (void)h;
    ftDrawOverlay(x, y);
}
