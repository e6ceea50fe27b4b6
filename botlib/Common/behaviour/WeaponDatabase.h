// The weapons the scripts define: one prototype per weapon id, with no owning
// bot, from which every bot takes its own copies.
#pragma once

#include "Weapon.h"

#include <map>
#include <string>

class WeaponDatabase
{
  public:
    static WeaponDatabase* GetInstance();

    void LoadWeaponDefinitions(bool clearFirst);
    void LoadDefaultWeapon();
    void RegisterWeapon(int id, const WeaponPtr& weapon);
    WeaponPtr GetWeapon(int id) const;
    std::string GetWeaponName(int id) const;
    WeaponPtr CopyWeapon(Client* bot, int id) const;
    void CopyAllWeapons(Client* bot, WeaponList& list) const;
    void ReloadScript(obint32 scriptKey);
    void Unload();

    const std::map<int, WeaponPtr>& GetWeaponMap() const { return m_WeaponMap; }
    const WeaponPtr& GetDefaultWeapon() const { return m_DefaultWeapon; }

  private:
    // the weapon folder and defaults script of the running mod
    static std::string WeaponFolder();
    WeaponPtr NewFromDefaults() const;

    std::map<int, WeaponPtr> m_WeaponMap;
    WeaponPtr m_DefaultWeapon;
};
extern WeaponDatabase& g_WeaponDatabase;
