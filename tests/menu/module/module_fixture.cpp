/*
 * Sets up two ways of testing the menu module. ModuleHostTest loads the module file into the host
 * and drives it through its entry calls, while ModuleCopyTest points the wrappers linked into the
 * test at the host and calls the code directly. Both use a fresh temporary folder for game and
 * write files and remove it afterwards. A separate helper computes the expected guid for a key
 * text independently of the module.
 */
#include "module_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <openssl/md5.h>

namespace
{
void quietOutput(void*, const std::string&) {}

// Two lowercase digits per byte, high half first: 0x3f gives "3f", and a 16-byte digest gives 32
// characters.
std::string hexOf(const unsigned char* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < count; i++)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// MD5 with each start word raised by seed x its multiplier
std::string seededMd5(const std::string& text, unsigned int seed)
{
    MD5_CTX ctx;
    MD5_Init(&ctx);
    // Must come after MD5_Init, which sets the start words, and before MD5_Update, which uses
    // them. The unsigned sums wrap at 32 bits; a seed of 0 would give plain MD5.
    ctx.A += seed * vkrGuidMultipliers[0];
    ctx.B += seed * vkrGuidMultipliers[1];
    ctx.C += seed * vkrGuidMultipliers[2];
    ctx.D += seed * vkrGuidMultipliers[3];
    MD5_Update(&ctx, text.data(), text.size());
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_Final(digest, &ctx);
    return hexOf(digest, MD5_DIGEST_LENGTH);
}
#pragma GCC diagnostic pop
} // namespace

std::string ModuleTest_TempDir()
{
    char pattern[] = "/tmp/menumod_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void ModuleTest_WriteFile(const std::string& path, const std::string& text)
{
    std::string folder = path.substr(0, path.rfind('/'));
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0)
        ADD_FAILURE() << "could not make " << folder;
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ModuleTest_ReferenceGuid(const std::string& keyText)
{
    // The second round hashes the 32 lowercase hex characters of the first, not its raw 16 bytes.
    // Uppercasing has to wait until the end, since capitals in between would change the second
    // digest.
    std::string guid = seededMd5(seededMd5(keyText, vkrGuidSeeds[0]), vkrGuidSeeds[1]);
    for (char& c : guid)
        c = (char)toupper((unsigned char)c);
    return guid;
}

void ModuleHostTest::SetUp()
{
    home = ModuleTest_TempDir();
    ASSERT_FALSE(home.empty());
    host.setOutput(quietOutput, nullptr);
    host.setRoots(MODULE_DATA_DIR, home + "/game", home + "/write");
    host.cvars().set("fs_homepath", home + "/keys", HOST_SET_COMMAND_LINE);
    setVideo(1920, 1080);
    // Roots, home path and video size are in place before the module loads. UI_INIT is not called
    // here, so a test can still write files or set cvars before init().
    ASSERT_TRUE(host.loadModule(UI_FILE)) << host.consoleText();
}

void ModuleHostTest::TearDown()
{
    host.files().closeAll();
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << home;
}

bool ModuleHostTest::init()
{
    host.callModule(UI_INIT);
    // Success is judged by the host's error text, not by the call's return value.
    return host.lastError().empty();
}

void ModuleHostTest::frame(int realTime)
{
    host.renderer().beginFrame();
    host.callModule(UI_REFRESH, realTime);
}

intptr_t ModuleHostTest::console(const std::vector<std::string>& words, int realTime)
{
    // The words must be in the host before the call, which itself carries only the time.
    host.setArgs(words);
    return host.callModule(UI_CONSOLE_COMMAND, realTime);
}

void ModuleHostTest::writeGameFile(const std::string& path, const std::string& text)
{
    ModuleTest_WriteFile(home + "/game/" + path, text);
}

std::vector<std::vector<float>> ModuleHostTest::picturesOf(const std::string& shader)
{
    // Drawn pictures are recorded by handle, so the name is turned into one first. The result
    // holds x, y, width and height per draw in the current frame, in draw order, and is empty when
    // the picture was not drawn.
    int handle = host.pictureHandle(shader);
    std::vector<std::vector<float>> rects;
    for (const HostRenderCall& call : host.renderer().frameCalls())
    {
        if (call.op == HOST_RENDER_STRETCH_PIC && call.handle == handle)
            rects.push_back({call.v[0], call.v[1], call.v[2], call.v[3]});
    }
    return rects;
}

int ModuleHostTest::countOf(const std::string& text) const
{
    int count = 0;
    const std::string& console = host.consoleText();
    // Moving on by one character counts overlapping matches too: "aa" is found three times in
    // "aaaa".
    for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
        count++;
    return count;
}

void ModuleCopyTest::SetUp()
{
    home = ModuleTest_TempDir();
    ASSERT_FALSE(home.empty());
    host.setOutput(quietOutput, nullptr);
    host.setRoots(MODULE_DATA_DIR, home + "/game", home + "/write");
    host.setVideoSize(640, 480);
    // No module file is loaded here, so the linked wrappers need the host entry before String_Init
    // runs.
    dllEntry((uiSyscall_t)HostMenu::systemCall);
    run([] { String_Init(); });
}

void ModuleCopyTest::TearDown()
{
    host.files().closeAll();
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << home;
}

void ModuleCopyTest::writeGameFile(const std::string& path, const std::string& text)
{
    ModuleTest_WriteFile(home + "/game/" + path, text);
}
