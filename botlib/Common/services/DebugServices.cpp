// Named colours and the idle debug services (see DebugServices.h).
#include "DebugServices.h"

#include "EngineInterface.h"

#include <algorithm>

// Supplies the shared colour constants, the viewer's reference point and the registry of overlay
// users, while the interprocess drawing calls and the overlay type setter have empty bodies and do
// nothing. Overlay users enter the registry in their constructor and leave it in their destructor,
// so a render pass reaches exactly those alive. UpdateViewer copies the local player's eye
// position and facing into Viewer; OverlayRenderAll does not read Viewer itself but passes on the
// reference point its caller gives.
obColor COLOR::Make(obuint8 r, obuint8 g, obuint8 b, obuint8 a)
{
    obColor color;
    color.m_RGBA[0] = r;
    color.m_RGBA[1] = g;
    color.m_RGBA[2] = b;
    color.m_RGBA[3] = a;
    return color;
}

const obColor COLOR::RED = COLOR::Make(255, 0, 0);
const obColor COLOR::GREEN = COLOR::Make(0, 255, 0);
const obColor COLOR::BLUE = COLOR::Make(0, 0, 255);
const obColor COLOR::BLACK = COLOR::Make(0, 0, 0);
const obColor COLOR::WHITE = COLOR::Make(255, 255, 255);
const obColor COLOR::MAGENTA = COLOR::Make(255, 0, 255);
const obColor COLOR::GREY = COLOR::Make(127, 127, 127);
const obColor COLOR::LIGHT_GREY = COLOR::Make(211, 211, 211);
const obColor COLOR::ORANGE = COLOR::Make(255, 127, 0);
const obColor COLOR::YELLOW = COLOR::Make(255, 255, 0);
const obColor COLOR::CYAN = COLOR::Make(0, 255, 255);
const obColor COLOR::PINK = COLOR::Make(255, 20, 147);
const obColor COLOR::BROWN = COLOR::Make(165, 42, 42);
const obColor COLOR::AQUAMARINE = COLOR::Make(127, 255, 212);
const obColor COLOR::LAVENDER = COLOR::Make(230, 230, 250);

ReferencePoint Viewer;

namespace
{
// built on first use, so users made by other static initialisers find it
std::list<RenderOverlayUser*>& OverlayUsers()
{
    // The first user's constructor builds this list before that user is complete, so at exit a
    // static user is destroyed before the list its destructor needs.
    static std::list<RenderOverlayUser*> users;
    return users;
}
} // namespace

void InterProcess::Init() {}
void InterProcess::Update() {}
void InterProcess::Shutdown() {}
void InterProcess::Enable(bool) {}
void InterProcess::DrawLine(const Wm5::Vector3f&, const Wm5::Vector3f&, obColor, float) {}
void InterProcess::DrawRadius(const Wm5::Vector3f&, float, obColor, float) {}
void InterProcess::DrawBounds(const AABB&, obColor, float, int) {}
void InterProcess::DrawPolygon(const std::vector<Wm5::Vector3f>&, obColor, float) {}
void InterProcess::DrawText(const Wm5::Vector3f&, const char*, obColor, float) {}

void MiniDumper::Init(const char* appName)
{
    // Only null takes the fallback; an empty name is kept as it is.
    g_AppName = appName ? appName : "Application";
}

void MiniDumper::Shutdown()
{
    g_AppName.clear();
}

void SetRenderOverlayType(RenderOverlayType) {}

void RenderOverlay::UpdateViewer()
{
    if (!g_EngineFuncs)
        return;
    const GameEntity local = g_EngineFuncs->GetLocalGameEntity();
    float eye[3] = {0.f, 0.f, 0.f};
    float facing[3] = {0.f, 0.f, 0.f};
    // Each query is checked on its own, so a failed one leaves the previous value in Viewer.
    if (g_EngineFuncs->GetEntityEyePosition(local, eye) == Success)
        Viewer.EyePos = Wm5::Vector3f(eye[0], eye[1], eye[2]);
    if (g_EngineFuncs->GetEntityOrientation(local, facing, nullptr, nullptr) == Success)
        Viewer.Facing = Wm5::Vector3f(facing[0], facing[1], facing[2]);
}

RenderOverlayUser::RenderOverlayUser()
{
    OverlayUsers().push_back(this);
}

RenderOverlayUser::~RenderOverlayUser()
{
    OverlayUsers().remove(this);
}

void RenderOverlayUser::OverlayRenderAll(RenderOverlay* overlay, const ReferencePoint& viewer)
{
    // This walks the live list in order of construction: a user created during the pass is
    // appended and still drawn in it, but OverlayRender must not destroy its own user, as that
    // would invalidate the iterator.
    for (RenderOverlayUser* user : OverlayUsers())
        user->OverlayRender(overlay, viewer);
}

const std::list<RenderOverlayUser*>& RenderOverlayUser::Users()
{
    return OverlayUsers();
}
