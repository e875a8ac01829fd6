#pragma once
// The server dialog's connection test of an OPC UA endpoint, behind a port so that tests can give
// every outcome without a network.
#include <string>

namespace zr::ui {

struct UaTestOutcome {
  bool Connected = false;
  // The OPC UA library could be loaded.
  bool LibLoaded = false;
};

class UaConnectionTest {
public:
  virtual ~UaConnectionTest() = default;
  virtual UaTestOutcome Test(const std::string &name, const std::string &address) = 0;
};

// A temporary OPC UA server of that name and endpoint: connected, disconnected again on success,
// then freed. The processor's servers are not touched.
class LibraryUaConnectionTest : public UaConnectionTest {
public:
  UaTestOutcome Test(const std::string &name, const std::string &address) override;
};

} // namespace zr::ui
