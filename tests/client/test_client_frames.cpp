// Client frames in the stand-in host with scripted snapshots: nothing is drawn before an
// active snapshot, each frame hands the host the lerp origin, the sound listener and the
// user-command values, the view follows the predicted player, and a prediction miss is
// smoothed away over cg_errorDecay milliseconds while a teleport is not.
#include "client_fixture.h"

#include <cmath>

namespace clienttest
{
namespace
{

class ClientFrameTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        host.cvars().registerVar("cg_showmiss", "1", 0);
        ASSERT_TRUE(startClient()) << host.errorText();
        host.clearCallLog();
    }

    // numbers of the per-frame calls, in the order the frame made them
    std::vector<int> frameOrder(size_t from) const
    {
        std::vector<int> order;
        const auto& log = host.callLog();
        for (size_t i = from; i < log.size(); i++)
            if (log[i].number == CG_SETCLIENTLERPORIGIN || log[i].number == CG_R_RENDERSCENE ||
                log[i].number == CG_S_RESPATIALIZE || log[i].number == CG_SETUSERCMDVALUE)
                order.push_back(log[i].number);
        return order;
    }
};

TEST_F(ClientFrameTest, NothingIsDrawnUntilAnActiveSnapshotArrives)
{
    sendSnapshots = false;
    ASSERT_TRUE(walkFrame()); // no snapshot at all
    sendSnapshot(SNAPFLAG_NOT_ACTIVE);
    ASSERT_TRUE(walkFrame()); // only a not-active one
    EXPECT_EQ(host.callCount(CG_SETCLIENTLERPORIGIN), 0);
    EXPECT_EQ(host.callCount(CG_R_RENDERSCENE), 0);
    EXPECT_EQ(host.callCount(CG_SETUSERCMDVALUE), 0);

    sendSnapshot();
    ASSERT_TRUE(walkFrame());
    EXPECT_EQ(host.callCount(CG_SETCLIENTLERPORIGIN), 1);
    EXPECT_EQ(host.callCount(CG_R_RENDERSCENE), 1);
}

TEST_F(ClientFrameTest, TwoHundredFramesWalkingForwardFollowTheServersPlayer)
{
    sendSnapshot(SNAPFLAG_NOT_ACTIVE); // the first one is skipped
    sendSnapshot();
    float startX = ps.origin[0];
    for (int i = 0; i < 200; i++)
    {
        size_t from = host.callLog().size();
        if (i == 60)
            sendSnapshot(0, true); // lost on the way: the client goes on from the next one
        ASSERT_TRUE(walkFrame()) << "frame " << i << ": " << host.errorText();
        std::vector<int> expected = {CG_SETCLIENTLERPORIGIN, CG_R_RENDERSCENE, CG_S_RESPATIALIZE,
                                     CG_SETUSERCMDVALUE};
        ASSERT_EQ(frameOrder(from), expected) << "frame " << i;
        expectViewFollows(host.lerpOrigins().back(), ("frame " + std::to_string(i)).c_str());
    }
    EXPECT_GT(ps.origin[0] - startX, 300); // it walked
    EXPECT_EQ(host.consoleText().find("Prediction miss"), std::string::npos) << host.consoleText();

    // the listener stands at the eye, for the player's own client number
    const HostRespatialize& r = host.respatializations().back();
    EXPECT_EQ(r.entityNum, 0);
    EXPECT_EQ(r.origin, host.lerpOrigins().back());
    EXPECT_EQ(r.inwater, 0);
    const HostUserCmdValue& v = host.userCmdValues().back();
    EXPECT_EQ(v.weapon, 0);
    EXPECT_EQ(v.flags, 0);
    EXPECT_FLOAT_EQ(v.sensitivity, 1.0f);
}

TEST_F(ClientFrameTest, SceneIsTheViewRectangleAndFieldOfView)
{
    // the classic layout: the widescreen HUD (on by default) would fill the screen
    host.cvars().set("cg_wideScreen", "0", HOST_SET_MODULE);
    sendSnapshot();
    ASSERT_TRUE(walkFrame());
    ASSERT_EQ(host.scenes().size(), 1u);
    const refdef_t& rd = host.scenes()[0];
    // 4:3 screen, aspect mode 0: 75% band, even sizes, centred
    EXPECT_EQ(rd.width, 640);
    EXPECT_EQ(rd.height, 360);
    EXPECT_EQ(rd.x, 0);
    EXPECT_EQ(rd.y, 60);
    // 90 degrees widened by the aspect factor 1.0747; fov_y from the rectangle
    EXPECT_NEAR(rd.fov_x, 96.723f, 0.01f);
    float x = 640 / std::tan(96.723f / 360 * (float)M_PI);
    EXPECT_NEAR(rd.fov_y, std::atan2(360.0f, x) * 360 / (float)M_PI, 0.01f);
    // drawn before the only snapshot's time: the client's time is raised to it
    EXPECT_EQ(rd.time, kStartTime);
}

