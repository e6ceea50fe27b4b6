// The base game's script functions (see gmNDBinds.h).
#include "gmNDBinds.h"

#include "BotSubsystems.h"
#include "EngineFuncs.h"
#include "ND_Game.h"
#include "Utils.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cstdio>
#include <cstring>

namespace
{
// each value part of a joined text is converted into this many characters at
// most and appended only while it fits the whole text
const int kTextPartLength = 512;
// Counts the terminator, so a joined text has at most 2047 characters.
const int kJoinedTextLength = 2048;

// the client of the bot object the method is called on; logs and answers
// null when the bot is gone
Client* NDNativeBot(gmThread* a_thread)
{
    // Reads the object the script called the method on, so this works only inside functions
    // registered for the bot type, not in the globals.
    Client* bot = gmBotType::GetThisObject(a_thread);
    if (!bot)
        a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL object");
    return bot;
}

// Declares the variable in the calling function and returns from there, so it must stand as a
// statement of its own, before the first use of the bot.
#define ND_BOT_OR_FAIL(VAR)                                                                        \
    Client* VAR = NDNativeBot(a_thread);                                                           \
    if (!VAR)                                                                                      \
        return GM_EXCEPTION;

// an entity value, or an int taken as a client or entity number
bool NDEntityParam(gmThread* a_thread, int index, GameEntity& out)
{
    // The index is not checked here: callers test the number of parameters first.
    const gmVariable& value = a_thread->Param(index);
    if (value.IsEntity())
    {
        out = GameEntity(value.GetEntity());
        return true;
    }
    if (value.IsInt())
    {
        // The number is not tested for an entity behind it; a script's wrong number still counts
        // as a good parameter.
        out = g_EngineFuncs->EntityFromID(value.GetInt());
        return true;
    }
    // Anything else, null included, is logged with its type name, and out keeps the value it had.
    gmMachine* machine = a_thread->GetMachine();
    machine->GetLog().LogEntry("expecting param %d gameentity or int param. got %s", index,
                               machine->GetTypeName(value.m_type));
    return false;
}

// Like the bot macro it declares its variable in the caller and leaves the caller with an
// exception when the parameter does not fit.
#define ND_CHECK_ENTITY_PARAM(VAR, INDEX)                                                          \
    GameEntity VAR;                                                                                \
    if (!NDEntityParam(a_thread, (INDEX), VAR))                                                    \
        return GM_EXCEPTION;

// the parameters from `first` on as one text, each part converted within its
// limit and skipped when it no longer fits
void NDJoinParams(gmThread* a_thread, int first, char* out, size_t size)
{
    // Nothing is put between the parts: the parameters 1 and 2 give "12", so scripts must pass
    // their own spaces. The size must be at least 1, since the terminator is written even when
    // there is nothing to join.
    gmMachine* machine = a_thread->GetMachine();
    char part[kTextPartLength];
    size_t used = 0;
    out[0] = 0;
    for (int i = first; i < a_thread->GetNumParams(); ++i)
    {
        const char* text = a_thread->Param(i).AsString(machine, part, sizeof(part));
        const size_t length = text ? strlen(text) : 0;
        // Strictly less keeps a byte for the terminator: with 2040 of 2048 used, a part of 7
        // characters fits and one of 8 is left out whole. A shorter part after it may still be
        // added. As used stays below size, the unsigned subtraction cannot wrap.
        if (length < size - used)
        {
            memcpy(out + used, text, length);
            used += length;
            out[used] = 0;
        }
    }
}

void NDPushEntity(gmThread* a_thread, GameEntity entity)
{
    gmVariable value;
    value.SetEntity(entity.AsInt());
    a_thread->Push(value);
}

// ---- globals ------------------------------------------------------------------

// a script's text for a log line: cut short, control characters shown as '?'
void NDPrintableName(const char* text, char* out, size_t size)
{
    size_t n = 0;
    // Stops one short of the size to leave room for the terminator. The cast keeps bytes from 0x80
    // up from counting as negative and so as control characters; they pass unchanged.
    for (; text[n] && n + 1 < size; ++n)
        out[n] = static_cast<unsigned char>(text[n]) < 0x20 || text[n] == 0x7f ? '?' : text[n];
    out[n] = '\0';
}

int gmfNDGetGameType(gmThread* a_thread)
{
    a_thread->PushInt(InterfaceFuncs::GetGameType());
    return GM_OK;
}

int gmfNDSetCvar(gmThread* a_thread)
{
    // The first parameter is the name, and all that follow make up the value, so there is no upper
    // limit to the count.
    if (a_thread->GetNumParams() < 2)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Expected 2+ parameters");
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    char part[kTextPartLength];
    char name[kJoinedTextLength] = "";
    const char* nameText = a_thread->Param(0).AsString(machine, part, sizeof(part));
    // A name that does not fit is not cut short, which could turn it into the name of another
    // cvar; the text stays empty instead.
    if (nameText && strlen(nameText) < sizeof(name))
        snprintf(name, sizeof(name), "%s", nameText);
    // Tests the same copy that is set below, and comes before the value is joined, so a refused
    // name changes nothing.
    if (!ND_Game::IsScriptCvar(name))
    {
        machine->GetLog().LogEntry("SetCvar: only the bot library's own cvars may be set");
        return GM_EXCEPTION;
    }
    char value[kJoinedTextLength];
    // The join converts into a buffer of its own, and the name was copied out before, so neither
    // text disturbs the other.
    NDJoinParams(a_thread, 1, value, sizeof(value));
    InterfaceFuncs::SetCvar(name, value);
    a_thread->PushInt(1);
    return GM_OK;
}

int gmfNDGetCvar(gmThread* a_thread)
{
    if (a_thread->GetNumParams() < 1)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Expected 1 parameter");
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    char part[kTextPartLength];
    const char* name = a_thread->Param(0).AsString(machine, part, sizeof(part));
    // The message carries the name as text that may lie in the local buffer above, so that buffer
    // has to last until the answer is in.
    ND_CvarGet data = {name ? name : "", 0};
    const obResult answer = InterfaceFuncs::InterfaceMsg(
        MessageHelper(ND_MSG_GETCVAR, &data, sizeof(data)), GameEntity());
    // a server without the message answers 0, as the library's own reads do
    if (answer == InvalidParameter)
    {
        // Has room for 63 characters of the name, which comes from the script and is made
        // printable before it reaches the log.
        char shown[64];
        NDPrintableName(data.m_Cvar, shown, sizeof(shown));
        machine->GetLog().LogEntry("GetCvar: the server does not let bot scripts read %s", shown);
        return GM_EXCEPTION;
    }
    a_thread->PushInt(answer == Success ? data.m_Value : 0);
    return GM_OK;
}

int gmfNDIsWaitingForMedic(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(entity, 0);
    // Compared with True, so an answer of any other value counts as not waiting.
    a_thread->PushInt(InterfaceFuncs::IsWaitingForMedic(entity) == True ? 1 : 0);
    return GM_OK;
}

int gmfNDGetCabinetData(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    ND_CHECK_ENTITY_PARAM(entity, 0);
    GM_CHECK_TABLE_PARAM(table, 1);
    gmMachine* machine = a_thread->GetMachine();
    // Filling the table allocates strings for the keys; the collector stays off until the function
    // returns.
    DisableGCInScope gcOff(machine);
    ND_CabinetData data = {0, 0, 0};
    // Without cabinet data the script's table is left as it was and nothing is pushed, so the call
    // gives null instead of 1.
    if (!InterfaceFuncs::GetCabinetData(entity, data))
        return GM_OK;
    table->Set(machine, "CurrentAmount", gmVariable(data.m_CurrentAmount));
    table->Set(machine, "MaxAmount", gmVariable(data.m_MaxAmount));
    table->Set(machine, "Rate", gmVariable(data.m_Rate));
    a_thread->PushInt(1);
    return GM_OK;
}

// ---- bot methods ------------------------------------------------------------------

int gmfNDChangePrimaryWeapon(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(weapon, 0);
    // the selection turns the id into the server's number
    a_thread->PushInt(InterfaceFuncs::SelectPrimaryWeapon(bot, static_cast<ND_Weapon>(weapon)) ? 1
                                                                                               : 0);
    return GM_OK;
}

int gmfNDChangeSecondaryWeapon(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(weapon, 0);
    // Pushes 1 or 0 for whether the selection succeeded, so a script can try another weapon.
    a_thread->PushInt(
        InterfaceFuncs::SelectSecondaryWeapon(bot, static_cast<ND_Weapon>(weapon)) ? 1 : 0);
    return GM_OK;
}

int gmfNDGetReinforceTime(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    a_thread->PushFloat(InterfaceFuncs::GetReinforceTime(bot));
    return GM_OK;
}

int gmfNDGetCursorHint(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    // Both start at 0, so the table gets defined values even if the call fills in neither. The
    // function itself returns null; the answer is in the table.
    int type = 0, value = 0;
    InterfaceFuncs::GetCurrentCursorHint(bot, type, value);
    gmMachine* machine = a_thread->GetMachine();
    table->Set(machine, "type", gmVariable(type));
    table->Set(machine, "value", gmVariable(value));
    return GM_OK;
}

int gmfNDChangeSpawnPoint(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(spawnPoint, 0);
    InterfaceFuncs::ChangeSpawnPoint(bot, spawnPoint);
    return GM_OK;
}

// the fireteam answer with every slot preset to none
bool NDFireTeamInfo(Client* bot, ND_FireTeamInfo& info)
{
    // The presets matter to the callers: a slot the call does not fill must read as empty, not as
    // leftover stack data.
    info.m_InFireTeam = False;
    info.m_Leader = GameEntity();
    for (GameEntity& member : info.m_Members)
        member = GameEntity();
    info.m_FireTeamNum = 0;
    return InterfaceFuncs::FireTeamGetInfo(bot, info);
}

int gmfNDIsInFireTeam(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    ND_FireTeamInfo info;
    // Needs both a successful query and a True in the answer; a failed query reads as not being in
    // a fireteam.
    a_thread->PushInt(NDFireTeamInfo(bot, info) && info.m_InFireTeam == True ? 1 : 0);
    return GM_OK;
}

int gmfNDFireteamCreate(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    InterfaceFuncs::FireTeamCreate(bot);
    return GM_OK;
}

int gmfNDFireteamDisband(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    InterfaceFuncs::FireTeamDisband(bot);
    return GM_OK;
}

int gmfNDFireTeamLeave(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    InterfaceFuncs::FireTeamLeave(bot);
    return GM_OK;
}

int gmfNDFireTeamInvite(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(target, 0);
    InterfaceFuncs::FireTeamInvite(bot, target);
    return GM_OK;
}

int gmfNDFireTeamApply(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(fireTeam, 0);
    InterfaceFuncs::FireTeamApply(bot, fireTeam);
    return GM_OK;
}

int gmfNDFireTeamWarn(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(target, 0);
    InterfaceFuncs::FireTeamWarn(bot, target);
    return GM_OK;
}

int gmfNDFireTeamKick(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(target, 0);
    InterfaceFuncs::FireTeamKick(bot, target);
    return GM_OK;
}

int gmfNDFireTeamPropose(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(target, 0);
    InterfaceFuncs::FireTeamPropose(bot, target);
    return GM_OK;
}

int gmfNDFireTeamGetInfo(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    ND_FireTeamInfo info;
    // Outside a fireteam the script gets null, not an empty table, and has to test for it before
    // reading a field.
    if (!NDFireTeamInfo(bot, info) || info.m_InFireTeam != True)
        return GM_OK;
    gmMachine* machine = a_thread->GetMachine();
    // Must come before the allocations: until the result is pushed, no script value refers to the
    // two new tables, and a collection could free them.
    DisableGCInScope gcOff(machine);
    gmTableObject* result = machine->AllocTableObject();
    gmTableObject* members = machine->AllocTableObject();
    int count = 0;
    for (const GameEntity& member : info.m_Members)
    {
        // a slot holds a member when its entity number is a real one
        if ((member.AsInt() & 0xffff) >= 0x8000)
            continue;
        gmVariable value;
        value.SetEntity(member.AsInt());
        // The count rises only for members kept, so the keys run from 0 without gaps: a member, an
        // empty slot and a member get the keys 0 and 1.
        members->Set(machine, count++, value);
    }
    result->Set(machine, "Members", gmVariable(members));
    result->Set(machine, "FireTeamNum", gmVariable(info.m_FireTeamNum));
    gmVariable leader;
    leader.SetEntity(info.m_Leader.AsInt());
    result->Set(machine, "Leader", leader);
    a_thread->PushTable(result);
    return GM_OK;
}

int gmfNDVoteYes(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    bot->GameCommand("vote yes");
    return GM_OK;
}

int gmfNDVoteNo(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    bot->GameCommand("vote no");
    return GM_OK;
}

int gmfNDSayFireTeam(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    if (a_thread->GetNumParams() < 1)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Expected 1+ parameters");
        return GM_EXCEPTION;
    }
    char text[kJoinedTextLength];
    // Joins from parameter 0, since the bot is the object of the call and not one of its
    // parameters.
    NDJoinParams(a_thread, 0, text, sizeof(text));
    // the text may come from players: it must not end the quoted argument or
    // start a second command
    ND_CleanSayText(text);
    // The command adds 12 characters around the text, eleven before it and the closing quote, so
    // 16 more bytes are enough even for a full buffer.
    char command[kJoinedTextLength + 16];
    snprintf(command, sizeof(command), "say_buddy \"%s\"", text);
    bot->GameCommand(command);
    return GM_OK;
}

