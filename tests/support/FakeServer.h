#pragma once
// A data server that records every call into a shared journal, for tests of the processor and
// the application that need servers without a network.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "servers/znServer.h"

namespace zr::test {

class FakeServer : public TOPCServer {
public:
  // Entries read "<Alias>.<Call>", e.g. "S1.Connect" or "S1.Write(3)".
  explicit FakeServer(std::vector<std::string> &journal, std::string alias = "S", std::uint8_t protocol = 1);

  bool ConnectResult = true;
  bool DisconnectResult = true;
  bool ReadResult = true;
  bool WriteResult = true;
  // Results of the next reads and writes, taken in turn before ReadResult and WriteResult.
  std::deque<bool> ReadResults;
  std::deque<bool> WriteResults;
  // Calls that raise zr::Error once they are noted, by their entry without the alias ("Read(0)").
  std::set<std::string> ThrowOn;
  // Runs inside every read, as a server puts what it read into the linked attributes.
  std::function<void(std::int32_t mode)> OnRead;

  bool Connect() override;
  bool Disconnect() override;
  void UpdateStatus() override;
  bool ReadData(std::int32_t mode) override;
  bool WriteData(std::int32_t mode) override;

private:
  void Note(const std::string &call);
  std::vector<std::string> &Journal_;
};

// Makes a fake server that writes into the journal.
std::unique_ptr<FakeServer> MakeFakeServer(std::vector<std::string> &journal, const std::string &alias,
                                           std::uint8_t protocol = 1);

} // namespace zr::test
