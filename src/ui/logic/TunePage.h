#pragma once
// The tune page: its parameters, the model matrix (inputs by rows, outputs by columns) with its
// colours and menu, the cell command that opens an element or a weight/priority dialog, and the
// adding and removing of inputs and outputs. Qt-free: the widgets show what this holds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/TuneRef.h"

namespace zr {
class TTune;
}

namespace zr::ui {

class U1intf;
class RelationPage;
class TuneDynamics;

// A colour as a red, green, blue triple.
struct Rgb {
  std::uint8_t R = 255, G = 255, B = 255;
  friend bool operator==(const Rgb &, const Rgb &) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kTuneNameColor{208, 208, 208};
inline constexpr Rgb kTuneControlColor{128, 254, 120};
inline constexpr Rgb kTuneModelColor{254, 254, 120};
inline constexpr Rgb kTuneWeightColor{176, 176, 255};

// The text of the matrix cell of input i and output j.
std::string TuneElementText(const TTune &tune, std::int32_t i, std::int32_t j);

// Which items of the matrix's menu show.
struct TuneMenu {
  bool RemoveRow = false;
  bool RemoveCol = false;
  bool Relation = false;
};

// What a weight (MV) or priority (CV) dialog edits, fixed when it opens.
struct PriorityTarget {
  TuneRef Tune;
  std::int32_t VarOrder = -1;
  // 1 the CV priority ("prioritycv"), 2 the MV weight ("priority").
  int Field = 0;
  std::string Caption;
  std::string Text;
};

// What the add-variable window is opened with for a tune.
struct TuneAddRequest {
  TuneRef Tune;
  bool Inputs = true;
  std::string Caption;
  // Combo items ("F1(CV)") and the candidates' Orders, in the bound set's member order.
  std::vector<std::string> Items;
  std::vector<std::int32_t> Orders;
};

class TunePage {
public:
  TunePage(U1intf &state, RelationPage &relation, TuneDynamics &dynamics);

  // ---- What the page shows.
  std::string Name, Comment, Header, ActModeText, CountText;
  int ReqModeIndex = -1;
  std::vector<std::string> VarSets;
  int VarSetIndex = -1;
  // HVN + 2 rows and VVN + 2 columns, addressed (column, row).
  StringTable Matrix;
  Rgb CellColor(int col, int row) const;
  // The widgets redraw from the fields above.
  std::function<void()> Changed;
  // Opens the add-variable window (not modal) for the tune.
  std::function<void(const TuneAddRequest &)> ShowAddWindow;

  TTune *CurrentTune() const;
  void ShowTune();
  // "Применить" of the parameters tab.
  void Apply(const std::string &name, const std::string &comment);
  // "Синхронизировать" with the set chosen in the combo (-1: none chosen).
  void Synchronize(int setIndex);
  TuneMenu Menu() const;
  // "Добавить входную переменную" (inputs) or "Добавить выходную переменную".
  void AddVariable(bool inputs);
  void PrepareAddTuneVariable();
  // "Убрать строку" / "Убрать столбец" for the matrix's current cell.
  void RemoveRow(int row);
  void RemoveCol(int col);
  // Double click and "Связь" on cell (row, col): true when a weight or priority dialog is to open
  // with the target; an element cell opens the relation page instead.
  bool CellCommand(int row, int col, PriorityTarget &target);
  // "Изменить" of the weight or priority dialog.
  void ApplyPriority(const PriorityTarget &target, const std::string &text);

private:
  void FillMatrix(TTune &tune);
  // Removes input (or output) at, after the user's OK.
  void Remove(bool input, int at);
  void Notify() {
    if (Changed) Changed();
  }

  U1intf &S;
  RelationPage &Relation_;
  TuneDynamics &Dynamics_;
  // Ctrl of every element cell as last shown, row-major over the matrix.
  std::vector<std::uint8_t> Ctrl_;
};

} // namespace zr::ui
