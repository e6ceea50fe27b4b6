// The function slots the client's start-up fills: the shared animation code's callbacks and
// the menu framework's display context.
#include "client_fixture.h"

#include "cg_local.h"
#include "startup_probe.h"

namespace clienttest
{
namespace
{

TEST_F(ClientHostTest, StartUpFillsTheAnimationCallbacksAndTheDisplaySlots)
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
}

} // namespace
} // namespace clienttest
