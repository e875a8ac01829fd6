#pragma once
// The term dialog of the formula page: what it shows when it opens and what "Применить" hands back.
// The dialog is made once and reused, so fields the opening does not set keep their last texts.
#include <cstdint>
#include <string>
#include <vector>

namespace zr::ui {

struct TermDialogState {
  std::string Caption = "Добавить слагаемое";
  // "Название переменной": one item per variable, "name(ROLE)".
  std::vector<std::string> Vars;
  std::int32_t VarIndex = -1;
  std::string VarText;
  bool VarEnabled = true;
  std::string Coef = "1"; // "Коэффициент"
  bool CoefEnabled = true;
  std::string Attr; // "Атрибут переменной*", editable
  bool AttrEnabled = true;
  std::string Delay = "0"; // "Задержка*"
  bool DelayEnabled = true;
};

// The attribute selector's items; the first two store as "Value" and "Average".
extern const std::vector<std::string> kTermAttributes;

// Shows the dialog modally; true on "Применить" with the fields as the user left them.
class TermDialogPort {
public:
  virtual ~TermDialogPort() = default;
  virtual bool ShowTermDialog(TermDialogState &dialog) = 0;
};

// The attribute name a term stores for the selector's text: "Value" when empty or the first item,
// "Average" for the second, else the text cut to 30 bytes at a whole character.
std::string TermAttributeName(const std::string &text);

} // namespace zr::ui
