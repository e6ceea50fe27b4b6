// Brush geometry of the stand-in collision world: convex brushes as sets of planes,
// inline models as runs of brushes, and the swept-box trace against them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

typedef float hvec3_t[3];

enum
{
    HOST_CONTENTS_SOLID = 0x1,
    HOST_CONTENTS_BODY = 0x2000000,
};

struct HostPlane
{
    hvec3_t normal = {0, 0, 0};
    float dist = 0;
    int surfaceFlags = 0;
    bool bevel = false; // added for box traces, not written in the map
};

struct HostBrush
{
    std::vector<HostPlane> planes;
    int contents = 0;
    hvec3_t mins = {0, 0, 0};
    hvec3_t maxs = {0, 0, 0};
    // six planes of the brush are the faces of its bounds (as finished): a trace that keeps
    // clear of the bounds grown by the box cannot meet it
    bool boxBounded = false;
};

// model 0 is the world, n > 0 the inline model "*n"
struct HostModel
{
    int firstBrush = 0;
    int numBrushes = 0;
    hvec3_t mins = {0, 0, 0};
    hvec3_t maxs = {0, 0, 0};
};

struct HostTraceResult
{
    bool allsolid = false;
    bool startsolid = false;
    float fraction = 1.0f;
    hvec3_t endpos = {0, 0, 0};
    HostPlane plane;
    int surfaceFlags = 0;
    int contents = 0;
    int entityNum = 1023;
};

// Checks a brush written as planes and fills its bounds and bevels. Planes flagged
// `optional` may turn out redundant (the faces of a box that a cut removes); any other plane
// must bound a face, else the brush is not convex as written. Returns an empty string or
// the problem.
std::string HostFinishBrush(HostBrush& brush, const std::vector<bool>& optional);

class HostSweepTest;

// Brushes and models of one loaded map.
class HostBrushWorld
{
  public:
    void clear()
    {
        brushes_.clear();
        models_.clear();
        indexed_ = false;
    }
    // Open to change: the index is dropped until index() is called again.
    std::vector<HostBrush>& brushes()
    {
        indexed_ = false;
        return brushes_;
    }
    const std::vector<HostBrush>& brushes() const { return brushes_; }
    int numBrushes() const { return (int)brushes_.size(); }
    std::vector<HostModel>& models() { return models_; }
    const std::vector<HostModel>& models() const { return models_; }
    int numModels() const { return (int)models_.size(); }

    // Sweeps the box from start to end through the model placed at `origin` (translation
    // only) and keeps the result when it is closer than what `tr` holds.
    // `sweep`, when given, is the sweep test of start and end less the origin.
    void traceModel(int model, const float* origin, const float* start, const float* end,
                    const float* mins, const float* maxs, int contentMask, HostTraceResult& tr,
                    const HostSweepTest* sweep = nullptr) const;
    // The same with every brush the trace's bounds meet traced in full: what the quick path,
    // which skips the brushes the trace surely keeps clear of, is checked against.
    void traceModelFull(int model, const float* origin, const float* start, const float* end,
                        const float* mins, const float* maxs, int contentMask,
                        HostTraceResult& tr) const;
    int pointContents(int model, const float* origin, const float* point) const;
    // Keeps the brushes' bounds and contents side by side, for traces to test four brushes at
    // a time; call once the brushes are in place.
    void index();

  private:
    // The brushes of [first, last) whose bounds meet the box, one bit a brush from `first` in
    // `bits` (room for kMeetChunk); a bound that is no number rules nothing out.
    void meetingBrushes(int first, int last, const float* lo, const float* hi,
                        uint64_t* bits) const;
    // the same eight at a time, where the processor has the wide registers
    void meetingBrushesEight(int first, int last, const float* lo, const float* hi,
                             uint64_t* bits) const;
    static const int kMeetChunk = 512;
    // room past the last brush in the index for a last group of eight
    static const int kIndexRoom = 8;
    void traceBrushes(bool quick, int model, const float* origin, const float* start,
                      const float* end, const float* mins, const float* maxs, int contentMask,
                      HostTraceResult& tr, const HostSweepTest* given) const;

