// Small diagnostic displays: the lagometer with its frame and snapshot recorders, the
// recording status line, the skill-debug text ring, and two small helpers (a team-tinted
// strip and the bot-selection test).
#include <cctype>
#include <cmath>
#include <cstring>

#include "cg_items.h"
#include "cg_overlays.h"

extern vmCvar_t cg_lagometer, cg_debugSkills, cg_recording_showstatusline, cg_recording_statusline,
    cl_demorecording, cl_demofilename, cl_demooffset, cl_waverecording, cl_wavefilename,
    cl_waveoffset;

// Two ring buffers filled by the recorders and read by CG_DrawLagometer. The counts keep growing
// and are masked on use, which requires LAG_SAMPLES to be a power of two.
lagometer_t lagometer;
// A list that ends at the first zero, so entries must be packed from the front and client 0 cannot
// be held in it.
int cg_selectedBotClientNumber[6];

#define STATS_DEBUG_LINES 6
#define STATS_DEBUG_LIFE  9000
// Age in milliseconds at which fading starts; the remaining 4000 up to STATS_DEBUG_LIFE are the
// fade.
#define STATS_DEBUG_FADE  5000

namespace
{
// The text, time and width arrays share one slot index and must be written together.
char statsDebugStrings[STATS_DEBUG_LINES][512];
int statsDebugTime[STATS_DEBUG_LINES];
int statsDebugTextWidth[STATS_DEBUG_LINES];
// Slot of the newest line. CG_InitStatsDebug sets it to -1, which CG_DrawStatsDebug takes as
// empty.
int statsDebugPos;

// sets the colour only when it differs from the last column's
struct columnColor_t
{
    const float* last = nullptr;
    void set(const float* color)
    {
        // Compares addresses, not colour values, so callers should pass lasting arrays such as
        // colorYellow. It also relies on nobody else setting the colour while the bands are drawn.
        if (color != last)
            trap_R_SetColor(color);
        last = color;
    }
};

void column(float x, float y, float h)
{
    trap_R_DrawStretchPic(x, y, 1, h, 0, 0, 0, 0, cgs.media.whiteShader);
}

void drawFrameBand(float ax, float ay, float aw, float ah, columnColor_t* color)
{
    // The band uses the upper two thirds of the box, with its zero line a third of the way down. A
    // sample of 300 ms reaches full height: in a box 48 high, range is 16 and 150 ms draws 8.
    float range = ah * 0.33333334f;
    float mid = (float)((double)ay + (double)ah * 0.33333334);
    float vscale = range * 0.0033333334f;
    for (int a = 0; a < aw; a++)
    {
        // a counts back from the newest sample, which is drawn at the right edge. The mask also
        // wraps the negative index that arises before the buffer has filled; those slots are zero
        // and draw nothing.
        float v =
            (float)lagometer.frameSamples[(lagometer.frameCount - 1 - a) & (LAG_SAMPLES - 1)] *
            vscale;
        // Positive means the frame time is past the latest snapshot and is drawn upwards; negative
        // means a snapshot is still ahead and is drawn downwards.
        if (v > 0)
        {
            color->set(colorYellow);
            float h = v < range ? v : range;
            column(ax + aw - a, mid - h, h);
        }
        else if (v < 0)
        {
            color->set(colorBlue);
            float h = -v < range ? -v : range;
            column(ax + aw - a, mid, h);
        }
    }
}

void drawSnapshotBand(float ax, float ay, float aw, float ah, columnColor_t* color)
{
    // Uses the lower half of the box, where a ping of 900 reaches the top: in a box 48 high, a
    // ping of 300 draws 8. It overlaps the lowest part of the frame band and is drawn after it.
    float range = ah * 0.5f;
    float vscale = range * 0.0011111111f;
    for (int a = 0; a < aw; a++)
    {
        int i = (lagometer.snapshotCount - 1 - a) & (LAG_SAMPLES - 1);
        int p = lagometer.snapshotSamples[i];
        if (p >= 1)
        {
            color->set((lagometer.snapshotFlags[i] & 1) ? colorYellow : colorGreen);
            float h = (float)p * vscale;
            if (h > range)
                h = range;
            column(ax + aw - a, ay + ah - h, h);
        }
        else if (p < 0)
        {
            // A negative sample marks a dropped snapshot and fills the whole band height.
            color->set(colorRed);
            column(ax + aw - a, ay + ah - range, range);
        }
    }
}

// the width of a text in the font's glyph advances, colour codes skipped
float glyphAdvances(const char* text, const fontInfo_t* font)
{
    float sum = 0;
    for (const char* s = text; *s; s++)
    {
        // A caret and the character after it form a colour code and add no width, so "^1Hi"
        // measures just H and i. A caret before another caret or at the end of the text is counted
        // as a glyph.
        if (s[0] == '^' && s[1] && s[1] != '^')
        {
            s++;
            continue;
        }
        // The unsigned cast keeps characters above 127 from giving a negative index.
        sum += (float)font->glyphs[(unsigned char)*s].xSkip;
    }
    return sum;
}
} // namespace

