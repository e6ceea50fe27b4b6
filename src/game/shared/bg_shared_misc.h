// The small shared definitions: the campaign save file, the command-map
// location grid, the crosshair colour, name cleaning, compact cursor hints and
// weapon states, the impact-mark direction, rotation matrices, the
// anti-aircraft gun's barrels and a box-overlap test.
#pragma once

#include "k_math.h"
#include "k_shared.h"

// host calls the shared code makes (each module has its own wrappers)
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode);
void trap_FS_Read(void* buffer, int len, fileHandle_t f);
void trap_FS_FCloseFile(fileHandle_t f);
void trap_Cvar_Set(const char* var_name, const char* value);

// ---- campaign save ----

#define CPS_IDENT             0x53504349 // "ICPS"
#define CPS_VERSION           1
#define MAX_CAMPAIGNS         512
#define MAX_MAPS_PER_CAMPAIGN 10

typedef struct
{
    int mapnameHash;
} cpsMap_t;

typedef struct
{
    int shortnameHash;
    int progress;
    cpsMap_t maps[MAX_MAPS_PER_CAMPAIGN];
} cpsCampaign_t;

typedef struct
{
    int ident;
    int version;
    int numCampaigns;
    int profileHash;
} cpsHeader_t;

typedef struct
{
    cpsHeader_t header;
    cpsCampaign_t campaigns[MAX_CAMPAIGNS];
} cpsFile_t;

// the profile hash stored in a save for a profile name
kboolean BG_CampaignProfileHash(const char* profile, int* hash);
kboolean BG_LoadCampaignSave(const char* filename, cpsFile_t* file, const char* profile);
// the same on a file already in memory
kboolean BG_ReadCampaignSave(const unsigned char* data, int length, cpsFile_t* file,
                             const char* profile);

// ---- location grid ----

typedef struct
{
    vec2_t gridStartCoord;
    vec2_t gridStep;
} locInfo_t;

extern locInfo_t locInfo;

// corners of the command map: top left (smallest x, largest y), bottom right
void BG_InitLocations(const vec2_t world_mins, const vec2_t world_maxs);
// "%c,%i": column letter and row; overwritten by the next call
const char* BG_GetLocationString(const vec_t* pos);

// ---- crosshair colour and names ----

typedef struct
{
    const char* colorname;
    const vec4_t* color;
} colorTable_t;

extern const colorTable_t Pelm_Colortable[];

void BG_setCrosshair(const char* colString, float* col, const char* cvarName, float alpha);
int BG_cleanName(const char* pszIn, char* pszOut, int dwMaxLength, kboolean fCRLF);

// ---- compact forms sent to spectators ----

int BG_simpleHintsCollapse(int hint, int value);
int BG_simpleHintsExpand(int code, int value);
int BG_simpleWeaponState(int weaponstate);

// ---- directions and matrices ----

void BG_GetMarkDir(const vec3_t dir, const vec3_t normal, vec3_t out);
void BG_CreateRotationMatrix(const vec3_t angles, vec3_t matrix[3]);
void BG_TransposeMatrix(const vec3_t matrix[3], vec3_t transpose[3]);
void BG_RotatePoint(vec3_t point, const vec3_t matrix[3]);
void BG_AdjustAAGunMuzzleForBarrel(vec3_t origin, const vec3_t forward, const vec3_t right,
                                   const vec3_t up, int barrel);
kboolean BG_BBoxCollision(const vec3_t min1, const vec3_t max1, const vec3_t min2,
                          const vec3_t max2);