    std::vector<HostBrush> brushes_;
    std::vector<HostModel> models_;
    // brush by brush, with room for a last group of eight
    bool indexed_ = false;
    std::vector<float> indexMin_[3], indexMax_[3];
    std::vector<int> indexContents_;
    // the brush is a box on the axes, traced plane by plane on each plane's one axis
    std::vector<char> indexAxialBox_;
};

// std::fmin and std::fmax, the ordered cases worked out inline and the rest left to the
// library; of two zeros either may come back, as with the library.
inline float HostFmin(float x, float y)
{
    return x <= y ? x : x > y ? y : std::fmin(x, y);
}
inline float HostFmax(float x, float y)
{
    return x >= y ? x : x < y ? y : std::fmax(x, y);
}

// Whether the part of a segment from its start up to `limit` (a fraction of it) surely
// passes outside a box, grown by a margin beyond a trace's surface epsilon and its rounding:
// a trace of anything inside the box then neither starts in it nor enters it before `limit`.
// True only when proven; never for a box turned inside out or a value that is no number.
// The segment's reach, margin and steps are worked out once for many boxes.
class HostSweepTest
{
  public:
    HostSweepTest(const float* start, const float* end)
    {
        float reach = 0;
        for (int i = 0; i < 3; i++)
        {
            const float a = std::fabs(start[i]), b = std::fabs(end[i]);
            reach = a > reach ? a : reach;
            reach = b > reach ? b : reach;
            start_[i] = start[i];
            step_[i] = end[i] - start[i];
            // a product with the inverse lies within an ulp or two of the quotient: far inside
            // the margin
            inverse_[i] = step_[i] == 0 ? 0 : 1.0f / step_[i];
        }
        margin_ = 1.0f + reach * 1e-4f;
        // a start or end that is no number (or infinite) proves nothing
        usable_ = margin_ < 1e30f;
        for (int i = 0; i < 3; i++)
            usable_ = usable_ && std::fabs(start[i]) < 1e30f && std::fabs(end[i]) < 1e30f;
    }

    bool surelyMisses(float limit, const float* bmin, const float* bmax) const
    {
        if (!usable_ || !(limit >= 0 && limit <= 1))
            return false;
        // a box turned inside out, or no number on some axis: the trace's planes decide
        for (int i = 0; i < 3; i++)
            if (!(bmin[i] - margin_ <= bmax[i] + margin_))
                return false;
        float enter = 0, leave = limit;
        for (int i = 0; i < 3; i++)
        {
            const float lo = bmin[i] - margin_, hi = bmax[i] + margin_;
            if (step_[i] == 0)
            {
                if (start_[i] < lo || start_[i] > hi)
                    return true;
                continue;
            }
            float t1 = (lo - start_[i]) * inverse_[i], t2 = (hi - start_[i]) * inverse_[i];
            if (t1 > t2)
            {
                const float t = t1;
                t1 = t2;
                t2 = t;
            }
            if (t1 > enter)
                enter = t1;
            if (t2 < leave)
                leave = t2;
            if (enter > leave)
                return true;
        }
        return false;
    }

  private:
    float start_[3], step_[3], inverse_[3];
    float margin_;
    bool usable_;
};

// Trace of one brush in model space; exposed for the trace tests.
void HostTraceBrush(const HostBrush& brush, const float* start, const float* end, const float* mins,
                    const float* maxs, HostTraceResult& tr);

// The same over a bare run of planes (a box traced without building a brush).
void HostTracePlanes(const HostPlane* planes, int numPlanes, int contents, const float* start,
                     const float* end, const float* mins, const float* maxs, HostTraceResult& tr);

// The same over the six planes of a box (HostBoxPlanes), without building them.
void HostTraceBox(const float* boxMins, const float* boxMaxs, int contents, const float* start,
                  const float* end, const float* mins, const float* maxs, HostTraceResult& tr);

// The six axial planes of a box, in the order of its brush.
void HostBoxPlanes(const float* mins, const float* maxs, HostPlane planes[6]);

// A box brush from bounds (six axial planes), already finished.
HostBrush HostBoxBrush(const float* mins, const float* maxs, int contents);
