// A recording stand-in for the host engine's bot system, answering through the fake host:
// library variables, navigation readiness and clock, characters and per-bot states, the
// elementary-action input of each think, and the user commands handed back.
#pragma once

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai_main.h"
#include "fake_host.h"
#include "g_bot_utils.h"

struct BotSystemDouble
{
    std::vector<std::pair<std::string, std::string>> libVars;
    std::vector<int> calls;           // every bot-system call number, in order
    std::vector<int> updatedEntities; // entity numbers handed over each bot frame
    std::vector<int> resetInputs;     // clients whose think started
    std::vector<std::pair<int, usercmd_t>> userCommands;
    std::vector<int> freedHandles;
    bool navigationLoaded = false;
    float navigationTime = 0;
    int character = 7;
    int nextHandle = 100;
    int failingLoad = 0; // call number of a load that reports failure
    std::map<int, float> characteristics;
    std::map<int, std::string> characteristicTexts;
    bot_input_t input = {};
    std::string chatMessage;                  // the chat state's prepared message
    std::vector<std::string> consoleMessages; // queued to a bot's own console
    // navigation over a grid of 64-unit cells covering 0..1024 on x and y, every height
    bool gridNavigation = false;
    std::set<int> unreachableAreas;
    std::set<int> ladderAreas;
    // travel times to chosen goal areas in place of the grid's (from any reachable area)
    std::map<int, int> travelTimeToArea;
    // the movement prediction: gets the start velocity and fills the host's move record
    std::function<int(const float* velocity, void* move)> predictMovement;
    std::vector<int> selectedWeapons; // weapons chosen through the elementary actions
    bool entityInfo = false;          // the host knows every entity in use where it stands
    // the host's view and collision: open unless a test closes them
    bool inView = false; // every point is in view of every other
    bool wall = false;   // a wall of the world across x = wallX stops the traces crossing it
    float wallX = 0;
    bool playersBlock = false; // traces stop at the first player's box they enter

    static constexpr float kCell = 64;
    static int GridArea(const float* p)
    {
        if (p[0] < 0 || p[1] < 0 || p[0] >= 16 * kCell || p[1] >= 16 * kCell)
            return 0;
        return 1 + (int)(p[0] / kCell) + 16 * (int)(p[1] / kCell);
    }
    static void GridCentre(int area, float* out)
    {
        out[0] = ((area - 1) % 16 + 0.5f) * kCell;
        out[1] = ((area - 1) / 16 + 0.5f) * kCell;
        out[2] = 0;
    }
    bool Reachable(int area) const { return area > 0 && !unreachableAreas.count(area); }
    // ten hundredths of a second per cell, 1 within the same cell
    int GridTravelTime(int from, int to) const
    {
        if (!Reachable(from) || !Reachable(to))
            return 0;
        int dx = std::abs((from - 1) % 16 - (to - 1) % 16);
        int dy = std::abs((from - 1) / 16 - (to - 1) / 16);
        return 1 + 10 * (dx + dy);
    }
    int GridBoxAreas(const float* mins, const float* maxs, int* areas, int max) const
    {
        int n = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
            {
                if ((x + 1) * kCell <= mins[0] || x * kCell > maxs[0] ||
                    (y + 1) * kCell <= mins[1] || y * kCell > maxs[1])
                    continue;
                if (n < max)
                    areas[n++] = 1 + x + 16 * y;
            }
        return n;
    }

    // the centres of the reachable cells within range, by rows from the low y
    float gridCentres[256][3] = {};
    int GridAreasInRange(const float* from, float range, float** out, int max)
    {
        int n = 0;
        for (int area = 1; area <= 256; area++)
        {
            float* c = gridCentres[area - 1];
            GridCentre(area, c);
            const float dx = c[0] - from[0], dy = c[1] - from[1];
            if (!Reachable(area) || dx * dx + dy * dy > range * range)
                continue;
            if (n < max)
                out[n++] = c;
        }
        return n;
    }

