// The official pak list's masking, shared by the server's check and the tool that writes it.
#include "g_official.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k_math.h"

// constants of the pak-list masking
#define OFFICIAL_SEED_SCALE  ((kext_t)0.001)
#define OFFICIAL_SEED_OFFSET ((kext_t)7919.0)
#define OFFICIAL_MASK_SCALE  ((kext_t)1000.0)

void G_UnmaskOfficialValues(double values[OFFICIAL_LINES])
{
    int seed = VKR_TruncateNativeInteger(
        (kext_t)values[OFFICIAL_SEED_LINE - 1] * OFFICIAL_SEED_SCALE + OFFICIAL_SEED_OFFSET);
    for (int i = 0; i < OFFICIAL_PAKS; i++)
    {
        kext_t noise = (kext_t)K_crandom(&seed) * OFFICIAL_MASK_SCALE;
        values[i] = (double)((kext_t)values[i] - (noise + (kext_t)values[OFFICIAL_PAKS + i]));
    }
}

void G_OfficialPakText(const double values[OFFICIAL_LINES], char* out, int size)
{
    if (size < 1)
        return;
    out[0] = '\0';
    for (int i = 0; i < OFFICIAL_PAKS; i++)
    {
        if (fabs(values[i]) < 1.0) // an integer part of 0: no package
            continue;
        const size_t used = strlen(out);
        snprintf(out + used, (size_t)size - used, "%.0lf ", floor(values[i] + 0.1));
    }
}

// one field as the server reads it back
static double FieldValue(double value, bool* fits)
{
    char field[64];
    const int n = snprintf(field, sizeof(field), "%16.2lf", value);
    *fits = n == OFFICIAL_FIELD_WIDTH;
    return strtod(field, nullptr);
}

bool G_WriteOfficialText(const int* checksums, int count, const double masks[OFFICIAL_PAKS],
                         char* out, int size)
{
    if (size < 1)
        return false;
    out[0] = '\0';
    if (count < 0 || count > OFFICIAL_PAKS || size < OFFICIAL_FILE_SIZE + 1)
        return false;
    // the masks as they will be read: the stream is seeded from the printed value
    double values[OFFICIAL_LINES] = {0};
    bool fits = true;
    for (int i = 0; i < OFFICIAL_PAKS && fits; i++)
        values[OFFICIAL_PAKS + i] = FieldValue(masks[i], &fits);
    double stream[OFFICIAL_LINES];
    memcpy(stream, values, sizeof(stream));
    G_UnmaskOfficialValues(stream); // lines 1 to 16 become -(stream + mask)
    for (int i = 0; i < OFFICIAL_PAKS && fits; i++)
        values[i] = FieldValue((i < count ? checksums[i] : 0) - stream[i], &fits);
    if (!fits)
        return false;
    // read back as the server will: the same checksums, in order
    double check[OFFICIAL_LINES];
    memcpy(check, values, sizeof(check));
    G_UnmaskOfficialValues(check);
    char got[OFFICIAL_PAKS * 16], wanted[OFFICIAL_PAKS * 16] = "";
    G_OfficialPakText(check, got, sizeof(got));
    for (int i = 0; i < count; i++)
        if (checksums[i] != 0)
            snprintf(wanted + strlen(wanted), sizeof(wanted) - strlen(wanted), "%d ", checksums[i]);
    if (strcmp(got, wanted))
        return false;
    for (int i = 0; i < OFFICIAL_LINES; i++)
        snprintf(out + i * (OFFICIAL_FIELD_WIDTH + 1),
                 (size_t)(size - i * (OFFICIAL_FIELD_WIDTH + 1)), "%16.2lf\n", values[i]);
    return true;
}
