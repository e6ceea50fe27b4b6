// What a console shows of a printed text: the colour codes ("^1", "^7" ...) and the markers
// a module puts in front of its prints ("[skipnotify]", "[cgnotify]": whether the text also
// goes to the notify lines) or around words ("[lon]", "[lof]": translation on and off) are
// the console's to read, not to show.
#pragma once

#include <string>

std::string HostConsoleShown(const std::string& text);
