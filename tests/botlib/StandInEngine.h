// A stand-in for the server's engine interface: every operation is recorded in
// order, and answers come from tables the test fills. A message without an
// entry in the answer table gets UnknownMessageType and an untouched record.
#pragma once

#include "EngineInterface.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The answer of the server to one message id: a result code and, when the
// result is Success or the bytes are given anyway, bytes written over the record.
struct MessageAnswer
{
    obResult result = Success;
    // Empty leaves the sender's record untouched; otherwise the bytes go in from its start,
    // whatever result says, provided they fit into the message's block.
    std::vector<unsigned char> bytes;
};

// Builds an answer from a filled-in record by copying its raw bytes, so T has to be trivially
// copyable; a record holding a std::string, for example, would hand over pointers to memory freed
// later.
template <typename T> MessageAnswer AnswerWith(const T& record, obResult result = Success)
{
    MessageAnswer answer;
    answer.result = result;
    answer.bytes.resize(sizeof(T));
    memcpy(answer.bytes.data(), &record, sizeof(T));
    return answer;
}

// one message as the stand-in received it
struct SentMessage
{
    int id;
    // A default GameEntity for AddBot and RemoveBot, which name no target.
    GameEntity target;
    // The size the sender claimed; it is kept even when the message had no record and payload is
    // empty.
    obuint32 blockSize;
    // A copy taken on arrival, before the answer is written, so it shows the request and outlives
    // the sender's record.
    std::vector<unsigned char> payload;

    // Reads the payload back as a record type. The shorter of the two sizes is copied: 8 payload
    // bytes read as a 12-byte T fill the first 8, and the last 4 keep what T's default
    // construction left there. The test has to pick the type that belongs to id, as nothing here
    // checks it.
    template <typename T> T As() const
    {
        T record;
        memcpy(static_cast<void*>(&record), payload.data(),
               payload.size() < sizeof(T) ? payload.size() : sizeof(T));
        return record;
    }
};

// one debug shape the library asked the engine to draw
struct DebugDrawing
{
    enum Kind
    {
        Line,
        Box,
        Radius,
        Text
    };
    Kind kind;
    // The mins of a box; for a radius or text, the position, which is then repeated in end.
    float start[3];
    // the end of a line, the maxs of a box
    float end[3];
    float radius;
    obint32 color;
    float duration;
    // Empty for kinds other than Text; a null message is stored as "<null>".
    std::string text;
};

// The arguments of one TraceLine call, copied by value because the caller's vectors may be gone
// when the test looks. Of the box only its presence is kept.
struct TraceCall
{
    float start[3];
    float end[3];
    bool hasBox;
    int mask;
    int user;
    obBool usePvs;
};

// Answers the library and keeps a log for the test. The answer members are public and read at call
// time, so a test can change them between calls. Op logs an operation and looks up its result,
// Write adds a vector to copy out, and Record copies a whole message. The entity operations with a
// result code write their output on Success only, so a failure leaves the caller's values alone.
// Debug shapes go to drawings instead of calls, and the name and path getters leave no trace.
class StandInEngine : public IEngineInterface
{
  public:
    // answers of the entity operations: the result code per operation name
    // (Success when missing) and the values written on Success
    std::map<std::string, obResult> results;
    // Serves as eye, bone and box-centre position and also as velocity, so a test that must tell
    // these apart has to change it between calls.
    float position[3] = {1.f, 2.f, 3.f};
    float forward[3] = {1.f, 0.f, 0.f};
    float right[3] = {0.f, -1.f, 0.f};
    float up[3] = {0.f, 0.f, 1.f};
    // Used for the local box, the world box and the map extents alike.
    AABB worldBox = {{-16.f, -16.f, -24.f}, {16.f, 16.f, 48.f}};
    GameEntity owner = GameEntity(7, 1);
    const char* entityName = nullptr;
    obTraceResult traceAnswer = obTraceResult();
    std::map<int, MessageAnswer> answers;
    int addBotAnswer = -1;
    std::function<void()> onAddBot;
    // sees every message while its payload is still alive
    std::function<void(const MessageHelper&)> onMessage;
    obPlayerInfo playerInfo = obPlayerInfo();
    // the client number of every input handed over, in order
    std::vector<int> inputs;

