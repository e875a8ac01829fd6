#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <fstream>
#include <sstream>

#include "files/ArchiveExport.h"
#include "files/UnitArchive.h"
#include "model/znContext.h"
#include "servers/znDateTime.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "ui/ArcFilterDialog.h"
#include "ui/ArcFilterLogic.h"

namespace zr::ui {
namespace {

// Ports that answer from queues and record what the dialog shows.
class ArcFilterTest : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx().Now = [] { return 45667.75; }; // 10.01.2025 18:00
    archive = (dir.Path() / "arc.csv").string();
    std::ofstream(archive) << "SystemTime;A;B;\n10.01.2025/12:00:00;a1;b1;\n10.01.2025/13:00:00;a2;b2;\n";
    mask = (dir.Path() / "mask.txt").string();
    std::ofstream(mask) << "b\n";
    Archive().ArchiveFileName = archive;
  }
  ArcFilterPorts Ports() {
    ArcFilterPorts p;
    p.OpenFile = [this](const std::string &filter) {
      filters.push_back(filter);
      auto answer = opens.empty() ? std::nullopt : opens.front();
      if (!opens.empty()) opens.erase(opens.begin());
      return answer;
    };
    p.SaveFile = [this](const std::string &filter) {
      filters.push_back(filter);
      return save;
    };
    p.Info = [this](const std::string &t) { infos.push_back(t); };
    p.Error = [this](const std::string &t) { errors.push_back(t); };
    return p;
  }
  static std::string Slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  test::TempDir dir;
  std::string archive, mask;
  std::vector<std::optional<std::string>> opens;
  std::optional<std::string> save;
  std::vector<std::string> filters, infos, errors;
};

TEST(ArcFilterName, CsvRule) {
  const std::pair<std::string, std::string> cases[] = {{"out", "out.csv"},
                                                       {"out.csv", "out.csv"},
                                                       {"outcsv", "outcsv"},
                                                       {"out.CSV", "out.CSV.csv"},
                                                       {"out.txt", "out.txt.csv"}};
  for (const auto &[chosen, name] : cases)
    EXPECT_EQ(ArcFilterLogic::ExportNameFor(chosen), name);
}

TEST_F(ArcFilterTest, LogicPeriodPickersAndCancels) {
  ArcFilterLogic logic(Ports());
  logic.Show();
  EXPECT_EQ(logic.FromDate, 45667.0);
  EXPECT_EQ(logic.ToTime, 0.5);
  for (int i = 0; i < 2; ++i) {
    logic.SetPeriod(true);
    EXPECT_EQ(logic.Height, 267);
    EXPECT_EQ(logic.ButtonsTop, 193);
    logic.SetPeriod(false);
  }
  EXPECT_EQ(logic.Height, 167);
  EXPECT_EQ(logic.ButtonsTop, 93);

  // An export before any "Обзор" fails with one error and stays open.
  save = (dir.Path() / "out").string();
  EXPECT_FALSE(logic.Save());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.csv"));

  // Cancelled pickers change nothing.
  opens = {std::nullopt, std::nullopt};
  logic.PickMask();
  logic.PickArchive();
  EXPECT_EQ(logic.MaskText, "");
  EXPECT_EQ(ExportSourceFileName(), archive);
  save.reset();
  EXPECT_FALSE(logic.Save());
  EXPECT_EQ(filters,
            (std::vector<std::string>{kArcSaveFilter, kArcOpenFilter, kArcOpenFilter, kArcSaveFilter}));

  // With the period as shown: today only, exactly at noon; the pickers' times are whole seconds.
  opens = {mask};
  logic.PickMask();
  EXPECT_EQ(logic.MaskText, mask);
  logic.SetPeriod(true);
  logic.Show();
  logic.FromTime += 0.4 / 86400.0;
  save = (dir.Path() / "out").string();
  EXPECT_TRUE(logic.Save());
  EXPECT_EQ(infos, (std::vector<std::string>{"Файл \"" + *save + ".csv\" успешно сохранен"}));
  EXPECT_EQ(Slurp(*save + ".csv"), "B;\nb1;\n");
  EXPECT_EQ(Archive().ExportToDate, 45667.0);
  EXPECT_EQ(Archive().ExportFromTime, 0.5);
}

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
  EXPECT_EQ(dialog.height(), 267);
  EXPECT_EQ(save->y(), 193);
  EXPECT_TRUE(group->isVisible());
  EXPECT_EQ(dialog.findChild<QDateEdit *>("DateTimePicker1")->date(), QDate(2025, 1, 10));
  EXPECT_EQ(dialog.findChild<QTimeEdit *>("DateTimePicker4")->time(), QTime(12, 0));
  // Showing again keeps the switch and its layout, but resets the pickers.
  dialog.findChild<QTimeEdit *>("DateTimePicker4")->setTime(QTime(13, 0));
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
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 2u);
  opens = {mask};
  QTest::mouseClick(dialog.findChild<QPushButton *>("Button1"), Qt::LeftButton);
  dialog.findChild<QTimeEdit *>("DateTimePicker4")->setTime(QTime(13, 0));
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(infos.size(), 1u);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Slurp(*this->save), "B;\nb1;\nb2;\n");
}

} // namespace
} // namespace zr::ui
