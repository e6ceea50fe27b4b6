// The adapter that serves an engine of the older interface generation, and the
// number conversions between the two generations.
#include "EngineInterface.h"

namespace LegacyInterface
{
// Moves the mask over in groups, because the two numberings agree only in the low six bits. A
// current mask of 0x201 keeps bit 0 and moves bit 9 to bit 7, giving 0x81.
int ConvertTraceMask(int mask)
{
    // The shifts need an unsigned value: an int of -1 shifted right would usually drag copies of
    // the sign bit in from the top, while here the vacated high bits become zero.
    const obuint32 bits = static_cast<obuint32>(mask);
    obuint32 old = bits & 0x3Fu; // all .. water keep their bits
    // Two current bits share one older bit, so either of them, or both, sets bit 6. The older
    // engine cannot tell which was asked for.
    if (bits & (TR_MASK_PLAYERCLIP | TR_MASK_FLOODFILLENT))
        old |= 1u << 6;
    old |= (bits >> 9) << 7; // smoke bomb and up move down by two
    return static_cast<int>(old);
}

// Rebuilds the category word in steps: bits 0-4 stay, 5-10 move to 10-15, bit 11 moves to 17 and
// 12-24 move to 19-31, while older bits above 24 are dropped. Leaving the pickup step aside,
// 0x1021 becomes 0x1 | 0x400 | 0x80000 = 0x80401.
obint32 ConvertCategory(obint32 oldBits, int entityClass)
{
    const obuint32 old = static_cast<obuint32>(oldBits);
    obuint32 bits = old & 0x1Fu;
    bits |= ((old >> 5) & 0x3Fu) << 10;
    bits |= ((old >> 11) & 1u) << 17;
    bits |= ((old >> 12) & 0x1FFFu) << 19;
    // The current numbering splits pickups by kind, which the older bits do not record, so the
    // kind is taken from the entity class. A pickup of another class gets none of the three extra
    // bits. The test reads old, not bits, because the positions in bits have already been
    // rearranged.
    if (old & (1u << ENT_CAT_PICKUP))
    {
        if (entityClass == ENT_CLASS_GENERIC_WEAPON)
            bits |= 0x40u;
        else if (entityClass == ENT_CLASS_GENERIC_AMMO)
            bits |= 0x20u;
        else if (entityClass == ENT_CLASS_GENERIC_HEALTH)
            bits |= 0x80u;
    }
    return static_cast<obint32>(bits);
}

// Opens a gap at 44 in the older numbering and puts GEN_MSG_GETCONTROLLINGTEAM there. Thus 44
// becomes 45 and 50 becomes 51, while other ids below 44 stay as they are.
int ConvertMessageId(int id)
{
    // Moving ids from 44 upward keeps them clear of the 44 returned below, so no two current ids
    // end up with the same older number.
    if (id >= 44)
        return id + 1;
    if (id == GEN_MSG_GETCONTROLLINGTEAM)
        return 44;
    return id;
}

// Works in the opposite direction to ConvertMessageId, from older to current. Ids 4 to 47 drop by
// one, so 10 becomes 9; 48 to 53 are unchanged; from 54 on four are added, so 54 becomes 58. The
// results 47 and 54 to 57 therefore never occur.
int ConvertEventId(int id)
{
    if (id >= 4 && id <= 47)
        return id - 1;
    if (id >= 54)
        return id + 4;
    return id;
}
} // namespace LegacyInterface

int IEngineInterface71wrapper::AddBot(const MessageHelper& data)
{
    // The pointer is used without a check here and in the other forwarding methods, so base has to
    // be assigned before the wrapper receives its first call.
    return base->AddBot(data);
}

void IEngineInterface71wrapper::RemoveBot(const MessageHelper& data)
{
    base->RemoveBot(data);
}

obResult IEngineInterface71wrapper::ChangeTeam(int client, int newteam, const MessageHelper* data)
{
    return base->ChangeTeam(client, newteam, data);
}

obResult IEngineInterface71wrapper::ChangeClass(int client, int newclass, const MessageHelper* data)
{
    return base->ChangeClass(client, newclass, data);
}

void IEngineInterface71wrapper::UpdateBotInput(int client, const ClientInput& input)
{
    base->UpdateBotInput(client, input);
}

void IEngineInterface71wrapper::BotCommand(int client, const char* cmd)
{
    base->BotCommand(client, cmd);
}

obBool IEngineInterface71wrapper::IsInPVS(const float* pos, const float* target)
{
    return base->IsInPVS(pos, target);
}