// Drops control characters and 127 but keeps bytes from 128 up. size must be at least 1, because
// the terminator is written even when nothing fits.
void CG_PrintableText(const char* in, char* out, int size)
{
    int n = 0;
    for (; *in && n < size - 1; in++)
        if ((unsigned char)*in >= 32 && *in != 127)
            out[n++] = *in;
    out[n] = '\0';
}

void CG_AddLagometerFrameInfo(void)
{
    lagometer.frameSamples[lagometer.frameCount & (LAG_SAMPLES - 1)] =
        CG_TimeSince(cg.time, cg.latestSnapshotTime);
    lagometer.frameCount++;
}

// A null snap records a dropped snapshot as ping -1. The slot keeps its old flags, which is
// harmless because the drawing reads flags only for pings of 1 or more.
void CG_AddLagometerSnapshotInfo(snapshot_t* snap)
{
    int index = lagometer.snapshotCount & (LAG_SAMPLES - 1);
    if (snap)
    {
        lagometer.snapshotSamples[index] = snap->ping;
        lagometer.snapshotFlags[index] = snap->snapFlags;
    }
    else
        lagometer.snapshotSamples[index] = -1;
    lagometer.snapshotCount++;
}

void CG_DrawLagometer(void)
{
    if (!cg_lagometer.integer || cgs.localServer)
        return;
    wideCanvas_t wide;
    trap_R_SetColor(nullptr);
    CG_DrawPic(804, 280, 48, 48, cgHudMedia.lagometerShader);
    float ax = 804, ay = 280, aw = 48, ah = 48;
    // Converted to screen units first, because the bands draw one column per pixel straight
    // through the renderer.
    CG_AdjustFrom640(&ax, &ay, &aw, &ah);
    columnColor_t color;
    if (aw > 0)
    {
        drawFrameBand(ax, ay, aw, ah, &color);
        drawSnapshotBand(ax, ay, aw, ah, &color);
    }
    trap_R_SetColor(nullptr);
    if (cg_nopredict.integer)
        CG_DrawBigString(804, 280, "snc", 1.0f);
}

void CG_DrawDemoRecording(void)
{
    // cg_recording_statusline serves both as a switch and as the y position of the line, so 0
    // hides it.
    if (!cg_recording_showstatusline.integer ||
        (!cl_demorecording.integer && !cl_waverecording.integer) ||
        !cg_recording_statusline.integer)
        return;
    char demo[128] = "";
    char audio[128] = "";
    if (cl_demorecording.integer)
        Com_sprintf(demo, sizeof(demo), " demo %s: %ik ", cl_demofilename.string,
                    cl_demooffset.integer / 1024);
    if (cl_waverecording.integer)
        Com_sprintf(audio, sizeof(audio), " audio %s: %ik ", cl_wavefilename.string,
                    cl_waveoffset.integer / 1024);
    char status[1024];
    Com_sprintf(status, sizeof(status), "RECORDING%s%s", demo, audio);
    CG_Text_Paint_Ext(5, (float)cg_recording_statusline.integer, 0.2f, 0.2f, colorWhite, status, 0,
                      0, 0, &cgs.limboFont2);
}

void CG_InitStatsDebug(void)
{
    std::memset(statsDebugStrings, 0, sizeof(statsDebugStrings));
    std::memset(statsDebugTime, 0, sizeof(statsDebugTime));
    std::memset(statsDebugTextWidth, 0, sizeof(statsDebugTextWidth));
    statsDebugPos = -1;
}

void CG_StatsDebugAddText(const char* text)
{
    if (!cg_debugSkills.integer)
        return;
    // Steps to the next slot and wraps from 5 to 0, overwriting the oldest line; from the initial
    // -1 it goes to 0.
    statsDebugPos = statsDebugPos < STATS_DEBUG_LINES - 1 ? statsDebugPos + 1 : 0;
    K_strncpyz(statsDebugStrings[statsDebugPos], text, sizeof(statsDebugStrings[0]));
    statsDebugTime[statsDebugPos] = cg.time;
    // Measured once here, with the same 0.15 scale and font that CG_DrawStatsDebug uses. Changing
    // one without the other would break the right alignment.
    statsDebugTextWidth[statsDebugPos] =
        (int)(cgs.limboFont2.glyphScale * 0.15f *
              glyphAdvances(statsDebugStrings[statsDebugPos], &cgs.limboFont2));
    char echo[512];
    CG_PrintableText(statsDebugStrings[statsDebugPos], echo, sizeof(echo));
    CG_Printf("%s\n", echo);
}

