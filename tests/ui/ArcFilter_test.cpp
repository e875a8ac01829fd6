/*
 * Tests the archive-filter dialog: its designer names, its fixed geometry, and how "CheckBox1"
 * grows the dialog to reveal the date and time group. The export path runs through the fixture's
 * fake answers: `save` supplies the output file, `opens` queues the mask that "Обзор" returns, and
 * `errors` and `infos` collect the boxes. A second test starts the main window on a temporary
 * program folder and checks that the "N34" menu action opens the dialog modally.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <filesystem>

#include "support/UiFakes.h"
#include "ui/ArcFilterDialog.h"
#include "ui/Program.h"
#include "ui/logic/ArcFilterFixture.h"

namespace zr::ui {
namespace {

TEST_F(ArcFilterTest, DialogWidgets) {
  ArcFilterDialog dialog(nullptr, Ports());
  EXPECT_EQ(dialog.objectName(), "FormArcFilter");
  EXPECT_EQ(dialog.windowTitle(), "Фильтрация архива");
  for (const char *name :
       {"Label1", "Edit1", "Button1", "CheckBox1", "GroupBox1", "Label2", "Label3", "Label4",
        "DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "DateTimePicker4", "Button2", "Button3"})
    EXPECT_NE(dialog.findChild<QWidget *>(name), nullptr) << name;
  auto *check = dialog.findChild<QCheckBox *>("CheckBox1");
  auto *group = dialog.findChild<QGroupBox *>("GroupBox1");
  auto *save = dialog.findChild<QPushButton *>("Button2");
  auto *pick = dialog.findChild<QPushButton *>("Button3");
  dialog.show();
  EXPECT_EQ(dialog.size(), QSize(450, 167));
  EXPECT_EQ(save->geometry(), QRect(362, 93, 80, 35));
  EXPECT_EQ(pick->geometry(), QRect(234, 93, 120, 35));
  EXPECT_FALSE(group->isVisible());
  check->setChecked(true);
  // The group adds 100 pixels: the height goes from 167 to 267, and "Button2" moves down by the
  // same amount, from y 93 to 193.
  EXPECT_EQ(dialog.height(), 267);
  EXPECT_EQ(save->y(), 193);
  EXPECT_TRUE(group->isVisible());
  EXPECT_EQ(dialog.findChild<QDateEdit *>("DateTimePicker1")->date(), QDate(2025, 1, 10));
  EXPECT_EQ(dialog.findChild<QTimeEdit *>("DateTimePicker4")->time(), QTime(12, 0));
  // Showing again keeps the switch and its layout, but resets the pickers.
  dialog.findChild<QTimeEdit *>("DateTimePicker4")->setTime(QTime(13, 0));
  // Hiding and showing again puts the 13:00 end time back to 12:00, while the checkbox and the 267
  // height are kept.
  dialog.hide();
  dialog.show();
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(dialog.height(), 267);
  EXPECT_EQ(dialog.findChild<QTimeEdit *>("DateTimePicker4")->time(), QTime(12, 0));

  // A failing export (no mask yet) shows one error box and the dialog stays open.
  this->save = (dir.Path() / "out.csv").string();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(dialog.isVisible());
  // Typing into the mask box is never read; "Обзор" sets it.
  dialog.findChild<QLineEdit *>("Edit1")->setText(QString::fromStdString(mask));
  // The error count rising from 1 to 2 shows that the typed mask was ignored.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 2u);
  // The queued path is what the fake hands "Button1", so only this click fills the mask.
  opens = {mask};
  QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);
  dialog.findChild<QTimeEdit *>("DateTimePicker4")->setTime(QTime(13, 0));
  // A successful export hides the dialog without accepting it, which is why `result()` reads
  // Rejected.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(infos.size(), 1u);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Slurp(*this->save), "B;\nb1;\nb2;\n");
}

TEST_F(ArcFilterTest, TrendMenuShowsTheDialogModally) {
  test::TempDir program;
  std::filesystem::create_directories(program.Path() / "data");
  // Linking the settings directory under data/settings lets the window started on the temporary
  // folder find its settings.
  std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
  auto window = StartMainWindow(program.Path().string() + "/", std::make_unique<test::FakeDialogs>());
  auto *n34 = window->findChild<QAction *>("N34");
  ASSERT_NE(n34, nullptr);
  EXPECT_EQ(n34->text(), "Сохранить архив");
  bool shown = false;
  // If the modal dialog runs its own event loop, `trigger()` returns only after the dialog closes.
  // The zero-delay timer checks visibility and modality inside that loop, and `reject()` ends it
  // so the test can continue.
  QTimer::singleShot(0, [&] {
    auto *dialog = window->findChild<QDialog *>("FormArcFilter");
    shown = dialog != nullptr && dialog->isVisible() && dialog->isModal();
    if (dialog) dialog->reject();
  });
  n34->trigger();
  EXPECT_TRUE(shown);
}

} // namespace
} // namespace zr::ui
