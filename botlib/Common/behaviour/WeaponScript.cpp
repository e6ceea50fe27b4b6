// The "Weapon" and "FireMode" script classes: weapon scripts run with a new
// weapon's object as this and fill in its properties.
#include "Weapon.h"

#include "ScriptManager.h"
#include "WeaponSystem.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cstring>

namespace
{
typedef gmBind2::Class<WeaponFireMode> FireModeClass;
typedef gmBind2::Class<Weapon> WeaponClass;

// Indexed by the WeaponType value, so the names must stay in the order of the enum. The first slot
// is null: a mode with that type reads as null in scripts, and SetWeaponType starts at Melee so
// that it doesn't compare text with it.
const char* const WeaponTypeNames[] = {nullptr,      "melee",   "instant",
                                       "projectile", "grenade", "item"};

gmMachine* BindingMachine()
{
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

// Lets a property read as null in the script when there is no object to hand out.
void ReturnObject(gmVariable& out, gmUserObject* object)
{
    if (object)
        out.SetUser(object);
    else
        out.Nullify();
}

// In the getters of this file operands[0] receives the result; in the setters operands[1] holds
// the value being assigned.
bool GetWeaponType(WeaponFireMode* mode, gmThread* thread, gmVariable* operands)
{
    const char* name = WeaponTypeNames[mode->m_WeaponType];
    if (name)
        operands[0].SetString(thread->GetMachine()->AllocStringObject(name));
    else
        operands[0].Nullify();
    return true;
}

// Matches the name without regard to case: "GRENADE" fits the entry at index 4, and that index
// becomes the type. A value that isn't a string is ignored silently and an unknown name is
// reported; in both cases the type stays as it was and the script goes on running.
bool SetWeaponType(WeaponFireMode* mode, gmThread*, gmVariable* operands)
{
    const char* text = operands[1].GetCStringSafe(nullptr);
    if (!text)
        return true;
    for (int type = WeaponFireMode::Melee; type <= WeaponFireMode::Item; ++type)
        if (Utils::StringCompareNoCase(text, WeaponTypeNames[type]) == 0)
        {
            mode->m_WeaponType = static_cast<WeaponFireMode::WeaponType>(type);
            return true;
        }
    Utils::OutputDebug(kError, "Invalid Weapon Type specified: %s", PrintableText(text).c_str());
    return true;
}

// Script numbers that become a bit of a mask: a button of the 64-bit button mask, a weapon
// id of the 128-bit weapon mask.
struct ButtonRange
{
    enum
    {
        // Both ends of the range are allowed, so 0 and 63 are accepted as buttons and 64 is not.
        Lo = 0,
        Hi = 63
    };
};
struct WeaponIdRange
{
    enum
    {
        Lo = 0,
        // Bits count from 0, so the highest id is one less than their number. The range lets 0
        // through, but WeaponDatabase doesn't register a weapon whose id is still 0.
        Hi = AiState::WeaponSystem::NumWeaponIds - 1
    };
};

// The field is a template argument, so each property gets a plain function of its own that the
// binder can take as a getter.
template <class T, int T::*Field> bool ReadIntField(T* object, gmThread*, gmVariable* operands)
{
    operands[0].SetInt(object->*Field);
    return true;
}

// an int property as the class converts it, held to its range: a number outside is reported
// with the script's file and line and leaves the property as it was
template <class T, int T::*Field, class Range>
bool WriteHeldIntField(T* object, gmThread* thread, gmVariable* operands)
{
    const gmVariable& value = operands[1];
    // Floats are turned into integers with saturation, so a huge one ends up at a limit and fails
    // the range check rather than overflowing. Values of other types, null included, count as 0,
    // which both ranges accept, so they are stored as 0.
    const int number = value.IsInt()     ? value.GetInt()
                       : value.IsFloat() ? gmFloatToIntSaturate(value.GetFloat())
                                         : 0;
    // A ShootButton of 64 fails the upper bound, so the old button stays and the report reads
    // "ShootButton 64 is outside 0..63", followed by the value kept.
    if (number >= Range::Lo && number <= Range::Hi)
    {
        object->*Field = number;
        return true;
    }
    // operands[2] supplies the property name for the message; if it holds no string the name is
    // left empty.
    const char* name = operands[2].GetCStringSafe("");
    ScriptManager::ReportScriptError(thread, va("%s %d is outside %d..%d; it stays %d", name,
                                                number, static_cast<int>(Range::Lo),
                                                static_cast<int>(Range::Hi), object->*Field)
                                                 .c_str());
    // True even after a rejected number: the error has been reported, and the script can carry on
    // with its other properties.
    return true;
}

// Packs the two maxima into a vector with the horizontal one in x and the vertical one in y. The z
// part has no field behind it and reads as 0.
bool GetMaxAimError(WeaponFireMode* mode, gmThread*, gmVariable* operands)
{
    operands[0].SetVector(mode->m_AimErrorMax[0], mode->m_AimErrorMax[1], 0.f);
    return true;
}

bool SetMaxAimError(WeaponFireMode* mode, gmThread*, gmVariable* operands)
{
    if (operands[1].IsVector())
    {
        // GetVector needs a third target, but its value is dropped. A script that sets (20, 10, 5)
        // reads back (20, 10, 0), and AddAimError uses the 20 for both X and Y and the 10 for Z.
        float z = 0.f;
        operands[1].GetVector(mode->m_AimErrorMax[0], mode->m_AimErrorMax[1], z);
    }
    return true;
}

bool GetAimOffset(WeaponFireMode* mode, gmThread*, gmVariable* operands)
{
    operands[0].SetVector(mode->m_AimOffset.X(), mode->m_AimOffset.Y(), mode->m_AimOffset.Z());
    return true;
}

// Writes straight into the three parts of the offset. A value that isn't a vector leaves all of
// them unchanged.
bool SetAimOffset(WeaponFireMode* mode, gmThread*, gmVariable* operands)
{
    if (operands[1].IsVector())
        operands[1].GetVector(mode->m_AimOffset.X(), mode->m_AimOffset.Y(), mode->m_AimOffset.Z());
    return true;
}

// Takes any number of flags as parameters. The call replaces the earlier set instead of adding to
// it, so a call with no parameters clears it.
int gmfSetIgnoreEntFlags(gmThread* thread)
{
    // Null when the script still holds an object whose fire mode has been released, so it has to
    // be tested before use.
    WeaponFireMode* mode = FireModeClass::GetNative(thread);
    if (!mode)
    {
        thread->GetMachine()->GetLog().LogEntry("Script Function on NULL WeaponFireMode");
        return GM_EXCEPTION;
    }
    // Cleared before the parameters are checked. If a later one is not an int the script gets an
    // exception, but the flags before it stay set: (3, "x") leaves just flag 3.
    mode->m_TargetEntFlagIgnore = BitFlag64();
    for (int i = 0; i < thread->GetNumParams(); ++i)
    {
        if (!gmCheckParam(thread, i, GM_INT, "int"))
            return GM_EXCEPTION;
        // Keeps the bit index within the 64 bits of the mask by wrapping it: 70 sets flag 6.
        mode->m_TargetEntFlagIgnore.SetFlag(thread->Param(i).GetInt() & 63);
    }
    return GM_OK;
}

bool ReadWeaponName(Weapon* weapon, gmThread* thread, gmVariable* operands)
{
    const std::string name = weapon->GetWeaponName();
    operands[0].SetString(thread->GetMachine()->AllocStringObject(name.c_str()));
    return true;
}

// The name goes through SetWeaponName rather than into a field. Values that aren't strings are
// ignored.
bool WriteWeaponName(Weapon* weapon, gmThread*, gmVariable* operands)
{
    if (operands[1].IsString())
        weapon->SetWeaponName(operands[1].GetCStringSafe(""));
    return true;
}

// Hands out the object of the weapon's own fire mode, not a copy, so a script that sets a property
// on PrimaryFire changes this weapon directly. The object is made on first use.
bool GetPrimaryFire(Weapon* weapon, gmThread* thread, gmVariable* operands)
{
    ReturnObject(operands[0], weapon->GetFireMode(Primary).GetScriptObject(thread->GetMachine()));
    return true;
}

bool GetSecondaryFire(Weapon* weapon, gmThread* thread, gmVariable* operands)
{
    ReturnObject(operands[0], weapon->GetFireMode(Secondary).GetScriptObject(thread->GetMachine()));
    return true;
}

// One row for each on/off property of a fire mode: the script name, the flag it stands for and the
// help text.
struct FlagProperty
{
    const char* m_Name;
    int m_Bit;
    const char* m_Description;
};

// BindFireMode turns these rows into properties, so a new flag needs only a new row here. The
// script name is separate from the enum name and may differ from it, as with "WaterProof" and
// Waterproof, and weapon scripts depend on the script name.
const FlagProperty FlagProperties[] = {
    {"RequiresAmmo", Weapon::RequiresAmmo,
     "Weapon requires ammo to use. False means ammo is always assumed."},
    {"WaterProof", Weapon::Waterproof, "Weapon may be used the user is underwater."},
    {"HasClip", Weapon::HasClip,
     "Weapon has a clip. False means it simply has an ammo repository and doesn't need to "
     "reload."},
    {"HasZoom", Weapon::HasZoom, "Weapon has zoom functionality."},
    {"InheritsVelocity", Weapon::InheritsVelocity, "Weapon projectile inherits user velocity."},
    {"MustBeOnGround", Weapon::MustBeOnGround, "Weapon can only fire if user is on ground."},
    {"FireOnRelease", Weapon::FireOnRelease,
     "Weapon fires when the ShootButton is released, as opposed to when pressed."},
    {"ManageHeat", Weapon::ManageHeat,
     "Weapon may overheat, so user should fan the fire button to prevent."},
    {"IgnoreReload", Weapon::IgnoreReload, "Weapon should not be checked for reload."},
    {"UseMortarTrajectory", Weapon::UseMortarTrajectory,
     "Weapon should use mortar trajectory in prediction checks."},
    {"RequiresTargetOutside", Weapon::RequireTargetOutside,
     "Weapon cannot fire on target unless it is outside."},
    {"RequiresShooterOutside", Weapon::RequireShooterOutside,
     "Weapon cannot fire unless user is outside."},
    {"ChargeToIntercept", Weapon::ChargeToIntercept,
     "Weapon should be 'primed' with MinChargeTime/MaxChargeTime before firing."},
    {"MeleeWeapon", Weapon::MeleeWeapon,
     "Weapon is a melee weapon, user should use melee attack behavior."},
    {"ManualDetonation", Weapon::ManualDetonation,
     "Weapon projectiles must be manually detonated."},
    {"WalkWhileZoomed", Weapon::WalkWhileZoomed,
     "Weapon requires user to hold walk key when zoomed."},
    {"StopWhileZoomed", Weapon::StopWhileZoomed,
     "Weapon requires user to stop moving when zoomed."},
    {"CrouchToMoveWhenZoomed", Weapon::CrouchToMoveWhenZoomed,
     "Weapon requires user to crouch to move when zoomed."},
};

// Fields that accept any value are bound by member pointer. Those that need a range check, a
// conversion or a vector built from separate parts go through the functions above. The names in
// quotes are what weapon scripts write, so renaming one breaks the scripts that use it.
void BindFireMode(gmMachine* machine)
{
    typedef WeaponFireMode M;
    FireModeClass fireMode("FireMode", machine, true);
    fireMode
        .var(GetWeaponType, SetWeaponType, "WeaponType", "string",
             "melee, instant, projectile, grenade, or item")
        .var(ReadIntField<M, &M::m_ShootButton>,
             WriteHeldIntField<M, &M::m_ShootButton, ButtonRange>, "ShootButton", "int",
             "The button to press to fire the weapon. Default ATTACK1.")
        .var(ReadIntField<M, &M::m_ZoomButton>, WriteHeldIntField<M, &M::m_ZoomButton, ButtonRange>,
             "ZoomButton", "int", "The button to press to zoom the weapon. Default AIM.")
        .var(&M::m_LowAmmoThreshold, "LowAmmoThreshold", "int",
             "Bot will desire ammo if <= to this value.")
        .var(&M::m_LowAmmoPriority, "LowAmmoPriority", "float",
             "The priority to get ammo when the threshold is met.")
        .var(&M::m_LowAmmoGetAmmoAmount, "LowAmmoGetAmmoAmount", "int",
             "How much ammo to get to satisfy.")
        .var(&M::m_FuseTime, "FuseTime", "float",
             "Fuse time to predict when ChargeToIntercept is set.")
        .var(&M::m_ProjectileSpeed, "ProjectileSpeed", "float",
             "How fast the projectile moves. Used for prediction.")
        .var(&M::m_ProjectileGravity, "ProjectileGravity", "float",
             "Gravity multiplier for how projectile is effected by gravity.")
        .var(&M::m_SplashRadius, "SplashRadius", "float", "The radius of the hits splash damage.")
        .var(&M::m_MinChargeTime, "MinChargeTime", "float",
             "Minimum time to charge FireOnRelease Shots")
        .var(&M::m_MaxChargeTime, "MaxChargeTime", "float",
             "Maximum time to charge FireOnRelease Shots")
        .var(&M::m_DelayAfterFiring, "DelayAfterFiring", "float",
             "Time after shooting to delay choosing this weapon again.")
        .var(&M::m_DefaultDesirability, "DefaultDesirability", "float",
             "Desirability vs no target.")
        .var(&M::m_WeaponBias, "Bias", "float", "Multiplier to final desirability.")
        .var(&M::m_MinAimAdjustmentSecs, "MinAimAdjustmentTime", "float",
             "Minimum time between aim adjustments.")
        .var(&M::m_MaxAimAdjustmentSecs, "MaxAimAdjustmentTime", "float",
             "Maximum time between aim adjustments.")
        .var(GetMaxAimError, SetMaxAimError, "MaxAimError", "vec3",
             "Horizontal and vertical aim error.")
        .var(GetAimOffset, SetAimOffset, "AimOffset", "vec3",
             "Offset added to targeting aim point.")
        .var(&M::m_AimOffsetZ, "AimOffsetZ", "float",
             "Vertical offset added to AimOffset if AdjustAim is 1.")
        .var(&M::m_PitchOffset, "PitchOffset", "float", "Pitch offset to projectile spawn point.")
        .var(&M::m_MinLeadError, "MinLeadError", "float",
             "Minimum lead time error when firing weapon.")
        .var(&M::m_MaxLeadError, "MaxLeadError", "float",
             "Maximum lead time error when firing weapon.")
        .var(&M::m_scrCalcDefDesir, "CalculateDefaultDesirability", "Callback",
             "Allows weapon to calculate default desirability.")
        .var(&M::m_scrCalcDesir, "CalculateDesirability", "Callback",
             "Allows weapon to calculate desirability.")
        .var(&M::m_scrCalcAimPoint, "CalculateAimPoint", "Callback",
             "Allows weapon to calculate aim point.")
        .func(&M::SetDesirabilityWindow, "SetDesirabilityRange",
              "Set the desirability for a target within a certain min/max range.")
        .func(&M::SetBurstWindow, "SetBurstRange",
              "Set a burst shot behavior for a target within a certain min/max range.")
        .func(&M::SetTargetBias, "SetTargetBias",
              "Set a desirability multiplier versus a target class.")
        .func(gmfSetIgnoreEntFlags, "SetIgnoreEntFlags",
              "Sets one or more entity flags that should be ignored for this weapon.");
    // All of these share m_WeaponFlags, each property reading and changing only its own flag, so
    // scripts can set them in any order.
    for (const FlagProperty& flag : FlagProperties)
        fireMode.var_bitfield(&M::m_WeaponFlags, flag.m_Bit, flag.m_Name, "bool",
                              flag.m_Description);
}

// Both ids are held to the weapon mask range. The fire mode properties have no setter: a script
// can change what is inside a mode but can't put another one in its place.
void BindWeapon(gmMachine* machine)
{
    WeaponClass weapon("Weapon", machine, true);
    weapon.var(ReadWeaponName, WriteWeaponName, "Name", "string", "Name of the weapon.")
        .var(ReadIntField<Weapon, &Weapon::m_WeaponID>,
             WriteHeldIntField<Weapon, &Weapon::m_WeaponID, WeaponIdRange>, "WeaponId", "int",
             "Numeric Id of the weapon.")
        .var(ReadIntField<Weapon, &Weapon::m_WeaponAliasID>,
             WriteHeldIntField<Weapon, &Weapon::m_WeaponAliasID, WeaponIdRange>, "WeaponAliasId",
             "int", "Numeric Id that will also match to this weapon.")
        .var(&Weapon::m_MinUseTime, "MinUseTime", "float",
             "Weapon must be used for a minimum amount of time when chosen.")
        .var(GetPrimaryFire, nullptr, "PrimaryFire", "firemode", "Access to primary fire mode.")
        .var(GetSecondaryFire, nullptr, "SecondaryFire", "firemode",
             "Access to secondary fire mode.");
}
} // namespace

// Registers both script types with the machine. It has to run before the first GetScriptObject
// call on it, since the objects made there are of these types.
void Weapon::Bind(gmMachine* machine)
{
    BindFireMode(machine);
    BindWeapon(machine);
}

// Wraps the fire mode on the first call and returns the same object afterwards, so properties a
// script adds to it are kept. Without a machine it returns the object made earlier, or null if
// there is none.
gmUserObject* WeaponFireMode::GetScriptObject(gmMachine* machine)
{
    if (!m_ScriptObject.Resolve() && machine)
        m_ScriptObject = FireModeClass::WrapObject(machine, this, true);
    return m_ScriptObject.Resolve();
}

// Works like the fire mode version. InitScriptSource passes this object to the weapon script as
// its "this".
gmUserObject* Weapon::GetScriptObject(gmMachine* machine)
{
    if (!m_ScriptObject.Resolve() && machine)
        m_ScriptObject = WeaponClass::WrapObject(machine, this, true);
    return m_ScriptObject.Resolve();
}

// The script object holds a pointer to the fire mode and can outlive it if a script keeps a
// reference. This cuts the link, so it must be called before the fire mode goes away; later script
// calls then find null instead of freed memory.
void ReleaseFireModeObject(gmGCRoot<gmUserObject>& object)
{
    FireModeClass::NullifyUserObject(object);
}

// The same for a weapon. The object of each of its fire modes is separate and has to be released
// through ReleaseFireModeObject.
void ReleaseWeaponObject(gmGCRoot<gmUserObject>& object)
{
    WeaponClass::NullifyUserObject(object);
}

// Carries over what scripts stored on the object itself, beyond the bound fields; those fields are
// not copied here. A source that has no script object can't have such values, so nothing is done
// and no object is made for the target.
void CloneFireModeTable(WeaponFireMode& from, WeaponFireMode& to)
{
    gmMachine* machine = BindingMachine();
    if (!machine || !from.m_ScriptObject.Resolve())
        return;
    // Called for its side effect: the target's object must exist before a table can be cloned into
    // it.
    to.GetScriptObject(machine);
    FireModeClass::CloneTable(machine, from.m_ScriptObject, to.m_ScriptObject);
}

// Covers only the table of the weapon's own object. Values stored on its fire modes sit in their
// objects and need CloneFireModeTable.
void CloneWeaponTable(Weapon& from, Weapon& to)
{
    gmMachine* machine = BindingMachine();
    if (!machine || !from.m_ScriptObject.Resolve())
        return;
    to.GetScriptObject(machine);
    WeaponClass::CloneTable(machine, from.m_ScriptObject, to.m_ScriptObject);
}
