#pragma once
// The OPC DA server: a configuration object with fixed answers, as this platform has no OPC DA client.
#include <cstdint>
#include <string>

#include "servers/znServer.h"

namespace zr {

class TDAServer : public TOPCServer {
public:
  TDAServer();
  TDAServer(const std::string &name, const std::string &clsid, const std::string &host);
  ~TDAServer() override;

  std::string CLSID;
  std::string Host;
  std::int32_t UpdateRate = 500;

  // Stores the values; when any differs an open connection is closed and opened again.
  void SetParams(const std::string &name, const std::string &clsid, const std::string &host);

  bool ReadControlGroup() override;
  bool ReadWDGroup() override;
  bool ReadWDProcGroup() override;
  bool ReadOPCGroup() override;
  bool WriteControlGroup() override;
  bool WriteWDGroup() override;
  bool WriteWDProcGroup() override;
  bool WriteOPCGroup() override;
  bool PrepareGroups() override;
  bool ReleaseGroups() override;
  bool AddLinks() override;
  bool Connect() override;
  bool Disconnect() override;
  void UpdateStatus() override;

  bool AddVar(TOPCGroup &group, TZantLink *link) override;
  bool ReadItem(TOPCItem &item) override;
  bool WriteItem(TOPCItem &item) override;

private:
  bool MarkRequested(TGroupIndex index);
};

} // namespace zr
