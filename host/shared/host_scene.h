// The 3D layer of the stand-in renderer: the scene a module submits (entities, polygons,
// the view) and a small flat-shading rasteriser with a depth buffer that draws it as seen
// from the view into the frame's picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host_geometry.h"
#include "host_png.h"

// renderfx bits the painter honours
enum
{
    HOST_RF_THIRD_PERSON = 0x2, // only in mirrors: the viewer's own body
    HOST_RF_DEPTHHACK = 0x8,    // over everything else: the weapon in hand
};
// rdflags bit: the view shows no world (menu and panel models)
const int HOST_RDF_NOWORLDMODEL = 1;

struct HostSceneEntity
{
    int reType = 0;
    int renderfx = 0;
    int model = 0;
    int frameModel = 0, oldframeModel = 0;
    int torsoFrameModel = 0, oldTorsoFrameModel = 0;
    int frame = 0, oldframe = 0;
    int torsoFrame = 0, oldTorsoFrame = 0;
    float backlerp = 0, torsoBacklerp = 0;
    float origin[3] = {0, 0, 0};
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float torsoAxis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    uint8_t rgba[4] = {255, 255, 255, 255};
    float radius = 0;
    float rotation = 0; // of a sprite, degrees
    int customShader = 0;
    int skin = 0;
    int entityNum = 0;
};

struct HostSceneVertex
{
    float xyz[3] = {0, 0, 0};
    float st[2] = {0, 0};
    uint8_t rgba[4] = {255, 255, 255, 255};
};

struct HostScenePoly
{
    int shader = 0;
    std::vector<HostSceneVertex> verts;
};

struct HostSceneView
{
    float x = 0, y = 0, width = 0, height = 0; // screen pixels
    float fovX = 90, fovY = 73.74f;            // degrees
    float origin[3] = {0, 0, 0};
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // forward, left, up
    int time = 0;
    int rdflags = 0;
};

typedef std::array<float, 3> HostPoint;

// A pixel row or column (or texel) from a coordinate, toward zero and held well inside the
// int range on both sides (a million out, NaN the far negative end): a huge or broken
// coordinate from a module lies far off the picture either way.
int HostScreenIndex(double v);

// Flat shade of a face by its unit normal: 1.0 facing up, 0.8 along x, 0.65 along y, 0.45
// facing down, mixed by the squared components in between.
float HostFaceShade(const float normal[3]);

// The faces of a convex brush as polygons (outward, counter-clockwise seen from outside).
void HostBrushFaces(const HostBrush& brush, std::vector<std::vector<HostPoint>>& faces,
                    std::vector<HostPoint>& normals);

// Draws flat polygons into the view's rectangle of an image, nearest first by a depth
// buffer of the rectangle; the view's field of view maps the camera to the rectangle.
class HostSceneRaster
{
  public:
    HostSceneRaster(HostImage& image, const HostSceneView& view);
    // the rectangle's background
    void clear(const float rgba[4]);
    // a fresh depth buffer (what is drawn next lies over what is drawn)
    void clearDepth();
    // A convex polygon in world space in one colour; `cullBack` leaves it out when seen from
    // behind (normal given), `shade` darkens it by its direction, `blendOnly` keeps the depth
    // buffer as it is (translucent sprites and marks).
    void polygon(const HostPoint* points, int count, const float rgba[4], bool cullBack, bool shade,
                 bool blendOnly);
    // A convex polygon painted with a picture (texture coordinates `st`, s and t a corner,
    // wrapping, nearest texel) tinted by `rgba`, laid over what is behind it by the texel's alpha
    // times the tint's; the depth buffer is kept as it is. A null picture paints the tint alone.
    void texturedPolygon(const HostPoint* points, const float* st, int count,
                         const HostImage* picture, const float rgba[4]);
    // Where a world point lands on the image (false behind the viewer); for tests.
    bool project(const float point[3], float& x, float& y) const;

  private:
    // a vertex on the screen: x, y, 1 / distance, and s and t over the distance
    typedef std::array<double, 5> ScreenVertex;
    void camera(const float point[3], double out[3]) const;
    void draw(const HostPoint* points, const float* st, int count, const float rgba[4],
              bool cullBack, bool shade, bool blendOnly, const HostImage* picture);
    void triangle(const ScreenVertex* screen, const float rgba[4], bool blendOnly,
                  const HostImage* picture);

    HostImage& image_;
    HostSceneView view_;
    int x0_, y0_, x1_, y1_;
    double scaleX_, scaleY_, centerX_, centerY_;
    std::vector<float> depth_; // 1 / distance, 0 where nothing was drawn
};
