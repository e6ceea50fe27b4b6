// Input scripts of the stand-in host (see host_input_script.h).
#include "host_input_script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace
{

// 86,400,000 ms, which fits an int.
const int kMaxScriptTime = 24 * 3600 * 1000;
const size_t kMaxSteps = 100000;
const int kMaxMouse = 100000;

struct NamedKey
{
    const char* name;
    int key;
};

// the host's key numbers, as the modules' key events read them
const NamedKey kKeys[] = {
    {"tab", 9},      {"enter", 13},   {"escape", 27},  {"space", 32},       {"backspace", 127},
    {"up", 132},     {"down", 133},   {"left", 134},   {"right", 135},      {"alt", 136},
    {"ctrl", 137},   {"shift", 138},  {"ins", 139},    {"del", 140},        {"pgdn", 141},
    {"pgup", 142},   {"home", 143},   {"end", 144},    {"f1", 145},         {"f2", 146},
    {"f3", 147},     {"f4", 148},     {"f5", 149},     {"f6", 150},         {"f7", 151},
    {"f8", 152},     {"f9", 153},     {"f10", 154},    {"f11", 155},        {"f12", 156},
    {"mouse1", 178}, {"mouse2", 179}, {"mouse3", 180}, {"mwheeldown", 183}, {"mwheelup", 184},
};

struct NamedButton
{
    const char* name;
    hostButton_t button;
};

// Several names may share a button, as jump and moveup do.
const NamedButton kButtons[] = {
    {"forward", HOST_BUTTON_FORWARD},   {"back", HOST_BUTTON_BACK},
    {"moveleft", HOST_BUTTON_MOVELEFT}, {"moveright", HOST_BUTTON_MOVERIGHT},
    {"moveup", HOST_BUTTON_MOVEUP},     {"jump", HOST_BUTTON_MOVEUP},
    {"movedown", HOST_BUTTON_MOVEDOWN}, {"crouch", HOST_BUTTON_MOVEDOWN},
    {"attack", HOST_BUTTON_ATTACK},     {"reload", HOST_BUTTON_RELOAD},
    {"sprint", HOST_BUTTON_SPRINT},     {"speed", HOST_BUTTON_WALK},
    {"activate", HOST_BUTTON_ACTIVATE}, {"use", HOST_BUTTON_ACTIVATE},
    {"zoom", HOST_BUTTON_AIM},          {"aim", HOST_BUTTON_AIM},
};

std::string scriptLowered(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        out += static_cast<char>(std::tolower(c));
    return out;
}

// Accepts a decimal number only if it uses up the whole text and lies within lo to hi, so "12a"
// fails. A number too large for strtol comes back as the limit of long, which the callers' ranges
// also reject. On failure `out` keeps its value.
bool readInt(const std::string& text, int lo, int hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end || value < lo || value > hi)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool readUpDown(const std::string& word, bool& down)
{
    std::string w = scriptLowered(word);
    if (w != "down" && w != "up")
        return false;
    down = w == "down";
    return true;
}

// the printable part of a line, for messages
std::string shown(const std::string& text)
{
    std::string out;
    // Control characters are dropped and the text stops at 60 bytes, so a bad line cannot break or
    // flood the one-line message.
    for (unsigned char c : text)
        if (c >= 32 && c != 127 && out.size() < 60)
            out += static_cast<char>(c);
    return out;
}

// "<what> <rest>" of one step; false with the problem
bool parseStep(const std::string& what, const std::string& rest, HostInputStep& step,
               std::string& problem)
{
    std::istringstream words(rest);
    std::string a, b, extra;
    words >> a >> b;
    // A third word marks the step as having too much; cmd alone ignores this and takes `rest`
    // whole.
    bool more = static_cast<bool>(words >> extra);
    std::string kind = scriptLowered(what);
    if (kind == "cmd")
    {
        step.kind = HOST_STEP_CMD;
        // The console line keeps its letter case and inner spacing, unlike key and button names,
        // which are lowered.
        step.name = rest;
        // This refuses tabs inside the line too; those around it were already trimmed by the
        // caller.
        for (unsigned char c : rest)
            if (c < 32 || c == 127)
            {
                problem = "control character in a console line";
                return false;
            }
        if (rest.empty())
            problem = "cmd without a console line";
        return !rest.empty();
    }
    if (kind == "key" || kind == "button")
    {
        step.kind = kind == "key" ? HOST_STEP_KEY : HOST_STEP_BUTTON;
        step.name = scriptLowered(a);
        if (a.empty() || !readUpDown(b, step.down) || more)
        {
            problem = kind + " wants a name and down or up";
            return false;
        }
        // The same field holds a key number or a hostButton_t value, and step.kind tells which.
        // Buttons count from 0, so only a negative result means unknown.
        step.key =
            step.kind == HOST_STEP_KEY ? HostKeyNumber(step.name) : HostButtonNumber(step.name);
        if (step.key < 0)
        {
            problem = "unknown " + kind + " '" + shown(a) + "'";
            return false;
        }
        return true;
    }
    if (kind == "mouse" || kind == "menu-click")
    {
        step.kind = kind == "mouse" ? HOST_STEP_MOUSE : HOST_STEP_MENU_CLICK;
        // Mouse movement is relative and may be negative; a click place may not.
        int lo = kind == "mouse" ? -kMaxMouse : 0;
        if (!readInt(a, lo, kMaxMouse, step.x) || !readInt(b, lo, kMaxMouse, step.y) || more)
        {
            problem = kind + " wants two whole numbers";
            return false;
        }
        return true;
    }
    if (kind == "snap")
    {
        step.kind = HOST_STEP_SNAP;
        step.name = a;
        // An empty `b` means there was no second word. The character check below also keeps dots
        // and slashes out of the name.
        bool plain = !a.empty() && !b.size();
        for (unsigned char c : a)
            plain = plain && (std::isalnum(c) || c == '-' || c == '_');
        if (!plain)
            problem = "snap wants one name of letters, digits, '-' and '_'";
        return plain;
    }
    problem = "unknown step '" + shown(what) + "'";
    return false;
}

} // namespace

