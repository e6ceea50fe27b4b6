// What the rest of the server calls of weapons, ballistics, damage and hit detection.
#pragma once

// Declares the calls that other server code makes into combat: pose and presentation upkeep,
// position markers, firing, missiles, mines, damage, death and the spawn functions of mounted
// guns. It holds no logic or state and includes nothing, so gentity_t, kboolean and the bg_ types
// must be declared before it. G_Damage is written here with kext_t, the type that g_combat.h names
// vkr_damageResult_t, so both declarations agree.
void G_VKRPresentationUserinfo(int clientNum, const char* userinfo);
void G_VKRPresentationConnect(int clientNum);
unsigned G_VKRPresentationChallenge(int clientNum);
void G_VKRPresentationResetClient(gentity_t* ent);
void G_VKRPresentationClear(gentity_t* ent);
void G_VKRPresentationPublish(gentity_t* ent);
void G_VKRPoseResetClient(gentity_t* ent);
void G_VKRPoseCharacterChanged(gclient_t* client);
kboolean G_VKRPoseRegisterCharacter(bg_character_t* character, const bg_characterDef_t* definition);
void* G_VKRPoseBeginCommand(gentity_t* ent);
void G_VKRPoseEndCommand(gentity_t* ent);
void G_StoreClientPosition(gentity_t* ent);
void G_ResetMarkers(gentity_t* ent);
void G_VKRResetFrameMarkers(gentity_t* ent);
void FireWeapon(gentity_t* ent);
gentity_t* weapon_grenadelauncher_fire(gentity_t* ent, int grenType);
void Weapon_Engineer(gentity_t* ent);
kboolean G_SweepForLandmines(vec3_t origin, float radius, int team);
void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                int meansOfDeath);
void body_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
              int meansOfDeath);
void G_ExplodeMines(gentity_t* ent);
void G_FadeItems(gentity_t* ent, int modType);
// An array parameter is a pointer to the language, so a vec3_t passes here as it does to
// CalcMuzzlePoint; the compiler does not check that three floats stand behind each pointer.
void CalcMuzzlePointForActivate(gentity_t* ent, vec_t* forward, vec_t* right, vec_t* up,
                                vec_t* muzzlePoint);
void G_VKRPoseAnimationAssigned(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                                int previous, int animation);
int G_LandmineSnapshotCallback(int entityNum, int clientNum);
void G_VKRPoseInit(void);
void G_VKRWeaponStatsResetAll(void);
void G_VKRPoseResetCharacters(void);
void G_VKRPoseShutdown(void);
void G_VKRHitDebugFrame(void);
void G_RunMissile(gentity_t* ent);
void G_RunFlamechunk(gentity_t* ent);
int G_CountTeamLandmines(team_t team);
void LandMineTrigger(gentity_t* trigger);
// the share of a bullet that goes on behind the target (extended precision)
kext_t G_Damage(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, vec3_t dir,
                vec3_t point, int damage, int dflags, int mod);
// This call, AddScore and CanDamage are declared in g_combat.h as well. Change both places
// together: a different parameter list would declare a second overload with no body behind it.
int G_VKRWeaponStatsRequest(gentity_t* ent);
void AddScore(gentity_t* ent, int score);
void G_RevivePlayer(gentity_t* ent, gentity_t* reviver);
kboolean CanDamage(gentity_t* targ, vec3_t origin);
void mg42_fire(gentity_t* ent);
void aagun_fire(gentity_t* ent);
void mg42_stopusing(gentity_t* self);
void AutoBuildConstruction(gentity_t* constructible);
void SP_mg42(gentity_t* ent);
void SP_aagun(gentity_t* ent);
void SP_misc_flak(gentity_t* ent);
