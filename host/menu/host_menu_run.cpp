// The menu user's run in the stand-in menu host.
#include "host_menu_run.h"

#include "host_console_text.h"

#include <cstdio>
#include <ctime>

#include "host_args.h"
#include "host_keys.h"
#include "host_menu.h"
#include "host_menu_settings.h"
#include "host_services.h"

namespace
{
// Plays a timed list of input steps against the menu module in frames of 16 ms and gathers what
// came of it: commands, pictures, cvars and key bindings. Each frame feeds the steps that are due,
// runs the command texts the menus gave, refreshes the module and then writes the pictures asked
// for. Commands that concern servers, settings, command files or quitting are answered here, and
// the others go to the module. Engine defaults and stored settings are in place before the module
// loads, and the settings are written back at the end.
const int kFrameMsec = 16;
const int kMouse1 = 178;
// Must be farther than the cursor can travel on either axis, since a menu click uses such a move
// to bring it to the top left corner.
const int kCursorFar = 10000;
const int kExecDepthLimit = 8; // a settings file that runs itself stops here
// the menus' command texts run in one look; more are a menu giving its command again and again
const int kMaxTextsAtOnce = 1000;

void printConsole(void*, const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    // Flushed at each text so that console output is not left in the buffer if the process dies in
    // a module call.
    std::fflush(stdout);
}

// the player's settings as the engine holds them before the menus start
struct EngineSetting
{
    const char* name;
    const char* value;
};
const EngineSetting kEngineSettings[] = {
    {"name", "Player"},      {"sensitivity", "5"}, {"s_volume", "0.8"},
    {"m_filter", "0"},       {"com_maxfps", "85"}, {"sv_hostname", HOST_DEFAULT_SERVER_NAME},
    {"sv_maxclients", "20"},
};

// servers elsewhere on the local network, each one as its answer to a search describes it
struct DescribedServer
{
    const char* address;
    const char* hostName;
    const char* map;
    int clients;
    int maxClients;
    int gameType;
    int ping;
};
const DescribedServer kDescribedServers[] = {
    {"192.168.1.20:27960", "Depot Regulars", "obj_yard", 2, 20, 2, 48},
    {"192.168.1.31:27960", "Harbour Practice", "obj_yard", 0, 12, 2, 31},
    {"192.168.1.47:27961", "Cold Start", "obj_yard", 1, 16, 2, 85},
};

class MenuRun
{
  public:
    MenuRun(const HostMenuRunSetup& setup, HostMenuRunResult& result)
        : setup_(setup), result_(result)
    {
    }
    bool run(std::string& error);
    // the host closes as at quit: the settings are kept for the next start
    void finish()
    {
        // The profile is settled before anything is saved or copied, so the written settings and
        // the reported cvars and bindings all show the state after a late change of profile.
        HostMenuFollowProfile(host_, profile_);
        HostMenuWriteSettings(host_, HostMenuSettingsPath(host_));
        result_.console = host_.consoleText();
        for (const HostCvar* var : host_.cvars().sorted())
            result_.cvars[var->name] = var->string;
        result_.bindings = host_.bindings();
        result_.serverInfo = server_.lanEntry().info;
    }

  private:
    void step(const HostInputStep& s);
    void key(int number, bool down);
    void runCommands();
    void runCommand(const std::string& text);
    void execFile(const std::string& name);
    void answerLocalSearch();
    void endConnection();
    bool snap(const std::string& name, std::string& error);

