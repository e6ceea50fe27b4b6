// The engine interface the server hands to the library, the older generation
// of it with the adapter that serves it, and the library's function table.
#pragma once

#include "BotMessages.h"

// Declares both directions of traffic between the library and the game server. Calls from the
// library go out through the abstract IEngineInterface, and calls from the server come in through
// the function pointers of Bot_EngineFuncs_t, whose first entry receives the engine object. When
// that engine is of the older class, IEngineInterface71wrapper keeps it in base and answers the
// current calls with older ones, while LegacyInterface translates the numbers that differ. In both
// interface classes the order of the virtual declarations is part of the contract, because calls
// are made by table position.
struct AutoNavFeature;

// The server's side; the library never owns or deletes it.
class IEngineInterface
{
  public:
    // A method added, removed or moved in the middle of this list shifts the position of those
    // after it, so a call would land on a different function in a server built against the old
    // order.
    virtual int AddBot(const MessageHelper& data) = 0;
    virtual void RemoveBot(const MessageHelper& data) = 0;
    // The message is passed by pointer here and in ChangeClass, unlike the reference in AddBot, so
    // the signature admits a call that has no message to give.
    virtual obResult ChangeTeam(int client, int newteam, const MessageHelper* data) = 0;
    virtual obResult ChangeClass(int client, int newclass, const MessageHelper* data) = 0;
    virtual void UpdateBotInput(int client, const ClientInput& input) = 0;
    virtual void BotCommand(int client, const char* cmd) = 0;
    virtual obBool IsInPVS(const float* pos, const float* target) = 0;
    // The mask is in the current TR_MASK numbering whichever engine answers; the adapter renumbers
    // it for an older one, so callers need not pick bits by generation. The box is a pointer,
    // which lets a call go without one.
    virtual obResult TraceLine(obTraceResult& result, const float* start, const float* end,
                               const AABB* box, int mask, int user, obBool usePvs) = 0;
    virtual int GetPointContents(const float* pos) = 0;
    virtual GameEntity GetLocalGameEntity() = 0;
    virtual GameEntity FindEntityInSphere(const float* pos, float radius, GameEntity pStart,
                                          int classId) = 0;
    virtual int GetEntityClass(const GameEntity ent) = 0;
    // The bits come back through category and the return value tells whether they count: the
    // adapter renumbers them on Success and otherwise hands the failure on.
    virtual obResult GetEntityCategory(const GameEntity ent, BitFlag32& category) = 0;
    virtual obResult GetEntityFlags(const GameEntity ent, BitFlag64& flags) = 0;
    virtual obResult GetEntityPowerups(const GameEntity ent, BitFlag64& powerups) = 0;
    virtual obResult GetEntityEyePosition(const GameEntity ent, float* pos) = 0;
    virtual obResult GetEntityBonePosition(const GameEntity ent, int boneid, float* pos) = 0;
    virtual obResult GetEntityOrientation(const GameEntity ent, float* fwd, float* right,
                                          float* up) = 0;
    virtual obResult GetEntityVelocity(const GameEntity ent, float* velocity) = 0;
    // The target needs room for three floats; the adapter passes a float[3] here when it works out
    // local bounds.
    virtual obResult GetEntityPosition(const GameEntity ent, float* pos) = 0;
    // Bounds relative to the entity's position, so an entity at x = 100 with world bounds 90 to
    // 110 has local bounds -10 to 10.
    virtual obResult GetEntityLocalAABB(const GameEntity ent, AABB& aabb) = 0;
    virtual obResult GetEntityWorldAABB(const GameEntity ent, AABB& aabb) = 0;
    // Each of the five pointers needs room for three floats, and the extents are half sizes
    // measured from the center, as the adapter's version shows.
    virtual obResult GetEntityWorldOBB(const GameEntity ent, float* center, float* axis0,
                                       float* axis1, float* axis2, float* extents) = 0;
    virtual obResult GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent) = 0;
    virtual GameEntity GetEntityOwner(const GameEntity ent) = 0;
    virtual int GetEntityTeam(const GameEntity ent) = 0;
    virtual const char* GetEntityName(const GameEntity ent) = 0;
    virtual obResult GetCurrentWeaponClip(const GameEntity ent, FireMode mode, int& curclip,
                                          int& maxclip) = 0;
    // The fire mode matters only to engines of this generation, because the older call has no such
    // parameter and the adapter drops it.
    virtual obResult GetCurrentAmmo(const GameEntity ent, int weaponId, FireMode mode, int& cur,
                                    int& max) = 0;
    virtual int GetGameTime() = 0;
    virtual void GetGoals() = 0;
    virtual void GetPlayerInfo(obPlayerInfo& info) = 0;
    virtual obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) = 0;
    // From here to PrintScreenText the methods are not pure, so an engine class may leave them out
    // and the bodies of this class run instead. The adapter relies on this: of the group it
    // overrides only PrintScreenText.
    virtual bool DebugLine(const float* start, const float* end, const obColor& color, float time);
    virtual bool DebugBox(const float* mins, const float* maxs, const obColor& color, float time);
    virtual bool DebugArrow(const float* start, const float* end, const obColor& color, float time);
    virtual bool DebugRadius(const float* pos, const float radius, const obColor& color,
                             float time);
    virtual bool DebugPolygon(const obVec3* verts, const int numverts, const obColor& color,
                              float time, int flags);
    virtual bool PrintScreenText(const float* pos, float duration, const obColor& color,
                                 const char* msg);
    virtual void PrintError(const char* msg) = 0;
    virtual void PrintMessage(const char* msg) = 0;
    virtual const char* GetMapName() = 0;
    virtual void GetMapExtents(AABB& aabb) = 0;
    virtual GameEntity EntityFromID(const int gameId) = 0;
    virtual GameEntity EntityByName(const char* name) = 0;
    virtual int IDFromEntity(const GameEntity ent) = 0;
    virtual bool DoesEntityStillExist(const GameEntity& hndl) = 0;
    // The count goes with the pointer because a bare pointer carries no length. A forward
    // declaration of AutoNavFeature is enough here, since the header never needs its size.
    virtual int GetAutoNavFeatures(AutoNavFeature* features, int max) = 0;
    virtual const char* GetGameName() = 0;
    virtual const char* GetModName() = 0;
    virtual const char* GetModVers() = 0;
    virtual const char* GetBotPath() = 0;
    virtual const char* GetLogPath() = 0;

    // Declared last so that the destructor's place in the table comes after the calls and moves
    // none of them.
    virtual ~IEngineInterface() {}
};

