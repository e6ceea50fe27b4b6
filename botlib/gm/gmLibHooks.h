// The compiled library format "gml0": the writer is a set of code-generator hooks, the reader
// (BindLib) turns a library back into function objects. Every id, index, length and opcode
// read is checked before use: a damaged library fails with "Error loading library".
#ifndef GMLIBHOOKS_H
#define GMLIBHOOKS_H

#include "gmCodeGen.h"
#include "gmStream.h"
#include "gmVariable.h"

#include <string>
#include <vector>

class gmLibHooks : public gmCodeGenHooks
{
  public:
    gmLibHooks(gmStream& a_stream, const char* a_source);

    bool Begin(bool a_debug) override;
    bool AddFunction(gmFunctionInfo& a_info) override;
    bool End(int a_errors) override;
    gmptr GetFunctionId() override;
    gmptr GetSymbolId(const char* a_symbol) override;
    gmptr GetStringId(const char* a_string) override;
    bool SwapEndian() const override { return m_swapEndian; }

    // The root function of a library, or null when it cannot be read.
    static gmFunctionObject* BindLib(gmMachine& a_machine, gmStream& a_stream,
                                     const char* a_filename);

  private:
    struct USymbol
    {
        std::string m_text;
        gmuint32 m_id;
    };

    void WriteWord(gmStream& a_stream, gmuint32 a_value);

    gmStream& m_stream;
    bool m_swapEndian;
    bool m_debug;
    const char* m_source;
    gmuint32 m_symbolOffset;
    gmuint32 m_functionId;
    gmStreamBufferDynamic m_functionStream;
    std::vector<USymbol> m_symbols;
};

// The machine's operations on libraries: compile a text into a library (the error count),
// bind a library to its root function, and start that function on a new thread.
int gmCompileStringToLib(gmMachine* a_machine, const char* a_string, gmStream& a_stream);
gmFunctionObject* gmBindLibToFunction(gmMachine* a_machine, gmStream& a_stream,
                                      const char* a_filename = nullptr);
bool gmExecuteLib(gmMachine* a_machine, gmStream& a_stream, int* a_threadId = nullptr,
                  bool a_now = true, const char* a_filename = nullptr,
                  const gmVariable* a_this = nullptr);

#endif