    // The path getters return c_str() of these strings, so a pointer the library holds may go
    // stale when the test assigns a new value.
    std::string botPath;
    std::string logPath;
    std::string mapName = "testmap";
    std::vector<std::string> messages;
    std::vector<std::string> errors;

    // Operation names in call order; a few entries carry arguments, such as "ChangeTeam 3 2".
    std::vector<std::string> calls;
    std::vector<SentMessage> sent;
    std::vector<TraceCall> traces;

    // every debug shape drawn, in order; boxes are drawn only when the engine
    // says it can (the library probes with an empty white box first)
    std::vector<DebugDrawing> drawings;
    bool drawsBoxes = false;

    // A fraction of 1 makes traces run through to their end point by default, so the world looks
    // empty until a test says otherwise.
    StandInEngine() { traceAnswer.m_Fraction = 1.f; }

    bool DebugLine(const float* start, const float* end, const obColor& color, float time) override
    {
        drawings.push_back(Drawing(DebugDrawing::Line, start, end, 0.f, color, time, ""));
        return true;
    }
    bool DebugBox(const float* mins, const float* maxs, const obColor& color, float time) override
    {
        if (drawsBoxes)
            drawings.push_back(Drawing(DebugDrawing::Box, mins, maxs, 0.f, color, time, ""));
        return drawsBoxes;
    }
    bool DebugRadius(const float* pos, const float radius, const obColor& color,
                     float time) override
    {
        // A sphere has one point only; it goes in twice because Drawing copies both vectors
        // without a null test.
        drawings.push_back(Drawing(DebugDrawing::Radius, pos, pos, radius, color, time, ""));
        return true;
    }
    bool PrintScreenText(const float* pos, float duration, const obColor& color,
                         const char* msg) override
    {
        // A std::string cannot be built from null, so a missing message gets a visible marker.
        drawings.push_back(
            Drawing(DebugDrawing::Text, pos, pos, 0.f, color, duration, msg ? msg : "<null>"));
        return true;
    }

