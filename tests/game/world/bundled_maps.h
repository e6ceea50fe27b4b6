// The maps the data folder bundles, by name (each .map file), in name order.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> BundledMaps(const char* mapFolder);
