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
  // Drops the server items that refer to the link, so none outlives it.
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
  // The failure told for this link, so that failures that repeat every step are told once;
  // emptied by an exchange that succeeds and when the link leaves its group. Run time only.
  std::string ToldFault;

  // Below -1 nothing; -1 makes a cross link; a server of the owner gives its protocol;
  // any server index also forgets the cross-link source.
  void SetServerIndex(std::int32_t index);
  // Below -1 nothing; a processor Order makes a cross link without a server.
  void SetOutProcOrder(std::int32_t order);
  void SetTag(const std::string &text);
  std::string TagText() const;
  std::string NodeIdText() const;
  void SetLinkHealth(std::uint8_t state);
  void SetComponentOrder(std::int32_t order);
  void SetComponentType(std::uint8_t type);
  void SetLinkDir(std::uint8_t dir);
  void SetAttr(const std::string &attr);

  // Indices through the owner's Order registry; -1 when nothing is registered under the Order.
  std::int32_t ComponentIndex() const;
  std::int32_t OutProcIndex() const;
  // Only a variable counts as a source here.
  std::int32_t OutVarIndex() const;
  // Position in the owner's link list; -1 without an owner or when the list does not hold it.
  std::int32_t ListIndex() const;

  // Reads "ns=<n>;i=<n>" or "ns=<n>;s=<text>" (blanks dropped). On failure every output is unset.
  static bool ParseNodeId(const std::string &text, std::int32_t &nsOut, std::uint8_t &typeOut,
                          std::int32_t &idOut, std::string &stringOut);
  // Copies every field, the owner, the value and the state included.
  void Assign(const TZantLink &other);
};

// MV watchdog: the watched value and the requested-mode output of one variable.
class TWDLink {
public:
  explicit TWDLink(TProc *owner);
  std::unique_ptr<TZantLink> ValueLink;
  std::unique_ptr<TZantLink> ReqModeLink;
  std::uint8_t Action = 0;

  std::int32_t ServerIndex() const;
  std::uint8_t Protocol() const;
  std::int32_t VarOrder() const;
  std::int32_t VarIndex() const;
  std::uint8_t VarType() const;
  // Negative values change nothing; both links always move together.
  void SetServerIndex(std::int32_t index);
  void SetVarOrder(std::int32_t order);
  void Assign(const TWDLink &other);
};

// Processor heartbeat: the counter written out and the partner's echo read back.
class TWDProc {
public:
  explicit TWDProc(TProc *owner);
  std::unique_ptr<TZantLink> IsAliveLink;
  std::unique_ptr<TZantLink> HeIsAliveLink;

  std::int32_t ServerIndex() const;
  std::uint8_t Protocol() const;
  std::int32_t ProcOrder() const;
  std::int32_t ProcIndex() const;
  std::uint8_t ComponentType() const;
  // Negative values change nothing; both links always move together.
  void SetServerIndex(std::int32_t index);
  // Binds both links to the processor, only with the owning processor's own Order.
  void SetProcOrder(std::int32_t order);
  void Assign(const TWDProc &other);
};

} // namespace zr
