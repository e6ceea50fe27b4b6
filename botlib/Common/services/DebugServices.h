// Named colours and the debug services the library carries without using:
// the inter-process debug channel, the crash-dump service and the render
// overlay with its users.
#pragma once

#include "BotTypes.h"

#include <Wm5Vector3.h>

#include <list>
#include <string>
#include <vector>

namespace COLOR
{
obColor Make(obuint8 r, obuint8 g, obuint8 b, obuint8 a = 255);
extern const obColor RED, GREEN, BLUE, BLACK, WHITE, MAGENTA, GREY, LIGHT_GREY, ORANGE, YELLOW,
    CYAN, PINK, BROWN, AQUAMARINE, LAVENDER;
} // namespace COLOR

extern std::string g_AppName;

namespace InterProcess
{
void Init();
void Update();
void Shutdown();
void Enable(bool enable);
void DrawLine(const Wm5::Vector3f& start, const Wm5::Vector3f& end, obColor color, float duration);
void DrawRadius(const Wm5::Vector3f& pos, float radius, obColor color, float duration);
void DrawBounds(const AABB& bounds, obColor color, float duration, int direction);
void DrawPolygon(const std::vector<Wm5::Vector3f>& polygon, obColor color, float duration);
void DrawText(const Wm5::Vector3f& pos, const char* text, obColor color, float duration);
} // namespace InterProcess

namespace MiniDumper
{
// names the application; "Application" without a name
void Init(const char* appName);
void Shutdown();
} // namespace MiniDumper

enum RenderOverlayType
{
    OVERLAY_OPENGL = 0,
    OVERLAY_GAME = 1,
};
void SetRenderOverlayType(RenderOverlayType type);

struct ReferencePoint
{
    Wm5::Vector3f EyePos = Wm5::Vector3f::ZERO;
    Wm5::Vector3f Facing = Wm5::Vector3f::ZERO;
};
extern ReferencePoint Viewer;

class RenderOverlay
{
  public:
    // the viewer follows the local player's eye and facing
    static void UpdateViewer();
};

class RenderOverlayUser
{
  public:
    RenderOverlayUser();
    virtual ~RenderOverlayUser();
    virtual void OverlayRender(RenderOverlay*, const ReferencePoint&) {}
    static void OverlayRenderAll(RenderOverlay* overlay, const ReferencePoint& viewer);
    static const std::list<RenderOverlayUser*>& Users();
};
