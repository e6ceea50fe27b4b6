// The receiving side of events: the receiver base and the named arguments an
// event hands to script callbacks.
#pragma once

#include "BotMessages.h"

#include "gmVariable.h"

#include <Wm5Vector3.h>

// Defines how an event reaches a receiver and what it carries along to scripts. SendEvent passes
// the message to the virtual ProcessEventImpl, which by default prepares a CallbackParameters and
// calls ProcessEvent. Handlers add values and set flags there; the flags only record wishes, which
// the code that reads them afterwards has to carry out.
class gmMachine;
class gmFunctionObject;
class gmTableObject;
class gmUserObject;

class CallbackParameters
{
  public:
    enum
    {
        // Sizes the array inside each object, so raising it enlarges every CallbackParameters.
        MaxVariables = 8
    };

    CallbackParameters(int messageId, gmMachine* machine);

    // each adds one value in the next free slot; a ninth value is dropped
    void AddNull(const char* name);
    void AddInt(const char* name, int value);
    void AddFloat(const char* name, float value);
    void AddVector(const char* name, const Wm5::Vector3f& value);
    void AddVector(const char* name, float x, float y, float z);
    void AddEntity(const char* name, GameEntity entity);
    void AddString(const char* name, const char* text);
    void AddTable(const char* name, gmTableObject* table);
    void AddUserObj(const char* name, gmUserObject* object);

    int CallFunction(gmFunctionObject* func, const gmVariable& thisVar = gmVariable::s_null,
                     bool delayExecute = false) const;

    // Keeps the pointer and not the text, so the name must outlive this object, as a string
    // literal does.
    void DebugName(const char* name) { m_MessageName = name; }
    void PrintDebug() {}
    void CheckParameters() {}
    // Runs nothing itself. The last call wins: CallScript(true) followed by CallScript() leaves
    // the immediate flag false.
    void CallScript(bool immediate = false)
    {
        m_ShouldCallScript = true;
        m_CallImmediate = immediate;
    }
    bool CallImmediate() const { return m_CallImmediate; }
    // Works one way: no method turns propagation back on.
    void DontPropogateEvent() { m_PropogateEvent = false; }
    bool ShouldPropogateEvent() const { return m_PropogateEvent; }
    bool ShouldCallScript() const { return m_ShouldCallScript; }
    void SetTargetState(obuint32 state) { m_TargetState = state; }
    obuint32 GetTargetState() const { return m_TargetState; }
    int GetMessageId() const { return m_MessageId; }
    gmMachine* GetMachine() const { return m_Machine; }
    int GetNumParameters() const { return m_NumParameters; }
    // The index is not checked and must lie between 0 and GetNumParameters() - 1.
    const gmVariable& GetVariable(int index) const { return m_Variables[index]; }
    const char* GetMessageName() const { return m_MessageName; }

  private:
    bool Add(const gmVariable& value);

    int m_MessageId;
    int m_NumParameters;
    gmMachine* m_Machine;
    const char* m_MessageName;
    obuint32 m_TargetState;
    gmVariable m_Variables[MaxVariables];
    bool m_ShouldCallScript;
    bool m_CallImmediate;
    bool m_PropogateEvent;
};

class EventReciever
{
  public:
    virtual ~EventReciever() {}
    virtual void ProcessEventImpl(const MessageHelper& message, obuint32 targetState);
    virtual void ProcessEvent(const MessageHelper& message, CallbackParameters& params);

    // Not virtual, so receivers change behaviour by overriding one of the two methods above.
    void SendEvent(const MessageHelper& message, obuint32 targetState = 0)
    {
        ProcessEventImpl(message, targetState);
    }
};
