/*
 * Gives an object's fields names so that text, property maps and script values can set them.
 * BindProperty wraps a field in a Property object and appends it to m_PropertyList. Text then
 * arrives through FromPropertyMap and FromString, script values through FromScriptTable or
 * FromScriptVar and FromGMVar, and each kind does its own checking and conversion. GetProperty
 * reads a field back, but only into the type it was bound as. The From methods match names without
 * case, while Get needs the exact spelling.
 */
#include "PropertyBinding.h"

#include "EngineInterface.h"
#include "Logger.h"
#include "Utils.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmVariable.h"

namespace
{
// Indexed by PropType, so the order must follow that enum. Both string kinds show the same name in
// messages.
const char* const dbgNames[PropNum] = {"boolean", "string", "string", "vector", "int", "bitflag",
                                       "float",   "entity", "aabb",   "matrix", "func"};

// Kinds whose script value is one gmVariable type, and the kinds that
// cannot be set at all.
template <typename T, PropType Kind> class PropertyField : public Property
{
  public:
    // The value is taken by reference: the property writes straight into the owner's field and
    // keeps no copy.
    PropertyField(const std::string& name, T& value, uint32_t flags)
        : Property(name, flags), m_Value(value)
    {
    }
    PropType GetPropertyType() const override { return Kind; }
    bool FromString(const std::string& text) override;
    bool FromGMVar(gmMachine* machine, const gmVariable& value) override;

    // The owner must stay at its address and outlive the property, or this reference dangles.
    T& m_Value;
};

// Each pairing of type and kind is repeated in the GetProperty overloads, where ReadBound casts by
// it; change both together.
typedef PropertyField<bool, PropBool> PropertyBool;
typedef PropertyField<const char*, PropCString> PropertyCString;
typedef PropertyField<std::string, PropString> PropertyString;
typedef PropertyField<Vector3f, PropVector> PropertyVector;
typedef PropertyField<float, PropFloat> PropertyFloat;
typedef PropertyField<GameEntity, PropEntity> PropertyEntity;
typedef PropertyField<AABB, PropAABB> PropertyAABB;
typedef PropertyField<Wm5::Matrix3f, PropMat> PropertyMatrix;

// The specializations have to stand before BindProperty creates these classes, since C++ requires
// them to be declared before first use. Only these exact lower-case words are accepted; other text
// leaves the field alone.
template <> bool PropertyBool::FromString(const std::string& text)
{
    if (text == "1" || text == "on" || text == "true")
        m_Value = true;
    else if (text == "0" || text == "off" || text == "false")
        m_Value = false;
    else
        return false;
    return true;
}
template <> bool PropertyBool::FromGMVar(gmMachine*, const gmVariable& value)
{
    if (!value.IsInt())
        return false;
    // Any integer other than 0 counts as true, so 2 and -1 both set the flag.
    m_Value = value.GetInt() != 0;
    return true;
}

// The field is a bare pointer that owns no memory, and storing the address of a passing text would
// leave it dangling. Text and script values are therefore both refused.
template <> bool PropertyCString::FromString(const std::string&)
{
    return false;
}
template <> bool PropertyCString::FromGMVar(gmMachine*, const gmVariable&)
{
    return false;
}

// Any text is accepted, the empty one included, so this kind never reports a failure.
template <> bool PropertyString::FromString(const std::string& text)
{
    m_Value = text;
    return true;
}
template <> bool PropertyString::FromGMVar(gmMachine*, const gmVariable& value)
{
    // Script numbers are not turned into text; only a real string is taken.
    if (!value.IsString())
        return false;
    m_Value = value.GetCStringSafe();
    return true;
}

template <> bool PropertyVector::FromString(const std::string& text)
{
    return Utils::ConvertString(text, m_Value);
}
template <> bool PropertyVector::FromGMVar(gmMachine*, const gmVariable& value)
{
    // The script value must already be a vector; the text form is left to FromString.
    if (!value.IsVector())
        return false;
    float x, y, z;
    value.GetVector(x, y, z);
    m_Value = Vector3f(x, y, z);
    return true;
}

template <> bool PropertyFloat::FromString(const std::string& text)
{
    return Utils::ConvertString(text, m_Value);
}
template <> bool PropertyFloat::FromGMVar(gmMachine*, const gmVariable& value)
{
    // Scripts may give whole numbers for a float field. Beyond 16777216 not every integer has an
    // exact float: 16777217 becomes 16777216.
    if (value.IsInt())
        m_Value = static_cast<float>(value.GetInt());
    else if (value.IsFloat())
        m_Value = value.GetFloat();
    else
        return false;
    return true;
}

template <> bool PropertyEntity::FromString(const std::string& text)
{
    // The text holds an entity id, which the engine turns into a handle. Text that is not a number
    // is refused before the field is touched.
    int id = 0;
    if (!Utils::ConvertString(text, id))
        return false;
    // Without an engine interface the field gets a default GameEntity and the call still succeeds.
    m_Value = g_EngineFuncs ? g_EngineFuncs->EntityFromID(id) : GameEntity();
    return true;
}
template <> bool PropertyEntity::FromGMVar(gmMachine*, const gmVariable& value)
{
    if (!value.IsEntity())
        return false;
    // A script entity already carries the handle in integer form, so no lookup by id is needed
    // here.
    m_Value.FromInt(value.GetEntity());
    return true;
}

// Boxes and matrices can be bound, but neither text nor scripts can set them; each attempt counts
// as a failed conversion.
template <> bool PropertyAABB::FromString(const std::string&)
{
    return false;
}
template <> bool PropertyAABB::FromGMVar(gmMachine*, const gmVariable&)
{
    return false;
}
template <> bool PropertyMatrix::FromString(const std::string&)
{
    return false;
}
template <> bool PropertyMatrix::FromGMVar(gmMachine*, const gmVariable&)
{
    return false;
}

template <typename T, PropType Kind, typename F> bool ReadBound(const PropertyPtr& property, F& out)
{
    // The kind check is what makes the static_cast below valid. A null property, meaning an
    // unknown name, or another kind returns false and leaves out unchanged.
    if (!property || property->GetPropertyType() != Kind)
        return false;
    out = static_cast<PropertyField<T, Kind>*>(property.get())->m_Value;
    return true;
}
} // namespace

