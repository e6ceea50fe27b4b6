// Nearby pick-ups of the built-in AI: cabinets, items and triggers that a hurt or
// short bot turns aside for, over the test double's grid of areas.
#include <cstring>

#include "ai_areas.h"
#include "bg_items.h"
#include "bot_level.h"
#include "g_clients.h"

namespace
{

// Bot 1 begins with health 100 of 100 at (100, 100, 10), so a search has no reason to pick
// anything up until a test lowers its health or empties its ammunition.
class BotPickupsTest : public BotLevelTest
{
  protected:
    void SetUp() override
    {
        BotLevelTest::SetUp();
        StartLevel();
        botSystem.gridNavigation = true;
        AddBot(1);
        bs = &botstates[1];
        VectorSet(bs->origin, 100, 100, 10);
        // The area is looked up from the origin, so the origin has to be set first.
        bs->areanum = BotPointAreaNum(-1, bs->origin);
        gentity_t* bot = &g_entities[1];
        bot->client->ps.stats[STAT_MAX_HEALTH] = 100;
        bot->health = 100;
    }
    // a box of 32 units whose raised centre lies at (x, y, 30)
    gentity_t* Boxed(int eType, float x, float y, const char* classname = "misc")
    {
        gentity_t* ent = G_Spawn();
        ent->s.eType = eType;
        ent->classname = const_cast<char*>(classname);
        // The bounds are absolute in x and y, not offsets from currentOrigin: for (300, 100) they
        // run from 284 to 316 and from 84 to 116.
        VectorSet(ent->r.mins, x - 16, y - 16, -16);
        VectorSet(ent->r.maxs, x + 16, y + 16, 16);
        VectorSet(ent->r.currentOrigin, x, y, 0);
        return ent;
    }
    static int HealthItemIndex()
    {
        for (int i = 1; i < BG_ITEM_ROWS; i++)
            if (bg_itemlist[i].giType == IT_HEALTH)
                return i;
        // Row 0 is skipped by the search, so 0 can stand for no health item in the table.
        return 0;
    }
    bot_state_t* bs = nullptr;
};

TEST_F(BotPickupsTest, AHurtBotTakesTheHealerCabinetAtMostOnceIn500ms)
{
    gentity_t* healer = Boxed(ET_HEALER, 300, 100);
    EXPECT_FALSE(BotFindNearbyGoal(bs)) << "not hurt";
    g_entities[1].health = 40;
    // A search can leave a pause behind; clearing it makes the next result depend on health alone.
    bs->next_nearbygoal = 0;
    ASSERT_TRUE(BotFindNearbyGoal(bs));
    EXPECT_EQ(bs->nearbygoal.entitynum, healer->s.number);
    EXPECT_FLOAT_EQ(bs->nearbygoal.origin[2], 30.0f);
    EXPECT_EQ(bs->nearbygoal.areanum, BotPointAreaNum(-1, bs->nearbygoal.origin));
    EXPECT_GE(bs->next_nearbygoal, level.time + 500);
    EXPECT_LE(bs->next_nearbygoal, level.time + 999);
    // The bot is still hurt and the cabinet still there, so only the pause can make this false.
    EXPECT_FALSE(BotFindNearbyGoal(bs)) << "asked again within the pause";
}

TEST_F(BotPickupsTest, HealthItemsCountUnlessTheBotDroppedThemAndTooFarIsIgnored)
{
    g_entities[1].health = 40;
    gentity_t* far = Boxed(ET_ITEM, 100, 700); // 600 units away
    far->s.modelindex = HealthItemIndex();
    // Only 100 units away and owned by the bot, so the ignore time alone rules it out at first;
    // the other item is ruled out by distance.
    gentity_t* dropped = Boxed(ET_ITEM, 200, 100);
    dropped->s.modelindex = HealthItemIndex();
    dropped->r.ownerNum = 1;
    dropped->botIgnoreTime = level.time + 5000;
    EXPECT_FALSE(BotFindNearbyGoal(bs));
    dropped->botIgnoreTime = level.time - 1;
    bs->next_nearbygoal = 0;
    ASSERT_TRUE(BotFindNearbyGoal(bs));
    EXPECT_EQ(bs->nearbygoal.entitynum, dropped->s.number);
    // a bad item index is passed over
    dropped->s.modelindex = 5000;
    bs->next_nearbygoal = 0;
    EXPECT_FALSE(BotFindNearbyGoal(bs));
}

TEST_F(BotPickupsTest, HealingTriggersAreFoundByClassWhileHurt)
{
    // The entity type is a general one, so the class name has to identify the trigger.
    gentity_t* heal = Boxed(ET_GENERAL, 200, 200, "trigger_heal");
    EXPECT_FALSE(BotFindNearbyTriggerGoal(bs));
    g_entities[1].health = 10;
    ASSERT_TRUE(BotFindNearbyTriggerGoal(bs));
    EXPECT_EQ(bs->nearbygoal.entitynum, heal->s.number);
}

TEST_F(BotPickupsTest, AmmunitionNeedFollowsThePackRule)
{
    EXPECT_FALSE(ClientNeedsAmmo(-1));
    EXPECT_FALSE(ClientNeedsAmmo(MAX_CLIENTS));
    EXPECT_FALSE(ClientNeedsAmmo(40)) << "no client there";
    gclient_t* client = g_entities[1].client;
    client->sess.sessionTeam = TEAM_ALLIES;
    COM_BitSet(client->ps.weapons, WP_THOMPSON);
    client->ps.ammo[BG_FindAmmoForWeapon(WP_THOMPSON)] = 0;
    client->ps.ammoclip[BG_FindClipForWeapon(WP_THOMPSON)] = 0;
    EXPECT_TRUE(ClientNeedsAmmo(1));
    // Health is still 100 here, so the supplier can only be chosen for the empty Thompson.
    gentity_t* supplier = Boxed(ET_SUPPLIER, 250, 150);
    ASSERT_TRUE(BotFindNearbyGoal(bs));
    EXPECT_EQ(bs->nearbygoal.entitynum, supplier->s.number);
}

} // namespace
