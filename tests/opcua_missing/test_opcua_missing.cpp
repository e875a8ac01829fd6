// Without the library the program lives on: one message says why OPC UA is unavailable.
#include "model/znContext.h"
#include "model/znError.h"
#include "servers/OPCUA.h"
#include "servers/uLoader.h"
#include "servers/znServerUA.h"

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

// Each server created while the library is missing says so once in the main log, and then answers
// false to every connect and group pass: no client, so no connect can have succeeded.
TEST(OPCUAMissing, ServerLogsWhyAndNeverConnects) {
  ResetContext();
  std::vector<std::string> messages;
  ctx().LogPrn.SetCallback([&](const std::string &line) { messages.push_back(line); });
  TUAServer server("Сервер", "opc.tcp://127.0.0.1:4840");
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<std::string> lines = Lines(messages[0]);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.front().find("libopen62541.so"), std::string::npos);
  EXPECT_EQ(lines.back(), "Подключение по протоколу OPC UA не доступно.");
  EXPECT_FALSE(server.LibLoaded);
  EXPECT_EQ(OPCUALibraryRefCount(), 0);

  EXPECT_FALSE(server.Connect());
  EXPECT_FALSE(server.Connected);
  EXPECT_EQ(server.Client, nullptr);
  server.UpdateStatus();
  EXPECT_EQ(server.Status, 0);
  server.Status = 1; // even a server that claims to work exchanges nothing
  for (bool (TOPCServer::*pass)() :
       {&TOPCServer::ReadControlGroup, &TOPCServer::ReadOPCGroup, &TOPCServer::ReadWDGroup,
        &TOPCServer::ReadWDProcGroup, &TOPCServer::WriteControlGroup, &TOPCServer::WriteOPCGroup,
        &TOPCServer::WriteWDGroup, &TOPCServer::WriteWDProcGroup})
    EXPECT_FALSE((server.*pass)());
  EXPECT_FALSE(server.ReadData(0));
  EXPECT_FALSE(server.WriteData(0));

  TUAServer second;
  EXPECT_EQ(messages.size(), 2u);
  ResetContext();
}

} // namespace
} // namespace zr::test
