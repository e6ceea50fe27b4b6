/*
 * Reads map text into entity text for the module and a world of convex brushes. Reader splits the
 * text into tokens and can take one back; Parser works down from entity to box or brush to plane;
 * HostParseMap() drives both, one entity at a time. Finished brushes are appended to the shared
 * output, and a model is an unbroken run of them. Reader keeps the first fault, and HostParseMap()
 * judges by it at the end, clearing the world and the entity text if there was one.
 */
#include "host_map.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const int kMaxEntities = 1000;
const int kMaxBrushes = 8192;
const int kMaxPlanes = 64;
// Largest size a number in the text may have; it also seeds the bounds of a model.
const float kCoordLimit = 32768.0f;

struct NamedFlag
{
    const char* name;
    int value;
};

// The null name ends the search in Parser::flags(), so new entries must go before it.
const NamedFlag kContentNames[] = {
    {"solid", 0x1},      {"lava", 0x8},         {"slime", 0x10},         {"water", 0x20},
    {"fog", 0x40},       {"missileclip", 0x80}, {"playerclip", 0x10000}, {"monsterclip", 0x20000},
    {"body", 0x2000000}, {"corpse", 0x4000000}, {"trigger", 0x40000000}, {nullptr, 0}};

const NamedFlag kSurfaceNames[] = {{"nodamage", 0x1}, {"slick", 0x2},     {"sky", 0x4},
                                   {"ladder", 0x8},   {"noimpact", 0x10}, {"nomarks", 0x20},
                                   {"nodraw", 0x80},  {nullptr, 0}};

struct Token
{
    std::string text;
    bool quoted = false;
    int line = 0;
};

class Reader
{
  public:
    Reader(const std::string& file, const std::string& text) : file_(file), text_(text) {}

    // false at the end of the text or on a lexical fault (then error() is set)
    bool next(Token& t)
    {
        // A token that was put back comes out with its own line number, and the reading position
        // stays where it is.
        if (hasPeek_)
        {
            hasPeek_ = false;
            t = peek_;
            return true;
        }
        skipSpace();
        if (pos_ >= text_.size())
            return false;
        t = Token();
        t.line = line_;
        char c = text_[pos_];
        if (c == '"')
        {
            pos_++;
            // There are no escapes, so quoted text can hold neither a quote nor a line break.
            // entity() relies on this when it writes the pairs between quotes again.
            while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n')
                t.text += text_[pos_++];
            if (pos_ >= text_.size() || text_[pos_] != '"')
            {
                fault(t.line, "missing closing double quote");
                return false;
            }
            pos_++;
            t.quoted = true;
            if (t.text.size() >= 1024)
            {
                fault(t.line, "text longer than 1023 characters");
                return false;
            }
            return true;
        }
        // strchr would also match a zero character, but skipSpace() has already passed everything
        // up to the space character.
        if (std::strchr("{}()|", c))
        {
            t.text = std::string(1, c);
            pos_++;
            return true;
        }
        // A word ends at white space, a bracket, a bar or a quote, so "water|fog" is three tokens.
        // A "//" inside a word does not start a comment, as only skipSpace() looks for one.
        while (pos_ < text_.size() && (unsigned char)text_[pos_] > ' ' &&
               !std::strchr("{}()|\"", text_[pos_]))
            t.text += text_[pos_++];
        return true;
    }
    // There is room for one token: a second unread() before the following next() would replace the
    // first.
    void unread(const Token& t)
    {
        peek_ = t;
        hasPeek_ = true;
    }
    // Only the first fault is kept, so callers may report "the file ended" after any failed next()
    // without hiding a lexical fault. It returns false so that they can report and fail in one
    // statement.
    bool fault(int line, const std::string& message)
    {
        if (error_.empty())
            error_ = file_ + ", line " + std::to_string(line) + ": " + message;
        return false;
    }
    const std::string& error() const { return error_; }
    int line() const { return line_; }

  private:
    void skipSpace()
    {
        while (pos_ < text_.size())
        {
            char c = text_[pos_];
            if (c == '\n')
            {
                line_++;
                pos_++;
            }
            else if ((unsigned char)c <= ' ')
                pos_++;
            else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    pos_++;
            else
                break;
        }
    }

    std::string file_;
    // Held by reference, so the text must outlive the reader.
    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    Token peek_;
    bool hasPeek_ = false;
    std::string error_;
};

// Each method reads its own piece of the grammar; a token that belongs to the caller is put back
// for it.
struct Parser
{
    Reader& in;
    HostMapData& out;

    bool expect(const char* what)
    {
        Token t;
        if (!in.next(t))
            return in.fault(in.line(), std::string("expected '") + what + "' but the file ended");
        // A quoted "{" is text and does not count as the bracket.
        if (t.quoted || t.text != what)
            return in.fault(t.line,
                            std::string("expected '") + what + "' but found '" + t.text + "'");
        return true;
    }