int gmfNDDisableBotPush(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(push, 0);
    InterfaceFuncs::DisableBotPush(bot, push);
    return GM_OK;
}

int gmfNDGetExplosiveState(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(entity, 0);
    a_thread->PushInt(InterfaceFuncs::GetExplosiveState(bot, entity));
    return GM_OK;
}

int gmfNDGetConstructableState(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(entity, 0);
    a_thread->PushInt(InterfaceFuncs::GetConstructableState(bot, entity));
    return GM_OK;
}

int gmfNDGetDestroyableState(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(entity, 0);
    a_thread->PushInt(InterfaceFuncs::IsDestroyable(bot, entity));
    return GM_OK;
}

int gmfNDGetMG42Info(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    // Has no presets, so its fields may be read only after the query has succeeded.
    ND_MG42Info info;
    if (!InterfaceFuncs::GetMg42Properties(bot, info))
        return GM_OK;
    table->Set(machine, "CenterFacing",
               gmVariable(info.m_CenterFacing[0], info.m_CenterFacing[1], info.m_CenterFacing[2]));
    table->Set(machine, "MinHorizontal", gmVariable(info.m_MinHorizontalArc));
    table->Set(machine, "MaxHorizontal", gmVariable(info.m_MaxHorizontalArc));
    table->Set(machine, "MinVertical", gmVariable(info.m_MinVerticalArc));
    table->Set(machine, "MaxVertical", gmVariable(info.m_MaxVerticalArc));
    a_thread->PushInt(1);
    return GM_OK;
}

