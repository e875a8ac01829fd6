#pragma once
// The formula page: its fill from the formula at CurObj, the term table, the kind switch, the
// expression check, the output selector's completion, the optimisation box, the term dialog,
// deleting terms and "Применить". The window copies its fields into Page before a command and
// shows Page after it.
#include <cstdint>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/TermDialog.h"
#include "ui/logic/U1intf.h"

namespace zr {
class TEF;
}

namespace zr::ui {

struct FormulaPageState {
  // "Записывать результат в" (ComboBox1): the items and the typed text.
  std::vector<std::string> OutputItems;
  std::int32_t OutputIndex = -1;
  std::string OutputText;
  // " Оптимизация ": ComboBox19 (-1 shows nothing) and CheckBox10.
  std::int32_t Direction = -1;
  bool Active = false;
  // Header: "Название", "Комментарий", the window's header label, the actual mode, ComboBox29.
  std::string Name = "Оценка";
  std::string Comment = "Расчет значений косвенных переменных";
  std::string Header;
  std::string ActMode;
  std::int32_t ReqMode = -1;
  // Memo4.
  std::vector<std::string> Messages;
  // StringGrid10: header row, one row per term, the free-term row.
  StringTable Terms;
  // Counts the fills of Terms, so the window reloads the grid only when it changed.
  std::uint64_t TermsVersion = 0;
  // "Выражение" (Edit28).
  std::string Expression;
  // "Вид": 0 "таблица", 1 "формула", -1 none; the layout shown.
  std::int32_t KindItem = -1;
  bool ExpressionLayout = false;
  // " Данные для калибровки ": placed in its row (never made visible) and its value label.
  bool CalibrationPlaced = false;
  std::string CalibrationText = "*************";
  // "Редактировать" (BitBtn68) and "Удалить" (BitBtn35).
  bool EditEnabled = false;
  bool DeleteEnabled = false;
};

// The context menu of the term grid over a row.
struct TermMenu {
  bool Edit = false;
  bool Delete = false;
};

class FormulaPage {
public:
  static constexpr std::int32_t kMaxTerms = 100;
  static constexpr std::size_t kMaxExpressionBytes = 255;

  FormulaPage(U1intf &state, TermDialogPort &dialog);

  FormulaPageState Page;
  TermDialogState Dialog;

  // The formula at CurObj of the current processor; none when the selection names none.
  TEF *Current() const;

  void Fill();
  // The actual and requested modes as the formula holds them: its selector acts on the formula
  // directly, so every command shows them afresh.
  void ShowModes();
  void FillTerms();
  // "Вид": 0 table, 1 expression, -1 nothing.
  void KindClick(std::int32_t item);
  // "Сохранить && Проверить".
  void CheckExpression();
  // CheckBox10: direction and flag stored, nothing logged.
  void OptimizationClick();
  // ComboBox19: the same with log lines.
  void DirectionChange();
  // A key typed into the output selector.
  void OutputKey(char32_t key) { S.LastOutputKey = key; }
  // The output selector's text changed by the user.
  void OutputChange();
  // "Добавить": the dialog to add a term (or to append a variable to the expression).
  void AddTerm();
  // Double click or "Редактировать" on a grid row (0 the header, -1 none).
  void EditRow(std::int32_t row);
  // "Удалить" on a grid row.
  void DeleteRow(std::int32_t row);
  // "Применить".
  void Apply();
  // "Передать показания".
  void TransferReadings();
  // Selecting a cell of a row enables the buttons; the menu over a row.
  void SelectRow(std::int32_t row);
  TermMenu MenuAt(std::int32_t row) const;

  // Term row colour ($BBGGRR) by the term's mark; the header's grey.
  std::uint32_t RowColor(std::int32_t row) const;

private:
  void Open(TEF &formula);
  // False when a typed number was refused: the dialog is to come back with what was typed.
  bool Store(TEF &formula);
  void ShowCalibration(std::int32_t outputIndex);
  std::int32_t TermCount() const;

  U1intf &S;
  TermDialogPort &Port;
};

} // namespace zr::ui
