// The library comes from beside the program, as in the shipped layout, with no loader path set.
#include "servers/uLoader.h"
#include "servers/uOPCUA.h"
#include "support/UATestServer.h"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace zr::test {
namespace {

// The test requires an empty loader path, so the file that dladdr reports for UA_Client_new shows
// the library came from the program's own folder. It then reads node 2258 of namespace 0 from a
// live test server, expects a DateTime back, and finally frees the library.
TEST(OPCUALayout, LoadsTheLibraryBesideTheProgramAndConnects) {
  const char *loaderPath = std::getenv("LD_LIBRARY_PATH");
  ASSERT_TRUE(loaderPath == nullptr || *loaderPath == '\0') << "must run without a loader path";

  ASSERT_TRUE(LoadOPCUALibrary());
  Dl_info info{};
  // dladdr maps the resolved entry point back to the loaded file that contains it; a result of
  // zero means no loaded object holds that address.
  ASSERT_NE(dladdr(reinterpret_cast<void *>(OPCUALib().UA_Client_new), &info), 0);
  EXPECT_EQ(std::string(info.dli_fname), ProgramFolder() + OPCUALibraryName);
  {
    // The block ends the lifetimes of the server and the variant before FreeOPCUALibrary runs.
    TUATestServer server;
    UA_Client *client = UANewClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(UAConnectWhenReady(client, server.Address()), UA_STATUSCODE_GOOD);
    TUAVariant now;
    EXPECT_EQ(UAReadValue(client, UANodeIdNumeric(0, 2258).Get(), now.Get()), UA_STATUSCODE_GOOD);
    EXPECT_EQ(UAVariantTypeIndex(now.Get()), UA_TYPES_DATETIME);
    UAFreeClient(client);
  }
  EXPECT_TRUE(FreeOPCUALibrary());
}

} // namespace
} // namespace zr::test
