// Flat-shading rasteriser of the stand-in renderer (see host_scene.h).
#include "host_scene.h"

#include <algorithm>
#include <cmath>

namespace
{

// Distances are divided by in project() and draw(), so everything nearer than this is refused or
// cut first; that keeps the division away from zero and holds 1 / distance to at most 1.
const double kNear = 1.0;     // nearest distance drawn, in world units
const float kBigFace = 65536; // the first guess of a brush face before the cuts

// The negated test sends NaN to 0 along with zero and negatives, so the cast sees just values
// inside the byte range. 0.5 becomes 127.5 + 0.5 = 128.
uint8_t toByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 1.0)
        return 255;
    return static_cast<uint8_t>(value * 255.0 + 0.5);
}

double sceneDot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// keeps the part of the polygon on the inner side (dot(p, n) <= dist)
std::vector<HostPoint> clipToPlane(const std::vector<HostPoint>& in, const float n[3], float dist)
{
    // Walks the edges a to b in order, keeping a when it is inside and adding the crossing point
    // after it, so the winding survives. A polygon wholly outside comes back empty.
    std::vector<HostPoint> out;
    size_t count = in.size();
    for (size_t i = 0; i < count; i++)
    {
        const HostPoint& a = in[i];
        const HostPoint& b = in[(i + 1) % count];
        double da = a[0] * n[0] + a[1] * n[1] + a[2] * n[2] - dist;
        double db = b[0] * n[0] + b[1] * n[1] + b[2] * n[2] - dist;
        if (da <= 0)
            out.push_back(a);
        // Both comparisons are strict because a corner lying on the plane is already kept above
        // and would otherwise appear twice. With da = -1 and db = 3 the cut is at t = -1 / -4 =
        // 0.25 of the way to b.
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
        {
            double t = da / (da - db);
            out.push_back({static_cast<float>(a[0] + (b[0] - a[0]) * t),
                           static_cast<float>(a[1] + (b[1] - a[1]) * t),
                           static_cast<float>(a[2] + (b[2] - a[2]) * t)});
        }
    }
    return out;
}

} // namespace

// Dividing by the squared length lets callers pass a normal of any length, as draw() does. For (0,
// 3, 4) the result is (9 * 0.65 + 16 * 1.0) / 25 = 0.874. A zero or NaN normal gives full
// brightness.
float HostFaceShade(const float normal[3])
{
    double x = normal[0], y = normal[1], z = normal[2];
    double length = x * x + y * y + z * z;
    if (!(length > 0))
        return 1.0f;
    double up = z > 0 ? 1.0 : 0.45;
    return static_cast<float>((x * x * 0.8 + y * y * 0.65 + z * z * up) / length);
}

// Starts each non-bevel plane as a huge square and cuts it by the other non-bevel planes; what is
// left is the face. Results are appended without clearing the vectors, and a face and its normal
// share an index if both vectors came in with equal sizes.
void HostBrushFaces(const HostBrush& brush, std::vector<std::vector<HostPoint>>& faces,
                    std::vector<HostPoint>& normals)
{
    for (size_t p = 0; p < brush.planes.size(); p++)
    {
        const HostPlane& plane = brush.planes[p];
        if (plane.bevel)
            continue;
        const float* n = plane.normal;
        // two axes in the plane with u x v = n
        float ref[3] = {0, 0, 1};
        // The cross product with ref shrinks to zero when ref is parallel to n, and the division
        // by ul would fail, so steep normals take the x axis instead. For n = (0, 0, 1) this gives
        // u = (0, -1, 0) and v = (1, 0, 0).
        if (std::fabs(n[2]) > 0.9f)
            ref[0] = 1, ref[2] = 0;
        float u[3] = {ref[1] * n[2] - ref[2] * n[1], ref[2] * n[0] - ref[0] * n[2],
                      ref[0] * n[1] - ref[1] * n[0]};
        float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float& c : u)
            c /= ul;
        float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                      n[0] * u[1] - n[1] * u[0]};
        // The point of the plane nearest the world origin, which holds for a unit normal. The
        // square reaches kBigFace to each side of it, so parts of a brush farther out along the
        // plane are lost.
        float c[3] = {n[0] * plane.dist, n[1] * plane.dist, n[2] * plane.dist};
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<HostPoint> face;
        for (const auto& k : corners)
            face.push_back({c[0] + (u[0] * k[0] + v[0] * k[1]) * kBigFace,
                            c[1] + (u[1] * k[0] + v[1] * k[1]) * kBigFace,
                            c[2] + (u[2] * k[0] + v[2] * k[1]) * kBigFace});
        for (size_t q = 0; q < brush.planes.size() && face.size() >= 3; q++)
            if (q != p && !brush.planes[q].bevel)
                face = clipToPlane(face, brush.planes[q].normal, brush.planes[q].dist);
        // A plane that the others cut away entirely adds nothing, so an index into faces is not an
        // index into brush.planes.
        if (face.size() < 3)
            continue;
        faces.push_back(face);
        normals.push_back({n[0], n[1], n[2]});
    }
}

