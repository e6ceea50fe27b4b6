/*
 * Supplies lists of extreme numbers and finds or replaces the number words of a text, so that such
 * a value can be put in their place. The text functions share one path: words() splits the text
 * into start and length pairs, and isNumberWord() decides which of them are decimal numbers. The
 * lists are built on first use and returned by reference, so they stay valid for the rest of the
 * run.
 */
#include "host_extremes.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
bool isBlank(char c, bool infoWords = false)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || (infoWords && c == '\\');
}

// a decimal number as the modules' readers take one: sign, digits, a point, an exponent
bool isNumberWord(const std::string& text, size_t from, size_t length)
{
    // "-1e39", "5." and ".5" pass. "nan", "0x10" and "1e" do not, so a text filled with "nan" no
    // longer counts as numbers.
    size_t i = from, end = from + length;
    if (i < end && (text[i] == '-' || text[i] == '+'))
        i++;
    size_t digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9')
        i++, digits++;
    if (i < end && text[i] == '.')
    {
        i++;
        while (i < end && text[i] >= '0' && text[i] <= '9')
            i++, digits++;
    }
    // Digits on either side of the point count together, so a lone sign or point is refused.
    if (digits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E'))
    {
        i++;
        if (i < end && (text[i] == '-' || text[i] == '+'))
            i++;
        size_t exponent = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9')
            i++, exponent++;
        if (exponent == 0)
            return false;
    }
    // Anything left over, as in "12abc", makes the word no number.
    return i == end;
}

std::vector<std::pair<size_t, size_t>> words(const std::string& text, bool infoWords = false)
{
    std::vector<std::pair<size_t, size_t>> out;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && isBlank(text[i], infoWords))
            i++;
        size_t start = i;
        while (i < text.size() && !isBlank(text[i], infoWords))
            i++;
        // Trailing blanks leave start at the end of the text and add no word.
        if (i > start)
            out.push_back({start, i - start});
    }
    return out;
}
} // namespace

const std::vector<std::string>& HostExtremeTexts(bool all)
{
    // 1e39 is beyond the largest float, about 3.4e38, so it overflows when read as one.
    static const std::vector<std::string> every = {"-2147483648", "2147483647", "-3.4e38", "3.4e38",
                                                   "1e39",        "-1e39",      "nan"};
    static const std::vector<std::string> quick = {"-2147483648", "2147483647", "1e39"};
    return all ? every : quick;
}

const std::vector<int>& HostExtremeInts()
{
    static const std::vector<int> values = {INT_MIN, INT_MAX};
    return values;
}

const std::vector<float>& HostExtremeFloats(bool all)
{
    // The last two lie just outside the int range: 2147483648 is INT_MAX + 1, and -2147483904 is
    // the next float below INT_MIN, as floats there are 256 apart.
    static const std::vector<float> every = {-FLT_MAX, FLT_MAX,       -INFINITY,     INFINITY,
                                             NAN,      2147483648.0f, -2147483904.0f};
    static const std::vector<float> quick = {-FLT_MAX, FLT_MAX, NAN};
    return all ? every : quick;
}

std::string HostFloatText(float value)
{
    char text[64];
    // %g keeps six significant digits, so FLT_MAX prints as 3.40282e+38 and does not read back
    // exactly.
    std::snprintf(text, sizeof text, "%g", (double)value);
    return text;
}

bool HostTextIsNumbers(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> all = words(text);
    if (all.empty())
        return false;
    for (const auto& w : all)
        if (!isNumberWord(text, w.first, w.second))
            return false;
    return true;
}

// With infoWords, "\rate\25000" yields the pair (6, 5); without it the whole text is one word and
// no number.
std::vector<std::pair<size_t, size_t>> HostNumberWords(const std::string& text, bool infoWords)
{
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& w : words(text, infoWords))
        if (isNumberWord(text, w.first, w.second))
            out.push_back(w);
    return out;
}

std::string HostNumbersReplaced(const std::string& text, const std::string& value, bool infoWords)
{
    std::string out = text;
    std::vector<std::pair<size_t, size_t>> numbers = HostNumberWords(text, infoWords);
    // Goes from the last number to the first, since a replacement of another length would shift
    // the offsets after it. In "1 22 3" the words at 5, 2 and 0 are replaced in that order.
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
        out.replace(it->first, it->second, value);
    return out;
}
