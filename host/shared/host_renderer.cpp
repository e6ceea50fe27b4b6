// Renderer recorder of the stand-in host (see host_renderer.h).
#include "host_renderer.h"

#include <cmath>
#include <cstdio>

#include "host_files.h"

namespace
{

const unsigned char kFont[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}, // '!'
    {0x0a, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00}, // '"'
    {0x0a, 0x1f, 0x0a, 0x0a, 0x1f, 0x0a, 0x00}, // '#'
    {0x04, 0x0f, 0x14, 0x0e, 0x05, 0x1e, 0x04}, // '$'
    {0x19, 0x1a, 0x02, 0x04, 0x08, 0x0b, 0x13}, // '%'
    {0x0c, 0x12, 0x0c, 0x08, 0x15, 0x12, 0x0d}, // '&'
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // "'"
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // ')'
    {0x00, 0x04, 0x15, 0x0e, 0x15, 0x04, 0x00}, // '*'
    {0x00, 0x04, 0x04, 0x1f, 0x04, 0x04, 0x00}, // '+'
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x08}, // ','
    {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}, // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}, // '.'
    {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}, // '/'
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, // '0'
    {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}, // '1'
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, // '2'
    {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e}, // '3'
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, // '4'
    {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}, // '5'
    {0x0e, 0x10, 0x10, 0x1e, 0x11, 0x11, 0x0e}, // '6'
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // '7'
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, // '8'
    {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x01, 0x0e}, // '9'
    {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}, // ':'
    {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x04, 0x08}, // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // '<'
    {0x00, 0x00, 0x1f, 0x00, 0x1f, 0x00, 0x00}, // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // '>'
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // '?'
    {0x0e, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0e}, // '@'
    {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, // 'A'
    {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}, // 'B'
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}, // 'C'
    {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}, // 'D'
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}, // 'E'
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}, // 'F'
    {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}, // 'G'
    {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, // 'H'
    {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}, // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}, // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}, // 'L'
    {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}, // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // 'N'
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, // 'O'
    {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}, // 'P'
    {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}, // 'Q'
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}, // 'R'
    {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}, // 'S'
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, // 'U'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}, // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}, // 'W'
    {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}, // 'X'
    {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}, // 'Y'
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}, // 'Z'
    {0x0e, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0e}, // '['
    {0x10, 0x08, 0x08, 0x04, 0x02, 0x02, 0x01}, // '\\'
    {0x0e, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0e}, // ']'
    {0x04, 0x0a, 0x11, 0x00, 0x00, 0x00, 0x00}, // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f}, // '_'
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // '`'
    {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, // 'a'
    {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}, // 'b'
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}, // 'c'
    {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}, // 'd'
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}, // 'e'
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}, // 'f'
    {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}, // 'g'
    {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, // 'h'
    {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}, // 'i'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}, // 'j'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // 'k'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}, // 'l'
    {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}, // 'm'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // 'n'
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, // 'o'
    {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}, // 'p'
    {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}, // 'q'
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}, // 'r'
    {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}, // 's'
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // 't'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, // 'u'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}, // 'v'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}, // 'w'
    {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}, // 'x'
    {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}, // 'y'
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}, // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}, // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}, // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}, // '~'
};

const int kGlyphWidth = 5;
const int kGlyphHeight = 7;

// a stable colour per shader name (FNV-1a), kept away from black and white
void nameColor(const std::string& name, float rgb[3])
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    for (int i = 0; i < 3; i++)
        rgb[i] = (64 + ((hash >> (i * 8)) & 0xff) * 160 / 255) / 255.0f;
}

uint8_t toByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// source-over blend of one colour (components 0..1) into a pixel
void blend(HostImage& image, int x, int y, const float rgba[4])
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    float a = rgba[3] < 0.0f ? 0.0f : (rgba[3] > 1.0f ? 1.0f : rgba[3]);
    uint8_t* p = image.pixel(x, y);
    for (int i = 0; i < 3; i++)
        p[i] = toByte(rgba[i] * a + (p[i] / 255.0f) * (1.0f - a));
    p[3] = 255;
}

// whole pixels covered by [from, from + size), clipped to [0, limit)
void pixelSpan(float from, float size, int limit, int& first, int& end)
{
    double a = std::floor(static_cast<double>(from) + 0.5);
    double b = std::floor(static_cast<double>(from) + static_cast<double>(size) + 0.5);
    if (!(a > 0.0))
        a = 0.0;
    if (!(b < limit))
        b = limit;
    first = static_cast<int>(a);
    end = b > a ? static_cast<int>(b) : first;
}

