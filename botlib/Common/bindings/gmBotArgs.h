// Argument checks of the Bot script methods: each failing check writes its
// text to the machine's log, and the method then raises a script exception.
#pragma once

#include "BotTypes.h"

#include "gmThread.h"

class Client;
class gmTableObject;

namespace gmBotArgs
{
// the client behind `this`; "Script Function on NULL object" when none
Client* ThisBot(gmThread* thread);
bool NeedParams(gmThread* thread, int count);
bool Int(gmThread* thread, int index, int& out);
bool String(gmThread* thread, int index, const char*& out);
bool Table(gmThread* thread, int index, gmTableObject*& out);
bool Vec3(gmThread* thread, int index, Vector3f& out);
// a float or int; absent or null gives the default
bool OptionalNumber(gmThread* thread, int index, float fallback, float& out);
// an int; absent or null gives the default
bool OptionalInt(gmThread* thread, int index, int fallback, int& out);
// null, absent or of the kind ("expecting param %d as %s, got %s")
bool OptionalKind(gmThread* thread, int index, gmType kind, const char* kindName);
// an entity, or an int entity number
bool Entity(gmThread* thread, int index, GameEntity& out);
// the entity a value names, when it is an entity or an int number
bool EntityOf(const gmVariable& value, GameEntity& out);
// script seconds as milliseconds, kept inside the int range
int Milliseconds(float seconds);
void Log(gmThread* thread, const char* text);
} // namespace gmBotArgs

#define GM_BOT_THIS(VAR)                                                                           \
    Client* VAR = gmBotArgs::ThisBot(a_thread);                                                    \
    if (!VAR)                                                                                      \
    return GM_EXCEPTION
#define GM_BOT_CHECK(CALL)                                                                         \
    if (!(CALL))                                                                                   \
    return GM_EXCEPTION
