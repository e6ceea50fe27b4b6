/*
 * Answers the client module's numbered system calls so that a test can inspect what the module
 * asked to draw or play. Constructing an FxHost publishes it in g_fxHost and gives fxSyscall to
 * the module; after that, each call unpacks its arguments and works on the current host. Traces
 * and contents queries are answered from a small brush world, while scene and sound requests are
 * appended to lists as plain records. The pointer is shared by all calls, so an FxHost must be
 * alive whenever the module runs. Tests can empty the lists with clearScene without losing the
 * registered handles.
 */
#include "effects_host.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "host_world.h"

extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t num, ...));

// The system call carries no user pointer, so the host is found here. The most recently
// constructed FxHost takes the calls, and destroying one sets this to null.
FxHost* g_fxHost = nullptr;

namespace
{

float argFloat(intptr_t a)
{
    // Floats travel as raw bits in integer slots, so the low 32 bits are copied and not converted:
    // 0x3f800000 becomes 1.0.
    int32_t bits = (int32_t)a;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// the corners of the asked quad as the only fragment(s): enough to exercise the mark pool
int answerMarkFragments(const intptr_t* a)
{
    FxHost& h = *g_fxHost;
    // Misses are counted too. With answersBeforeHit at 2, the first two calls return 0 and the
    // third is the first to give fragments.
    h.markCalls++;
    h.markFirstArgs.push_back((int)a[0]);
    if (h.markCalls <= h.markAnswer.answersBeforeHit)
        return 0;
    const float(*corners)[3] = (const float(*)[3])a[1];
    float* points = (float*)a[4];
    markFragment_t* fragments = (markFragment_t*)a[6];
    // This may be negative: its size sets the layout and its sign is passed on in numPoints. For
    // -4, the second fragment starts at point 4, and four points are written for each while
    // numPoints stays -4.
    int n = h.markAnswer.pointsPerFragment;
    int count = h.markAnswer.fragments;
    for (int f = 0; f < count; f++)
    {
        fragments[f].firstPoint = f * (n < 0 ? -n : n);
        fragments[f].numPoints = n;
        for (int k = 0; k < (n < 0 ? -n : n); k++)
        {
            // Each point takes five floats, a position and two fixed values. Corners repeat after
            // four, so a six-point fragment uses corners 0 and 1 twice.
            float* p = points + 5 * (fragments[f].firstPoint + k);
            std::memcpy(p, corners[k % 4], 3 * sizeof(float));
            p[3] = 0.25f;
            p[4] = 0.75f;
        }
    }
    return count;
}

intptr_t fxSyscall(intptr_t num, ...)
{
    // the arguments up to the terminator the module ends every call with
    intptr_t a[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < 12; i++)
    {
        intptr_t v = va_arg(ap, intptr_t);
        if (v == CG_SYSCALL_TERMINATOR)
            break;
        a[i] = v;
    }
    // The list is closed before the switch because the cases return directly and CG_ERROR leaves
    // by an exception.
    va_end(ap);
    FxHost& h = *g_fxHost;
    switch (num)
    {
    case CG_PRINT:
        h.prints.push_back((const char*)a[0]);
        return 0;
    case CG_ERROR:
        // Throwing keeps control from returning to the module code that raised the error; the test
        // can catch it.
        throw std::runtime_error((const char*)a[0]);
    case CG_CVAR_VARIABLESTRINGBUFFER:
        ((char*)a[1])[0] = 0;
        return 0;
    case CG_R_REGISTERSHADER:
    case CG_R_REGISTERSHADERNOMIP:
        return h.shader((const char*)a[0]);
    // Sounds and models share one handle table with shaders, so the same name gives the same
    // handle whatever its kind.
    case CG_S_REGISTERSOUND:
    case CG_R_REGISTERMODEL:
        return h.shader((const char*)a[0]);
    case CG_CM_BOXTRACE:
    {
        static const float zero[3] = {0, 0, 0};
        const float* start = (const float*)a[1];
        const float* end = (const float*)a[2];
        // Null bounds turn the box trace into a point trace.
        const float* mins = a[3] ? (const float*)a[3] : zero;
        const float* maxs = a[4] ? (const float*)a[4] : zero;
        HostTraceResult tr;
        h.world.traceModel(0, zero, start, end, mins, maxs, (int)a[6], tr);
        for (int i = 0; i < 3; i++)
            tr.endpos[i] = start[i] + tr.fraction * (end[i] - start[i]);
        if (tr.fraction < 1)
            tr.entityNum = ENTITYNUM_WORLD;
        HostFillTrace((trace_t*)a[0], tr);
        return 0;
    }
    case CG_CM_POINTCONTENTS:
    {
        static const float zero[3] = {0, 0, 0};
        return h.world.pointContents(0, zero, (const float*)a[0]);
    }
    case CG_CM_MARKFRAGMENTS:
        return answerMarkFragments(a);
    case CG_R_ADDREFENTITYTOSCENE:
        h.entities.push_back(*(const refEntity_t*)a[0]);
        return 0;
    case CG_R_ADDPOLYTOSCENE:
    case CG_R_ADDPOLYSTOSCENE:
    {
        FxPoly p;
        p.shader = (int)a[0];
        p.vertsPerPoly = (int)a[1];
        // The single-poly call has no count argument, so its count is fixed at 1.
        p.numPolys = num == CG_R_ADDPOLYTOSCENE ? 1 : (int)a[3];
        const polyVert_t* v = (const polyVert_t*)a[2];
        // Vertices are copied, since the pointer belongs to the caller. Three polys of four
        // vertices store twelve; with keepVerts off only the counts are kept.
        if (h.keepVerts)
            p.verts.assign(v, v + p.vertsPerPoly * p.numPolys);
        h.polys.push_back(p);
        return 0;
    }
    case CG_R_ADDPOLYBUFFERTOSCENE:
    {
        const polyBuffer_t* pb = (const polyBuffer_t*)a[0];
        h.buffers.push_back({pb->shader, pb->numVerts, pb->numIndicies});
        return 0;
    }
    case CG_R_ADDLIGHTTOSCENE:
    {
        const float* o = (const float*)a[0];
        h.lights.push_back({{o[0], o[1], o[2]},
                            argFloat(a[1]),
                            argFloat(a[2]),
                            argFloat(a[3]),
                            argFloat(a[4]),
                            argFloat(a[5])});
        return 0;
    }
    case CG_R_ADDCORONATOSCENE:
    {
        const float* o = (const float*)a[0];
        // The last two arguments are plain integers, unlike the four before them, which hold float
        // bits.
        h.coronas.push_back({{o[0], o[1], o[2]},
                             argFloat(a[1]),
                             argFloat(a[2]),
                             argFloat(a[3]),
                             argFloat(a[4]),
                             (int)a[5],
                             (int)a[6]});
        return 0;
    }
    case CG_R_PROJECTDECAL:
    {
        // Point and projection stay zero when the module passes null for them.
        FxDecal d = {(int)a[0], (int)a[1], (int)a[5], (int)a[6], {0, 0, 0, 0}, {0, 0, 0}};
        if (a[3])
            std::memcpy(d.projection, (const float*)a[3], sizeof(d.projection));
        if (a[2])
            std::memcpy(d.point, (const float*)a[2], sizeof(d.point));
        h.decals.push_back(d);
        return 0;
    }
    case CG_S_ADDLOOPINGSOUND:
    {
        // The handle is stored both in a bare list and in the fuller record with its origin.
        h.loopingSounds.push_back((int)a[3]);
        const float* o = (const float*)a[0];
        h.loops.push_back({{o[0], o[1], o[2]}, (int)a[3], (int)a[4]});
        return 0;
    }
    case CG_S_STARTSOUND:
    {
        const float* o = (const float*)a[0];
        // A null origin is recorded as 0, 0, 0.
        h.sounds.push_back({{o ? o[0] : 0, o ? o[1] : 0, o ? o[2] : 0},
                            (int)a[1],
                            (int)a[2],
                            (int)a[3],
                            (int)a[4]});
        return 0;
    }
    case CG_R_LERPTAG:
    {
        // With answerTags off the call returns 0 and leaves the orientation untouched. With it on,
        // an unknown name or a nonzero fourth argument gives -1.
        if (!h.answerTags)
            return 0;
        auto it = h.tags.find((const char*)a[2]);
        if (it == h.tags.end() || a[3] != 0)
            return -1;
        *(orientation_t*)a[0] = it->second;
        return 0;
    }
    case CG_S_STARTSOUNDEX:
    {
        const float* o = (const float*)a[0];
        FxSound sound = {
            {o ? o[0] : 0, o ? o[1] : 0, o ? o[2] : 0}, (int)a[1], (int)a[2], (int)a[3], (int)a[5]};
        // Argument 4 holds the flags here, so the record's last value above comes from argument 5,
        // not 4 as in the plain call.
        sound.flags = (int)a[4];
        h.soundsEx.push_back(sound);
        return 0;
    }
    case CG_R_SETCOLOR:
    {
        const float* c = (const float*)a[0];
        // The colour stays in force until the next such call, and null resets it to all ones. Each
        // fill copies the colour current when it is drawn.
        for (int i = 0; i < 4; i++)
            h.drawColor[i] = c ? c[i] : 1.0f;
        return 0;
    }
    case CG_R_DRAWSTRETCHPIC:
        h.fills.push_back({argFloat(a[0]),
                           argFloat(a[1]),
                           argFloat(a[2]),
                           argFloat(a[3]),
                           {h.drawColor[0], h.drawColor[1], h.drawColor[2], h.drawColor[3]}});
        return 0;
    // Calls without a case are accepted with 0 and leave no record.
    default:
        return 0;
    }
}

} // namespace

FxHost::FxHost()
{
    // The pointer is set before the module receives the callback, because fxSyscall dereferences
    // it on every call.
    g_fxHost = this;
    dllEntry(fxSyscall);
    // a floor under z = 0 and a wall whose face is the plane x = 140
    const float floorMins[3] = {-2048, -2048, -64}, floorMaxs[3] = {2048, 2048, 0};
    const float wallMins[3] = {140, -2048, 0}, wallMaxs[3] = {172, 2048, 512};
    world.brushes().push_back(HostBoxBrush(floorMins, floorMaxs, 1));
    world.brushes().push_back(HostBoxBrush(wallMins, wallMaxs, 1));
    // Traces and contents queries ask for model 0, so this must be the first model added. It spans
    // both brushes, and its bounds enclose them.
    HostModel model;
    model.firstBrush = 0;
    model.numBrushes = 2;
    for (int i = 0; i < 3; i++)
    {
        model.mins[i] = -2048;
        model.maxs[i] = 2048;
    }
    world.models().push_back(model);
}

FxHost::~FxHost()
{
    g_fxHost = nullptr;
}

// Prints, mark counters, handles and the draw colour survive this; only the recorded requests go.
void FxHost::clearScene()
{
    entities.clear();
    polys.clear();
    buffers.clear();
    lights.clear();
    coronas.clear();
    decals.clear();
    loopingSounds.clear();
    loops.clear();
    sounds.clear();
    soundsEx.clear();
    fills.clear();
}

int FxHost::shader(const std::string& name)
{
    auto it = shaders.find(name);
    if (it != shaders.end())
        return it->second;
    shaderNames.push_back(name);
    // Taking the size after the push makes the first handle 1, so 0 is never given out.
    int handle = (int)shaderNames.size();
    shaders[name] = handle;
    return handle;
}

std::string FxHost::shaderName(int handle) const
{
    // Handles start at 1, hence the shift by one; anything outside the table gives an empty name.
    return handle >= 1 && handle <= (int)shaderNames.size() ? shaderNames[handle - 1] : "";
}

int FxHost::polyCount() const
{
    int n = 0;
    // This adds up polys, not calls: one batch of three counts as 3. Poly buffers are not
    // included.
    for (const FxPoly& p : polys)
        n += p.numPolys;
    return n;
}
