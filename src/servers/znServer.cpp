#include "servers/znServer.h"

namespace zr {

TOPCServer::~TOPCServer() {
  Proc = nullptr;
}

bool TOPCServer::Reserved() {
  return false;
}

bool TOPCServer::Reconnect() {
  if (!Connected && !AutoReconnect) return false;
  return Disconnect() && Connect();
}

} // namespace zr
