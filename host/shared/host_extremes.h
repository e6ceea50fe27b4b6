// The extreme values the host's runs put where a module reads a number: the ends of the int
// range and huge and non-finite floats, as text (cvars, map keys, scripts, commands) and as
// the words of the records the server sends.
#pragma once

#include <string>
#include <vector>

// Every value, or the few of the quick run.
const std::vector<std::string>& HostExtremeTexts(bool all);
const std::vector<int>& HostExtremeInts();
const std::vector<float>& HostExtremeFloats(bool all);
// The float's text as the runs print it ("nan", "inf", "3.4e+38").
std::string HostFloatText(float value);

// True when the text holds at least one word and every blank-separated word is a decimal
// number.
bool HostTextIsNumbers(const std::string& text);
// The text with every word that is a decimal number replaced by `value`; with `infoWords` a
// backslash separates words too (the values of an info string).
std::string HostNumbersReplaced(const std::string& text, const std::string& value,
                                bool infoWords = false);
// Where each word of the text that is a decimal number starts, and its length.
std::vector<std::pair<size_t, size_t>> HostNumberWords(const std::string& text,
                                                       bool infoWords = false);
