// The services every side of the stand-in host (server, client, menus) gives its module the
// same way: text arguments and text copied back, the clock and calendar time, snapped vectors,
// the module's cvar mirrors, files, script-parser tokens and memory figures. Each side's
// dispatcher maps its own call numbers onto these.
#pragma once

#include <cstdint>
#include <string>

#include "host_cvars.h"
#include "host_files.h"
#include "host_parser.h"
#include "host_records.h"

// A text argument; a null pointer reads as the empty text.
const char* HostCallText(intptr_t arg);
// Copies text into the module's buffer of `size` bytes, cut to fit and always terminated.
void HostCopyOut(intptr_t buffer, intptr_t size, const std::string& text);

// Milliseconds of the steady clock (only differences mean anything).
long long HostNowMsec();
// The 32-bit clocks the modules see wrap: `time` moved on by `msec`, and the span from
// `earlier` to `later` (negative when `later` comes first), both taken modulo 2^32.
int HostClockAdd(int time, long long msec);
int HostClockSince(int later, int earlier);
// The clocks never come near the wrap: a server whose level clock or millisecond clock has
// passed this starts its level afresh with both clocks back at 0, and a clock given on a
// command line starts at most here (a run's longest script or span cannot carry the menus'
// or a client's clock on from here to the wrap).
const int kHostClockLimit = 0x70000000;
// True when the clock reads past the limit, or below 0 (past the wrap).
bool HostClockPastLimit(int time);
// Where a clock given on a command line starts: held to the limit, with `note` saying so
// (else left empty); false for a number that is not a whole number from 0 up.
bool HostClockStartArg(const char* text, const char* option, int& start, std::string& note);
// Fills `out` (when given) with the local calendar time; returns the seconds since 1970.
int HostRealTime(ktime_t* out);
// Rounds each of the three components to the nearest whole number, halves to even.
void HostSnapVector(float* v);

// Fills the module's mirror from the cvar, handle included.
void HostCvarFillMirror(vmCvar_t* mirror, const HostCvar& var);
// Registers the cvar and fills the mirror (when given); null when the name is refused.
const HostCvar* HostCvarRegisterMirror(HostCvars& cvars, vmCvar_t* mirror, const char* name,
                                       const char* defaultValue, int flags);
// Refills the mirror when its cvar changed since the mirror was last filled.
void HostCvarUpdateMirror(const HostCvars& cvars, vmCvar_t* mirror);

// Opens a file for the module. Without a handle to fill it only asks for the length (-1 when
// the file is missing). A path the files refuse leaves `warning` with a console line for it.
int HostFileOpen(HostFiles& files, const char* path, fileHandle_t* handle, int mode,
                 std::string& warning);
// Writes the names of the folder's files with the extension into the buffer, each with its
// zero byte, as many as fit; returns how many were written.
int HostFileList(const HostFiles& files, const char* folder, const char* extension, char* buffer,
                 int size);

// Reads the source's next token into `out` (cleared first); 1 when there was one.
int HostParserReadToken(HostScriptParser& parser, int source, pc_token_t* out);
// Copies the source's file name (MAX_QPATH bytes) and line; 1 when the source is open.
int HostParserFileAndLine(const HostScriptParser& parser, int source, intptr_t fileOut,
                          int* lineOut);

// Fills the memory figures the module asks for (when given).
void HostHunkData(int* usedOut, int* expectedOut, int used, int expected);
