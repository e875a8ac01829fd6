#pragma once
// The PI server. On this platform it never loads the PI API; the exchange logic works through PiApi.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "servers/PIAPI32.h"
#include "servers/znServer.h"

namespace zr {

class TPIServer : public TOPCServer {
public:
  TPIServer();
  TPIServer(const std::string &name, const std::string &node, std::int32_t port, const std::string &userName,
            const std::string &password);
  // Works through the given calls, as if the PI API were loaded.
  explicit TPIServer(std::unique_ptr<PiApi> api);
  ~TPIServer() override;

  bool LibLoaded = false;
  std::string IP;
  std::int32_t Port = 0;
  std::string UserName;
  // Kept in memory only: never stored, shown or logged.
  std::string Password;
  std::int32_t Access = -1;
  std::int32_t LastResult = 0;
  // Per group, the point number of each item; grows ten entries at a time.
  std::array<std::vector<std::int32_t>, kGroupCount> PointNumbers;

  void SetParams(const std::string &name, const std::string &node, std::int32_t port,
                 const std::string &userName, const std::string &password);
  // The API's text for a result code; empty when it cannot be had.
  std::string PIErrorText(std::int32_t code, const std::string &call);

  bool Connect() override;
  bool Disconnect() override;
  void UpdateStatus() override;

  bool AddVar(TOPCGroup &group, TZantLink *link) override;
  bool ReadItem(TOPCItem &item) override;
  bool WriteItem(TOPCItem &item) override;
  bool EmptyReadResult() const override { return false; }
  bool IsHealthyState(std::uint8_t state) const override { return state == lhOk || state == lhBadQuality; }
  bool GroupsAvailable() const override { return LibLoaded && Api != nullptr; }

private:
  std::unique_ptr<PiApi> Api;
  void NotePointNumber(const TOPCGroup &group, std::size_t position, std::int32_t point);
};

} // namespace zr
