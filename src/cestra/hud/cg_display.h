// The client's display context for the menu framework's panel buttons.
#pragma once

#include "host_records.h"

void CG_InitDisplayContext(void);
void CG_DisplayContextSetCursor(int x, int y);
kboolean CG_DisplayContextReady(void);
void CG_DisplayContextUpdateScreen(void);
