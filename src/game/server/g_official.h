// The official pak list "official.dat" of an official server: 32 lines, each 16 characters
// of a number printed "%16.2lf" and a line end. Lines 1 to 16 hold the masked checksums of the
// official packages, lines 17 to 32 their masks; line 22 also seeds the masking stream. The
// server's check and the tool that writes the file (scripts/make-official.cpp) share this code.
#pragma once

#define OFFICIAL_FILE        "official.dat"
#define OFFICIAL_LINES       32
#define OFFICIAL_PAKS        16
#define OFFICIAL_FIELD_WIDTH 16
#define OFFICIAL_SEED_LINE   22
#define OFFICIAL_FILE_SIZE   (OFFICIAL_LINES * (OFFICIAL_FIELD_WIDTH + 1))

// lines 1 to 16 lose their mask and their share of the seeded stream
void G_UnmaskOfficialValues(double values[OFFICIAL_LINES]);
// the sv_paks text a list of unmasked values stands for: each checksum followed by a blank
void G_OfficialPakText(const double values[OFFICIAL_LINES], char* out, int size);
// The file text (OFFICIAL_FILE_SIZE bytes and a terminating zero) whose list unmasks to the
// checksums, the masks of lines 17 to 32 given; false, with `out` empty, when more than 16
// checksums are given or a value would not fit its field or read back to its checksum.
bool G_WriteOfficialText(const int* checksums, int count, const double masks[OFFICIAL_PAKS],
                         char* out, int size);
