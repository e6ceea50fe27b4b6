/*
 * Prepares text for display: HostConsoleShown drops colour codes and markers, while the other two
 * handle control characters byte by byte and let bytes above 127 through.
 */
#include "host_console_text.h"

#include <cstring>

namespace
{
const char* const kLeadingMarkers[] = {"[skipnotify]", "[cgnotify]"};
const char* const kInnerMarkers[] = {"[lon]", "[lof]"};

bool markerAt(const std::string& text, size_t at, const char* marker)
{
    return text.compare(at, std::strlen(marker), marker) == 0;
}
} // namespace

std::string HostConsoleShown(const std::string& text)
{
    size_t i = 0;
    // Only one leading marker goes; a second one right behind it is shown.
    for (const char* marker : kLeadingMarkers)
        if (markerAt(text, 0, marker))
            i = std::strlen(marker);
    std::string out;
    out.reserve(text.size());
    for (; i < text.size(); i++)
    {
        // "^1ab" shows as "ab"; of "^^1" the first caret stays. A caret before a blank or at the
        // end is shown.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] != '^' &&
            (unsigned char)text[i + 1] > ' ')
        {
            i++;
            continue;
        }
        bool skipped = false;
        for (const char* marker : kInnerMarkers)
            if (text[i] == '[' && markerAt(text, i, marker))
            {
                // Stops on the marker's last character, as the loop's i++ steps past it.
                i += std::strlen(marker) - 1;
                skipped = true;
            }
        if (!skipped)
            out += text[i];
    }
    return out;
}

std::string HostWithoutControls(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= ' ' && c != 127)
            out += (char)c;
    return out;
}

std::string HostControlsMarked(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        out += c < ' ' || c == 127 ? '?' : (char)c;
    return out;
}
