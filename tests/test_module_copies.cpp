// The server-side copy of the shared code carries the server switch; the host can
// load the server module and call its entries.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "bg_build.h"
#include "host_module.h"

namespace
{
intptr_t quietSyscall(intptr_t, ...)
{
    return 0;
}

TEST(ModuleCopies, ServerCopyIsBuiltForTheServer)
{
    EXPECT_STREQ(BG_BuildModule(), "server");
}

TEST(HostModule, LoadsTheServerModule)
{
    HostModule module;
    ASSERT_TRUE(module.load(HALVERN_FILE, quietSyscall)) << module.error();
    EXPECT_TRUE(module.loaded());
    EXPECT_EQ(module.call(14), -1); // not a command
}

TEST(HostModule, ReportsAMissingFile)
{
    HostModule module;
    EXPECT_FALSE(module.load("/nonexistent/libhalvern.so", quietSyscall));
    EXPECT_FALSE(module.error().empty());
    EXPECT_FALSE(module.loaded());
}
} // namespace
