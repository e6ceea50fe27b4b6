// Skill levels and names, rank names and sounds, fireteam names and the
// reinforcement seeds.
#include "bg_items.h"

// Turns skill points into a level and holds the tables that give skills, ranks, promotion sounds
// and fireteams their names. The tables are parallel arrays: one skill or rank index picks
// matching entries from each table of its group, so a reordering in one must be made in the others
// too. Only BG_SkillLevelForPoints computes anything; the rest is constant data read by index,
// with no bounds check here.
const int skillLevels[NUM_SKILL_LEVELS] = {0, 20, 50, 90, 140};

// Finds the highest threshold that the points reach. With 60 points the tests against 0, 20 and 50
// pass and those against 90 and 140 fail, so the level is 2. Negative points pass no test and keep
// level 0.
int BG_SkillLevelForPoints(int points)
{
    int level = 0;
    for (int i = 0; i < NUM_SKILL_LEVELS; i++)
    {
        // A score equal to the threshold already counts, so 50 points give level 2. The loop
        // doesn't stop early and the last match wins, which is right only while skillLevels
        // ascends.
        if (points >= skillLevels[i])
        {
            level = i;
        }
    }
    return level;
}

const char* const skillNames[SK_NUM_SKILLS] = {"Battle Sense", "Engineering",   "First Aid",
                                               "Signals",      "Light Weapons", "Heavy Weapons",
                                               "Covert Ops"};
// The same index must be used here and in skillNamesLine2: index 4 gives "Light" above "Weapons".
const char* const skillNamesLine1[SK_NUM_SKILLS] = {"Battle", "Engineering", "First", "Signals",
                                                    "Light",  "Heavy",       "Covert"};
const char* const skillNamesLine2[SK_NUM_SKILLS] = {"Sense",   "",        "Aid", "",
                                                    "Weapons", "Weapons", "Ops"};
// Lowest rank first. A table with fewer entries than NUM_RANKS still compiles and leaves null
// pointers at its end, so a new rank needs an entry in each rank table.
const char* const rankNames_Axis[NUM_RANKS] = {
    "Schutze", "Oberschutze", "Gefreiter",    "Feldwebel",       "Leutnant", "Hauptmann",
    "Major",   "Oberst",      "Generalmajor", "Generalleutnant", "General"};
const char* const rankNames_Allies[NUM_RANKS] = {"Private",
                                                 "Private 1st Class",
                                                 "Corporal",
                                                 "Sergeant",
                                                 "Lieutenant",
                                                 "Captain",
                                                 "Major",
                                                 "Colonel",
                                                 "Brigadier General",
                                                 "Lieutenant General",
                                                 "General"};
const char* const miniRankNames_Axis[NUM_RANKS] = {"Stz", "Otz", "Gfr", "Fwb", "Ltn", "Hpt",
                                                   "Mjr", "Obs", "BGn", "LtG", "Gen"};
const char* const miniRankNames_Allies[NUM_RANKS] = {"Pvt", "PFC", "Cpl", "Sgt", "Lt", "Cpt",
                                                     "Maj", "Cnl", "GMj", "GLt", "Gen"};
// Indexed by the rank just reached: index 4 is "Leutnant" in rankNames_Axis and the lieutenant
// sound here.
const char* const rankSoundNames_Axis[NUM_RANKS] = {"",
                                                    "axis_hq_promo_private",
                                                    "axis_hq_promo_corporal",
                                                    "axis_hq_promo_sergeant",
                                                    "axis_hq_promo_lieutenant",
                                                    "axis_hq_promo_captain",
                                                    "axis_hq_promo_major",
                                                    "axis_hq_promo_colonel",
                                                    "axis_hq_promo_general_major",
                                                    "axis_hq_promo_general_lieutenant",
                                                    "axis_hq_promo_general"};
const char* const rankSoundNames_Allies[NUM_RANKS] = {"",
                                                      "allies_hq_promo_private",
                                                      "allies_hq_promo_corporal",
                                                      "allies_hq_promo_sergeant",
                                                      "allies_hq_promo_lieutenant",
                                                      "allies_hq_promo_captain",
                                                      "allies_hq_promo_major",
                                                      "allies_hq_promo_colonel",
                                                      "allies_hq_promo_general_brigadier",
                                                      "allies_hq_promo_general_lieutenant",
                                                      "allies_hq_promo_general"};
const char* const bg_fireteamNames[6] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

// the same in every module; the match code encodes reinforcement times with them
const int aReinfSeeds[8] = {11, 3, 13, 7, 2, 5, 1, 17};
