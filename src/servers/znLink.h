#pragma once
// Links of component attributes to server tags or to another processor's attribute,
// and the two watchdogs built from them.
#include <cstdint>
#include <memory>
#include <string>

#include "model/znVocabulary.h"

namespace zr {

class TProc;

constexpr std::uint8_t kNodeIdNumeric = 0;
constexpr std::uint8_t kNodeIdString = 3;
constexpr std::uint8_t kNodeIdUnset = 255;

class TZantLink {
public:
  explicit TZantLink(TProc *owner);
  ~TZantLink();
  TZantLink(const TZantLink &) = delete;
  TZantLink &operator=(const TZantLink &) = delete;

  std::int32_t ServerID = -1;
  std::uint8_t Protocol = spInternal;
  std::string Tag;
  std::int32_t ComponentOrder = -1;
  std::uint8_t ComponentType = 255;
  std::string Attr = "ProcValue";
  std::uint8_t LinkDir = ldFromAttr;
  std::uint8_t LinkHealth = lhUnset;
  bool ControlLink = false;
  std::string Value = "-";
  std::int32_t OutProcOrder = -1;
  std::int32_t OutOrder = -1;
  std::string OutAttr = "ProcValue";
  TProc *Proc = nullptr; // not owned
  // OPC UA node id: namespace, id type, numeric id, string id.
  std::int32_t ns = -1;
  std::uint8_t NodeIDType = kNodeIdUnset;
  std::int32_t i = -1;
  std::string s;

  // Below -1 nothing; -1 makes a cross link; a server of the owner gives its protocol;
  // any server index also forgets the cross-link source.
  void SetServerIndex(std::int32_t index);
  // Below -1 nothing; a processor Order makes a cross link without a server.
  void SetOutProcOrder(std::int32_t order);
  void SetTag(const std::string &text);
  std::string TagText() const;
  std::string NodeIdText() const;
  void SetLinkHealth(std::uint8_t state);
};

// MV watchdog: the watched value and the requested-mode output of one variable.
class TWDLink {
public:
  explicit TWDLink(TProc *owner);
  std::unique_ptr<TZantLink> ValueLink;
  std::unique_ptr<TZantLink> ReqModeLink;
  std::uint8_t Action = 0;
};

// Processor heartbeat: the counter written out and the partner's echo read back.
class TWDProc {
public:
  explicit TWDProc(TProc *owner);
  std::unique_ptr<TZantLink> IsAliveLink;
  std::unique_ptr<TZantLink> HeIsAliveLink;

  std::int32_t ServerIndex() const;
  // Binds both links to the processor, only with the owning processor's own Order.
  void SetProcOrder(std::int32_t order);
};

} // namespace zr
