// A dedicated run's summary (see host_match_summary.h).
#include "host_match_summary.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Characters past this length are cut off, but the line is still kept and read.
const size_t kMaxLine = 4096;
const size_t kBestPlayers = 3;
// the module's log numbers of the world and of no one as a killer
const int kFirstNonClient = 64;

bool startsWith(const std::string& text, const char* head)
{
    return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// "red:2  blue:-1" as the teams' names read it
std::string teamScores(const std::string& text)
{
    // A blank in the format matches a run of blanks, so "red:2  blue:-1" gives "Terrorists 2,
    // Specops -1". A text of another shape is returned as it came.
    int red = 0, blue = 0;
    if (std::sscanf(text.c_str(), "red:%d blue:%d", &red, &blue) != 2)
        return text;
    return "Terrorists " + std::to_string(red) + ", Specops " + std::to_string(blue);
}

std::string winnerText(int winner)
{
    return winner == 0 ? "Terrorists won" : winner == 1 ? "Specops won" : "No winner";
}
} // namespace

// whole lines of the text, without their control characters; the rest waits in `partial`
void HostMatchSummary::gather(const std::string& text, std::string& partial,
                              std::vector<std::string>& lines)
{
    for (char c : text)
    {
        if (c == '\n')
        {
            lines.push_back(partial);
            partial.clear();
        }
        else if ((unsigned char)c >= ' ' && c != 127 && partial.size() < kMaxLine)
            partial += c;
    }
}

void HostMatchSummary::feed(const std::string& text)
{
    std::vector<std::string> lines;
    gather(text, partial_, lines);
    for (const std::string& each : lines)
        line(each);
}

void HostMatchSummary::feedLog(const std::string& text)
{
    std::vector<std::string> lines;
    gather(text, logPartial_, lines);
    for (const std::string& record : lines)
    {
        // %n is not counted in sscanf's result, so 2 means both times were read. For "12:05 Kill:
        // ..." used becomes 6 and line gets "Kill: ..."; a record without a level time is skipped.
        int used = 0;
        unsigned minutes = 0, seconds = 0;
        if (std::sscanf(record.c_str(), "%u:%2u %n", &minutes, &seconds, &used) == 2 && used > 0)
            line(record.substr((size_t)used));
    }
}

void HostMatchSummary::setWinnerReader(int (*read)(void* ctx), void* ctx)
{
    // Both are kept and used on later lines, so ctx has to stay valid for as long as text is fed.
    readWinner_ = read;
    winnerCtx_ = ctx;
}

void HostMatchSummary::line(const std::string& text)
{
    // The winner is read before the line itself is looked at, so the shutdown line still takes a
    // last reading and closes the round after it.
    if (roundOpen_ && readWinner_)
        rounds_.back().winner = readWinner_(winnerCtx_);
    if (startsWith(text, "==== ShutdownGame ====") || startsWith(text, "------ level "))
        roundOpen_ = false;
    if (startsWith(text, "------ level "))
    {
        // The head is 13 characters long: "------ level dm1: 40 entities" gives "dm1". Without a
        // colon the rest of the line is the name.
        size_t end = text.find(':', 13);
        levels_.push_back(text.substr(13, end == std::string::npos ? end : end - 13));
    }
    else if (startsWith(text, "Exit: "))
    {
        // A round that ends before a level line was seen gets "?" as its level. Its team scores
        // stay empty until the first "red:" line, and later ones do not replace them.
        rounds_.push_back(Round{levels_.empty() ? "?" : levels_.back(), text.substr(6), "",
                                readWinner_ ? readWinner_(winnerCtx_) : -1});
        roundOpen_ = true;
    }
    else if (startsWith(text, "red:") && !rounds_.empty() && rounds_.back().teamScores.empty())
        rounds_.back().teamScores = teamScores(text);
    else if (startsWith(text, "Kill: "))
        kill(text);
}

HostMatchSummary::Player& HostMatchSummary::player(int clientNum, const std::string& name)
{
    // A number seen for the first time gets a new record; a later non-empty name replaces the old
    // one, so the report shows the last name.
    Player& p = players_[clientNum];
    if (!name.empty())
        p.name = name;
    return p;
}

// "Kill: <killer> <victim> <means>: <killer name> killed <victim name> by ..."
void HostMatchSummary::kill(const std::string& text)
{
    int killer = -1, victim = -1, means = 0, used = 0;
    // used stays 0 when the text after the third number does not match, which marks a record cut
    // short.
    if (std::sscanf(text.c_str(), "Kill: %d %d %d: %n", &killer, &victim, &means, &used) != 3 ||
        used <= 0 || victim < 0 || victim >= kFirstNonClient)
        return;
    std::string names = text.substr((size_t)used);
    // The first " killed " and the last " by " bound the victim: in "Fox killed Elk by ..." they
    // are at 3 and 14, so the name is the 3 characters from 11.
    size_t killed = names.find(" killed ");
    size_t by = names.rfind(" by ");
    if (killed == std::string::npos || by == std::string::npos || by < killed)
        return;
    // The victim's death counts for suicides and for the world's kills too; the killer's count
    // needs another client's number.
    player(victim, names.substr(killed + 8, by - killed - 8)).deaths++;
    if (killer >= 0 && killer < kFirstNonClient && killer != victim)
        player(killer, names.substr(0, killed)).kills++;
}

std::string HostMatchSummary::report(const std::vector<std::string>& faults) const
{
    std::string out = "---- match summary ----\n";
    std::string levels;
    for (const std::string& level : levels_)
        levels += (levels.empty() ? "" : ", ") + level;
    out += "levels: " + std::to_string(levels_.size()) +
           (levels.empty() ? "" : " (" + levels + ")") + "\n";
    out += "rounds finished: " + std::to_string(rounds_.size()) + "\n";
    for (size_t i = 0; i < rounds_.size(); i++)
        out += "  " + std::to_string(i + 1) + ". " + rounds_[i].level + ": " + rounds_[i].ending +
               " " + winnerText(rounds_[i].winner) +
               (rounds_[i].teamScores.empty() ? "" : " (scores: " + rounds_[i].teamScores + ")") +
               "\n";
    std::vector<Player> best;
    for (const auto& entry : players_)
        if (entry.second.kills > 0)
            best.push_back(entry.second);
    // Equal kills are ordered by fewer deaths, and stable_sort leaves full ties in client number
    // order, which is the map's order.
    std::stable_sort(best.begin(), best.end(),
                     [](const Player& a, const Player& b)
                     { return a.kills != b.kills ? a.kills > b.kills : a.deaths < b.deaths; });
    if (best.size() > kBestPlayers)
        best.resize(kBestPlayers);
    std::string names;
    for (const Player& p : best)
        names += (names.empty() ? "" : ", ") + p.name + " " + std::to_string(p.kills) + "/" +
                 std::to_string(p.deaths);
    out += "best players (kills/deaths): " + (names.empty() ? std::string("none") : names) + "\n";
    out += "faults: " + std::to_string(faults.size()) + "\n";
    for (const std::string& fault : faults)
        out += "  " + fault + "\n";
    return out;
}