// the view rectangle on a 640 x 480 screen: the widescreen HUD fills the screen (less the
// letterbox band, which is taken twice), the aspect modes letterbox it
TEST_F(ClientFrameTest, ViewRectangleFollowsTheWidescreenHudAndTheAspectMode)
{
    struct Case
    {
        const char *wideScreen, *aspectMode, *letterbox;
        int height, y;
    };
    const Case cases[] = {
        {"0", "0", "0", 360, 60},
        {"0", "2", "0", 480, 0},
        {"1", "0", "0", 480, 0},
        // 85% of 85%: 480 x 0.7225 = 346.8, truncated and made even
        {"1", "0", "1", 346, 67},
    };
    sendSnapshot();
    for (const Case& c : cases)
    {
        host.cvars().set("cg_wideScreen", c.wideScreen, HOST_SET_MODULE);
        host.cvars().set("cg_aspectMode", c.aspectMode, HOST_SET_MODULE);
        host.cvars().set("cg_letterbox", c.letterbox, HOST_SET_MODULE);
        ASSERT_TRUE(walkFrame()) << host.errorText();
        ASSERT_FALSE(host.scenes().empty());
        const refdef_t& rd = host.scenes().back();
        std::string name = std::string("widescreen ") + c.wideScreen + ", aspect " + c.aspectMode +
                           ", letterbox " + c.letterbox;
        EXPECT_EQ(rd.width, 640) << name;
        EXPECT_EQ(rd.height, c.height) << name;
        EXPECT_EQ(rd.x, 0) << name;
        EXPECT_EQ(rd.y, c.y) << name;
    }
}

// The server pushes the player sideways by 10 units; the view then moves from where the
// client had predicted toward the new place over cg_errorDecay milliseconds.
struct DecayCase
{
    const char* decay;
    int frame; // client frames after the snapshot that carries the push took effect
    float expectedOffset;
};

class ErrorDecayTest : public ClientFrameTest, public ::testing::WithParamInterface<DecayCase>
{
};

TEST_P(ErrorDecayTest, PredictionErrorFadesOverTheDecayTime)
{
    const DecayCase& c = GetParam();
    host.cvars().set("cg_errordecay", c.decay, HOST_SET_MODULE);
    sendSnapshot();
    for (int i = 0; i < 30; i++)
        ASSERT_TRUE(walkFrame(0)); // standing still

    // the push happens on the server between two commands
    ps.origin[1] += 10;
    float pushedY = ps.origin[1];
    // walk until the client renders from the snapshot that has it
    int sawAt = -1;
    std::vector<float> offsets;
    for (int i = 0; i < 20; i++)
    {
        ASSERT_TRUE(walkFrame(0));
        float y = host.lerpOrigins().back()[1];
        if (sawAt < 0 && host.consoleText().find("Prediction miss") != std::string::npos)
            sawAt = i;
        if (sawAt >= 0)
            offsets.push_back(y - pushedY);
    }
    ASSERT_GE(sawAt, 0) << "the push was never noticed";
    ASSERT_GT((int)offsets.size(), c.frame);
    EXPECT_NEAR(offsets[(size_t)c.frame], c.expectedOffset, 0.05f) << "decay " << c.decay;
}

// The miss is measured against the previous frame (16 ms before): with a decay of d ms the
// view stands -10 * (d - 16 * (k + 1)) / d from the new place k frames later, 0 once it ran out.
INSTANTIATE_TEST_SUITE_P(Decays, ErrorDecayTest,
                         ::testing::Values(DecayCase{"100", 0, -10 * (100 - 16) / 100.0f},
                                           DecayCase{"100", 2, -10 * (100 - 48) / 100.0f},
                                           DecayCase{"100", 6, 0.0f},
                                           DecayCase{"500", 4, -10 * (500 - 80) / 500.0f},
                                           DecayCase{"0", 0, 0.0f}));

TEST_F(ClientFrameTest, TeleportBitFlipIsNotSmoothed)
{
    sendSnapshot();
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(walkFrame(0));
    ps.origin[1] += 200;
    ps.eFlags ^= 4 /* the teleport bit */;
    float jumpedY = ps.origin[1];
    for (int i = 0; i < 12; i++)
        ASSERT_TRUE(walkFrame(0));
    EXPECT_NE(host.consoleText().find("PredictionTeleport"), std::string::npos);
    EXPECT_EQ(host.consoleText().find("Prediction miss"), std::string::npos);
    EXPECT_NEAR(host.lerpOrigins().back()[1], jumpedY, 0.3f);
}

} // namespace
} // namespace clienttest
