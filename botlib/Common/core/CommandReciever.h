// Console commands: the static registry of native commands, the list of live
// receivers, the public command words and the dispatcher behind "bot".
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class gmMachine;
class gmTableObject;
class gmVariable;

typedef std::vector<std::string> StringVector;

class ICommandFunctor
{
  public:
    virtual ~ICommandFunctor() {}
    virtual void operator()(const StringVector& args) = 0;
};
typedef std::shared_ptr<ICommandFunctor> CommandFunctorPtr;

// Calls a member function of one object with the word list.
template <typename T> class Delegate : public ICommandFunctor
{
  public:
    typedef void (T::*Function)(const StringVector&);
    Delegate(T* object, Function function) : m_Object(object), m_Function(function) {}
    void operator()(const StringVector& args) override { (m_Object->*m_Function)(args); }

  private:
    T* m_Object;
    Function m_Function;
};

template <typename T> class CommandFunctorT : public ICommandFunctor
{
  public:
    typedef void (T::*Function)(const StringVector&);
    CommandFunctorT(T* object, Function function) : m_Object(object), m_Function(function) {}
    void operator()(const StringVector& args) override { (m_Object->*m_Function)(args); }

  private:
    T* m_Object;
    Function m_Function;
};

// Calls a free or static function with the word list.
class StaticCommandFunctor : public ICommandFunctor
{
  public:
    typedef void (*Function)(const StringVector&);
    explicit StaticCommandFunctor(Function function) : m_Function(function) {}
    void operator()(const StringVector& args) override { m_Function(args); }

  private:
    Function m_Function;
};

// exactly the command words the game build runs or lists
bool Vexabot_IsPublicCommand(const char* word);

class CommandReciever
{
  public:
    typedef std::pair<std::string, CommandFunctorPtr> CommandEntry;
    typedef std::map<std::string, CommandEntry> CommandMap;
    typedef std::list<CommandReciever*> RecieverList;

    CommandReciever();
    virtual bool UnhandledCommand(const StringVector& words);
    virtual ~CommandReciever();

    static bool DispatchCommand(const StringVector& words);

    static void Set(const std::string& name, const std::string& helpText,
                    CommandFunctorPtr functor);
    template <typename T>
    static void SetEx(const std::string& name, const std::string& helpText, T* object,
                      void (T::*function)(const StringVector&))
    {
        Set(name, helpText, CommandFunctorPtr(new Delegate<T>(object, function)));
    }
    static void Alias(const std::string& name, const std::string& existing);
    static void Remove(const std::string& name);

    // works on the static registry alone, so it outlives every receiver
    static void cmdHelp(const StringVector& words);

    static CommandMap m_CommandMap;
    static RecieverList m_RecieverList;
    static std::string m_ConsoleCommand;
    static int m_ConsoleCommandThreadId;
    static int m_MapDebugPrintThreadId;

  private:
    static bool AskReceivers(const StringVector& words, bool stopAtFirst);
};

// Runs one command defined in a script table of commands.
class ScriptCommandExecutor
{
  public:
    ScriptCommandExecutor(gmMachine* machine, gmTableObject* commandTable)
        : m_Machine(machine), m_CommandTable(commandTable)
    {
    }
    bool Exec(const StringVector& words, const gmVariable& thisVar);

  private:
    gmMachine* m_Machine;
    gmTableObject* m_CommandTable;
};

// a word list asking for a command's usage: "<command> ?"
bool IsUsageRequest(const StringVector& words);