    int AddBot(const MessageHelper& data) override
    {
        Record("AddBot", data, GameEntity());
        // the server connects the bot before it answers
        if (onAddBot)
            onAddBot();
        return addBotAnswer;
    }
    void RemoveBot(const MessageHelper& data) override { Record("RemoveBot", data, GameEntity()); }
    obResult ChangeTeam(int client, int team, const MessageHelper*) override
    {
        calls.push_back("ChangeTeam " + std::to_string(client) + " " + std::to_string(team));
        return Result("ChangeTeam");
    }
    obResult ChangeClass(int client, int playerClass, const MessageHelper*) override
    {
        calls.push_back("ChangeClass " + std::to_string(client) + " " +
                        std::to_string(playerClass));
        return Result("ChangeClass");
    }
    void UpdateBotInput(int client, const ClientInput&) override
    {
        calls.push_back("UpdateBotInput");
        inputs.push_back(client);
    }
    void BotCommand(int, const char* cmd) override
    {
        calls.push_back(std::string("BotCommand ") + (cmd ? cmd : ""));
    }
    obBool IsInPVS(const float*, const float*) override
    {
        calls.push_back("IsInPVS");
        // The result table doubles as a switch: any code but Success under "IsInPVS" means not
        // visible.
        return Result("IsInPVS") == Success ? True : False;
    }
    obResult TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                       int mask, int user, obBool usePvs) override
    {
        // Recorded before the answer is chosen, so failed traces are listed too. start and end
        // must point to three floats; box may be null.
        TraceCall call;
        memcpy(call.start, start, sizeof(call.start));
        memcpy(call.end, end, sizeof(call.end));
        call.hasBox = box != nullptr;
        call.mask = mask;
        call.user = user;
        call.usePvs = usePvs;
        traces.push_back(call);
        const obResult answer = Op("TraceLine");
        if (answer == Success)
            result = traceAnswer;
        return answer;
    }
    int GetPointContents(const float*) override
    {
        calls.push_back("GetPointContents");
        return 0;
    }
    GameEntity GetLocalGameEntity() override
    {
        calls.push_back("GetLocalGameEntity");
        return GameEntity(0, 0);
    }
    GameEntity FindEntityInSphere(const float*, float, GameEntity, int) override
    {
        calls.push_back("FindEntityInSphere");
        return GameEntity();
    }
    int GetEntityClass(const GameEntity) override
    {
        calls.push_back("GetEntityClass");
        return entityClass;
    }
    // Sets bits on top of those the caller already has: with categoryBits 4, a category of 1
    // becomes 5. GetEntityFlags works the same way.
    obResult GetEntityCategory(const GameEntity, BitFlag32& category) override
    {
        const obResult answer = Op("GetEntityCategory");
        if (answer == Success)
            category.m_Flags |= categoryBits;
        return answer;
    }
    obResult GetEntityFlags(const GameEntity, BitFlag64& flags) override
    {
        const obResult answer = Op("GetEntityFlags");
        if (answer == Success)
            flags.m_Flags |= flagBits;
        return answer;
    }
    // Reports Success by default but leaves the powerups as the caller set them.
    obResult GetEntityPowerups(const GameEntity, BitFlag64&) override
    {
        return Op("GetEntityPowerups");
    }
    obResult GetEntityEyePosition(const GameEntity, float* pos) override
    {
        return Write("GetEntityEyePosition", pos, position);
    }
    obResult GetEntityBonePosition(const GameEntity, int, float* pos) override
    {
        return Write("GetEntityBonePosition", pos, position);
    }
    obResult GetEntityOrientation(const GameEntity, float* fwd, float* rgt, float* upv) override
    {
        const obResult answer = Op("GetEntityOrientation");
        // Copy3 skips null, so a caller may ask for some of the axes only.
        if (answer == Success)
        {
            Copy3(fwd, forward);
            Copy3(rgt, right);
            Copy3(upv, up);
        }
        return answer;
    }
    obResult GetEntityVelocity(const GameEntity, float* velocity) override
    {
        return Write("GetEntityVelocity", velocity, position);
    }
    obResult GetEntityPosition(const GameEntity, float* pos) override
    {
        return Write("GetEntityPosition", pos, position);
    }
    obResult GetEntityLocalAABB(const GameEntity, AABB& aabb) override
    {
        const obResult answer = Op("GetEntityLocalAABB");
        if (answer == Success)
            aabb = worldBox;
        return answer;
    }
    obResult GetEntityWorldAABB(const GameEntity, AABB& aabb) override
    {
        const obResult answer = Op("GetEntityWorldAABB");
        if (answer == Success)
            aabb = worldBox;
        return answer;
    }
    // Fills in the centre alone; axes and extents keep the caller's values even on Success.
    obResult GetEntityWorldOBB(const GameEntity, float* center, float*, float*, float*,
                               float*) override
    {
        return Write("GetEntityWorldOBB", center, position);
    }
    obResult GetEntityGroundEntity(const GameEntity, GameEntity& moveent) override
    {
        const obResult answer = Op("GetEntityGroundEntity");
        if (answer == Success)
            moveent = owner;
        return answer;
    }
    GameEntity GetEntityOwner(const GameEntity) override
    {
        calls.push_back("GetEntityOwner");
        return owner;
    }
    int GetEntityTeam(const GameEntity) override
    {
        calls.push_back("GetEntityTeam");
        return entityTeam;
    }
    const char* GetEntityName(const GameEntity) override
    {
        calls.push_back("GetEntityName");
        return entityName;
    }
    // Answers with a result code but writes no counts, as does GetCurrentAmmo.
    obResult GetCurrentWeaponClip(const GameEntity, FireMode, int&, int&) override
    {
        return Op("GetCurrentWeaponClip");
    }
    obResult GetCurrentAmmo(const GameEntity, int, FireMode, int&, int&) override
    {
        return Op("GetCurrentAmmo");
    }
    int GetGameTime() override
    {
        calls.push_back("GetGameTime");
        return gameTime;
    }
    void GetGoals() override { calls.push_back("GetGoals"); }
    void GetPlayerInfo(obPlayerInfo& info) override
    {
        calls.push_back("GetPlayerInfo");
        info = playerInfo;
    }
    // Logs the message, shows it to onMessage, then answers from the table. The order lets the
    // callback set up an answer for the very message it is looking at, since the lookup comes
    // after it.
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity ent) override
    {
        Record("InterfaceSendMessage", data, ent);
        if (onMessage)
            onMessage(data);
        std::map<int, MessageAnswer>::const_iterator it = answers.find(data.m_MessageId);
        if (it == answers.end())
            return UnknownMessageType;
        const MessageAnswer& answer = it->second;
        // An answer larger than the sender's block is not written, not even in part: 12 bytes for
        // an 8-byte block leave the record as sent, yet the result code is still returned.
        if (data.m_pVoid && !answer.bytes.empty() && answer.bytes.size() <= data.m_BlockSize)
            memcpy(data.m_pVoid, answer.bytes.data(), answer.bytes.size());
        return answer.result;
    }
    void PrintError(const char* msg) override
    {
        calls.push_back("PrintError");
        errors.push_back(msg ? msg : "<null>");
    }
    void PrintMessage(const char* msg) override
    {
        calls.push_back("PrintMessage");
        messages.push_back(msg ? msg : "<null>");
    }
    const char* GetMapName() override { return mapName.c_str(); }
    void GetMapExtents(AABB& aabb) override { aabb = worldBox; }
    GameEntity EntityFromID(const int id) override
    {
        entityLookups.push_back(id);
        // Any id gives an entity with that index and 0 as its second value; because of the cast,
        // ids have to fit obint16 to come back unchanged from IDFromEntity.
        return GameEntity(static_cast<obint16>(id), 0);
    }
    GameEntity EntityByName(const char*) override { return GameEntity(); }
    int IDFromEntity(const GameEntity ent) override { return ent.IsValid() ? ent.GetIndex() : -1; }
    bool DoesEntityStillExist(const GameEntity&) override { return true; }
    int GetAutoNavFeatures(AutoNavFeature*, int) override { return 0; }
    const char* GetGameName() override { return "VKR2 1.0.4"; }
    const char* GetModName() override { return modName.c_str(); }
    const char* GetModVers() override { return "1.0.4"; }
    const char* GetBotPath() override { return botPath.c_str(); }
    const char* GetLogPath() override { return logPath.c_str(); }

    std::vector<int> entityLookups; // the ids EntityFromID was asked for
    int entityClass = 0;
    int entityTeam = 0;
    int gameTime = 0;
    obint32 categoryBits = 0;
    obint64 flagBits = 0;
    std::string modName = "vkr2";

    // the messages sent with the given id
    std::vector<SentMessage> SentWithId(int id) const
    {
        // Holds copies in order of arrival, so the list stays usable while further messages come
        // in.
        std::vector<SentMessage> found;
        for (const SentMessage& message : sent)
            if (message.id == id)
                found.push_back(message);
        return found;
    }

  private:
    static DebugDrawing Drawing(DebugDrawing::Kind kind, const float* start, const float* end,
                                float radius, const obColor& color, float duration,
                                const char* text)
    {
        DebugDrawing drawing;
        drawing.kind = kind;
        memcpy(drawing.start, start, sizeof(drawing.start));
        memcpy(drawing.end, end, sizeof(drawing.end));
        drawing.radius = radius;
        drawing.color = color.m_RGBAi;
        drawing.duration = duration;
        drawing.text = text;
        return drawing;
    }
    // Looks up without logging, for operations that write their own log entry. find is used rather
    // than [], which would insert a missing name and does not work on a const map.
    obResult Result(const char* op) const
    {
        std::map<std::string, obResult>::const_iterator it = results.find(op);
        return it == results.end() ? Success : it->second;
    }
    obResult Op(const char* op)
    {
        calls.push_back(op);
        return Result(op);
    }
    static void Copy3(float* to, const float* from)
    {
        if (to)
            memcpy(to, from, 3 * sizeof(float));
    }
    // Common path of the operations that hand out one vector. On failure the destination keeps its
    // contents, so a test can notice a caller that uses the value without checking the result.
    obResult Write(const char* op, float* to, const float* from)
    {
        const obResult answer = Op(op);
        if (answer == Success)
            Copy3(to, from);
        return answer;
    }
    // Runs before the callbacks and the answer, so that calls and sent already hold the message
    // when a test's callback looks at them.
    void Record(const char* op, const MessageHelper& data, GameEntity target)
    {
        calls.push_back(op);
        SentMessage message;
        message.id = data.m_MessageId;
        message.target = target;
        message.blockSize = data.m_BlockSize;
        if (data.m_pVoid)
            message.payload.assign(static_cast<const unsigned char*>(data.m_pVoid),
                                   static_cast<const unsigned char*>(data.m_pVoid) +
                                       data.m_BlockSize);
        sent.push_back(message);
    }
};

