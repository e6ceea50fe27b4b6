// Entity allocation, events, searches and target firing.
#include <cstring>

#include "server_fixture.h"

namespace
{

// Exercises the entity array and the helpers that work on it: spawning and freeing, events,
// searches, firing of targets, state changes, and the separate pool of server-only records. The
// fixture starts a level with just a worldspawn, and the tests then call the functions directly,
// without running frames. Time passes only where a test adds to level.time, which matters because
// the reuse of slots and the limits on messages depend on it. Clients are set up by writing to
// g_clients or through the client pointers of the first entities.
class EntityTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        host.SetEntityText("{ \"classname\" \"worldspawn\" }");
        StartLevel();
    }
};

TEST_F(EntityTest, FreshEntityHasItsInitialFields)
{
    gentity_t* e = G_Spawn();
    EXPECT_TRUE(e->inuse);
    EXPECT_STREQ(e->classname, "noclass");
    EXPECT_EQ(e->s.number, (int)(e - g_entities));
    EXPECT_EQ(e->r.ownerNum, ENTITYNUM_NONE);
    EXPECT_EQ(e->aiInactive, -1);
    EXPECT_EQ(e->scriptStatus.scriptEventIndex, -1);
    EXPECT_EQ(e->spawnTime, level.time);
    // The serial tells apart two entities that lived in the same slot: the pointer is equal after
    // the respawn, but spawnCount is one higher.
    int serial = e->spawnCount;
    G_FreeEntity(e);
    EXPECT_EQ(G_Spawn(), e);
    EXPECT_EQ(e->spawnCount, serial + 1);
}

TEST_F(EntityTest, FreedSlotIsClearedButKeepsItsSerial)
{
    gentity_t* e = G_Spawn();
    e->think = [](gentity_t*) {};
    e->health = 50;
    int serial = e->spawnCount;
    G_FreeEntity(e);
    EXPECT_FALSE(e->inuse);
    EXPECT_STREQ(e->classname, "freed");
    EXPECT_EQ(e->think, nullptr);
    EXPECT_EQ(e->health, 0);
    // Freeing clears the other fields checked here but must leave the serial alone, since the next
    // spawn counts on from it.
    EXPECT_EQ(e->spawnCount, serial);
    EXPECT_EQ(e->freetime, level.time);
}

TEST_F(EntityTest, NeverFreeEntityIsOnlyUnlinked)
{
    gentity_t* e = G_Spawn();
    // Linked first, so that the unlinking done by G_FreeEntity can be seen.
    trap_LinkEntity(e);
    e->neverFree = ktrue;
    G_FreeEntity(e);
    EXPECT_TRUE(e->inuse);
    EXPECT_FALSE(e->r.linked);
}

TEST_F(EntityTest, FreedSlotsAreReusedEarlyThenOnlyAfterASecond)
{
    gentity_t* e = G_Spawn();
    int slot = e->s.number;
    G_FreeEntity(e);
    EXPECT_EQ(G_Spawn()->s.number, slot) << "within 2000 ms of the start";

    // 5000 ms is past the early period of 2000 ms, so from here on a freed slot has to wait.
    level.time = level.startTime + 5000;
    gentity_t* late = G_Spawn();
    G_FreeEntity(late);
    gentity_t* next = G_Spawn();
    EXPECT_NE(next, late) << "freed less than a second ago";
    // Exactly 1000 ms after the free is already enough for the slot to be taken again.
    level.time += 1000;
    EXPECT_EQ(G_Spawn(), late);
}

// clients must see a slot empty before a new entity comes there, or they would take it for
// the old one going on and miss its events: early in a level too, once an entity raised one
TEST_F(EntityTest, ASlotWhoseEntityRaisedAnEventWaitsItsSecondEvenEarly)
{
    const vec3_t origin = {0, 0, 0};
    gentity_t* e = G_TempEntity(origin, EV_GENERAL_SOUND);
    int slot = e->s.number;
    // The level has only just started, when the slot of an entity without an event would be handed
    // out again at once.
    G_FreeEntity(e);
    EXPECT_NE(G_Spawn()->s.number, slot) << "freed less than a second ago";
    level.time += 1000;
    EXPECT_EQ(G_Spawn()->s.number, slot);
}

