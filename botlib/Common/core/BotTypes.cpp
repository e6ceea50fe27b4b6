// Code of the boundary records that both sides compile: the goal key/value
// record and the engine interface's drawing defaults.
#include "EngineInterface.h"

#include <cstring>
#include <strings.h>

// Stores goal properties as a small fixed table of case-insensitive keys with tagged values, and
// supplies the do-nothing drawing calls of the engine interface. The typed setters wrap their
// argument in an obUserData and pass it to SetKeyVal, and the typed getters unpack what GetKeyVal
// finds. Text goes a longer way: SetString first copies it into a string slot of the same object,
// and the stored value points there. Nothing allocates, so a full table is reported by a false
// return. Keys are never removed singly; Reset empties the whole table.
KeyVals::KeyVals()
{
    Reset();
}

// An empty first character marks a key slot as free, so zeroing the keys frees them all. The
// values are assigned instead of zeroed, which gives each the dtNone tag and null pointers of a
// fresh obUserData.
void KeyVals::Reset()
{
    memset(m_Key, 0, sizeof(m_Key));
    memset(m_String, 0, sizeof(m_String));
    for (obUserData& value : m_Value)
        value = obUserData();
}

// A text slot is taken while it holds text or a text value points at it: an
// empty text keeps its slot too.
bool KeyVals::StringSlotTaken(int slot) const
{
    if (m_String[slot][0])
        return true;
    // Compares addresses, not text: the slot counts as used only if a live key's value points at
    // this very array.
    for (int i = 0; i < MaxArgs; ++i)
        if (m_Key[i][0] && m_Value[i].m_DataType == obUserData::dtString &&
            m_Value[i].udata.m_String == m_String[slot])
            return true;
    return false;
}

bool KeyVals::SetString(const char* key, const char* value)
{
    for (int i = 0; i < MaxArgs; ++i)
    {
        if (StringSlotTaken(i))
            continue;
        // A null value is stored as an empty text. Longer text is cut to 63 characters, and the
        // next line sets the terminator that strncpy leaves out when it cuts.
        strncpy(m_String[i], value ? value : "", MaxStringLength - 1);
        m_String[i][MaxStringLength - 1] = 0;
        obUserData data;
        data.m_DataType = obUserData::dtString;
        // The pointer leads into this object's own array, so the text lasts only as long as the
        // object does and until Reset clears it.
        data.udata.m_String = m_String[i];
        return SetKeyVal(key, data);
    }
    return false;
}

bool KeyVals::SetInt(const char* key, int value)
{
    obUserData data;
    data.m_DataType = obUserData::dtInt;
    data.udata.m_Int = value;
    return SetKeyVal(key, data);
}

bool KeyVals::SetEntity(const char* key, GameEntity value)
{
    obUserData data;
    data.m_DataType = obUserData::dtEntity;
    // Kept as the raw handle, index and serial together, so GetEntity gives back an equal handle.
    data.udata.m_Entity = value.AsInt();
    return SetKeyVal(key, data);
}

// Overwrites the value when the key exists, otherwise takes the first free slot. With 32 keys
// stored, a new key fails but an existing one can still be changed.
bool KeyVals::SetKeyVal(const char* key, const obUserData& value)
{
    if (!key)
        return false;
    int freeSlot = -1;
    for (int i = 0; i < MaxArgs; ++i)
    {
        if (!m_Key[i][0])
        {
            // Only remembered here, because a later slot may still hold the key, and a match must
            // win over a free slot to keep keys unique.
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        if (!strcasecmp(m_Key[i], key))
        {
            m_Value[i] = value;
            return true;
        }
    }
    if (freeSlot < 0)
        return false;
    // Keys are cut to 31 characters plus the terminator.
    strncpy(m_Key[freeSlot], key, MaxArgLength - 1);
    m_Key[freeSlot][MaxArgLength - 1] = 0;
    m_Value[freeSlot] = value;
    return true;
}

// Leaves the output untouched when it returns false, so a caller can preset a default. The typed
// getters pass this behaviour on.
bool KeyVals::GetKeyVal(const char* key, obUserData& value) const
{
    if (!key)
        return false;
    for (int i = 0; i < MaxArgs; ++i)
    {
        // the whole key: a longer one never finds its cut copy
        if (m_Key[i][0] && !strcasecmp(m_Key[i], key))
        {
            value = m_Value[i];
            return true;
        }
    }
    return false;
}

bool KeyVals::Set(const char* key, const obUserData& value)
{
    return SetKeyVal(key, value);
}

bool KeyVals::SetFloat(const char* key, float value)
{
    obUserData data;
    data.m_DataType = obUserData::dtFloat;
    data.udata.m_Float = value;
    return SetKeyVal(key, data);
}

bool KeyVals::SetVector(const char* key, float x, float y, float z)
{
    obUserData data;
    data.m_DataType = obUserData::dtVector;
    data.udata.m_Vector[0] = x;
    data.udata.m_Vector[1] = y;
    data.udata.m_Vector[2] = z;
    return SetKeyVal(key, data);
}

bool KeyVals::SetVector(const char* key, const float v[3])
{
    return SetVector(key, v[0], v[1], v[2]);
}

bool KeyVals::GetInt(const char* key, int& value) const
{
    obUserData data;
    if (!GetKeyVal(key, data))
        return false;
    value = data.udata.m_Int;
    return true;
}

bool KeyVals::GetFloat(const char* key, float& value) const
{
    obUserData data;
    if (!GetKeyVal(key, data))
        return false;
    value = data.udata.m_Float;
    return true;
}

bool KeyVals::GetEntity(const char* key, GameEntity& value) const
{
    obUserData data;
    if (!GetKeyVal(key, data))
        return false;
    value.FromInt(data.udata.m_Entity);
    return true;
}

bool KeyVals::GetVector(const char* key, float& x, float& y, float& z) const
{
    obUserData data;
    if (!GetKeyVal(key, data))
        return false;
    x = data.udata.m_Vector[0];
    y = data.udata.m_Vector[1];
    z = data.udata.m_Vector[2];
    return true;
}

bool KeyVals::GetVector(const char* key, float v[3]) const
{
    return GetVector(key, v[0], v[1], v[2]);
}

// Hands out the stored pointer, not a copy, so the text must be used or copied before the record
// goes away.
bool KeyVals::GetString(const char* key, const char*& value) const
{
    obUserData data;
    if (!GetKeyVal(key, data))
        return false;
    value = data.udata.m_String;
    return true;
}

// Does no range check: index must lie in 0 to MaxArgs-1. A free slot gives an empty key, which is
// how a loop over the table skips it.
void KeyVals::GetKV(int index, const char*& key, obUserData& value) const
{
    key = m_Key[index];
    value = m_Value[index];
}

// False tells the caller that nothing was drawn.
bool IEngineInterface::DebugLine(const float*, const float*, const obColor&, float)
{
    return false;
}

bool IEngineInterface::DebugBox(const float*, const float*, const obColor&, float)
{
    return false;
}

// Without an arrow of its own an engine gets a plain line with no head, and the result is whatever
// DebugLine reports.
bool IEngineInterface::DebugArrow(const float* start, const float* end, const obColor& color,
                                  float time)
{
    return DebugLine(start, end, color, time);
}

bool IEngineInterface::DebugRadius(const float*, const float, const obColor&, float)
{
    return false;
}

bool IEngineInterface::DebugPolygon(const obVec3*, const int, const obColor&, float, int)
{
    return false;
}

bool IEngineInterface::PrintScreenText(const float*, float, const obColor&, const char*)
{
    return false;
}
