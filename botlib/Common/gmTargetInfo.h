// The script type "TargetInfo": what a bot knows of an entity, as scripts see it.
#pragma once

#include "SensoryMemory.h"

#include "gmBind.h"

struct gmTargetInfo;
typedef gmBind<TargetInfo, gmTargetInfo> gmTargetInfoType;