void CG_DrawStatsDebug(void)
{
    if (!cg_debugSkills.integer || statsDebugPos < 0)
        return;
    // The widest line still alive sets the width of every background strip, so they form one
    // block.
    int w = 0;
    for (int i = 0; i < STATS_DEBUG_LINES; i++)
        if (cg.time < statsDebugTime[i] + STATS_DEBUG_LIFE && statsDebugTextWidth[i] > w)
            w = statsDebugTextWidth[i];
    int y = 397;
    int i = statsDebugPos;
    do
    {
        int age = CG_TimeSince(cg.time, statsDebugTime[i]);
        // The walk goes from newest to oldest, so once one line has expired all those behind it
        // have too.
        if (age >= STATS_DEBUG_LIFE)
            break;
        // At an age of 7000 the line is 2000 into its 4000 ms fade, giving 0.5.
        float fade = age <= STATS_DEBUG_FADE ? 1.0f
                                             : 1.0f - (float)(age - STATS_DEBUG_FADE) /
                                                          (STATS_DEBUG_LIFE - STATS_DEBUG_FADE);
        vec4_t back = {0.5f, 0.5f, 0.5f, 0.5f * fade};
        CG_FillRect((float)(634 - w), (float)y, (float)(w + 6), 9, back);
        vec4_t fore = {1, 1, 1, fade};
        // Right-aligns each line to end at x 637, 3 units inside the strip's edge at 640.
        CG_Text_Paint_Ext((float)(637 - statsDebugTextWidth[i]), (float)(y + 7), 0.15f, 0.15f, fore,
                          statsDebugStrings[i], 0, 0, 0, &cgs.limboFont2);
        // Moves to the previous slot and one row of 9 units up, so the newest text stays at the
        // bottom.
        i = i > 0 ? i - 1 : STATS_DEBUG_LINES - 1;
        y -= 9;
    } while (i != statsDebugPos);
}

void CG_Draw3DModel(float x, float y, float w, float h, qhandle_t model, qhandle_t skin,
                    vec3_t origin, vec3_t angles)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    refEntity_t ent;
    // Fields not set below must be zero, since the renderer reads the whole structure; the same
    // holds for refdef.
    std::memset(&ent, 0, sizeof(ent));
    AnglesToAxis(angles, ent.axis);
    VectorCopy(origin, ent.origin);
    ent.hModel = model;
    ent.customSkin = skin;
    ent.renderfx = 16; // lit as in the view of the player's own weapon

    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    refdef.rdflags = 1; // no world model
    AxisClear(refdef.viewaxis);
    refdef.fov_x = 30;
    refdef.fov_y = 30;
    refdef.x = (int)x;
    refdef.y = (int)y;
    refdef.width = (int)w;
    refdef.height = (int)h;
    refdef.time = cg.time;

    // Clearing drops whatever was queued for the scene, so this must not be called while another
    // scene is being assembled.
    trap_R_ClearScene();
    trap_R_AddRefEntityToScene(&ent);
    trap_R_RenderScene(&refdef);
}

void CG_DrawKeyModel(int keynum, float x, float y, float w, float h, int)
{
    if (keynum < 0 || keynum >= MAX_ITEMS)
        return;
    qhandle_t model = cg_items[keynum].models[0];
    vec3_t mins, maxs;
    trap_R_ModelBounds(model, mins, maxs);
    vec3_t origin, angles;
    // Sets the viewing distance from the model's height. The last factor is close to 1 / tan(15
    // degrees), half of the 30 degree field. A model 20 high is placed about 56 away, where the
    // view covers 30, so it fills two thirds of the height.
    origin[0] = (float)((kext_t)0.75 * ((kext_t)maxs[2] - mins[2]) * (kext_t)3.731343283582089);
    origin[1] = (float)((kext_t)0.5 * ((kext_t)mins[1] + maxs[1]));
    // Shifts the model so that the middle of its height lies on the view axis, whatever its own
    // origin is.
    origin[2] = (float)((kext_t)-0.5 * ((kext_t)mins[2] + maxs[2]));
    angles[PITCH] = 0;
    // Swings 30 degrees to either side, one full cycle taking about 12.6 seconds.
    angles[YAW] = (float)(30 * std::sin((double)cg.time * 0.0005));
    angles[ROLL] = 0;
    CG_Draw3DModel(x, y, w, h, model, 0, origin, angles);
}

void CG_DrawTeamBackground(int x, int y, int w, int h, float alpha, int team)
{
    // Black with the given alpha; one channel is raised for the team, red for Axis and blue for
    // Allies. Any other team returns before the colour is touched.
    vec4_t hcolor = {0, 0, 0, alpha};
    if (team == TEAM_AXIS)
        hcolor[0] = 1;
    else if (team == TEAM_ALLIES)
        hcolor[2] = 1;
    else
        return;
    trap_R_SetColor(hcolor);
    CG_DrawPic((float)x, (float)y, (float)w, (float)h, cgHudMedia.teamStatusBar);
    trap_R_SetColor(nullptr);
}

int CG_BotIsSelected(int clientNum)
{
    // Stops at the first zero entry, so asking for client 0 always gives 0.
    for (int i = 0; i < 6 && cg_selectedBotClientNumber[i]; i++)
        if (cg_selectedBotClientNumber[i] == clientNum)
            return 1;
    return 0;
}

// Accepts names made of letters, digits, underscores and hyphens; an empty name is refused.
bool CG_IsPlainName(const char* name)
{
    if (!name[0])
        return false;
    for (const char* c = name; *c; c++)
        if (!std::isalnum((unsigned char)*c) && *c != '_' && *c != '-')
            return false;
    return true;
}
