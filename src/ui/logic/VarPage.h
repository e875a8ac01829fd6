#pragma once
// The variable page: its fields as one form, the layout of its group boxes by role, the name
// checks and the apply order of "Применить", "Отмена", the attribute table and the signal link.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/logic/U1intf.h"

namespace zr {
class TVar;
}

namespace zr::ui {

// The page's group boxes (and the button rows of the left column).
enum VarGroup : int {
  vgValid,       // " Ограничения при измерениях "
  vgLimits,      // " Инженерные границы "
  vgCondition,   // " Условие для расчета "
  vgControl,     // " Пределы для управления "
  vgSoft,        // " Мягкие границы для управления "
  vgMoveMV,      // " Ограничения на изменения MV "
  vgCalibration, // " Калибровка "
  vgAverage,     // " Усреднение "
  vgSignal,      // " Имитация сигнала "
  vgEssential,   // "Значимая для выбранного набора"
  vgHidden,      // "Скрытая переменная"
  vgAttrButton,  // "Показать/скрыть все атрибуты"
  vgButtons      // "Применить" and "Отмена"
};

struct VarLayout {
  // Shown groups, top to bottom; every other group is out of sight.
  std::vector<VarGroup> Right, Left;
  // The header panel's colour ($BBGGRR); none keeps the one shown.
  std::optional<std::uint32_t> HeaderColor;
  // The condition selector's item to show; none leaves it.
  std::optional<int> Condition;
  // The CV's move fields "вверх"/"вниз".
  bool CVMovesEnabled = true;
};

// Items -1 mean no selection; on apply they keep the stored code.
struct VarForm {
  std::string Title, Name, Comment, Unit, InitValue;
  int Role = -1;
  std::vector<std::string> KindItems;
  int Kind = -1;
  int Condition = -1;
  int Calibration = -1;
  std::string LimitMin, LimitMax, ValidLL, ValidHL, ControlL, ControlH, CVMoveUp, CVMoveDown, MoveUp,
      MoveDown, MinMove, SoftMin, SoftMax, CalAverage, DVAverage, CalHi, CalLo, MaxInno;
  // The calibration limits shown (status 1, 2 or 3); otherwise the two fields keep their text.
  bool CalLimitsShown = false;
  bool Limited = false, MoveControl = false, Hidden = false, Prediction = false;
  bool Essential = false, EssentialEnabled = false;
  // The signal link's caption; empty keeps the one shown.
  std::string Signal;
};

// Role selector items ("CV", "MV", "DV", "Пользовательский"), condition and calibration items,
// attribute-table views.
const std::vector<std::string> &RoleItems();
const std::vector<std::string> &ConditionItems();
const std::vector<std::string> &CalibrationItems();
const std::vector<std::string> &AttrViewItems();
// The kind selector's items for a role (none for a POV).
std::vector<std::string> KindItems(int role);
// The kind item of a variable's io; -1 when its role has no item for it.
int KindItemOf(int role, int io);
// The io stored for a kind item; the stored io when there is no item.
int KindFromSelector(int role, int kindItem, int storedIo);

VarLayout LayoutVarPage(int role, int kindIndex, int condition, TDWantedAction action);

// The name as it is checked and stored: cut to 30 bytes at a whole character.
std::string VarPageName(const std::string &typed);
// The name rule of the page: a name starts with a Latin letter, "_" or "$", and neither another
// variable of the processor (the one at index excepted) nor alsoTaken has it, ASCII case ignored.
// A refusal shows its box and answers false.
bool VarNameAllowed(const TProc &proc, std::int32_t index, const std::string &name, Dialogs &boxes,
                    const std::vector<std::string> &alsoTaken = {});

class VarPage {
public:
  explicit VarPage(U1intf &state) : S(state) {}

  // "Добавить переменную": a new variable of the current processor on the page.
  void Add();
  // Fills the attribute table and answers the page's fields for the variable at CurVar.
  VarForm Show();
  // The edited variable, found again by its Order; nullptr when gone.
  TVar *Edited(std::int32_t *index = nullptr) const;

  // The selectors' handlers. RoleChanged answers the rebuilt kind items (first selected) in form.
  VarLayout RoleChanged(int roleItem, int condition, VarForm &form) const;
  // A kind above 0 sets the condition to "без условий" without a new layout.
  VarLayout KindChanged(int role, int kindItem, int &condition) const;
  // Items 1-3: the CV layout with that condition; 0 and 4 take the control and soft groups away.
  VarLayout ConditionChanged(const VarLayout &shown, int condition, int kindItem) const;

  // "Применить": false, changing nothing, while the page stays (a refused name or number). A field
  // or attribute-table value left as Show wrote it reads back as it was; a typed one must be a
  // number (a whole number where the variable keeps one).
  bool Confirm(const VarForm &form);
  // "Отмена".
  void Cancel();
  // Shows or hides the attribute table; answers whether it shows.
  bool ToggleAttrTable();
  bool AttrTableShown() const { return AttrShown_; }
  void ApplyAttrView(int index);
  // The signal link: the dialog over the variable's signal, back with what was typed while a field
  // holds no number; answers the link's caption.
  std::string EditSignal();

private:
  void Leave();
  TApp *App() const;
  // The form with every number the apply reads checked; raises zr::Error at the first refused one.
  VarForm CheckedNumbers(const VarForm &form, const TVar &v) const;
  // The typed attribute-table values the apply writes where the table has a number, by row and
  // trimmed; raises zr::Error at the first one that is no number.
  std::vector<std::pair<int, std::string>> CheckedAttrs(const TVar &v) const;

  U1intf &S;
  bool AttrShown_ = false;
  // What Show wrote: the fields, and the attribute table's values by key.
  VarForm Filled_;
  std::map<std::string, std::string> FilledAttrs_;
};

} // namespace zr::ui