    // v is written even on failure, so callers' vectors are never read unset
    bool number(float& v)
    {
        v = 0;
        Token t;
        if (!in.next(t))
            return in.fault(in.line(), "expected a number but the file ended");
        char* endp = nullptr;
        double d = std::strtod(t.text.c_str(), &endp);
        // strtod also takes "inf" and "nan", which the isfinite test turns away; *endp catches
        // left-over letters as in "12x".
        if (t.quoted || t.text.empty() || *endp || !std::isfinite(d) || std::fabs(d) > kCoordLimit)
            return in.fault(t.line,
                            "expected a number (at most 32768 in size) but found '" + t.text + "'");
        v = (float)d;
        return true;
    }

    bool vector(float* v)
    {
        return expect("(") && number(v[0]) && number(v[1]) && number(v[2]) && expect(")");
    }

    // Reads one or more names or numbers joined by '|'. The result replaces value and is not added
    // to it, so "contents water" gives 0x20 without the default the brush started with.
    bool flags(const NamedFlag* names, int& value)
    {
        value = 0;
        for (;;)
        {
            Token t;
            if (!in.next(t))
                return in.fault(in.line(), "expected flags but the file ended");
            bool found = false;
            for (int i = 0; names[i].name; i++)
                if (t.text == names[i].name)
                {
                    value |= names[i].value;
                    found = true;
                }
            if (!found)
            {
                char* endp = nullptr;
                // Base 0 takes decimal, hex with 0x and octal with a leading zero; for a surface,
                // "slick | 0x80" gives 0x82.
                unsigned long n = std::strtoul(t.text.c_str(), &endp, 0);
                if (t.quoted || t.text.empty() || *endp || n > 0xffffffffUL)
                    return in.fault(t.line, "unknown flag '" + t.text + "'");
                value |= (int)(unsigned)n;
            }
            Token bar;
            // The end of the text is no fault here; the caller notices the missing bracket. A
            // lexical fault returns true as well, but the error stays set and HostParseMap()
            // rejects the map.
            if (!in.next(bar))
                return true;
            if (bar.text != "|" || bar.quoted)
            {
                in.unread(bar);
                return true;
            }
        }
    }

    bool material(int& surface)
    {
        float m;
        Token t;
        if (!number(m))
            return false;
        if (m < 0 || m > 255 || m != std::floor(m))
            return in.fault(in.line(), "material must be a whole number from 0 to 255");
        // The number goes into the top byte and the lower three stay: material 3 on 0x2 gives
        // 0x03000002.
        surface = (int)(((unsigned)surface & 0x00ffffffu) | ((unsigned)m << 24));
        return true;
    }

    // "surface ..." and "material n" after a face, plane or cut
    bool faceAttributes(int& surface)
    {
        // Takes every "surface" and "material" that follows, in any order, and puts back the first
        // other token.
        for (;;)
        {
            Token t;
            if (!in.next(t))
                return true;
            if (!t.quoted && t.text == "surface")
            {
                // flags() starts from zero, so the material is set aside and merged in again;
                // otherwise "material 3 surface slick" would lose the 3. The top byte of a number
                // given to "surface" is masked off.
                int material = (int)((unsigned)surface & 0xff000000u);
                if (!flags(kSurfaceNames, surface))
                    return false;
                surface = (int)(((unsigned)surface & 0x00ffffffu) | (unsigned)material);
            }
            else if (!t.quoted && t.text == "material")
            {
                if (!material(surface))
                    return false;
            }
            else
            {
                in.unread(t);
                return true;
            }
        }
    }

    // Stores a unit normal and the distance along it. ( 0 0 2 ) ( 0 0 32 ) has length 2, so the
    // normal becomes ( 0 0 1 ) and dist 32. The surface passed in is where the plane starts; its
    // own attributes may replace it.
    bool plane(HostPlane& p, int surface)
    {
        float n[3], point[3];
        if (!vector(n) || !vector(point))
            return false;
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Dividing by a length at or near zero would give a useless normal.
        if (len < 1e-6f)
            return in.fault(in.line(), "a plane normal must not be ( 0 0 0 )");
        for (int i = 0; i < 3; i++)
            p.normal[i] = n[i] / len;
        // keep axial normals exact
        for (int i = 0; i < 3; i++)
            if (std::fabs(p.normal[i]) > 0.99999f && n[(i + 1) % 3] == 0 && n[(i + 2) % 3] == 0)
                p.normal[i] = p.normal[i] > 0 ? 1.0f : -1.0f;
        p.dist = p.normal[0] * point[0] + p.normal[1] * point[1] + p.normal[2] * point[2];
        p.surfaceFlags = surface;
        return faceAttributes(p.surfaceFlags);
    }

