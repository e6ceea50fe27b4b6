// The player's saved settings in the stand-in menu host, kept as an engine keeps them:
// "profiles/defaultprofile.dat" names the profile started with, and the settings file of the
// profile in use ("profiles/<profile>/ndconfig.cfg", "ndconfig.cfg" without one) holds the
// key bindings and the archived cvars. Read at start, written at quit and by "writeconfig".
#pragma once

#include <string>
#include <vector>

class HostArgs;
class HostMenu;

// The settings file of the profile in `cl_profile`; "ndconfig.cfg" without a usable one.
std::string HostMenuSettingsPath(HostMenu& host);

// The profile of "profiles/defaultprofile.dat" becomes the one in use, then its settings
// file runs. Returns the commands of the file that are not settings (not run).
std::vector<std::string> HostMenuLoadSettings(HostMenu& host);

// Runs the settings commands of a settings file; returns its other commands (not run).
std::vector<std::string> HostMenuRunSettingsFile(HostMenu& host, const std::string& path);

// When `cl_profile` no longer names the profile whose settings are in hand (`loaded`), as an
// engine switching profiles does: the settings in hand are written to the left profile's
// file (while that profile still exists), then the chosen profile's settings file, when it
// has one, is run; `loaded` becomes the chosen profile. False when nothing changed.
bool HostMenuFollowProfile(HostMenu& host, std::string& loaded);

// Writes the key bindings and archived cvars to `path` in the write folder; false (and the
// file as it was) when it cannot be written.
bool HostMenuWriteSettings(HostMenu& host, const std::string& path);

// Runs a settings command: set, seta, bind, unbind, unbindall, writeconfig. False when the
// command is none of them.
bool HostMenuSettingsCommand(HostMenu& host, const HostArgs& args);