enum
{
    DR_NODEPTHTEST = 1
};

// The older engine generation, by position in its table; positions 32-34 are
// never called.
class IEngineInterface71
{
  public:
    // This list repeats the older order and must stay frozen. Against the current class it has no
    // local bounds and no oriented box, no fire mode in GetCurrentAmmo, three placeholders where
    // the current class has its debug drawing calls, and PrintScreenText after the two print calls
    // instead of before them.
    virtual int AddBot(const MessageHelper& data) = 0;
    virtual void RemoveBot(const MessageHelper& data) = 0;
    virtual obResult ChangeTeam(int client, int newteam, const MessageHelper* data) = 0;
    virtual obResult ChangeClass(int client, int newclass, const MessageHelper* data) = 0;
    virtual void UpdateBotInput(int client, const ClientInput& input) = 0;
    virtual void BotCommand(int client, const char* cmd) = 0;
    virtual obBool IsInPVS(const float* pos, const float* target) = 0;
    virtual obResult TraceLine(obTraceResult& result, const float* start, const float* end,
                               const AABB* box, int mask, int user, obBool usePvs) = 0;
    virtual int GetPointContents(const float* pos) = 0;
    virtual GameEntity GetLocalGameEntity() = 0;
    virtual GameEntity FindEntityInSphere(const float* pos, float radius, GameEntity pStart,
                                          int classId) = 0;
    virtual int GetEntityClass(const GameEntity ent) = 0;
    virtual obResult GetEntityCategory(const GameEntity ent, BitFlag32& category) = 0;
    virtual obResult GetEntityFlags(const GameEntity ent, BitFlag64& flags) = 0;
    virtual obResult GetEntityPowerups(const GameEntity ent, BitFlag64& powerups) = 0;
    virtual obResult GetEntityEyePosition(const GameEntity ent, float* pos) = 0;
    virtual obResult GetEntityBonePosition(const GameEntity ent, int boneid, float* pos) = 0;
    virtual obResult GetEntityOrientation(const GameEntity ent, float* fwd, float* right,
                                          float* up) = 0;
    virtual obResult GetEntityVelocity(const GameEntity ent, float* velocity) = 0;
    virtual obResult GetEntityPosition(const GameEntity ent, float* pos) = 0;
    // World bounds follow the position directly here, with no local bounds between them; the
    // adapter derives those from this call and GetEntityPosition.
    virtual obResult GetEntityWorldAABB(const GameEntity ent, AABB& aabb) = 0;
    virtual obResult GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent) = 0;
    virtual GameEntity GetEntityOwner(const GameEntity ent) = 0;
    virtual int GetEntityTeam(const GameEntity ent) = 0;
    virtual const char* GetEntityName(const GameEntity ent) = 0;
    virtual obResult GetCurrentWeaponClip(const GameEntity ent, FireMode mode, int& curclip,
                                          int& maxclip) = 0;
    virtual obResult GetCurrentAmmo(const GameEntity ent, int weaponId, int& cur, int& max) = 0;
    virtual int GetGameTime() = 0;
    virtual void GetGoals() = 0;
    virtual void GetPlayerInfo(obPlayerInfo& info) = 0;
    virtual obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) = 0;
    // Counting from one, AddBot is 1 and InterfaceSendMessage is 31, so these three fill 32 to 34
    // and keep PrintError at 35. Taking one out would move each later call up by one. They have
    // bodies, so a class of this generation need not supply them.
    virtual bool Position32() { return false; }
    virtual bool Position33() { return false; }
    virtual bool Position34() { return false; }
    virtual void PrintError(const char* msg) = 0;
    virtual void PrintMessage(const char* msg) = 0;
    // Pure here, unlike in the current interface, so an older engine has to implement it and the
    // adapter can forward to it without a fallback.
    virtual bool PrintScreenText(const float* pos, float duration, const obColor& color,
                                 const char* msg) = 0;
    virtual const char* GetMapName() = 0;
    virtual void GetMapExtents(AABB& aabb) = 0;
    virtual GameEntity EntityFromID(const int gameId) = 0;
    virtual GameEntity EntityByName(const char* name) = 0;
    virtual int IDFromEntity(const GameEntity ent) = 0;
    virtual bool DoesEntityStillExist(const GameEntity& hndl) = 0;
    virtual int GetAutoNavFeatures(AutoNavFeature* features, int max) = 0;
    virtual const char* GetGameName() = 0;
    virtual const char* GetModName() = 0;
    virtual const char* GetModVers() = 0;
    virtual const char* GetBotPath() = 0;
    virtual const char* GetLogPath() = 0;

    // As in the current class, the destructor stands at the end so that it displaces no call
    // position.
    virtual ~IEngineInterface71() {}
};

