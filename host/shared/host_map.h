// Our plain-text map format (".map" files under "maps/"):
//
//   {                                   one entity; the first is the world
//     "classname" "worldspawn"          key/value pairs, both quoted
//     box ( -256 -256 -16 ) ( 256 256 0 ) contents solid surface 0
//     box ( 0 0 0 ) ( 64 64 64 ) face +z surface slick material 3
//     box ( 0 0 0 ) ( 128 64 64 ) cut ( -1 0 2 ) ( 0 0 0 )     a slope cut out of a box
//     brush contents water {            a convex brush given by its face planes:
//       plane ( 0 0 1 ) ( 0 0 32 )      outward normal, then a point on the plane
//       ...
//     }
//   }
//
// Attributes: "contents" and "surface" take flag names or numbers joined by '|';
// "material" puts a number 0..255 in the top byte of the surface flags; "face <+x|-x|+y|-y|+z|-z>"
// and "cut" and "plane" take their own surface and material after them. Entities other than
// the world that hold brushes become the inline models "*1", "*2" ... in file order and get
// their "model" key. "//" starts a comment.
#pragma once

#include <string>

#include "host_geometry.h"

struct HostMapData
{
    std::string name;
    std::string entityText; // "{ "key" "value" ... }" blocks for the module
    int numEntities = 0;
    HostBrushWorld world;
};

// Parses map text; on failure returns false and sets `error` to "file, line N: problem".
bool HostParseMap(const std::string& fileName, const std::string& text, HostMapData& out,
                  std::string& error);
