// The dedicated server's console: lines typed on standard input (a terminal or a pipe) read
// between frames without ever waiting for them, and the quit signals of the operator.
#pragma once

#include <string>
#include <vector>

class HostConsoleInput
{
  public:
    static const size_t kMaxLine = 1023;

    // Whether `fd` is worth reading as a console: a terminal, a pipe or a socket.
    static bool wanted(int fd);

    explicit HostConsoleInput(int fd) : fd_(fd) {}
    // The complete lines that arrived since the last call, control characters removed; never
    // waits. After end of input it returns nothing (a last unfinished line counts as one).
    std::vector<std::string> poll();
    bool ended() const { return ended_; }
    // Lines longer than kMaxLine dropped since the last call.
    int takeDroppedLines()
    {
        int n = droppedLines_;
        droppedLines_ = 0;
        return n;
    }

  private:
    void takeBytes(const char* data, size_t n, std::vector<std::string>& lines);
    void endLine(std::vector<std::string>& lines);

    int fd_;
    bool ended_ = false;
    bool overlong_ = false; // the line being read passed kMaxLine and is dropped
    int droppedLines_ = 0;
    std::string partial_;
};

// SIGINT and SIGTERM ask the server to quit instead of ending the process; reading the
// terminal from the background does not stop it.
void HostInstallQuitSignals();
// The signal received since the handlers were installed, 0 when none.
int HostQuitSignal();