// Serves an engine of the older generation behind the current interface.
class IEngineInterface71wrapper : public IEngineInterface
{
  public:
    // The older engine that answers the calls. The wrapper has no destructor of its own that
    // deletes it, so the object stays the server's and has to outlive the wrapper's use.
    IEngineInterface71* base = nullptr;

    // With override on the declarations, the compiler rejects one whose signature drifts from
    // IEngineInterface, where it would otherwise become a separate function that calls through the
    // interface never reach.
    int AddBot(const MessageHelper& data) override;
    void RemoveBot(const MessageHelper& data) override;
    obResult ChangeTeam(int client, int newteam, const MessageHelper* data) override;
    obResult ChangeClass(int client, int newclass, const MessageHelper* data) override;
    void UpdateBotInput(int client, const ClientInput& input) override;
    void BotCommand(int client, const char* cmd) override;
    obBool IsInPVS(const float* pos, const float* target) override;
    obResult TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                       int mask, int user, obBool usePvs) override;
    int GetPointContents(const float* pos) override;
    GameEntity GetLocalGameEntity() override;
    GameEntity FindEntityInSphere(const float* pos, float radius, GameEntity pStart,
                                  int classId) override;
    int GetEntityClass(const GameEntity ent) override;
    obResult GetEntityCategory(const GameEntity ent, BitFlag32& category) override;
    obResult GetEntityFlags(const GameEntity ent, BitFlag64& flags) override;
    obResult GetEntityPowerups(const GameEntity ent, BitFlag64& powerups) override;
    obResult GetEntityEyePosition(const GameEntity ent, float* pos) override;
    obResult GetEntityBonePosition(const GameEntity ent, int boneid, float* pos) override;
    obResult GetEntityOrientation(const GameEntity ent, float* fwd, float* right,
                                  float* up) override;
    obResult GetEntityVelocity(const GameEntity ent, float* velocity) override;
    obResult GetEntityPosition(const GameEntity ent, float* pos) override;
    // No older call matches this one; the result is put together from the world bounds and the
    // position.
    obResult GetEntityLocalAABB(const GameEntity ent, AABB& aabb) override;
    obResult GetEntityWorldAABB(const GameEntity ent, AABB& aabb) override;
    // Also without an older counterpart; the answer is the world bounds rewritten as a box with
    // unrotated axes.
    obResult GetEntityWorldOBB(const GameEntity ent, float* center, float* axis0, float* axis1,
                               float* axis2, float* extents) override;
    obResult GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent) override;
    GameEntity GetEntityOwner(const GameEntity ent) override;
    int GetEntityTeam(const GameEntity ent) override;
    const char* GetEntityName(const GameEntity ent) override;
    obResult GetCurrentWeaponClip(const GameEntity ent, FireMode mode, int& curclip,
                                  int& maxclip) override;
    obResult GetCurrentAmmo(const GameEntity ent, int weaponId, FireMode mode, int& cur,
                            int& max) override;
    int GetGameTime() override;
    void GetGoals() override;
    void GetPlayerInfo(obPlayerInfo& info) override;
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) override;
    // The debug drawing methods are absent from this class, so on an older engine they run the
    // IEngineInterface bodies and never reach base.
    bool PrintScreenText(const float* pos, float duration, const obColor& color,
                         const char* msg) override;
    void PrintError(const char* msg) override;
    void PrintMessage(const char* msg) override;
    const char* GetMapName() override;
    void GetMapExtents(AABB& aabb) override;
    GameEntity EntityFromID(const int gameId) override;
    GameEntity EntityByName(const char* name) override;
    int IDFromEntity(const GameEntity ent) override;
    bool DoesEntityStillExist(const GameEntity& hndl) override;
    int GetAutoNavFeatures(AutoNavFeature* features, int max) override;
    const char* GetGameName() override;
    const char* GetModName() override;
    const char* GetModVers() override;
    const char* GetBotPath() override;
    const char* GetLogPath() override;
};

