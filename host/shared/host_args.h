// Splitting a command line into arguments the way the console does: blanks separate,
// double quotes group, "//" starts a comment that runs to the end of the text.
#pragma once

#include <string>
#include <vector>

class HostArgs
{
  public:
    HostArgs() = default;
    explicit HostArgs(const std::string& text) { tokenize(text); }

    void tokenize(const std::string& text);
    void clear() { argv_.clear(); }
    int argc() const { return (int)argv_.size(); }
    // An index out of range reads as the empty string, as the module expects.
    const std::string& argv(int n) const;
    // Arguments from n on, joined by single blanks.
    std::string argsFrom(int n) const;

  private:
    std::vector<std::string> argv_;
};

// Splits a buffer into single commands at ';' and line ends outside quotes; a "//" outside
// quotes ends the command, and the comment after it runs to the line end.
// Returns false when nothing is left; the command text goes to `command`.
bool HostNextCommand(std::string& buffer, std::string& command);
