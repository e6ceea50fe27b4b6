// The code generator: turns the locked parse tree into byte code, one function for the
// top level ("__main") and one per function literal, handing each to a hooks object that
// decides what functions, symbols and strings become.
#ifndef GMCODEGEN_H
#define GMCODEGEN_H

#include "gmByteCodeGen.h"
#include "gmCodeTree.h"
#include "gmFunctionObject.h"

class gmLog;
class gmMachine;

class gmCodeGenHooks
{
  public:
    virtual ~gmCodeGenHooks() {}
    virtual bool Begin(bool a_debug) = 0;
    virtual bool AddFunction(gmFunctionInfo& a_info) = 0;
    virtual bool End(int a_errors) = 0;
    virtual gmptr GetFunctionId() = 0;
    virtual gmptr GetSymbolId(const char* a_symbol) = 0;
    virtual gmptr GetStringId(const char* a_string) = 0;
    virtual bool SwapEndian() const { return false; }
};

// Discards everything: syntax checks.
class gmCodeGenHooksNull : public gmCodeGenHooks
{
  public:
    bool Begin(bool) override { return true; }
    bool AddFunction(gmFunctionInfo&) override { return true; }
    bool End(int) override { return true; }
    gmptr GetFunctionId() override { return 0; }
    gmptr GetSymbolId(const char*) override { return 0; }
    gmptr GetStringId(const char*) override { return 0; }
};

// Compiles into a machine: function objects and interned strings.
class gmHooks : public gmCodeGenHooks
{
  public:
    gmHooks(gmMachine* a_machine, const char* a_source, const char* a_filename);

    bool Begin(bool a_debug) override;
    bool AddFunction(gmFunctionInfo& a_info) override;
    bool End(int a_errors) override;
    gmptr GetFunctionId() override;
    gmptr GetSymbolId(const char* a_symbol) override;
    gmptr GetStringId(const char* a_string) override;

    gmFunctionObject* GetRootFunction() const { return m_rootFunction; }

  private:
    gmMachine* m_machine;
    const char* m_source;
    const char* m_filename;
    bool m_debug;
    int m_errors;
    bool m_gcEnabled;
    gmFunctionObject* m_rootFunction;
    gmuint32 m_sourceId;
};

class gmCodeGen
{
  public:
    static gmCodeGen& Get();

    virtual void FreeMemory() = 0;
    // Returns the error count, 0 or 1; 1 at once when already locked.
    virtual int Lock(const gmCodeTreeNode* a_codeTree, gmCodeGenHooks* a_hooks, bool a_debug,
                     gmLog* a_log) = 0;
    virtual int Unlock() = 0;
    virtual ~gmCodeGen() {}
};

#endif