int gmfNDGetMountedPlayerOnMG42(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(gun, 0);
    const GameEntity gunner = InterfaceFuncs::GetMountedPlayerOnMG42(bot, gun);
    // An unmanned gun pushes nothing, so the script sees null rather than an invalid entity.
    if (gunner.IsValid())
        NDPushEntity(a_thread, gunner);
    return GM_OK;
}

int gmfNDIsMG42Repairable(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    GM_CHECK_NUM_PARAMS(1);
    ND_CHECK_ENTITY_PARAM(gun, 0);
    a_thread->PushInt(InterfaceFuncs::IsMountableGunRepairable(bot, gun) ? 1 : 0);
    return GM_OK;
}

int gmfNDTeamLandminesAvailable(gmThread* a_thread)
{
    ND_BOT_OR_FAIL(bot);
    int current = 0, most = 0;
    InterfaceFuncs::NumTeamMines(bot, current, most);
    // The mines still free to the team: with a limit of 10 and 4 counted the script gets 6. The
    // subtraction is done in a wider type, so it cannot overflow before the result is brought back
    // to an int.
    a_thread->PushInt(Utils::HoldToInt(static_cast<long long>(most) - current));
    return GM_OK;
}

bool NDGetBreakableDistance(Client* bot, gmThread*, gmVariable* operands)
{
    // The property is bound for the bot type as a whole, so the client's class is tested; one of
    // another class reads as 0.
    const ND_Client* ndBot = dynamic_cast<const ND_Client*>(bot);
    operands[0].SetFloat(ndBot ? ndBot->m_BreakableTargetDistance : 0.f);
    return true;
}

