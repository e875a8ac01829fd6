#pragma once
// The step dialog and the new-scenario dialog without their widgets: the lists with their
// selections and enabled states, the text boxes, and what the confirm buttons do.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/logic/ScenarioEngine.h"

namespace zr {
class TVarSet;
} // namespace zr

namespace zr::ui {

inline constexpr const char *kStepMissingText = "Не указаны обязательные (*) атрибуты шага.";
inline constexpr const char *kNoScenarioNameText = "Заполните название сценария";

struct ChoiceList {
  std::vector<std::string> Items;
  int Selected = -1;
  bool Enabled = false;

  bool HasSelection() const { return Selected >= 0 && Selected < static_cast<int>(Items.size()); }
  const std::string &SelectedText() const;
  void Clear() {
    Items.clear();
    Selected = -1;
  }
  // Selects the item with exactly this text; nothing when there is none.
  void SelectText(const std::string &text);
};

struct TextBox {
  std::string Text;
  bool Enabled = false;
};

class StepDialogModel {
public:
  explicit StepDialogModel(ScenarioEngine &engine) : Engine(engine) {}

  ScenarioEngine &Engine;
  bool EditMode = false;
  std::int32_t EditPosition = 0;
  std::string ConfirmCaption = "Добавить";
  ChoiceList VarSets, Roles, Vars, Params, OnOff;
  TextBox StepNo, Value, Delay;
  // The on/off list stands in place of "Значение" for the switching parameters.
  bool OnOffShown = false;

  // Prepares the dialog to add actions, or to edit the one at the run position (its choices
  // restored as far as the current processor still has them).
  void InitW(bool edit, std::int32_t position = 0);
  // The current processor's variable sets, in list order.
  void FillVarSets();
  // A user's choice of an item; the same item again is no change. True when the choice changed.
  bool ChooseVarSet(int index);
  bool ChooseRole(int index);
  bool ChooseVar(int index);
  bool ChooseParam(int index);
  void ChooseOnOff(int index);

  enum class Result { Missing, Added, Edited };
  // Builds the action and hands it to the engine. Missing: the warning box, nothing stored, the
  // dialog stays open. Added: the dialog stays open for further actions. Edited: it closes.
  Result Confirm();

private:
  void RolesStep();
  void VarsStep();
  void ParamsStep();
  void ParamStep();
  TVarSet *ChosenSet() const;
};

class NewScenarioModel {
public:
  std::string Name;
  std::string Comment;
  // "Применить": the scenario is started afresh; false when the name is empty (the box
  // kNoScenarioNameText follows and no scenario exists). The dialog closes in both cases.
  bool Apply(ScenarioEngine &engine) { return engine.NewScenario(Name, Comment); }
  // "Отмена" empties both boxes.
  void Cancel() {
    Name.clear();
    Comment.clear();
  }
};

} // namespace zr::ui
