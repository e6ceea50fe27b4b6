// Function objects: a native function or functor, or compiled byte code with the objects
// its constants name (kept alive through m_references) and optional debug information.
// Everything variable-sized lives in the machine's fixed-size set, whose blocks are only
// 4-byte aligned: pointer and 64-bit fields in them are read and written by byte copy.
#ifndef GMFUNCTIONOBJECT_H
#define GMFUNCTIONOBJECT_H

#include "gmObject.h"

class gmThread;

typedef int (*gmCFunction)(gmThread* a_thread);

class gmObjFunctor
{
  public:
    virtual int operator()(gmThread* a_thread);
    virtual ~gmObjFunctor() {}
};

struct gmLineInfo
{
    int m_address;
    int m_lineNumber;
};

struct gmFunctionObjectDebugInfo
{
    char* m_debugName;
    char** m_symbols;
    int m_lineInfoCount;
    gmLineInfo* m_lineInfo;
    gmuint32 m_sourceId;
};

struct gmFunctionInfo
{
    gmptr m_id = 0;
    bool m_root = false;
    const void* m_byteCode = nullptr;
    int m_byteCodeLength = 0;
    int m_numParams = 0;
    int m_numLocals = 0;
    int m_maxStackSize = 0;
    const char* m_debugName = nullptr;
    const char** m_symbols = nullptr;
    int m_lineInfoCount = 0;
    const gmLineInfo* m_lineInfo = nullptr;
};

class gmFunctionObject final : public gmObject
{
  public:
    gmFunctionObject();

    void Destruct(gmMachine* a_machine) override;
    bool Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, const int a_workLeftToGo,
               int& a_workDone) override;
    gmType GetType() const override { return GM_FUNCTION; }

    bool Init(gmMachine* a_machine, bool a_debug, gmFunctionInfo& a_info, gmuint32 a_sourceId);

    int GetLine(int a_address) const;
    const unsigned char* GetInstructionAtLine(int a_line) const;
    const char* GetSymbol(int a_offset, const char* a_default) const;
    const char* GetDebugName() const;
    int GetFunctionSourceLine(int a_index) const;
    gmuint32 GetSourceId() const;
    bool IsNative() const { return m_cFunction != nullptr || m_cFunctor != nullptr; }

    // The code; the dispatch's kinds of it (gmExecuteKinds.h) follow its last byte.
    const unsigned char* GetByteCode() const { return m_byteCode; }
    int GetByteCodeLength() const { return m_byteCodeLength; }
    int GetMaxStackSize() const { return m_maxStackSize; }
    int GetNumParams() const { return m_numParams; }
    int GetNumLocals() const { return m_numLocals; }
    int GetNumParamsLocals() const { return m_numParamsLocals; }
    int GetNumReferences() const { return m_numReferences; }
    gmptr GetReference(int a_index) const;
    bool HasDebugInfo() const { return m_debugInfo != nullptr; }
    // True when Init found the byte code well formed (gmByteCodeIsWellFormed): the
    // interpreter then skips the bounds checks it makes at every instruction of other code.
    // Kept in the collector header's spare bytes, so the record does not grow.
    bool HasWellFormedCode() const { return m_pad[0] != 0; }
    // A copy of the debug record; only valid when HasDebugInfo.
    gmFunctionObjectDebugInfo GetDebugInfo() const;

    gmCFunction m_cFunction;
    gmObjFunctor* m_cFunctor;

  private:
    gmLineInfo LineEntry(const gmFunctionObjectDebugInfo& a_info, int a_index) const;

    unsigned char* m_debugInfo;
    unsigned char* m_byteCode;
    int m_byteCodeLength;
    int m_maxStackSize;
    int m_numLocals;
    int m_numParams;
    int m_numParamsLocals;
    int m_numReferences;
    unsigned char* m_references;
};

#endif