void paintGlyph(HostImage& image, int character, float x, float y, float w, float h,
                const float color[4])
{
    const unsigned char* rows = HostFontGlyph(character);
    int x0, x1, y0, y1;
    pixelSpan(x, w, image.width, x0, x1);
    pixelSpan(y, h, image.height, y0, y1);
    for (int py = y0; py < y1; py++)
    {
        int row = static_cast<int>((py + 0.5f - y) * kGlyphHeight / h);
        if (row < 0 || row >= kGlyphHeight)
            continue;
        for (int px = x0; px < x1; px++)
        {
            int col = static_cast<int>((px + 0.5f - x) * kGlyphWidth / w);
            if (col >= 0 && col < kGlyphWidth && (rows[row] & (0x10 >> col)))
                blend(image, px, py, color);
        }
    }
}

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= 32 && c != 127)
            out += static_cast<char>(c);
    return out;
}

const char* opName(hostRenderOp_t op)
{
    static const char* const names[] = {"ClearScene",      "AddRefEntity",   "AddPolys",
                                        "AddLight",        "AddCorona",      "RenderScene",
                                        "SetColor",        "DrawStretchPic", "DrawRotatedPic",
                                        "DrawGradientPic", "DrawText",       "Other"};
    return names[op];
}

} // namespace

const unsigned char* HostFontGlyph(int character)
{
    static const unsigned char blank[kGlyphHeight] = {0, 0, 0, 0, 0, 0, 0};
    if (character < 32 || character > 126)
        return blank;
    return kFont[character - 32];
}

HostRenderer::HostRenderer() {}

void HostRenderer::setScreenSize(int width, int height)
{
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

int HostRenderer::registerIn(NameTable& table, const std::string& name)
{
    if (name.empty() || missing_.count(name))
        return 0;
    auto found = table.handles.find(name);
    if (found != table.handles.end())
        return found->second;
    table.names.push_back(name);
    int handle = static_cast<int>(table.names.size());
    table.handles[name] = handle;
    return handle;
}

std::string HostRenderer::nameIn(const NameTable& table, int handle)
{
    if (handle < 1 || handle > static_cast<int>(table.names.size()))
        return "";
    return table.names[handle - 1];
}

int HostRenderer::registerShader(const std::string& name)
{
    return registerIn(shaders_, name);
}
int HostRenderer::registerModel(const std::string& name)
{
    return registerIn(models_, name);
}
int HostRenderer::registerSkin(const std::string& name)
{
    return registerIn(skins_, name);
}
std::string HostRenderer::shaderName(int handle) const
{
    return nameIn(shaders_, handle);
}
std::string HostRenderer::modelName(int handle) const
{
    return nameIn(models_, handle);
}
std::string HostRenderer::skinName(int handle) const
{
    return nameIn(skins_, handle);
}

void HostRenderer::setGlyph(int shader, int character)
{
    if (shader > 0)
        glyphs_[shader] = character;
}

void HostRenderer::push(const HostRenderCall& call)
{
    calls_.push_back(call);
}

void HostRenderer::beginFrame()
{
    frameStart_ = calls_.size();
}

void HostRenderer::clearCalls()
{
    calls_.clear();
    frameStart_ = 0;
}

std::vector<HostRenderCall> HostRenderer::frameCalls() const
{
    return std::vector<HostRenderCall>(calls_.begin() + static_cast<long>(frameStart_),
                                       calls_.end());
}

int HostRenderer::scenesThisFrame() const
{
    int scenes = 0;
    for (size_t i = frameStart_; i < calls_.size(); i++)
        scenes += calls_[i].op == HOST_RENDER_SCENE;
    return scenes;
}

void HostRenderer::clearScene()
{
    HostRenderCall call;
    call.op = HOST_RENDER_CLEAR_SCENE;
    push(call);
}

void HostRenderer::addEntity(int model, const float origin[3], int skin, int customShader,
                             int reType, int entityNum)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_ENTITY;
    call.handle = model;
    for (int i = 0; i < 3; i++)
        call.v[i] = origin[i];
    call.ints[0] = skin;
    call.ints[1] = customShader;
    call.ints[2] = reType;
    call.ints[3] = entityNum;
    push(call);
}

void HostRenderer::addPolys(int shader, int vertsPerPoly, int polys)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_POLY;
    call.handle = shader;
    call.ints[0] = vertsPerPoly;
    call.ints[1] = polys;
    push(call);
}

void HostRenderer::addLight(const float origin[3], float radius, float intensity, float r, float g,
                            float b)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_LIGHT;
    const float values[8] = {origin[0], origin[1], origin[2], radius, intensity, r, g, b};
    for (int i = 0; i < 8; i++)
        call.v[i] = values[i];
    push(call);
}

