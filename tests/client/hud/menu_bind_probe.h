// The menu framework the client compiles in, reached from a test in plain types (the
// framework's records clash with the client's in one file): menus loaded from a file of
// the client's folders, a key on an item under the display cursor.
#pragma once

// resets the framework and reads every "menuDef" of the file; false when it cannot be opened
bool MenuProbeLoadMenus(const char* filename);
void MenuProbeOpen(const char* menu);
// the display cursor on the middle of the menu's item; false when there is no such item
bool MenuProbePointAt(const char* menu, const char* item);
// a key pressed and released at the display cursor
void MenuProbePress(int key);
