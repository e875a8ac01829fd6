/*
 * Connects a throwaway UA server to the endpoint, reports the connection and library load, then
 * disconnects after success.
 */
#include "ui/logic/UaConnectionTest.h"

#include "servers/znServerUA.h"

namespace zr::ui {

UaTestOutcome LibraryUaConnectionTest::Test(const std::string &name, const std::string &address) {
  TUAServer server(name, address);
  UaTestOutcome outcome;
  outcome.Connected = server.Connect();
  outcome.LibLoaded = server.LibLoaded;
  if (outcome.Connected) server.Disconnect();
  return outcome;
}

} // namespace zr::ui
