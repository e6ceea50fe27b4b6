// A recording host for the client effects: it answers the client module's calls with a box
// world (a floor and a wall) and keeps every scene call of the frame: entities, polygons with
// their vertices, polygon buffers with their counts, lights, coronas, decals and looping
// sounds. Shaders get handles in order of registration, so a test can ask for one by name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cg_effects.h"
#include "host_geometry.h"

struct FxPoly
{
    int shader;
    int vertsPerPoly;
    int numPolys;
    std::vector<polyVert_t> verts;
};

struct FxPolyBuffer
{
    int shader;
    int numVerts;
    int numIndicies;
};

struct FxLight
{
    float origin[3];
    float radius, intensity, r, g, b;
};

struct FxCorona
{
    float origin[3];
    float r, g, b, scale;
    int id;
    int visible;
};

struct FxDecal
{
    int shader;
    int numPoints;
    int lifeTime;
    int fadeTime;
    float projection[4];
    float point[3];
};

struct FxSound
{
    float origin[3];
    int entity, channel, sfx, volume;
    int flags = 0; // sounds started with flags
};

struct FxLoop
{
    float origin[3];
    int sfx, volume;
};

struct FxFill
{
    float x, y, w, h;
    float color[4];
};

struct FxMarkAnswer
{
    int fragments = 1; // fragments per answer
    int pointsPerFragment = 4;
    int answersBeforeHit = 0; // calls answered with no fragment first
};

class FxHost
{
  public:
    FxHost();
    ~FxHost();

    // scene of the current frame
    std::vector<refEntity_t> entities;
    std::vector<FxPoly> polys;
    std::vector<FxPolyBuffer> buffers;
    std::vector<FxLight> lights;
    std::vector<FxCorona> coronas;
    std::vector<FxDecal> decals;
    std::vector<int> loopingSounds; // sfx handles
    std::vector<FxLoop> loops;      // the same with place and volume
    std::vector<FxSound> sounds;    // one-shot sounds started
    std::vector<FxSound> soundsEx;  // one-shot sounds started with flags
    std::vector<FxFill> fills;      // stretched pictures with the colour set for them
    float drawColor[4] = {1, 1, 1, 1};
    std::vector<std::string> prints;
    int markCalls = 0;
    std::vector<int> markFirstArgs;
    FxMarkAnswer markAnswer;
    bool keepVerts = true; // false: polygons are counted, their vertices not copied
    // with answerTags set, tags are answered from `tags` (first occurrence only), others missing
    bool answerTags = false;
    std::map<std::string, orientation_t> tags;

    void clearScene();
    int shader(const std::string& name);
    std::string shaderName(int handle) const;
    int polyCount() const;

    HostBrushWorld world;
    std::map<std::string, int> shaders;
    std::vector<std::string> shaderNames;
};

extern FxHost* g_fxHost;
