#pragma once
// The rule-set page of the main window: rules, conditions and actions of the current rule set,
// with the rule and term dialogs and the fuzzy-set editor it opens.
#include <QWidget>
#include <memory>

#include "model/sortgrid.h"
#include "ui/RuleForms.h"
#include "ui/logic/RuleEditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zr::ui {

class StringGridView;
class U1intf;

class RulePage : public QWidget, private RulePageView {
  Q_OBJECT
public:
  // Makes the dialogs (rule, term, fuzzy editor, in that order) and plugs the page fill into the
  // state's hooks. The window's header line shows the rule set's name and comment.
  RulePage(U1intf &state, Dialogs &boxes, QWidget *dialogParent, QLabel *header = nullptr);

  RuleEditor &Editor() { return *Editor_; }
  FormRule &RuleForm() { return *RuleForm_; }
  FormTerm &TermForm() { return *TermForm_; }
  FormFuzzy &FuzzyForm() { return *FuzzyForm_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  template <class F> void Guarded(F &&slot) { GuardedBy(Boxes_, slot); }
  // The middle panel's halves and the grids' columns for the panels' present widths.
  void FitPanel42();
  // The grid's current row as the page's index (data rows from 0); -2 without a current row.
  int Index(StringGridView *grid) const;
  QWidget *Column(const char *name, const char *caption, StringGridView *grid, const char *bar,
                  const std::vector<std::pair<const char *, std::function<void(int)>>> &buttons);

  // RulePageView
  void ShowRuleSetFields(const std::string &name, const std::string &comment) override;
  void SetRuleSetActive(bool active) override;
  std::string RuleSetName() const override;
  std::string RuleSetComment() const override;
  bool RuleSetActive() const override;
  void ReloadRuleGrids() override;
  void SetConditionCursor(int row) override;

  Dialogs &Boxes_;
  QLabel *Header_;
  FormRule *RuleForm_;
  FormTerm *TermForm_;
  FormFuzzy *FuzzyForm_;
  std::unique_ptr<QtRuleDialogs> Port_;
  std::unique_ptr<RuleEditor> Editor_;
  QLineEdit *Name_ = nullptr;
  QLineEdit *Comment_ = nullptr;
  QCheckBox *Active_ = nullptr;
  QWidget *Panel39_ = nullptr, *Panel41_ = nullptr, *Panel42_ = nullptr, *Panel43_ = nullptr,
          *Panel45_ = nullptr, *Panel49_ = nullptr, *Panel50_ = nullptr;
  StringGridView *Rules_ = nullptr;
  StringGridView *Conditions_ = nullptr;
  StringGridView *Actions_ = nullptr;
};

} // namespace zr::ui
