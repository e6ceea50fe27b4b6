// A tiny collision world of convex brushes for the movement tests: swept-box
// traces and point contents, answered the way the host's collision calls are
// (entity 1022 for the world, 1023 when nothing was hit). Arithmetic is plain
// double precision so every ABI gets the same answers.
#pragma once

#include <vector>

#include "host_records.h"

namespace movetest
{

struct BrushPlane
{
    double normal[3];
    double dist;
};

struct Brush
{
    std::vector<BrushPlane> planes;
    int contents;
    int surfaceFlags; // of every face
};

class BrushWorld
{
  public:
    // an axis-aligned box
    void AddBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents,
                int surfaceFlags = 0);
    // a box whose top rises from z0 at x0 to z1 at x1 (a ramp up along +x)
    void AddRamp(float x0, float y0, float z0, float x1, float y1, float z1, int contents,
                 int surfaceFlags = 0);

    void Trace(trace_t* tr, const vec3_t start, const vec3_t mins, const vec3_t maxs,
               const vec3_t end, int contentMask) const;
    int PointContents(const vec3_t point) const;

    int traceCount = 0;

  private:
    void TraceBrush(const Brush& b, const double start[3], const double end[3],
                    const double mins[3], const double maxs[3], trace_t* tr) const;
    std::vector<Brush> brushes_;
};

// the world the pmove callbacks trace against
void SetActiveWorld(BrushWorld* world);
void WorldTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                const vec3_t end, int passEntityNum, int contentMask);
int WorldPointContents(const vec3_t point, int passEntityNum);

} // namespace movetest
