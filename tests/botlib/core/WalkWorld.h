// A stand-in engine whose traces and point contents come from the stand-in
// host's brush world: floors, ledges, ramps, water and walls built per test.
#pragma once

#include "StandInEngine.h"
#include "ND_Game.h"

#include "host_geometry.h"

#include <cmath>

// Answers the library's traces and point-content queries from brush geometry that a test builds
// piece by piece. Box and Ramp put solids into one brush world, Body puts a single player's body
// into a second, and TraceLine merges the two by keeping the nearer hit. Both worlds use model 0
// alone, so the constructor creates it and every change of a brush list also updates that model's
// brush count. RestingHeight runs a long downward trace through the same path, and the bot class
// below lets a test set position and axes by hand.
class WorldEngine : public StandInEngine
{
  public:
    enum
    {
        ContentsPlayerClip = CONT_PLYRCLIP
    };

    WorldEngine()
    {
        // Model 0 has to exist in both worlds before anything else runs, because Body, NoBody and
        // Add index it and TraceLine traces against it.
        world.models().push_back(HostModel());
        bodies.models().push_back(HostModel());
    }

    // a player's body standing in the box: traces that stop on players stop
    // on it and name its entity
    void Body(GameEntity entity, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        // The assignment replaces the former body, so one body stands at a time and the count
        // below is a constant 1.
        bodies.brushes().assign(1, HostBoxBrush(mins, maxs, CONT_SOLID));
        bodies.models()[0].numBrushes = 1;
        bodyEntity = entity;
    }
    void NoBody()
    {
        bodies.brushes().clear();
        bodies.models()[0].numBrushes = 0;
        bodyEntity = GameEntity();
    }

    // a box brush; surface flags go on every face
    void Box(float x0, float y0, float z0, float x1, float y1, float z1, int contents = CONT_SOLID,
             int surface = 0)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        HostBrush brush = HostBoxBrush(mins, maxs, contents);
        // The flags must be set before Add, which stores a copy of the brush.
        for (HostPlane& plane : brush.planes)
            plane.surfaceFlags = surface;
        Add(brush);
    }

    // a wedge rising along +x from height 0 at x0, with a top face of the
    // given normal z, ending at x1
    void Ramp(float x0, float x1, float normalZ, int surface = 0)
    {
        // The normal has length 1, so its x part follows from its z part: a normalZ of 0.8 gives a
        // rise of 0.6.
        const float rise = std::sqrt(1.f - normalZ * normalZ);
        HostBrush brush;
        brush.contents = CONT_SOLID;
        // The sloping plane passes through height 0 at x0. With x0 = 0 and normalZ = 0.8 the
        // surface satisfies 0.8 z = 0.6 x, so at x = 100 it stands at 75.
        AddPlane(brush, -rise, 0.f, normalZ, -rise * x0, surface);
        AddPlane(brush, 0.f, 0.f, -1.f, 0.f, 0);
        AddPlane(brush, 1.f, 0.f, 0.f, x1, 0);
        AddPlane(brush, 0.f, 1.f, 0.f, 512.f, 0);
        AddPlane(brush, 0.f, -1.f, 0.f, 512.f, 0);
        const std::string problem = HostFinishBrush(brush, std::vector<bool>());
        // A brush with a reported problem is left out, and the world stays as it was.
        if (problem.empty())
            Add(brush);
    }

    obResult TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                       int mask, int user, obBool usePvs) override
    {
        StandInEngine::TraceLine(result, start, end, box, mask, user, usePvs);
        const float zero[3] = {0.f, 0.f, 0.f};
        HostTraceResult tr;
        world.traceModel(0, zero, start, end, box ? box->m_Mins : zero, box ? box->m_Maxs : zero,
                         ContentMask(mask), tr);
        // This reset discards whatever the base class wrote into the result, so the fields below
        // come from the brush worlds alone.
        result = obTraceResult();
        result.m_Fraction = tr.fraction;
        for (int i = 0; i < 3; ++i)
        {
            // The end point is interpolated from the fraction: 0 leaves it at the start, 1 puts it
            // at the requested end.
            result.m_Endpos[i] = start[i] + (end[i] - start[i]) * tr.fraction;
            result.m_Normal[i] = tr.plane.normal[i];
        }
        result.m_HitEntity = GameEntity();
        result.m_StartSolid = tr.startsolid ? 1 : 0;
        result.m_Contents = tr.contents;
        result.m_Surface = tr.surfaceFlags;
        // The body counts only for masks with the player bit and while a valid entity is set.
        if ((mask & TR_MASK_PLAYER) && bodyEntity.IsValid())
        {
            HostTraceResult body;
            bodies.traceModel(0, zero, start, end, box ? box->m_Mins : zero,
                              box ? box->m_Maxs : zero, CONT_SOLID, body);
            // The comparison is strict, so at equal distance the world's hit stands and no entity
            // is named.
            if (body.fraction < result.m_Fraction)
            {
                result.m_Fraction = body.fraction;
                for (int i = 0; i < 3; ++i)
                    result.m_Endpos[i] = start[i] + (end[i] - start[i]) * body.fraction;
                result.m_HitEntity = bodyEntity;
            }
        }
        return Success;
    }

    int GetPointContents(const float* point) override
    {
        const float zero[3] = {0.f, 0.f, 0.f};
        return world.pointContents(0, zero, point);
    }

    // where a hull of the given box comes to rest at (x, y), dropped from high up
    float RestingHeight(const AABB& hull, float x, float y)
    {
        // The drop covers 800 units, from 400 down to -400. Over a floor at 0, a hull reaching 24
        // below its origin rests at about 24; with nothing underneath the answer is -400.
        const float from[3] = {x, y, 400.f};
        const float to[3] = {x, y, -400.f};
        obTraceResult tr;
        TraceLine(tr, from, to, &hull, TR_MASK_SOLID, -1, False);
        return tr.m_Endpos[2];
    }

    HostBrushWorld world;
    HostBrushWorld bodies;
    GameEntity bodyEntity;

  private:
    static int ContentMask(int mask)
    {
        int contents = 0;
        if (mask & (TR_MASK_SOLID | TR_MASK_SHOT | TR_MASK_ALL))
            contents |= CONT_SOLID;
        if (mask & TR_MASK_PLAYERCLIP)
            contents |= ContentsPlayerClip;
        // A mask with none of the tested bits yields 0, so the world trace is asked to stop on no
        // contents.
        return contents;
    }
    static void AddPlane(HostBrush& brush, float x, float y, float z, float dist, int surface)
    {
        HostPlane plane;
        plane.normal[0] = x;
        plane.normal[1] = y;
        plane.normal[2] = z;
        plane.dist = dist;
        plane.surfaceFlags = surface;
        brush.planes.push_back(plane);
    }
    void Add(const HostBrush& brush)
    {
        world.brushes().push_back(brush);
        // The count must follow the list, since traces go through model 0.
        world.models()[0].numBrushes = static_cast<int>(world.brushes().size());
    }
};

// A base-game bot placed by the test.
class WalkBot : public ND_Client
{
  public:
    void Place(float x, float y, float z) { m_Position = Vector3f(x, y, z); }
    void Face(const Vector3f& facing) { m_FacingVector = facing; }
    void SetAxes(const Vector3f& right, const Vector3f& facing, const Vector3f& up)
    {
        // The axes are stored as given, without normalising or checking that they are
        // perpendicular.
        m_RightVector = right;
        m_FacingVector = facing;
        m_UpVector = up;
    }
};