TEST_F(EntityTest, FullArrayFallsBackToRecentlyFreedSlotsThenIsFatal)
{
    // Past the early period, so the normal search passes over a slot freed a moment ago and only
    // the second pass can return it.
    level.time = level.startTime + 5000;
    while (level.num_entities < ENTITYNUM_MAX_NORMAL)
        G_Spawn();
    gentity_t* victim = &g_entities[500];
    G_FreeEntity(victim);
    EXPECT_EQ(G_Spawn(), victim) << "second pass ignores the free time";

    EXPECT_EQ(ExpectFatal([] { G_Spawn(); }), "G_Spawn: no free entities");
    // Before the fatal error the entities are listed by number and classname. Slot 500 was taken
    // again by the spawn above, so it shows as noclass and not as freed.
    EXPECT_TRUE(host.Printed(" 500: noclass\n"));
    // The failed spawn must not have counted the array up past its limit.
    EXPECT_EQ(level.num_entities, ENTITYNUM_MAX_NORMAL);
}

// A player's own ring holds what his movement predicts: an event the server adds reaches him
// as the external event, and the others through his entity's ring at once. A second one waits
// until the first has been through two frames' snapshots, then shows, a repeat told apart by
// its toggle bits. Another entity's event goes to its ring and marks it as fresh.
TEST_F(EntityTest, EventsGoIntoTheRingOfTheirOwner)
{
    gentity_t* player = &g_entities[3];
    // Any number but 0 would do: it shows below that the predicted ring was neither advanced nor
    // reset.
    player->client->ps.eventSequence = 5;
    G_AddEvent(player, 40, 7);
    const playerState_t& ps = player->client->ps;
    // The toggle bits share the field with the event number, so they are masked off before
    // comparing.
    EXPECT_EQ(ps.externalEvent & ~EV_EVENT_BITS, 40);
    EXPECT_EQ(ps.externalEventParm, 7);
    EXPECT_EQ(ps.externalEventTime, level.time);
    EXPECT_EQ(ps.eventSequence, 5) << "the predicted ring is left alone";
    EXPECT_EQ(player->s.eventSequence, 1);
    EXPECT_EQ(player->s.events[0], 40);
    EXPECT_EQ(player->s.eventParms[0], 7);
    // Kept with its toggle bits, because the repeat carries the same number and differs in those
    // bits alone.
    const int first = ps.externalEvent;
    G_AddEvent(player, 40, 7);
    EXPECT_EQ(player->s.eventSequence, 2) << "the others get it at once";
    for (int frame = 0; frame < 2; frame++)
    {
        G_PassWaitingEvent(player);
        EXPECT_EQ(ps.externalEvent, first) << "the first is shown in two snapshots";
    }
    // The third call is the first one allowed to replace the event: the two before it stand for
    // the two snapshots that had to show it.
    G_PassWaitingEvent(player);
    EXPECT_NE(ps.externalEvent, first) << "a repeat looks the same to the player's client";
    EXPECT_EQ(ps.externalEvent & ~EV_EVENT_BITS, 40);

    gentity_t* e = G_Spawn();
    G_AddEvent(e, 51, 2);
    EXPECT_EQ(e->s.events[0], 51);
    EXPECT_EQ(e->s.event & ~EV_EVENT_BITS, 51);
    EXPECT_EQ(e->r.eventTime, level.time);

    // A zero event is reported and dropped, so the sequence stays at 1 from the event before.
    G_AddEvent(e, 0, 0);
    EXPECT_TRUE(host.Printed(std::string("G_AddEvent: zero event added for entity ") +
                             std::to_string(e->s.number)));
    EXPECT_EQ(e->s.eventSequence, 1);
}

