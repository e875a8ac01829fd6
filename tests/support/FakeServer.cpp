/*
 * Stands in for a data server without a network. Each overridden call first notes "<Alias>.<call>"
 * in the journal it shares with other fakes, so one journal shows the order of calls across
 * servers. Read and write results come from their scripted queues while these last, then from the
 * fixed fields. Connect and Disconnect keep Connected in step, so UpdateStatus reports 1 or 7 to
 * match.
 */
#include "support/FakeServer.h"

#include "model/znError.h"

namespace zr::test {

FakeServer::FakeServer(std::vector<std::string> &journal, std::string alias, std::uint8_t protocol)
    : Journal_(journal) {
  Alias = std::move(alias);
  Protocol = protocol;
}

void FakeServer::Note(const std::string &call) {
  Journal_.push_back(Alias + "." + call);
  // The entry is journalled before the throw, so a test sees the failing call in the journal as
  // well.
  if (ThrowOn.count(call) != 0) throw Error("сбой " + Alias + "." + call);
}

namespace {
// Pops the front of a scripted queue; once it is empty every call gets the fallback. For example,
// ReadResults {false} with ReadResult true gives false, then true on every later read.
bool Next(std::deque<bool> &scripted, bool otherwise) {
  if (scripted.empty()) return otherwise;
  const bool r = scripted.front();
  scripted.pop_front();
  return r;
}
} // namespace

bool FakeServer::Connect() {
  Note("Connect");
  Connected = ConnectResult;
  return ConnectResult;
}

bool FakeServer::Disconnect() {
  Note("Disconnect");
  Connected = false;
  // 7 is the same status UpdateStatus reports for a server that is not connected.
  Status = 7;
  return DisconnectResult;
}

void FakeServer::UpdateStatus() {
  Note("UpdateStatus");
  Status = Connected ? 1 : 7;
}

bool FakeServer::ReadData(std::int32_t mode) {
  Note("Read(" + std::to_string(mode) + ")");
  // OnRead runs before the result is chosen, so it fills attributes even on a read scripted to
  // fail.
  if (OnRead) OnRead(mode);
  return Next(ReadResults, ReadResult);
}

bool FakeServer::WriteData(std::int32_t mode) {
  Note("Write(" + std::to_string(mode) + ")");
  return Next(WriteResults, WriteResult);
}

std::unique_ptr<FakeServer> MakeFakeServer(std::vector<std::string> &journal, const std::string &alias,
                                           std::uint8_t protocol) {
  return std::make_unique<FakeServer>(journal, alias, protocol);
}

} // namespace zr::test