    // optional runs parallel to b.planes: true for the six sides of a box, false for cuts and
    // written planes. HostFinishBrush() answers with a problem text, and the brush is stored only
    // when that is empty.
    bool addBrush(HostBrush& b, const std::vector<bool>& optional, int line)
    {
        if ((int)out.world.brushes().size() >= kMaxBrushes)
            return in.fault(line, "too many brushes");
        std::string problem = HostFinishBrush(b, optional);
        if (!problem.empty())
            return in.fault(line, "bad brush: " + problem);
        out.world.brushes().push_back(b);
        return true;
    }

    // shared head of "box" and "brush": contents, surface, material, face, cut
    bool attributes(HostBrush& b, int& surface, std::vector<bool>& optional, bool isBox)
    {
        // Stops at the first token it does not know and puts it back: for a brush that has to be
        // the '{', for a box it is the next item of the entity.
        for (;;)
        {
            Token t;
            if (!in.next(t))
                return true;
            if (t.quoted)
            {
                in.unread(t);
                return true;
            }
            if (t.text == "contents")
            {
                if (!flags(kContentNames, b.contents))
                    return false;
            }
            else if (t.text == "surface" || t.text == "material")
            {
                // Put back so that faceAttributes() reads this word along with all that follow. As
                // that call is greedy, attributes right behind a "face" or "cut" belong to it;
                // brush-wide ones must stand before these or after a "contents".
                in.unread(t);
                // Take sides that start at 0 and "surface slick face +z surface nodamage contents
                // solid surface nodraw". At the last "surface", before is 0x2 and the new value
                // 0x80: the five sides at 0x2 change and +z stays at 0x1.
                int before = surface;
                if (!faceAttributes(surface))
                    return false;
                // a box's own faces follow the brush-wide surface unless set per face
                if (isBox)
                    for (size_t i = 0; i < 6; i++)
                        if (b.planes[i].surfaceFlags == before)
                            b.planes[i].surfaceFlags = surface;
            }
            else if (isBox && t.text == "face")
            {
                Token which;
                // The position in this list is the index into b.planes, so it must match the order
                // in which HostBoxBrush() makes the sides.
                static const char* const kFaces[6] = {"-x", "+x", "-y", "+y", "-z", "+z"};
                int face = -1;
                if (in.next(which))
                    for (int i = 0; i < 6; i++)
                        if (which.text == kFaces[i])
                            face = i;
                if (face < 0)
                    return in.fault(which.line, "face takes one of +x -x +y -y +z -z");
                if (!faceAttributes(b.planes[(size_t)face].surfaceFlags))
                    return false;
            }
            else if (isBox && t.text == "cut")
            {
                // A cut starts from the surface in force at this point; later brush-wide
                // attributes reach only the first six planes.
                HostPlane p;
                // The six sides count towards the limit, which leaves 58 cuts. A failed plane()
                // adds nothing to b.planes, so the second size test tells the two failures apart,
                // and plane() has set its own fault by then.
                if ((int)b.planes.size() >= kMaxPlanes || !plane(p, surface))
                    return (int)b.planes.size() >= kMaxPlanes ? in.fault(t.line, "too many planes")
                                                              : false;
                b.planes.push_back(p);
                optional.push_back(false);
            }
            else
            {
                in.unread(t);
                return true;
            }
        }
    }

    bool box(int line)
    {
        float mins[3], maxs[3];
        if (!vector(mins) || !vector(maxs))
            return false;
        // Equal values are refused too, so a box has thickness on each axis.
        for (int i = 0; i < 3; i++)
            if (mins[i] >= maxs[i])
                return in.fault(line, "box mins must be below its maxs on every axis");
        HostBrush b = HostBoxBrush(mins, maxs, HOST_CONTENTS_SOLID);
        std::vector<bool> optional(6, true);
        int surface = 0;
        if (!attributes(b, surface, optional, true))
            return false;
        return addBrush(b, optional, line);
    }

    // The attributes before the '{' set the surface from which each plane starts. No planes exist
    // at that point, so unlike in a box there are none to bring up to date.
    bool brush(int line)
    {
        HostBrush b;
        b.contents = HOST_CONTENTS_SOLID;
        int surface = 0;
        std::vector<bool> optional;
        if (!attributes(b, surface, optional, false) || !expect("{"))
            return false;
        for (;;)
        {
            Token t;
            // The fault names the line of the word "brush", because the end of the text would not
            // show which brush was left open.
            if (!in.next(t))
                return in.fault(line, "brush opened here is never closed with '}'");
            if (!t.quoted && t.text == "}")
                break;
            if (t.quoted || t.text != "plane")
                return in.fault(t.line,
                                "expected 'plane' or '}' in a brush but found '" + t.text + "'");
            if ((int)b.planes.size() >= kMaxPlanes)
                return in.fault(t.line, "too many planes in one brush");
            HostPlane p;
            if (!plane(p, surface))
                return false;
            b.planes.push_back(p);
            optional.push_back(false);
        }
        return addBrush(b, optional, line);
    }

