// World pieces of the entity pass with the module linked in: explosive models,
// constructibles, rail beams, smoke puffers, speakers and the construction look.
#include "client_fixture.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cg_items.h"
#include "cg_players.h"

namespace clienttest
{
namespace
{

class EntityModelsTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        ASSERT_TRUE(startClient()) << host.errorText();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        cgs.gameModels[3] = 9003;
        cgs.gameModels[4] = 9004;
        cgs.inlineDrawModel[2] = 8002;
        cgs.inlineDrawModel[5] = 8005;
    }

    // the scene entities one handler adds
    std::vector<refEntity_t> process(const entityState_t& es)
    {
        static centity_t cent;
        std::memset(&cent, 0, sizeof(cent));
        cent.currentState = es;
        VectorSet(cent.lerpOrigin, 1, 2, 3);
        size_t before = host.sceneEntities().size();
        CG_ProcessEntity(&cent);
        return std::vector<refEntity_t>(host.sceneEntities().begin() + (long)before,
                                        host.sceneEntities().end());
    }

    static entityState_t piece(int type)
    {
        entityState_t es = {};
        es.number = 20;
        es.eType = type;
        return es;
    }
};

TEST_F(EntityModelsTest, PiecesUnderConstructionWearTheConstructionShader)
{
    const int types[] = {ET_GENERAL, ET_GAMEMODEL, ET_MOVER};
    for (int type : types)
    {
        entityState_t es = piece(type);
        es.modelindex = 3;
        es.powerups = 2;
        std::vector<refEntity_t> added = process(es);
        ASSERT_EQ(added.size(), 1u) << type;
        EXPECT_EQ(added[0].customShader, cgs.media.genericConstructionShader) << type;
        EXPECT_NE(added[0].customShader, 0);
        es.powerups = 1;
        added = process(es);
        ASSERT_EQ(added.size(), 1u) << type;
        EXPECT_EQ(added[0].customShader, 0) << type;
    }
}

TEST_F(EntityModelsTest, ModelFrameLerpsFromTheFrameBeforeDownToTheLowestNumber)
{
    struct Case
    {
        int frame, oldframe;
    } cases[] = {{0, 0},
                 {5, 4},
                 {-3, -4},
                 {INT_MAX, INT_MAX - 1},
                 {INT_MIN + 1, INT_MIN},
                 {INT_MIN, INT_MIN}};
    for (const Case& c : cases)
    {
        entityState_t es = piece(ET_GENERAL);
        es.modelindex = 3;
        es.frame = c.frame;
        std::vector<refEntity_t> added = process(es);
        ASSERT_EQ(added.size(), 1u) << c.frame;
        EXPECT_EQ(added[0].frame, c.frame);
        EXPECT_EQ(added[0].oldframe, c.oldframe) << c.frame;
    }
}

TEST_F(EntityModelsTest, MoverWhosePlaceNoFloatHoldsIsDrawnAtTheOrigin)
{
    const float huge = 1e38f;
    struct Case
    {
        int trType;
        float base, delta, angle;
    } cases[] = {
        {TR_LINEAR, huge, huge, huge},
        {TR_LINEAR, -huge, -huge, -huge},
        {TR_LINEAR_STOP, huge, huge, 0},
        {TR_STATIONARY, std::numeric_limits<float>::infinity(), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.trType << " " << c.base << " " << c.delta);
        entityState_t mover = piece(ET_MOVER);
        mover.number = 30;
        mover.modelindex = 4;
        mover.pos.trType = (trType_t)c.trType;
        mover.pos.trDuration = 1000;
        VectorSet(mover.pos.trBase, c.base, c.base, c.base);
        VectorSet(mover.pos.trDelta, c.delta, c.delta, c.delta);
        mover.apos.trType = TR_LINEAR;
        VectorSet(mover.apos.trBase, c.angle, c.angle, c.angle);
        VectorSet(mover.apos.trDelta, c.angle, c.angle, c.angle);
        snapEntities = {mover};
        bool drawnMover = false;
        for (int frame = 0; frame < kSnapshotEvery * 3; frame++)
        {
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
            // the scene of this frame
            for (const refEntity_t& re : host.sceneEntities())
            {
                for (int k = 0; k < 3; k++)
                {
                    ASSERT_TRUE(std::isfinite(re.origin[k]));
                    for (int j = 0; j < 3; j++)
                        ASSERT_TRUE(std::isfinite(re.axis[j][k]));
                }
                if (re.hModel != 9004)
                    continue;
                drawnMover = true;
                // base + delta x time passes every float: read as zero (once the case's
                // state is the one drawn)
                bool last = frame == kSnapshotEvery * 3 - 1;
                if (last && (c.trType == TR_LINEAR || c.trType == TR_STATIONARY))
                {
                    EXPECT_EQ(re.origin[0], 0.0f);
                }
            }
        }
        EXPECT_TRUE(drawnMover);
        snapEntities.clear();
    }
}

