// The machine's intern table of live string objects, open addressed with linear probing.
// Each slot has a one-byte tag in an array of its own (empty, freed, or seven bits of the
// text's hash) and the object in a second array; each object keeps its slot and full hash.
// A lookup scans tags, which lie 64 to a cache line, and reads an object only where a tag
// agrees; removal finds the slot in the object itself. So the work of a script that makes
// and drops tens of thousands of strings touches the small tag array and the objects it
// works on anyway; only adding writes one object pointer elsewhere.
#ifndef GMSTRINGTABLE_H
#define GMSTRINGTABLE_H

#include "gmObject.h"

class gmStringTable
{
  public:
    // a_slots: a power of two, at least 8
    explicit gmStringTable(gmuint32 a_slots);
    ~gmStringTable();

    // The object of a_hash for which a_matches(object) holds, or null.
    template <class MATCHES> gmStringObject* Find(gmuint32 a_hash, const MATCHES& a_matches) const
    {
        const unsigned char tag = TagOf(a_hash);
        for (gmuint32 slot = Home(a_hash);; slot = (slot + 1) & m_mask)
        {
            const unsigned char stored = m_tags[slot];
            if (stored == TAG_EMPTY)
            {
                return nullptr;
            }
            if (stored == tag)
            {
                gmStringObject* string = m_strings[slot];
                if (string->GetHash() == a_hash && a_matches(string))
                {
                    return string;
                }
            }
        }
    }

    // Makes sure one more object fits while at least an eighth of the slots stay empty:
    // the table doubles when more than half of it holds strings, else it is rebuilt at its
    // size without its freed slots. Call before making the object to Add, so that a failed
    // allocation leaves nothing half done.
    void MakeRoomForOne();
    // Adds an object not in the table, with its hash set; MakeRoomForOne must have been
    // called for it.
    void Add(gmStringObject* a_string);
    // Removes an object that Add put in the table; false, with nothing done, when its slot
    // does not hold it.
    bool Remove(const gmStringObject* a_string);
    void Clear();

    int GetCount() const { return m_count; }
    gmuint32 GetSlotCount() const { return m_mask + 1; }

  private:
    enum
    {
        TAG_EMPTY = 0,
        // a slot whose object left while later slots of its run were taken
        TAG_FREED = 1,
        TAG_TAKEN = 0x80
    };

    static unsigned char TagOf(gmuint32 a_hash)
    {
        return (unsigned char)(TAG_TAKEN | (a_hash & 0x7f));
    }
    // The top bits of the hash times 2^32 / golden ratio: texts that differ only in their
    // last characters (the usual case) spread over the whole table.
    gmuint32 Home(gmuint32 a_hash) const { return (a_hash * 2654435769u) >> m_shift; }
    void Rebuild(gmuint32 a_slots);
    void Place(gmStringObject* a_string);

    unsigned char* m_tags;
    gmStringObject** m_strings;
    gmuint32 m_mask;
    int m_shift;
    int m_count;
    // slots tagged TAG_FREED
    int m_freed;

    gmStringTable(const gmStringTable&) = delete;
    gmStringTable& operator=(const gmStringTable&) = delete;
};

#endif
