/*
 * Computes the checksum bit by bit, without a lookup table.
 */
#include "gmCrc32.h"

gmuint32 gmCrc32(const void* a_data, unsigned int a_length, gmuint32 a_crc)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(a_data);
    // Undoes the closing inversion, so an earlier result passed as a_crc continues over the next
    // block.
    gmuint32 crc = ~a_crc;
    for (unsigned int i = 0; i < a_length; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
        {
            // Low bit 1 makes the mask 0xFFFFFFFF, 0 makes it 0.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

gmuint32 gmCrc32String(const char* a_string)
{
    return gmCrc32(a_string, (unsigned int)strlen(a_string));
}