bool NDSetBreakableDistance(Client* bot, gmThread*, gmVariable* operands)
{
    ND_Client* ndBot = dynamic_cast<ND_Client*>(bot);
    if (!ndBot)
        return false;
    // Operand 1 is the value assigned. An int is converted, so a script may write 500 as well as
    // 500.0; other types are refused and the distance keeps its value.
    const gmVariable& value = operands[1];
    if (value.IsFloat())
        ndBot->m_BreakableTargetDistance = value.GetFloat();
    else if (value.IsInt())
        ndBot->m_BreakableTargetDistance = static_cast<float>(value.GetInt());
    else
        return false;
    return true;
}
} // namespace

// Works in place: the write position never passes the read position, so the result is no longer
// than the input and needs no second buffer. For example a"b;c becomes abc.
void ND_CleanSayText(char* text)
{
    char* out = text;
    // The limit counts the characters kept, not those read, so dropped ones use up none of the
    // 150. The buffer needs no such size if its text is shorter.
    for (const char* in = text; *in && out - text < ND_MAX_SAY_LENGTH; ++in)
    {
        // Without the unsigned type, bytes from 128 up could be negative, fall below 32 and be
        // dropped from accented text.
        const unsigned char c = static_cast<unsigned char>(*in);
        if (c < 32 || c == 127 || c == '"' || c == ';')
            continue;
        *out++ = *in;
    }
    *out = 0;
}

