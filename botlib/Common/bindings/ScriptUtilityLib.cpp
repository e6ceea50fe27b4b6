// The utility script library: table and global dumps into "user/", echoTable,
// the string method Tokenize and the DUMP flags.
#include "ScriptManager.h"
#include "ScriptTypes.h"

#include "File.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
// nested tables deeper than this are written as if recursion were off
const int MaxDumpDepth = 64;

struct DumpEntry
{
    std::string m_KeyText;
    gmVariable m_Key;
    gmVariable m_Value;
};

std::string TextOf(gmMachine* a_machine, const gmVariable& a_value, int a_size)
{
    std::vector<char> buffer(static_cast<size_t>(a_size), '\0');
    const char* text = a_value.AsString(a_machine, buffer.data(), a_size);
    // a string's text comes back whole: cut it to the buffer like any other
    std::string out = text ? text : "";
    if (out.size() >= static_cast<size_t>(a_size))
        out.resize(static_cast<size_t>(a_size) - 1);
    return out;
}

class TableWriter
{
  public:
    TableWriter(gmMachine* a_machine, File& a_file, int a_flags)
        : m_Machine(a_machine), m_File(a_file), m_Flags(a_flags)
    {
    }

    void Write(gmTableObject* a_table, int a_level)
    {
        if (!m_OnPath.insert(a_table).second)
            return;
        std::vector<DumpEntry> entries;
        gmTableIterator it;
        bool named = false;
        for (gmTableNode* node = a_table->GetFirst(it); node; node = a_table->GetNext(it))
        {
            const gmVariable key = node->GetKey();
            if (!key.IsInt() || key.m_value.m_int != static_cast<int>(entries.size()))
                named = true;
            entries.push_back(DumpEntry{TextOf(m_Machine, key, 256), key, node->GetValue()});
        }
        if (named)
            std::stable_sort(entries.begin(), entries.end(),
                             [](const DumpEntry& a, const DumpEntry& b)
                             { return a.m_KeyText < b.m_KeyText; });
        const char* separator = a_level == 0 ? ";" : ",";
        for (const DumpEntry& entry : entries)
            WriteEntry(entry, named, separator, a_level);
        m_OnPath.erase(a_table);
    }

  private:
    void Put(const std::string& text) { m_File.WriteString(text); }
    void Tabs(int a_level) { Put(std::string(static_cast<size_t>(a_level), '\t')); }
    void EndLine() { m_File.WriteNewLine(); }

    void WriteKey(const DumpEntry& a_entry)
    {
        if (a_entry.m_Key.IsInt())
        {
            char text[32];
            snprintf(text, sizeof(text), "[%u]",
                     static_cast<unsigned>(a_entry.m_Key.m_value.m_int));
            Put(text);
        }
        else if (gmFunctionObject* function = a_entry.m_Key.GetFunctionObjectSafe())
        {
            const char* name = function->GetDebugName();
            Put(std::string("// ") + (name ? name : ""));
        }
        else
            Put(a_entry.m_KeyText);
        Put(" = ");
    }

    void WriteEntry(const DumpEntry& a_entry, bool a_named, const char* a_separator, int a_level)
    {
        Tabs(a_level);
        if (a_named)
            WriteKey(a_entry);
        const gmVariable& value = a_entry.m_Value;
        switch (value.m_type)
        {
        case GM_NULL:
            break;
        case GM_INT:
        case GM_FLOAT:
            Put(TextOf(m_Machine, value, 512) + a_separator);
            EndLine();
            break;
        case GM_VEC3:
            Put("Vec3" + TextOf(m_Machine, value, 512) + a_separator);
            EndLine();
            break;
        case GM_STRING:
            Put("\"" + TextOf(m_Machine, value, 512) + "\"" + a_separator);
            EndLine();
            break;
        case GM_TABLE:
            WriteNested(value.GetTableObjectSafe(), a_named, a_separator, a_level);
            break;
        case GM_FUNCTION:
            if ((m_Flags & gmUtility::DUMP_FUNCTIONS) && value.GetFunctionObjectSafe())
            {
                Put(" <function> ");
                EndLine();
            }
            break;
        default:
            if (m_Flags & gmUtility::DUMP_REFERENCES)
            {
                Put("// " + a_entry.m_KeyText + " : " + TextOf(m_Machine, value, 512) + " <user> ");
                EndLine();
            }
            break;
        }
    }

