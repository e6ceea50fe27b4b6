// What the operator's terminal shows of a dedicated server's console: every line goes to the
// console log of the write folder; the per-client records a server prints for its log (user
// info, connects, saved session data, chat records before the chat line) and the bot
// library's start-up notes stay off the terminal.
#pragma once

#include <cstdio>
#include <string>

class HostConsoleView
{
  public:
    HostConsoleView() = default;
    ~HostConsoleView();
    HostConsoleView(const HostConsoleView&) = delete;
    HostConsoleView& operator=(const HostConsoleView&) = delete;

    // Opens (empties) the console log; false when it cannot be written.
    bool openLog(const std::string& path);
    // Console text as it is printed (lines may arrive in pieces): all of it to the log, the
    // part for the terminal returned.
    std::string take(const std::string& text);
    // The start of a last line not yet shown (one that never ended).
    std::string finish();
    // Whether a console line is one of those kept off the terminal.
    static bool logOnly(const std::string& line);

  private:
    FILE* log_ = nullptr;
    bool lineStart_ = true;
    bool hiding_ = false; // the line being printed stays off the terminal
    std::string head_;    // the start of a line not yet judged
};
