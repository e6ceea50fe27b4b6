// The client module's media records and command-map list as its start-up and the server's
// lists leave them, and its score headers drawn on demand, seen from a unit that may include
// the client's headers.
#pragma once

#include <string>
#include <vector>

// a media record by name, and the places of its handles that are still 0
struct MediaProbeRecord
{
    std::string name;
    std::vector<int> zeroSlots;
};
std::vector<MediaProbeRecord> MediaProbeZeroSlots(void);

enum MediaProbeKind
{
    kProbeSound,
    kProbeShader,
    kProbeModel,
};
// a handle of a kind, its number as text (or the name it should have)
struct MediaProbeHandle
{
    MediaProbeKind kind;
    std::string name;
};
// the rubble, glass and casing sounds, the primed mine, the flames, the smoke puff, the brass
// models, the command map's highlight and tank, and the promotion sounds, in that order
std::vector<MediaProbeHandle> MediaProbeEffectHandles(void);

// the layer count and the first entry of the command map's list
struct MediaProbeMapEntities
{
    int layers, count, type, data, x, y;
};
MediaProbeMapEntities MediaProbeCommandMap(void);

// the score displays' headers drawn now: the classic objectives header (the round line, or the
// banner in the intermission) and the modern board's standings
void MediaProbeDrawClassicScoreHeader(void);
void MediaProbeDrawModernScoreHeader(void);
// the client's current snapshot shows the intermission
bool MediaProbeClientInIntermission(void);
