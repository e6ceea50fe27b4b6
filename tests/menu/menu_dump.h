// A JSON dump of the parsed menus: names, rectangles, flags, item types, type-record
// fields and stored script text. Fields at their start value are left out, so a dump
// written by hand stays short.
#pragma once

#include <string>

std::string MenuTest_DumpMenus();
