#pragma once
// Checks shared by the tests of the component kinds.
#include <set>
#include <string>

#include "model/uDatabase.h"
#include "model/znComponent.h"

namespace zr::test {

// Every row of the parameter table must be answered by the component: GetParamRaw gives something
// other than "null" for a row whose key the kind knows, and "null" for each row listed as having
// no key (names compared with ASCII letters folded). Every listed row must be a row of the table.
void ExpectComponentAnswersTable(TZantComponent &component, const TAttrEditor &table,
                                 const std::set<std::string> &rowsWithoutKey);

} // namespace zr::test
