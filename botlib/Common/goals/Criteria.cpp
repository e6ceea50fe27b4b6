// The generic criteria checker (see Criteria.h).
#include "Criteria.h"

#include "BotSubsystems.h"
#include "Client.h"
#include "EngineFuncs.h"
#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Weapon.h"
#include "WeaponSystem.h"
#include "gmLibHelpers.h"

// Decides whether one criterion holds, by passing it through a replaceable function pointer to a
// switch over its kind. The helpers fetch a value from the engine, the weapon system or the goal
// manager, compare it with the operands and flip the answer when m_Negated is set. A failed query
// for flags, health or velocity is false even when negated, while a missing weapon, goal or
// operator is a plain no that negation turns into true.
CheckCriteria::pfnCheckCriteria CheckCriteria::m_pfnCheckCriteria = Base_CheckCriteria;

bool CheckCriteria::Check(Client* bot)
{
    return m_pfnCheckCriteria ? m_pfnCheckCriteria(*this, bot) : false;
}

// Sign and word lead to the same operator, so "<" and "lessthan" both give OP_LESSTHAN. The
// table's words are hashed with Hash32, so the caller's hash must come from the same function.
bool CheckCriteria::ParseOperator(uint32_t wordHash)
{
    static const struct
    {
        const char* word;
        Operator op;
    } s_Words[] = {{"<", OP_LESSTHAN},    {"lessthan", OP_LESSTHAN},
                   {">", OP_GREATERTHAN}, {"greaterthan", OP_GREATERTHAN},
                   {"==", OP_EQUALS},     {"equals", OP_EQUALS}};
    for (const auto& entry : s_Words)
        if (Utils::Hash32(entry.word) == wordHash)
        {
            m_Operator = entry.op;
            return true;
        }
    return false;
}

namespace
{
GameEntity SubjectOf(const CheckCriteria& crit)
{
    return GameEntity(crit.m_Subject.udata.m_Entity);
}

// A float is converted with its range held to that of an int. An operand of another kind reads as
// 0.
int OperandInt(const obUserData& operand)
{
    if (operand.m_DataType == obUserData::dtInt)
        return operand.udata.m_Int;
    if (operand.m_DataType == obUserData::dtFloat)
        return gmFloatToIntSaturate(operand.udata.m_Float);
    return 0;
}

template <typename T> bool Compare(CheckCriteria::Operator op, T value, T operand)
{
    switch (op)
    {
    case CheckCriteria::OP_LESSTHAN:
        return value < operand;
    case CheckCriteria::OP_GREATERTHAN:
        return value > operand;
    case CheckCriteria::OP_EQUALS:
        return value == operand;
    default:
        return false;
    }
}

// Comparing with != flips the result under negation: health 40 with "less than 50" is true, and
// true != true gives false when negated.
bool CheckHealth(CheckCriteria& crit)
{
    Msg_HealthArmor health = {};
    if (!InterfaceFuncs::GetHealthAndArmor(SubjectOf(crit), health))
        return false;
    if (crit.m_Operator == CheckCriteria::OP_NONE)
        return crit.m_Negated;
    return Compare(crit.m_Operator, health.m_CurrentHealth, OperandInt(crit.m_Operand[0])) !=
           crit.m_Negated;
}

bool CheckVelocity(CheckCriteria& crit)
{
    Vector3f velocity;
    if (!EngineFuncs::EntityVelocity(SubjectOf(crit), velocity))
        return false;
    const obUserData& operand = crit.m_Operand[0];
    if (crit.m_Operator == CheckCriteria::OP_NONE)
        return crit.m_Negated;
    // Every axis must pass: (10, 0, 5) is greater than (5, -1, 0), but not than (5, 1, 0).
    // Negated, it is enough that one axis fails.
    if (operand.m_DataType == obUserData::dtVector)
    {
        bool all = true;
        for (int i = 0; i < 3; ++i)
            all = all && Compare(crit.m_Operator, velocity[i], operand.udata.m_Vector[i]);
        return all != crit.m_Negated;
    }
    if (operand.m_DataType == obUserData::dtInt || operand.m_DataType == obUserData::dtFloat)
    {
        // the operand's three floats, as it stores them
        const Vector3f stored(operand.udata.m_Vector[0], operand.udata.m_Vector[1],
                              operand.udata.m_Vector[2]);
        return Compare(crit.m_Operator, velocity.Length(), stored.Length()) != crit.m_Negated;
    }
    return crit.m_Negated;
}

// Operand 0 is the weapon id and operand 1 the amount asked for. Without a bot, a weapon system or
// the weapon itself, the answer is no.
bool CheckHasAmmo(CheckCriteria& crit, Client* bot)
{
    const int weapon = OperandInt(crit.m_Operand[0]);
    AiState::WeaponSystem* system = bot ? bot->GetWeaponSystem() : nullptr;
    const WeaponPtr carried = system ? system->GetWeapon(weapon) : WeaponPtr();
    if (!carried)
        return crit.m_Negated;
    // the weapon's own counts: the engine's clip answer is for the weapon in hand
    carried->UpdateAmmo(Primary);
    const bool has = carried->GetFireMode(Primary).HasAmmo(OperandInt(crit.m_Operand[1]));
    return has != crit.m_Negated;
}

// Operand 0 is the goal's serial number. Without a bot the question is asked for team 0.
bool CheckGoalAvailable(CheckCriteria& crit, Client* bot)
{
    MapGoalPtr goal = GoalManager::GetInstance()->GetGoal(OperandInt(crit.m_Operand[0]));
    if (!goal)
        return crit.m_Negated;
    const int team = bot ? bot->GetTeam() : 0;
    return goal->IsAvailable(team) != crit.m_Negated;
}
} // namespace

