// What the rest of the server calls of world entities, objectives and map scripts, and
// the spawn functions they define.
#pragma once

// Returns nothing, as do the two drop calls after it, so a caller that has to know what happened
// must look at the game state afterwards.
void G_VKRReleaseObjectives(gentity_t* ent, int a, int b);
void G_VKRDropBomb(gentity_t* ent);
// G_VKRDropBomb, this call and the two manual drop calls further down share one signature, void
// with a single gentity_t*. The compiler accepts any of them in place of another, so check the
// name when editing a call site.
void G_VKRDropVip(gentity_t* ent);
void mountedmg42_fire(gentity_t* ent);
// Has the same three-entity shape as use_invisible_user, target_relay_use and G_TryDoor, so one
// function pointer type can hold any of them. All three arguments are plain gentity_t*, which
// means that swapping other and activator still compiles.
void Use_BinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator);
// use functions the bots' door checks recognise by identity
void use_invisible_user(gentity_t* ent, gentity_t* other, gentity_t* activator);
// Recognition by identity compares function addresses. An entity whose use function is a wrapper
// around this one would not match, even if the wrapper did nothing but forward the call. Keep this
// function, and use_invisible_user, assigned directly.
void target_relay_use(gentity_t* self, gentity_t* other, gentity_t* activator);
// Takes no entity, unlike the other script calls here, so it works for the level as a whole. It
// returns nothing, so the caller gets no direct sign of whether a script was found.
void G_Script_ScriptLoad(void);
// Like G_LinkDamageParents, this takes no arguments and so has to find the entities it links by
// itself. The entities to be linked must therefore exist before the call.
void G_LinkDebris(void);
// the chairs' and lamp's sounds are 0 again until the new level's props register them
void Props_ResetLevelSounds(void);
void G_LinkDamageParents(void);
// The int result sets this apart from G_Script_ScriptEvent and G_Script_ScriptParse, which return
// void. Code that needs an answer from the script system about an entity can get one directly only
// here.
int G_Script_ScriptRun(gentity_t* ent);
// Both strings are const, so literals can be passed. The event name and its parameters travel as
// two separate arguments and should not be joined into one string by the caller. Swapping them
// compiles, because both have the same type.
void G_Script_ScriptEvent(gentity_t* ent, const char* eventStr, const char* params);
void G_Script_ScriptParse(gentity_t* ent);
void G_RunItem(gentity_t* ent);
// Shares its signature with G_RunItem, so the compiler cannot tell whether an entity was sent to
// the right one. The caller has to choose by the kind of entity.
void G_RunMover(gentity_t* ent);
// There are two ways out of this call: the kboolean result, and an entity handed back through
// obstacle, for which the caller supplies the address of its own gentity_t* variable. The vec3_t
// parameters are arrays and so arrive as pointers to the caller's floats, not as copies. Swapping
// move and amove compiles without complaint.
kboolean G_MoverPush(gentity_t* pusher, vec3_t move, vec3_t amove, gentity_t** obstacle);
// Takes two entities where the use functions take three, so it cannot be stored in a pointer meant
// for a use function, nor the other way round.
void script_mover_blocked(gentity_t* ent, gentity_t* other);
// The item description is const and passed by pointer, so this call cannot change it through that
// parameter, and several entities can be spawned from the same description. The entity itself is
// supplied by the caller, not created and returned.
void G_SpawnItem(gentity_t* ent, const gitem_t* item);
void G_TryDoor(gentity_t* ent, gentity_t* other, gentity_t* activator);
// Returns an entity pointer, not a flag, so the caller can act on the particular entity it is
// given as well as test the result.
gentity_t* G_TestEntityPosition(gentity_t* ent);
// quantity and type are adjacent ints, so a swapped pair compiles silently. Check the order
// against this line when adding a call.
void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type);
// weapon is a plain int here, while G_CanPickupWeapon takes a weapon_t and puts it before the
// entity. weapon and count are adjacent ints too, so passing them in the wrong order gives no
// compiler error. AddMagicAmmo in g_trigger.h differs in that it takes a number of clips and no
// weapon.
int Add_Ammo(gentity_t* ent, int weapon, int count, kboolean fillClip);
// origin and angles are both vec3_t and arrive as pointers to the caller's arrays, so their order
// is not checked by the compiler and the caller's floats are not copied.
void TeleportPlayer(gentity_t* player, vec3_t origin, vec3_t angles);
void G_VKRManualDropBomb(gentity_t* ent);
void G_VKRManualDropObjective(gentity_t* ent);
// The weapon comes first and the entity second, the reverse of Add_Ammo. The two types differ, so
// a swapped call fails to compile.
kboolean G_CanPickupWeapon(weapon_t weapon, gentity_t* ent);
void RespawnItem(gentity_t* ent);
// a leaving client's throws lose their thrower, so the next holder of the slot may take them
void G_ReleaseThrownItems(int clientNum);
// explosive brushes, constructibles and invisible users (world/g_destructibles.h)
void SP_func_debris(gentity_t* ent);
// The seven spawn functions declared by name in this group appear in none of the G_SPAWN_FUNCTIONS
// lists below. Code that builds something by expanding those lists does not get them and has to
// name them itself. Moving one into a list means removing any such separate entry, or it is
// registered twice.
void SP_func_explosive(gentity_t* ent);
void SP_func_invisible_user(gentity_t* ent);
void SP_target_effect(gentity_t* ent);
// Every spawn function declared here has the form void with one gentity_t*, so they fit a single
// table of function pointers. The entity already exists when its spawn function is called; the
// function receives it and returns nothing.
void SP_func_constructible(gentity_t* ent);
void SP_func_brushmodel(gentity_t* ent);
void SP_target_explosion(gentity_t* ent);
// Each list applies the caller's macro X to one function name after another. With X(name) defined
// as "void name(gentity_t* ent);" the first entry becomes a declaration of SP_props_box_32.
// Nothing separates the entries, so X must bring its own semicolon or comma. X sees only the
// function name, so a map class name has to come from elsewhere. Every line but the last needs its
// trailing backslash, and a // comment inside a list would swallow the entries after it, because
// lines are joined before comments are removed. Users must expand each list they need.
#define G_SPAWN_FUNCTIONS_ENTITIES(X)                                                              \
    X(SP_props_box_32)                                                                             \
    X(SP_props_box_48)                                                                             \
    X(SP_props_box_64)                                                                             \
    X(SP_SmokeDust)                                                                                \
    X(SP_Dust)                                                                                     \
    X(SP_props_sparks)                                                                             \
    X(SP_props_gunsparks)                                                                          \
    X(SP_Props_Bench)                                                                              \
    X(SP_Props_Radio)                                                                              \
    X(SP_Props_Chair)                                                                              \
    X(SP_Props_ChairHiback)                                                                        \
    X(SP_Props_ChairSide)                                                                          \
    X(SP_Props_ChairChat)                                                                          \
    X(SP_Props_ChairChatArm)                                                                       \
    X(SP_Props_DamageInflictor)                                                                    \
    X(SP_Props_Locker_Tall)                                                                        \
    X(SP_Props_Desklamp)                                                                           \
    X(SP_Props_Flamebarrel)                                                                        \
    X(SP_crate_64)                                                                                 \
    X(SP_Props_Flipping_Table)                                                                     \
    X(SP_crate_32)                                                                                 \
    X(SP_Props_Crate32x64)                                                                         \
    X(SP_Props_58x112tablew)                                                                       \
    X(SP_Props_RadioSEVEN)                                                                         \
    X(SP_props_snowGenerator)                                                                      \
    X(SP_props_decoration)                                                                         \
    X(SP_props_decorBRUSH)                                                                         \
    X(SP_props_statue)                                                                             \
    X(SP_props_statueBRUSH)                                                                        \
    X(SP_skyportal)                                                                                \
    X(SP_props_footlocker)                                                                         \
    X(SP_props_flamethrower)                                                                       \
    X(SP_props_decor_Scale)
