// Console words of the client module: the host hands every word it does not know itself to
// the module, which runs the first matching row of the table.
#include "cg_weapons.h"
#include "cg_world.h"

namespace
{

typedef struct
{
    const char* cmd;
    void (*function)(void);
} consoleCommand_t;

const consoleCommand_t commands[] = {
    {"generateTracemap", CG_GenerateTracemap}, {"weaplastused", CG_LastWeaponUsed_f},
    {"weapnextinbank", CG_NextWeaponInBank_f}, {"weapon", CG_Weapon_f},
    {"weaponbank", CG_WeaponBank_f},
    {"weapprevinbank", CG_PrevWeaponInBank_f},
    {"weapnext", CG_NextWeaponBar_f},
    {"weapprev", CG_PrevWeaponBar_f},
    {"weapalt", CG_AltWeapon_f},
};

} // namespace

kboolean CG_ConsoleCommand(void)
{
    if (!cg.snap)
        return kfalse;
    const char* cmd = CG_Argv(0);
    for (const consoleCommand_t& c : commands)
    {
        if (!K_stricmp(cmd, c.cmd))
        {
            c.function();
            return ktrue;
        }
    }
    return kfalse;
}
