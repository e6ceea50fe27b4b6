// Runs of a program with the interpreter's fast paths on and off; the generator of the
// programs is in gmDiffGenerator.cpp.
#include "gmDifferential.h"

#include "gmMachine.h"
#include "gmThread.h"

#include <memory>
#include <sstream>

gmDiffChoices::gmDiffChoices(uint64_t a_seed) : m_state(a_seed * 0x9E3779B97F4A7C15ull + 1) {}

gmDiffChoices::gmDiffChoices(const uint8_t* a_data, size_t a_size)
    : m_data(a_data), m_size(a_size), m_state(0x243F6A8885A308D3ull)
{
    // the sequence after the bytes depends on all of them
    for (size_t i = 0; i < a_size; ++i)
    {
        m_state = (m_state ^ a_data[i]) * 0x100000001B3ull;
    }
}

uint64_t gmDiffChoices::Next()
{
    // splitmix64: the same numbers on every platform
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int gmDiffChoices::Pick(int a_count)
{
    if (a_count <= 1)
    {
        return 0;
    }
    if (m_used < m_size)
    {
        return m_data[m_used++] % a_count;
    }
    return (int)(Next() % (uint64_t)a_count);
}

namespace
{
// frames a program may run; its threads sleep at most a few frames
const int kMaxFrames = 120;
const unsigned kFrameMs = 16;
const int kGlobals = 8;
const int kTables = 4;

std::string* g_printTo = nullptr;

void CapturePrint(gmMachine*, const char* a_text)
{
    if (g_printTo)
    {
        *g_printTo += "print: ";
        *g_printTo += a_text;
        *g_printTo += "\n";
    }
}

// A value as a script author can see it without addresses: references by their type.
std::string Shown(gmMachine* a_machine, const gmVariable& a_value)
{
    if (a_value.m_type == GM_INT || a_value.m_type == GM_FLOAT || a_value.m_type == GM_STRING ||
        a_value.m_type == GM_NULL)
    {
        char buffer[256];
        std::string text = a_value.AsString(a_machine, buffer, sizeof(buffer));
        return (a_value.m_type == GM_STRING ? "s:" : "") + text;
    }
    const char* name = a_machine->GetTypeName(a_value.m_type);
    return std::string("<") + (name ? name : "?") + ">";
}

// show(...): the values on one line, as Shown gives them
int NativeShow(gmThread* a_thread)
{
    gmMachine* machine = a_thread->GetMachine();
    std::string line;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        line += Shown(machine, a_thread->Param(i));
        line += ' ';
    }
    if (g_printTo)
    {
        *g_printTo += "show: " + line + "\n";
    }
    return GM_OK;
}

// pair(a, b): a new table holding a under 0 and b under 1, built by the native
int NativePair(gmThread* a_thread)
{
    gmMachine* machine = a_thread->GetMachine();
    gmVariable first = a_thread->Param(0);
    gmVariable second = a_thread->Param(1);
    gmTableObject* table = a_thread->PushNewTable();
    table->Set(machine, 0, first);
    table->Set(machine, 1, second);
    return GM_OK;
}

void DumpTable(gmMachine* a_machine, const char* a_name, std::ostringstream& a_out)
{
    gmTableObject* table = a_machine->GetGlobals()->Get(a_machine, a_name).GetTableObjectSafe();
    if (table == nullptr)
    {
        return;
    }
    a_out << a_name << " (" << table->Count() << "):";
    gmTableIterator it = -2;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        gmVariable key = node->GetKey();
        // reference keys are placed by their address: only their count is comparable
        if (key.m_type <= GM_ENTITY)
        {
            a_out << " " << Shown(a_machine, key) << "=" << Shown(a_machine, node->GetValue());
        }
    }
    a_out << "\n";
}
} // namespace

std::string gmRunProgram(const gmDiffProgram& a_program, bool a_fastPaths)
{
    std::string printed;
    gmPrintCallback oldPrint = gmMachine::s_printCallback;
    gmMachine::s_printCallback = CapturePrint;
    g_printTo = &printed;

    std::unique_ptr<gmMachine> machine(new gmMachine());
    gmMachine* m = machine.get();
    m->SetFastPaths(a_fastPaths);
    m->SetThreadInstructionBudget(a_program.m_budget);
    // The line the code generator last marked is kept for the whole process: both runs start
    // from the same one, so that they compile the same line instructions. It is set in a
    // machine of its own, so the run's machine holds the same objects on both paths.
    {
        gmMachine marker;
        marker.SetDebugMode(true);
        marker.CompileStringToFunction("\n\nx = 0;");
    }
    m->SetDebugMode(a_program.m_debug);
    static const gmFunctionEntry natives[] = {{"show", NativeShow, nullptr},
                                              {"pair", NativePair, nullptr}};
    m->RegisterLibrary(natives, 2);

    std::ostringstream out;
    auto takeOutput = [&]()
    {
        out << printed;
        printed.clear();
        bool first = true;
        while (const char* entry = m->GetLog().GetEntry(first))
        {
            out << "log: " << entry << "\n";
        }
        m->GetLog().Reset();
    };
    int errors = m->ExecuteString(a_program.m_text.c_str(), nullptr, false, "diff");
    out << "compiled: " << errors << "\n";
    takeOutput();
    for (int frame = 0; frame < kMaxFrames && m->GetNumThreads() > 0; ++frame)
    {
        m->Execute(kFrameMs);
        takeOutput();
        out << "frame " << frame << ": threads " << m->GetNumThreads();
        if (a_program.m_compareMemory)
        {
            out << " memory " << m->GetCurrentMemoryUsage() << " collects "
                << m->GetStatsGCNumFullCollects() << "/" << m->GetStatsGCNumIncCollects() << "/"
                << m->GetStatsGCNumWarnings() << (m->IsGCRunning() ? " cycle" : "");
        }
        out << "\n";
    }
    for (int i = 0; i < kGlobals; ++i)
    {
        std::string name = "G" + std::to_string(i);
        out << name << " = " << Shown(m, m->GetGlobals()->Get(m, name.c_str())) << "\n";
    }
    for (int i = 0; i < kTables; ++i)
    {
        DumpTable(m, ("T" + std::to_string(i)).c_str(), out);
    }
    takeOutput();
    machine.reset();
    g_printTo = nullptr;
    gmMachine::s_printCallback = oldPrint;
    return out.str();
}

std::string gmCompareRuns(const gmDiffProgram& a_program, std::string* a_fastRun)
{
    const std::string fast = gmRunProgram(a_program, true);
    const std::string general = gmRunProgram(a_program, false);
    if (a_fastRun)
    {
        *a_fastRun = fast;
    }
    if (fast == general)
    {
        return "";
    }
    std::istringstream fastLines(fast);
    std::istringstream generalLines(general);
    std::string a;
    std::string b;
    int line = 1;
    while (true)
    {
        bool moreA = (bool)std::getline(fastLines, a);
        bool moreB = (bool)std::getline(generalLines, b);
        if (!moreA && !moreB)
        {
            break;
        }
        if (!moreA || !moreB || a != b)
        {
            return "line " + std::to_string(line) + "\n  fast:    " + (moreA ? a : "(end)") +
                   "\n  general: " + (moreB ? b : "(end)") + "\n";
        }
        ++line;
    }
    return "";
}