// triggers (g_trigger.cpp)
#define G_SPAWN_FUNCTIONS_TRIGGERS(X)                                                              \
    X(SP_func_timer)                                                                               \
    X(SP_trigger_always)                                                                           \
    X(SP_trigger_multiple)                                                                         \
    X(SP_trigger_push)                                                                             \
    X(SP_trigger_teleport)                                                                         \
    X(SP_trigger_hurt)                                                                             \
    X(SP_trigger_concussive_dust)                                                                  \
    X(SP_trigger_once)                                                                             \
    X(SP_trigger_aidoor)                                                                           \
    X(SP_trigger_heal)                                                                             \
    X(SP_trigger_ammo)                                                                             \
    X(SP_misc_cabinet_health)                                                                      \
    X(SP_misc_cabinet_supply)                                                                      \
    X(SP_target_push)                                                                              \
    X(SP_trigger_flagonly)                                                                         \
    X(SP_trigger_flagonly_multiple)                                                                \
    X(SP_gas)
// objective infos and objective brushes (g_objective.cpp)
#define G_SPAWN_FUNCTIONS_OBJECTIVES(X)                                                            \
    X(SP_trigger_objective_info)                                                                   \
    X(SP_func_obj_touch) X(SP_func_obj_use) X(SP_func_obj_destroy) X(SP_func_obj_item)
