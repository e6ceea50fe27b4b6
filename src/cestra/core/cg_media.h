// Start-up media registration: the fixed sound, shader and model lists, the inline models
// and the server's configuration-string lists.
#pragma once

void CG_RegisterSounds(void);
void CG_RegisterGraphics(void);
// the class characters and the characters the server lists
void CG_RegisterCharacters(void);
