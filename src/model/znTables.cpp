/*
 * Each component kind's parameter table is a member of the shared context, loaded from its own ini
 * file in the given folder. The lookups pick a table by component type code and answer value-type
 * and access-letter queries from it.
 */
#include "model/znTables.h"

#include "model/znContext.h"
#include "model/znConvert.h"

namespace zr {

void LoadParameterTables(const std::string &folder, StringTable *varGrid) {
  struct Entry {
    // This is a pointer to member, so the same list serves whatever context ctx() returns.
    TAttrEditor Context::*Table;
    const char *File;
  };
  static constexpr Entry kEntries[] = {
      {&Context::VarParamTable, "p2var.ini"},    {&Context::VarSetParamTable, "p2vs.ini"},
      {&Context::ProcParamTable, "p2proc.ini"},  {&Context::EFParamTable, "p2ef.ini"},
      {&Context::RuleSetParamTable, "p2rs.ini"},
  };
  for (const Entry &e : kEntries) {
    TAttrEditor &table = ctx().*e.Table;
    // Only the variable table is bound to the grid.
    table.Init(e.Table == &Context::VarParamTable ? varGrid : nullptr);
    table.LoadFromFile(folder + e.File);
  }
}

const TAttrEditor *ParamTableFor(std::uint8_t componentType) {
  switch (componentType) {
  case 0:
    return &ctx().ProcParamTable;
  case 1:
    return &ctx().VarSetParamTable;
  case 2:
    return &ctx().EFParamTable;
  case 3:
    return &ctx().RuleSetParamTable;
  case 4:
    return &ctx().VarParamTable;
  default:
    return nullptr;
  }
}

bool IsTextParam(std::uint8_t componentType, std::string_view key) {
  if (const TAttrEditor *table = ParamTableFor(componentType)) return table->TypeCharOf(key) == 's';
  // A type without a table treats only Name and Comment, compared case-insensitively in ASCII, as
  // text.
  return EqualsAsciiNoCase(key, "Name") || EqualsAsciiNoCase(key, "Comment");
}

char ParamTableAccessLetter(std::uint8_t componentType, const std::string &key) {
  const TAttrEditor *table = ParamTableFor(componentType);
  return table ? table->AccessCharOf(key) : ' ';
}

} // namespace zr
