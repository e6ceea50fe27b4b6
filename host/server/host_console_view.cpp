#include "host_console_view.h"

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
    log_ = std::fopen(path.c_str(), "w");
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
    std::string rest = lineStart_ && !logOnly(head_) ? head_ : std::string();
    head_.clear();
    lineStart_ = true;
    hiding_ = false;
    return rest;
}
