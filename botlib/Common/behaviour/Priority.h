// The scale on which aim and weapon requests compete.
#pragma once

namespace Priority
{
enum ePriority
{
    Zero,
    Min,
    Idle,
    VeryLow,
    Low,
    LowMed,
    Medium,
    High,
    VeryHigh,
    Override,
    NumPriority
};
} // namespace Priority