void gmBindNDBotLibrary(gmMachine* machine)
{
    static const gmFunctionEntry s_ExtendedBotLib[] = {
        {"GetGameType", gmfNDGetGameType, nullptr},
        {"SetCvar", gmfNDSetCvar, nullptr},
        {"GetCvar", gmfNDGetCvar, nullptr},
        {"IsWaitingForMedic", gmfNDIsWaitingForMedic, nullptr},
        {"GetCabinetData", gmfNDGetCabinetData, nullptr},
    };
    // Scripts call the methods by exactly these names, in which upper and lower case count:
    // FireteamCreate and FireteamDisband are written differently from the other FireTeam names.
    static const gmFunctionEntry s_ExtendedBotTypeLib[] = {
        {"ChangePrimaryWeapon", gmfNDChangePrimaryWeapon, nullptr},
        {"ChangeSecondaryWeapon", gmfNDChangeSecondaryWeapon, nullptr},
        {"GetReinforceTime", gmfNDGetReinforceTime, nullptr},
        {"GetCursorHint", gmfNDGetCursorHint, nullptr},
        {"ChangeSpawnPoint", gmfNDChangeSpawnPoint, nullptr},
        {"IsInFireTeam", gmfNDIsInFireTeam, nullptr},
        {"FireteamCreate", gmfNDFireteamCreate, nullptr},
        {"FireteamDisband", gmfNDFireteamDisband, nullptr},
        {"FireTeamLeave", gmfNDFireTeamLeave, nullptr},
        {"FireTeamInvite", gmfNDFireTeamInvite, nullptr},
        {"FireTeamApply", gmfNDFireTeamApply, nullptr},
        {"FireTeamWarn", gmfNDFireTeamWarn, nullptr},
        {"FireTeamKick", gmfNDFireTeamKick, nullptr},
        {"FireTeamPropose", gmfNDFireTeamPropose, nullptr},
        {"FireTeamGetInfo", gmfNDFireTeamGetInfo, nullptr},
        {"VoteYes", gmfNDVoteYes, nullptr},
        {"VoteNo", gmfNDVoteNo, nullptr},
        {"SayFireTeam", gmfNDSayFireTeam, nullptr},
        {"DisableBotPush", gmfNDDisableBotPush, nullptr},
        {"GetExplosiveState", gmfNDGetExplosiveState, nullptr},
        {"GetConstructableState", gmfNDGetConstructableState, nullptr},
        {"GetDestroyableState", gmfNDGetDestroyableState, nullptr},
        {"GetMG42Info", gmfNDGetMG42Info, nullptr},
        {"GetMountedPlayerOnMG42", gmfNDGetMountedPlayerOnMG42, nullptr},
        {"IsMG42Repairable", gmfNDIsMG42Repairable, nullptr},
        {"TeamLandminesAvailable", gmfNDTeamLandminesAvailable, nullptr},
    };
    // A method added or removed needs this number changed with it, or the build stops.
    static_assert(sizeof(s_ExtendedBotTypeLib) / sizeof(gmFunctionEntry) == 26, "bot methods");

    machine->RegisterLibrary(s_ExtendedBotLib,
                             static_cast<int>(sizeof(s_ExtendedBotLib) / sizeof(gmFunctionEntry)));
    // The bot type has to be registered with the machine before this runs; otherwise only the
    // globals are added, and the methods and the property are left out.
    if (gmBotType::m_gmType == GM_NULL)
        return;
    machine->RegisterTypeLibrary(
        gmBotType::m_gmType, s_ExtendedBotTypeLib,
        static_cast<int>(sizeof(s_ExtendedBotTypeLib) / sizeof(gmFunctionEntry)));
    // a property already bound under the name stays
    gmBotType::BindProperty("TargetBreakableDist", NDGetBreakableDistance, NDSetBreakableDistance);
}