// A stand-in for an engine of the older generation: records what reaches it.
class StandInEngine71 : public IEngineInterface71
{
  public:
    std::vector<std::string> calls;
    // The mask of each trace as it reached this interface, so a test can check what the library
    // passes on.
    std::vector<int> traceMasks;
    // Only the ids are kept; payloads are not copied, unlike in StandInEngine.
    std::vector<int> messageIds;
    std::vector<std::string> messages;
    obint32 categoryBits = 0;
    int entityClass = 0;
    // Lies off the origin with unequal sides, 4 by 8 by 10. Its centre is (12, 24, 35), while
    // position below is the middle of its bottom face, (12, 24, 30), so a test can tell the two
    // apart.
    AABB worldBox = {{10.f, 20.f, 30.f}, {14.f, 28.f, 40.f}};
    float position[3] = {12.f, 24.f, 30.f};
    // Lets a test fail the world box alone; the other operations with a result code return
    // Success.
    obResult worldBoxResult = Success;
    std::string botPath;

    // The comma operator logs the call first and then returns the value on its right; many of the
    // one-line methods below use the same form.
    int AddBot(const MessageHelper&) override { return Op("AddBot"), -1; }
    void RemoveBot(const MessageHelper&) override { Op("RemoveBot"); }
    obResult ChangeTeam(int, int, const MessageHelper*) override { return Op("ChangeTeam"); }
    obResult ChangeClass(int, int, const MessageHelper*) override { return Op("ChangeClass"); }
    void UpdateBotInput(int, const ClientInput&) override { Op("UpdateBotInput"); }
    void BotCommand(int, const char*) override { Op("BotCommand"); }
    obBool IsInPVS(const float*, const float*) override { return Op("IsInPVS"), True; }
    obResult TraceLine(obTraceResult&, const float*, const float*, const AABB*, int mask, int,
                       obBool) override
    {
        // The trace result stays as the caller passed it, though Success is reported.
        traceMasks.push_back(mask);
        return Op("TraceLine");
    }
    int GetPointContents(const float*) override { return Op("GetPointContents"), 0; }
    GameEntity GetLocalGameEntity() override { return Op("GetLocalGameEntity"), GameEntity(); }
    GameEntity FindEntityInSphere(const float*, float, GameEntity, int) override
    {
        return Op("FindEntityInSphere"), GameEntity();
    }
    int GetEntityClass(const GameEntity) override { return Op("GetEntityClass"), entityClass; }
    obResult GetEntityCategory(const GameEntity, BitFlag32& category) override
    {
        // Assigns, where StandInEngine adds bits, so whatever the caller had in category is lost.
        category.m_Flags = categoryBits;
        return Op("GetEntityCategory");
    }
    obResult GetEntityFlags(const GameEntity, BitFlag64&) override { return Op("GetEntityFlags"); }
    obResult GetEntityPowerups(const GameEntity, BitFlag64&) override
    {
        return Op("GetEntityPowerups");
    }
    obResult GetEntityEyePosition(const GameEntity, float*) override
    {
        return Op("GetEntityEyePosition");
    }
    obResult GetEntityBonePosition(const GameEntity, int, float*) override
    {
        return Op("GetEntityBonePosition");
    }
    obResult GetEntityOrientation(const GameEntity, float*, float*, float*) override
    {
        return Op("GetEntityOrientation");
    }
    obResult GetEntityVelocity(const GameEntity, float*) override
    {
        return Op("GetEntityVelocity");
    }
    obResult GetEntityPosition(const GameEntity, float* pos) override
    {
        memcpy(pos, position, sizeof(position));
        return Op("GetEntityPosition");
    }
    obResult GetEntityWorldAABB(const GameEntity, AABB& aabb) override
    {
        Op("GetEntityWorldAABB");
        // On failure the box stays untouched, and the test's code is returned instead of the one
        // from Op.
        if (worldBoxResult == Success)
            aabb = worldBox;
        return worldBoxResult;
    }
    obResult GetEntityGroundEntity(const GameEntity, GameEntity&) override
    {
        return Op("GetEntityGroundEntity");
    }
    GameEntity GetEntityOwner(const GameEntity) override
    {
        return Op("GetEntityOwner"), GameEntity();
    }
    int GetEntityTeam(const GameEntity) override { return Op("GetEntityTeam"), 0; }
    const char* GetEntityName(const GameEntity) override { return Op("GetEntityName"), nullptr; }
    obResult GetCurrentWeaponClip(const GameEntity, FireMode, int&, int&) override
    {
        return Op("GetCurrentWeaponClip");
    }
    // Has no FireMode parameter, unlike the method of the same name in IEngineInterface.
    obResult GetCurrentAmmo(const GameEntity, int, int&, int&) override
    {
        return Op("GetCurrentAmmo");
    }
    int GetGameTime() override { return Op("GetGameTime"), 0; }
    void GetGoals() override { Op("GetGoals"); }
    void GetPlayerInfo(obPlayerInfo&) override { Op("GetPlayerInfo"); }
    // Reports Success for each id and never writes to the record, where StandInEngine answers
    // UnknownMessageType for ids it has no entry for.
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity) override
    {
        messageIds.push_back(data.m_MessageId);
        return Op("InterfaceSendMessage");
    }
    void PrintError(const char*) override { Op("PrintError"); }
    void PrintMessage(const char* msg) override
    {
        Op("PrintMessage");
        messages.push_back(msg ? msg : "<null>");
    }
    bool PrintScreenText(const float*, float, const obColor&, const char*) override
    {
        return Op("PrintScreenText"), true;
    }
    const char* GetMapName() override { return Op("GetMapName"), "oldmap"; }
    void GetMapExtents(AABB&) override { Op("GetMapExtents"); }
    GameEntity EntityFromID(const int) override { return Op("EntityFromID"), GameEntity(); }
    GameEntity EntityByName(const char*) override { return Op("EntityByName"), GameEntity(); }
    int IDFromEntity(const GameEntity) override { return Op("IDFromEntity"), -1; }
    bool DoesEntityStillExist(const GameEntity&) override
    {
        return Op("DoesEntityStillExist"), false;
    }
    int GetAutoNavFeatures(AutoNavFeature*, int) override { return Op("GetAutoNavFeatures"), 0; }
    const char* GetGameName() override { return Op("GetGameName"), "old"; }
    const char* GetModName() override { return Op("GetModName"), "old"; }
    const char* GetModVers() override { return Op("GetModVers"), "old"; }
    const char* GetBotPath() override { return Op("GetBotPath"), botPath.c_str(); }
    const char* GetLogPath() override { return Op("GetLogPath"), ""; }

  private:
    // Logs the name and returns Success; a method that has to fail or return something else does
    // so itself.
    obResult Op(const char* op)
    {
        calls.push_back(op);
        return Success;
    }
};