bool Base_CheckCriteria(CheckCriteria& crit, Client* bot)
{
    switch (crit.m_Criteria)
    {
    case CheckCriteria::ON_ENTITY_DELETED:
    {
        IGame* game = CurrentGameObject();
        // Negation plays no part here, and without a running game the answer is false.
        return game && !game->IsEntityValid(SubjectOf(crit));
    }
    case CheckCriteria::ON_ENTITY_FLAG:
    {
        BitFlag64 flags;
        if (!InterfaceFuncs::GetEntityFlags(SubjectOf(crit), flags))
            return false;
        // The mask keeps the bit inside the 64 flags: 70 becomes 6. The cast to unsigned gives a
        // negative number a defined bit, so -1 becomes 63.
        const int bit =
            static_cast<int>(static_cast<unsigned>(OperandInt(crit.m_Operand[0])) & 63u);
        return flags.CheckFlag(bit) != crit.m_Negated;
    }
    case CheckCriteria::ON_ENTITY_HEALTH:
        return CheckHealth(crit);
    case CheckCriteria::ON_ENTITY_WEAPON:
    {
        // the query already gives the id through the game's conversion
        const int weapon = InterfaceFuncs::GetEquippedWeapon(SubjectOf(crit)).m_WeaponId;
        return (weapon == OperandInt(crit.m_Operand[0])) != crit.m_Negated;
    }
    case CheckCriteria::ON_ENTITY_VELOCITY:
        return CheckVelocity(crit);
    case CheckCriteria::ON_ENTITY_WEAPONCHARGED:
        return InterfaceFuncs::IsEntWeaponCharged(SubjectOf(crit), OperandInt(crit.m_Operand[0])) !=
               crit.m_Negated;
    case CheckCriteria::ON_ENTITY_WEAPONHASAMMO:
        return CheckHasAmmo(crit, bot);
    case CheckCriteria::ON_MAPGOAL_AVAILABLE:
        return CheckGoalAvailable(crit, bot);
    // NONE and the user kinds end here and are false, negated or not.
    default:
        return false;
    }
}
