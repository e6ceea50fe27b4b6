// The client's display context for the menu framework's panel buttons.
#pragma once

#include "host_records.h"

void CG_InitDisplayContext(void);
void CG_DisplayContextSetCursor(int x, int y);
kboolean CG_DisplayContextReady(void);
void CG_DisplayContextUpdateScreen(void);
// whether a menu waits for a key to bind, and the menu framework's assets cached at start-up
int CG_WantsBindKeys(void);
void CG_AssetCache(void);
