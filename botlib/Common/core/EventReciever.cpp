// Event receivers and the callback parameters they build.
#include "EventReciever.h"

#include "BotSubsystems.h"
#include "Utils.h"

#include "gmCall.h"
#include "gmMachine.h"

// Collects up to eight script values for an event and passes them as arguments to a script
// function. ProcessEventImpl builds a fresh parameter object with the message id and the script
// machine, then hands it to ProcessEvent, where derived receivers fill it in. Names given to the
// Add methods are not stored, so the order of the calls alone decides which argument a script sees
// where.
CallbackParameters::CallbackParameters(int messageId, gmMachine* machine)
    : m_MessageId(messageId), m_NumParameters(0), m_Machine(machine), m_MessageName(nullptr),
      m_TargetState(0), m_ShouldCallScript(false), m_CallImmediate(false), m_PropogateEvent(true)
{
}

bool CallbackParameters::Add(const gmVariable& value)
{
    // The check precedes the write because index 8 lies outside the array. The eighth value goes
    // to index 7 and raises the count to 8; the next is reported and dropped.
    if (m_NumParameters >= MaxVariables)
    {
        Utils::OutputDebug(kError, "event %d: more than %d callback values", m_MessageId,
                           static_cast<int>(MaxVariables));
        return false;
    }
    m_Variables[m_NumParameters++] = value;
    return true;
}

void CallbackParameters::AddNull(const char*)
{
    Add(gmVariable::s_null);
}

void CallbackParameters::AddInt(const char*, int value)
{
    Add(gmVariable(value));
}

void CallbackParameters::AddFloat(const char*, float value)
{
    Add(gmVariable(value));
}

void CallbackParameters::AddVector(const char*, const Wm5::Vector3f& value)
{
    Add(gmVariable(value.X(), value.Y(), value.Z()));
}

void CallbackParameters::AddVector(const char*, float x, float y, float z)
{
    Add(gmVariable(x, y, z));
}

void CallbackParameters::AddEntity(const char*, GameEntity entity)
{
    // bit 15 of the entity number marks a handle that names nothing
    if (static_cast<obuint16>(entity.GetIndex()) & 0x8000u)
        Add(gmVariable::s_null);
    else
        Add(gmVariable::Entity(entity.AsInt()));
}

void CallbackParameters::AddString(const char*, const char* text)
{
    // Tested before allocating, so no string object is created that could not be stored. Without a
    // machine a null takes the slot and later arguments keep their positions; with full slots Add
    // reports the overflow.
    if (m_NumParameters >= MaxVariables || !m_Machine)
    {
        Add(gmVariable::s_null);
        return;
    }
    gmVariable value;
    value.SetString(m_Machine->AllocStringObject(text ? text : "<unknown>"));
    Add(value);
}

void CallbackParameters::AddTable(const char*, gmTableObject* table)
{
    Add(table ? gmVariable(table) : gmVariable::s_null);
}

void CallbackParameters::AddUserObj(const char*, gmUserObject* object)
{
    Add(object ? gmVariable(object) : gmVariable::s_null);
}

int CallbackParameters::CallFunction(gmFunctionObject* func, const gmVariable& thisVar,
                                     bool delayExecute) const
{
    gmCall call;
    // Parameters may be pushed only after the call has begun, and End has to follow the last one.
    // If it cannot begin, 0 is returned and nothing is pushed.
    if (!call.BeginFunction(m_Machine, func, thisVar, delayExecute, 0))
        return 0;
    for (int i = 0; i < m_NumParameters; ++i)
        call.AddParam(m_Variables[i]);
    call.End();
    return call.GetThreadId();
}

void EventReciever::ProcessEventImpl(const MessageHelper& message, obuint32)
{
    // The object lives only for this one event, so an override of ProcessEvent must not keep a
    // reference to it.
    CallbackParameters params(message.GetMessageId(), ScriptManager::GetInstance()->GetMachine());
    ProcessEvent(message, params);
}

void EventReciever::ProcessEvent(const MessageHelper&, CallbackParameters&) {}
