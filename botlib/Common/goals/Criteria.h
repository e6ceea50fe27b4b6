// Finish conditions of script goals: a small test about an entity, a weapon
// or a map goal, checked every frame by one replaceable checker function.
#pragma once

#include "BotTypes.h"

#include <cstdint>

class Client;

struct CheckCriteria
{
    enum eCriteria
    {
        NONE = 0,
        ON_ENTITY_DELETED,
        ON_ENTITY_FLAG,
        ON_ENTITY_HEALTH,
        ON_ENTITY_WEAPON,
        ON_ENTITY_VELOCITY,
        ON_ENTITY_WEAPONCHARGED,
        ON_ENTITY_WEAPONHASAMMO,
        ON_MAPGOAL_AVAILABLE,
        FIRST_USER_CRITERIA
    };
    enum Operator
    {
        OP_NONE = 0,
        OP_LESSTHAN,
        OP_GREATERTHAN,
        OP_EQUALS
    };
    // the operand kinds the criteria builder expects
    enum CriteriaArgType
    {
        kTypeNone = 0,
        kTypeInt,
        kTypeFloat,
        kTypeNum,
        kTypeVector,
        kTypeEntity,
        kTypeMapGoal,
        kNumArgTypes
    };
    enum
    {
        MaxOperands = 2
    };
    typedef bool (*pfnCheckCriteria)(CheckCriteria& criteria, Client* bot);

    // true when the criterion holds for the bot; false without a checker
    bool Check(Client* bot);
    // the operator of an operator word's name hash; false leaves it
    bool ParseOperator(uint32_t wordHash);

    eCriteria m_Criteria = NONE;
    obUserData m_Subject;
    obUserData m_Operand[MaxOperands];
    Operator m_Operator = OP_NONE;
    bool m_Persistent = false;
    bool m_Negated = false;

    static pfnCheckCriteria m_pfnCheckCriteria;
};

// the generic checker; a game's own checker hands it the kinds it does not know
bool Base_CheckCriteria(CheckCriteria& criteria, Client* bot);