obResult IEngineInterface71wrapper::TraceLine(obTraceResult& result, const float* start,
                                              const float* end, const AABB* box, int mask, int user,
                                              obBool usePvs)
{
    // The mask is the one argument that changes between the generations; the hit data is written
    // by the engine straight into the caller's result.
    return base->TraceLine(result, start, end, box, LegacyInterface::ConvertTraceMask(mask), user,
                           usePvs);
}

int IEngineInterface71wrapper::GetPointContents(const float* pos)
{
    return base->GetPointContents(pos);
}

GameEntity IEngineInterface71wrapper::GetLocalGameEntity()
{
    return base->GetLocalGameEntity();
}

GameEntity IEngineInterface71wrapper::FindEntityInSphere(const float* pos, float radius,
                                                         GameEntity pStart, int classId)
{
    // The class id goes through untranslated, so this relies on both generations numbering entity
    // classes alike. ConvertCategory depends on the same when it compares GetEntityClass with
    // current constants.
    return base->FindEntityInSphere(pos, radius, pStart, classId);
}

int IEngineInterface71wrapper::GetEntityClass(const GameEntity ent)
{
    return base->GetEntityClass(ent);
}

obResult IEngineInterface71wrapper::GetEntityCategory(const GameEntity ent, BitFlag32& category)
{
    // The engine first writes the older bits into the caller's variable, which then serves as
    // input for the conversion.
    const obResult result = base->GetEntityCategory(ent, category);
    // Only bits from a successful query are converted. A failed one leaves category as the engine
    // left it and saves the extra class lookup.
    if (result == Success)
        category.m_Flags = LegacyInterface::ConvertCategory(category.m_Flags, GetEntityClass(ent));
    return result;
}

obResult IEngineInterface71wrapper::GetEntityFlags(const GameEntity ent, BitFlag64& flags)
{
    // Unlike the categories, flag bits are handed over as they come, and so are the powerups
    // below.
    return base->GetEntityFlags(ent, flags);
}

obResult IEngineInterface71wrapper::GetEntityPowerups(const GameEntity ent, BitFlag64& powerups)
{
    return base->GetEntityPowerups(ent, powerups);
}

obResult IEngineInterface71wrapper::GetEntityEyePosition(const GameEntity ent, float* pos)
{
    return base->GetEntityEyePosition(ent, pos);
}

obResult IEngineInterface71wrapper::GetEntityBonePosition(const GameEntity ent, int boneid,
                                                          float* pos)
{
    return base->GetEntityBonePosition(ent, boneid, pos);
}

obResult IEngineInterface71wrapper::GetEntityOrientation(const GameEntity ent, float* fwd,
                                                         float* right, float* up)
{
    return base->GetEntityOrientation(ent, fwd, right, up);
}

obResult IEngineInterface71wrapper::GetEntityVelocity(const GameEntity ent, float* velocity)
{
    return base->GetEntityVelocity(ent, velocity);
}

obResult IEngineInterface71wrapper::GetEntityPosition(const GameEntity ent, float* pos)
{
    return base->GetEntityPosition(ent, pos);
}

// the older engine knows only world bounds: local = world - position
obResult IEngineInterface71wrapper::GetEntityLocalAABB(const GameEntity ent, AABB& aabb)
{
    // The caller's aabb doubles as working space and holds world bounds until the loop has run. If
    // the position query then fails, it still holds them, so its content is local only when
    // Success is returned.
    obResult result = base->GetEntityWorldAABB(ent, aabb);
    if (result != Success)
        return result;
    float pos[3] = {0.f, 0.f, 0.f};
    result = base->GetEntityPosition(ent, pos);
    if (result != Success)
        return result;
    for (int i = 0; i < 3; ++i)
    {
        // Subtracting the position from both corners keeps the size: world 90 to 110 at position
        // 100 gives -10 to 10, still 20 wide.
        aabb.m_Mins[i] -= pos[i];
        aabb.m_Maxs[i] -= pos[i];
    }
    return Success;
}

obResult IEngineInterface71wrapper::GetEntityWorldAABB(const GameEntity ent, AABB& aabb)
{
    return base->GetEntityWorldAABB(ent, aabb);
}

