// Input scripts of the stand-in host: a text file of timed steps a scripted player or menu
// user takes, one a line ("//" starts a comment, and so does "#" first on a line):
//
//   at <ms>: key <name> down|up         a key event (names: a-z, 0-9, tab, enter, escape,
//                                       space, mouse1, mouse2, f1..f12, up, down, ...)
//   at <ms>: button <name> down|up      a movement or action button held (forward, back,
//                                       moveleft, moveright, moveup or jump, movedown or
//                                       crouch, attack, reload, sprint, speed, activate or
//                                       use, zoom or aim)
//   at <ms>: cmd <console command>      a console line
//   at <ms>: mouse <dx> <dy>            mouse movement: the view turns, or the cursor moves
//   at <ms>: menu-click <x> <y>         the cursor to x, y of the module's cursor space and
//                                       a click of the first mouse button
//   at <ms>: snap <name>                a picture of the screen, "<name>.png"
//
// Steps run in the order of their times (a later line may not go back in time).
#pragma once

#include <string>
#include <vector>

// the buttons a scripted player holds
enum hostButton_t
{
    HOST_BUTTON_FORWARD,
    HOST_BUTTON_BACK,
    HOST_BUTTON_MOVELEFT,
    HOST_BUTTON_MOVERIGHT,
    HOST_BUTTON_MOVEUP,
    HOST_BUTTON_MOVEDOWN,
    HOST_BUTTON_ATTACK,
    HOST_BUTTON_RELOAD,
    HOST_BUTTON_SPRINT,
    HOST_BUTTON_WALK,
    HOST_BUTTON_ACTIVATE,
    HOST_BUTTON_AIM,
    HOST_BUTTON_COUNT
};

enum hostInputStepKind_t
{
    HOST_STEP_KEY,
    HOST_STEP_BUTTON,
    HOST_STEP_CMD,
    HOST_STEP_MOUSE,
    HOST_STEP_MENU_CLICK,
    HOST_STEP_SNAP,
};

struct HostInputStep
{
    int at = 0; // milliseconds from the start
    hostInputStepKind_t kind = HOST_STEP_CMD;
    std::string name; // key, button or snap name; the console line of a cmd
    int key = 0;      // key number of a key step, button of a button step
    bool down = false;
    int x = 0, y = 0; // mouse movement or click place
    int line = 0;
};

// Parses a script; on failure returns false, no steps, and `error` naming every bad line as
// "file, line N: problem", one line each.
bool HostParseInputScript(const std::string& fileName, const std::string& text,
                          std::vector<HostInputStep>& steps, std::string& error);

// The host's key number of a key name (the numbers the modules' key events use), -1 if unknown.
int HostKeyNumber(const std::string& name);
// The button of a button name (as in "+attack" without the sign), -1 if unknown.
int HostButtonNumber(const std::string& name);
