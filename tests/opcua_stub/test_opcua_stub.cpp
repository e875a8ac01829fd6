// A library that lacks one required name is closed again and the name is reported.
#include "servers/OPCUA.h"
#include "servers/uLoader.h"
#include "support/UATestServer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>

namespace zr::test {
namespace {

TEST(OPCUAStub, LibraryLackingOneNameIsClosedAndNamed) {
  const std::string stub = ProgramFolder() + "libopen62541.so";
  // The stand-in really has the other names, so the lookup gets as far as the missing one.
  void *own = dlopen(stub.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(own, nullptr) << dlerror();
  EXPECT_NE(dlsym(own, "UA_TYPES"), nullptr);
  EXPECT_NE(dlsym(own, "UA_Server_addMethodNodeEx"), nullptr);
  EXPECT_EQ(dlsym(own, "__UA_Client_readAttribute"), nullptr);
  dlclose(own);
  ASSERT_FALSE(LibraryStillOpen(stub));

  std::vector<std::string> messages;
  SetOPCUALog([&](const std::string &message) { messages.push_back(message); });
  EXPECT_FALSE(AcquireOPCUALibrary());
  SetOPCUALog(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Ошибка: процедура __UA_Client_readAttribute не загружена. \n"
                         "Подключение по протоколу OPC UA не доступно.");
  EXPECT_EQ(OPCUALibraryRefCount(), 0);
  EXPECT_EQ(OPCUALib().Handle, nullptr);
  EXPECT_EQ(OPCUALib().UA_Client_new, nullptr) << "no entry point of the closed library is kept";
  EXPECT_FALSE(LibraryStillOpen(stub)) << "closed again";
}

} // namespace
} // namespace zr::test