    const HostMenuRunSetup& setup_;
    HostMenuRunResult& result_;
    HostMenu host_;
    HostLocalServer server_;
    // Index of the first text in the host's command list that has not been run. It only moves
    // forward, because the list itself is not emptied here.
    size_t commandsSeen_ = 0;
    int time_ = 0;
    int execDepth_ = 0;
    std::string profile_; // the profile whose settings are in hand
};

bool MenuRun::run(std::string& error)
{
    host_.setOutput(printConsole, nullptr);
    host_.setRoots(setup_.baseDir, "", setup_.writeDir);
    host_.setVideoSize(setup_.width, setup_.height);
    host_.setMilliseconds(setup_.clockStart);
    host_.renderer().setRealFonts(true);
    // Defaults go in before the stored settings are loaded, so that the player's own values have
    // the last word. Commands the loader hands back are reported and not run.
    HostMenuEngineDefaults(host_);
    for (const std::string& command : HostMenuLoadSettings(host_))
        std::printf("ui-host: not run by the stand-in menu host: %s\n",
                    HostControlsMarked(command).c_str());
    profile_ = host_.cvars().string("cl_profile");
    if (setup_.withServer)
    {
        // A server that fails to start does not fail the run: the menus still open, and a later
        // map command reports that there is no server.
        std::string serverError;
        if (server_.start(setup_.server, serverError))
            std::printf("ui-host: stand-in server \"%s\" on %s at %s\n",
                        HostControlsMarked(setup_.server.hostName).c_str(),
                        setup_.server.map.c_str(), setup_.server.address.c_str());
        else
            std::printf("ui-host: %s; the local network is empty\n",
                        HostControlsMarked(serverError).c_str());
    }
    if (!host_.loadModule(setup_.module))
    {
        error = "cannot load the menu module " + setup_.module;
        return false;
    }
    host_.callModule(UI_INIT);
    if (!host_.lastError().empty())
    {
        error = host_.lastError();
        return false;
    }
    host_.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    const std::vector<HostInputStep>& steps = setup_.steps;
    // The steps must be in order of time, as the last one sets the length of the run. With a last
    // step at 100, end is 116 and frames run up to 132: the step is fed in the frame at 112, and
    // the one at 128 still follows. Without steps there is a single frame, at 16.
    int end = steps.empty() ? 0 : steps.back().at + kFrameMsec;
    size_t next = 0;
    for (int at = kFrameMsec; at <= end + kFrameMsec && !result_.quit; at += kFrameMsec)
    {
        std::vector<std::string> snaps;
        int time = HostClockAdd(setup_.clockStart, at);
        time_ = time;
        host_.setMilliseconds(time);
        // A step waits for the first frame at or after its time, so one at 20 is fed at 32. After
        // a quit no more steps are fed, but the current frame is still drawn and its pictures
        // written.
        for (; next < steps.size() && steps[next].at <= at && !result_.quit; next++)
        {
            // Pictures are held back until the refresh, so they show the effect of all steps fed
            // in this frame, including those listed after the picture.
            if (steps[next].kind == HOST_STEP_SNAP)
                snaps.push_back(steps[next].name);
            else
                step(steps[next]);
            // Run after each step and not once a frame, so that the next step meets the menus as
            // the previous one's commands left them.
            runCommands();
        }
        host_.renderer().beginFrame();
        host_.callModule(UI_REFRESH, time);
        if (!host_.lastError().empty())
        {
            error = host_.lastError();
            return false;
        }
        // Commands given during the refresh run before the pictures are written, though what they
        // change in the menus is first drawn in the next frame.
        runCommands();
        for (const std::string& name : snaps)
        {
            if (!snap(name, error))
                return false;
        }
    }
    return true;
}

void MenuRun::key(int number, bool down)
{
    host_.keyEvent(number, down);
}

void MenuRun::step(const HostInputStep& s)
{
    switch (s.kind)
    {
    case HOST_STEP_KEY:
        key(s.key, s.down);
        break;
    case HOST_STEP_MOUSE:
        host_.callModule(UI_MOUSE_EVENT, s.x, s.y);
        break;
    case HOST_STEP_MENU_CLICK:
        // Mouse events are relative moves. Once the cursor is held at the corner, a move of 320,
        // 240 lands on that very point, wherever it stood before.
        host_.callModule(UI_MOUSE_EVENT, -kCursorFar, -kCursorFar);
        host_.callModule(UI_MOUSE_EVENT, s.x, s.y);
        host_.callModule(UI_KEY_EVENT, kMouse1, 1);
        host_.callModule(UI_KEY_EVENT, kMouse1, 0);
        break;
    case HOST_STEP_CMD:
    {
        // a console line: its commands one by one
        std::string text = s.name, command;
        while (!result_.quit && HostNextCommand(text, command))
            runCommand(command);
        break;
    }
    default:
        std::printf("ui-host: input line %d: the menu host takes keys, the mouse, clicks, "
                    "console lines and pictures only\n",
                    s.line);
        break;
    }
}

// the commands the menus gave since the last look, in order; then the profile the menus
// chose, when they chose another, is put in use
void MenuRun::runCommands()
{
    int texts = 0;
    // The size is read afresh each round because a command that runs may make the menus give
    // further texts, which are then handled in this same look.
    while (commandsSeen_ < host_.commands().size() && !result_.quit)
    {
        // Counts texts, not the commands inside them: 1000 are run, and the next one moves the
        // index to the end of the list, so the dropped texts are not taken up in a later look
        // either.
        if (++texts > kMaxTextsAtOnce)
        {
            std::printf("ui-host: more than %d command texts at once (a menu that gives its "
                        "command again whenever it runs?); the rest is dropped\n",
                        kMaxTextsAtOnce);
            commandsSeen_ = host_.commands().size();
            break;
        }
        // A copy, with the index moved on first: running a command can grow the list and move its
        // strings, and HostNextCommand uses up the text it reads.
        std::string text = host_.commands()[commandsSeen_++].text;
        std::string command;
        while (!result_.quit && HostNextCommand(text, command))
            runCommand(command);
    }
    if (HostMenuFollowProfile(host_, profile_))
        std::printf("ui-host: profile \"%s\" in use\n", HostControlsMarked(profile_).c_str());
}

// a connection the stand-in cannot make ends as a disconnect does: the main menu again
void MenuRun::endConnection()
{
    host_.cvars().set("ui_connecting", "0", HOST_SET_CONSOLE);
    host_.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
}

// as an engine's search does: the list starts again, each slot keeping the visibility the
// browser gave it (a server already listed is not listed twice)
void MenuRun::answerLocalSearch()
{
    std::vector<HostLanServer> found;
    // The running server, when there is one, takes the first slot and the described ones follow.
    if (server_.running())
        found.push_back(server_.lanEntry());
    found.insert(found.end(), setup_.describedServers.begin(), setup_.describedServers.end());
    const std::vector<HostLanServer>& before = host_.lan().servers(0);
    // Visibility goes by position, not by address: if slot 2 was hidden, whatever server now lands
    // in slot 2 is hidden. Slots beyond the old list keep the entry's own value. The old list must
    // be read before setServers replaces it.
    for (size_t i = 0; i < found.size() && i < before.size(); i++)
        found[i].visible = before[i].visible;
    host_.lan().setServers(0, found);
}

// Tries the host's own commands first, then the settings commands, then exec and quit, and offers
// what is left to the module. It can call itself through execFile.
void MenuRun::runCommand(const std::string& text)
{
    HostArgs args(text);
    if (args.argc() == 0)
        return;
    const std::string& cmd = args.argv(0);
    // Recorded before it is carried out, so an exec stands ahead of the commands from its file,
    // and commands nobody takes are listed too.
    result_.commands.push_back(HostControlsMarked(args.argsFrom(0)));
    if (cmd == "wait")
        return;
    if (cmd == "localservers")
    {
        answerLocalSearch();
        return;
    }
    if (cmd == "globalservers")
    {
        host_.lan().setServers(1, {}); // no master server answers the stand-in
        return;
    }
    // Only the form with exactly one argument is handled here; any other falls through to the
    // module.
    if (cmd == "map" && args.argc() == 2)
    {
        std::string error;
        if (server_.running() && server_.startMap(args.argv(1), host_.cvars(), error))
        {
            HostLanServer entry = server_.lanEntry();
            std::printf("ui-host: the stand-in server runs %s (%s); the stand-in menu host "
                        "joins no game: back to the main menu\n",
                        HostControlsMarked(args.argv(1)).c_str(),
                        HostControlsMarked(entry.info).c_str());
        }
        else
        {
            std::printf("ui-host: map %s: %s\n", HostControlsMarked(args.argv(1)).c_str(),
                        server_.running() ? error.c_str() : "no stand-in server");
        }
        // Reached whether or not the map started, since this host does not join a game in either
        // case.
        endConnection();
        return;
    }
    if (cmd == "connect")
    {
        std::printf("ui-host: connect %s: the stand-in menu host joins no game: back to the "
                    "main menu\n",
                    HostControlsMarked(args.argsFrom(1)).c_str());
        endConnection();
        return;
    }
    if (HostMenuSettingsCommand(host_, args))
        return;
    if (cmd == "exec" && args.argc() == 2)
    {
        execFile(args.argv(1));
        return;
    }
    if (cmd == "quit")
    {
        std::printf("ui-host: quit\n");
        // Only sets the flag. The loops that split texts, files and console lines test it before
        // each command, so whatever follows the quit is left unrun.
        result_.quit = true;
        return;
    }
    std::vector<std::string> words;
    for (int i = 0; i < args.argc(); i++)
        words.push_back(args.argv(i));
    // The module reads the words back through its argument calls, so they must be set before the
    // call. They are cleared afterwards so that later calls do not see an old command.
    host_.setArgs(words);
    if (!host_.callModule(UI_CONSOLE_COMMAND, time_))
        std::printf("ui-host: not run by the stand-in menu host: %s\n",
                    HostControlsMarked(args.argsFrom(0)).c_str());
    host_.setArgs({});
}

// a command file of the write or data folders, its commands run in order
void MenuRun::execFile(const std::string& name)
{
    std::string path = name;
    size_t slash = path.rfind('/');
    // The search for a dot starts at the last slash, so a dot in a folder name does not count:
    // "sets.d/keys" becomes "sets.d/keys.cfg", while "keys.txt" stays as it is.
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += ".cfg";
    std::string text;
    // Eight files may be open inside one another; the ninth gets the same message as a file that
    // cannot be read.
    if (execDepth_ >= kExecDepthLimit || !host_.files().readAll(path, text))
    {
        std::printf("couldn't exec %s\n", HostControlsMarked(name).c_str());
        return;
    }
    execDepth_++;
    std::string command;
    while (!result_.quit && HostNextCommand(text, command))
        runCommand(command);
    execDepth_--;
}

bool MenuRun::snap(const std::string& name, std::string& error)
{
    std::string path = setup_.outDir + "/" + name + ".png";
    if (!host_.renderer().writeFrame2DPng(path))
    {
        error = "could not write " + path;
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    // Listed only once written, so the result names no picture that failed. A failure ends the
    // run.
    result_.pictures.push_back(path);
    return true;
}
} // namespace

void HostMenuEngineDefaults(HostMenu& host)
{
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    // The values pass unchanged in the C library's terms: months count from 0 and years from 1900.
    ktime_t record = {local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
                      local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};
    host.setRealTime((int)now, record);
    for (const EngineSetting& e : kEngineSettings)
        host.cvars().registerVar(e.name, e.value, HOST_CVAR_ARCHIVE);
    for (const auto& b : HostDefaultBindings())
        host.bindKey(b.first, b.second);
}

bool HostRunMenuScript(const HostMenuRunSetup& setup, HostMenuRunResult& result, std::string& error)
{
    MenuRun run(setup, result);
    bool ok = run.run(error);
    // Runs after a failed run too, so the settings are saved and the result filled with whatever
    // was reached.
    run.finish();
    return ok;
}

std::vector<HostLanServer> HostDescribedLanServers()
{
    std::vector<HostLanServer> servers;
    for (const DescribedServer& d : kDescribedServers)
    {
        HostLanServer entry;
        entry.address = d.address;
        entry.ping = d.ping;
        // Keys and values alternate between backslashes, so the first entry starts \hostname\Depot
        // Regulars\mapname\obj_yard\clients\2. A backslash inside a table text would shift every
        // pair after it.
        entry.info = std::string("\\hostname\\") + d.hostName + "\\mapname\\" + d.map +
                     "\\clients\\" + std::to_string(d.clients) + "\\sv_maxclients\\" +
                     std::to_string(d.maxClients) + "\\gametype\\" + std::to_string(d.gameType) +
                     "\\game\\vkr2\\ping\\" + std::to_string(d.ping) + "\\nettype\\1\\addr\\" +
                     d.address;
        servers.push_back(entry);
    }
    return servers;
}