int HostScreenIndex(double v)
{
    const double kFar = 1e6;
    // Converting a double outside the int range is undefined in C++, so the limits are applied
    // before the cast. The negated comparison is what catches NaN.
    return static_cast<int>(!(v > -kFar) ? -kFar : (v > kFar ? kFar : v));
}

// Keeps a reference to the image but its own copy of the view: the image has to outlive the raster
// and keep its size, and later changes to the caller's view have no effect.
HostSceneRaster::HostSceneRaster(HostImage& image, const HostSceneView& view)
    : image_(image), view_(view)
{
    // The rectangle is half open, x0_ to x1_ - 1, and clipped to the image. A view at x = -10 with
    // width 100 covers columns 0 to 89.
    x0_ = std::max(0, HostScreenIndex(std::floor(view.x + 0.5)));
    y0_ = std::max(0, HostScreenIndex(std::floor(view.y + 0.5)));
    x1_ = std::min(image.width, HostScreenIndex(std::floor((double)view.x + view.width + 0.5)));
    y1_ = std::min(image.height, HostScreenIndex(std::floor((double)view.y + view.height + 0.5)));
    // A view wholly off the image would give a negative width, which would turn into an enormous
    // depth buffer size; here it becomes an empty rectangle.
    if (x1_ < x0_)
        x1_ = x0_;
    if (y1_ < y0_)
        y1_ = y0_;
    const double degrees = 3.14159265358979323846 / 360.0; // half angle in radians
    // Angles near 0 or 180 degrees, and NaN, would ruin the tangent below, so they fall back to
    // defaults.
    double fovX = view.fovX > 1 && view.fovX < 179 ? view.fovX : 90.0;
    double fovY = view.fovY > 1 && view.fovY < 179 ? view.fovY : 73.74;
    // Centre and scale come from the unclipped view, so a view partly off the image is cropped
    // rather than shifted or squeezed. With width 640 and fovX 90 the scale is 320 / tan(45
    // degrees) = 320.
    centerX_ = view.x + view.width / 2.0;
    centerY_ = view.y + view.height / 2.0;
    scaleX_ = (view.width / 2.0) / std::tan(fovX * degrees);
    scaleY_ = (view.height / 2.0) / std::tan(fovY * degrees);
    // Zero stands for infinitely far, so the first surface drawn at a pixel passes the depth test.
    depth_.assign(static_cast<size_t>(x1_ - x0_) * (y1_ - y0_), 0.0f);
}

void HostSceneRaster::clear(const float rgba[4])
{
    // The fourth component of rgba is ignored and the pixels become opaque. Depth is left alone;
    // clearDepth() resets it separately.
    for (int y = y0_; y < y1_; y++)
        for (int x = x0_; x < x1_; x++)
        {
            uint8_t* p = image_.pixel(x, y);
            for (int c = 0; c < 3; c++)
                p[c] = toByte(rgba[c]);
            p[3] = 255;
        }
}

void HostSceneRaster::clearDepth()
{
    std::fill(depth_.begin(), depth_.end(), 0.0f);
}

// Gives the distance forward, to the left and up, in that order. The subtraction is done in double
// to keep precision far from the world origin.
void HostSceneRaster::camera(const float point[3], double out[3]) const
{
    double d[3] = {static_cast<double>(point[0]) - view_.origin[0],
                   static_cast<double>(point[1]) - view_.origin[1],
                   static_cast<double>(point[2]) - view_.origin[2]};
    for (int i = 0; i < 3; i++)
    {
        double axis[3] = {view_.axis[i][0], view_.axis[i][1], view_.axis[i][2]};
        out[i] = sceneDot(d, axis);
    }
}

