// The menu module's copies of the shared code and menu framework carry its switch.
#include <gtest/gtest.h>

#include "bg_build.h"
#include "ui_shared_build.h"

TEST(ModuleCopies, MenuCopiesAreBuiltForTheMenu)
{
    EXPECT_STREQ(BG_BuildModule(), "menu");
    EXPECT_STREQ(UI_SharedBuildModule(), "menu");
}
