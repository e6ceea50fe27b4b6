// The engine's tagged values and key/value records as script values, and the
// stream forms of tagged values and trigger records.
#pragma once

#include "BotTypes.h"

#include "gmVariable.h"

#include <iosfwd>

class gmMachine;
class gmTableObject;

namespace Utils
{
gmVariable UserDataToGmVar(gmMachine* machine, const obUserData& value);
// every slot's value under its key; a free slot's null value removes the key ""
void KeyValsToTable(const KeyVals& keyVals, gmTableObject* table, gmMachine* machine);
} // namespace Utils

std::ostream& operator<<(std::ostream& stream, const obUserData& value);
std::ostream& operator<<(std::ostream& stream, const TriggerInfo& info);