TEST_F(EntityModelsTest, ExplosiveDrawsItsSecondModelInsteadOfTheFirst)
{
    struct Case
    {
        int solid, modelindex, modelindex2;
        int model;
    } cases[] = {
        {CG_SOLID_BMODEL, 2, 0, 8002}, // a brush of the map
        {0, 3, 0, 9003},               // a model the server named
        {CG_SOLID_BMODEL, 2, 4, 9004}, // the second model wins
        {CG_SOLID_BMODEL, 4000, 0, 0}, // out of the table: no model, no crash
        {0, -7, 0, 0},
    };
    for (int type : {14, 65})
        for (const Case& c : cases)
        {
            entityState_t es = piece(type);
            es.solid = c.solid;
            es.modelindex = c.modelindex;
            es.modelindex2 = c.modelindex2;
            std::vector<refEntity_t> added = process(es);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0].hModel, c.model) << type << " " << c.modelindex;
            EXPECT_EQ(added[0].renderfx, 0x10);
            EXPECT_FLOAT_EQ(added[0].origin[2], 3);
        }
}

TEST_F(EntityModelsTest, ConstructibleDrawsBothBrushesTheSecondAsBuilding)
{
    entityState_t es = piece(33);
    es.modelindex = 2;
    es.modelindex2 = 5;
    es.powerups = 2;
    std::vector<refEntity_t> added = process(es);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].hModel, 8002);
    EXPECT_EQ(added[0].customShader, 0);
    EXPECT_EQ(added[1].hModel, 8005);
    EXPECT_EQ(added[1].customShader, cgs.media.genericConstructionShader);
    es.modelindex = 0;
    es.powerups = 0;
    added = process(es);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].customShader, 0);
}

TEST_F(EntityModelsTest, RailBeamRunsBetweenItsTwoPointsInItsColour)
{
    entityState_t es = piece(5);
    VectorSet(es.pos.trBase, 10, 20, 30);
    VectorSet(es.origin2, 40, 50, 60);
    VectorSet(es.angles2, 1.0f, 0.5f, 0.25f);
    std::vector<refEntity_t> added = process(es);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].reType, RT_RAIL_CORE);
    EXPECT_EQ(added[0].customShader, cgs.media.railCoreShader);
    EXPECT_FLOAT_EQ(added[0].origin[0], 10);
    EXPECT_FLOAT_EQ(added[0].oldorigin[2], 60);
    EXPECT_EQ(added[0].shaderRGBA[0], 255);
    EXPECT_EQ(added[0].shaderRGBA[1], 127);
    EXPECT_EQ(added[0].shaderRGBA[2], 63);
    EXPECT_EQ(added[0].shaderRGBA[3], 255);
    es.legsAnim = 1;
    added = process(es);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].customShader, cgs.media.ropeShader);
}

TEST_F(EntityModelsTest, SpeakerPlaysAtItsVolumeThenWaitsItsTime)
{
    static centity_t speaker;
    std::memset(&speaker, 0, sizeof(speaker));
    speaker.currentState = piece(7);
    speaker.currentState.clientNum = 1; // a tenth of a second of spread
    speaker.currentState.frame = 20;    // two seconds of wait
    speaker.currentState.eventParm = 5;
    cgs.gameSounds[5] = 77;
    size_t before = host.sounds().size();
    CG_ProcessEntity(&speaker);
    ASSERT_EQ(host.sounds().size(), before + 1);
    const HostSoundCall& played = host.sounds().back();
    EXPECT_EQ(played.sfx, 77);
    EXPECT_EQ(played.entityNum, 20);
    EXPECT_EQ(played.channel, 4);
    EXPECT_EQ(played.volume, 127);
    EXPECT_GE(speaker.miscTime, cg.time + 2000 - 100);
    EXPECT_LE(speaker.miscTime, cg.time + 2000 + 100);
    // waiting: nothing more
    CG_ProcessEntity(&speaker);
    EXPECT_EQ(host.sounds().size(), before + 1);
    // a sound index outside the table starts nothing but keeps the rhythm
    speaker.miscTime = 0;
    speaker.currentState.eventParm = 300;
    CG_ProcessEntity(&speaker);
    EXPECT_EQ(host.sounds().size(), before + 1);
    EXPECT_GT(speaker.miscTime, cg.time);
    // a speaker without spread is silent
    speaker.miscTime = 0;
    speaker.currentState.eventParm = 5;
    speaker.currentState.clientNum = 0;
    CG_ProcessEntity(&speaker);
    EXPECT_EQ(host.sounds().size(), before + 1);
}

