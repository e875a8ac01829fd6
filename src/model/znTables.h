#pragma once
// Loading the parameter tables of the component kinds and finding the table of a kind.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/uDatabase.h"

namespace zr {

// Loads "p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini" and "p2rs.ini" from the folder into the
// context's tables. The variable table goes onto varGrid when one is given (the table a window shows
// and edits, arranged by the file's view), every other table without a grid. The folder is joined
// directly, so it ends in a separator. A missing file gives one notification and leaves its table empty.
void LoadParameterTables(const std::string &folder, StringTable *varGrid = nullptr);

// The table that decides writes for a component type: 0 processor, 1 variable set, 2 formula,
// 3 rule set, 4 variable; nullptr for every other kind.
const TAttrEditor *ParamTableFor(std::uint8_t componentType);
// Whether a key of a component type holds a text (a name, a comment, a unit): its table's value-type
// letter "s"; a type without a table holds its name and comment.
bool IsTextParam(std::uint8_t componentType, std::string_view key);
// The access letter of a key in the table of a component type; a blank for a key or kind
// without a table row. The checked setters consult this.
char ParamTableAccessLetter(std::uint8_t componentType, const std::string &key);

} // namespace zr