    bool AnswerGrid(int number, const intptr_t* a, intptr_t& result)
    {
        switch (number)
        {
        case BOTLIB_AAS_POINT_AREA_NUM:
            result = GridArea((const float*)a[0]);
            return true;
        case BOTLIB_AAS_AREA_REACHABILITY:
            result = Reachable((int)a[0]);
            return true;
        case BOTLIB_AAS_AREA_LADDER:
            result = ladderAreas.count((int)a[0]) ? 1 : 0;
            return true;
        case BOTLIB_AAS_AREA_CENTER:
            GridCentre((int)a[0], (float*)a[1]);
            return true;
        case BOTLIB_AAS_AREA_WAYPOINT:
            result = 0;
            return true;
        case BOTLIB_AAS_BBOX_AREAS:
            result = GridBoxAreas((const float*)a[0], (const float*)a[1], (int*)a[2], (int)a[3]);
            return true;
        case BOTLIB_AAS_TRACE_AREAS:
        {
            int area = GridArea((const float*)a[0]);
            result = area && a[4] > 0 ? 1 : 0;
            if (result)
                ((int*)a[2])[0] = area;
            return true;
        }
        case BOTLIB_AAS_LISTAREASINRANGE:
            result = GridAreasInRange((const float*)a[0], Float(a[2]), (float**)a[4], (int)a[5]);
            return true;
        case BOTLIB_AAS_AREA_TRAVEL_TIME_TO_GOAL_AREA:
        {
            auto it = travelTimeToArea.find((int)a[2]);
            result = it != travelTimeToArea.end() && Reachable((int)a[0])
                         ? it->second
                         : GridTravelTime((int)a[0], (int)a[2]);
            return true;
        }
        default:
            return false;
        }
    }

    // where the segment from `start` by `delta` enters the box, as a fraction; above 1 when it
    // misses or starts inside
    static float EnterBox(const float* start, const float* delta, const float* mins,
                          const float* maxs)
    {
        float enter = 0, leave = 1;
        for (int i = 0; i < 3; i++)
        {
            if (delta[i] == 0)
            {
                if (start[i] < mins[i] || start[i] > maxs[i])
                    return 2;
                continue;
            }
            float a = (mins[i] - start[i]) / delta[i], b = (maxs[i] - start[i]) / delta[i];
            if (a > b)
                std::swap(a, b);
            enter = std::max(enter, a);
            leave = std::min(leave, b);
        }
        return enter <= leave && enter > 0 ? enter : 2;
    }

    void Trace(trace_t* tr, const float* start, const float* mins, const float* maxs,
               const float* end, int passEnt)
    {
        std::memset(tr, 0, sizeof(*tr));
        tr->fraction = 1.0f;
        tr->entityNum = ENTITYNUM_NONE;
        float delta[3];
        VectorSubtract(end, start, delta);
        if (wall && (start[0] - wallX) * (end[0] - wallX) < 0)
        {
            tr->fraction = (wallX - start[0]) / delta[0];
            tr->entityNum = ENTITYNUM_WORLD;
        }
        for (int i = 0; playersBlock && i < MAX_CLIENTS; i++)
        {
            const gentity_t* ent = &g_entities[i];
            if (i == passEnt || !ent->inuse || !ent->client)
                continue;
            // the player's box grown by the traced box
            float lo[3], hi[3];
            for (int k = 0; k < 3; k++)
            {
                lo[k] = ent->r.currentOrigin[k] + kPlayerMins[k] - (maxs ? maxs[k] : 0);
                hi[k] = ent->r.currentOrigin[k] + kPlayerMaxs[k] - (mins ? mins[k] : 0);
            }
            const float f = EnterBox(start, delta, lo, hi);
            if (f < tr->fraction)
            {
                tr->fraction = f;
                tr->entityNum = i;
            }
        }
        VectorMA(start, tr->fraction, delta, tr->endpos);
    }
    static constexpr float kPlayerMins[3] = {-15, -15, -24};
    static constexpr float kPlayerMaxs[3] = {15, 15, 32};

