// The local player of the stand-in host (see host_client_driver.h).
#include "host_client_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "host_client_calls.h"
#include "host_client_game.h"
#include "host_args.h"
#include "host_console_text.h"
#include "host_files.h"
#include "host_info.h"
#include "host_keys.h"
#include "host_loopback.h"
#include "host_server.h"
#include "host_services.h"

namespace
{

const int kFrameMsec = 16;
const int kKeyCatchCgame = 0x0008;            // the module takes keys and the mouse (its panels)
const float kDegreesPerCount = 0.022f * 5.0f; // m_yaw times the default sensitivity
const int kCursorFar = 10000;                 // a move that puts the cursor in a corner
const int kMouse1 = 178;
const int kStatHealth = 0; // the player state's health slot
const int kPersTeam = 3;   // the player state's team slot
const int kTeamAxis = 1, kTeamAllies = 2;
const int kPmNormal = 0, kPmDead = 3;
const int kDeathSnapDelay = 300;   // the death popup shows a moment after the death
const int kRespawnSnapDelay = 500; // the player stands in the world, the spawn shield faded
// the user command's button bits
const int kButtonAttack = 0x01, kButtonWalking = 0x10, kButtonSprint = 0x20, kButtonActivate = 0x40;
const int kWbuttonAim = 0x02, kWbuttonReload = 0x08;
// commands that give commands run again, up to this many rounds a frame
const int kCommandPasses = 8;

// the buttons held, by the input script's button numbers
struct Buttons
{
    bool held[HOST_BUTTON_COUNT] = {};
    bool operator[](hostButton_t b) const { return held[b]; }
};

class Player
{
  public:
    Player(HostServer& server, HostClientGame& client, HostLoopback& loop, HostInGameMenus* menus)
        : server_(server), client_(client), loop_(loop), menus_(menus)
    {
    }

    bool quitAsked() const { return quit_; }

    void step(const HostInputStep& s)
    {
        switch (s.kind)
        {
        case HOST_STEP_KEY:
            key(s.key, s.down);
            break;
        case HOST_STEP_BUTTON:
            if (s.key >= 0 && s.key < HOST_BUTTON_COUNT)
                buttons_.held[s.key] = s.down;
            break;
        case HOST_STEP_CMD:
            console(s.name);
            break;
        case HOST_STEP_MOUSE:
            mouse(s.x, s.y);
            break;
        case HOST_STEP_MENU_CLICK:
            if (menusTakeKeys())
            {
                menus_->mouse(-kCursorFar, -kCursorFar);
                menus_->mouse(s.x, s.y);
                menus_->key(kMouse1, true);
                menus_->key(kMouse1, false);
                break;
            }
            client_.callModule(CG_MOUSE_EVENT, -kCursorFar, -kCursorFar);
            client_.callModule(CG_MOUSE_EVENT, s.x, s.y);
            client_.callModule(CG_KEY_EVENT, kMouse1, 1);
            client_.callModule(CG_KEY_EVENT, kMouse1, 0);
            break;
        case HOST_STEP_SNAP:
            break;
        }
    }

    // one console line (of the script or sent by the module), split at ';' and new lines
    void console(const std::string& text)
    {
        std::string line;
        for (char c : text + "\n")
        {
            if (c != ';' && c != '\n')
            {
                line += c;
                continue;
            }
            size_t from = line.find_first_not_of(" \t\r");
            if (from != std::string::npos)
                consoleLine(line.substr(from));
            line.clear();
        }
    }

