// Code of the boundary records that both sides compile: the goal key/value
// record and the engine interface's drawing defaults.
#include "EngineInterface.h"

#include <cstring>
#include <strings.h>

KeyVals::KeyVals()
{
    Reset();
}

void KeyVals::Reset()
{
    memset(m_Key, 0, sizeof(m_Key));
    memset(m_String, 0, sizeof(m_String));
    for (obUserData& value : m_Value)
        value = obUserData();
}

bool KeyVals::SetString(const char* key, const char* value)
{
    for (int i = 0; i < MaxArgs; ++i)
    {
        if (m_String[i][0])
            continue;
        // an empty text keeps the slot looking free, as the server's copy does
        strncpy(m_String[i], value ? value : "", MaxStringLength - 2);
        m_String[i][MaxStringLength - 1] = 0;
        obUserData data;
        data.m_DataType = obUserData::dtString;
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
    data.udata.m_Entity = value.AsInt();
    return SetKeyVal(key, data);
}

bool KeyVals::SetKeyVal(const char* key, const obUserData& value)
{
    if (!key)
        return false;
    int freeSlot = -1;
    for (int i = 0; i < MaxArgs; ++i)
    {
        if (!m_Key[i][0])
        {
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        if (!strncasecmp(m_Key[i], key, MaxArgLength - 1))
        {
            m_Value[i] = value;
            return true;
        }
    }
    if (freeSlot < 0)
        return false;
    strncpy(m_Key[freeSlot], key, MaxArgLength - 1);
    m_Key[freeSlot][MaxArgLength - 1] = 0;
    m_Value[freeSlot] = value;
    return true;
}

bool KeyVals::GetKeyVal(const char* key, obUserData& value) const
{
    if (!key)
        return false;
    for (int i = 0; i < MaxArgs; ++i)
    {
        if (m_Key[i][0] && !strncasecmp(m_Key[i], key, MaxArgLength - 1))
        {
            value = m_Value[i];
            return true;
        }
    }
    return false;
}

bool IEngineInterface::DebugLine(const float*, const float*, const obColor&, float)
{
    return false;
}

bool IEngineInterface::DebugBox(const float*, const float*, const obColor&, float)
{
    return false;
}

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
