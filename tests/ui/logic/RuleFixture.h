#pragma once
// The rule-set page over fake controls and scripted dialogs, on an application with one processor,
// a few variables and one rule set selected in the tree.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogicFixture.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "ui/logic/RuleEditor.h"

namespace zr::test {

class FakeRulePage : public ui::RulePageView {
public:
  std::string Name, Comment;
  bool Active = true;
  // What a click on the active box runs; a state set by code runs it too.
  std::function<void(bool)> OnActiveToggled;
  int Reloads = 0;
  int ConditionCursor = -1;

  void ShowRuleSetFields(const std::string &name, const std::string &comment) override {
    Name = name;
    Comment = comment;
  }
  void SetRuleSetActive(bool active) override {
    if (active == Active) return;
    Active = active;
    if (OnActiveToggled) OnActiveToggled(active);
  }
  std::string RuleSetName() const override { return Name; }
  std::string RuleSetComment() const override { return Comment; }
  bool RuleSetActive() const override { return Active; }
  void ReloadRuleGrids() override { ++Reloads; }
  void SetConditionCursor(int row) override { ConditionCursor = row; }
};

// Each step edits the open dialog and answers true for OK ("Применить") or false for Cancel
// ("Закрыть окно"). A refused OK keeps the dialog open for the next step; with no steps left the
// dialog is cancelled.
class FakeRuleDialogs : public ui::RuleDialogsPort {
public:
  std::deque<std::function<bool(ui::RuleDialog &)>> RuleSteps;
  std::deque<std::function<bool(ui::TermDialog &)>> TermSteps;
  std::deque<std::function<bool(ui::FuzzyEditor &)>> FuzzySteps;
  // The messages of refused OKs, in order.
  std::vector<std::string> Refusals;
  int Opened = 0;

  bool RunRuleDialog(ui::RuleDialog &d) override {
    return Run(RuleSteps, d, [&] { d.Accept(); });
  }
  bool RunTermDialog(ui::TermDialog &d) override {
    return Run(TermSteps, d, [&] { d.Accept(); });
  }
  bool RunFuzzyEditor(ui::FuzzyEditor &e) override {
    return Run(FuzzySteps, e, [&] { e.ApplyClick(); });
  }

private:
  template <class D, class A> bool Run(std::deque<std::function<bool(D &)>> &steps, D &dialog, A accept) {
    ++Opened;
    while (!steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      if (!step(dialog)) return false;
      try {
        accept();
        return true;
      } catch (const Error &e) {
        Refusals.push_back(e.what());
      }
    }
    return false;
  }
};

class RulePageTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    t1 = &AddVar("T1", 0, 100);
    p2 = &AddVar("P2", -10, 10);
    rs = static_cast<TRuleSet *>(proc->AddAndRegister(ctRuleSet));
    rs->SetName("Набор");
    rs->SetReqMode(cmActive);
    editor = std::make_unique<ui::RuleEditor>(S(), page, dialogs);
    page.OnActiveToggled = [this](bool checked) { editor->ActiveClick(checked); };
    S().Hook.ShowRuleSet = [this] { editor->ShowRuleSet(0); };
    S().RebuildTree();
    Click(NodeOf(ui::nkRuleSet));
    boxes.Boxes.clear();
  }

  TVar &AddVar(const std::string &name, double lo, double hi) {
    auto &v = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
    v.SetParam("name", name);
    v.SetParam("limitmin", FloatToText(lo));
    v.SetParam("limitmax", FloatToText(hi));
    return v;
  }
  std::int32_t IndexOf(const TVar &v) const { return proc->VarIndexByName(v.Name); }

  // A rule added straight into the engine.
  TRule &Rule(const std::string &comment, bool pulse = false, bool off = false) {
    TRule &r = rs->AddRule();
    r.SetComment(comment);
    r.Pulse = pulse;
    r.Active = off ? 1 : 0;
    return r;
  }
  // "<var>.<attr> <sign> <constant>" straight into a list.
  TTerm &Term(TTermList &list, const TVar &v, TTermSign sign, const std::string &constant) {
    list.push_back(std::make_unique<TTerm>(proc));
    TTerm &t = *list.back();
    t.TermTyp = tkTerm;
    t.Sign = sign;
    t.Left.Typ = okVar;
    t.Left.SetVarByName(v.Name);
    t.Left.SetAttr("Value");
    t.Right.Typ = okConst;
    t.Right.SetText(constant);
    return t;
  }
  TTerm &Or(TTermList &list) {
    list.push_back(std::make_unique<TTerm>(proc));
    list.back()->TermTyp = tkOr;
    return *list.back();
  }

  const StringTable &Grid(ui::RuleGrid g) const { return editor->Table(g); }
  std::vector<std::string> Row(ui::RuleGrid g, int row) const {
    std::vector<std::string> out;
    for (int c = 0; c < Grid(g).ColCount(); ++c)
      out.push_back(Grid(g).Cell(c, row));
    return out;
  }

  TApp *app = nullptr;
  TProc *proc = nullptr;
  TVar *t1 = nullptr;
  TVar *p2 = nullptr;
  TRuleSet *rs = nullptr;
  FakeRulePage page;
  FakeRuleDialogs dialogs;
  std::unique_ptr<ui::RuleEditor> editor;
};

} // namespace zr::test
