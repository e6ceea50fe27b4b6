/*
 * Sorts console text between a log file and the terminal, and drops client lines that repeat what
 * the server just showed. take writes its text to the log first, then gathers a line's start in
 * head_ until logOnly can judge it, and hiding_ carries the verdict to the line's end.
 * HostSharedTerminal joins pieces into whole lines and crosses a client line off against recent_.
 */
#include "host_console_view.h"

#include "host_files.h"

#include <algorithm>

namespace
{
// the line starts kept in the log only
const char* const kLogOnlyStarts[] = {
    "Userinfo: ",
    "ClientUserinfoChanged: ",
    "ClientConnect: ",
    "ClientBegin: ",
    "write session data client ",
    "Vexa-bot: VKR compatibility weapon categories enabled",
    "0 teams with 0 entities\n",
    // chat records for the log; the chat line itself follows them
    "say: ",
    "sayteam: ",
    "sayteamnl: ",
};

// the server lines a client line may repeat: the chat arrives with the next snapshot
const size_t kRecentServerLines = 64;

size_t longestStart()
{
    size_t longest = 0;
    for (const char* start : kLogOnlyStarts)
        longest = std::max(longest, std::char_traits<char>::length(start));
    return longest;
}
} // namespace

HostConsoleView::~HostConsoleView()
{
    if (log_)
        std::fclose(log_);
}

bool HostConsoleView::openLog(const std::string& path)
{
    std::string problem;
    log_ = HostOpenRegularFile(path, "wb", problem);
    return log_ != nullptr;
}

bool HostConsoleView::logOnly(const std::string& line)
{
    for (const char* start : kLogOnlyStarts)
        if (line.compare(0, std::char_traits<char>::length(start), start) == 0)
            return true;
    return false;
}

std::string HostConsoleView::take(const std::string& text)
{
    if (log_)
    {
        std::fwrite(text.data(), 1, text.size(), log_);
        std::fflush(log_);
    }
    std::string shown;
    for (char c : text)
    {
        if (lineStart_)
        {
            // a line is judged once its start is long enough to tell, or it ends
            head_ += c;
            // The longest start has 53 characters, so a line is held back until it has that many
            // or ends: "say: hi" is judged at its newline.
            if (c != '\n' && head_.size() < longestStart())
                continue;
            lineStart_ = false;
            hiding_ = logOnly(head_);
            if (!hiding_)
                shown += head_;
            head_.clear();
        }
        else if (!hiding_)
            shown += c;
        if (c == '\n')
        {
            lineStart_ = true;
            hiding_ = false;
        }
    }
    return shown;
}

std::string HostConsoleView::finish()
{
    // Once a line is judged its text has gone out already, so something is left only while
    // lineStart_ still holds.
    std::string rest = lineStart_ && !logOnly(head_) ? head_ : std::string();
    head_.clear();
    lineStart_ = true;
    hiding_ = false;
    return rest;
}

void HostSharedTerminal::serverShown(const std::string& text)
{
    for (char c : text)
    {
        if (c != '\n')
        {
            serverLine_ += c;
            continue;
        }
        recent_.push_back(serverLine_);
        serverLine_.clear();
        if (recent_.size() > kRecentServerLines)
            recent_.pop_front();
    }
}

std::string HostSharedTerminal::clientText(const std::string& text)
{
    std::string shown;
    for (char c : text)
    {
        if (c != '\n')
        {
            clientLine_ += c;
            continue;
        }
        // Empty lines are shown without a search, so a blank server line does not swallow one.
        auto same = clientLine_.empty() ? recent_.end()
                                        : std::find(recent_.begin(), recent_.end(), clientLine_);
        // One server line cancels one client line: a text the server showed once and the client
        // prints twice appears a second time.
        if (same != recent_.end())
            recent_.erase(same);
        else
            shown += clientLine_ + "\n";
        clientLine_.clear();
    }
    return shown;
}

std::string HostSharedTerminal::clientRest()
{
    std::string rest;
    rest.swap(clientLine_);
    return rest;
}
