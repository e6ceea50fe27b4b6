// The core's services that need only the host's records: units that cannot see the
// client's own records (the display context) use them too.
#pragma once

float CG_Cvar_Get(const char* name);
int CG_ConfigStringCopy(int index, char* buff, int buffsize);
// the translation of a text, or the text itself
const char* CG_TranslateString(const char* string);
