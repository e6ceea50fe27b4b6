/*
 * Gives an object's fields names, so that text and script values can reach them through one
 * interface. PropertyBinding, the base of the publishing object, holds a list of shared Property
 * entries; the kinds defined here keep a reference to the bound field, or a functor, and take
 * input through FromString and FromGMVar. PropertyMap carries plain name and text pairs, which
 * FromPropertyMap accepts, while FromScriptTable and FromScriptVar accept script values. A field
 * has to be bound before it can be found by name, and it must stay in place for as long as the
 * list is in use.
 */
#ifndef PROPERTYBINDING_H
#define PROPERTYBINDING_H

#include "BotTypes.h"
#include "CommandReciever.h"
#include "Utils.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gmVariable.h"

#include <Wm5Matrix3.h>

class gmMachine;
class gmTableObject;

// Values count up from 0, so PropNum equals the number of real kinds, 11 here. A new kind goes
// before it.
enum PropType
{
    PropBool,
    PropCString,
    PropString,
    PropVector,
    PropInt,
    PropIntBitflag32,
    PropFloat,
    PropEntity,
    PropAABB,
    PropMat,
    PropFunc,
    PropNum
};

// Pairs a text key with a number. Tables of these travel as a bare pointer and a count, and the
// properties keep just the pointer, so a table must outlive the properties that use it.
struct IntEnum
{
    const char* m_Key;
    int32_t m_Value;
};

// One named field of an object, settable from text or a script value.
// Holds a reference to the field: the owner must outlive it and not move.
class Property
{
  public:
    // Each flag is one bit, so they combine with |. PF_LAST is the first bit left to the derived
    // kinds: a new shared flag must take 4 and move PF_LAST to 8, which moves PF_MS_TO_SECONDS
    // along with it.
    enum
    {
        PF_READONLY = 1,
        PF_REQUIRED = 2,
        PF_LAST = 4
    };

    virtual PropType GetPropertyType() const = 0;
    virtual bool FromString(const std::string& text) = 0;
    virtual bool FromGMVar(gmMachine* machine, const gmVariable& value) = 0;
    // Virtual so that deleting through a Property pointer also destroys the members of the derived
    // kind.
    virtual ~Property() {}

    const char* GetTypeName() const;

    uint32_t m_Flags;
    std::string m_Name;

  protected:
    Property(const std::string& name, uint32_t flags) : m_Flags(flags), m_Name(name) {}
};
typedef std::shared_ptr<Property> PropertyPtr;

// Integer kind: flag 4 means the value is given in seconds, stored in ms.
class PropertyInt : public Property
{
  public:
    enum
    {
        PF_MS_TO_SECONDS = PF_LAST
    };
    PropertyInt(const std::string& name, int32_t& value, uint32_t flags, const IntEnum* enums,
                int enumCount)
        : Property(name, flags), m_Value(value), m_Enum(enums), m_EnumNum(enumCount)
    {
    }
    PropType GetPropertyType() const override { return PropInt; }
    bool FromString(const std::string& text) override;
    bool FromGMVar(gmMachine* machine, const gmVariable& value) override;

    // Being a reference, it writes straight into the owner's variable, and it cannot be pointed at
    // another one later.
    int32_t& m_Value;
    const IntEnum* m_Enum;
    int m_EnumNum;

  private:
    bool FromEnumName(const std::string& text);
    bool StoreNumber(int32_t number);
};

class PropertyBitflag32 : public Property
{
  public:
    PropertyBitflag32(const std::string& name, BitFlag32& value, uint32_t flags,
                      const IntEnum* enums, int enumCount)
        : Property(name, flags), m_Value(value), m_Enum(enums), m_EnumNum(enumCount)
    {
    }
    PropType GetPropertyType() const override { return PropIntBitflag32; }
    bool FromString(const std::string& text) override;
    bool FromGMVar(gmMachine* machine, const gmVariable& value) override;

    BitFlag32& m_Value;
    const IntEnum* m_Enum;
    int m_EnumNum;
};

// Holds a callable instead of a field. Both setters refuse with false, so neither text nor a
// script value can replace the function, and its flags stay 0 at construction.
class PropertyFunction : public Property
{
  public:
    PropertyFunction(const std::string& name, CommandFunctorPtr function)
        : Property(name, 0), m_Function(function)
    {
    }
    PropType GetPropertyType() const override { return PropFunc; }
    bool FromString(const std::string&) override { return false; }
    bool FromGMVar(gmMachine*, const gmVariable&) override { return false; }

    CommandFunctorPtr m_Function;
};

// Ordered name -> text list, used for the free-form properties of waypoints.
// Keys that differ only in case replace each other; lookups match exactly.
class PropertyMap
{
  public:
    // Sorted by character value, not in order of insertion: "Zoo" comes before "apple".
    typedef std::map<std::string, std::string> ValueMap;
    // false (and an error line) for an empty name
    bool AddProperty(const std::string& name, const std::string& value);
    void DelProperty(const std::string& name);
    // the value, or the empty text when absent
    std::string GetProperty(const std::string& name) const;
    bool HasProperty(const std::string& name) const;
    // every entry as a string; the record drops what it cannot hold
    void GetAsKeyVal(KeyVals& keyVals) const;
    // Hands out the live map, not a copy. Deleting an entry while iterating over it invalidates
    // the iterator to that entry.
    const ValueMap& GetProperties() const { return m_Properties; }

  private:
    ValueMap m_Properties;
};

// Publishes fields of the deriving object under names.
class PropertyBinding
{
  public:
    typedef std::vector<PropertyPtr> PropertyList;

    virtual ~PropertyBinding() {}

    // The overloads take a non-const reference, so the field's own type selects the kind without
    // conversion; a short field, for example, matches none of them.
    void BindProperty(const std::string& name, bool& field, uint32_t flags = 0);
    // Binds the pointer itself, not the characters it points to.
    void BindProperty(const std::string& name, const char*& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, std::string& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, Vector3f& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, float& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, GameEntity& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, AABB& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, Wm5::Matrix3f& field, uint32_t flags = 0);
    void BindProperty(const std::string& name, int32_t& field, uint32_t flags = 0,
                      const IntEnum* enums = nullptr, int enumCount = 0);
    void BindProperty(const std::string& name, BitFlag32& field, uint32_t flags = 0,
                      const IntEnum* enums = nullptr, int enumCount = 0);
    void BindFunction(const std::string& name, CommandFunctorPtr function);

    // The shared pointer keeps the property alive, but not the field it refers to.
    PropertyPtr Get(const std::string& name) const;

    bool GetProperty(const std::string& name, bool& out) const;
    bool GetProperty(const std::string& name, const char*& out) const;
    bool GetProperty(const std::string& name, std::string& out) const;
    bool GetProperty(const std::string& name, Vector3f& out) const;
    bool GetProperty(const std::string& name, int32_t& out) const;
    bool GetProperty(const std::string& name, float& out) const;
    bool GetProperty(const std::string& name, GameEntity& out) const;
    bool GetProperty(const std::string& name, AABB& out) const;

    bool FromPropertyMap(const PropertyMap& map, std::ostream& errors);
    bool FromScriptTable(gmMachine* machine, gmTableObject* table, std::ostream& errors);
    bool FromScriptVar(gmMachine* machine, const char* key, const gmVariable& value,
                       std::ostream& errors);

    const PropertyList& GetPropertyList() const { return m_PropertyList; }

  protected:
    // Copying this list copies pointers, so a copied object would still reach the fields of the
    // original through it.
    PropertyList m_PropertyList;
};

#endif
