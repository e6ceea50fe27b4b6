// Loading the weapon scripts into prototypes, handing out copies and
// reloading one weapon when its script changes.
#include "WeaponDatabase.h"

#include "BotMessages.h"
#include "FileSystem.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "ScriptManager.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <sstream>

// Bound during static initialisation. Code that runs that early in another source file should call
// GetInstance instead, which builds the database on first use.
WeaponDatabase& g_WeaponDatabase = *WeaponDatabase::GetInstance();

namespace
{
const char* const DefaultsFileName = "weapon_defaults.gm";

ScriptManager* DatabaseScripts()
{
    return ScriptManager::m_Instance;
}

// the weapon names a script added to the "WEAPON" table go to the game
void AddNewWeaponNames(gmTableObject* before, gmTableObject* after)
{
    IGame* game = IGameManager::GetInstance()->GetGame();
    gmTableIterator it;
    for (gmTableNode* node = after->GetFirst(it); node; node = after->GetNext(it))
    {
        const gmVariable key = node->GetKey();
        const gmVariable value = node->GetValue();
        // Only names the table lacked before the script ran are passed on, so a new number for an
        // old name is not sent to the game.
        if (!before->Get(key).IsNull() || !key.IsString() || !value.IsInt())
            continue;
        const std::string name = PrintableText(key.GetCStringSafe(""));
        const bool added = game && game->AddWeaponId(key.GetCStringSafe(""), value.GetInt());
        LOGINFO((added ? "Adding new weapon enumeration: " : "Can't add new weapon enumeration: ")
                << name << "(" << value.GetInt() << ")");
    }
}
} // namespace

// Runs the script with this weapon as its "this", so the script's assignments land in the weapon.
// The "WEAPON" table is copied beforehand and compared afterwards to find the names the script
// added. Without a script machine it returns false and leaves the path unset.
bool Weapon::InitScriptSource(const filePath& path)
{
    ScriptManager* scripts = DatabaseScripts();
    gmMachine* machine = scripts ? scripts->GetMachine() : nullptr;
    if (!machine)
        return false;
    const gmVariable self(GetScriptObject(machine));
    gmTableObject* names = machine->GetGlobals()->Get(machine, "WEAPON").GetTableObjectSafe();
    // Rooted because the script allocates while it runs, and a garbage collection could otherwise
    // free the copy.
    gmGCRoot<gmTableObject> before;
    if (names)
        before.Set(names->Duplicate(machine), machine);
    int threadId = 0;
    const bool ran = scripts->ExecuteFile(path, threadId, &self);
    // Stored even when the run failed; the return value alone tells the caller whether the weapon
    // can be used.
    m_ScriptPath = path;
    // Looked up again, since the script may have put another table in the global.
    gmTableObject* after = machine->GetGlobals()->Get(machine, "WEAPON").GetTableObjectSafe();
    if (ran && before.Resolve() && after)
        AddNewWeaponNames(before.Resolve(), after);
    return ran;
}

WeaponDatabase* WeaponDatabase::GetInstance()
{
    static WeaponDatabase instance;
    return &instance;
}

std::string WeaponDatabase::WeaponFolder()
{
    const char* mod = g_EngineFuncs ? g_EngineFuncs->GetModName() : nullptr;
    return mod && std::string(mod) == "vkr2" ? "scripts/weapons/vkr" : "scripts/weapons";
}

// The result of the script is not checked: if it fails or there is no machine, the default weapon
// keeps whatever the constructor and the script have set so far.
void WeaponDatabase::LoadDefaultWeapon()
{
    WeaponPtr weapon = std::make_shared<Weapon>(nullptr);
    ScriptManager* scripts = DatabaseScripts();
    if (gmMachine* machine = scripts ? scripts->GetMachine() : nullptr)
    {
        const gmVariable self(weapon->GetScriptObject(machine));
        int threadId = 0;
        scripts->ExecuteFile(filePath("%s/%s", WeaponFolder().c_str(), DefaultsFileName), threadId,
                             &self);
    }
    m_DefaultWeapon = weapon;
}

// Weapon scripts start from a copy of the defaults, so they need to set only what differs. Before
// the defaults are loaded, or after Unload, a plain weapon is returned.
WeaponPtr WeaponDatabase::NewFromDefaults() const
{
    return m_DefaultWeapon ? std::make_shared<Weapon>(nullptr, *m_DefaultWeapon)
                           : std::make_shared<Weapon>(nullptr);
}

