// The registry of bot names that scripts fill, each with the profile script
// its bot loads, and the default profiles per player class.
#pragma once

#include <map>
#include <memory>
#include <string>

class NameReference
{
  public:
    NameReference(const std::string& name, const std::string& profile)
        : m_Name(name), m_ProfileName(profile)
    {
    }
    std::string m_Name;
    std::string m_ProfileName;
};
typedef std::shared_ptr<NameReference> NameReferencePtr;

class NameManager
{
  public:
    static NameManager* GetInstance();
    // references still held by bots stay valid
    static void DeleteInstance();

    // false when the name is registered already (the first profile stays)
    bool AddName(const std::string& name, const std::string& profile);
    void DeleteName(const std::string& name);
    void ClearNames() { m_NamesMap.clear(); }
    // the registered reference of the name, or null
    NameReferencePtr FindName(const std::string& name) const;
    // a wanted name: its registered reference, else an unregistered one;
    // no name: a random free registered name, or null when none is free
    NameReferencePtr GetName(const std::string& wanted = std::string());
    std::string GetProfileForName(const std::string& name) const;

    // the first profile set for a class stays
    void SetProfileForClass(int playerClass, const std::string& profile);
    std::string GetProfileForClass(int playerClass) const;

    static NameManager* m_Instance;

  private:
    std::map<std::string, NameReferencePtr> m_NamesMap;
    std::map<int, std::string> m_ProfileMap;
};
