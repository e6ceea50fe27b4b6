// Each deliverable is an ELF shared object of the target machine that exports
// exactly its entry points and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/elf_exports.h"

namespace
{
// The value follows the compiler's target macros, so the modules are checked against the machine
// the tests themselves are built for.
unsigned expectedMachine()
{
#if defined(__x86_64__)
    return 62;
#elif defined(__aarch64__)
    return 183;
#elif defined(__arm__)
    return 40;
#endif
}

struct Deliverable
{
    const char* path;
    std::set<std::string> exports;
};

const std::set<std::string> kModuleExports = {"dllEntry", "vmMain"};
const std::set<std::string> kBotExports = {"VKR2_VexabotBuild", "ExportBotFunctionsFromDLL"};

class ModuleExports : public ::testing::TestWithParam<Deliverable>
{
};

TEST_P(ModuleExports, ExportsOnlyItsEntryPoints)
{
    const Deliverable& d = GetParam();
    ElfExports elf = ReadElfExports(d.path);
    // A failed read leaves the other fields at their defaults or only partly filled, so the test
    // stops here instead of comparing them.
    ASSERT_TRUE(elf.ok) << elf.error;
    EXPECT_EQ(elf.machine, expectedMachine()) << d.path;
    EXPECT_EQ(elf.elfClass, (int)sizeof(void*) * 8) << d.path;
    // Set equality fails both ways: on a missing entry point and on an extra symbol that became
    // visible.
    EXPECT_EQ(elf.defined, d.exports) << d.path;
}

// GoogleTest needs unique parameter names of letters, digits and underscores, so the file name is
// cut at its first dot and other characters become underscores: out/libui.mp.android.x.so gives
// libui.
std::string nameOf(const ::testing::TestParamInfo<Deliverable>& info)
{
    std::string p = info.param.path;
    // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
    std::string base = p.substr(p.find_last_of('/') + 1);
    std::string out;
    for (char c : base.substr(0, base.find('.')))
        out += (char)(isalnum((unsigned char)c) ? c : '_');
    return out;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ModuleExports,
                         ::testing::Values(Deliverable{HALVERN_FILE, kModuleExports},
                                           Deliverable{CESTRA_FILE, kModuleExports},
                                           Deliverable{UI_FILE, kModuleExports},
                                           Deliverable{VEXABOT_FILE, kBotExports}),
                         nameOf);

TEST(ModuleFileNames, FollowTheAbiPattern)
{
    auto base = [](std::string p) { return p.substr(p.find_last_of('/') + 1); };
    std::string abi = KVR_ABI;
    EXPECT_EQ(base(HALVERN_FILE), "libhalvern.mp.android." + abi + ".so");
    EXPECT_EQ(base(CESTRA_FILE), "libcestra.mp.android." + abi + ".so");
    EXPECT_EQ(base(UI_FILE), "libui.mp.android." + abi + ".so");
    EXPECT_EQ(base(VEXABOT_FILE), "vexabot_nd.android." + abi + ".so");
}

TEST(ElfReader, RefusesWhatIsNotElf)
{
    // This source text lacks the ELF magic; a path that cannot be opened yields empty data and the
    // same error.
    ElfExports elf = ReadElfExports(__FILE__);
    EXPECT_FALSE(elf.ok);
    EXPECT_NE(elf.error.find("not an ELF file"), std::string::npos);
}
} // namespace