const char* Property::GetTypeName() const
{
    const PropType type = GetPropertyType();
    // A kind outside the table gives an empty name instead of reading past the array.
    return type >= 0 && type < PropNum ? dbgNames[type] : "";
}

// The first key that matches without case wins. Its value is stored as it stands, not through
// StoreNumber, so PF_MS_TO_SECONDS does not scale it. A null table matches nothing.
bool PropertyInt::FromEnumName(const std::string& text)
{
    for (int i = 0; m_Enum && i < m_EnumNum; ++i)
    {
        if (m_Enum[i].m_Key && Utils::StringCompareNoCase(m_Enum[i].m_Key, text.c_str()) == 0)
        {
            m_Value = m_Enum[i].m_Value;
            return true;
        }
    }
    return false;
}

// Seconds are stored as milliseconds; a count whose milliseconds do not fit
// is refused and the field keeps its value.
bool PropertyInt::StoreNumber(int32_t number)
{
    // The product is formed in 64 bits so that the range test sees its true value. With
    // PF_MS_TO_SECONDS, 3 becomes 3000 and 2147483 still fits, but 2147484 gives 2147484000, above
    // INT32_MAX, and is refused.
    const int64_t stored =
        (m_Flags & PF_MS_TO_SECONDS) ? static_cast<int64_t>(number) * 1000 : number;
    if (stored < INT32_MIN || stored > INT32_MAX)
        return false;
    m_Value = static_cast<int32_t>(stored);
    return true;
}

bool PropertyInt::FromString(const std::string& text)
{
    int number = 0;
    // Text that reads as a number is settled here: if StoreNumber refuses it, the enum names are
    // not tried.
    if (Utils::ConvertString(text, number))
        return StoreNumber(number);
    return FromEnumName(text);
}

bool PropertyInt::FromGMVar(gmMachine*, const gmVariable& value)
{
    if (value.IsInt())
        return StoreNumber(value.GetInt());
    return value.IsString() && FromEnumName(value.GetCStringSafe());
}