    usercmd_t command() const
    {
        usercmd_t cmd = {};
        const Buttons& b = buttons_;
        cmd.forwardmove =
            (signed char)((b[HOST_BUTTON_FORWARD] ? 127 : 0) - (b[HOST_BUTTON_BACK] ? 127 : 0));
        cmd.rightmove = (signed char)((b[HOST_BUTTON_MOVERIGHT] ? 127 : 0) -
                                      (b[HOST_BUTTON_MOVELEFT] ? 127 : 0));
        cmd.upmove =
            (signed char)((b[HOST_BUTTON_MOVEUP] ? 127 : 0) - (b[HOST_BUTTON_MOVEDOWN] ? 127 : 0));
        cmd.buttons = (byte)((b[HOST_BUTTON_ATTACK] ? kButtonAttack : 0) |
                             (b[HOST_BUTTON_SPRINT] ? kButtonSprint : 0) |
                             (b[HOST_BUTTON_WALK] ? kButtonWalking : 0) |
                             (b[HOST_BUTTON_ACTIVATE] ? kButtonActivate : 0));
        cmd.wbuttons = (byte)((b[HOST_BUTTON_RELOAD] ? kWbuttonReload : 0) |
                              (b[HOST_BUTTON_AIM] ? kWbuttonAim : 0));
        cmd.angles[0] = ANGLE2SHORT(pitch_);
        cmd.angles[1] = ANGLE2SHORT(yaw_);
        return cmd;
    }

    // the console lines the client module and the menus sent since the last call
    void runModuleCommands()
    {
        for (int pass = 0; pass < kCommandPasses; pass++)
        {
            bool any = false;
            const auto& sent = client_.consoleCommands();
            for (; moduleCommandsSeen_ < sent.size() && !quit_; moduleCommandsSeen_++, any = true)
                console(sent[moduleCommandsSeen_]);
            if (menus_)
                for (const std::string& text : menus_->takeCommands())
                {
                    any = true;
                    if (!quit_)
                        console(text);
                }
            if (!any)
                return;
        }
    }

    // the menus paint over the frame while they hold the keys, as an engine draws them
    void paintMenus(int realTime)
    {
        if (menusTakeKeys())
            menus_->frame(realTime);
    }

  private:
    bool moduleTakesKeys() const { return (client_.keyCatcher() & kKeyCatchCgame) != 0; }
    bool menusTakeKeys() const { return menus_ && (client_.keyCatcher() & HOST_KEYCATCH_UI) != 0; }

    void key(int number, bool down)
    {
        if (menusTakeKeys())
        {
            menus_->key(number, down);
            return;
        }
        if (moduleTakesKeys())
        {
            client_.callModule(CG_KEY_EVENT, number, down ? 1 : 0);
            return;
        }
        // a key bound to a "+" command sends the "-" command when it comes up
        std::string command = client_.binding(number);
        if (command.empty())
            return;
        if (command[0] == '+')
            console(down ? command : "-" + command.substr(1));
        else if (down)
            console(command);
    }

    void mouse(int dx, int dy)
    {
        if (menusTakeKeys())
        {
            menus_->mouse(dx, dy);
            return;
        }
        if (moduleTakesKeys())
        {
            client_.callModule(CG_MOUSE_EVENT, dx, dy);
            return;
        }
        yaw_ -= dx * kDegreesPerCount;
        pitch_ += dy * kDegreesPerCount;
        pitch_ = pitch_ > 85 ? 85 : (pitch_ < -85 ? -85 : pitch_);
        yaw_ = std::fmod(yaw_, 360.0f);
    }