TEST_F(EntityModelsTest, GameModelFramesAtTheEndsOfTheIntRangeHoldThere)
{
    static centity_t model;
    struct Case
    {
        int offset, msec, frame, oldframe, frameTime;
    } cases[] = {
        // lerp frames 3 -> 4 of 10, moved by the map's offset and back by the count
        {INT_MAX, 50, INT_MAX - 6, INT_MAX - 7, -1},
        {INT_MIN, 50, INT_MIN + 4, INT_MIN + 3, -1},
        // a frame time of the int's length: the next frame waits to the end of time
        {0, INT_MAX, 4, 3, INT_MAX},
    };
    for (const Case& c : cases)
    {
        std::memset(&model, 0, sizeof(model));
        entityState_t es = piece(ET_GAMEMODEL);
        es.modelindex = 3;
        es.legsAnim = 0;   // first frame
        es.torsoAnim = 10; // frame count
        es.weapon = c.msec;
        es.frame = c.offset;
        VectorSet(es.angles2, 1, 1, 1);
        model.currentState = model.nextState = es;
        model.lerpFrame.frame = 3;
        model.lerpFrame.frameTime = cg.time - 10;
        size_t before = host.sceneEntities().size();
        CG_ProcessEntity(&model);
        ASSERT_EQ(host.sceneEntities().size(), before + 1) << c.offset;
        const refEntity_t& drawn = host.sceneEntities().back();
        EXPECT_EQ(drawn.frame, c.frame) << c.offset;
        EXPECT_EQ(drawn.oldframe, c.oldframe) << c.offset;
        if (c.frameTime != -1)
        {
            EXPECT_EQ(model.lerpFrame.frameTime, c.frameTime);
        }
    }
}

// a model first seen an hour into the level catches up in one frame: every 50 ms frame step
// up to now is taken, wrapping, holding the last frame or stopping at the chosen one
TEST_F(EntityModelsTest, GameModelFirstSeenLateCatchesUpAtOnce)
{
    static centity_t model;
    const int now = 3600000;
    struct Case
    {
        int hold, until, offset;
        int frame, oldframe, frameTime;
    } cases[] = {
        // 72001 steps of 10 frames from frame 0: frame 1, the next step due at 3600050
        {0, 0, 0, 1, 0, 3600050},
        // held on the last frame, old frame with it
        {1, 0, 0, 9, 9, 3600050},
        // played until frame 10 - 4 = 6: six steps; frame 6 moved by 4 wraps to 0
        {0, 1, 4, 0, 0 + 4, 300},
    };
    for (const Case& c : cases)
    {
        std::memset(&model, 0, sizeof(model));
        entityState_t es = piece(ET_GAMEMODEL);
        es.modelindex = 3;
        es.legsAnim = 0;
        es.torsoAnim = 10;
        es.weapon = 50;
        es.clientNum = c.hold;
        es.teamNum = c.until;
        es.frame = c.offset;
        VectorSet(es.angles2, 1, 1, 1);
        model.currentState = model.nextState = es;
        cg.time = now;
        size_t before = host.sceneEntities().size();
        CG_ProcessEntity(&model);
        ASSERT_EQ(host.sceneEntities().size(), before + 1) << c.hold << c.until;
        const refEntity_t& drawn = host.sceneEntities().back();
        EXPECT_EQ(drawn.frame, c.frame) << c.hold << c.until;
        EXPECT_EQ(drawn.oldframe, c.oldframe) << c.hold << c.until;
        EXPECT_EQ(model.lerpFrame.frameTime, c.frameTime) << c.hold << c.until;
        if (!c.until)
        {
            EXPECT_GE(drawn.backlerp, 0.0f) << c.hold;
            EXPECT_LE(drawn.backlerp, 1.0f) << c.hold;
        }
    }
}