    // a table already being written (a cycle) is left out like an unrecursed one
    void WriteNested(gmTableObject* a_table, bool a_named, const char* a_separator, int a_level)
    {
        if (!(m_Flags & gmUtility::DUMP_RECURSE) || !a_table || m_OnPath.count(a_table) ||
            a_level >= MaxDumpDepth)
            return;
        if (a_named)
        {
            EndLine();
            Tabs(a_level);
        }
        Put("{");
        EndLine();
        Write(a_table, a_level + 1);
        Tabs(a_level);
        Put(std::string("}") + a_separator);
        EndLine();
    }

    gmMachine* m_Machine;
    File& m_File;
    int m_Flags;
    std::set<gmTableObject*> m_OnPath;
};

bool OpenDumpFile(File& a_file, const char* a_fileName)
{
    if (!IsSafeScriptPath(a_fileName))
        return false;
    return a_file.OpenForWrite(filePath("user/%s", a_fileName), File::Text);
}

int gmfDumpGlobals(gmThread* a_thread)
{
    if (a_thread->GetNumParams() > 2)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting 1 - 2 parameters");
        return GM_EXCEPTION;
    }
    // a missing name is reported as a null argument
    GM_CHECK_STRING_PARAM(fileName, 0);
    const int flags =
        a_thread->Param(1).IsInt() ? a_thread->Param(1).GetInt() : gmUtility::DUMP_ALL;
    if (!IsSafeScriptPath(fileName))
    {
        a_thread->GetMachine()->GetLog().LogEntry("Refused file path: %s",
                                                  PrintableText(fileName).c_str());
        return GM_EXCEPTION;
    }
    gmUtility::DumpGlobals(a_thread->GetMachine(), fileName, flags);
    return GM_OK;
}

int gmfDumpTable(gmThread* a_thread)
{
    if (a_thread->GetNumParams() > 3)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting 2 - 3 parameters");
        return GM_EXCEPTION;
    }
    GM_CHECK_STRING_PARAM(fileName, 0);
    GM_CHECK_STRING_PARAM(tableName, 1);
    const int flags =
        a_thread->Param(2).IsInt() ? a_thread->Param(2).GetInt() : gmUtility::DUMP_ALL;
    if (!IsSafeScriptPath(fileName))
    {
        a_thread->GetMachine()->GetLog().LogEntry("Refused file path: %s",
                                                  PrintableText(fileName).c_str());
        return GM_EXCEPTION;
    }
    gmUtility::DumpTable(a_thread->GetMachine(), fileName, tableName, flags);
    return GM_OK;
}

int gmfEchoTable(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(tableName, 0);
    gmMachine* machine = a_thread->GetMachine();
    gmTableObject* table = machine->GetGlobals()->Get(machine, tableName).GetTableObjectSafe();
    if (!table || !g_EngineFuncs)
        return GM_OK;
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        std::string line =
            TextOf(machine, node->GetKey(), 512) + " = " + TextOf(machine, node->GetValue(), 512);
        // the printed line holds at most 1023 characters
        if (line.size() > 1023)
            line.resize(1023);
        g_EngineFuncs->PrintMessage(PrintableText(line.c_str()).c_str());
    }
    return GM_OK;
}

int gmStringTokenize(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(separators, 0);
    const char* text = a_thread->ThisString("");
    StringVector tokens;
    Utils::Tokenize(text, separators, tokens);
    // the tokenizer keeps a lone token whole, separators before it included;
    // a script's token never holds a separator
    if (tokens.size() == 1 && *separators)
        tokens[0].erase(0, tokens[0].find_first_not_of(separators));
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    gmTableObject* table = machine->AllocTableObject();
    for (size_t i = 0; i < tokens.size(); ++i)
        table->Set(machine, static_cast<int>(i),
                   gmVariable(machine->AllocStringObject(tokens[i].c_str())));
    a_thread->PushTable(table);
    return GM_OK;
}
} // namespace

