// The processor page's "Параметры" fields with their "Применить", the archive file box, and the
// variables grid's menu.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "files/UnitArchive.h"
#include "model/znProc.h"
#include "ui/MainWindow.h"
#include "ui/PageWidgets.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/logic/PageFills.h"
#include "ui/logic/ProcessorParams.h"

namespace zr::ui {

// Lays out the name, comment and period rows, then the archive file row with its "..." button,
// with column 1 stretching to take the spare width. The object names given here ("Edit1", "Edit2",
// "Edit17", "Label31") are the ones FillProcPage in PagesUi looks up under Pages_ to write the
// processor's values.
void MainWindow::BuildProcParams(QWidget *tab, QVBoxLayout *layout) {
  auto *fields = new QGridLayout;
  auto *name = Named(new QLineEdit("Процессор", tab), "Edit1");
  auto *comment = Named(new QLineEdit("Комментарий", tab), "Edit2");
  auto *period = Named(new QLineEdit("2", tab), "Edit17");
  fields->addWidget(new QLabel("Название", tab), 0, 0);
  fields->addWidget(name, 0, 1, 1, 2);
  fields->addWidget(new QLabel("Комментарий", tab), 1, 0);
  fields->addWidget(comment, 1, 1, 1, 2);
  fields->addWidget(new QLabel("Период работы процессора", tab), 2, 0);
  fields->addWidget(period, 2, 1);
  fields->addWidget(Named(new QLabel("мин", tab), "Label31"), 2, 2);
  fields->addWidget(new QLabel("Файл архива", tab), 3, 0);
  auto *archive = Named(new QLineEdit(FromUtf8(Archive().ArchiveBoxText), tab), "Edit41");
  auto *pick = Named(new QPushButton("...", tab), "Button6");
  pick->setMaximumWidth(40);
  fields->addWidget(archive, 3, 1);
  fields->addWidget(pick, 3, 2);
  fields->setColumnStretch(1, 1);
  layout->addLayout(fields);
  auto *apply = Named(new QPushButton("Применить", tab), "BitBtn3");
  layout->addWidget(apply, 0, Qt::AlignLeft);

  // Name, comment and period go to ApplyProcessorParams as raw text, with the period not parsed
  // here. CheckBox12 and CheckBox23 are found by name under Pages_, while the sim-mode and
  // zero-innovation boxes are held as members.
  OnClick(apply, [this, name, comment, period] {
    ProcessorParams p;
    p.Name = name->text().toStdString();
    p.Comment = comment->text().toStdString();
    p.Period = period->text().toStdString();
    p.MinimizeMVMoves = Pages_->findChild<QCheckBox *>("CheckBox12")->isChecked();
    p.PredictTrajectory = Pages_->findChild<QCheckBox *>("CheckBox23")->isChecked();
    p.SimMode = SimModeBox_->isChecked();
    p.InitInnoToZero = InitInnoBox_->isChecked();
    ApplyProcessorParams(Logic_->State, p);
    // The header shows the name stored.
    if (const TProc *proc = Logic_->State.CurProcessor)
      Header_->setText(FromUtf8(PageTitle(proc->Name, proc->Comment)));
  });
  // The next binding of a run reads the box.
  connect(archive, &QLineEdit::textChanged, this,
          [archive] { Archive().ArchiveBoxText = archive->text().toStdString(); });
  // The box is rewritten only when ChooseArchiveFile reports a choice. The setText then fires
  // textChanged, which stores the same text back into ArchiveBoxText.
  OnClick(pick, [this, archive] {
    if (!ChooseArchiveFile(Logic_->State, *Files_)) return;
    archive->setText(FromUtf8(Archive().ArchiveBoxText));
  });
}

// The view's rows leave out the table's fixed rows, so the table row is the view row plus
// FixedRows, or -1 off any cell. For example, with one fixed row a click on view row 2 gives table
// row 3. N8 and N9 appear and the row is selected only when VarMenuOffered allows it, yet the menu
// pops up in every case.
void MainWindow::VarGridMenu(const QPoint &at) {
  const QModelIndex index = VarGrid_->indexAt(at);
  const int row = index.isValid() ? index.row() + Logic_->State.VarGrid.FixedRows() : -1;
  const bool offered = VarMenuOffered(Logic_->State, row);
  for (const char *name : {"N8", "N9"})
    VarMenu_->findChild<QAction *>(name)->setVisible(offered);
  if (offered) VarGrid_->SelectTableRow(row);
  VarMenu_->popup(VarGrid_->viewport()->mapToGlobal(at));
}

} // namespace zr::ui
