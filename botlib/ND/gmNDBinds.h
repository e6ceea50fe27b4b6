// The base game's script functions: five globals and the bot methods that
// bridge to the base game's server messages.
#pragma once

class gmMachine;

void gmBindNDBotLibrary(gmMachine* machine);

// the text scripts may say to the fireteam: no quotes, ';' or control
// characters, at most this long
enum
{
    ND_MAX_SAY_LENGTH = 150
};
void ND_CleanSayText(char* text);