    void consoleLine(const std::string& line)
    {
        if ((line[0] == '+' || line[0] == '-') && line.size() > 1)
        {
            std::string name = line.substr(
                1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
            int button = HostButtonNumber(name);
            if (button >= 0)
            {
                buttons_.held[button] = line[0] == '+';
                return;
            }
        }
        if (line.compare(0, 4, "cmd ") == 0)
        {
            server_.clientCommand(loop_.clientNum(), line.substr(4));
            return;
        }
        if (menus_ && line == "togglemenu")
        {
            menus_->open(HOST_UIMENU_INGAME);
            return;
        }
        if (menus_ && line == "quit")
        {
            std::printf("halvern-host: quit from the menus: the local player's run ends\n");
            quit_ = true;
            return;
        }
        if (client_.engineOnlyCommand(line))
            return;
        // the module's own commands first; the rest is the server's, as a host forwards it
        if (!client_.consoleCommand(line))
            server_.clientCommand(loop_.clientNum(), line);
    }

    HostServer& server_;
    HostClientGame& client_;
    HostLoopback& loop_;
    HostInGameMenus* menus_;
    Buttons buttons_;
    float yaw_ = 0, pitch_ = 0;
    size_t moduleCommandsSeen_ = 0;
    bool quit_ = false;
};

std::string callName(int number)
{
    const cgSyscallInfo_t* info = CG_SyscallInfo(number);
    return info ? info->name : "call " + std::to_string(number);
}

// the client's calls since `from`, one each, control characters removed; a text's inner line
// ends stay, its further lines indented under the call
void writeCallLog(FILE* out, const HostClientGame& client, size_t from, const std::string& title)
{
    std::fprintf(out, "---- %s\n", title.c_str());
    const auto& log = client.callLog();
    for (size_t i = from; i < log.size(); i++)
    {
        std::string text;
        const std::string& raw = log[i].text;
        for (size_t k = 0; k < raw.size(); k++)
        {
            unsigned char c = (unsigned char)raw[k];
            if (c == '\n' && k + 1 < raw.size())
                text += "\n    ";
            else if (c >= 32 && c != 127)
                text += (char)c;
        }
        std::fprintf(out, "%s%s%s\n", callName(log[i].number).c_str(), text.empty() ? "" : " ",
                     text.c_str());
    }
}

// without a script: walk forward, turning a quarter every three seconds
std::vector<HostInputStep> defaultWalk(int seconds)
{
    std::vector<HostInputStep> steps;
    HostInputStep forward;
    forward.kind = HOST_STEP_BUTTON;
    forward.name = "forward";
    forward.key = HOST_BUTTON_FORWARD;
    forward.down = true;
    steps.push_back(forward);
    for (int at = 3000; at < seconds * 1000; at += 3000)
    {
        HostInputStep turn;
        turn.at = at;
        turn.kind = HOST_STEP_MOUSE;
        turn.x = -818; // a quarter turn left at 0.11 degrees a count
        steps.push_back(turn);
    }
    for (int at = 4000; at < seconds * 1000; at += 4000)
    {
        HostInputStep snap;
        snap.at = at;
        snap.kind = HOST_STEP_SNAP;
        snap.name = "client-" + std::to_string(at / 1000) + "s";
        steps.push_back(snap);
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const HostInputStep& a, const HostInputStep& b) { return a.at < b.at; });
    return steps;
}

// One command of the profile's settings file: key bindings go to the client, the player's
// name to `name`; the other settings are the menus' own and stay there (the client shares
// one cvar table with the server). True when the command was used.
bool profileCommand(HostClientGame& client, const HostArgs& args, std::string& name)
{
    const std::string& cmd = args.argv(0);
    if (cmd == "unbindall" && args.argc() == 1)
    {
        std::map<int, std::string> bound = client.bindings();
        for (const auto& b : bound)
            client.bindKey(b.first, "");
        return true;
    }
    int key = args.argc() >= 2 ? HostBindKeyNumber(args.argv(1)) : -1;
    if (key >= 0 && ((cmd == "bind" && args.argc() >= 3) || (cmd == "unbind" && args.argc() == 2)))
    {
        client.bindKey(key, cmd == "bind" ? args.argsFrom(2) : "");
        return true;
    }
    if ((cmd == "seta" || cmd == "set") && args.argc() >= 3 && args.argv(1) == "name")
    {
        name = args.argsFrom(2);
        return true;
    }
    return false;
}

// The profile the menus left in use in the write folder (profiles/defaultprofile.dat): its
// settings file's key bindings replace the default ones and its name is the player's. The
// player's name, "LocalPlayer" without a profile.
std::string loadProfile(HostClientGame& client)
{
    std::string problem, text;
    std::string profile = HostDefaultProfile(client.files(), problem);
    if (!problem.empty())
        std::printf("halvern-host: %s: the default key bindings\n", problem.c_str());
    std::string path = HostProfileSettingsPath(profile);
    std::string name = "LocalPlayer";
    if (profile.empty() || !client.files().readAll(path, text))
        return name;
    int used = 0;
    std::string command;
    size_t from = 0;
    while (from < text.size())
    {
        size_t end = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, end - from);
        from = end + 1;
        while (HostNextCommand(line, command))
        {
            HostArgs args(command);
            used += args.argc() > 0 && profileCommand(client, args, name) ? 1 : 0;
        }
    }
    std::printf("halvern-host: profile %s: key bindings and name read from %s (%d lines used)\n",
                HostControlsMarked(profile).c_str(), HostControlsMarked(path).c_str(), used);
    return name;
}

