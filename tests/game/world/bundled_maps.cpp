/*
 * Lists a folder's .map files by name without the extension; a folder that cannot be opened gives
 * an empty list.
 */
#include "bundled_maps.h"

#include <dirent.h>

#include <algorithm>

std::vector<std::string> BundledMaps(const char* mapFolder)
{
    std::vector<std::string> maps;
    if (DIR* dir = opendir(mapFolder))
    {
        while (dirent* e = readdir(dir))
        {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0)
                maps.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    // readdir returns entries in no set order.
    std::sort(maps.begin(), maps.end());
    return maps;
}
