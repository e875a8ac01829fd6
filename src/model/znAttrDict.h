#pragma once
// Reference list of every component kind's attributes: key, caption, default, value type and access.
// The running system reads its attribute tables from the settings files; this unit is what those
// files are generated from (gen/gensettings).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Value types: 0 text, 1 integer, 2 real, 3 enumeration, 4 Boolean, 5 array.
// Access: 0 hidden, 1 read-only, 2 editable. Store: 0 run-time, 1 ordinary, 2 identifying.
struct TAttrRecord {
  std::string_view Name;
  std::string_view Caption;
  std::string_view Default;
  std::uint8_t ValueType = 0;
  std::uint8_t Access = 0;
  std::uint8_t Store = 0;
};
using TPAttrRecord = const TAttrRecord *;

// Roles: 0 MV, 1 CV, 2 DV, 3 CV and MV, 4 CV and DV, 5 MV and DV, 6 every role.
struct TAttrRecordVar : TAttrRecord {
  std::uint8_t Roles = 0;
};
using TPAttrRecordVar = const TAttrRecordVar *;

extern const std::array<TAttrRecord, 11> AppAttrs;
extern const std::array<TAttrRecord, 38> ProcAttrs;
extern const std::array<TAttrRecord, 16> VarSetAttrs;
extern const std::array<TAttrRecord, 15> FormulaAttrs;
extern const std::array<TAttrRecord, 5> RuleSetAttrs;
extern const std::array<TAttrRecord, 5> RuleAttrs;
// Name, Comment, Order and ActMode only.
extern const std::array<TAttrRecord, 4> ShortAttrs;
extern const std::array<TAttrRecordVar, 116> VarAttrs;

// The first row whose name equals the given one under ASCII lower-casing; a copy, or none.
std::optional<TAttrRecord> FindAppAttr(std::string_view name);
std::optional<TAttrRecord> FindProcAttr(std::string_view name);
std::optional<TAttrRecord> FindVarSetAttr(std::string_view name);
std::optional<TAttrRecord> FindFormulaAttr(std::string_view name);
std::optional<TAttrRecord> FindRuleSetAttr(std::string_view name);
std::optional<TAttrRecord> FindShortAttr(std::string_view name);
std::optional<TAttrRecordVar> FindVarAttr(std::string_view name);

inline bool AttrIsVisible(const TAttrRecord &r) {
  return r.Access == 1 || r.Access == 2;
}
inline bool AttrIsEditable(const TAttrRecord &r) {
  return r.Access == 2;
}
inline bool AttrForAllRoles(const TAttrRecordVar &r) {
  return r.Roles == 6;
}
bool AttrForCV(const TAttrRecordVar &r);
bool AttrForDV(const TAttrRecordVar &r);
bool AttrForMV(const TAttrRecordVar &r);

// One settings file as gensettings writes it.
struct SettingsFile {
  std::string FileName;
  std::string Text;
};

// The five settings files ("p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini", "p2rs.ini"):
// a "//" line saying they are generated, then Name|Caption|Default|TypeCode per row, LF line ends.
std::vector<SettingsFile> GenerateSettingsFiles();

} // namespace zr
