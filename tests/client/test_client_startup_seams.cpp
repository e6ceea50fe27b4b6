// The function slots the client's start-up fills: the shared animation code's callbacks, the
// menu framework's display context and the service tables it hands the framework.
#include "client_fixture.h"

#include "cg_local.h"
#include "startup_probe.h"

namespace clienttest
{
namespace
{

TEST_F(ClientHostTest, StartUpFillsTheAnimationCallbacksTheDisplaySlotsAndTheServices)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    // the animation scripts' sounds are the client's sound scripts
    EXPECT_NE(cgs.animScriptData.soundIndex, nullptr);
    EXPECT_NE(cgs.animScriptData.playSound, nullptr);
    // the pose notification is the server's alone
    EXPECT_EQ(cgs.animScriptData.animationAssigned, nullptr);
    const std::vector<std::string> empty = {"multiLineTextWidth", "multiLineTextHeight",
                                            "fileText",           "feederSelectionClick",
                                            "feederAddItem",      "checkAutoUpdate",
                                            "getAutoUpdate",      "keyIsDown",
                                            "executeText",        "Pause"};
    EXPECT_EQ(StartupProbeEmptyDisplaySlots(), empty);
    // the browser sort and replay tests run nothing here, and the video mode is r_mode's
    const std::vector<std::string> menuModuleOnly = {"serverSortKey", "replaySelection",
                                                     "videoMode"};
    EXPECT_EQ(StartupProbeEmptyModuleServices(), menuModuleOnly);
    EXPECT_EQ(StartupProbeEmptyViewportServices(), std::vector<std::string>());
}

} // namespace
} // namespace clienttest
