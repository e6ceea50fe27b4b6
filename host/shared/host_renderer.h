// The stand-in host's renderer: it draws nothing on a screen but records every call a
// module makes (scene, entities, polygons, lights, 2D pictures, colours, text) in order,
// hands out handles for registered names, and on request paints the frame's 2D layer into
// an image so the HUD and menus can be looked at. Pictures are rectangles in a colour
// derived from the shader name, or the picture itself where a TGA of that name exists;
// glyph shaders and host text use a small fixed font.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_png.h"

class HostFiles;

enum hostRenderOp_t
{
    HOST_RENDER_CLEAR_SCENE,
    HOST_RENDER_ADD_ENTITY,   // handle model, v: origin, ints: skin, custom shader, reType, entity
    HOST_RENDER_ADD_POLY,     // handle shader, ints: verts per poly, polys
    HOST_RENDER_ADD_LIGHT,    // v: origin, radius, intensity, r, g, b
    HOST_RENDER_ADD_CORONA,   // v: origin, r, g, b, scale
    HOST_RENDER_SCENE,        // v: x, y, w, h, fov_x, fov_y, vieworg; ints: time, rdflags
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
};

class HostRenderer
{
  public:
    HostRenderer();

    // size of the 2D layer in pixels (the module's glconfig vidWidth/vidHeight)
    void setScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // folders searched for "<shader>.tga" pictures; none means rectangles only
    void setFiles(const HostFiles* files) { files_ = files; }

    // Handles count from 1 per kind in order of first registration; the same name gives
    // the same handle; "" and names marked missing give 0.
    int registerShader(const std::string& name);
    int registerModel(const std::string& name);
    int registerSkin(const std::string& name);
    void markMissing(const std::string& name) { missing_.insert(name); }
    std::string shaderName(int handle) const;
    std::string modelName(int handle) const;
    std::string skinName(int handle) const;
    // a shader that stands for one character of a font: painted with the fixed font
    void setGlyph(int shader, int character);

    // frame boundary: the 2D layer starts empty; the call log is kept
    void beginFrame();

    void clearScene();
    void addEntity(int model, const float origin[3], int skin, int customShader, int reType,
                   int entityNum);
    void addPolys(int shader, int vertsPerPoly, int polys);
    void addLight(const float origin[3], float radius, float intensity, float r, float g, float b);
    void addCorona(const float origin[3], float r, float g, float b, float scale);
    void renderScene(int x, int y, int w, int h, float fovX, float fovY, const float vieworg[3],
                     int time, int rdflags);
    // null resets to white
    void setColor(const float* rgba);
    void drawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        int shader);
    void drawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        int shader, float angle);
    void drawGradientPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                         int shader, const float* gradientColor, int gradientType);
    // text the host itself draws (console lines, notes) with the fixed font
    void drawText(float x, float y, float charHeight, const std::string& text);
    // any other renderer call, recorded by name
    void note(const std::string& name, int handle = 0);

    const std::vector<HostRenderCall>& calls() const { return calls_; }
    void clearCalls();
    // the calls of the current frame (since beginFrame)
    std::vector<HostRenderCall> frameCalls() const;
    int scenesThisFrame() const;

    // The 2D layer of the current frame; scene rectangles show as dim grey.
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
    const HostImage* pictureFor(int shader) const;
    void push(const HostRenderCall& call);

    int width_ = 640;
    int height_ = 480;
    const HostFiles* files_ = nullptr;
    NameTable shaders_, models_, skins_;
    std::set<std::string> missing_;
    std::map<int, int> glyphs_;
    std::vector<HostRenderCall> calls_;
    size_t frameStart_ = 0;
    mutable std::map<int, HostImage> pictures_; // decoded TGAs by shader, empty when none
};

// The fixed 5x7 font: row bits (bit 4 leftmost) of a printable character, blank otherwise.
const unsigned char* HostFontGlyph(int character);