namespace LegacyInterface
{
// trace mask of the current generation in the older numbering
int ConvertTraceMask(int mask);
// category bits of the older generation in the current numbering
obint32 ConvertCategory(obint32 oldBits, int entityClass);
// message id of the current generation in the older numbering
int ConvertMessageId(int id);
// event id of the older generation in the current numbering
int ConvertEventId(int id);
} // namespace LegacyInterface

// Has the type of the current interface, so code calling through it works the same with a direct
// engine or with an IEngineInterface71wrapper behind the pointer.
extern IEngineInterface* g_EngineFuncs;

// Goal definition of the older generation as one flat block with the name stored inline. The array
// of 64 holds at most 63 characters and a terminator, and the member order and sizes are the
// layout, so neither may change.
struct MapGoalDef71
{
    GameEntity m_Entity;
    int m_GoalType;
    int m_Team;
    char m_TagName[64];
};

// The library's entry points as the server's table holds them.
struct Bot_EngineFuncs_t
{
    // The engine passed here stays owned by the server and must remain valid while the library
    // calls it. Failure is reported through the returned evexabot_error, not through the table.
    evexabot_error (*pfnInitialize)(IEngineInterface* engine, int version);
    void (*pfnUpdate)();
    void (*pfnShutdown)();
    void (*pfnConsoleCommand)(const Arguments& args);
    void (*pfnSendTrigger)(const TriggerInfo& info);
    void (*pfnAddBlackboardRecord)(BlackBoard_Key type, int posterID, int targetID,
                                   obUserData* data);
    void (*pfnSendEvent)(int dest, const MessageHelper& message);
    void (*pfnSendGlobalEvent)(const MessageHelper& message);
    // Takes the current MapGoalDef; a MapGoalDef71 has a different type and layout and cannot be
    // passed through this entry as it stands.
    void (*pfnAddGoal)(const MapGoalDef& goaldef);
    void (*pfnDeleteGoal)(const char* goalname);
    void (*pfnUpdateEntity)(GameEntity oldent, GameEntity newent);
};
// Catches an entry added or dropped by accident, which would break the layout the server expects.
// With 8-byte pointers the table is 88 bytes, with 4-byte pointers 44; the legacy table is one
// slot longer. A swap of two entries keeps the size and passes unnoticed.
static_assert(sizeof(Bot_EngineFuncs_t) == 11 * sizeof(void*), "eleven entries");

// the legacy table: twelve pointer-sized slots
const int LEGACY_TABLE_SLOTS = 12;