// The steps the run ends before: said at the start, each with its line, as none of them
// will be played. `lastAt` is the script time of the run's last frame.
void sayStepsPastTheEnd(const HostClientRun& run, int lastAt)
{
    for (const HostInputStep& s : run.steps)
        if (s.at > lastAt)
            std::printf(
                "halvern-host: %s, line %d: at %d ms is past the run's end (steps up to %d ms, "
                "--seconds %d): not played\n",
                HostControlsMarked(run.scriptName).c_str(), s.line, s.at, lastAt, run.seconds);
}

// The host's menus started beside the client: its cvars, key catcher, screen, folders and
// game state; its console shows their text.
void startMenus(HostClientGame& client, HostLoopback& loop, const HostClientRun& run)
{
    HostClientScreen screen;
    screen.cvars = &client.cvars();
    screen.catcher = &client.keyCatcherStore();
    screen.renderer = &client.renderer();
    screen.width = run.width;
    screen.height = run.height;
    screen.baseDir = run.baseDir;
    screen.gameDir = run.gameDir;
    screen.writeDir = run.writeDir;
    screen.clientNum = loop.clientNum();
    screen.configString = [&client](int index) { return client.configstring(index); };
    screen.print = [&run](const std::string& text)
    {
        if (run.print)
            run.print(run.printCtx, text);
        else
            std::fputs(HostConsoleShown(text).c_str(), stdout);
    };
    if (!run.menus->start(screen))
        std::printf("halvern-host: the menus did not start: Escape and the popups open nothing\n");
}

} // namespace

