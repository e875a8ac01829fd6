#pragma once
// The script page: name, comment and modes, the editable script text (Memo7), the results of the
// last run beside it and the messages of the last check below.
#include <QWidget>

#include "ui/TunePageWidget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zr::ui {

class ScriptPageWidget : public QWidget {
  Q_OBJECT
public:
  ScriptPageWidget(ScriptPage &page, U1intf &state, QLabel *header, SlotGuard guard,
                   QWidget *parent = nullptr);
  void Refresh();
  QPlainTextEdit *Memo() const { return Memo_; }
  QComboBox *ReqMode() const { return ReqMode_; }

private:
  void Slot(const std::function<void()> &f) { Guard_(f); }

  ScriptPage &Page_;
  QLabel *Header_;
  SlotGuard Guard_;
  QLineEdit *Name_ = nullptr;
  QLineEdit *Comment_ = nullptr;
  QLabel *ActMode_ = nullptr;
  QComboBox *ReqMode_ = nullptr;
  QCheckBox *RunMemo_ = nullptr;
  QPlainTextEdit *Memo_ = nullptr;
  QPlainTextEdit *Results_ = nullptr;
  QPlainTextEdit *Messages_ = nullptr;
};

} // namespace zr::ui