void HostRenderer::addCorona(const float origin[3], float r, float g, float b, float scale)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_CORONA;
    const float values[7] = {origin[0], origin[1], origin[2], r, g, b, scale};
    for (int i = 0; i < 7; i++)
        call.v[i] = values[i];
    push(call);
}

void HostRenderer::renderScene(int x, int y, int w, int h, float fovX, float fovY,
                               const float vieworg[3], int time, int rdflags)
{
    HostRenderCall call;
    call.op = HOST_RENDER_SCENE;
    const float values[9] = {static_cast<float>(x),
                             static_cast<float>(y),
                             static_cast<float>(w),
                             static_cast<float>(h),
                             fovX,
                             fovY,
                             vieworg[0],
                             vieworg[1],
                             vieworg[2]};
    for (int i = 0; i < 9; i++)
        call.v[i] = values[i];
    call.ints[0] = time;
    call.ints[1] = rdflags;
    push(call);
}

void HostRenderer::setColor(const float* rgba)
{
    HostRenderCall call;
    call.op = HOST_RENDER_SET_COLOR;
    for (int i = 0; i < 4; i++)
        call.v[i] = rgba ? rgba[i] : 1.0f;
    call.ints[0] = rgba ? 1 : 0;
    push(call);
}

namespace
{

HostRenderCall pictureCall(hostRenderOp_t op, float x, float y, float w, float h, float s1,
                           float t1, float s2, float t2, int shader)
{
    HostRenderCall call;
    call.op = op;
    call.handle = shader;
    const float values[8] = {x, y, w, h, s1, t1, s2, t2};
    for (int i = 0; i < 8; i++)
        call.v[i] = values[i];
    return call;
}

} // namespace

void HostRenderer::drawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                  float t2, int shader)
{
    push(pictureCall(HOST_RENDER_STRETCH_PIC, x, y, w, h, s1, t1, s2, t2, shader));
}

void HostRenderer::drawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                  float t2, int shader, float angle)
{
    HostRenderCall call = pictureCall(HOST_RENDER_ROTATED_PIC, x, y, w, h, s1, t1, s2, t2, shader);
    call.v[8] = angle;
    push(call);
}

void HostRenderer::drawGradientPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                   float t2, int shader, const float* gradientColor,
                                   int gradientType)
{
    HostRenderCall call = pictureCall(HOST_RENDER_GRADIENT_PIC, x, y, w, h, s1, t1, s2, t2, shader);
    for (int i = 0; i < 4; i++)
        call.v[8 + i] = gradientColor ? gradientColor[i] : 1.0f;
    call.ints[0] = gradientType;
    push(call);
}

void HostRenderer::drawText(float x, float y, float charHeight, const std::string& text)
{
    HostRenderCall call;
    call.op = HOST_RENDER_TEXT;
    call.v[0] = x;
    call.v[1] = y;
    call.v[2] = charHeight;
    call.text = text;
    push(call);
}

void HostRenderer::note(const std::string& name, int handle)
{
    HostRenderCall call;
    call.op = HOST_RENDER_OTHER;
    call.handle = handle;
    call.text = name;
    push(call);
}

const HostImage* HostRenderer::pictureFor(int shader) const
{
    auto cached = pictures_.find(shader);
    if (cached == pictures_.end())
    {
        HostImage image;
        std::string name = shaderName(shader), bytes, error;
        if (files_ && !name.empty())
        {
            bool tgaName = name.size() > 4 && name.compare(name.size() - 4, 4, ".tga") == 0;
            std::string path = tgaName ? name : name + ".tga";
            if (!files_->readAll(path, bytes) || !HostDecodeTga(bytes, image, error))
                image = HostImage();
        }
        cached = pictures_.emplace(shader, image).first;
    }
    return cached->second.width > 0 ? &cached->second : nullptr;
}

