// What a moving client touches: pushing built-in bots aside, touch callbacks,
// and the shot statistics of the machine-gun events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "g_clients.h"
#include "g_match.h"

namespace
{
int touches;

void CountTouch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)self;
    (void)other;
    (void)trace;
    touches++;
}

class ClientImpactsTest : public ::testing::Test
{
  protected:
    gentity_t* player = &g_entities[1];
    gentity_t* bot = &g_entities[2];

    void SetUp() override
    {
        memset(&level, 0, sizeof(level));
        level.clients = g_clients;
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < 4; i++)
        {
            memset(&g_entities[i], 0, sizeof(g_entities[i]));
            g_entities[i].s.number = i;
            g_entities[i].s.groundEntityNum = ENTITYNUM_NONE;
        }
        player->client = &g_clients[1];
        bot->client = &g_clients[2];
        bot->r.svFlags = SVF_BOT;
        VectorSet(bot->r.currentOrigin, 100, 0, 0);
        touches = 0;
    }

    static float Length(const float* v)
    {
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
};

TEST_F(ClientImpactsTest, PushBotAddsForwardAndSidewaysPush)
{
    // under the cap the push is added as it is and leaves z alone
    VectorSet(bot->client->ps.velocity, -400, 0, 50);
    PushBot(player, bot);
    EXPECT_NEAR(bot->client->ps.velocity[0], -200, 1e-3);
    EXPECT_NEAR(bot->client->ps.velocity[1], -100, 1e-3);
    EXPECT_FLOAT_EQ(bot->client->ps.velocity[2], 50);

    // the sideways push changes sides every two seconds, shifted by the pusher's number
    level.time = 2000;
    VectorSet(bot->client->ps.velocity, -400, 0, 0);
    PushBot(player, bot);
    EXPECT_NEAR(bot->client->ps.velocity[1], 100, 1e-3);
    player->s.number = 2;
    VectorSet(bot->client->ps.velocity, -400, 0, 0);
    PushBot(player, bot);
    EXPECT_NEAR(bot->client->ps.velocity[1], -100, 1e-3);
}

TEST_F(ClientImpactsTest, PushBotCapsTheSpeed)
{
    // a standing bot is pushed at no more than 200
    PushBot(player, bot);
    const float* v = bot->client->ps.velocity;
    EXPECT_NEAR(Length(v), 200, 1e-3);
    EXPECT_NEAR(v[0] / v[1], -2, 1e-4);

    // a faster bot keeps its speed, not more
    VectorSet(bot->client->ps.velocity, 0, 0, 300);
    PushBot(player, bot);
    EXPECT_NEAR(Length(v), 300, 1e-3);
    EXPECT_LT(v[2], 300);
}

TEST_F(ClientImpactsTest, TouchedBotsArePushedOnce)
{
    bot->touch = CountTouch;
    pmove_t pm = {};
    pm.numtouch = 3;
    pm.touchents[0] = 2;
    pm.touchents[1] = 2; // duplicates are skipped
    pm.touchents[2] = 3;
    ClientImpacts(player, &pm);
    EXPECT_EQ(touches, 1);
    EXPECT_NEAR(Length(bot->client->ps.velocity), 200, 1e-3);
}

TEST_F(ClientImpactsTest, BotStandingOnAPlayerPushesItself)
{
    bot->s.groundEntityNum = 1;
    VectorSet(player->r.currentOrigin, 100, 0, 0);
    VectorClear(bot->r.currentOrigin);
    pmove_t pm = {};
    pm.numtouch = 1;
    pm.touchents[0] = 1;
    ClientImpacts(bot, &pm);
    EXPECT_LT(bot->client->ps.velocity[0], 0); // pushed away from the player below
    EXPECT_FLOAT_EQ(player->client->ps.velocity[0], 0);

    // a human touching a human pushes nobody
    bot->r.svFlags = 0;
    VectorClear(bot->client->ps.velocity);
    ClientImpacts(bot, &pm);
    EXPECT_FLOAT_EQ(bot->client->ps.velocity[0], 0);
    EXPECT_FLOAT_EQ(player->client->ps.velocity[0], 0);
}

TEST_F(ClientImpactsTest, MachineGunShotsCountWhilePlaying)
{
    gclient_t* cl = player->client;
    const int slot = BG_WeapStatForWeapon(WP_MOBILE_MG42);
    for (int state : {GS_PLAYING, GS_WARMUP})
    {
        g_gamestate.integer = state;
        memset(cl->sess.aWeaponStats, 0, sizeof(cl->sess.aWeaponStats));
        cl->ps.events[0] = EV_FIRE_WEAPON_MG42;
        cl->ps.events[1] = EV_FIRE_WEAPON_MOUNTEDMG42;
        cl->ps.events[2] = EV_FIRE_WEAPON_AAGUN;
        cl->ps.eventSequence = 3;
        ClientEvents(player, 0);
        EXPECT_EQ(cl->sess.aWeaponStats[slot].atts, state == GS_PLAYING ? 2u : 0u) << state;
        unsigned others = 0;
        for (int i = 0; i <= WS_MAX; i++)
            if (i != slot)
                others += cl->sess.aWeaponStats[i].atts;
        EXPECT_EQ(others, 0u);
    }
    g_gamestate.integer = GS_PLAYING;
}

// the map's machine guns and the tank's gun: their hits go where their shots go
TEST_F(ClientImpactsTest, MachineGunHitsCountUnderTheSlotOfItsShots)
{
    const int slot = BG_WeapStatForWeapon(WP_MOBILE_MG42);
    for (int mod : {MOD_MACHINEGUN, MOD_BROWNING, MOD_MG42})
        EXPECT_EQ(G_weapStatIndex_MOD(mod), slot) << mod;
}
} // namespace
