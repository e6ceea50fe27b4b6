// The server console's words the server module answers, one row per word: the module's
// dispatch (g_svcmds.cpp) builds its tables from these rows and the stand-in host lists
// the same rows (cmdlist), so a word is listed as soon as it is answered.
//
// Each list takes a macro ROW(word, function) or WORD(word); a user that only wants the
// words ignores the functions, which are then never named.
#pragma once

// the plain words, tried before the bot words
#define G_CONSOLE_ROWS_BEFORE_BOTS(ROW)                                                            \
    ROW("entitylist", Svcmd_EntityList_f)                                                          \
    ROW("forceteam", Svcmd_ForceTeam_f)                                                            \
    ROW("game_memory", Svcmd_GameMem_f)

// the words tried after the bot words
#define G_CONSOLE_ROWS_AFTER_BOTS(ROW)                                                             \
    ROW("addip", Svcmd_AddIP_f)                                                                    \
    ROW("removeip", Svcmd_RemoveIP_f)                                                              \
    ROW("listip", Svcmd_ListIP_f)                                                                  \
    ROW("listmaxlivesip", PrintMaxLivesGUID)                                                       \
    ROW("start_match", Svcmd_StartMatch_f)                                                         \
    ROW("reset_match", Svcmd_ResetMatchConsole_f)                                                  \
    ROW("swap_teams", Svcmd_SwapTeams_f)                                                           \
    ROW("shuffle_teams", Svcmd_ShuffleTeams_f)                                                     \
    ROW("makeReferee", G_MakeReferee)                                                              \
    ROW("removeReferee", G_RemoveReferee)                                                          \
    ROW("ban", G_PlayerBan)                                                                        \
    ROW("campaign", Svcmd_Campaign_f)                                                              \
    ROW("listcampaigns", Svcmd_ListCampaigns_f)                                                    \
    ROW("spawnbot", Svcmd_SpawnBot)                                                                \
    ROW("revive", Svcmd_Revive_f)                                                                  \
    ROW("kick", Svcmd_Kick_f)                                                                      \
    ROW("clientkick", Svcmd_KickNum_f)                                                             \
    ROW("ref", Svcmd_Ref_f)

// the words the dispatch answers in branches of its own: the bot words (the library's bot,
// the built-in bots' addbot and kickbot), the dedicated console's say and the Lua host's
#define G_CONSOLE_BRANCH_WORDS(WORD)                                                               \
    WORD("bot")                                                                                    \
    WORD("addbot")                                                                                 \
    WORD("kickbot")                                                                                \
    WORD("say")                                                                                    \
    WORD("lua_restart")                                                                            \
    WORD("lua_status")
