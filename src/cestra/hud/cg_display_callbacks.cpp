// The display context's callbacks on the client's side: the fixed answers of a module without
// menu files, the cinematic calls, the score lists as menu feeders and the host's scene calls.
#include "cg_hud.h"

// Answers the display context's calls on the client's side. Owner-draw, script and flag queries
// get fixed neutral results, while cinematic and scene calls pass on to the host with their
// arguments converted. The feeders present cgScores as lists: a feeder number selects a side, and
// scoreOfTeam turns a position within that side into a row of the whole score table. Texts and
// selection both go through that row, so they agree on which player a line means.
void CG_OwnerDraw(float, float, float, float, float, float, int, int, int, float, float,
                  const float*, qhandle_t, int)
{
}

float CG_GetValue(int, int)
{
    return -1.0f;
}

kboolean CG_OwnerDrawVisible(int)
{
    return kfalse;
}

void CG_RunMenuScript(const char**) {}

kboolean CG_OtherTeamHasFlag(void)
{
    return kfalse;
}

kboolean CG_YourTeamHasFlag(void)
{
    return kfalse;
}

kboolean CG_OwnerDrawHandleKey(int, int, float*, int)
{
    return kfalse;
}

int CG_OwnerDrawWidth(int, float)
{
    return 0;
}

qhandle_t CG_FeederItemImage(float, int)
{
    return 0;
}

namespace
{
// Feeder numbers arrive as floats and are compared exactly, which works because small whole
// numbers have an exact float form.
const float FEEDER_RED_TEAM = 5.0f;
const float FEEDER_BLUE_TEAM = 6.0f;
const float FEEDER_SCOREBOARD = 11.0f;

// the side a feeder lists, 0 for none
int feederTeam(float feederID)
{
    if (feederID == FEEDER_RED_TEAM)
        return TEAM_AXIS;
    if (feederID == FEEDER_BLUE_TEAM)
        return TEAM_ALLIES;
    return 0;
}

// the index-th score of a side, or -1; side 0 (a feeder of no side) matches no score
int scoreOfTeam(int team, int index)
{
    // Without this test a feeder of no side would match score entries whose team is 0.
    if (!team)
        return -1;
    int seen = 0;
    for (int i = 0; i < cgScores.numScores && i < MAX_CLIENTS; i++)
    {
        if (cgScores.scores[i].team != team)
            continue;
        // With sides axis, allies, axis in the table, index 1 of the axis list gives row 2. A
        // negative index or one past the list's end never equals seen and gives -1.
        if (seen == index)
            return i;
        seen++;
    }
    return -1;
}
} // namespace

int CG_FeederCount(float feederID)
{
    // The whole board needs no counting, as each score entry is one line.
    if (feederID == FEEDER_SCOREBOARD)
        return cgScores.numScores;
    int team = feederTeam(feederID);
    if (!team)
        return 0;
    int count = 0;
    for (int i = 0; i < cgScores.numScores && i < MAX_CLIENTS; i++)
        if (cgScores.scores[i].team == team)
            count++;
    return count;
}

const char* CG_FeederItemText(float feederID, int index, int column, qhandle_t* handle, int*)
{
    // -1 tells the framework that the cell is text with no picture. The count of extra handles is
    // left untouched.
    if (handle)
        *handle = -1;
    int row = scoreOfTeam(feederTeam(feederID), index);
    // The whole-board feeder has no side, so scoreOfTeam gives -1 and the index itself is the row.
    // The range test below therefore has to come after this step.
    if (row < 0)
        row = index;
    if (row < 0 || row >= cgScores.numScores || row >= MAX_CLIENTS)
        return "";
    const vkr_score_t* sp = &cgScores.scores[row];
    // The client number in a score comes from outside this code and is checked before it indexes
    // clientinfo.
    if (sp->client < 0 || sp->client >= MAX_CLIENTS)
        return "";
    const clientInfo_t* info = &cgs.clientinfo[sp->client];
    if (!info->infoValid)
        return "";
    switch (column)
    {
    case 3:
        return info->name;
    case 4:
        // The numbers are formatted in va's shared buffer, so the caller must draw or copy the
        // text before later va calls reuse it.
        return va("%i", sp->score);
    case 5:
        return va("%4i", sp->time);
    case 6:
        // A ping of -1 marks a client that is still connecting, and a word is shown in place of
        // the number.
        return sp->ping == -1 ? "connecting" : va("%4i", sp->ping);
    default:
        return "";
    }
}

void CG_FeederSelection(float feederID, int index)
{
    int team = feederID == FEEDER_RED_TEAM ? TEAM_AXIS : TEAM_ALLIES;
    int row = scoreOfTeam(team, index);
    // An index with no score on that side keeps the earlier selection.
    if (row >= 0)
        cgScores.selectedScore = row;
}

int CG_PlayCinematic(const char* name, float x, float y, float w, float h)
{
    // looping
    return trap_CIN_PlayCinematic(name, (int)x, (int)y, (int)w, (int)h, 2);
}

void CG_StopCinematic(int handle)
{
    trap_CIN_StopCinematic(handle);
}

void CG_DrawCinematic(int handle, float x, float y, float w, float h)
{
    // The extents are set before each draw, so a cinematic whose item moves or changes size
    // follows it. Fractions are cut off.
    trap_CIN_SetExtents(handle, (int)x, (int)y, (int)w, (int)h);
    trap_CIN_DrawCinematic(handle);
}

void CG_RunCinematicFrame(int handle)
{
    trap_CIN_RunCinematic(handle);
}

const char* CG_DescriptionForCampaign(void)
{
    return cgs.campaignInfoLoaded ? cgs.campaignData.description : nullptr;
}

const char* CG_NameForCampaign(void)
{
    return cgs.campaignInfoLoaded ? cgs.campaignData.name : nullptr;
}

void CG_MenuAddRefEntityToScene(const void* refEntity)
{
    // The cast holds only while the framework's record and the client's refEntity_t have the same
    // layout, so a change to one must be made in both. The two calls below depend on the same.
    trap_R_AddRefEntityToScene(static_cast<const refEntity_t*>(refEntity));
}

void CG_MenuRenderScene(const void* refdef)
{
    trap_R_RenderScene(static_cast<const refdef_t*>(refdef));
}

void CG_MenuAdd2dPolys(void* verts, int numverts, qhandle_t shader)
{
    trap_R_Add2dPolys(static_cast<polyVert_t*>(verts), numverts, shader);
}
