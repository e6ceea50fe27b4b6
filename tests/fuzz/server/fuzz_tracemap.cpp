// A tracemap picture through the shared reader, then height queries over the map and past it.
#include "bg_tracemap.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(tracemap)
{
    fuzzServer::Input input;
    static const vec2_t mins = {-1024, 1024}, maxs = {1024, -1024};
    fuzzServer::run(
        [data, size]
        {
            if (!BG_ReadTraceMap(data, (int)size, mins, maxs))
                return;
            for (float x = -1500; x <= 1500; x += 250)
                for (float y = -1500; y <= 1500; y += 250)
                {
                    vec3_t at = {x, y, 0};
                    BG_GetSkyHeightAtPoint(at);
                    BG_GetSkyGroundHeightAtPoint(at);
                    BG_GetGroundHeightAtPoint(at);
                }
            BG_GetTracemapGroundFloor();
        });
    return 0;
}
