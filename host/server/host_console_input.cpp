/*
 * Reads the operator's lines from a descriptor without blocking and turns quit signals into a
 * number the server can ask for. poll reads what has arrived, takeBytes filters it into partial_,
 * and endLine hands the line out or counts it as dropped. partial_ and overlong_ live on between
 * calls, so a line may come in pieces.
 */
#include "host_console_input.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int sig)
{
    g_quitSignal = sig;
}
} // namespace

bool HostConsoleInput::wanted(int fd)
{
    if (isatty(fd))
        return true;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

std::vector<std::string> HostConsoleInput::poll()
{
    std::vector<std::string> lines;
    while (!ended_)
    {
        struct pollfd p = {fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Hang-up and error states go on to read too, because its result is what sets ended_.
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            break;
        char buf[4096];
        ssize_t n = ::read(fd_, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
        {
            // end of input (or a broken one): the server goes on without a console
            ended_ = true;
            if (!partial_.empty())
                endLine(lines);
            break;
        }
        takeBytes(buf, (size_t)n, lines);
        // A short read means nothing more is waiting; a full 4096-byte buffer may have more behind
        // it, so the loop polls again.
        if ((size_t)n < sizeof(buf))
            break;
    }
    return lines;
}

void HostConsoleInput::takeBytes(const char* data, size_t n, std::vector<std::string>& lines)
{
    for (size_t i = 0; i < n; i++)
    {
        unsigned char c = (unsigned char)data[i];
        if (c == '\n')
        {
            endLine(lines);
            continue;
        }
        if (c == '\t')
            c = ' ';
        if (c < ' ' || c == 127)
            continue;
        // At 1023 characters the rest of the line is skipped until its newline, where endLine
        // counts it and the next line starts fresh.
        if (partial_.size() >= kMaxLine)
        {
            overlong_ = true;
            continue;
        }
        partial_ += (char)c;
    }
}

void HostConsoleInput::endLine(std::vector<std::string>& lines)
{
    if (overlong_)
        droppedLines_++; // a cut command could do something else than meant
    else
        lines.push_back(partial_);
    partial_.clear();
    overlong_ = false;
}

void HostInstallQuitSignals()
{
    struct sigaction sa = {};
    // No SA_RESTART is set: a system call cut short by the signal may fail with EINTR, which poll
    // retries.
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // a server sent to the background reads its terminal as an error (the console ends)
    // instead of being stopped
    std::signal(SIGTTIN, SIG_IGN);
}

int HostQuitSignal()
{
    return (int)g_quitSignal;
}