// marker points and the other small map entities (g_misc.cpp)
#define G_SPAWN_FUNCTIONS_MISC(X)                                                                  \
    X(SP_info_null)                                                                                \
    X(SP_info_notnull)                                                                             \
    X(SP_info_camp)                                                                                \
    X(SP_light)                                                                                    \
    X(SP_lightJunior)                                                                              \
    X(SP_misc_teleporter_dest)                                                                     \
    X(SP_misc_model)                                                                               \
    X(SP_misc_light_surface)                                                                       \
    X(SP_misc_commandmap_marker)                                                                   \
    X(SP_misc_gamemodel)                                                                           \
    X(SP_misc_portal_surface)                                                                      \
    X(SP_misc_portal_camera)                                                                       \
    X(SP_misc_vis_dummy)                                                                           \
    X(SP_misc_vis_dummy_multiple)                                                                  \
    X(SP_misc_grabber_trap)                                                                        \
    X(SP_misc_spotlight)                                                                           \
    X(SP_misc_firetrails)                                                                          \
    X(SP_shooter_rocket)                                                                           \
    X(SP_shooter_grenade)                                                                          \
    X(SP_shooter_mortar)                                                                           \
    X(SP_misc_spawner)                                                                             \
    X(SP_dlight)                                                                                   \
    X(SP_corona)                                                                                   \
    X(SP_misc_constructiblemarker)                                                                 \
    X(SP_misc_landmine)                                                                            \
    X(SP_misc_dynamite)
// the world entities built so far (g_mover*.cpp)
#define G_SPAWN_FUNCTIONS_MOVERS(X)                                                                \
    X(SP_func_plat)                                                                                \
    X(SP_func_button)                                                                              \
    X(SP_func_door)                                                                                \
    X(SP_func_static)                                                                              \
    X(SP_func_leaky)                                                                               \
    X(SP_func_rotating)                                                                            \
    X(SP_func_bobbing)                                                                             \
    X(SP_func_pendulum)                                                                            \
    X(SP_func_train)                                                                               \
    X(SP_func_train_rotating)                                                                      \
    X(SP_func_secret)                                                                              \
    X(SP_func_door_rotating)                                                                       \
    X(SP_path_corner)                                                                              \
    X(SP_path_corner_2)                                                                            \
    X(SP_info_train_spline_main)                                                                   \
    X(SP_info_limbo_camera)
// script entities, targets and alarm boxes (g_script_mover.cpp, g_target.cpp, g_alarm.cpp)
#define G_SPAWN_FUNCTIONS_SCRIPTED(X)                                                              \
    X(SP_target_give)                                                                              \
    X(SP_target_remove_powerups)                                                                   \
    X(SP_target_delay)                                                                             \
    X(SP_target_speaker)                                                                           \
    X(SP_target_print)                                                                             \
    X(SP_target_laser)                                                                             \
    X(SP_target_score)                                                                             \
    X(SP_target_teleporter)                                                                        \
    X(SP_target_relay)                                                                             \
    X(SP_target_kill)                                                                              \
    X(SP_target_position)                                                                          \
    X(SP_target_script_trigger)                                                                    \
    X(SP_target_alarm)                                                                             \
    X(SP_target_counter)                                                                           \
    X(SP_target_lock)                                                                              \
    X(SP_target_fog)                                                                               \
    X(SP_target_autosave)                                                                          \
    X(SP_target_rumble)                                                                            \
    X(SP_alarm_box)                                                                                \
    X(SP_target_smoke)                                                                             \
    X(SP_script_model_med)                                                                         \
    X(SP_script_mover)                                                                             \
    X(SP_script_multiplayer)                                                                       \
    X(SP_misc_beam)                                                                                \
    X(SP_script_camera)
