// The stand-in host's renderer: it records every call a module makes (scene, entities,
// polygons, lights, 2D pictures, colours, text) in order, hands out handles for registered
// names, and on request paints the frame into an image so the scene, the HUD and the menus
// can be looked at: each scene flat-shaded from its view (world brushes, posed character
// meshes, other models as boxes, sprites and polygons with their pictures laid over what is
// behind them by alpha), then the 2D layer.
// Pictures come from TGA, PNG or JPEG files of the data folders; "white" is white and a
// picture without a file is a checker. Fonts and the host's own text are DejaVu glyphs.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host_font.h"
#include "host_png.h"
#include "host_scene.h"

class HostFiles;
class HostBrushWorld;
struct HostSceneModel;

enum hostRenderOp_t
{
    HOST_RENDER_CLEAR_SCENE,
    HOST_RENDER_ADD_ENTITY,   // handle model, v: origin, ints: skin, custom shader, reType, entity;
                              // scene: the whole entity
    HOST_RENDER_ADD_POLY,     // handle shader, ints: verts per poly, polys; scene: the first
                              // polygon's record, the others follow it
    HOST_RENDER_ADD_LIGHT,    // v: origin, radius, intensity, r, g, b
    HOST_RENDER_ADD_CORONA,   // v: origin, r, g, b, scale
    HOST_RENDER_SCENE,        // v: x, y, w, h, fov_x, fov_y, vieworg; ints: time, rdflags;
                              // scene: the view
    HOST_RENDER_SET_COLOR,    // v: r, g, b, a (white when reset)
    HOST_RENDER_STRETCH_PIC,  // handle shader, v: x, y, w, h, s1, t1, s2, t2
    HOST_RENDER_ROTATED_PIC,  // as a stretched picture, v[8] angle
    HOST_RENDER_GRADIENT_PIC, // as a stretched picture, v[8..11] second colour, ints: type
    HOST_RENDER_TEXT,         // v: x, y, character height; text
    HOST_RENDER_OTHER,        // any other call, by name in text
};

struct HostRenderCall
{
    hostRenderOp_t op = HOST_RENDER_OTHER;
    int handle = 0;
    int ints[4] = {0, 0, 0, 0};
    float v[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string text;
    int scene = -1; // index of the entity, polygon or view record
};

class HostRenderer
{
  public:
    HostRenderer();
    ~HostRenderer();
    HostRenderer(const HostRenderer&) = delete;
    HostRenderer& operator=(const HostRenderer&) = delete;

    // size of the 2D layer in pixels (the module's glconfig vidWidth/vidHeight)
    void setScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // folders searched for pictures ("<shader>.tga", ".png", ".jpg") and models; none means
    // every picture is a checker
    void setFiles(const HostFiles* files) { files_ = files; }
    // the loaded level's brushes, drawn in every view with a world
    void setWorld(const HostBrushWorld* world)
    {
        world_ = world;
        facesOf_ = nullptr;
        models3d_.clear();
    }

    // Handles count from 1 per kind in order of first registration; the same name gives
    // the same handle; "" and names marked missing give 0.
    int registerShader(const std::string& name);
    int registerModel(const std::string& name);
    int registerSkin(const std::string& name);
    void markMissing(const std::string& name) { missing_.insert(name); }
    std::string shaderName(int handle) const;
    std::string modelName(int handle) const;
    std::string skinName(int handle) const;
    // Fills a font record for a registered font: DejaVu glyphs at the point size, one picture
    // "fonts/<name>_<size>_<character>" each, scaled as 48 points (glyphScale).
    void registerFont(const std::string& name, int pointSize, fontInfo_t* font);
    // Whether the hosts give the modules real font metrics (registerFont) or the fixed cells
    // the module tests count on; off unless a driver that writes pictures turns it on.
    void setRealFonts(bool on) { realFonts_ = on; }
    bool realFonts() const { return realFonts_; }
    // a shader that stands for one character in a fixed cell: the DejaVu Sans Mono glyph
    // placed in its cell, stretched to whatever box the cell is drawn in
    void setGlyph(int shader, int character);

    // frame boundary: the 2D layer starts empty; the call log is kept
    void beginFrame();

