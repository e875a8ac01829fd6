#pragma once
// The main window's page contents: the processors list of the application page, the processor
// page's variable list with its selector and menu, the variable-set page, the variable page with
// its attribute table, and the fills that the project tree's pages run.
#include <QObject>
#include <vector>

#include "ui/logic/ListViews.h"
#include "ui/logic/VarPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSplitter;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace zr::ui {

class MainWindow;
class StringGridView;
class AttrTableModel;

class PagesUi : public QObject {
  Q_OBJECT
public:
  explicit PagesUi(MainWindow &window);

  // The application page's processors list, added to its layout.
  void AddAppParts(QVBoxLayout *layout, QWidget *page);
  // The processor page's variable count, selector and the list's further menu entries.
  void AddProcVarParts(QVBoxLayout *layout, QWidget *tab, QMenu *menu);
  // The MV watchdogs' selector and menu entries, and the links' menu entries.
  void AddWDParts();
  QWidget *BuildVarSetPage();
  QWidget *BuildVarPage();
  // The fills of the tree's pages and the reload of the grids they change.
  void BindHooks();

private:
  template <class F> void Slot(F &&slot);
  void Selector(QComboBox *box, ListKind list);
  void MenuEntries(QMenu *menu, ListKind list, QComboBox *selector);
  void FillAppPage();
  void FillProcPage();
  void FillVarSetHeader();
  void ShowVarPage();
  void ShowForm(const VarForm &form);
  VarForm ReadForm() const;
  void ShowLayout(const VarLayout &layout);
  void ShowAttrTable(bool shown);

  MainWindow &W;
  // Application page.
  StringGridView *AppProcs_ = nullptr;
  QLabel *AppActMode_ = nullptr;
  // Processor page.
  QLabel *VarCount_ = nullptr;
  QComboBox *VarSort_ = nullptr;
  QComboBox *WDSort_ = nullptr;
  // Variable-set page.
  QLineEdit *SetName_ = nullptr;
  QLineEdit *SetComment_ = nullptr;
  QLabel *SetActMode_ = nullptr;
  QComboBox *SetReqMode_ = nullptr;
  QCheckBox *SetEssential_ = nullptr;
  QComboBox *SetSort_ = nullptr;
  StringGridView *Members_ = nullptr;
  QMenu *MemberMenu_ = nullptr;
  // Variable page.
  QLabel *VarHeader_ = nullptr;
  QLineEdit *Name_ = nullptr, *Comment_ = nullptr, *Unit_ = nullptr, *InitValue_ = nullptr;
  QComboBox *Role_ = nullptr, *Kind_ = nullptr, *Condition_ = nullptr, *Calibration_ = nullptr,
            *AttrView_ = nullptr;
  QLineEdit *LimitMin_ = nullptr, *LimitMax_ = nullptr, *ValidLL_ = nullptr, *ValidHL_ = nullptr,
            *ControlL_ = nullptr, *ControlH_ = nullptr, *CVMoveUp_ = nullptr, *CVMoveDown_ = nullptr,
            *MoveUp_ = nullptr, *MoveDown_ = nullptr, *MinMove_ = nullptr, *SoftMin_ = nullptr,
            *SoftMax_ = nullptr, *CalAverage_ = nullptr, *DVAverage_ = nullptr, *CalHi_ = nullptr,
            *CalLo_ = nullptr, *MaxInno_ = nullptr;
  QCheckBox *Limited_ = nullptr, *MoveControl_ = nullptr, *Hidden_ = nullptr, *Prediction_ = nullptr,
            *Essential_ = nullptr;
  QLabel *Signal_ = nullptr;
  // The page's groups by VarGroup, placed in their column's layout.
  std::vector<QWidget *> Groups_;
  QVBoxLayout *LeftColumn_ = nullptr, *RightColumn_ = nullptr;
  // Widgets of the left column above its groups.
  int LeftFixed_ = 0;
  VarLayout Shown_;
  QSplitter *VarSplit_ = nullptr;
  // The columns' scroll area with the buttons under it.
  QWidget *VarColumns_ = nullptr;
  QScrollArea *VarScroll_ = nullptr;
  QTableView *AttrGrid_ = nullptr;
  AttrTableModel *AttrModel_ = nullptr;
};

} // namespace zr::ui
