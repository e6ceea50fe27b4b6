// Console command registry and dispatcher.
#include "CommandReciever.h"

#include "BotSubsystems.h"
#include "EngineFuncs.h"
#include "Utils.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Routes the words of a console command to a registered functor, a script function or a receiver.
// One command map and one receiver list serve all CommandReciever objects; an object enters the
// list when it is built and leaves it when destroyed. DispatchCommand first checks the name
// against the public list, then looks in the command map, then in the script table through
// ScriptCommandExecutor, and then asks the receivers. A script command that starts leaves its name
// and thread id in m_ConsoleCommand and m_ConsoleCommandThreadId.
CommandReciever::CommandMap CommandReciever::m_CommandMap;
CommandReciever::RecieverList CommandReciever::m_RecieverList;
std::string CommandReciever::m_ConsoleCommand;
int CommandReciever::m_ConsoleCommandThreadId = 0;
int CommandReciever::m_MapDebugPrintThreadId = 0;

namespace
{
// Matched exactly and with case. Dispatch and both help listings go through this list, so a
// command registered with Set or by a script stays out of reach of DispatchCommand until its name
// is added here.
const char* const kPublicCommands[] = {
    "help",
    "addbot",
    "kickbot",
    "kickall",
    "dontshoot",
    "reload_weapons",
    "version",
    "revision",
    "update_nav",
    "update_all_nav",
    "showweapons",
    "numthreads",
    "kt",
    "ip",
    "ab",
    "keepbot",
    "time",
    "rollcall",
    "moveskill",
    "minbots",
    "maxbots",
    "balanceteams",
    "initialdelaytime",
    "idt",
    "botwar",
    "botteam",
    "humanteam",
    "botsperhuman",
    "difficulty",
    "resetxp",
    "maxxp",
    "ft_controls",
    "minformortar",
    "minformobilemg",
    "vkrweapon",
    "vkrclass",
};

const char* const kUnrecognized = "Unrecognized command. Use /bot help for a list of commands.";

// console words and script texts reach the console without control characters
std::string Printable(const char* text)
{
    std::string out(text ? text : "");
    // The unsigned cast keeps bytes from 0x80 up as they are; as negative chars they would compare
    // below 0x20 and turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

bool g_HelpRegistered = false;

gmTableObject* GlobalCommandsTable(gmMachine*& machine)
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    machine = scripts->GetMachine();
    gmTableObject* table = scripts->GetGlobalCommandsTable();
    if (!table && scripts->IsScriptDebugEnabled())
        EngineFuncs::ConsoleError("Global commands table lost");
    return table;
}

// an argument word as the script function sees it
gmVariable ArgumentValue(gmMachine* machine, const std::string& word)
{
    // Tried as a whole number, then as a float, then kept as text, and the entire word must match:
    // "12" gives 12, "12.5" a float, "12abc" a string. 3000000000 does not fit an int and becomes
    // a float. The empty word skips the number tests, since it would pass them as 0.
    const char* text = word.c_str();
    if (!word.empty())
    {
        char* end = nullptr;
        errno = 0;
        const long asLong = strtol(text, &end, 10);
        if (*end == 0 && errno != ERANGE && asLong >= INT_MIN && asLong <= INT_MAX)
            return gmVariable(static_cast<int>(asLong));
        errno = 0;
        const double asDouble = strtod(text, &end);
        // Not-a-number and infinity fail this comparison and stay text, as does 1e39, which is
        // beyond a float's range.
        if (*end == 0 && errno != ERANGE && std::fabs(asDouble) <= FLT_MAX)
            return gmVariable(static_cast<float>(asDouble));
    }
    gmVariable value;
    value.SetString(machine->AllocStringObject(text));
    return value;
}

// Borrows its strings from the script machine, so it must not outlive a scope with collection
// disabled.
struct HelpItem
{
    const char* CommandName;
    const char* HelpString;
};

bool _HelpItemAlphabetical(const HelpItem& a, const HelpItem& b)
{
    return strcmp(a.CommandName, b.CommandName) < 0;
}

// the listing's help text of a script command entry, or null
const char* ListedHelp(gmMachine* machine, const gmVariable& entry)
{
    gmTableObject* command = entry.GetTableObjectSafe();
    if (!command)
        return nullptr;
    const gmVariable help = command->Get(machine, "Help");
    if (help.IsString())
        return help.GetCStringSafe(nullptr);
    if (gmTableObject* lines = help.GetTableObjectSafe())
    {
        const gmVariable first = lines->Get(0);
        if (first.IsString())
            return first.GetCStringSafe(nullptr);
    }
    return nullptr;
}
} // namespace