HostImage HostRenderer::paintFrame2D() const
{
    HostImage image;
    image.resize(width_, height_);
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    float color[4] = {1, 1, 1, 1};
    for (size_t i = frameStart_; i < calls_.size(); i++)
    {
        const HostRenderCall& call = calls_[i];
        switch (call.op)
        {
        case HOST_RENDER_SET_COLOR:
            for (int c = 0; c < 4; c++)
                color[c] = call.v[c];
            break;
        case HOST_RENDER_SCENE:
        {
            const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
            int x0, x1, y0, y1;
            pixelSpan(call.v[0], call.v[2], width_, x0, x1);
            pixelSpan(call.v[1], call.v[3], height_, y0, y1);
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    blend(image, x, y, grey);
            break;
        }
        case HOST_RENDER_STRETCH_PIC:
        case HOST_RENDER_ROTATED_PIC:
        case HOST_RENDER_GRADIENT_PIC:
        {
            auto glyph = glyphs_.find(call.handle);
            if (glyph != glyphs_.end())
            {
                paintGlyph(image, glyph->second, call.v[0], call.v[1], call.v[2], call.v[3], color);
                break;
            }
            float base[3];
            nameColor(shaderName(call.handle), base);
            const HostImage* picture = pictureFor(call.handle);
            int x0, x1, y0, y1;
            pixelSpan(call.v[0], call.v[2], width_, x0, x1);
            pixelSpan(call.v[1], call.v[3], height_, y0, y1);
            for (int y = y0; y < y1; y++)
            {
                float fy = (y + 0.5f - call.v[1]) / call.v[3];
                for (int x = x0; x < x1; x++)
                {
                    float fx = (x + 0.5f - call.v[0]) / call.v[2];
                    float pixel[4] = {base[0], base[1], base[2], 1.0f};
                    if (picture)
                    {
                        // texture coordinates wrap, as a repeating picture does
                        float s = call.v[4] + (call.v[6] - call.v[4]) * fx;
                        float t = call.v[5] + (call.v[7] - call.v[5]) * fy;
                        s -= std::floor(s);
                        t -= std::floor(t);
                        int px = static_cast<int>(s * picture->width);
                        int py = static_cast<int>(t * picture->height);
                        px = px < picture->width ? px : picture->width - 1;
                        py = py < picture->height ? py : picture->height - 1;
                        const uint8_t* texel = picture->pixel(px, py);
                        for (int c = 0; c < 4; c++)
                            pixel[c] = texel[c] / 255.0f;
                    }
                    for (int c = 0; c < 4; c++)
                        pixel[c] *= color[c];
                    blend(image, x, y, pixel);
                }
            }
            break;
        }
        case HOST_RENDER_TEXT:
        {
            float h = call.v[2];
            float w = h * kGlyphWidth / kGlyphHeight;
            float advance = w * (kGlyphWidth + 1) / kGlyphWidth;
            float x = call.v[0];
            for (unsigned char c : call.text)
            {
                paintGlyph(image, c, x, call.v[1], w, h, color);
                x += advance;
            }
            break;
        }
        default:
            break;
        }
    }
    return image;
}

bool HostRenderer::writeFrame2DPng(const std::string& path) const
{
    return HostWritePng(path, paintFrame2D());
}

std::string HostRenderer::callLine(const HostRenderCall& call) const
{
    char numbers[256];
    std::string line = opName(call.op);
    switch (call.op)
    {
    case HOST_RENDER_ADD_ENTITY:
        std::snprintf(numbers, sizeof numbers, " model=%d (%s) origin=%.1f %.1f %.1f entity=%d",
                      call.handle, printable(modelName(call.handle)).c_str(), call.v[0], call.v[1],
                      call.v[2], call.ints[3]);
        line += numbers;
        break;
    case HOST_RENDER_ADD_POLY:
        std::snprintf(numbers, sizeof numbers, " shader=%d verts=%d polys=%d", call.handle,
                      call.ints[0], call.ints[1]);
        line += numbers;
        break;
    case HOST_RENDER_SCENE:
        std::snprintf(numbers, sizeof numbers,
                      " rect=%.0f %.0f %.0f %.0f fov=%.2f %.2f org=%.2f %.2f %.2f time=%d "
                      "flags=%d",
                      call.v[0], call.v[1], call.v[2], call.v[3], call.v[4], call.v[5], call.v[6],
                      call.v[7], call.v[8], call.ints[0], call.ints[1]);
        line += numbers;
        break;
    case HOST_RENDER_SET_COLOR:
        std::snprintf(numbers, sizeof numbers, " %.3f %.3f %.3f %.3f", call.v[0], call.v[1],
                      call.v[2], call.v[3]);
        line += numbers;
        break;
    case HOST_RENDER_STRETCH_PIC:
    case HOST_RENDER_ROTATED_PIC:
    case HOST_RENDER_GRADIENT_PIC:
        std::snprintf(numbers, sizeof numbers, " %.1f %.1f %.1f %.1f shader=%d (%s)", call.v[0],
                      call.v[1], call.v[2], call.v[3], call.handle,
                      printable(shaderName(call.handle)).c_str());
        line += numbers;
        break;
    case HOST_RENDER_TEXT:
    case HOST_RENDER_OTHER:
        line += " " + printable(call.text);
        break;
    default:
        break;
    }
    return line;
}
