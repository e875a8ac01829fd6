#pragma once
// The abstract data server: one connection of a processor to an outside source of tag values.
#include <cstdint>
#include <string>

namespace zr {

class TProc;

class TOPCServer {
public:
  TOPCServer() = default;
  virtual ~TOPCServer();
  TOPCServer(const TOPCServer &) = delete;
  TOPCServer &operator=(const TOPCServer &) = delete;

  bool Connected = false;
  std::uint8_t RetryCount = 0;
  // 1 OPC DA, 2 OPC UA, 3 MQTT, 5 PI; set by each server kind.
  std::uint8_t Protocol = 255;
  // 0..10; 1 "works" is the state in which reads and writes happen, 7 follows a disconnect.
  std::uint8_t Status = 0;
  std::string Alias = "Source";
  TProc *Proc = nullptr; // not owned; set by the processor
  // Position in the owner processor's server list; set by the processor.
  std::int32_t Index = -1;
  // A reconnection may be tried before a read or write.
  bool AutoReconnect = true;

  // Opens the connection; true when it is open.
  virtual bool Connect() = 0;
  // Closes the connection, sets Status 7 and Connected false.
  virtual bool Disconnect() = 0;
  // Recomputes Status from the connection.
  virtual void UpdateStatus() = 0;
  // Reads (writes) the tag groups of a mode: 0 all four, 1 control, 2 other links, 3 MV watchdogs,
  // 4 processor watchdog. True when a group read (wrote) something.
  virtual bool ReadData(std::int32_t mode) = 0;
  virtual bool WriteData(std::int32_t mode) = 0;
  // Answers false in every server kind.
  virtual bool Reserved();

  // When connected or allowed to reconnect: Disconnect, and when that succeeds, Connect.
  bool Reconnect();
};

} // namespace zr
