// What a console shows of a printed text: the colour codes ("^1", "^7" ...) and the markers
// a module puts in front of its prints ("[skipnotify]", "[cgnotify]": whether the text also
// goes to the notify lines) or around words ("[lon]", "[lof]": translation on and off) are
// the console's to read, not to show.
#pragma once

#include <string>

std::string HostConsoleShown(const std::string& text);

// Text from outside (names, paths, module text) without its control characters, dropped or
// shown as '?' where their place matters.
std::string HostWithoutControls(const std::string& text);
std::string HostControlsMarked(const std::string& text);
