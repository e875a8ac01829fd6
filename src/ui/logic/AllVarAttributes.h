#pragma once
// The processor page's tab "Все атрибуты переменных": every attribute of every listed member of a
// variable set, one column per row of the variable attribute table in file order. Qt-free.
#include <cstdint>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/Ports.h"

namespace zr {
class TProc;
}

namespace zr::ui {

// The tab's set box: the processor's sets by name, the first selected (-1 when there is none).
struct VarSetChoice {
  std::vector<std::string> Names;
  std::int32_t Selected = -1;
};
VarSetChoice FillVarSetChoice(const TProc *proc);

// Fills the grid with the set's members ("Bce"), or only its CVs, MVs or DVs, in the set's order of
// that list. Without a chosen set: "Выберите набор переменных!" and the grid stays as it was.
void ShowAllVarAttributes(TProc *proc, std::int32_t setIndex, const std::string &kind, StringTable &grid,
                          Dialogs &boxes);

} // namespace zr::ui
