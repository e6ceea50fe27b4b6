// Blackboards: stores of small typed records that bots and scripts post for
// one another. One global board shared by everybody, one per bot.
#pragma once

#include "BotTypes.h"

#include "gmGCRoot.h"
#include "gmTableObject.h"

#include <map>
#include <memory>

// Declares the records and the board that holds them by type. A record is a bbItem or one of its
// subclasses, created through BlackBoard::AllocRecord and shared by pointer between the board and
// its readers. The two deletion bits and the expiry time on a record decide when
// PurgeExpiredRecords drops it, so whoever fills a record also sets its lifetime.
class gmMachine;

class bbItem
{
  public:
    // Leaves the two deletion bits unset; each subclass constructor calls ClearBits, and a new
    // subclass has to do the same.
    explicit bbItem(int type) : m_Type(type) {}
    virtual bool FromScriptTable(gmMachine* machine, gmTableObject* table);
    // The table pointer is a reference so that an override can replace the caller's table instead
    // of filling it.
    virtual bool ToScriptTable(gmMachine* machine, gmTableObject*& table);
    virtual ~bbItem() {}

    int m_Owner = 0;
    int m_Target = 0;
    // Game time in milliseconds. The default is the largest int, so a record without a set
    // duration does not run out in practice.
    int m_ExpireTime = 2147483647;
    unsigned m_DeleteOnExpire : 1;
    // Lets the purge drop the record once nobody but the board refers to it.
    unsigned m_DeleteOnRefCount1 : 1;
    int m_Type;
    bool m_InBB = false;

  protected:
    void ClearBits()
    {
        m_DeleteOnExpire = 0;
        m_DeleteOnRefCount1 = 0;
    }
};

class bbDelayGoal : public bbItem
{
  public:
    bbDelayGoal() : bbItem(bbk_DelayGoal) { ClearBits(); }
};

class bbIsTaken : public bbItem
{
  public:
    bbIsTaken() : bbItem(bbk_IsTaken) { ClearBits(); }
};

class bbScriptItem : public bbItem
{
  public:
    explicit bbScriptItem(int type) : bbItem(type) { ClearBits(); }
    bool FromScriptTable(gmMachine* machine, gmTableObject* table) override;
    bool ToScriptTable(gmMachine* machine, gmTableObject*& table) override;

    // Roots the posted table, so the script collector keeps it while the record lives.
    gmGCRoot<gmTableObject> m_DataTable;
};

typedef std::shared_ptr<bbItem> BBRecordPtr;
// A multimap, since many records may share one type.
typedef std::multimap<int, BBRecordPtr> BlackBoardDatabase;

class BlackBoard
{
  public:
    bool PostBBRecord(BBRecordPtr record);
    int GetBBRecords(int type, BBRecordPtr* out, int max) const;
    // Target 0 counts the records of the type for every target.
    int GetNumBBRecords(int type, int target) const;
    // the first record of the type posted by owner, or an empty pointer
    BBRecordPtr RecordExistsOwner(int type, int owner) const;
    bool RecordExistsTarget(int type, int target) const;
    // Like the removal by target, returns how many records went; bbk_All as type matches every
    // type.
    int RemoveBBRecordByPoster(int poster, int type);
    int RemoveBBRecordByTarget(int target, int type);
    void RemoveAllBBRecords(int type);
    void PurgeExpiredRecords();
    void DumpBlackBoardContentsToGame(int type) const;

    static BBRecordPtr AllocRecord(int type);
    static int MakeKey();
    static void Bind(gmMachine* machine);

  private:
    template <typename Match> int RemoveIf(int type, Match match);

    BlackBoardDatabase m_DB;
};

extern BlackBoard g_Blackboard;