bool HostRunLocalClient(HostServer& server, const HostClientRun& run)
{
    HostClientGame client;
    if (run.print)
        client.setOutput(run.print, run.printCtx);
    else
        client.setOutput(
            [](void*, const std::string& text)
            {
                std::fputs(HostConsoleShown(text).c_str(), stdout);
                std::fflush(stdout);
            },
            nullptr);
    client.setRoots(run.baseDir, run.gameDir, run.writeDir);
    client.setScreenSize(run.width, run.height);
    client.renderer().setRealFonts(true);
    client.setPosedTags(true);
    if (!client.loadModule(run.module))
        return false;
    std::printf("halvern-host: client module %s\n", run.module.c_str());
    HostLoopback loop(server, client);
    client.setRunClock(server.levelTime());
    std::string error;
    std::string userinfo = "\\name\\LocalPlayer\\rate\\25000\\snaps\\20";
    std::string name = HostWithoutControls(loadProfile(client));
    if (!HostInfoSet(userinfo, "name", name))
        std::printf("halvern-host: the profile's name holds '\\', '\"' or ';': LocalPlayer\n");
    if (!loop.connect(userinfo, error))
    {
        std::fprintf(stderr, "halvern-host: %s\n", error.c_str());
        return false;
    }
    loop.setFilter(run.filter);
    if (run.withLoop)
        run.withLoop(run.ctx, &loop);
    std::vector<HostInputStep> steps = run.steps.empty() ? defaultWalk(run.seconds) : run.steps;
    if (run.steps.empty())
        server.clientCommand(loop.clientNum(), "team r");

    // the write folder is made on demand by the host's files; the pictures need it now
    mkdir(run.writeDir.c_str(), 0755);
    std::string logPath = run.writeDir + "/client-calls.log";
    std::string logProblem;
    FILE* log = HostOpenRegularFile(logPath, "wb", logProblem);
    if (log)
        writeCallLog(log, client, 0, "start-up");
    Player player(server, client, loop, run.menus);
    if (run.menus)
    {
        startMenus(client, loop, run);
        client.setPopupHandler(
            [](void* ctx, int menu) { static_cast<HostInGameMenus*>(ctx)->open(menu); }, run.menus);
    }
    int frames = run.seconds * 1000 / kFrameMsec;
    if (!run.keepGoing)
        sayStepsPastTheEnd(run, HostClockSince(loop.time(), server.clockStart()) +
                                    (frames - 1) * kFrameMsec);
    int deaths = 0, deathSnapAt = -1, respawns = 0, respawnSnapAt = -1;
    bool wasAlive = false, awaitingRespawn = false;
    size_t next = 0;
    int shots = 0;
    bool ok = true;
    for (int i = 0; (run.keepGoing ? run.keepGoing(run.ctx) : i < frames) && ok &&
                    server.levelRunning() && !player.quitAsked();
         i++)
    {
        if (run.beforeFrame)
            run.beforeFrame(run.ctx);
        std::vector<std::string> snaps;
        // the script's times count from where the server's clock started
        int at = HostClockSince(loop.time(), server.clockStart());
        for (; next < steps.size() && steps[next].at <= at; next++)
        {
            if (steps[next].kind == HOST_STEP_SNAP)
                snaps.push_back(steps[next].name);
            else
                player.step(steps[next]);
            player.runModuleCommands();
        }
        size_t from = client.callLog().size();
        // the run's own clock: the same pictures from run to run
        client.setRunClock(HostClockAdd(loop.time(), kFrameMsec));
        ok = loop.frame(kFrameMsec, player.command());
        player.paintMenus(client.hostMilliseconds());
        player.runModuleCommands();
        at = HostClockSince(loop.time(), server.clockStart());
        if (i == frames - 1)
            snaps.push_back("client-last");
        // a picture of each death of the local player, with its popup, and of his return
        if (const playerState_t* ps = server.playerState(loop.clientNum()))
        {
            // while he follows another player his state is that player's
            bool own = ps->clientNum == loop.clientNum();
            int team = ps->persistant[kPersTeam];
            bool playing = own && (team == kTeamAxis || team == kTeamAllies);
            bool alive = playing && ps->pm_type == kPmNormal && ps->stats[kStatHealth] > 0;
            bool dead = playing && (ps->pm_type == kPmDead || ps->stats[kStatHealth] <= 0);
            if (wasAlive && dead)
            {
                deathSnapAt = at + kDeathSnapDelay;
                awaitingRespawn = true;
            }
            if (awaitingRespawn && alive)
            {
                respawnSnapAt = at + kRespawnSnapDelay;
                awaitingRespawn = false;
            }
            wasAlive = alive;
        }
        if (deathSnapAt >= 0 && at >= deathSnapAt)
        {
            snaps.push_back("killed-" + std::to_string(++deaths));
            deathSnapAt = -1;
        }
        if (respawnSnapAt >= 0 && at >= respawnSnapAt)
        {
            snaps.push_back("respawned-" + std::to_string(++respawns));
            respawnSnapAt = -1;
        }
        for (const std::string& name : snaps)
        {
            std::string path = run.writeDir + "/" + name + ".png";
            if (client.renderer().writeFrame2DPng(path))
            {
                shots++;
                std::printf("halvern-host: picture %s at %d ms\n", path.c_str(), at);
            }
            if (log)
            {
                writeCallLog(log, client, from, name + " at " + std::to_string(at) + " ms");
                for (const HostRenderCall& call : client.renderer().frameCalls())
                    std::fprintf(log, "  renderer: %s\n", client.renderer().callLine(call).c_str());
            }
        }
        if (client.callLog().size() > 200000)
            client.clearCallLog();
    }
    if (log)
        std::fclose(log);
    if (run.menus)
    {
        client.setPopupHandler(nullptr, nullptr);
        run.menus->stop();
    }
    if (run.withLoop)
        run.withLoop(run.ctx, nullptr);
    if (loop.dropped())
    {
        std::fflush(stdout);
        std::fprintf(stderr, "halvern-host: the server dropped the local player: %s\n",
                     HostWithoutControls(loop.dropReason()).c_str());
    }
    else if (!client.errorText().empty())
        std::printf("halvern-host: the client ended with an error: %s\n",
                    client.errorText().c_str());
    std::printf("halvern-host: client drew %d frames, wrote %d pictures and %s\n",
                client.callCount(CG_SETUSERCMDVALUE), shots, logPath.c_str());
    client.shutdown();
    // a dropped player's slot may be another's by now
    if (!loop.dropped())
        server.disconnectClient(loop.clientNum());
    return ok && client.faults().empty();
}
