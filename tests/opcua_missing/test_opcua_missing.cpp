// Without the library the program lives on: one message says why OPC UA is unavailable.
#include "model/znError.h"
#include "servers/OPCUA.h"
#include "servers/uLoader.h"

#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace zr::test {
namespace {

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(OPCUAMissing, OneMessageNamesTheLibraryAndEndsWithTheVerdict) {
  const std::string beside = ProgramFolder() + "libopen62541.so";
  ASSERT_NE(access(beside.c_str(), F_OK), 0) << "no library may lie beside this program";

  std::vector<std::string> messages;
  SetOPCUALog([&](const std::string &message) { messages.push_back(message); });
  EXPECT_FALSE(AcquireOPCUALibrary());
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<std::string> lines = Lines(messages[0]);
  ASSERT_EQ(lines.size(), 4u) << messages[0];
  EXPECT_EQ(lines[0], "Не загружена библиотека libopen62541.so.");
  EXPECT_NE(lines[1].find("libopen62541.so"), std::string::npos) << "the system loader's reason";
  EXPECT_EQ(lines[2], beside);
  EXPECT_EQ(lines[3], "Подключение по протоколу OPC UA не доступно.");
  EXPECT_EQ(OPCUALibraryRefCount(), 0);
  EXPECT_FALSE(FreeOPCUALibrary());

  // The next server tries again, and the raising form carries the same text.
  EXPECT_FALSE(AcquireOPCUALibrary());
  EXPECT_EQ(messages.size(), 2u);
  try {
    LoadOPCUALibrary();
    ADD_FAILURE() << "loaded without a library";
  } catch (const Error &e) {
    EXPECT_EQ(e.what(), messages[0]);
  }
  EXPECT_EQ(OPCUALibraryRefCount(), 0);
  SetOPCUALog(nullptr);
}

} // namespace
} // namespace zr::test
