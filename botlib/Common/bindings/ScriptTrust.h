// Scripts that come from archives (map packs) are not trusted with the bot's
// console: their functions are noted when they are loaded, and a call made
// while one of them is on the thread's stack is refused.
#pragma once

#include <string>

class gmFunctionObject;
class gmMachine;
class gmThread;

// whether the real folder a file was found in is an archive
bool IsArchiveFolder(const std::string& realDir);
// notes the function and every function it holds
void MarkUntrustedScript(gmFunctionObject* root);
// false while a function of an untrusted script runs on the thread
bool ScriptConsoleAccessAllowed(gmThread* thread);
// forgets every noted function (the machine goes away)
void ForgetUntrustedScripts();
// replaces the machine's doString with one that keeps text compiled by
// untrusted code untrusted
void BindTrustAwareDoString(gmMachine* machine);
