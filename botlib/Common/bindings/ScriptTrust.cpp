// Untrusted script functions (see ScriptTrust.h).
#include "ScriptTrust.h"

#include "gmFunctionObject.h"
#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmThread.h"
#include "gmVariable.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace
{
std::unordered_set<const gmFunctionObject*>& TrustUntrustedFunctions()
{
    static std::unordered_set<const gmFunctionObject*> functions;
    return functions;
}

bool TrustEndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

bool IsArchiveFolder(const std::string& realDir)
{
    std::string lowered(realDir);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return TrustEndsWith(lowered, ".zip") || TrustEndsWith(lowered, ".7z") ||
           TrustEndsWith(lowered, ".pk3");
}

void MarkUntrustedScript(gmFunctionObject* root)
{
    if (!root || !TrustUntrustedFunctions().insert(root).second)
        return;
    for (int i = 0; i < root->GetNumReferences(); ++i)
    {
        gmObject* object = gmRefToPtr<gmObject>(root->GetReference(i));
        if (object && object->GetType() == GM_FUNCTION)
            MarkUntrustedScript(static_cast<gmFunctionObject*>(object));
    }
}

bool ScriptConsoleAccessAllowed(gmThread* thread)
{
    const std::unordered_set<const gmFunctionObject*>& untrusted = TrustUntrustedFunctions();
    if (!thread || untrusted.empty())
        return true;
    // every function of the call chain sits on the thread's stack; a function
    // value merely held there counts too, which only errs on the safe side
    const gmVariable* stack = thread->GetBottom();
    for (int i = 0; i < thread->GetIntTop(); ++i)
        if (stack[i].m_type == GM_FUNCTION && untrusted.count(stack[i].GetFunctionObjectSafe()))
            return false;
    return true;
}

void ForgetUntrustedScripts()
{
    TrustUntrustedFunctions().clear();
}

namespace
{
// doString as the machine's, but text compiled by untrusted code stays untrusted
int gmfTrustAwareDoString(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(script, 0);
    bool now = true;
    if (a_thread->GetNumParams() > 1 && !a_thread->Param(1).IsNull())
    {
        GM_CHECK_INT_PARAM(nowInt, 1);
        now = nowInt != 0;
    }
    gmMachine* machine = a_thread->GetMachine();
    const gmVariable self = a_thread->Param(2);
    const bool untrusted = !ScriptConsoleAccessAllowed(a_thread);
    int id = 0;
    if (machine->ExecuteString(script, &id, now && !untrusted, nullptr, &self) != 0)
        return GM_EXCEPTION;
    gmThread* started = untrusted && id ? machine->GetThread(id) : nullptr;
    if (started)
    {
        MarkUntrustedScript(started->GetFunctionObject());
        if (now && started->GetState() == gmThread::RUNNING)
            started->Sys_Execute();
    }
    a_thread->PushInt(id);
    return GM_OK;
}
} // namespace

void BindTrustAwareDoString(gmMachine* machine)
{
    static const gmFunctionEntry doString[] = {{"doString", gmfTrustAwareDoString, nullptr}};
    machine->RegisterLibrary(doString, 1);
}