TEST_F(EntityModelsTest, MineMarkerFlagFrameOffsetsHoldToTheIntRange)
{
    static centity_t mine;
    const int models[2] = {11, 12};
    struct Case
    {
        int offset, frame, oldframe;
    } cases[] = {
        // the flag's lerp frames 3 -> 4 of its 20, moved by the entity's frame
        {5, 9, 8},
        {17, 1, 0},
        {INT_MAX, INT_MAX - 16, INT_MAX - 17},
        {INT_MIN, INT_MIN + 4, INT_MIN + 3},
    };
    for (const Case& c : cases)
    {
        std::memset(&mine, 0, sizeof(mine));
        mine.currentState = piece(ET_MISSILE);
        mine.currentState.frame = c.offset;
        mine.lerpFrame.frame = 3;
        mine.lerpFrame.frameTime = cg.time - 10;
        refEntity_t ent;
        std::memset(&ent, 0, sizeof(ent));
        CG_DrawMineMarkerFlag(&mine, &ent, models);
        EXPECT_EQ(ent.hModel, 11);
        EXPECT_EQ(ent.frame, c.frame) << c.offset;
        EXPECT_EQ(ent.oldframe, c.oldframe) << c.offset;
    }
}

// 5 ms before the clock's end the flag's 50 ms steps pass INT_MAX and wrap below the clock,
// so the 4096 steps of the guard run: frame (3 + 4096) % 20 = 19, and the step time
// INT_MAX - 20 + 4096 x 50 wraps to INT_MIN + 204779
TEST_F(EntityModelsTest, MineMarkerFlagStepsOnTheWrappingClock)
{
    static centity_t mine;
    const int models[2] = {11, 12};
    const int savedTime = cg.time;
    cg.time = INT_MAX - 5;
    std::memset(&mine, 0, sizeof(mine));
    mine.currentState = piece(ET_MISSILE);
    mine.lerpFrame.frame = 3;
    mine.lerpFrame.frameTime = INT_MAX - 20;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    CG_DrawMineMarkerFlag(&mine, &ent, models);
    EXPECT_EQ(mine.lerpFrame.frame, 19);
    EXPECT_EQ(mine.lerpFrame.oldFrameTime, INT_MAX - 20);
    EXPECT_EQ(mine.lerpFrame.frameTime, INT_MIN + 204779);
    cg.time = savedTime;
}

TEST_F(EntityModelsTest, SpeakerWaitsBeyondTheIntRangeHoldAtItsEnd)
{
    static centity_t speaker;
    struct Case
    {
        int wait, spread, next;
    } cases[] = {
        {INT_MAX, 1, INT_MAX},  // a map's wait of years in tenths of a second
        {INT_MIN, 1, INT_MIN},  // and a negative one
        {40000000, 1, INT_MAX}, // 4e9 ms: past the int range by the wait alone
    };
    for (const Case& c : cases)
    {
        std::memset(&speaker, 0, sizeof(speaker));
        speaker.currentState = piece(7);
        speaker.currentState.frame = c.wait;
        speaker.currentState.clientNum = c.spread;
        speaker.currentState.eventParm = 5;
        CG_ProcessEntity(&speaker);
        EXPECT_EQ(speaker.miscTime, c.next) << c.wait;
    }
}

TEST_F(EntityModelsTest, SmokePufferPuffsOncePerInterval)
{
    static centity_t puffer;
    std::memset(&puffer, 0, sizeof(puffer));
    puffer.currentState = piece(42);
    puffer.currentState.constantLight = 200;
    CG_ProcessEntity(&puffer);
    EXPECT_EQ(puffer.highlightTime, cg.time);
    const int first = cg.time;
    cg.time += 200; // not past the interval yet
    CG_ProcessEntity(&puffer);
    EXPECT_EQ(puffer.highlightTime, first);
    cg.time += 1;
    CG_ProcessEntity(&puffer);
    EXPECT_EQ(puffer.highlightTime, cg.time);
    cg.time = first;
}

} // namespace
} // namespace clienttest
