// A short account of a dedicated run, gathered from the console lines the server showed: the
// levels played, each finished round with its ending, its winner and the team scores, the
// players with the most kills, and the host's faults. `make run` prints it at the end.
#pragma once

#include <map>
#include <string>
#include <vector>

class HostMatchSummary
{
  public:
    // Console text as it is printed; lines may arrive in pieces.
    void feed(const std::string& text);
    // Server log text as the module writes it: records of the same lines, each after its
    // level time ("12:05 Kill: ...").
    void feedLog(const std::string& text);
    // Reads the round winner the server holds now, as the players' debriefing shows it (0
    // Terrorists, 1 Specops, -1 none); a finished round takes it until its level shuts down.
    void setWinnerReader(int (*read)(void* ctx), void* ctx);
    // The summary, one item a line; `faults` are the host's own.
    std::string report(const std::vector<std::string>& faults) const;

  private:
    struct Round
    {
        std::string level;
        std::string ending; // the module's exit reason
        std::string teamScores;
        int winner = -1;
    };
    struct Player
    {
        std::string name;
        int kills = 0;
        int deaths = 0;
    };
    static void gather(const std::string& text, std::string& partial,
                       std::vector<std::string>& lines);
    void line(const std::string& text);
    void kill(const std::string& text);
    Player& player(int clientNum, const std::string& name);

    std::string partial_;
    std::string logPartial_;
    std::vector<std::string> levels_;
    std::vector<Round> rounds_;
    std::map<int, Player> players_; // by client number
    int (*readWinner_)(void* ctx) = nullptr;
    void* winnerCtx_ = nullptr;
    bool roundOpen_ = false; // the last round's level still runs: its winner may still be named
};
