#pragma once
// The new-application dialog: a name and a comment.
#include <QDialog>
#include <string>

class QLineEdit;

namespace zr::ui {

class FormAskApp : public QDialog {
  Q_OBJECT
public:
  explicit FormAskApp(QWidget *parent = nullptr);
  // Shows the dialog with the suggested texts; true, with the texts as typed, on "Создать".
  bool Ask(std::string &name, std::string &comment);
  QLineEdit *NameEdit() const { return Name_; }
  QLineEdit *CommentEdit() const { return Comment_; }

private:
  QLineEdit *Name_;
  QLineEdit *Comment_;
};

} // namespace zr::ui
