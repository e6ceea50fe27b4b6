// The table of bindable commands that the controls menus edit. Its rows arrive with the
// key bindings; until then the framework reads no binding from the host.
#include "ui_shared.h"

bind_t g_bindings[1] = {{nullptr, 0, -1, -1, -1, -1, -1, -1}};
const int g_bindingCount = 0;