namespace gmUtility
{
bool DumpGlobals(gmMachine* a_machine, const char* a_fileName, int a_flags)
{
    File file;
    if (!OpenDumpFile(file, a_fileName))
        return false;
    TableWriter(a_machine, file, a_flags).Write(a_machine->GetGlobals(), 0);
    if (a_flags & DUMP_TYPEFUNCTIONS)
    {
        for (int type = GM_USER; a_machine->GetTypeTable(gmType(type)); ++type)
        {
            const char* name = a_machine->GetTypeName(gmType(type));
            if (!name || !*name)
                continue;
            file.WriteString(std::string("// Type: ") + name + ", Functions ");
            file.WriteNewLine();
            file.WriteString("// {");
            file.WriteNewLine();
            TableWriter(a_machine, file, a_flags | DUMP_FUNCTIONS)
                .Write(a_machine->GetTypeTable(gmType(type)), 1);
            file.WriteString("// }");
            file.WriteNewLine();
        }
    }
    return true;
}

bool DumpTable(gmMachine* a_machine, File& a_file, const char* a_name, gmTableObject* a_table,
               int a_flags)
{
    if (!a_file.IsOpen())
        return false;
    if (!a_table)
        return true;
    a_file.WriteString(std::string("global ") + (a_name ? a_name : "") + " = ");
    a_file.WriteNewLine();
    a_file.WriteString("{");
    a_file.WriteNewLine();
    TableWriter(a_machine, a_file, a_flags).Write(a_table, 1);
    a_file.WriteString("};");
    return true;
}

bool DumpTable(gmMachine* a_machine, const char* a_fileName, const char* a_tableName, int a_flags)
{
    File file;
    if (!OpenDumpFile(file, a_fileName))
        return false;
    gmTableObject* table = a_machine->GetGlobals()
                               ->Get(a_machine, a_tableName ? a_tableName : "")
                               .GetTableObjectSafe();
    DumpTable(a_machine, file, a_tableName, table, a_flags);
    return true;
}
} // namespace gmUtility

void gmBindUtilityLib(gmMachine* a_machine)
{
    DisableGCInScope gcOff(a_machine);
    gmTableObject* globals = a_machine->GetGlobals();
    globals->Set(a_machine, "_GM_PATH", gmVariable(a_machine->AllocStringObject("?;?.gm")));
    globals->Set(a_machine, "_GM_REQUIRE", gmVariable(a_machine->AllocTableObject()));
    gmTableObject* dump = a_machine->AllocTableObject();
    dump->Set(a_machine, "RECURSE", gmVariable(int(gmUtility::DUMP_RECURSE)));
    dump->Set(a_machine, "FUNCTIONS", gmVariable(int(gmUtility::DUMP_FUNCTIONS)));
    dump->Set(a_machine, "REFERENCES", gmVariable(int(gmUtility::DUMP_REFERENCES)));
    dump->Set(a_machine, "TYPEFUNCTIONS", gmVariable(int(gmUtility::DUMP_TYPEFUNCTIONS)));
    dump->Set(a_machine, "ALL", gmVariable(int(gmUtility::DUMP_ALL)));
    globals->Set(a_machine, "DUMP", gmVariable(dump));
    static const gmFunctionEntry functions[] = {
        {"dumpGlobals", gmfDumpGlobals, nullptr},
        {"dumpTable", gmfDumpTable, nullptr},
        {"echoTable", gmfEchoTable, nullptr},
    };
    a_machine->RegisterLibrary(functions, 3);
    static const gmFunctionEntry stringMethods[] = {{"Tokenize", gmStringTokenize, nullptr}};
    a_machine->RegisterTypeLibrary(GM_STRING, stringMethods, 1);
}