TEST_F(EntityTest, PopupMessageIsBroadcast)
{
    gentity_t* e = G_PopupMessage(PM_OBJECTIVE);
    // The event number is carried in the entity type itself, added to ET_EVENTS, so the entity is
    // nothing but the event and can be freed after it.
    EXPECT_EQ(e->s.eType, ET_EVENTS + EV_POPUPMESSAGE);
    EXPECT_EQ(e->s.effect1Time, PM_OBJECTIVE);
    EXPECT_EQ(e->r.svFlags, SVF_BROADCAST);
    EXPECT_STREQ(e->classname, "messageent");
    EXPECT_TRUE(e->freeAfterEvent);
}

// Shared by the tests that fire targets; each sets the count to 0 before firing, since nothing
// else resets it between tests.
int useCalls;
gentity_t* lastActivator;
void CountingUse(gentity_t*, gentity_t*, gentity_t* activator)
{
    useCalls++;
    lastActivator = activator;
}

// Builds a target by hand, without the spawn parser, so the hash of the name has to be filled in
// here too. The strings are not copied: the casts drop const from literals, so nothing may write
// to them through the entity.
gentity_t* Named(const char* classname, const char* targetname)
{
    gentity_t* e = G_Spawn();
    e->classname = (char*)classname;
    e->targetname = (char*)targetname;
    e->targetnamehash = (int)BG_StringHashValue(targetname);
    e->use = CountingUse;
    return e;
}

TEST_F(EntityTest, TargetsAreFiredThroughTheTeamGate)
{
    gentity_t* source = G_Spawn();
    source->target = (char*)"relay";
    // This flag is handed on to the target even when the gate then refuses to fire it, as the
    // check on the relay shows.
    source->flags = 0x40;
    gentity_t* relay = Named("target_relay", "RELAY");
    // Bit 2 stands for the allies, bit 1 for the axis and bit 4 for covert ops.
    relay->allowteams = 2;

    gentity_t* player = &g_entities[1];
    player->client->sess.sessionTeam = TEAM_AXIS;
    useCalls = 0;
    G_UseTargets(source, player);
    EXPECT_EQ(useCalls, 0) << "axis refused by an allies-only gate";
    EXPECT_EQ(relay->flags & 0x40, 0x40);

    // The same gate with no activator: there is no team to refuse, and the target's use function
    // receives the null pointer as it is.
    G_UseTargets(source, nullptr);
    EXPECT_EQ(useCalls, 1) << "no activator passes";
    EXPECT_EQ(lastActivator, nullptr);
}

TEST_F(EntityTest, DisguisedPlayerCountsAsTheOtherTeam)
{
    gentity_t* door = G_Spawn();
    gentity_t* player = &g_entities[2];
    player->client->sess.sessionTeam = TEAM_AXIS;
    player->client->ps.powerups[PW_OPS_DISGUISED] = 1;

    // The disguised axis player passes as an ally here, but only with bit 4 set beside bit 2; with
    // bit 2 alone he is refused.
    door->allowteams = 2 | 4;
    EXPECT_TRUE(G_AllowTeamsAllowed(door, player));
    door->allowteams = 2;
    EXPECT_FALSE(G_AllowTeamsAllowed(door, player));
    // The gate is unchanged since it refused him, so the spectator team alone makes the
    // difference.
    player->client->sess.sessionTeam = TEAM_SPECTATOR;
    EXPECT_TRUE(G_AllowTeamsAllowed(door, player));
}

TEST_F(EntityTest, EntityUsingItselfIsSkipped)
{
    gentity_t* self = Named("target_relay", "loop");
    // The target is the entity's own targetname, so the search finds the entity that is firing. It
    // is skipped with a warning, as calling it could go round in circles.
    self->target = (char*)"loop";
    useCalls = 0;
    G_UseTargets(self, nullptr);
    EXPECT_EQ(useCalls, 0);
    EXPECT_TRUE(host.Printed("WARNING: Entity used itself.\n"));
}