int HostKeyNumber(const std::string& name)
{
    std::string n = scriptLowered(name);
    // A single letter or digit is its own key number, after lowering: "W" and "w" both give 119.
    // Longer names go through the table.
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return static_cast<unsigned char>(n[0]);
    for (const NamedKey& k : kKeys)
        if (n == k.name)
            return k.key;
    return -1;
}

int HostButtonNumber(const std::string& name)
{
    std::string n = scriptLowered(name);
    for (const NamedButton& b : kButtons)
        if (n == b.name)
            return b.button;
    return -1;
}

bool HostParseInputScript(const std::string& fileName, const std::string& text,
                          std::vector<HostInputStep>& steps, std::string& error)
{
    steps.clear();
    error.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0, last = 0;
    while (std::getline(lines, line))
    {
        // Counted before anything is skipped, so blank and comment lines keep the reported numbers
        // in step with the file.
        number++;
        // The cut applies anywhere in the line, even within a console command, whereas '#' counts
        // only as the first character after blanks.
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        size_t hash = line.find_first_not_of(" \t");
        if (hash != std::string::npos && line[hash] == '#')
            line.clear();
        // This also removes the carriage return that getline leaves on lines ending in CR LF.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first);
        // every bad line is named; the script then runs none of its steps
        auto fail = [&](const std::string& problem)
        {
            // The problem is appended, and the result is true whatever happens, so that "bad &&
            // fail(...)" records the problem and takes the `continue` in one condition.
            error += (error.empty() ? "" : "\n") + fileName + ", line " + std::to_string(number) +
                     ": " + problem;
            return true;
        };
        // The first colon ends the time; later ones stay in the step's body.
        size_t colon = line.find(':');
        if ((line.compare(0, 3, "at ") != 0 || colon == std::string::npos) &&
            fail("a step is \"at <ms>: <what> ...\""))
            continue;
        HostInputStep step;
        step.line = number;
        // The line starts with "at ", so the colon is at index 3 or later and the length cannot
        // wrap below zero. For "at 250: key w down" the time is "250", `what` becomes "key" and
        // `rest` "w down".
        std::string time = line.substr(3, colon - 3);
        while (!time.empty() && time.back() == ' ')
            time.pop_back();
        while (!time.empty() && time.front() == ' ')
            time.erase(0, 1);
        if (!readInt(time, 0, kMaxScriptTime, step.at) &&
            fail("the time is a whole number of milliseconds from 0 to " +
                 std::to_string(kMaxScriptTime) + " (24 h)"))
            continue;
        // Equal times are allowed, and those steps keep their order in the file.
        if (step.at < last && fail("the time goes back before " + std::to_string(last) + " ms"))
            continue;
        // Moves on only for an accepted time, so one line that goes back does not lower the mark
        // for those after it. A step that fails to parse below still counts.
        last = step.at;
        std::string body = line.substr(colon + 1);
        size_t start = body.find_first_not_of(" \t");
        body = start == std::string::npos ? "" : body.substr(start);
        size_t space = body.find_first_of(" \t");
        std::string what = body.substr(0, space);
        std::string rest;
        if (space != std::string::npos)
        {
            size_t from = body.find_first_not_of(" \t", space);
            rest = from == std::string::npos ? "" : body.substr(from);
        }
        std::string problem;
        if (!parseStep(what, rest, step, problem) && fail(problem))
            continue;
        // Exactly kMaxSteps steps fit. The next valid one ends the reading, so the excess gives
        // one message instead of one for each remaining line.
        if (steps.size() >= kMaxSteps)
        {
            fail("more than " + std::to_string(kMaxSteps) + " steps");
            break;
        }
        steps.push_back(step);
    }
    if (error.empty())
        return true;
    // Good lines were collected along the way even after an error, so they are dropped here to
    // leave the caller all steps or none.
    steps.clear();
    return false;
}
