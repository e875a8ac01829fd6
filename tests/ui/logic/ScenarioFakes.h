#pragma once
// Fakes of the scenario tab and its boxes: they keep what the engine shows and answer from queues;
// the two dialogs run their models through what the test scripts.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/logic/ScenarioEngine.h"
#include "ui/logic/StepDialogModel.h"

namespace zr::test {

class FakeScenarioView : public ui::ScenarioView {
public:
  std::string Label;
  bool LabelVisible = true;
  bool Enabled = false;
  std::string Name, Comment;
  int Row = -1;
  int TableShows = 0;
  // The name and comment boxes write back as the widgets do.
  ui::ScenarioEngine *Engine = nullptr;

  void ShowNextAction(const std::string &text, bool visible) override {
    Label = text;
    LabelVisible = visible;
  }
  void EnableScenario(bool on) override { Enabled = on; }
  void ShowScenarioTexts(const std::string &name, const std::string &comment) override {
    Name = name;
    Comment = comment;
    if (Engine) {
      Engine->NameChanged(name);
      Engine->CommentChanged(comment);
    }
  }
  void ShowActions() override { ++TableShows; }
  int SelectedActionRow() const override { return Row; }
  void SelectActionRow(int row) override { Row = row; }
};

class FakeScenarioDialogs : public ui::ScenarioDialogs {
public:
  void Bind(ui::ScenarioEngine &engine) { Step.emplace(engine); }

  std::deque<bool> YesNo;
  std::deque<std::string> OpenPaths; // "" cancels
  std::deque<std::string> SavePaths; // "" cancels
  // The folder each file dialog was opened in.
  std::vector<std::string> OpenStarts, SaveStarts;
  // Every box in order with its kind: "?" question (with its title), "!" information, "x" error.
  std::vector<std::string> Boxes;
  // The new-scenario dialog's texts; "Применить" when true, else "Отмена".
  std::deque<ui::NewScenarioModel> NewScenarios;
  std::deque<bool> NewScenarioApply;
  // What the user does in the step dialog once it is prepared as its caller prepares it.
  std::function<void(ui::StepDialogModel &)> OnStep;
  std::optional<ui::StepDialogModel> Step;
  std::vector<std::string> StepOpened;

  bool AskYesNo(const std::string &title, const std::string &text) override {
    Boxes.push_back("? " + title + ": " + text);
    return Take(YesNo, false);
  }
  bool OpenScenarioFile(std::string &path) override {
    OpenStarts.push_back(path);
    path = Take(OpenPaths, std::string());
    return !path.empty();
  }
  bool SaveScenarioFile(std::string &path) override {
    SaveStarts.push_back(path);
    path = Take(SavePaths, std::string());
    return !path.empty();
  }
  void Information(const std::string &text) override { Boxes.push_back("! " + text); }
  void Error(const std::string &text) override { Boxes.push_back("x " + text); }
  void ShowNewScenario() override {
    ui::NewScenarioModel model = Take(NewScenarios, ui::NewScenarioModel{});
    if (!Take(NewScenarioApply, false)) return;
    if (!model.Apply(Step->Engine)) Boxes.push_back(std::string("x ") + ui::kNoScenarioNameText);
  }
  void ShowStep(bool edit, std::int32_t position) override {
    StepOpened.push_back(edit ? "edit " + std::to_string(position) : "add");
    Step->InitW(edit, position);
    if (!edit) Step->FillVarSets();
    if (OnStep) OnStep(*Step);
  }

private:
  template <class T> static T Take(std::deque<T> &queue, T none) {
    if (queue.empty()) return none;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

} // namespace zr::test
