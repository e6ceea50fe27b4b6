// CRC-32 (IEEE, reflected, as zip uses it): the id of stored source texts.
#ifndef GMCRC32_H
#define GMCRC32_H

#include "gmConfig.h"

gmuint32 gmCrc32(const void* a_data, unsigned int a_length, gmuint32 a_crc = 0);
gmuint32 gmCrc32String(const char* a_string);

#endif