// Takes a list of enum names separated by '|', ',' or ':'. The flags gather in a local, so one
// unknown name refuses the whole text and the field keeps its old flags. Text that yields no
// tokens clears them all.
bool PropertyBitflag32::FromString(const std::string& text)
{
    if (!m_Enum || m_EnumNum <= 0)
        return false;
    StringVector tokens;
    Utils::Tokenize(text, "|,:", tokens);
    int32_t flags = 0;
    for (const std::string& token : tokens)
    {
        bool matched = false;
        for (int i = 0; i < m_EnumNum && !matched; ++i)
        {
            if (m_Enum[i].m_Key && Utils::StringCompareNoCase(m_Enum[i].m_Key, token.c_str()) == 0)
            {
                // The enum value is a bit number, not a mask: 3 sets 0x8. The & 31 keeps the shift
                // inside 32 bits, and the unsigned 1 lets bit 31 be set.
                flags |= static_cast<int32_t>(1u << (m_Enum[i].m_Value & 31));
                matched = true;
            }
        }
        if (!matched)
            return false;
    }
    m_Value.m_Flags = flags;
    return true;
}

bool PropertyBitflag32::FromGMVar(gmMachine*, const gmVariable& value)
{
    if (value.IsInt())
    {
        // An integer replaces the whole set as a ready mask: 3 sets bits 0 and 1, whereas a name
        // whose value is 3 sets bit 3 alone.
        m_Value.m_Flags = value.GetInt();
        return true;
    }
    return m_Enum && value.IsString() && FromString(value.GetCStringSafe());
}

// Keeps one entry per name whatever its case: setting "Radius" after "radius" removes the old
// entry, and the new spelling stays.
bool PropertyMap::AddProperty(const std::string& name, const std::string& value)
{
    if (name.empty())
    {
        LOGERR("Invalid Waypoint Property Name or Data");
        return false;
    }
    for (ValueMap::iterator it = m_Properties.begin(); it != m_Properties.end(); ++it)
    {
        if (Utils::StringCompareNoCase(it->first, name) == 0)
        {
            m_Properties.erase(it);
            // Erasing invalidates the iterator, so the loop has to end here.
            break;
        }
    }
    m_Properties[name] = value;
    return true;
}

void PropertyMap::DelProperty(const std::string& name)
{
    // The map's own key lookup is used here and in the getters, not the caseless scan of
    // AddProperty.
    m_Properties.erase(name);
}

// A missing name and an empty value both give an empty string; HasProperty tells them apart.
std::string PropertyMap::GetProperty(const std::string& name) const
{
    ValueMap::const_iterator it = m_Properties.find(name);
    return it != m_Properties.end() ? it->second : std::string();
}

bool PropertyMap::HasProperty(const std::string& name) const
{
    return m_Properties.find(name) != m_Properties.end();
}

void PropertyMap::GetAsKeyVal(KeyVals& keyVals) const
{
    for (const auto& entry : m_Properties)
        keyVals.SetString(entry.first.c_str(), entry.second.c_str());
}

// The BindProperty overloads do not look for duplicates. If a name is bound twice, Get returns the
// first, while the From methods try to set both.
void PropertyBinding::BindProperty(const std::string& name, bool& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyBool>(name, field, flags));
}
// The pointer variable itself is bound, so GetProperty returns whatever text it points to at that
// time.
void PropertyBinding::BindProperty(const std::string& name, const char*& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyCString>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, std::string& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyString>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, Vector3f& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyVector>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, float& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyFloat>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, GameEntity& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyEntity>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, AABB& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyAABB>(name, field, flags));
}
void PropertyBinding::BindProperty(const std::string& name, Wm5::Matrix3f& field, uint32_t flags)
{
    m_PropertyList.push_back(std::make_shared<PropertyMatrix>(name, field, flags));
}
// The enum table is optional: with null, the field takes numbers only.
void PropertyBinding::BindProperty(const std::string& name, int32_t& field, uint32_t flags,
                                   const IntEnum* enums, int enumCount)
{
    m_PropertyList.push_back(std::make_shared<PropertyInt>(name, field, flags, enums, enumCount));
}
// Without an enum table only a script integer can set the flags, since names have nothing to
// match.
void PropertyBinding::BindProperty(const std::string& name, BitFlag32& field, uint32_t flags,
                                   const IntEnum* enums, int enumCount)
{
    m_PropertyList.push_back(
        std::make_shared<PropertyBitflag32>(name, field, flags, enums, enumCount));
}
// Functions share the list with the fields, so Get finds them by name too.
void PropertyBinding::BindFunction(const std::string& name, CommandFunctorPtr function)
{
    m_PropertyList.push_back(std::make_shared<PropertyFunction>(name, function));
}