    // HostParseMap() has already taken the '{'. Entities cannot nest, so the brushes added from
    // here to the '}' form one run that starts at firstBrush.
    bool entity(int openLine, bool isWorld)
    {
        std::string pairs;
        bool hasModel = false;
        int firstBrush = (int)out.world.brushes().size();
        for (;;)
        {
            Token t;
            if (!in.next(t))
            {
                if (!in.error().empty())
                    return false;
                return in.fault(openLine, "entity opened here is never closed with '}'");
            }
            // Quoted text is tested first, so a key named "box" or "}" is a key and not syntax.
            if (t.quoted)
            {
                Token value;
                if (!in.next(value) || !value.quoted)
                    return in.fault(t.line, "key \"" + t.text + "\" needs a quoted value");
                if (t.text.empty())
                    return in.fault(t.line, "empty key");
                if (t.text == "model")
                    hasModel = true;
                pairs += "\"" + t.text + "\" \"" + value.text + "\"\n";
                continue;
            }
            if (t.text == "}")
                break;
            if (t.text == "{")
                return in.fault(t.line, "'{' inside an entity (missing '}' before it?)");
            if (t.text == "box")
            {
                if (!box(t.line))
                    return false;
            }
            else if (t.text == "brush")
            {
                if (!brush(t.line))
                    return false;
            }
            else
                return in.fault(t.line, "expected a quoted key, 'box', 'brush' or '}' but found '" +
                                            t.text + "'");
        }
        int numBrushes = (int)out.world.brushes().size() - firstBrush;
        // The world gets a model even without brushes: it must be model 0 so that the next entity
        // with brushes becomes "*1".
        if (isWorld || numBrushes > 0)
        {
            HostModel m;
            m.firstBrush = firstBrush;
            m.numBrushes = numBrushes;
            for (int i = 0; i < 3; i++)
            {
                // The bounds start inside out so that the first brush sets them. Without brushes
                // the loop below does not run, so they are put at the origin instead.
                m.mins[i] = numBrushes ? kCoordLimit : 0;
                m.maxs[i] = numBrushes ? -kCoordLimit : 0;
            }
            for (int b = firstBrush; b < firstBrush + numBrushes; b++)
                for (int i = 0; i < 3; i++)
                {
                    m.mins[i] = std::fmin(m.mins[i], out.world.brushes()[(size_t)b].mins[i]);
                    m.maxs[i] = std::fmax(m.maxs[i], out.world.brushes()[(size_t)b].maxs[i]);
                }
            // The number is the index this model is about to get, so the key has to be made before
            // push_back(). An entity with its own "model" key keeps it, though its brushes are
            // still stored as a model.
            if (!isWorld && !hasModel)
                pairs += "\"model\" \"*" + std::to_string(out.world.models().size()) + "\"\n";
            out.world.models().push_back(m);
        }
        out.entityText += "{\n" + pairs + "}\n";
        out.numEntities++;
        return true;
    }
};
} // namespace

bool HostParseMap(const std::string& fileName, const std::string& text, HostMapData& out,
                  std::string& error)
{
    out = HostMapData();
    out.name = fileName;
    Reader in(fileName, text);
    Parser p{in, out};
    Token t;
    // The loop ends both at the end of the text and on a lexical fault; only error() tells them
    // apart.
    while (in.next(t))
    {
        if (t.quoted || t.text != "{")
        {
            in.fault(t.line, "expected '{' to open an entity but found '" + t.text + "'");
            break;
        }
        if (out.numEntities >= kMaxEntities)
        {
            in.fault(t.line, "too many entities");
            break;
        }
        // The count is 0 just for the first entity, which makes it the world; entity() raises it
        // once it has succeeded.
        if (!p.entity(t.line, out.numEntities == 0))
            break;
    }
    if (in.error().empty() && out.numEntities == 0)
        in.fault(1, "the map holds no entity (the first must be the world)");
    if (in.error().empty() &&
        out.entityText.find("\"classname\" \"worldspawn\"") == std::string::npos)
        in.fault(1, "the first entity must have \"classname\" \"worldspawn\"");
    error = in.error();
    if (!error.empty())
    {
        // A failed parse leaves no partial world or text behind; the file name stays in out.
        out.world.clear();
        out.entityText.clear();
        out.numEntities = 0;
        return false;
    }
    // Comes last, when no more brushes will be added.
    out.world.index();
    return true;
}
