/*
 * Turns the engine's tagged values into script values and writes tagged values and trigger records
 * to a stream. Conversion and printing both switch on m_DataType and read the udata member that
 * belongs to that tag, so the tag must be right before either is called. Small arrays become
 * script tables keyed from 0. Key/value records go through the single-value conversion slot by
 * slot, with garbage collection held off until each result is stored in the caller's table.
 */
#include "ValueConversions.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <cstring>
#include <ostream>
#include <string>

namespace
{
// The widen function decides how an element becomes a script int: FromShort keeps the sign,
// FromByte drops it. The new table is held by a local pointer alone, so the caller must keep the
// collector off, as UserDataToGmVar does.
template <typename T>
gmVariable IntTable(gmMachine* machine, const T* values, int count, int (*widen)(T))
{
    gmTableObject* table = machine->AllocTableObject();
    for (int i = 0; i < count; ++i)
        table->Set(machine, gmVariable(i), gmVariable(widen(values[i])));
    return gmVariable(table);
}

int FromInt(int v)
{
    return v;
}
int FromShort(short v)
{
    return v;
}
int FromByte(char v)
{
    // Going through unsigned char keeps flag bytes in 0 to 255; where char is signed, the byte
    // 0xFF would otherwise arrive as -1.
    return static_cast<unsigned char>(v);
}

template <typename T> void PrintList(std::ostream& stream, const T* values, int count)
{
    for (int i = 0; i < count; ++i)
        stream << (i ? ", " : "") << values[i];
}

// fixed fields of the engine's record need not end in a NUL
std::string BoundedText(const char* field, size_t size)
{
    // strnlen stops at size, so a field filled to its last byte is copied whole without reading
    // past it.
    return std::string(field, strnlen(field, size));
}

void PrintHandle(std::ostream& stream, GameEntity entity)
{
    stream << "(" << entity.GetIndex() << ":" << entity.GetSerial() << ")";
}
} // namespace

namespace Utils
{
gmVariable UserDataToGmVar(gmMachine* machine, const obUserData& value)
{
    // Allocating a string could otherwise start a collection that frees the table under
    // construction, which nothing in the script machine refers to yet.
    DisableGCInScope noCollection(machine);
    const auto& data = value.udata;
    switch (value.m_DataType)
    {
    case obUserData::dtVector:
        return gmVariable(data.m_Vector[0], data.m_Vector[1], data.m_Vector[2]);
    case obUserData::dtString:
        // A null pointer becomes an empty script string, not a script null.
        return gmVariable(machine->AllocStringObject(data.m_String ? data.m_String : ""));
    case obUserData::dtInt:
        return gmVariable(data.m_Int);
    case obUserData::dtFloat:
        return gmVariable(data.m_Float);
    case obUserData::dtEntity:
        return gmVariable::Entity(data.m_Entity);
    case obUserData::dt3_4byteFlags:
        return IntTable(machine, data.m_4ByteFlags, 3, FromInt);
    case obUserData::dt3_Strings:
    {
        gmTableObject* table = machine->AllocTableObject();
        // Null pointers are skipped and the others keep their index, so with the middle one null
        // the table has keys 0 and 2.
        for (int i = 0; i < 3; ++i)
            if (data.m_CharPtrs[i])
                table->Set(machine, gmVariable(i),
                           gmVariable(machine->AllocStringObject(data.m_CharPtrs[i])));
        return gmVariable(table);
    }
    case obUserData::dt6_2byteFlags:
        return IntTable(machine, data.m_2ByteFlags, 6, FromShort);
    case obUserData::dt12_1byteFlags:
        return IntTable(machine, data.m_1ByteFlags, 12, FromByte);
    default:
        // dtNone and unknown tags both end here.
        return gmVariable::s_null;
    }
}

void KeyValsToTable(const KeyVals& keyVals, gmTableObject* table, gmMachine* machine)
{
    if (!table || !machine)
        return;
    // The guard inside UserDataToGmVar ends when that call returns; this one protects a new string
    // or table until Set has stored it.
    DisableGCInScope noCollection(machine);
    for (int i = 0; i < KeyVals::MaxArgs; ++i)
        table->Set(machine, keyVals.GetKey(i), UserDataToGmVar(machine, keyVals.GetValue(i)));
}
} // namespace Utils

std::ostream& operator<<(std::ostream& stream, const obUserData& value)
{
    const auto& data = value.udata;
    stream << "UserData(";
    // A tag without a case prints nothing between the brackets, which gives "UserData()"; a null
    // dtString does the same.
    switch (value.m_DataType)
    {
    case obUserData::dtNone:
        stream << "dtNone";
        break;
    case obUserData::dtVector:
        stream << "dtVector, ";
        PrintList(stream, data.m_Vector, 3);
        break;
    case obUserData::dtString:
        if (data.m_String)
            stream << "dtString, " << data.m_String;
        break;
    case obUserData::dtInt:
        stream << "dtInt, " << data.m_Int;
        break;
    case obUserData::dtFloat:
        stream << "dtFloat, " << data.m_Float;
        break;
    case obUserData::dtEntity:
        stream << "dtEntity, " << data.m_Entity;
        break;
    case obUserData::dt3_4byteFlags:
        stream << "dt3_4byteFlags, ";
        PrintList(stream, data.m_4ByteFlags, 3);
        break;
    case obUserData::dt3_Strings:
        stream << "dt3_Strings";
        for (int i = 0; i < 3; ++i)
            if (data.m_CharPtrs[i])
                stream << ", " << data.m_CharPtrs[i];
        break;
    case obUserData::dt6_2byteFlags:
        stream << "dt6_2byteFlags, ";
        PrintList(stream, data.m_2ByteFlags, 6);
        break;
    case obUserData::dt12_1byteFlags:
        stream << "dt12_1byteFlags, ";
        // PrintList would write these bytes as characters, so each is widened to an unsigned
        // number first.
        for (int i = 0; i < 12; ++i)
            stream << (i ? ", " : "")
                   << static_cast<int>(static_cast<unsigned char>(data.m_1ByteFlags[i]));
        break;
    }
    return stream << ")";
}

// Empty texts and a missing activator are left out, while the entity is always named. A full
// record reads like "Trigger: TagName: door Action: open Entity: (5:2) Activator: (3:1)", each
// pair being index and serial.
std::ostream& operator<<(std::ostream& stream, const TriggerInfo& info)
{
    stream << "Trigger:";
    if (info.m_TagName[0])
        stream << " TagName: " << BoundedText(info.m_TagName, sizeof(info.m_TagName));
    if (info.m_Action[0])
        stream << " Action: " << BoundedText(info.m_Action, sizeof(info.m_Action));
    stream << " Entity: ";
    if (info.m_Entity.GetIndex() < 0)
        stream << "(null)";
    else
        PrintHandle(stream, info.m_Entity);
    if (info.m_Activator.GetIndex() >= 0)
    {
        stream << " Activator: ";
        PrintHandle(stream, info.m_Activator);
    }
    return stream;
}