bool Vexabot_IsPublicCommand(const char* word)
{
    if (!word)
        return false;
    for (const char* name : kPublicCommands)
        if (!strcmp(word, name))
            return true;
    return false;
}

bool IsUsageRequest(const StringVector& words)
{
    return words.size() >= 2 && words[1] == "?";
}

CommandReciever::CommandReciever()
{
    m_RecieverList.push_back(this);
    // The first receiver built registers help for the whole process; the flag stays set after
    // receivers are gone.
    if (!g_HelpRegistered)
    {
        g_HelpRegistered = true;
        Set("help", "Displays a list of commands",
            CommandFunctorPtr(new StaticCommandFunctor(&CommandReciever::cmdHelp)));
    }
}

CommandReciever::~CommandReciever()
{
    m_RecieverList.remove(this);
}

bool CommandReciever::UnhandledCommand(const StringVector&)
{
    return false;
}

void CommandReciever::Set(const std::string& name, const std::string& helpText,
                          CommandFunctorPtr functor)
{
    // For a known name the functor alone is replaced; the help text given first stays and the new
    // one is ignored.
    CommandMap::iterator it = m_CommandMap.find(name);
    if (it == m_CommandMap.end())
        m_CommandMap.insert(std::make_pair(name, CommandEntry(helpText, functor)));
    else
        it->second.second = functor;
}

void CommandReciever::Alias(const std::string& name, const std::string& existing)
{
    CommandMap::iterator it = m_CommandMap.find(existing);
    if (it != m_CommandMap.end())
    {
        // A copy, not a link: a later Set or Remove on one name leaves the other as it was. An
        // unknown existing name does nothing.
        const CommandEntry entry = it->second;
        m_CommandMap[name] = entry;
    }
}

void CommandReciever::Remove(const std::string& name)
{
    m_CommandMap.erase(name);
}

bool CommandReciever::AskReceivers(const StringVector& words, bool stopAtFirst)
{
    bool handled = false;
    // a receiver may go away while it handles the words
    const RecieverList receivers = m_RecieverList;
    // Without stopAtFirst the rest are asked even after one has handled the words, and one taker
    // makes the result true.
    for (CommandReciever* receiver : receivers)
    {
        if (receiver->UnhandledCommand(words))
        {
            handled = true;
            if (stopAtFirst)
                break;
        }
    }
    return handled;
}

bool CommandReciever::DispatchCommand(const StringVector& words)
{
    if (words.empty())
        return false;
    // This comes before the lookups, so receivers do not see a refused word either.
    if (!Vexabot_IsPublicCommand(words[0].c_str()))
    {
        EngineFuncs::ConsoleError("Command unavailable in the Game build.");
        return false;
    }
    const bool usage = IsUsageRequest(words);
    CommandMap::iterator it = m_CommandMap.find(words[0]);
    // A registered command hides a script command of the same name. True means the functor ran,
    // not that it succeeded.
    if (it != m_CommandMap.end())
    {
        if (usage)
        {
            EngineFuncs::ConsoleError("Usage info is available only for scripted commands.");
            return false;
        }
        // the functor may replace the entry while it runs
        CommandFunctorPtr functor = it->second.second;
        (*functor)(words);
        return true;
    }

    gmMachine* machine = nullptr;
    if (gmTableObject* table = GlobalCommandsTable(machine))
    {
        if (ScriptCommandExecutor(machine, table).Exec(words, gmVariable::s_null))
        {
            // Receivers also hear a script command that has started, and their answer is not used;
            // a usage request has been answered by Exec already.
            if (!usage && !m_RecieverList.empty())
                AskReceivers(words, false);
            return true;
        }
    }

    // A usage request stops at the first receiver that takes it; other commands go to the whole
    // list.
    if (!m_RecieverList.empty() && AskReceivers(words, usage))
        return true;
    EngineFuncs::ConsoleError(kUnrecognized);
    return false;
}

