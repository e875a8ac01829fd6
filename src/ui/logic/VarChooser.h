#pragma once
// The chart window's variable chooser and its row editor: cascading choices of processor, variable
// set, role, variable and parameter key, and the list of up to ten chosen rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zr {
class TApp;
class TProc;
class TVarSet;
} // namespace zr

namespace zr::ui {

// Colour, processor, set, role, variable, key, unit, comment, the variable's Order and the
// processor's position in its application, as texts.
using TChooserRow = std::array<std::string, 10>;
inline constexpr int ChooserMaxRows = 10;

// One list of choices: its items, the chosen one (-1 none) and, for editable lists, the typed text.
struct TChoiceList {
  std::vector<std::string> Items;
  int Index = -1;
  std::string Text;
  void Clear() {
    Items.clear();
    Index = -1;
    Text.clear();
  }
  // Chooses the item with exactly that text; -1 when none.
  void Select(const std::string &text);
};

// The five cascading lists of one dialog over an application.
class TVarCascade {
public:
  TChoiceList Procs, Sets, Roles, Vars, Params;

  void ClearAll();
  // The processor list of the application (none: empty).
  void FillProcs(TApp *app);
  void ChooseProc(TApp *app, int index);
  void ChooseSet(TApp *app, int index);
  void ChooseRole(TApp *app, int index);
  void ChooseVar(TApp *app, int index);
  // The chosen variable's Order; -1 while a choice is missing.
  std::int32_t ChosenOrder(TApp *app) const;
  // Processor, set, role and variable chosen and a parameter text.
  bool Complete() const;

private:
  TProc *Proc(TApp *app) const;
  TVarSet *Set(TApp *app) const;
  std::vector<std::int32_t> RoleMembers(TApp *app) const;
};

// Colours as texts: "$00BBGGRR" (red in the low byte); back to a colour, -1 for another text.
std::string ColourText(std::int32_t colour);
std::int32_t ColourFromText(const std::string &text);
// The swatch of a colour text that reads as none: the button face.
inline constexpr std::int32_t ChooserFaceColour = 0xF0F0F0;
// The colours a new row gets unless the user picks one: one per series of a page, each plainly
// seen on the chart's white background.
std::vector<std::int32_t> ChartRowPalette();

// The role texts of the chooser: "CV", "MV", "DV", "POV"; -1 for another text.
std::int32_t ChooserRoleCode(const std::string &text);

class VarChooser {
public:
  TVarCascade Lists;
  // The next row's colour: the first palette colour no row has yet, or one the user picked.
  std::string Colour;
  std::string Unit;
  std::string Comment;
  // Rows 1..Count; row 0 holds the grid headers.
  std::array<TChooserRow, ChooserMaxRows + 1> Rows{};
  int Count = 0;

  VarChooser();
  // The dialog is shown: every list emptied and the processor list filled.
  void Init(TApp *app);
  // "Добавить": the message to show, empty when the row was added; the colour moves on to the next
  // free one.
  std::string Add(TApp *app);
  void LoadVar(const TChooserRow &row, int r, int n);
  void ClearRows();
  // The first palette colour that no row has; past the palette's end, by the row count.
  std::string NextColour() const;
  // Rows after r move up; r outside 1..Count does nothing.
  void DeleteRow(int r);
  // The question before deleting row r (variable name and key), empty for a row that is no variable.
  std::string DeleteQuestion(int r) const;
};

// The row editor over the same cascade.
class VarRowEditor {
public:
  TVarCascade Lists;
  std::string Colour;
  std::string Unit;
  std::string Comment;

  // Fills every list from a row and chooses its texts.
  void LoadToEdit(TApp *app, const TChooserRow &row);
  // The edited row over row r of the chooser; the message to show, empty when it was stored.
  std::string EditRow(TApp *app, VarChooser &chooser, int r) const;
};

} // namespace zr::ui
