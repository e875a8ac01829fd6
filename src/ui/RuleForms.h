#pragma once
// The rule dialog, the term dialog and the fuzzy-set editor as Qt dialogs over their Qt-free state.
// Each is made once and reused; Run shows it modally, Load only fills it (for tests).
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <array>
#include <exception>
#include <string>

#include "ui/logic/FuzzyEditor.h"
#include "ui/logic/Ports.h"
#include "ui/logic/RuleDialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zr::ui {

// Runs a slot; an error becomes one message box and nothing escapes into Qt.
template <class F> void GuardedBy(Dialogs &boxes, F &&slot) noexcept {
  try {
    try {
      slot();
    } catch (const std::exception &e) {
      boxes.Error(e.what());
    } catch (...) {
      boxes.Error("Ошибка: непредвиденный сбой");
    }
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

class FormRule : public QDialog {
  Q_OBJECT
public:
  FormRule(Dialogs &boxes, QWidget *parent);
  bool Run(RuleDialog &dialog);
  void Load(RuleDialog &dialog);
  // "Применить": stores the fields and closes when they read.
  void OkClick();

private:
  void Pull();
  void ShowEnabled();

  Dialogs &Boxes_;
  RuleDialog *D_ = nullptr;
  QLineEdit *Name_, *Minutes_, *Count_;
  QCheckBox *Active_, *Pulse_, *Delay_, *Counter_;
  QComboBox *Action_;
};

class FormTerm : public QDialog {
  Q_OBJECT
public:
  FormTerm(Dialogs &boxes, QWidget *parent);
  bool Run(TermDialog &dialog);
  void Load(TermDialog &dialog);
  void OkClick();
  void FuzzyLinkClick();

private:
  struct Side {
    QComboBox *Kind, *Object, *Attr;
  };
  void Show();
  void ShowSide(const Side &w, const OperandChoice &side);
  void ShowLevels();
  void ShowEnabled();
  void Pull();
  void BindSide(Side &w, bool left);

  Dialogs &Boxes_;
  TermDialog *D_ = nullptr;
  bool Loading_ = false;
  Side Left_{}, Right_{};
  QComboBox *Sign_, *Level_;
  QRadioButton *ObjectRadio_, *NumberRadio_, *TrueRadio_, *FalseRadio_, *FuzzyRadio_;
  QLineEdit *Number_;
  QCheckBox *Or_;
  QLabel *Link_;
};

// The drawing of the fuzzy-set editor; a released mouse button reports its x.
class FuzzyImage : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  std::function<void(int)> OnRelease;

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

class FormFuzzy : public QDialog {
  Q_OBJECT
public:
  FormFuzzy(Dialogs &boxes, QWidget *parent);
  bool Run(FuzzyEditor &editor);
  void Load(FuzzyEditor &editor);
  void ApplyClick();
  // The current picture, as the image shows it.
  const QImage &Picture() const { return Picture_; }

private:
  template <class F> void Handle(F &&handler);
  void Push();
  void Pull();

  Dialogs &Boxes_;
  FuzzyEditor *E_ = nullptr;
  QImage Picture_;
  QLineEdit *Count_, *Name_;
  std::array<QLineEdit *, 4> Corners_{};
  QLabel *LevelLabel_;
  FuzzyImage *Image_;
};

// The dialogs port over the three forms.
class QtRuleDialogs : public RuleDialogsPort {
public:
  QtRuleDialogs(FormRule &rule, FormTerm &term, FormFuzzy &fuzzy) : Rule_(rule), Term_(term), Fuzzy_(fuzzy) {}
  bool RunRuleDialog(RuleDialog &dialog) override { return Rule_.Run(dialog); }
  bool RunTermDialog(TermDialog &dialog) override { return Term_.Run(dialog); }
  bool RunFuzzyEditor(FuzzyEditor &editor) override { return Fuzzy_.Run(editor); }

private:
  FormRule &Rule_;
  FormTerm &Term_;
  FormFuzzy &Fuzzy_;
};

} // namespace zr::ui