void CommandReciever::cmdHelp(const StringVector& words)
{
    // "help addbot" is sent back through DispatchCommand as "addbot ?", so the usage answer takes
    // the same path as a typed one.
    if (words.size() == 2)
    {
        StringVector request;
        request.push_back(words[1]);
        request.push_back("?");
        DispatchCommand(request);
        return;
    }

    EngineFuncs::ConsoleMessage("---- Vexa-bot Command Help ----");
    for (const CommandMap::value_type& entry : m_CommandMap)
    {
        if (entry.first == "help" || !Vexabot_IsPublicCommand(entry.first.c_str()))
            continue;
        EngineFuncs::ConsoleMessage(
            va("%s : %s", entry.first.c_str(), Printable(entry.second.first.c_str()).c_str()));
    }

    gmMachine* machine = nullptr;
    gmTableObject* table = GlobalCommandsTable(machine);
    if (!table)
    {
        EngineFuncs::ConsoleMessage("---- End Vexa-bot Command Help ----");
        return;
    }

    // The items point at strings the machine owns, so nothing may be collected until the listing
    // is printed.
    DisableGCInScope noCollection(machine);
    EngineFuncs::ConsoleMessage("---- Script Commands ----");
    std::vector<HelpItem> items;
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        const gmVariable key = node->GetKey();
        const char* name = key.IsString() ? key.GetCStringSafe(nullptr) : nullptr;
        if (!name || !Vexabot_IsPublicCommand(name))
            continue;
        if (const char* help = ListedHelp(machine, node->GetValue()))
            items.push_back(HelpItem{name, help});
    }
    std::sort(items.begin(), items.end(), _HelpItemAlphabetical);
    for (const HelpItem& item : items)
        EngineFuncs::ConsoleMessage(
            va("%s : %s", item.CommandName, Printable(item.HelpString).c_str()));
    EngineFuncs::ConsoleMessage("---- End Script Commands ----");
    EngineFuncs::ConsoleMessage("---- End Vexa-bot Command Help ----");
}

bool ScriptCommandExecutor::Exec(const StringVector& words, const gmVariable& thisVar)
{
    // False lets DispatchCommand go on to the receivers: the word is not a script command, or its
    // function could not be started.
    if (!m_CommandTable || !m_Machine || words.empty())
        return false;
    // The argument table and its strings are allocated before the call holds them, and a
    // collection in between could free them.
    DisableGCInScope noCollection(m_Machine);

    const bool usage = IsUsageRequest(words);
    const gmVariable entry = m_CommandTable->Get(m_Machine, words[0].c_str());
    gmFunctionObject* function = entry.GetFunctionObjectSafe();
    if (!function)
    {
        gmTableObject* command = entry.GetTableObjectSafe();
        if (!command)
            return false;
        command->Get(m_Machine, "RunImmediate"); // read, without effect
        if (usage)
        {
            const gmVariable help = command->Get(m_Machine, "Help");
            if (help.IsString())
            {
                EngineFuncs::ConsoleMessage(Printable(help.GetCStringSafe()).c_str());
                return true;
            }
            if (gmTableObject* lines = help.GetTableObjectSafe())
            {
                gmTableIterator it;
                for (gmTableNode* node = lines->GetFirst(it); node; node = lines->GetNext(it))
                {
                    const gmVariable line = node->GetValue();
                    if (line.IsString())
                        EngineFuncs::ConsoleMessage(Printable(line.GetCStringSafe()).c_str());
                }
                return true;
            }
        }
        // A usage request gets here too when Help is neither a string nor a table; with a valid
        // Func it ends in the message below.
        function = command->Get(m_Machine, "Func").GetFunctionObjectSafe();
        if (!function)
            return false;
    }

    if (usage)
    {
        EngineFuncs::ConsoleError(
            va("No Usage Info For Command: %s", Printable(words[0].c_str()).c_str()));
        return true;
    }

    gmCall call;
    if (!call.BeginFunction(m_Machine, function, thisVar, true, 0))
        return false;
    // Index 0 is the first word after the command: "kickbot 5 foo" passes 5 at index 0 and "foo"
    // at index 1. With no further words the function still gets an empty table.
    gmTableObject* arguments = m_Machine->AllocTableObject();
    for (size_t i = 1; i < words.size(); ++i)
        arguments->Set(m_Machine, static_cast<int>(i - 1), ArgumentValue(m_Machine, words[i]));
    call.AddParamTable(arguments);
    call.End();
    CommandReciever::m_ConsoleCommand = words[0];
    CommandReciever::m_ConsoleCommandThreadId = call.GetThreadId();
    return true;
}