// With clearFirst false the weapons already held stay, and a script that yields an id already in
// the map is reported as a duplicate and dropped.
void WeaponDatabase::LoadWeaponDefinitions(bool clearFirst)
{
    if (clearFirst)
        m_WeaponMap.clear();
    // Must come before the loop, because NewFromDefaults copies this weapon for each script.
    LoadDefaultWeapon();
    const std::string folder = WeaponFolder();
    DirectoryList files;
    FileSystem::FindAllFiles(folder, files, "weapon_.*\\.gm");
    LOGINFO("Loading " << files.size() << " weapon scripts from: scripts/weapons");
    for (const std::filesystem::path& file : files)
    {
        // The defaults script matches the search pattern too, but it describes no weapon of its
        // own.
        if (file.filename() == DefaultsFileName)
            continue;
        WeaponPtr weapon = NewFromDefaults();
        const filePath path("%s", file.generic_string().c_str());
        if (!weapon->InitScriptSource(path))
        {
            LOGERR("Error Running Weapon Script: " << PrintableText(path.c_str()));
            continue;
        }
        // A script that ran but left the id or the name unset is skipped without a message.
        if (weapon->GetWeaponID() != 0 && weapon->GetWeaponNameHash() != 0)
            RegisterWeapon(weapon->GetWeaponID(), weapon);
    }
}

// The first weapon to claim an id keeps it, as emplace doesn't replace an existing entry.
void WeaponDatabase::RegisterWeapon(int id, const WeaponPtr& weapon)
{
    if (!m_WeaponMap.emplace(id, weapon).second)
        Utils::OutputDebug(kError, "Duplicate Weapon Id: %d", id);
}

WeaponPtr WeaponDatabase::GetWeapon(int id) const
{
    auto it = m_WeaponMap.find(id);
    return it != m_WeaponMap.end() ? it->second : WeaponPtr();
}

std::string WeaponDatabase::GetWeaponName(int id) const
{
    const WeaponPtr weapon = GetWeapon(id);
    return weapon ? weapon->GetWeaponName() : std::string();
}

// The copy belongs to the bot, while the prototype stays in the map with no owner. An unknown id
// gives null.
WeaponPtr WeaponDatabase::CopyWeapon(Client* bot, int id) const
{
    const WeaponPtr prototype = GetWeapon(id);
    return prototype ? std::make_shared<Weapon>(bot, *prototype) : WeaponPtr();
}

void WeaponDatabase::CopyAllWeapons(Client* bot, WeaponList& list) const
{
    for (const auto& entry : m_WeaponMap)
        list.push_back(std::make_shared<Weapon>(bot, *entry.second));
}

// Looks for the prototypes whose live update key matches the changed script and builds each anew
// from fresh defaults. If the script fails or sets no id or name, the old prototype stays in use.
void WeaponDatabase::ReloadScript(obint32 scriptKey)
{
    for (auto& entry : m_WeaponMap)
    {
        if (entry.second->GetLiveUpdateKey() != scriptKey)
            continue;
        const filePath path = entry.second->GetScriptPath();
        const std::string shown = PrintableText(path.c_str());
        if (g_EngineFuncs)
            g_EngineFuncs->PrintMessage(("File changed, reloading " + shown).c_str());
        LOGINFO("Re-Loading Weapon Definition: " << shown);
        LoadDefaultWeapon();
        WeaponPtr weapon = NewFromDefaults();
        if (!weapon->InitScriptSource(path) || weapon->GetWeaponID() == 0 ||
            weapon->GetWeaponNameHash() == 0)
            continue;
        // Read before the entry is replaced, because the event has to carry the id the weapon had
        // until now.
        const int oldId = entry.second->GetWeaponID();
        entry.second = weapon;
        Event_RefreshWeapon refresh = {oldId};
        // Sent after the new prototype is in the map, so a receiver that asks for a copy gets the
        // reloaded weapon.
        if (IGame* game = IGameManager::GetInstance()->GetGame())
            game->DispatchGlobalEvent(
                MessageHelper(MESSAGE_REFRESHWEAPON, &refresh, sizeof(refresh)));
    }
}

void WeaponDatabase::Unload()
{
    m_WeaponMap.clear();
    m_DefaultWeapon.reset();
}
