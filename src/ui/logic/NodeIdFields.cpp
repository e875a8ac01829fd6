/*
 * Moves one node address between a link and its text boxes, and checks the boxes. Show fills the
 * boxes from a link. LinkFault and WatchdogValid judge the boxes without throwing. Apply parses
 * them again with ReadChecked, which throws on a box outside its range, before writing anything to
 * the link.
 */
#include "ui/logic/NodeIdFields.h"

#include "model/znConvert.h"
#include "model/znError.h"
#include "servers/znLink.h"

namespace zr::ui {

namespace {

constexpr std::int32_t kMaxNamespace = 65535;

// A decimal integer (blanks around it allowed) within 0..max.
bool InRange(const std::string &text, std::int32_t max, std::int32_t &out) {
  return TryStrictInt(TrimBlanks(text), out) && out >= 0 && out <= max;
}

// Throws an Error carrying the not-an-integer text for any box InRange rejects; Apply reads both
// boxes first, so a throw leaves the link unchanged.
std::int32_t ReadChecked(const std::string &text, std::int32_t max) {
  std::int32_t n = 0;
  if (!InRange(text, max, n))
    throw Error(NotAnIntegerText(text));
  return n;
}

} // namespace

void NodeIdFields::Choose(int type) {
  // Any code other than the two identifier kinds becomes niNone, and the label then keeps its
  // previous letter.
  Type = type == niNumeric || type == niString ? type : niNone;
  if (Type == niNumeric) Label = "i";
  if (Type == niString) Label = "s";
}

void NodeIdFields::Show(const TZantLink &link) {
  if (link.NodeIDType == kNodeIdNumeric) {
    Ns = IntToText(link.ns);
    Id = IntToText(link.i);
    Choose(niNumeric);
  } else if (link.NodeIDType == kNodeIdString) {
    Ns = IntToText(link.ns);
    Id = link.s;
    Choose(niString);
  } else {
    Clear();
    Type = niNone;
  }
}

NodeIdFault NodeIdFields::LinkFault() const {
  std::int32_t n = 0;
  if (TrimBlanks(Ns).empty() || Id.empty() || Type == niNone) return NodeIdFault::Empty;
  if (!InRange(Ns, kMaxNamespace, n)) return NodeIdFault::Namespace;
  if (Type == niNumeric && !InRange(Id, INT32_MAX, n)) return NodeIdFault::Identifier;
  return NodeIdFault::None;
}

bool NodeIdFields::WatchdogValid() const {
  std::int32_t n = 0;
  if (!InRange(Ns, kMaxNamespace, n)) return false;
  if (Type == niNumeric) return InRange(Id, INT32_MAX, n);
  return Type == niString && !Id.empty();
}

void NodeIdFields::Apply(TZantLink &link) const {
  const std::int32_t ns = ReadChecked(Ns, kMaxNamespace);
  // A string identifier is not parsed: the link's numeric field gets -1 and its string field gets
  // the box text.
  const std::int32_t id = Type == niNumeric ? ReadChecked(Id, INT32_MAX) : -1;
  link.ns = ns;
  link.NodeIDType = Type == niNumeric ? kNodeIdNumeric : kNodeIdString;
  link.i = id;
  link.s = Type == niNumeric ? std::string() : Id;
  link.SetTag(link.NodeIdText());
}

} // namespace zr::ui
