// What a player sees and hears of each action, through the real server and client modules in
// one process: the player himself and a team mate beside him, each action once, with every
// snapshot on time, one lost and one late. The client's event log (cg_debugEvents) and the
// sounds it starts are counted per action and compared with what the action makes once.
#include "client_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bg_public.h"
#include "bg_pmove_weapon.h"
#include "host_loopback.h"

namespace clienttest
{
namespace eventfamily
{

// a floor under an open sky, two spots side by side facing east, a health cabinet's volume a
// few steps ahead of them (one touch fills a player up), the intermission point; far east a
// door of sound type 1 that rises when touched and a wooden breakable of 1 health; south-east
// the volume of an objective of the other side ("the depot"), nothing behind it; far west a
// plat sunk 64 units, its top level with the floor; an office chair and a desk lamp beside the
// dynamite's spot
const char* const kFamilyMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 200 25"
"angle" "0"
}
{
"classname" "trigger_heal"
"healrate" "100"
box ( -370 -400 0 ) ( -150 600 96 )
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
{
"classname" "func_door"
"type" "1"
"angle" "-1"
"spawnflags" "8"
box ( 1000 -1100 0 ) ( 1016 -1000 120 )
}
{
"classname" "func_explosive"
"health" "1"
"type" "wood"
box ( 1000 600 0 ) ( 1016 700 96 )
}
{
"classname" "trigger_objective_info"
"spawnflags" "2"
"track" "the depot"
box ( 300 -400 0 ) ( 500 -200 96 )
}
{
"classname" "props_chair"
"origin" "560 380 0"
"angle" "0"
}
{
"classname" "props_desklamp"
"origin" "560 330 0"
"angle" "0"
}
{
"classname" "func_plat"
"height" "64"
box ( -1064 -64 56 ) ( -936 64 64 )
}
)";

const int kSpawnWeapon = 33;    // the rifleman's sub-machine gun
const int kFollowFlag = 0x1000; // the player state's pm_flags bit of a following spectator
const int kKnife = 1;
const int kPistol = 39;
const int kShotgun = 48;
const int kFlashGrenade = 4; // the rifleman's own grenade, one in the clip

enum Network
{
    kOnTime,
    kOneLost, // the snapshot of the frame after the action never arrives
    kOneLate, // that snapshot arrives two client frames late
};

enum Actor
{
    kSelf,     // the player of the client counted
    kWatched,  // his team mate, seen by that client
    kFollowed, // his team mate, followed by that client as a spectator (the last rows)
};

enum Action
{
    kFire, // one pull of the trigger
    kJump,
    kDeath, // the "kill" command
    kRevive,
    kCabinet, // a few steps forward into the health cabinet's volume, revived at half health
    kReload,  // the reload button with a clip one round short
    kSwitch,  // a change to the row's weapon
    kFall,    // put 164 units above the floor, straight down
    kVoice,   // the "vsay_team Contact" command
    kBank,    // the client's "weaponbank 3" (the knife), then one pull of the trigger
    kThrow,   // the row's grenade cooked a second, thrown, and left to its fuse
    kRun,     // forward at a run for 45 frames, from standing still
    kRejoin,  // to the spectators and back to the team
};

// what the client started for one action
struct Counts
{
    int fireEvents = 0;    // EV_FIRE_WEAPON and its last-shot form: muzzle flash and impact
    int fireSounds = 0;    // the animation script's rifle shot (a sound script of two files)
    int generalSounds = 0; // EV_GENERAL_SOUND on the actor
    int jumps = 0;
    int deathSounds = 0; // EV_DEATH1..3
    int streamStops = 0; // EV_STOPSTREAMINGSOUND
    int obituaries = 0;
    int reviveSounds = 0; // "sound/misc/vo_revive.wav" started
    int pickups = 0;      // EV_ITEM_PICKUP: the pickup message for the player himself
    int flashSounds = 0;  // the weapon's own fire sound ("sound/weapons/<weapon>/fire.wav")
    int impacts = 0;      // bullet hits and the shotgun's spread, whoever carries them
    int weaponChanges = 0;
    int reloads = 0; // EV_FILL_CLIP and the weapon's reload sound
    int reloadSounds = 0;
    int hurtingFalls = 0;   // EV_FALL_DMG_15
    int otherLandings = 0;  // EV_FALL_SHORT, EV_FALL_NDIE and the other damaging falls
    int voiceSounds = 0;    // "sound/chat/..." started
    int voiceLines = 0;     // the voice chat's text printed
    int explosions = 0;     // EV_MISSILE_MISS and EV_MISSILE_HIT, whoever carries them
    int blasts = 0;         // "sound/weapons/grenade/flashbang_expl.wav" started
    int primes = 0;         // EV_VKR_GRENADE_PRIME
    int footsteps = 0;      // EV_FOOTSTEP and its walk and sprint forms on the actor
    int footstepSounds = 0; // "sound/player/footsteps/<kind><n>.wav" started, whoever steps
    int popups = 0;         // team popups printed ("... has joined the ...")
};

struct Row
{
    Actor actor;
    Action action;
    Counts expected;
    const char* what;
    int weapon = 0; // the weapon in hand for the action; 0 the one the player spawned with
};

Counts fire()
{
    Counts c;
    c.fireEvents = 1;
    c.fireSounds = 1;
    // the script's shot is an event of the movement: the player's own client plays it from
    // his player state's events, the others from his entity
    c.generalSounds = 1;
    c.flashSounds = 1;
    c.impacts = 1;
    return c;
}

// a team mate's shot with a weapon of his: the script's shot from his entity unless a pistol
Counts weaponShot(kboolean scriptShot, bool hitsTheWall)
{
    Counts c;
    c.fireEvents = 1;
    c.fireSounds = scriptShot ? 1 : 0;
    c.generalSounds = scriptShot ? 1 : 0;
    c.flashSounds = 1;
    c.impacts = hitsTheWall ? 1 : 0;
    return c;
}

Counts weaponChange()
{
    Counts c;
    c.weaponChanges = 1;
    return c;
}

Counts reload()
{
    Counts c;
    c.reloads = 1;
    c.reloadSounds = 1;
    return c;
}

// a jump lands at its take-off speed of 270: 2 × (0.8 × 270)² / 10000 = 9.33, not above 13,
// so the landing is one footstep (the larger box's 0.8; a run never left the silent bit set)
Counts jump()
{
    Counts c;
    c.jumps = 1;
    c.footsteps = 1;
    c.footstepSounds = 1;
    return c;
}

// the death cry and the cut of the weapon's streaming sound, both the server's, reach the
// player himself and the others alike
Counts death()
{
    Counts c;
    c.deathSounds = 1;
    c.obituaries = 1;
    c.streamStops = 1;
    return c;
}

// the player is killed first: his death as above, then the revive sound once
Counts revive()
{
    Counts c = death();
    c.generalSounds = 1;
    c.reviveSounds = 1;
    return c;
}

// the toucher of a cabinet that heals only him gets one pickup event a second; his walk in
// (9 frames: the bob cycle at most 9 × 7 = 63, short of 64) makes no step, his walk out (14
// frames from standing: between 70 and 98) one (see run() below)
Counts cabinet()
{
    Counts c;
    c.pickups = 1;
    c.footsteps = 1;
    c.footstepSounds = 1;
    return c;
}

// A fall of h units under gravity 1000 lands at v² = 2000 h; the larger box scales v by 0.8
// and the landing's measure is 2 × (0.8 v)² / 10000 = 0.0256 h: 164 units give 41.98, above
// 40 and not above 44, one EV_FALL_DMG_15 (15 damage, no death)
Counts fall()
{
    Counts c;
    c.hurtingFalls = 1;
    return c;
}

// a voice chat to the team: one sound and one line for every team mate, the speaker too
Counts voice()
{
    Counts c;
    c.voiceSounds = 1;
    c.voiceLines = 1;
    return c;
}

// the client's own switch to its knife, then the knife's stab at the air: one change, the
// shot as the team mate's knife
Counts bankAndKnife()
{
    Counts c = weaponShot(ktrue, false);
    c.weaponChanges = 1;
    return c;
}

// a grenade cooked and thrown: one prime, one throw with the weapon's fire sound, no script
// shot (the throw's fire animation plays after the release, and the script's shot wants the
// attack button held); its explosion one event and one blast sound (no far sound this near);
// its bounces depend on the ground and are not counted
Counts grenade()
{
    Counts c;
    c.primes = 1;
    c.fireEvents = 1;
    c.flashSounds = 1;
    c.explosions = 1;
    c.blasts = 1;
    return c;
}

// A run from standing still: each 16 ms command moves the bob cycle on by bobmove × 16
// truncated, 5 at a run (0.36) or 7 above a speed of 220 (0.45), and a step sounds where the
// cycle passes 64 or 192 (a half-cycle crossing), one footstep event and one footstep sound.
// 45 frames bring it to between 225 and 315 whatever the speed of each frame: past 64 and
// 192, short of 320, two steps.
Counts run()
{
    Counts c;
    c.footsteps = 2;
    c.footstepSounds = 2;
    return c;
}

// A team change is announced to all as a popup: one for the spectators, one for the way
// back. Leaving the team kills the player first: one obituary for all; his death reaches
// himself (the server's events of that frame), but his entity is a spectator's from that
// frame on and is no longer sent, so a watcher hears none of it.
Counts rejoin(bool watched)
{
    Counts c = watched ? Counts() : death();
    c.obituaries = 1;
    c.popups = 2;
    return c;
}

// the player's own grenade: its choice through his client's weapon bank is one change, and
// the throw that empties its clip makes his client change away from it, a second one
Counts ownGrenade()
{
    Counts c = grenade();
    c.weaponChanges = 2;
    return c;
}

// Worked out from the movement, the death and revive code and the client's event table:
// one trigger pull fires one round and plays the script's rifle shot once; a jump raises one
// jump event; a death one death sound and one obituary; a revive one revive sound.
const Row kRows[] = {
    // the team mate's weapons, each in his hand: the knife (a script shot too: the script's
    // rifle shot plays for every weapon but the pistols), the pistol (no script sound), the
    // shotgun (one shotgun event for all its pellets)
    {kWatched, kFire, weaponShot(ktrue, false), "team mate's knife", kKnife},
    {kWatched, kFire, weaponShot(kfalse, true), "team mate's pistol", kPistol},
    {kWatched, kFire, weaponShot(ktrue, true), "team mate's shotgun", kShotgun},
    {kWatched, kSwitch, weaponChange(), "team mate's weapon switch", kPistol},
    {kSelf, kFire, fire(), "own shot"},
    {kWatched, kFire, fire(), "team mate's shot", kSpawnWeapon},
    // a reload runs a good two seconds: the rows after it do not need the weapon
    {kSelf, kReload, reload(), "own reload", kSpawnWeapon},
    {kSelf, kJump, jump(), "own jump"},
    {kWatched, kJump, jump(), "team mate's jump"},
    // revived after a life of several events, then killed for good
    {kSelf, kRevive, revive(), "own revive"},
    // a revive makes no step: the revived player is held where he lay (see the phase test)
    {kWatched, kRevive, revive(), "team mate's revive"},
    {kSelf, kCabinet, cabinet(), "own cabinet"},
    {kWatched, kCabinet, cabinet(), "team mate's cabinet"},
    {kSelf, kDeath, death(), "own death"},
    {kWatched, kDeath, death(), "team mate's death"},
    // a spectator following the team mate sees his player state: his movement's events, the
    // script's shot and the server's events come once through it, the impact through its own
    // entity; a follower gets every event a watcher gets
    {kFollowed, kFire, fire(), "followed team mate's shot", kSpawnWeapon},
    {kFollowed, kJump, jump(), "followed team mate's jump"},
    {kFollowed, kDeath, death(), "followed team mate's death"},

    // back in the team beside the team mate: falls, the client's own choice of weapon, a
    // grenade and voice chats
    {kSelf, kFall, fall(), "own hurting fall"},
    {kWatched, kFall, fall(), "team mate's hurting fall"},
    // from where the falls left them, facing west
    {kSelf, kRun, run(), "own run"},
    {kWatched, kRun, run(), "team mate's run"},
    {kSelf, kBank, bankAndKnife(), "own knife through the weapon bank"},
    {kWatched, kThrow, grenade(), "team mate's grenade", kFlashGrenade},
    // the player's own grenade, chosen through his client's weapon bank: its prime and its
    // throw come from his prediction, the explosion from the grenade's entity
    {kSelf, kThrow, ownGrenade(), "own grenade", kFlashGrenade},
    {kSelf, kVoice, voice(), "own voice chat"},
    {kWatched, kVoice, voice(), "team mate's voice chat"},
    // the last rows: a team change, the team mate's first (the player waits for him)
    {kWatched, kRejoin, rejoin(true), "team mate's team change"},
    {kSelf, kRejoin, rejoin(false), "own team change"},
};

void writeFamilyFile(const std::string& path, const char* text)
{
    std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(path) << text;
}

class EventFamilyTest : public ::testing::TestWithParam<Network>
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvr_family_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        server.setOutput(quiet, nullptr);
        client.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        for (const char* side : {"/server", "/client"})
            writeFamilyFile(home + side + "/maps/kv_family.map", kFamilyMap);
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        ASSERT_TRUE(client.loadModule(CESTRA_FILE));
        server.executeCommand("set sv_official 0");
        server.executeCommand("set g_lms_teamForceBalance 0"); // two on one side
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("devmap kv_family"); // cheats: the revive command
        for (int f = 0; f < 3; f++)
            server.runFrame();
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        std::string error;
        ASSERT_TRUE(loop.connect("\\name\\Player\\rate\\25000\\snaps\\20", error)) << error;
        server.clientCommand(loop.clientNum(), "team r");
        client.cvars().set("cg_debugevents", "1", HOST_SET_MODULE);
        std::string refusal;
        mate = server.connectClient("\\name\\Mate\\rate\\25000\\snaps\\20", false, refusal,
                                    "10.0.0.2:27960");
        ASSERT_GE(mate, 0) << refusal;
        server.beginClient(mate);
        server.clientCommand(mate, "team r");
        ASSERT_TRUE(bothAlive()) << client.errorText() << loop.dropReason()
                                 << server.client(mate).dropReason;
    }
    void TearDown() override
    {
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    // One client frame: the player's command through the loopback, the mate's straight to
    // the server, as a remote client's would arrive.
    bool frame(const usercmd_t& mine, const usercmd_t& mates)
    {
        usercmd_t cmd = mates;
        cmd.serverTime = loop.time() + kFrameMsec;
        server.clientThink(mate, cmd);
        if (foe >= 0)
        {
            usercmd_t foes = foeCmd;
            foes.serverTime = cmd.serverTime;
            server.clientThink(foe, foes);
        }
        return loop.frame(kFrameMsec, mine);
    }
    bool still(int count)
    {
        usercmd_t none = {};
        for (int i = 0; i < count; i++)
            if (!frame(none, none))
                return false;
        return true;
    }
    bool alive(int clientNum)
    {
        const playerState_t* ps = server.playerState(clientNum);
        return ps && ps->pm_type == PM_NORMAL && ps->stats[STAT_HEALTH] > 0 &&
               ps->persistant[PERS_TEAM] == 1;
    }
    // a player the last row left dead is revived first (the revive holds him 2.1 s)
    bool reviveTheDead()
    {
        bool revived = false;
        for (int who : {loop.clientNum(), mate})
        {
            const playerState_t* ps = server.playerState(who);
            if (ps && ps->stats[STAT_HEALTH] <= 0)
            {
                server.executeCommand(who == mate ? "revive Mate" : "revive Player");
                revived = true;
            }
        }
        return !revived || still(150);
    }
    bool following()
    {
        const playerState_t* ps = server.playerState(loop.clientNum());
        return ps && (ps->pm_flags & kFollowFlag) && ps->clientNum == mate;
    }
    bool bothAlive()
    {
        if (!reviveTheDead())
            return false;
        for (int i = 0; i < 400; i++)
        {
            if (alive(loop.clientNum()) && alive(mate) &&
                client.callCount(CG_SETCLIENTLERPORIGIN) > 10)
                return still(60); // past the first second, when weapon changes are held
            if (!still(1))
                return false;
        }
        for (int who : {loop.clientNum(), mate})
        {
            const playerState_t* ps = server.playerState(who);
            if (ps)
                ADD_FAILURE() << who << ": pm_type " << ps->pm_type << " health "
                              << ps->stats[STAT_HEALTH] << " team " << ps->persistant[PERS_TEAM]
                              << " flags " << ps->pm_flags;
        }
        return false;
    }

    // one frame in which only the actor's command carries `cmd`
    bool actorFrame(Actor actor, const usercmd_t& cmd)
    {
        usercmd_t none = {};
        none.weapon = cmd.weapon;
        return actor == kSelf ? frame(cmd, none) : frame(none, cmd);
    }
    bool actorFrames(Actor actor, const usercmd_t& cmd, int count)
    {
        usercmd_t idle = {};
        idle.weapon = cmd.weapon;
        for (int i = 0; i < count; i++)
            if (!(actor == kSelf ? frame(cmd, idle) : frame(idle, cmd)))
                return false;
        return true;
    }

    // before the counting starts: the row's weapon in hand (full), one round short for a reload,
    // the weapon to switch from for a switch
    bool prepare(const Row& row)
    {
        int who = row.actor == kSelf ? loop.clientNum() : mate;
        if (row.actor != kFollowed && following())
        {
            // the followed team mate's death ended the round; the next round's countdown
            // would hold both still and refuse voice chats: the match goes on at once
            server.clientCommand(loop.clientNum(), "team r");
            if (!bothAlive())
                return false;
            server.cvars().set("gamestate", "0", HOST_SET_MODULE);
            if (!still(10))
                return false;
        }
        if (row.actor == kFollowed && !following())
        {
            server.clientCommand(loop.clientNum(), "team s");
            if (!still(20))
                return false;
            server.clientCommand(loop.clientNum(), "follow Mate");
            if (!still(60) || !following())
                return false;
        }
        // the team mate's weapons through the cheat; the player's own client would switch to
        // what it is given
        if (row.actor != kSelf && row.weapon)
            server.clientCommand(who, "give all");
        usercmd_t hold = {};
        hold.weapon = (byte)(row.action == kSwitch ? kSpawnWeapon : row.weapon);
        if (hold.weapon && !actorFrames(row.actor, hold, 60))
            return false;
        if (row.action == kReload)
        {
            usercmd_t shot = hold;
            shot.buttons = BUTTON_ATTACK;
            if (!actorFrame(row.actor, shot) || !actorFrames(row.actor, hold, 40))
                return false;
        }
        return still(10);
    }

    // the action, in the frame it happens; the network's mishap hits the next snapshot
    bool act(const Row& row)
    {
        Actor actor = row.actor;
        int who = actor == kSelf ? loop.clientNum() : mate;
        usercmd_t pressed = {};
        pressed.weapon = (byte)row.weapon;
        switch (row.action)
        {
        case kFire:
            pressed.buttons = BUTTON_ATTACK;
            break;
        case kReload:
            pressed.wbuttons = WBUTTON_RELOAD;
            break;
        case kSwitch:
            break;
        case kFall:
            // 164 above the standing height (24; the teleport adds 1), west of the cabinet
            server.clientCommand(who, actor == kSelf ? "setviewpos -600 0 187 180"
                                                     : "setviewpos -600 200 187 180");
            break;
        case kVoice:
            server.clientCommand(who, "vsay_team Contact");
            break;
        case kBank:
            if (!client.consoleCommand("weaponbank 3") || !still(60))
                return false;
            pressed.buttons = BUTTON_ATTACK;
            break;
        case kThrow:
            // the player's client chooses his grenade (bank 5) itself
            if (actor == kSelf && (!client.consoleCommand("weaponbank 5") || !still(60)))
                return false;
            // cooked for about a second (at least 750 ms), then let go
            pressed.buttons = BUTTON_ATTACK;
            if (!actorFrames(actor, pressed, 60))
                return false;
            pressed.buttons = 0;
            break;
        case kJump:
            pressed.upmove = 127;
            break;
        case kRun:
            // the first step falls in the 10th to 13th frame: the mishap hits its snapshot
            pressed.forwardmove = 127;
            if (!actorFrames(actor, pressed, 10))
                return false;
            mishap();
            if (!actorFrames(actor, pressed, 34))
                return false;
            break;
        case kRejoin:
            server.clientCommand(who, "team s");
            if (!still(20))
                return false;
            server.clientCommand(who, "team r");
            break;
        case kDeath:
            server.clientCommand(who, "kill");
            break;
        case kCabinet:
            // past the revive's hold, then walking
            if (!still(100))
                return false;
            pressed.forwardmove = 127;
            if (!actorFrames(actor, pressed, 9))
                return false;
            // and back out: a full player standing in the volume would keep the cabinet's
            // once-a-second touch to himself
            if (!still(20))
                return false;
            pressed.forwardmove = -127;
            if (!actorFrames(actor, pressed, 14))
                return false;
            break;
        case kRevive:
            server.clientCommand(who, "kill");
            if (!still(10))
                return false;
            server.executeCommand(actor == kSelf ? "revive Player" : "revive Mate");
            break;
        }
        mishap();
        bool ok = actorFrame(actor, pressed);
        usercmd_t after = {};
        after.weapon = pressed.weapon;
        // a grenade's fuse runs 4000 ms from the prime
        return ok && actorFrames(actor, after, row.action == kThrow ? 300 : 40);
    }

    // the network's mishap for the next snapshot
    void mishap()
    {
        if (GetParam() == kOneLost)
            loop.dropNextSnapshot();
        else if (GetParam() == kOneLate)
            loop.delayNextSnapshot(2);
    }

    // the client's events and sounds since `consoleMark` / `soundMark`, for the actor
    Counts count(int actorNum, size_t consoleMark, size_t soundMark)
    {
        Counts c;
        static const std::regex line(R"(ent:\s*(\d+)\s+event:\s*(\d+) )");
        std::string log = client.consoleText().substr(consoleMark);
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        {
            int ent = std::stoi((*it)[1]), event = std::stoi((*it)[2]);
            if (event == EV_OBITUARY)
                c.obituaries++;
            c.explosions += event == EV_MISSILE_MISS || event == EV_MISSILE_HIT;
            c.impacts += event == EV_BULLET_HIT_WALL || event == EV_BULLET_HIT_FLESH ||
                         event == EV_VKR_SHOTGUN;
            if (ent != actorNum)
                continue;
            c.fireEvents += event == EV_FIRE_WEAPON || event == EV_FIRE_WEAPONB ||
                            event == EV_FIRE_WEAPON_LASTSHOT;
            c.generalSounds += event == EV_GENERAL_SOUND;
            c.jumps += event == EV_JUMP;
            c.deathSounds += event >= EV_DEATH1 && event <= EV_DEATH3;
            c.streamStops += event == EV_STOPSTREAMINGSOUND;
            c.pickups += event == EV_ITEM_PICKUP;
            c.weaponChanges += event == EV_CHANGE_WEAPON || event == EV_CHANGE_WEAPON_2;
            c.reloads += event == EV_FILL_CLIP;
            c.primes += event == EV_VKR_GRENADE_PRIME;
            c.footsteps += event == EV_FOOTSTEP || event == EV_VKR_FOOTSTEP_WALK ||
                           event == EV_VKR_FOOTSTEP_SPRINT;
            c.hurtingFalls += event == EV_FALL_DMG_15;
            c.otherLandings += event == EV_FALL_SHORT || event == EV_FALL_NDIE ||
                               event == EV_FALL_DMG_10 || event == EV_FALL_DMG_25 ||
                               event == EV_FALL_DMG_50 || event == EV_VKR_FALL_DMG_75;
        }
        for (size_t i = soundMark; i < client.sounds().size(); i++)
        {
            const std::string name = client.soundName(client.sounds()[i].sfx);
            c.fireSounds += name.rfind("sound/weapons/rifle/rifle_fire", 0) == 0;
            c.reviveSounds += name == "sound/misc/vo_revive.wav";
            c.voiceSounds += name.rfind("sound/chat/", 0) == 0;
            c.blasts += name == "sound/weapons/grenade/flashbang_expl.wav";
            bool weaponSound = name.rfind("sound/weapons/", 0) == 0;
            c.flashSounds += weaponSound && name.size() > 9 &&
                             name.compare(name.size() - 9, 9, "/fire.wav") == 0;
            c.reloadSounds += weaponSound && name.size() > 11 &&
                              name.compare(name.size() - 11, 11, "/reload.wav") == 0;
            c.footstepSounds += name.rfind("sound/player/footsteps/", 0) == 0 &&
                                name.find("_jump.wav") == std::string::npos;
        }
        for (size_t at = log.find("has joined the"); at != std::string::npos;
             at = log.find("has joined the", at + 1))
            c.popups++;
        for (size_t at = log.find("Contact!"); at != std::string::npos;
             at = log.find("Contact!", at + 1))
            c.voiceLines++;
        return c;
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    HostLoopback loop{server, client};
    int mate = -1;
    int foe = -1;          // an enemy, driven as the team mate is, where a row needs one
    usercmd_t foeCmd = {}; // his command of each frame
};

void expectCounts(const Counts& seen, const Counts& expected)
{
    EXPECT_EQ(seen.fireEvents, expected.fireEvents) << "fire events";
    EXPECT_EQ(seen.fireSounds, expected.fireSounds) << "rifle shots heard";
    EXPECT_EQ(seen.generalSounds, expected.generalSounds) << "general sounds";
    EXPECT_EQ(seen.jumps, expected.jumps) << "jumps";
    EXPECT_EQ(seen.deathSounds, expected.deathSounds) << "death sounds";
    EXPECT_EQ(seen.streamStops, expected.streamStops) << "streaming sounds stopped";
    EXPECT_EQ(seen.obituaries, expected.obituaries) << "obituaries";
    EXPECT_EQ(seen.reviveSounds, expected.reviveSounds) << "revive sounds";
    EXPECT_EQ(seen.pickups, expected.pickups) << "pickups";
    EXPECT_EQ(seen.flashSounds, expected.flashSounds) << "weapon fire sounds";
    EXPECT_EQ(seen.impacts, expected.impacts) << "impacts";
    EXPECT_EQ(seen.weaponChanges, expected.weaponChanges) << "weapon changes";
    EXPECT_EQ(seen.reloads, expected.reloads) << "reloads";
    EXPECT_EQ(seen.reloadSounds, expected.reloadSounds) << "reload sounds";
    EXPECT_EQ(seen.hurtingFalls, expected.hurtingFalls) << "hurting falls";
    EXPECT_EQ(seen.otherLandings, expected.otherLandings) << "other landings";
    EXPECT_EQ(seen.voiceSounds, expected.voiceSounds) << "voice chat sounds";
    EXPECT_EQ(seen.voiceLines, expected.voiceLines) << "voice chat lines";
    EXPECT_EQ(seen.explosions, expected.explosions) << "explosions";
    EXPECT_EQ(seen.blasts, expected.blasts) << "explosion sounds";
    EXPECT_EQ(seen.primes, expected.primes) << "grenade primes";
    EXPECT_EQ(seen.footsteps, expected.footsteps) << "footsteps";
    EXPECT_EQ(seen.footstepSounds, expected.footstepSounds) << "footstep sounds";
    EXPECT_EQ(seen.popups, expected.popups) << "popups";
}

TEST_P(EventFamilyTest, EachActionIsSeenAndHeardOnceByThePlayerAndHisTeamMate)
{
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.what);
        int actorNum = row.actor == kSelf ? loop.clientNum() : mate;
        ASSERT_TRUE(prepare(row)) << client.errorText();
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        ASSERT_TRUE(act(row)) << client.errorText();
        expectCounts(count(actorNum, consoleMark, soundMark), row.expected);
        // the client's own choice stays with it: back to the weapon it spawned with
        if (row.action == kBank || (row.action == kThrow && row.actor == kSelf))
        {
            ASSERT_TRUE(client.consoleCommand("weaponbank 1") && still(60));
        }
        // the flash grenade's deafness fades before the next row's sounds
        if (row.action == kThrow)
        {
            ASSERT_TRUE(still(300));
        }
        // the next row starts from both players alive and standing
        if (row.actor != kFollowed)
            ASSERT_TRUE(bothAlive()) << client.errorText();
        else
            ASSERT_TRUE(still(60)) << client.errorText();
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// A revive in every phase of the server's frames against the client's. The revive's settling
// think runs from 100 ms before the level's time up to the revived player's last command, which
// leads the level's time by 0 to 48 ms here, after raising him 9 units; then he is put back
// where he lay. Under gravity 1000 the 9 units take sqrt(2 × 9 / 1000) = 134 ms, and a landing
// at speed v is a footstep once (0.8 v)² / 10000 reaches 1, from v = 125 on. So a think of
// 134 ms or more (a lead of 34 or more) landed him inside it, and one of 126 to 132 ms (a lead
// of 26 to 32) left him falling at 126 to 132 units a second onto the spot he was put back
// on, a footstep in his next command. Held where he lay, he makes no step in any phase: the
// revive is heard as its revive sound alone, one general sound.
struct RevivePhaseRow
{
    Actor actor;
    const char* what;
};

const RevivePhaseRow kRevivePhaseRows[] = {
    {kSelf, "own revive"},
    {kWatched, "team mate's revive"},
};

TEST_P(EventFamilyTest, ARevivePlaysItsSoundAloneInEveryPhase)
{
    Counts expected;
    expected.generalSounds = 1;
    expected.reviveSounds = 1;
    for (const RevivePhaseRow& row : kRevivePhaseRows)
    {
        int who = row.actor == kSelf ? loop.clientNum() : mate;
        // a round of 26 client frames (416 ms) moves the revive 16 ms on against the server's
        // 50 ms frames: 25 rounds revive once at each even lead of 0 to 48 ms
        for (int round = 0; round < 25; round++)
        {
            SCOPED_TRACE(std::string(row.what) + ", round " + std::to_string(round));
            server.clientCommand(who, "kill");
            ASSERT_TRUE(still(5)) << client.errorText();
            size_t consoleMark = client.consoleText().size();
            size_t soundMark = client.sounds().size();
            server.executeCommand(row.actor == kSelf ? "revive Player" : "revive Mate");
            mishap();
            ASSERT_TRUE(still(21)) << client.errorText();
            Counts seen = count(who, consoleMark, soundMark);
            EXPECT_EQ(seen.generalSounds, expected.generalSounds) << "general sounds";
            EXPECT_EQ(seen.reviveSounds, expected.reviveSounds) << "revive sounds";
            EXPECT_EQ(seen.footsteps, expected.footsteps) << "footsteps";
            EXPECT_EQ(seen.footstepSounds, expected.footstepSounds) << "footstep sounds";
            EXPECT_EQ(seen.otherLandings, expected.otherLandings) << "other landings";
        }
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// how often the client ran `event` on entity `ent` since `consoleMark` (0: an empty ring slot)
int eventsRun(const std::string& console, size_t consoleMark, int ent, int event)
{
    static const std::regex line(R"(ent:\s*(\d+)\s+event:\s*(\d+) )");
    std::string log = console.substr(consoleMark);
    int n = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        n += std::stoi((*it)[1]) == ent && std::stoi((*it)[2]) == event;
    return n;
}

// A round's restart between two snapshots: the restarted level's event counters start from 0
// again, below what the client saw of the last round. Neither the player's own ring nor his
// team mate's replays a slot of the last round, and the jumps both make right after the
// restart are seen once each.
TEST_P(EventFamilyTest, ARestartedRoundPlaysEachNewEventOnceAndNoOldOne)
{
    usercmd_t jump = {};
    jump.upmove = 127;
    // several events on both rings in the last round
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(frame(jump, jump) && still(40)) << client.errorText();
    size_t consoleMark = client.consoleText().size();

    server.executeCommand("map_restart 0");
    ASSERT_TRUE(alive(loop.clientNum()) && alive(mate));
    // the restarted level's clock is ahead by its settling frames: commands older than its
    // entry are not run, and no snapshot comes before the client's clock reaches it
    while (loop.time() + kFrameMsec <= server.levelTime())
        ASSERT_TRUE(still(1)) << client.errorText();
    if (GetParam() == kOneLost)
        loop.dropNextSnapshot();
    else if (GetParam() == kOneLate)
        loop.delayNextSnapshot(2);
    // the team mate jumps in the restarted level's first snapshot; the player in the next
    // frame, the one in which his client passes to that snapshot
    usercmd_t none = {};
    ASSERT_TRUE(frame(none, jump) && frame(jump, none) && still(40)) << client.errorText();

    const std::string& console = client.consoleText();
    for (int who : {loop.clientNum(), mate})
    {
        SCOPED_TRACE(who == mate ? "team mate" : "player");
        EXPECT_EQ(eventsRun(console, consoleMark, who, 0), 0) << "slots of the last round";
        EXPECT_EQ(eventsRun(console, consoleMark, who, EV_JUMP), 1) << "jumps";
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// the rows whose network mishap is their own, or none: snapshots on time
class EventFamilyOnTimeTest : public EventFamilyTest
{
};

// A spectator's state copies the one of the player he follows, events included. The team mate
// follows the player while the player is killed and revived (his death cry, the cut of his
// weapon's sound, the revive sound), then joins the team again: his new life carries none of
// the player's events into his entity's ring, so the revive is heard once and the team
// mate's entity runs no death or sound of the player's. The network plays no part: on time
// only.
TEST_P(EventFamilyOnTimeTest, ASpawnAfterFollowingCarriesNoneOfTheFollowedPlayersEvents)
{
    server.clientCommand(mate, "team s");
    ASSERT_TRUE(still(20)) << client.errorText();
    server.clientCommand(mate, "follow Player");
    ASSERT_TRUE(still(60)) << client.errorText();
    ASSERT_EQ(server.playerState(mate)->clientNum, loop.clientNum()) << "not following";
    size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
    server.clientCommand(loop.clientNum(), "kill");
    ASSERT_TRUE(still(10)) << client.errorText();
    server.executeCommand("revive Player");
    ASSERT_TRUE(still(30)) << client.errorText();
    const int ringBefore = server.entityState(mate)->eventSequence;
    server.clientCommand(mate, "team r");
    ASSERT_TRUE(still(60)) << client.errorText();
    ASSERT_TRUE(alive(mate));

    // his entity's ring, which a client that sees him all along replays
    const entityState_t* es = server.entityState(mate);
    ASSERT_TRUE(es);
    for (int seq = ringBefore; seq < es->eventSequence; seq++)
    {
        int event = es->events[seq & (MAX_EVENTS - 1)];
        EXPECT_FALSE(event == EV_GENERAL_SOUND || (event >= EV_DEATH1 && event <= EV_DEATH3) ||
                     event == EV_STOPSTREAMINGSOUND)
            << "the followed player's event " << event << " in the team mate's ring";
    }
    Counts mates = count(mate, consoleMark, soundMark);
    EXPECT_EQ(mates.reviveSounds, 1) << "revive sounds, whoever plays them";
    EXPECT_EQ(mates.generalSounds, 0) << "general sounds on the team mate";
    EXPECT_EQ(mates.deathSounds, 0) << "death cries on the team mate";
    EXPECT_EQ(mates.streamStops, 0) << "streaming sounds stopped on the team mate";
    Counts players = count(loop.clientNum(), consoleMark, soundMark);
    EXPECT_EQ(players.deathSounds, 1) << "the player's death cries";
    EXPECT_EQ(players.generalSounds, 1) << "the player's revive";
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// A revive under g_fastres 1 protects for one second only, yet every spawn's first second
// holds the weapon in hand: the team mate asking for his knife at once still holds what the
// revive gave him half a second on, and has his knife a second after that.
TEST_P(EventFamilyOnTimeTest, AFastReviveHoldsTheWeaponItsFirstSecond)
{
    server.cvars().set("g_fastres", "1", HOST_SET_CONSOLE);
    server.clientCommand(mate, "kill");
    ASSERT_TRUE(still(10)) << client.errorText();
    server.executeCommand("revive Mate");
    const playerState_t* ps = server.playerState(mate);
    ASSERT_TRUE(ps && ps->stats[STAT_HEALTH] > 0) << "not revived";
    ASSERT_LE(ps->powerups[PW_INVULNERABLE] - server.levelTime(), 1000) << "a slow revive";
    const int revivedWith = ps->weapon;
    ASSERT_NE(revivedWith, kKnife);
    usercmd_t knife = {};
    knife.weapon = kKnife;
    ASSERT_TRUE(actorFrames(kWatched, knife, 30)) << client.errorText();
    EXPECT_EQ(server.playerState(mate)->weapon, revivedWith) << "changed in the first second";
    ASSERT_TRUE(actorFrames(kWatched, knife, 60)) << client.errorText();
    EXPECT_EQ(server.playerState(mate)->weapon, kKnife) << "held past the first second";
}

// A level's first two seconds reuse a freed slot at once, but not one whose entity raised
// events: a client that missed the one snapshot without it would take a new entity there for
// the old one going on. After a restart the team mate fires at the floor ahead for 1 s,
// each round one impact (an entity of its own, freed a moment later); with each single one of
// those snapshots lost in turn, the client runs every impact once. The network's mishap is the
// row's own: on time only.
TEST_P(EventFamilyOnTimeTest, AfterARestartEachImpactIsSeenWhicheverSnapshotIsLost)
{
    const int step = server.frameMsec();
    const int frames = 1000 / step;
    for (int lost = 0; lost < frames; lost++)
    {
        SCOPED_TRACE("snapshot " + std::to_string(lost) + " lost");
        server.executeCommand("map_restart 0");
        while (loop.time() + kFrameMsec <= server.levelTime())
            ASSERT_TRUE(still(1)) << client.errorText();
        ASSERT_TRUE(alive(mate));
        const playerState_t* ps = server.playerState(mate);
        usercmd_t fire = {};
        fire.buttons = BUTTON_ATTACK;
        fire.angles[PITCH] = (short)(ANGLE2SHORT(45) - ps->delta_angles[PITCH]);
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        usercmd_t none = {};
        for (int f = 0; f < frames + 10; f++)
        {
            if (f == lost)
                loop.dropNextSnapshot();
            usercmd_t cmd = f < frames ? fire : none;
            cmd.serverTime = loop.time() + step;
            server.clientThink(mate, cmd);
            ASSERT_TRUE(loop.frame(step, none)) << client.errorText();
        }
        Counts seen = count(mate, consoleMark, soundMark);
        ASSERT_GT(seen.fireEvents, 3) << "too few rounds";
        EXPECT_EQ(seen.impacts, seen.fireEvents) << "one impact a round";
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// Prediction off (cg_nopredict 1): the client moves the player with the server's snapshots
// alone, and his own shot reaches him as the events of his player state. Worked out from the
// rifleman's gun and the animation script: the pull fires one round (one fire event, its fire
// sound and one impact on the wall ahead) and the script's "fireweapon" item plays its rifle
// shot once, as the general sound the movement adds beside the fire event; so the same counts
// as with prediction on. The team mate's shot is seen from his entity as ever.
struct PredictionRow
{
    const char* nopredict; // the client's cg_nopredict
    Row row;
};

const PredictionRow kPredictionRows[] = {
    {"1", {kSelf, kFire, fire(), "own shot, prediction off"}},
    {"1", {kWatched, kFire, fire(), "team mate's shot, prediction off", kSpawnWeapon}},
    {"0", {kSelf, kFire, fire(), "own shot, prediction on again"}},
};

TEST_P(EventFamilyTest, WithPredictionOffTheOwnShotIsStillHeardOnce)
{
    for (const PredictionRow& p : kPredictionRows)
    {
        SCOPED_TRACE(p.row.what);
        ASSERT_TRUE(client.cvars().set("cg_nopredict", p.nopredict, HOST_SET_CONSOLE));
        ASSERT_TRUE(prepare(p.row)) << client.errorText();
        int actorNum = p.row.actor == kSelf ? loop.clientNum() : mate;
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        ASSERT_TRUE(act(p.row)) << client.errorText();
        expectCounts(count(actorNum, consoleMark, soundMark), p.row.expected);
        ASSERT_TRUE(bothAlive()) << client.errorText();
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// The map's own things a player meets: their sounds and effects belong to the thing, so the
// player who sets them off and his team mate beside him count the same.
enum WorldAction
{
    kOpenDoor,  // into the door's touch volume for half a second, then back to his spot
    kBreakWood, // one shot at the breakable from a few steps west of it
    kDynamite,  // dynamite dropped 800 units east of the spots, left to its fuse from there
    kPlat,      // onto the plat's middle for a second, then back to his spot
    kObjective, // dynamite dropped in the objective's volume, left to its fuse as above
};

// what the client started for one thing the map does
struct WorldCounts
{
    int doorOpens = 0;       // "door1_open.wav": the start of the opening
    int doorOpened = 0;      // "door1_endo.wav": the end of the opening
    int doorCloses = 0;      // "door1_close.wav": the start of the closing
    int doorClosed = 0;      // "door1_endc.wav": the end of the closing
    int openingLoops = 0;    // runs of client frames looping "door1_loopo.wav"
    int closingLoops = 0;    // runs of client frames looping "door1_loopc.wav"
    int otherDoorSounds = 0; // the locked and quiet variants
    int explodes = 0;        // EV_EXPLODE, whoever carries it
    int breakSounds = 0;     // "sound/world/boardbreak.wav" started
    int fireEvents = 0;      // the actor's EV_FIRE_WEAPON and its last-shot form
    int missileBlasts = 0;   // EV_MISSILE_MISS, whoever carries it
    int shakes = 0;          // EV_SHAKE
    int dynamiteSounds = 0;  // "sound/weapons/dynamite/dynamite_expl.wav" started
    int farDynamite = 0;     // its far variant
    int platStarts = 0;      // "sound/movers/plats/pt1_strt.wav": a plat's start either way
    int platEnds = 0;        // "sound/movers/plats/pt1_end.wav": its stop at either end
    int popups = 0;          // "Planted at ..." printed
    int headquarters = 0;    // the headquarters' "dynamite planted" ("sound/chat/<side>/...")
    int teamSounds = 0;      // EV_GLOBAL_TEAM_SOUND, whoever carries it
    int alarms = 0;          // "sound/multiplayer/<side>/..._dynamite_planted.wav" heard
    int shards = 0;          // EV_SHARD, whoever carries it
    int shardEntities = 0;   // the entities that carried them
};

struct WorldRow
{
    Actor actor;
    WorldAction action;
    WorldCounts expected;
    const char* what;
};

// A touch opens the closed door: its start sound, its opening loop, and at the top its end
// sound. The toucher gone, it waits its 2 s and closes: start, closing loop, end. The door
// moves 120 - 8 units at 400 units a second, long enough for a loop of several frames.
WorldCounts doorOpenAndClose()
{
    WorldCounts c;
    c.doorOpens = 1;
    c.doorOpened = 1;
    c.doorCloses = 1;
    c.doorClosed = 1;
    c.openingLoops = 1;
    c.closingLoops = 1;
    return c;
}

// The shot (one fire event) breaks the brush: one explosion event, which plays the material's break
// sound once (no noise of its own given: one of the wood row's one variant).
WorldCounts breakWood()
{
    WorldCounts c;
    c.fireEvents = 1;
    c.explodes = 1;
    c.breakSounds = 1;
    return c;
}

// The dynamite is dropped at the planter's feet with one fire event (the last of his
// dynamite: the last-shot form); its bounces to rest depend on the ground and are not
// counted, and its 45 s fuse shows no
// sound (its weapon media give it no missile sound). It then goes off once: one explosion
// event, which plays the dynamite blast once (the far one only beyond 1200 units, and both
// players stand about 800 away, out of its 400 units of splash), and one broadcast shake.
WorldCounts dynamite()
{
    WorldCounts c;
    c.fireEvents = 1;
    c.missileBlasts = 1;
    c.shakes = 1;
    c.dynamiteSounds = 1;
    return c;
}

// The team mate's dynamite also breaks the chair and the lamp beside its spot in its frame:
// each one's shards come on a new entity of its own with one EV_SHARD, each seen once. The
// break sounds: the break's own wood for both, and the chair's material (wood) once more;
// the lamp's material is metal.
WorldCounts dynamiteBreakingFurniture()
{
    WorldCounts c = dynamite();
    c.shards = 2;
    c.shardEntities = 2;
    c.breakSounds = 3;
    return c;
}

// A touch of the plat's middle at its low end starts it up: its start sound (no loop sound
// of its own); at the top its stop sound. The rider gone, it waits its 1000 ms and goes
// down: start and stop again. 64 units at 200 units a second take 320 ms each way.
WorldCounts platUpAndDown()
{
    WorldCounts c;
    c.platStarts = 2;
    c.platEnds = 2;
    return c;
}

// Dynamite dropped at an objective of the other side, as above, and more: the drop sends one
// broadcast popup, "Planted at the depot." once with the headquarters' voice for the planter's
// side (the axis' "dynamite planted", once); and one team sound event, the alarm for the
// objective's own side only, which the player's side does not hear.
WorldCounts objectiveDynamite()
{
    WorldCounts c = dynamite();
    c.popups = 1;
    c.headquarters = 1;
    c.teamSounds = 1;
    return c;
}

const int kDynamiteWeapon = 15;
const int kFuseMsec = 45000;

const WorldRow kWorldRows[] = {
    {kSelf, kOpenDoor, doorOpenAndClose(), "door opened by the player"},
    {kWatched, kOpenDoor, doorOpenAndClose(), "door opened by the team mate"},
    {kWatched, kBreakWood, breakWood(), "breakable shot by the team mate"},
    {kSelf, kPlat, platUpAndDown(), "plat ridden by the player"},
    {kWatched, kPlat, platUpAndDown(), "plat ridden by the team mate"},
    {kWatched, kDynamite, dynamiteBreakingFurniture(), "team mate's dynamite"},
    // the last: a planted objective ends the round when the charge goes off
    {kWatched, kObjective, objectiveDynamite(), "team mate's dynamite at the objective"},
};

class EventFamilyWorldTest : public EventFamilyTest
{
  protected:
    // frames of the actor's command, each client frame's end in the sound log kept
    bool worldFrames(Actor actor, const usercmd_t& cmd, int count)
    {
        for (int i = 0; i < count; i++)
        {
            if (!actorFrame(actor, cmd))
                return false;
            frameEnds.push_back(client.sounds().size());
        }
        return true;
    }

    bool teleport(Actor actor, const char* x, const char* y)
    {
        int who = actor == kSelf ? loop.clientNum() : mate;
        server.clientCommand(who, std::string("setviewpos ") + x + " " + y + " 24 0");
        return true;
    }

    // coarse frames of a whole server frame each, for the long waits
    bool coarseFrames(int count)
    {
        usercmd_t none = {};
        none.weapon = held;
        const int step = server.frameMsec();
        for (int i = 0; i < count; i++)
        {
            usercmd_t cmd = none;
            cmd.serverTime = loop.time() + step;
            server.clientThink(mate, cmd);
            if (!loop.frame(step, none))
                return false;
            frameEnds.push_back(client.sounds().size());
        }
        return true;
    }

    bool act(const WorldRow& row)
    {
        usercmd_t idle = {};
        const char* home = row.actor == kSelf ? "0" : "200";
        switch (row.action)
        {
        case kOpenDoor:
            teleport(row.actor, "950", "-1050");
            mishap();
            // the door waits 2 s after the last touch and closes in under 0.3 s
            return worldFrames(row.actor, idle, 25) && teleport(row.actor, "-400", home) &&
                   worldFrames(row.actor, idle, 160);
        case kBreakWood:
        {
            teleport(row.actor, "900", "650");
            if (!worldFrames(row.actor, idle, 20))
                return false;
            usercmd_t shot = {};
            shot.buttons = BUTTON_ATTACK;
            mishap();
            return worldFrames(row.actor, shot, 1) && worldFrames(row.actor, idle, 40) &&
                   teleport(row.actor, "-400", home) && worldFrames(row.actor, idle, 20);
        }
        case kPlat:
            // the plat waits 1 s after its rider's last touch at the top, and each way
            // takes 320 ms
            teleport(row.actor, "-1000", "0");
            mishap();
            return worldFrames(row.actor, idle, 60) && teleport(row.actor, "-400", home) &&
                   worldFrames(row.actor, idle, 150);
        case kDynamite:
        case kObjective:
        {
            held = kDynamiteWeapon;
            idle.weapon = held;
            server.clientCommand(mate, "give all");
            if (row.action == kObjective)
                teleport(row.actor, "400", "-300");
            else
                teleport(row.actor, "400", home);
            if (!worldFrames(row.actor, idle, 60))
                return false;
            usercmd_t plant = idle;
            plant.buttons = BUTTON_ATTACK;
            const int planted = server.levelTime();
            mishap();
            if (!worldFrames(row.actor, plant, 1) || !worldFrames(row.actor, idle, 20) ||
                !teleport(row.actor, "-400", home))
                return false;
            // the blast's frame is the one after the last whole frame before the fuse ends
            while (server.levelTime() < planted + kFuseMsec - server.frameMsec())
                if (!coarseFrames(1))
                    return false;
            mishap();
            bool ok = worldFrames(row.actor, idle, 40);
            held = 0;
            return ok;
        }
        }
        return false;
    }

    // runs of client frames since `first` in which the client loops `name`
    int loopRuns(size_t first, const std::string& name)
    {
        int runs = 0;
        bool before = false;
        for (size_t f = first + 1; f < frameEnds.size(); f++)
        {
            bool now = false;
            for (size_t i = frameEnds[f - 1]; i < frameEnds[f]; i++)
            {
                const HostSoundCall& call = client.sounds()[i];
                now = now || ((call.number == CG_S_ADDLOOPINGSOUND ||
                               call.number == CG_S_ADDREALLOOPINGSOUND) &&
                              client.soundName(call.sfx) == name);
            }
            runs += now && !before;
            before = now;
        }
        return runs;
    }

    WorldCounts count(int actorNum, size_t consoleMark, size_t firstFrame)
    {
        WorldCounts c;
        static const std::regex line(R"(ent:\s*(\d+)\s+event:\s*(\d+) )");
        std::string log = client.consoleText().substr(consoleMark);
        std::map<int, int> shardsOf;
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        {
            int ent = std::stoi((*it)[1]), event = std::stoi((*it)[2]);
            c.explodes += event == EV_EXPLODE;
            c.shards += event == EV_SHARD;
            if (event == EV_SHARD)
                shardsOf[ent]++;
            c.fireEvents +=
                ent == actorNum && (event == EV_FIRE_WEAPON || event == EV_FIRE_WEAPONB ||
                                    event == EV_FIRE_WEAPON_LASTSHOT);
            c.missileBlasts += event == EV_MISSILE_MISS;
            c.shakes += event == EV_SHAKE;
            c.teamSounds += event == EV_GLOBAL_TEAM_SOUND;
        }
        c.shardEntities = (int)shardsOf.size();
        for (size_t at = log.find("Planted at"); at != std::string::npos;
             at = log.find("Planted at", at + 1))
            c.popups++;
        const std::string door = "sound/movers/doors/door1_";
        for (size_t i = frameEnds[firstFrame]; i < client.sounds().size(); i++)
        {
            const HostSoundCall& call = client.sounds()[i];
            if (call.number == CG_S_ADDLOOPINGSOUND || call.number == CG_S_ADDREALLOOPINGSOUND)
                continue;
            const std::string name = client.soundName(call.sfx);
            c.breakSounds += name == "sound/world/boardbreak.wav";
            c.dynamiteSounds += name == "sound/weapons/dynamite/dynamite_expl.wav";
            c.farDynamite += name == "sound/weapons/dynamite/dynamite_expl_far.wav";
            c.platStarts += name == "sound/movers/plats/pt1_strt.wav";
            c.platEnds += name == "sound/movers/plats/pt1_end.wav";
            c.headquarters += name == "sound/chat/axis/hq_dynamite_planted.wav" ||
                              name == "sound/chat/allies/hq_dynamite_planted.wav";
            c.alarms += name == "sound/multiplayer/axis/g-dynamite_planted.wav" ||
                        name == "sound/multiplayer/allies/a-dynamite_planted.wav";
            if (name.rfind(door, 0) != 0)
                continue;
            std::string which = name.substr(door.size());
            c.doorOpens += which == "open.wav";
            c.doorOpened += which == "endo.wav";
            c.doorCloses += which == "close.wav";
            c.doorClosed += which == "endc.wav";
            c.otherDoorSounds += which != "open.wav" && which != "endo.wav" &&
                                 which != "close.wav" && which != "endc.wav";
        }
        c.openingLoops = loopRuns(firstFrame, door + "loopo.wav");
        c.closingLoops = loopRuns(firstFrame, door + "loopc.wav");
        return c;
    }

    std::vector<size_t> frameEnds;
    byte held = 0; // the weapon the actor holds through the row
};

TEST_P(EventFamilyWorldTest, EachThingOfTheMapIsSeenAndHeardOnce)
{
    // a mover used in the level's first 4 s starts silently
    while (server.levelTime() <= 4000)
        ASSERT_TRUE(still(1)) << client.errorText();
    for (const WorldRow& row : kWorldRows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(bothAlive()) << client.errorText();
        size_t consoleMark = client.consoleText().size();
        frameEnds.push_back(client.sounds().size());
        size_t firstFrame = frameEnds.size() - 1;
        ASSERT_TRUE(act(row)) << client.errorText();
        WorldCounts seen =
            count(row.actor == kSelf ? loop.clientNum() : mate, consoleMark, firstFrame);
        const WorldCounts& expected = row.expected;
        EXPECT_EQ(seen.doorOpens, expected.doorOpens) << "door opening starts";
        EXPECT_EQ(seen.doorOpened, expected.doorOpened) << "door opening ends";
        EXPECT_EQ(seen.doorCloses, expected.doorCloses) << "door closing starts";
        EXPECT_EQ(seen.doorClosed, expected.doorClosed) << "door closing ends";
        EXPECT_EQ(seen.openingLoops, expected.openingLoops) << "door opening loops";
        EXPECT_EQ(seen.closingLoops, expected.closingLoops) << "door closing loops";
        EXPECT_EQ(seen.otherDoorSounds, expected.otherDoorSounds) << "other door sounds";
        EXPECT_EQ(seen.explodes, expected.explodes) << "explosions of breakables";
        EXPECT_EQ(seen.breakSounds, expected.breakSounds) << "break sounds";
        EXPECT_EQ(seen.fireEvents, expected.fireEvents) << "fire events";
        EXPECT_EQ(seen.missileBlasts, expected.missileBlasts) << "explosions of missiles";
        EXPECT_EQ(seen.shakes, expected.shakes) << "shakes";
        EXPECT_EQ(seen.dynamiteSounds, expected.dynamiteSounds) << "dynamite blasts heard";
        EXPECT_EQ(seen.farDynamite, expected.farDynamite) << "far dynamite blasts heard";
        EXPECT_EQ(seen.platStarts, expected.platStarts) << "plat start sounds";
        EXPECT_EQ(seen.platEnds, expected.platEnds) << "plat stop sounds";
        EXPECT_EQ(seen.popups, expected.popups) << "popups";
        EXPECT_EQ(seen.headquarters, expected.headquarters) << "headquarters' voice";
        EXPECT_EQ(seen.teamSounds, expected.teamSounds) << "team sound events";
        EXPECT_EQ(seen.alarms, expected.alarms) << "planting alarms heard";
        EXPECT_EQ(seen.shards, expected.shards) << "shard events";
        EXPECT_EQ(seen.shardEntities, expected.shardEntities) << "entities of shards";
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

std::string networkName(const ::testing::TestParamInfo<Network>& info)
{
    static const char* const names[] = {"OnTime", "OneLost", "OneLate"};
    return names[info.param];
}

// Hits: an enemy on the other side shot by the player, and shooting the player and his team
// mate. One body round from a standing shooter: the victim's one pain event, one pain sound
// (the victim's own client plays it from his health's drop, the others from his entity's
// event), one blood hit seen by all, and the shot's own fire event and fire sound once.
struct HitRow
{
    bool playerShoots; // else the enemy shoots
    bool atThePlayer;  // the enemy's target: the player, else his team mate
    const char* what;
};

const HitRow kHitRows[] = {
    {true, false, "own hit on the enemy"},
    {false, true, "enemy's hit on the player"},
    {false, false, "enemy's hit on the team mate"},
};

// what the client started for one hit
struct HitCounts
{
    int fireEvents = 0;  // on the shooter
    int flashSounds = 0; // the weapon's own fire sound
    int pains = 0;       // EV_PAIN on the victim
    int painSounds = 0;  // "*pain..." of the victim's model: no sound of its own here
    int bloodHits = 0;   // EV_BULLET_HIT_FLESH, whoever carries it
    int deaths = 0;      // EV_DEATH1..3 on anyone: one round does not kill
    int gibs = 0;        // EV_GIB_PLAYER on the victim
    int gibSounds = 0;   // "sound/player/gib.wav"
    int obituaries = 0;
    int streamStops = 0; // EV_STOPSTREAMINGSOUND on the victim
    int pickups = 0;     // EV_ITEM_PICKUP on the victim
};

// an administration module: "gib <client>" gibs a living player; "hurt <client> <amount>"
// hurts him at once, "hurtlater <client> <amount>" in the server's next frame, after the
// players' frame ends (the Lua frame comes last)
const char* const kGibModule = R"(nd.RegisterModname("gib")
local later = {}
function nd_ConsoleCommand(word)
    local who = tonumber(nd.trap_Argv(1))
    if word == "gib" then
        nd.G_AdminGib(who)
    elseif word == "hurt" then
        nd.G_Damage(who, -1, -1, tonumber(nd.trap_Argv(2)), 0, 0)
    elseif word == "hurtlater" then
        later[#later + 1] = {who, tonumber(nd.trap_Argv(2))}
    else
        return 0
    end
    return 1
end
function nd_RunFrame(levelTime)
    for _, hurt in ipairs(later) do
        nd.G_Damage(hurt[1], -1, -1, hurt[2], 0, 0)
    end
    later = {}
end
)";

const int kVoiceChannel = 3; // the channel of a player's pain and death cries
const int kBodyMiddle = 33;  // the middle of a standing player's body box, above his origin
const int kSpawnProtectionFrames = 200; // past a spawn's 3 s of protection

class EventFamilyHitTest : public EventFamilyTest
{
  protected:
    bool enemyAlive()
    {
        const playerState_t* ps = server.playerState(foe);
        return ps && ps->pm_type == PM_NORMAL && ps->stats[STAT_HEALTH] > 0 &&
               ps->persistant[PERS_TEAM] == 2;
    }
    // the enemy joins the other side, steps to a spot west of both, and is left past
    // everyone's spawn protection
    bool enemyJoins()
    {
        std::string refusal;
        foe = server.connectClient("\\name\\Foe\\rate\\25000\\snaps\\20", false, refusal,
                                   "10.0.0.3:27960");
        if (foe < 0)
            return false;
        server.beginClient(foe);
        server.clientCommand(foe, "team b");
        // one who joins a running round waits for the next: a new round at once
        if (!moduleLoads())
            return false;
        for (int i = 0; i < 100 && !enemyAlive(); i++)
            if (!still(1))
                return false;
        server.clientCommand(foe, "setviewpos -600 100 29 0");
        return still(kSpawnProtectionFrames);
    }
    // the administration module is loaded with a new round; both team mates alive
    bool moduleLoads()
    {
        writeFamilyFile(home + "/assets/gib.lua", kGibModule);
        server.cvars().set("lua_modules", "gib.lua", HOST_SET_CONSOLE);
        server.executeCommand("map_restart 0");
        while (loop.time() + kFrameMsec <= server.levelTime())
            if (!still(1))
                return false;
        for (int i = 0; i < 100 && !(alive(mate) && alive(loop.clientNum())); i++)
            if (!still(1))
                return false;
        return true;
    }

    // a command of `shooter` aimed at the middle of `target`'s body
    usercmd_t aimedAt(int shooter, int target)
    {
        const playerState_t* from = server.playerState(shooter);
        const playerState_t* to = server.playerState(target);
        usercmd_t cmd = {};
        if (!from || !to)
            return cmd;
        cmd.weapon = (byte)from->weapon;
        float dx = to->origin[0] - from->origin[0], dy = to->origin[1] - from->origin[1];
        float drop = (float)from->viewheight - (float)kBodyMiddle;
        float yaw = std::atan2(dy, dx) * 180.0f / (float)M_PI;
        float pitch = std::atan2(drop, std::sqrt(dx * dx + dy * dy)) * 180.0f / (float)M_PI;
        cmd.angles[PITCH] = (short)(ANGLE2SHORT(pitch) - from->delta_angles[PITCH]);
        cmd.angles[YAW] = (short)(ANGLE2SHORT(yaw) - from->delta_angles[YAW]);
        return cmd;
    }

    // one frame with the shooter's command, the others idle
    bool shooterFrame(bool playerShoots, const usercmd_t& cmd)
    {
        usercmd_t none = {};
        none.weapon = kSpawnWeapon;
        if (playerShoots)
            return frame(cmd, none);
        foeCmd = cmd;
        return frame(none, none);
    }

    // aimed for a moment, one pull of the trigger, the network's mishap on the next snapshot
    bool hit(const HitRow& row)
    {
        int shooter = row.playerShoots ? loop.clientNum() : foe;
        int target = row.playerShoots ? foe : row.atThePlayer ? loop.clientNum() : mate;
        usercmd_t aimed = aimedAt(shooter, target);
        for (int i = 0; i < 20; i++)
            if (!shooterFrame(row.playerShoots, aimed))
                return false;
        usercmd_t pressed = aimed;
        pressed.buttons = BUTTON_ATTACK;
        if (GetParam() == kOneLost)
            loop.dropNextSnapshot();
        else if (GetParam() == kOneLate)
            loop.delayNextSnapshot(2);
        if (!shooterFrame(row.playerShoots, pressed))
            return false;
        for (int i = 0; i < 40; i++)
            if (!shooterFrame(row.playerShoots, aimed))
                return false;
        foeCmd = usercmd_t{};
        return true;
    }

    HitCounts countHit(int shooter, int victim, size_t consoleMark, size_t soundMark)
    {
        HitCounts c;
        static const std::regex line(R"(ent:\s*(\d+)\s+event:\s*(\d+) )");
        std::string log = client.consoleText().substr(consoleMark);
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        {
            int ent = std::stoi((*it)[1]), event = std::stoi((*it)[2]);
            c.bloodHits += event == EV_BULLET_HIT_FLESH;
            c.deaths += event >= EV_DEATH1 && event <= EV_DEATH3;
            c.obituaries += event == EV_OBITUARY;
            c.gibs += ent == victim && event == EV_GIB_PLAYER;
            c.streamStops += ent == victim && event == EV_STOPSTREAMINGSOUND;
            c.pains += ent == victim && event == EV_PAIN;
            c.pickups += ent == victim && event == EV_ITEM_PICKUP;
            c.fireEvents +=
                ent == shooter && (event == EV_FIRE_WEAPON || event == EV_FIRE_WEAPONB ||
                                   event == EV_FIRE_WEAPON_LASTSHOT);
        }
        for (size_t i = soundMark; i < client.sounds().size(); i++)
        {
            const HostSoundCall& sound = client.sounds()[i];
            const std::string name = client.soundName(sound.sfx);
            c.painSounds +=
                sound.entityNum == victim && sound.channel == kVoiceChannel && sound.sfx == 0;
            c.gibSounds += name == "sound/player/gib.wav";
            c.flashSounds += name.rfind("sound/weapons/", 0) == 0 && name.size() > 9 &&
                             name.compare(name.size() - 9, 9, "/fire.wav") == 0;
        }
        return c;
    }
};

TEST_P(EventFamilyHitTest, EachHitAndGibIsSeenAndHeardOnceByAllWhoMeetIt)
{
    ASSERT_TRUE(enemyJoins()) << client.errorText();
    for (const HitRow& row : kHitRows)
    {
        SCOPED_TRACE(row.what);
        int shooter = row.playerShoots ? loop.clientNum() : foe;
        int victim = row.playerShoots ? foe : row.atThePlayer ? loop.clientNum() : mate;
        int healthBefore = server.playerState(victim)->stats[STAT_HEALTH];
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        ASSERT_TRUE(hit(row)) << client.errorText();
        ASSERT_LT(server.playerState(victim)->stats[STAT_HEALTH], healthBefore) << "missed";
        HitCounts seen = countHit(shooter, victim, consoleMark, soundMark);
        EXPECT_EQ(seen.fireEvents, 1) << "fire events";
        EXPECT_EQ(seen.flashSounds, 1) << "weapon fire sounds";
        EXPECT_EQ(seen.pains, 1) << "pain events";
        EXPECT_EQ(seen.painSounds, 1) << "pain sounds";
        EXPECT_EQ(seen.bloodHits, 1) << "blood hits";
        EXPECT_EQ(seen.deaths, 0) << "deaths";
        EXPECT_EQ(seen.obituaries, 0) << "obituaries";
        // the next row's pain sound is not held back by this one's
        ASSERT_TRUE(still(40)) << client.errorText();
    }
    // Gibs, the team mate's and then the player's own, by the administration's command: the
    // victim's death with health far below the corpse's least, so no death cry but one gib
    // event and its one sound, one obituary, and the weapon's streaming sound stopped, all
    // the server's events of one frame, reaching the victim himself as they reach a watcher
    for (bool own : {false, true})
    {
        SCOPED_TRACE(own ? "own gib" : "team mate's gib");
        if (!own)
        {
            ASSERT_TRUE(bothAlive()) << client.errorText();
        }
        int victim = own ? loop.clientNum() : mate;
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        server.executeCommand("gib " + std::to_string(victim));
        if (GetParam() == kOneLost)
            loop.dropNextSnapshot();
        else if (GetParam() == kOneLate)
            loop.delayNextSnapshot(2);
        ASSERT_TRUE(still(40)) << client.errorText();
        ASSERT_LE(server.playerState(victim)->stats[STAT_HEALTH], 0) << "not gibbed";
        HitCounts seen = countHit(-1, victim, consoleMark, soundMark);
        EXPECT_EQ(seen.gibs, 1) << "gib events";
        EXPECT_EQ(seen.gibSounds, 1) << "gib sounds";
        EXPECT_EQ(seen.obituaries, 1) << "obituaries";
        EXPECT_EQ(seen.deaths, 0) << "death cries";
        EXPECT_EQ(seen.streamStops, 1) << "streaming sounds stopped";
        EXPECT_EQ(seen.pains, 0) << "pain events";
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

// Several of the server's events for one player in one snapshot interval: a hurt (his pain at
// the frame's end) as he steps into the health cabinet (its pickup), and a pickup there just
// before a lethal hurt in the Lua frame (his death cry, the cut of his weapon's streaming
// sound and the obituary). The player's own client runs each once, as his team mate's view
// of him does, whichever single snapshot is lost or late.
struct TogetherRow
{
    bool own;   // the player himself, else his team mate
    bool death; // the pickup with a death, else a pain with the pickup
    const char* what;
};

const TogetherRow kTogetherRows[] = {
    {true, false, "own cabinet heal with a pain"},
    {false, false, "team mate's cabinet heal with a pain"},
    {false, true, "team mate's pickup with his death"},
    {true, true, "own pickup with his death"},
};

// one hurt of 30 leaves 70 health: the cabinet heals the 30 back, a pickup
HitCounts together(bool death)
{
    HitCounts c;
    c.pickups = 1;
    c.pains = death ? 0 : 1;
    c.deaths = death ? 1 : 0;
    c.obituaries = death ? 1 : 0;
    c.streamStops = death ? 1 : 0;
    return c;
}

TEST_P(EventFamilyHitTest, TheServersEventsOfOneSnapshotReachThePlayerOnceEach)
{
    ASSERT_TRUE(moduleLoads() && still(kSpawnProtectionFrames)) << client.errorText();
    for (const TogetherRow& row : kTogetherRows)
    {
        SCOPED_TRACE(row.what);
        const int who = row.own ? loop.clientNum() : mate;
        const std::string n = std::to_string(who);
        const std::string y = row.own ? "0" : "200";
        if (row.death)
        {
            // hurt a while before, his pain over
            server.executeCommand("hurt " + n + " 30");
            ASSERT_TRUE(still(60)) << client.errorText();
        }
        size_t consoleMark = client.consoleText().size(), soundMark = client.sounds().size();
        if (!row.death)
            server.executeCommand("hurt " + n + " 30");
        server.clientCommand(who, "setviewpos -250 " + y + " 24 0");
        if (row.death)
            server.executeCommand("hurtlater " + n + " 200");
        mishap();
        ASSERT_TRUE(still(40)) << client.errorText();
        HitCounts seen = countHit(-1, who, consoleMark, soundMark);
        HitCounts expected = together(row.death);
        EXPECT_EQ(seen.pickups, expected.pickups) << "pickups";
        EXPECT_EQ(seen.pains, expected.pains) << "pain events";
        EXPECT_EQ(seen.deaths, expected.deaths) << "death cries";
        EXPECT_EQ(seen.obituaries, expected.obituaries) << "obituaries";
        EXPECT_EQ(seen.streamStops, expected.streamStops) << "streaming sounds stopped";
        // out of the cabinet, its once-a-second touch free for the next row
        server.clientCommand(who, "setviewpos -400 " + y + " 24 0");
        ASSERT_TRUE(still(70)) << client.errorText();
    }
    EXPECT_TRUE(client.faults().empty()) << client.faults().front();
}

INSTANTIATE_TEST_SUITE_P(Snapshots, EventFamilyHitTest,
                         ::testing::Values(kOnTime, kOneLost, kOneLate), networkName);

INSTANTIATE_TEST_SUITE_P(Snapshots, EventFamilyTest, ::testing::Values(kOnTime, kOneLost, kOneLate),
                         networkName);
INSTANTIATE_TEST_SUITE_P(Snapshots, EventFamilyOnTimeTest, ::testing::Values(kOnTime), networkName);
INSTANTIATE_TEST_SUITE_P(Snapshots, EventFamilyWorldTest,
                         ::testing::Values(kOnTime, kOneLost, kOneLate), networkName);

} // namespace eventfamily
} // namespace clienttest