obResult IEngineInterface71wrapper::GetEntityWorldOBB(const GameEntity ent, float* center,
                                                      float* axis0, float* axis1, float* axis2,
                                                      float* extents)
{
    // A local box takes the query result, so the caller's five outputs stay untouched when the
    // query fails.
    AABB box = {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    const obResult result = base->GetEntityWorldAABB(ent, box);
    if (result != Success)
        return result;
    float* axes[3] = {axis0, axis1, axis2};
    for (int i = 0; i < 3; ++i)
    {
        // The center is the midpoint and the extents are half the size, so mins 0 and maxs 64 give
        // center 32 and extent 32. Center plus or minus extent yields the original bounds again.
        center[i] = (box.m_Mins[i] + box.m_Maxs[i]) * 0.5f;
        extents[i] = (box.m_Maxs[i] - box.m_Mins[i]) * 0.5f;
        // Row i gets a 1 in column i and 0 elsewhere, which makes the axes the world's x, y and z.
        // The entity's rotation is therefore not reflected in the box.
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.f : 0.f;
    }
    return result;
}

obResult IEngineInterface71wrapper::GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent)
{
    return base->GetEntityGroundEntity(ent, moveent);
}

GameEntity IEngineInterface71wrapper::GetEntityOwner(const GameEntity ent)
{
    return base->GetEntityOwner(ent);
}

int IEngineInterface71wrapper::GetEntityTeam(const GameEntity ent)
{
    return base->GetEntityTeam(ent);
}

const char* IEngineInterface71wrapper::GetEntityName(const GameEntity ent)
{
    // The engine's pointer is returned without a copy, here and in the other methods that return
    // text, so how long the text stays valid is up to the engine.
    return base->GetEntityName(ent);
}

obResult IEngineInterface71wrapper::GetCurrentWeaponClip(const GameEntity ent, FireMode mode,
                                                         int& curclip, int& maxclip)
{
    return base->GetCurrentWeaponClip(ent, mode, curclip, maxclip);
}

// The unnamed fire mode has no place in the older call, so asking for either mode of a weapon
// gives the same numbers.
obResult IEngineInterface71wrapper::GetCurrentAmmo(const GameEntity ent, int weaponId, FireMode,
                                                   int& cur, int& max)
{
    return base->GetCurrentAmmo(ent, weaponId, cur, max);
}

int IEngineInterface71wrapper::GetGameTime()
{
    return base->GetGameTime();
}

void IEngineInterface71wrapper::GetGoals()
{
    base->GetGoals();
}

void IEngineInterface71wrapper::GetPlayerInfo(obPlayerInfo& info)
{
    base->GetPlayerInfo(info);
}

obResult IEngineInterface71wrapper::InterfaceSendMessage(const MessageHelper& data,
                                                         const GameEntity ent)
{
    // the caller's envelope carries the older number from here on
    const_cast<MessageHelper&>(data).m_MessageId =
        LegacyInterface::ConvertMessageId(data.m_MessageId);
    // The engine receives the caller's own envelope, not a copy, so the id has to be rewritten
    // before this call.
    return base->InterfaceSendMessage(data, ent);
}

bool IEngineInterface71wrapper::PrintScreenText(const float* pos, float duration,
                                                const obColor& color, const char* msg)
{
    return base->PrintScreenText(pos, duration, color, msg);
}

void IEngineInterface71wrapper::PrintError(const char* msg)
{
    base->PrintError(msg);
}

void IEngineInterface71wrapper::PrintMessage(const char* msg)
{
    base->PrintMessage(msg);
}

const char* IEngineInterface71wrapper::GetMapName()
{
    return base->GetMapName();
}

void IEngineInterface71wrapper::GetMapExtents(AABB& aabb)
{
    base->GetMapExtents(aabb);
}

GameEntity IEngineInterface71wrapper::EntityFromID(const int gameId)
{
    return base->EntityFromID(gameId);
}

GameEntity IEngineInterface71wrapper::EntityByName(const char* name)
{
    return base->EntityByName(name);
}

int IEngineInterface71wrapper::IDFromEntity(const GameEntity ent)
{
    return base->IDFromEntity(ent);
}

bool IEngineInterface71wrapper::DoesEntityStillExist(const GameEntity& hndl)
{
    return base->DoesEntityStillExist(hndl);
}

int IEngineInterface71wrapper::GetAutoNavFeatures(AutoNavFeature* features, int max)
{
    // The array is filled by the engine without conversion, so AutoNavFeature has to have the same
    // layout in both generations.
    return base->GetAutoNavFeatures(features, max);
}

const char* IEngineInterface71wrapper::GetGameName()
{
    return base->GetGameName();
}

const char* IEngineInterface71wrapper::GetModName()
{
    return base->GetModName();
}

const char* IEngineInterface71wrapper::GetModVers()
{
    return base->GetModVers();
}

const char* IEngineInterface71wrapper::GetBotPath()
{
    return base->GetBotPath();
}

const char* IEngineInterface71wrapper::GetLogPath()
{
    return base->GetLogPath();
}
