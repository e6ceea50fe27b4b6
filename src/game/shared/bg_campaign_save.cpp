// The campaign save file: little-endian fields packed without alignment,
//   "ICPS", version (1 byte), numCampaigns, profileHash,
//   then per campaign: shortnameHash, progress, progress map hashes.
// Counts beyond the record's capacity, and files that end early, are refused.
#include <cstring>

#include "bg_shared_misc.h"

#define CPS_HEADER_SIZE 13
#define CPS_MAX_SIZE    (CPS_HEADER_SIZE + MAX_CAMPAIGNS * 4 * (2 + MAX_MAPS_PER_CAMPAIGN))

// Sum of (position + 119) x character code, upper case read as lower case; false
// when the sum does not fit in 32 bits (it then matches no stored value).
kboolean BG_CampaignProfileHash(const char* profile, int* hash)
{
    long long sum = 0;
    for (int i = 0; profile[i]; i++)
    {
        unsigned char c = (unsigned char)profile[i];
        if (c >= 'A' && c <= 'Z')
        {
            c = (unsigned char)(c + ('a' - 'A'));
        }
        sum += (long long)(i + 119) * c;
        if (sum > 2147483647LL)
        {
            return kfalse;
        }
    }
    *hash = (int)sum;
    return ktrue;
}

typedef struct
{
    const unsigned char* data;
    int length;
    int pos;
} cpsReader_t;

static bool readInt(cpsReader_t* r, int* out)
{
    if (r->length - r->pos < 4)
    {
        return false;
    }
    *out = K_ReadLE32(r->data + r->pos);
    r->pos += 4;
    return true;
}

static kboolean refuse(cpsFile_t* file)
{
    memset(file, 0, sizeof(*file));
    Com_Printf("^1ERROR: BG_LoadCampaignSave: not a campaignsave\n");
    return kfalse;
}

kboolean BG_ReadCampaignSave(const unsigned char* data, int length, cpsFile_t* file,
                             const char* profile)
{
    memset(file, 0, sizeof(*file));
    cpsReader_t r = {data, length, 0};
    cpsHeader_t* h = &file->header;

    if (!readInt(&r, &h->ident) || h->ident != CPS_IDENT || r.pos >= length)
    {
        return refuse(file);
    }
    h->version = data[r.pos++];
    if (!readInt(&r, &h->numCampaigns) || !readInt(&r, &h->profileHash))
    {
        return refuse(file);
    }

    int hash;
    if (!BG_CampaignProfileHash(profile, &hash) || hash != h->profileHash)
    {
        memset(file, 0, sizeof(*file));
        Com_Printf("^1WARNING: BG_LoadCampaignSave: campaignsave is for another profile\n");
        return kfalse;
    }

    if (h->numCampaigns < 0 || h->numCampaigns > MAX_CAMPAIGNS)
    {
        return refuse(file);
    }
    for (int i = 0; i < h->numCampaigns; i++)
    {
        cpsCampaign_t* c = &file->campaigns[i];
        if (!readInt(&r, &c->shortnameHash) || !readInt(&r, &c->progress))
        {
            return refuse(file);
        }
        if (c->progress < 0 || c->progress > MAX_MAPS_PER_CAMPAIGN)
        {
            return refuse(file);
        }
        for (int j = 0; j < c->progress; j++)
        {
            if (!readInt(&r, &c->maps[j].mapnameHash))
            {
                return refuse(file);
            }
        }
    }
    return ktrue;
}

kboolean BG_LoadCampaignSave(const char* filename, cpsFile_t* file, const char* profile)
{
    static unsigned char buffer[CPS_MAX_SIZE];

    memset(file, 0, sizeof(*file));
    fileHandle_t f = 0;
    int length = trap_FS_FOpenFile(filename, &f, FS_READ);
    if (length < 0 || !f)
    {
        return kfalse;
    }
    // whatever lies behind the largest possible save is not read
    if (length > CPS_MAX_SIZE)
    {
        length = CPS_MAX_SIZE;
    }
    trap_FS_Read(buffer, length, f);
    trap_FS_FCloseFile(f);
    return BG_ReadCampaignSave(buffer, length, file, profile);
}
