#pragma once
// The formula page's controls, by designer name.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zr::ui {

class StringGridView;

struct FormulaWidgets {
  QLineEdit *Edit35 = nullptr;
  QLineEdit *Edit36 = nullptr;
  QLabel *Label169 = nullptr;
  QComboBox *ComboBox29 = nullptr;
  QComboBox *ComboBox1 = nullptr;
  QComboBox *ComboBox19 = nullptr;
  QCheckBox *CheckBox10 = nullptr;
  QGroupBox *GroupBox7 = nullptr;
  QLabel *Label123 = nullptr;
  QRadioButton *Table = nullptr;
  QRadioButton *Expression = nullptr;
  StringGridView *StringGrid10 = nullptr;
  QMenu *Menu = nullptr;
  QPushButton *BitBtn35 = nullptr;
  QPushButton *BitBtn68 = nullptr;
  QWidget *Panel31 = nullptr;
  QPlainTextEdit *Memo4 = nullptr;
  QLineEdit *Edit28 = nullptr;
  // The term table as the grid last showed it.
  unsigned long long ShownTerms = ~0ull;
};

} // namespace zr::ui