PropertyPtr PropertyBinding::Get(const std::string& name) const
{
    for (const PropertyPtr& property : m_PropertyList)
        if (property->m_Name == name)
            return property;
    return PropertyPtr();
}

// No conversion takes place in these overloads: a property bound as float cannot be read into a
// bool or an int32_t.
bool PropertyBinding::GetProperty(const std::string& name, bool& out) const
{
    return ReadBound<bool, PropBool>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, const char*& out) const
{
    return ReadBound<const char*, PropCString>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, std::string& out) const
{
    // A field bound as const char* is a different kind and is not found here, although both report
    // "string".
    return ReadBound<std::string, PropString>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, Vector3f& out) const
{
    return ReadBound<Vector3f, PropVector>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, int32_t& out) const
{
    // PropertyInt is a class of its own rather than a PropertyField, so ReadBound's cast would not
    // fit it. The stored number is returned unscaled: a field with PF_MS_TO_SECONDS gives
    // milliseconds.
    PropertyPtr property = Get(name);
    if (!property || property->GetPropertyType() != PropInt)
        return false;
    out = static_cast<PropertyInt*>(property.get())->m_Value;
    return true;
}
bool PropertyBinding::GetProperty(const std::string& name, float& out) const
{
    return ReadBound<float, PropFloat>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, GameEntity& out) const
{
    return ReadBound<GameEntity, PropEntity>(Get(name), out);
}
bool PropertyBinding::GetProperty(const std::string& name, AABB& out) const
{
    return ReadBound<AABB, PropAABB>(Get(name), out);
}

// Returns true when at least one value was set and no required one failed to convert. Nothing is
// rolled back on false: fields converted along the way keep their new values.
bool PropertyBinding::FromPropertyMap(const PropertyMap& map, std::ostream& errors)
{
    if (m_PropertyList.empty())
        return false;
    bool setSomething = false, requiredFailed = false;
    for (const PropertyPtr& property : m_PropertyList)
    {
        for (const auto& entry : map.GetProperties())
        {
            if (Utils::StringCompareNoCase(entry.first, property->m_Name) != 0)
                continue;
            if (property->FromString(entry.second))
                setSomething = true;
            else if (property->m_Flags & Property::PF_REQUIRED)
            {
                errors << "Required Property " << property->m_Name << " as "
                       << property->GetTypeName() << std::endl;
                requiredFailed = true;
            }
        }
    }
    return setSomething && !requiredFailed;
}

// The result is true even for a null table or refused values, so callers learn of problems from
// the errors stream alone. Entries whose key is not a string are skipped.
bool PropertyBinding::FromScriptTable(gmMachine* machine, gmTableObject* table,
                                      std::ostream& errors)
{
    gmTableIterator it;
    for (gmTableNode* node = table ? table->GetFirst(it) : nullptr; node; node = table->GetNext(it))
    {
        const gmVariable key = node->GetKey();
        if (key.IsString())
            FromScriptVar(machine, key.GetCStringSafe(), node->GetValue(), errors);
    }
    return true;
}

// True when at least one property took the value. An unknown key returns false without a message,
// while a known one with a value of the wrong type writes the expected type to errors.
bool PropertyBinding::FromScriptVar(gmMachine* machine, const char* key, const gmVariable& value,
                                    std::ostream& errors)
{
    bool result = false;
    for (const PropertyPtr& property : m_PropertyList)
    {
        // A null key matches nothing; testing it first keeps it out of the comparison.
        if (!key || Utils::StringCompareNoCase(property->m_Name.c_str(), key) != 0)
            continue;
        if (property->FromGMVar(machine, value))
            result = true;
        else
            errors << "Expected Property " << property->m_Name << " as " << property->GetTypeName()
                   << std::endl;
    }
    return result;
}