TEST_F(EntityTest, PickTargetChoosesAmongTheFirst32)
{
    gentity_t* first = nullptr;
    // 40 candidates are more than the 32 that are considered, so the last eight must never be
    // picked.
    for (int i = 0; i < 40; i++)
    {
        gentity_t* e = Named("info_notnull", "spot");
        if (!first)
            first = e;
    }
    // The choice is random, so it is repeated to give a wrong pick a chance to show. The distance
    // in slots from the first candidate stands for its place in the search.
    for (int i = 0; i < 50; i++)
    {
        gentity_t* pick = G_PickTarget("spot");
        ASSERT_NE(pick, nullptr);
        EXPECT_LT(pick - first, 32);
    }
    EXPECT_EQ(G_PickTarget("nothing"), nullptr);
    EXPECT_TRUE(host.Printed("G_PickTarget: target nothing not found\n"));
}

TEST_F(EntityTest, FindComparesTextFieldsIgnoringCase)
{
    gentity_t* a = Named("func_door", "a");
    gentity_t* b = Named("FUNC_DOOR", "b");
    // The search takes the byte offset of a text field, so one function serves classname,
    // targetname and the like.
    int ofs = (int)offsetof(gentity_t, classname);
    // A null start searches from the beginning. Passing the last match goes on after it, and null
    // comes back when there are no more.
    EXPECT_EQ(G_Find(nullptr, ofs, "func_door"), a);
    EXPECT_EQ(G_Find(a, ofs, "func_door"), b);
    EXPECT_EQ(G_Find(b, ofs, "func_door"), nullptr);
    EXPECT_EQ(G_FindByTargetname(nullptr, "B"), b);
}

TEST_F(EntityTest, MovedirOfTheSpecialAngles)
{
    // A yaw of -2 means straight down and -1 straight up; other angles, such as 90, are turned
    // into a direction the normal way.
    vec3_t down = {0, -2, 0}, up = {0, -1, 0}, east = {0, 90, 0}, dir;
    G_SetMovedir(down, dir);
    EXPECT_EQ(dir[2], -1.0f);
    // The call clears the angles it was given, so a caller that still needs them has to copy them
    // first.
    EXPECT_EQ(down[1], 0.0f);
    G_SetMovedir(up, dir);
    EXPECT_EQ(dir[2], 1.0f);
    G_SetMovedir(east, dir);
    // The sine and cosine of 90 degrees are not exact in floating point, hence the tolerance.
    EXPECT_NEAR(dir[1], 1.0f, 1e-6);
    EXPECT_NEAR(dir[0], 0.0f, 1e-6);
}

TEST_F(EntityTest, VectorTextsTruncateAndUseTheirRings)
{
    // The parts are cut towards zero: 1.9 gives 1 and -1.9 gives -1, where rounding down would
    // give -2.
    vec3_t v = {1.9f, -1.9f, 0};
    EXPECT_STREQ(vtos(v), "(1 -1 0)");
    char* first = vtos(v);
    // Seven more results after the first make eight, and the first must not have been overwritten
    // by then.
    for (int i = 0; i < 7; i++)
        vtos(vec3_origin);
    EXPECT_STREQ(first, "(1 -1 0)") << "eight results stay valid";
    EXPECT_STREQ(vtosf(v), "(1.900000 -1.900000 0.000000)");
}