bool HostSceneRaster::project(const float point[3], float& x, float& y) const
{
    double c[3];
    camera(point, c);
    if (c[0] < kNear)
        return false;
    // Left and up are positive in camera space while image x grows rightward and y downward, hence
    // the minus signs. With centre and scale both 320, a point 100 ahead and 50 to the left lands
    // at 320 - 0.5 * 320 = 160.
    x = static_cast<float>(centerX_ - c[1] / c[0] * scaleX_);
    y = static_cast<float>(centerY_ - c[2] / c[0] * scaleY_);
    return true;
}

void HostSceneRaster::polygon(const HostPoint* points, int count, const float rgba[4],
                              bool cullBack, bool shade, bool blendOnly)
{
    draw(points, nullptr, count, rgba, cullBack, shade, blendOnly, nullptr);
}

void HostSceneRaster::texturedPolygon(const HostPoint* points, const float* st, int count,
                                      const HostImage* picture, const float rgba[4])
{
    // An empty picture is passed on as null, since pictureTexel() needs at least one texel to
    // read.
    draw(points, st, count, rgba, false, false, true,
         picture && picture->width > 0 && picture->height > 0 ? picture : nullptr);
}

void HostSceneRaster::draw(const HostPoint* points, const float* st, int count, const float rgba[4],
                           bool cullBack, bool shade, bool blendOnly, const HostImage* picture)
{
    if (count < 3 || x1_ <= x0_ || y1_ <= y0_)
        return;
    // the face normal by Newell's method
    double n[3] = {0, 0, 0};
    // Summing over the edges works even when some corners are collinear. The normal points to the
    // side from which the corners run counter-clockwise, and its length is twice the area.
    for (int i = 0; i < count; i++)
    {
        const HostPoint& a = points[i];
        const HostPoint& b = points[(i + 1) % count];
        n[0] += (static_cast<double>(a[1]) - b[1]) * (static_cast<double>(a[2]) + b[2]);
        n[1] += (static_cast<double>(a[2]) - b[2]) * (static_cast<double>(a[0]) + b[0]);
        n[2] += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
    }
    double toEye[3] = {view_.origin[0] - static_cast<double>(points[0][0]),
                       view_.origin[1] - static_cast<double>(points[0][1]),
                       view_.origin[2] - static_cast<double>(points[0][2])};
    bool facing = sceneDot(n, toEye) > 0;
    if (cullBack && !facing)
        return;
    float color[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (shade)
    {
        // a face seen from behind is lit as its front
        float normal[3] = {static_cast<float>(facing ? n[0] : -n[0]),
                           static_cast<float>(facing ? n[1] : -n[1]),
                           static_cast<float>(facing ? n[2] : -n[2])};
        float light = HostFaceShade(normal);
        for (int c = 0; c < 3; c++)
            color[c] *= light;
    }
    // camera space with the texture coordinates, cut at the near distance
    typedef std::array<double, 5> CameraVertex;
    std::vector<CameraVertex> cam;
    for (int i = 0; i < count; i++)
    {
        double c[3];
        camera(points[i].data(), c);
        cam.push_back({c[0], c[1], c[2], st ? st[2 * i] : 0.0, st ? st[2 * i + 1] : 0.0});
    }
    std::vector<CameraVertex> kept;
    // The near cut must come before the perspective divide, because corners behind the eye would
    // project mirrored. Texture coordinates are still linear here, so they are interpolated like
    // the positions.
    for (size_t i = 0; i < cam.size(); i++)
    {
        const auto& a = cam[i];
        const auto& b = cam[(i + 1) % cam.size()];
        if (a[0] >= kNear)
            kept.push_back(a);
        if ((a[0] >= kNear) != (b[0] >= kNear))
        {
            // An edge from distance 3 to -1 is cut at t = (1 - 3) / (-1 - 3) = 0.5.
            double t = (kNear - a[0]) / (b[0] - a[0]);
            CameraVertex cut;
            for (int k = 0; k < 5; k++)
                cut[k] = a[k] + (b[k] - a[k]) * t;
            cut[0] = kNear;
            kept.push_back(cut);
        }
    }
    if (kept.size() < 3)
        return;
    std::vector<ScreenVertex> screen;
    // Once divided by distance, 1, s and t vary linearly across the screen, which lets triangle()
    // blend them with plain weights.
    for (const auto& c : kept)
        screen.push_back({centerX_ - c[1] / c[0] * scaleX_, centerY_ - c[2] / c[0] * scaleY_,
                          1.0 / c[0], c[3] / c[0], c[4] / c[0]});
    // A fan around the first corner, which relies on the polygon being convex; five corners give
    // three triangles.
    for (size_t i = 1; i + 1 < screen.size(); i++)
    {
        const ScreenVertex tri[3] = {screen[0], screen[i], screen[i + 1]};
        triangle(tri, color, blendOnly, picture);
    }
}

namespace
{
// the texel at s, t of a picture, wrapping, as colour and alpha from 0 to 1
void pictureTexel(const HostImage& picture, double s, double t, float out[4])
{
    double fs = s - std::floor(s), ft = t - std::floor(t);
    // a coordinate that is not finite takes the first texel
    fs = fs >= 0 ? fs : 0;
    ft = ft >= 0 ? ft : 0;
    // A tiny negative s can round to a fraction of exactly 1.0, and the minimum keeps that inside
    // the picture. For s = -0.25 and width 64 the fraction is 0.75 and the column 48.
    int x = std::min(picture.width - 1, static_cast<int>(fs * picture.width));
    int y = std::min(picture.height - 1, static_cast<int>(ft * picture.height));
    const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    for (int c = 0; c < 4; c++)
        out[c] = p[c] / 255.0f;
}
} // namespace

void HostSceneRaster::triangle(const ScreenVertex* s, const float rgba[4], bool blendOnly,
                               const HostImage* picture)
{
    // Twice the signed area. The weights below are divided by it, sign included, so both windings
    // fill alike; slivers and NaN corners are dropped.
    double area =
        (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1]);
    if (!(std::fabs(area) > 1e-12))
        return;
    double minX = std::min({s[0][0], s[1][0], s[2][0]});
    double maxX = std::max({s[0][0], s[1][0], s[2][0]});
    double minY = std::min({s[0][1], s[1][1], s[2][1]});
    double maxY = std::max({s[0][1], s[1][1], s[2][1]});
    int fx = std::max(x0_, HostScreenIndex(std::floor(minX)));
    int lx = std::min(x1_ - 1, HostScreenIndex(std::ceil(maxX)));
    int fy = std::max(y0_, HostScreenIndex(std::floor(minY)));
    int ly = std::min(y1_ - 1, HostScreenIndex(std::ceil(maxY)));
    float alpha = rgba[3] < 0 ? 0 : (rgba[3] > 1 ? 1 : rgba[3]);
    int width = x1_ - x0_;
    for (int y = fy; y <= ly; y++)
    {
        // Pixels are sampled at their centres.
        double py = y + 0.5;
        for (int x = fx; x <= lx; x++)
        {
            double px = x + 0.5;
            // Each weight is the area opposite its corner as a share of the whole, so it is 1 at
            // that corner and 0 on the far edge.
            double w0 =
                ((s[2][0] - s[1][0]) * (py - s[1][1]) - (s[2][1] - s[1][1]) * (px - s[1][0])) /
                area;
            double w1 =
                ((s[0][0] - s[2][0]) * (py - s[2][1]) - (s[0][1] - s[2][1]) * (px - s[2][0])) /
                area;
            double w2 = 1.0 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            float inverse = static_cast<float>(w0 * s[0][2] + w1 * s[1][2] + w2 * s[2][2]);
            float& depth = depth_[static_cast<size_t>(y - y0_) * width + (x - x0_)];
            // Larger means nearer: distance 50 gives 0.02 and hides 0.01 at distance 100. On a tie
            // the surface drawn first stays.
            if (inverse <= depth)
                continue;
            // Depth depends on this flag alone, not on alpha, so a translucent polygon drawn
            // without it still hides what comes later behind it.
            if (!blendOnly)
                depth = inverse;
            float color[4] = {rgba[0], rgba[1], rgba[2], alpha};
            if (picture)
            {
                // perspective-correct texture coordinates
                double sz = w0 * s[0][3] + w1 * s[1][3] + w2 * s[2][3];
                double tz = w0 * s[0][4] + w1 * s[1][4] + w2 * s[2][4];
                float texel[4];
                // Dividing by the blended 1 / distance recovers the true coordinate. Midway on
                // screen between s = 0 at distance 1 and s = 1 at distance 3, sz is 1/6 and
                // inverse 2/3, giving s = 0.25 rather than 0.5.
                pictureTexel(*picture, sz / inverse, tz / inverse, texel);
                for (int c = 0; c < 4; c++)
                    color[c] *= texel[c];
            }
            uint8_t* p = image_.pixel(x, y);
            for (int c = 0; c < 3; c++)
                p[c] = toByte(color[c] * color[3] + (p[c] / 255.0) * (1.0 - color[3]));
            p[3] = 255;
        }
    }
}
