// What the operator's terminal shows of a dedicated server's console: every line goes to the
// console log of the write folder; the per-client records a server prints for its log (user
// info, connects, saved session data, chat records before the chat line) and the bot
// library's start-up notes stay off the terminal.
#pragma once

#include <cstdio>
#include <deque>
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

// One terminal for the server's console and a local player's: a line the client prints that
// the server's console has just shown (the chat line, which a dedicated server shows and every
// client prints) is shown once.
class HostSharedTerminal
{
  public:
    // Text the server's console showed on the terminal.
    void serverShown(const std::string& text);
    // The part of the client's console text (lines may arrive in pieces) still to show.
    std::string clientText(const std::string& text);
    // The start of a last client line that never ended.
    std::string clientRest();

  private:
    std::deque<std::string> recent_; // the server's last whole lines, not yet matched
    std::string serverLine_;         // the server's line being printed
    std::string clientLine_;         // the client's line not yet judged
};