TEST_F(EntityTest, TagConnectionIsRegisteredAndMissingPartsAreFatal)
{
    gentity_t* parent = G_Spawn();
    gentity_t* child = G_Spawn();
    EXPECT_EQ(ExpectFatal(
                  []
                  {
                      gentity_t* e = G_Spawn();
                      G_ProcessTagConnect(e, kfalse);
                  }),
              "G_ProcessTagConnect: NULL ent->tagName\n");
    strcpy(child->tagName, "tag_turret");
    child->tagParent = parent;
    // Set to something other than zero so that the clearing of the angles, asked for by the second
    // argument below, can be seen.
    child->s.angles[1] = 45;
    G_ProcessTagConnect(child, ktrue);
    EXPECT_EQ(host.Configstring(CS_TAGCONNECTS + 1), std::to_string(child->s.number) + " " +
                                                         std::to_string(parent->s.number) +
                                                         " tag_turret");
    EXPECT_TRUE(child->s.eFlags & EFL_TAG_CONNECTED);
    EXPECT_EQ(child->s.angles[1], 0.0f);
    EXPECT_EQ(child->s.apos.trTime, level.time);
}

TEST_F(EntityTest, EntityStatesMirrorIntoPowerupsAndSaveContents)
{
    gentity_t* e = G_Spawn();
    // Two different values, so that mixing up clipmask and contents when they are put back would
    // show.
    e->clipmask = 0x11;
    e->r.contents = 0x22;
    G_SetEntState(e, STATE_UNDERCONSTRUCTION);
    EXPECT_EQ(e->s.powerups, STATE_UNDERCONSTRUCTION);
    // Under construction the entity has no contents, so it blocks nothing. The old value is saved
    // by the call, for the return to the default state.
    EXPECT_EQ(e->r.contents, 0);
    EXPECT_TRUE(e->s.eFlags & 0x2);

    G_SetEntState(e, STATE_DEFAULT);
    EXPECT_EQ(e->clipmask, 0x11);
    EXPECT_EQ(e->r.contents, 0x22);
    EXPECT_FALSE(e->s.eFlags & 0x2);
    EXPECT_TRUE(e->r.linked);

    // Invisible unlinks the entity, where the default state had linked it.
    G_SetEntState(e, STATE_INVISIBLE);
    EXPECT_FALSE(e->r.linked);
    EXPECT_EQ(e->s.powerups, STATE_INVISIBLE);
}

TEST_F(EntityTest, ObjectiveMarkerPublishesItsHiddenFlag)
{
    gentity_t* marker = G_Spawn();
    marker->s.eType = ET_KORV_OBJECTIVE;
    // count is the number of the configuration string the marker writes to, and count2 the value
    // published under the key t.
    marker->count = 780;
    marker->count2 = 0x3;
    host.configstrings[780] = "\\e\\12";
    G_SetEntState(marker, STATE_INVISIBLE);
    // The hidden flag is 256 on top of count2: 256 + 3 = 259, and plain 3 once the marker is shown
    // again. The key e that was there before must survive both writes.
    EXPECT_EQ(host.Configstring(780), "\\e\\12\\t\\259");
    G_SetEntState(marker, STATE_DEFAULT);
    EXPECT_EQ(host.Configstring(780), "\\e\\12\\t\\3");
}

TEST_F(EntityTest, TeamCommandReachesConnectedPlayersOfThatTeam)
{
    // Client 1 alone meets both conditions: client 2 is on the team but still connecting, and
    // client 3 is connected but on the other team.
    g_clients[1].pers.connected = CON_CONNECTED;
    g_clients[1].sess.sessionTeam = TEAM_AXIS;
    g_clients[2].pers.connected = CON_CONNECTING;
    g_clients[2].sess.sessionTeam = TEAM_AXIS;
    g_clients[3].pers.connected = CON_CONNECTED;
    g_clients[3].sess.sessionTeam = TEAM_ALLIES;
    host.serverCommands.clear();
    G_TeamCommand(TEAM_AXIS, "cp \"go\"");
    ASSERT_EQ(host.serverCommands.size(), 1u);
    EXPECT_EQ(host.serverCommands[0].first, 1);
}