    static float Float(intptr_t arg)
    {
        int32_t bits = (int32_t)arg;
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    static intptr_t FloatResult(float f)
    {
        int32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return (intptr_t)bits;
    }
    size_t Count(int number) const
    {
        size_t n = 0;
        for (int c : calls)
            n += c == number;
        return n;
    }

    // the script parser's calls share the range; the fake host answers those
    static bool IsParserCall(int number)
    {
        return number == BOTLIB_PC_LOAD_SOURCE || number == BOTLIB_PC_FREE_SOURCE ||
               number == BOTLIB_PC_READ_TOKEN || number == BOTLIB_PC_SOURCE_FILE_AND_LINE ||
               number == BOTLIB_PC_UNREAD_TOKEN || number == BOTLIB_PC_ADD_GLOBAL_DEFINE;
    }

    bool Answer(int number, const intptr_t* a, intptr_t& result)
    {
        // user info set by the module is what the host hands back later
        if (number == G_SET_USERINFO)
        {
            host.userinfo[(int)a[0]] = (const char*)a[1];
            result = 0;
            return true;
        }
        if (number == G_IN_PVS || number == G_IN_PVS_IGNORE_PORTALS)
        {
            result = inView;
            return true;
        }
        if (number == G_TRACE || number == G_TRACECAPSULE)
        {
            Trace((trace_t*)a[0], (const float*)a[1], (const float*)a[2], (const float*)a[3],
                  (const float*)a[4], (int)a[5]);
            result = 0;
            return true;
        }
        if (number < 200 || number >= 579 || IsParserCall(number))
            return false;
        calls.push_back(number);
        result = 0;
        if (gridNavigation && AnswerGrid(number, a, result))
            return true;
        switch (number)
        {
        case BOTLIB_LIBVAR_SET:
            libVars.push_back({(const char*)a[0], (const char*)a[1]});
            return true;
        case BOTLIB_UPDATENTITY:
            updatedEntities.push_back((int)a[0]);
            return true;
        case BOTLIB_AAS_INITIALIZED:
            result = navigationLoaded;
            return true;
        case BOTLIB_AAS_TIME:
            result = FloatResult(navigationTime);
            return true;
        case BOTLIB_EA_RESET_INPUT:
            resetInputs.push_back((int)a[0]);
            return true;
        case BOTLIB_EA_GET_INPUT:
            std::memcpy((void*)a[2], &input, sizeof(input));
            return true;
        case BOTLIB_USER_COMMAND:
            userCommands.push_back({(int)a[0], *(const usercmd_t*)a[1]});
            return true;
        case BOTLIB_AAS_ENTITY_INFO:
        {
            const int num = (int)a[0];
            if (!entityInfo || num < 0 || num >= MAX_GENTITIES || !g_entities[num].inuse)
                return true;
            aas_entityinfo_t* info = (aas_entityinfo_t*)a[1];
            info->valid = 1;
            info->number = num;
            VectorCopy(g_entities[num].r.currentOrigin, info->origin);
            VectorCopy(g_entities[num].r.mins, info->mins);
            VectorCopy(g_entities[num].r.maxs, info->maxs);
            return true;
        }
        case BOTLIB_AAS_PREDICT_CLIENT_MOVEMENT:
            result = predictMovement ? predictMovement((const float*)a[5], (void*)a[0]) : 0;
            return true;
        case BOTLIB_EA_SELECT_WEAPON:
            selectedWeapons.push_back((int)a[1]);
            return true;
        case BOTLIB_AI_LOAD_CHARACTER:
            result = failingLoad == number ? 0 : character;
            return true;
        case BOTLIB_AI_ALLOC_GOAL_STATE:
        case BOTLIB_AI_ALLOC_WEAPON_STATE:
        case BOTLIB_AI_ALLOC_CHAT_STATE:
        case BOTLIB_AI_ALLOC_MOVE_STATE:
            result = nextHandle++;
            return true;
        case BOTLIB_AI_LOAD_ITEM_WEIGHTS:
        case BOTLIB_AI_LOAD_WEAPON_WEIGHTS:
        case BOTLIB_AI_LOAD_CHAT_FILE:
            result = failingLoad == number ? 1 : 0;
            return true;
        case BOTLIB_AI_FREE_CHARACTER:
        case BOTLIB_AI_FREE_GOAL_STATE:
        case BOTLIB_AI_FREE_WEAPON_STATE:
        case BOTLIB_AI_FREE_CHAT_STATE:
        case BOTLIB_AI_FREE_MOVE_STATE:
            freedHandles.push_back((int)a[0]);
            return true;
        case BOTLIB_AI_CHARACTERISTIC_BFLOAT:
        {
            auto it = characteristics.find((int)a[1]);
            float value = it == characteristics.end() ? Float(a[2]) : it->second;
            result = FloatResult(value);
            return true;
        }
        case BOTLIB_AI_GET_CHAT_MESSAGE:
        {
            char* out = (char*)a[1];
            int size = (int)a[2];
            if (out && size > 0)
            {
                std::strncpy(out, chatMessage.c_str(), (size_t)size - 1);
                out[size - 1] = 0;
            }
            return true;
        }
        case BOTLIB_AI_QUEUE_CONSOLE_MESSAGE:
            consoleMessages.push_back((const char*)a[2]);
            return true;
        case BOTLIB_AI_CHARACTERISTIC_STRING:
        {
            std::string text = characteristicTexts[(int)a[1]];
            char* out = (char*)a[2];
            int size = (int)a[3];
            if (out && size > 0)
            {
                std::strncpy(out, text.c_str(), (size_t)size - 1);
                out[size - 1] = 0;
            }
            return true;
        }
        default:
            return true;
        }
    }

    void Install()
    {
        host.extraCalls = [this](int number, const intptr_t* a, intptr_t& result)
        { return Answer(number, a, result); };
    }
};