    void clearScene();
    void addEntity(int model, const float origin[3], int skin, int customShader, int reType,
                   int entityNum);
    void addEntity(const HostSceneEntity& entity);
    void addPolys(int shader, int vertsPerPoly, int polys);
    // polygons with their vertices: `polys` runs of `vertsPerPoly`
    void addPolys(int shader, const HostSceneVertex* verts, int vertsPerPoly, int polys);
    void addLight(const float origin[3], float radius, float intensity, float r, float g, float b);
    void addCorona(const float origin[3], float r, float g, float b, float scale);
    void renderScene(int x, int y, int w, int h, float fovX, float fovY, const float vieworg[3],
                     int time, int rdflags);
    void renderScene(const HostSceneView& view);
    // null resets to white
    void setColor(const float* rgba);
    void drawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        int shader);
    void drawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        int shader, float angle);
    void drawGradientPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                         int shader, const float* gradientColor, int gradientType);
    // text the host itself draws (captions, notes): DejaVu Sans Mono, `charHeight` the em
    void drawText(float x, float y, float charHeight, const std::string& text);
    // Where an anchor tag (tag_head, tag_chest, ...) of a character body lies in its model
    // space, posed as the entity is; false when the entity is no loadable body.
    bool bodyTag(const HostSceneEntity& entity, const std::string& tag, float origin[3],
                 float axis[3][3]) const;
    // any other renderer call, recorded by name
    void note(const std::string& name, int handle = 0);

    const std::vector<HostRenderCall>& calls() const { return calls_; }
    void clearCalls();
    // the calls of the current frame (since beginFrame)
    std::vector<HostRenderCall> frameCalls() const;
    int scenesThisFrame() const;

    // The current frame as the screen shows it: every scene from its view, the 2D layer over it.
    HostImage paintFrame2D() const;
    bool writeFrame2DPng(const std::string& path) const;
    // One readable line per call, control characters removed.
    std::string callLine(const HostRenderCall& call) const;

  private:
    struct NameTable
    {
        std::map<std::string, int> handles;
        std::vector<std::string> names; // index handle - 1
    };
    int registerIn(NameTable& table, const std::string& name);
    static std::string nameIn(const NameTable& table, int handle);
    struct Picture
    {
        HostImage image;
        bool missing = true;
    };
    const Picture& pictureFor(int shader) const;
    // a skin file's surfaces, by lower-case name, each in the mean colour of its picture
    typedef std::map<std::string, std::array<float, 4>> SkinColors;
    const SkinColors& skinColors(int skin) const;
    void push(const HostRenderCall& call);
    void paintPicture(HostImage& image, const HostRenderCall& call, const float color[4]) const;
    void paintText(HostImage& image, const HostRenderCall& call, const float color[4]) const;
    void paintScene(HostImage& image, size_t sceneCall) const;
    void paintEntity(HostSceneRaster& raster, const HostSceneEntity& entity,
                     const HostSceneView& view) const;
    const HostSceneModel* sceneModel(int model, int frameModel) const;
    const HostSceneModel* skeletonModel(int animation) const;
    void drawBrushModel(HostSceneRaster& raster, int model, const HostSceneEntity& entity) const;

    int width_ = 640;
    int height_ = 480;
    const HostFiles* files_ = nullptr;
    NameTable shaders_, models_, skins_;
    std::set<std::string> missing_;
    const HostBrushWorld* world_ = nullptr;
    bool realFonts_ = false;
    std::vector<HostRenderCall> calls_;
    std::vector<HostSceneEntity> entities_;
    std::vector<HostScenePoly> polys_;
    std::vector<HostSceneView> views_;
    size_t frameStart_ = 0;
    mutable std::map<int, Picture> pictures_;      // by shader: loaded files and font glyphs
    mutable std::map<int, SkinColors> skinColors_; // by skin handle
    // by model and skeleton handle: loaded meshes, null when the model has none
    mutable std::map<std::pair<int, int>, std::shared_ptr<HostSceneModel>> models3d_;
    mutable std::map<int, std::shared_ptr<HostSceneModel>> skeletons_; // by animation handle
    // the faces of every brush of the world, made on first use
    mutable const HostBrushWorld* facesOf_ = nullptr;
    mutable std::vector<std::vector<std::vector<HostPoint>>> brushFaces_;
};