TEST_F(EntityTest, SpammyCentrePrintWaitsASecondPerClient)
{
    host.serverCommands.clear();
    G_PrintClientSpammyCenterPrint(4, "hold");
    G_PrintClientSpammyCenterPrint(4, "again");
    level.time += 1000;
    G_PrintClientSpammyCenterPrint(4, "later");
    // A number outside the client range is ignored without an error. Of the four calls, only the
    // first and the one a full second later send anything.
    G_PrintClientSpammyCenterPrint(MAX_CLIENTS + 1, "no client");
    ASSERT_EQ(host.serverCommands.size(), 2u);
    EXPECT_EQ(host.serverCommands[0].second, "cp \"hold\" 1");
    EXPECT_EQ(host.serverCommands[1].second, "cp \"later\" 1");
}

TEST_F(EntityTest, TeamOfExplosivesFollowsTheMeansOfDeath)
{
    gentity_t* e = G_Spawn();
    e->s.eType = ET_MISSILE;
    // With a landmine 6 comes back as 2, the remainder of 6 by 4, while the grenade's number is
    // returned unchanged. An unknown means of death gives 0.
    e->s.teamNum = 6;
    e->methodOfDeath = MOD_LANDMINE;
    EXPECT_EQ(G_GetTeamFromEntity(e), 2);
    e->methodOfDeath = MOD_GPG40;
    EXPECT_EQ(G_GetTeamFromEntity(e), 6);
    e->methodOfDeath = MOD_UNKNOWN;
    EXPECT_EQ(G_GetTeamFromEntity(e), 0);
}

TEST_F(EntityTest, ServerOnlyEntitiesAreNumberedFrom1024)
{
    vec3_t origin = {1, 2, 3};
    g_serverEntity_t* first =
        CreateServerEntityFromData("ai_marker", "m1", nullptr, origin, 0, vec3_origin);
    EXPECT_EQ(first->number, 1024);
    EXPECT_EQ(first->areaNum, -1);
    EXPECT_STREQ(first->name, "m1");
    EXPECT_EQ(first->setup, SP_AIMarker_Setup);
    EXPECT_EQ(GetServerEntity(1024), first);
    // Numbers below 1024 belong to ordinary entities and give null here, as does the first number
    // past the records in use.
    EXPECT_EQ(GetServerEntity(1023), nullptr);
    EXPECT_EQ(GetServerEntity(1024 + numServerEntities), nullptr);
    g_serverEntity_t* cover = CreateServerEntityFromData("bot_axis_seek_cover_spot", nullptr,
                                                         nullptr, origin, 0, vec3_origin);
    EXPECT_EQ(cover->team, TEAM_AXIS);
    EXPECT_EQ(FindServerEntity(nullptr, (int)offsetof(g_serverEntity_t, name), "M1"), first);
}

int setupCalls;
// Only the first record creates another. Without the test on the number each child would make a
// child of its own until the pool ran out.
void SpawningSetup(g_serverEntity_t* self)
{
    setupCalls++;
    if (self->number == 1024)
    {
        g_serverEntity_t* child = GetFreeServerEntity();
        child->setup = SpawningSetup;
    }
}

TEST_F(EntityTest, SetupCreatingARecordSeesItSetUpInTheSamePass)
{
    // Empties the pool, so that the next record gets number 1024, which SpawningSetup looks for.
    InitServerEntities();
    GetFreeServerEntity()->setup = SpawningSetup;
    setupCalls = 0;
    InitialServerEntitySetup();
    // One call for the record made above and one for the child added during the pass, so the loop
    // must read the record count afresh.
    EXPECT_EQ(setupCalls, 2);
}

TEST_F(EntityTest, ServerOnlyPoolOverflowIsFatal)
{
    // Starts from an empty pool, so that exactly MAX_SERVER_ENTITIES records fit and the one after
    // them fails.
    InitServerEntities();
    for (int i = 0; i < MAX_SERVER_ENTITIES; i++)
        GetFreeServerEntity();
    EXPECT_EQ(ExpectFatal([] { GetFreeServerEntity(); }),
              "GetFreeServerEntity: Cannot allocate server entity");
}

} // namespace
