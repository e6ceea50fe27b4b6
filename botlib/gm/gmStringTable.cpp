#include "gmStringTable.h"

#include <cstring>
#include <new>

namespace
{
int ShiftFor(gmuint32 a_slots)
{
    int bits = 0;
    while (((gmuint32)1 << bits) < a_slots)
    {
        ++bits;
    }
    return 32 - bits;
}
} // namespace

gmStringTable::gmStringTable(gmuint32 a_slots)
    : m_tags(new unsigned char[a_slots]()), m_strings(nullptr), m_mask(a_slots - 1),
      m_shift(ShiftFor(a_slots)), m_count(0), m_freed(0)
{
    try
    {
        m_strings = new gmStringObject*[a_slots];
    }
    catch (...)
    {
        delete[] m_tags;
        throw;
    }
}

gmStringTable::~gmStringTable()
{
    delete[] m_tags;
    delete[] m_strings;
}

void gmStringTable::MakeRoomForOne()
{
    const gmuint32 slots = m_mask + 1;
    if ((gmuint32)m_count + (gmuint32)m_freed + 1 <= slots - slots / 8)
    {
        return;
    }
    if ((gmuint32)m_count + 1 <= slots / 2)
    {
        Rebuild(slots); // mostly freed slots: the same size, without them
        return;
    }
    if (slots >= 0x80000000u)
    {
        throw std::bad_alloc(); // no larger power of two in 32 bits
    }
    Rebuild(slots * 2);
}

void gmStringTable::Add(gmStringObject* a_string)
{
    Place(a_string);
    ++m_count;
}

void gmStringTable::Place(gmStringObject* a_string)
{
    const gmuint32 hash = a_string->GetHash();
    gmuint32 slot = Home(hash);
    while (m_tags[slot] >= TAG_TAKEN)
    {
        slot = (slot + 1) & m_mask;
    }
    if (m_tags[slot] == TAG_FREED)
    {
        --m_freed;
    }
    m_tags[slot] = TagOf(hash);
    m_strings[slot] = a_string;
    a_string->m_slot = slot;
}

// Objects are moved in slot order, so the old arrays are read front to back; each object
// is read for its hash and written with its new slot.
void gmStringTable::Rebuild(gmuint32 a_slots)
{
    enum
    {
        PREFETCH_DISTANCE = 16
    };
    unsigned char* tags = new unsigned char[a_slots]();
    gmStringObject** strings = nullptr;
    try
    {
        strings = new gmStringObject*[a_slots];
    }
    catch (...)
    {
        delete[] tags;
        throw;
    }
    unsigned char* oldTags = m_tags;
    gmStringObject** oldStrings = m_strings;
    const gmuint32 oldSlots = m_mask + 1;
    m_tags = tags;
    m_strings = strings;
    m_mask = a_slots - 1;
    m_shift = ShiftFor(a_slots);
    m_freed = 0;
    for (gmuint32 slot = 0; slot < oldSlots; ++slot)
    {
#if defined(__GNUC__) || defined(__clang__)
        // objects lie anywhere: the one some slots on is fetched while this one moves,
        // instead of one cache miss after another
        const gmuint32 ahead = slot + PREFETCH_DISTANCE;
        if (ahead < oldSlots && oldTags[ahead] >= TAG_TAKEN)
        {
            __builtin_prefetch(oldStrings[ahead], 1);
        }
#endif
        if (oldTags[slot] >= TAG_TAKEN)
        {
            Place(oldStrings[slot]);
        }
    }
    delete[] oldTags;
    delete[] oldStrings;
}

bool gmStringTable::Remove(const gmStringObject* a_string)
{
    // The object's own slot, checked against its tag only: removing reads no more than the
    // object, which is being destroyed anyway, and one tag.
    gmuint32 slot = a_string->m_slot;
    if (slot > m_mask || m_tags[slot] != TagOf(a_string->GetHash()))
    {
        return false;
    }
    --m_count;
    if (m_tags[(slot + 1) & m_mask] != TAG_EMPTY)
    {
        // a later object of the run may be found only by passing this slot
        m_tags[slot] = TAG_FREED;
        ++m_freed;
        return true;
    }
    // the run ends here: this slot and the freed ones just before it are empty again
    m_tags[slot] = TAG_EMPTY;
    for (slot = (slot - 1) & m_mask; m_tags[slot] == TAG_FREED; slot = (slot - 1) & m_mask)
    {
        m_tags[slot] = TAG_EMPTY;
        --m_freed;
    }
    return true;
}

void gmStringTable::Clear()
{
    memset(m_tags, TAG_EMPTY, (size_t)m_mask + 1);
    m_count = 0;
    m_freed = 0;
}
