#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "model/znContext.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

namespace zr::ui {
namespace {

// Answers every message box that opens while it lives and keeps the boxes' texts.
class BoxAnswerer {
public:
  explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
    timer_.callOnTimeout([this] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      texts << box->text();
      QAbstractButton *button = box->button(answer_);
      if (button)
        button->click();
      else
        box->reject();
    });
    timer_.start(5);
  }
  QStringList texts;

private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
};

std::string ReadAll(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MainWindowTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp(); // the clock stands at noon, 9 December 2025
    folders.Settings = std::string(ZR_SETTINGS_DIR) + "/";
    folders.Program = program.Path().string() + "/";
  }
  template <class W> W *find(const MainWindow &w, const char *name) {
    W *widget = w.findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  test::TempDir program;
  MainWindow::Folders folders;
};

TEST_F(MainWindowTest, StartsQuietlyWithTheSinksBoundToTheMemos) {
  MainWindow w;
  BoxAnswerer boxes(QMessageBox::Ok);
  w.StartUp(folders);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
  EXPECT_EQ(w.windowTitle(), QString("Morvane ZR"));
  EXPECT_EQ(find<QLabel>(w, "StatusPanel1")->text(), QString("Версия 1.0.40529      "));
  EXPECT_EQ(ctx().VarParamTable.Count(), 116);
  EXPECT_EQ(ctx().DecimalMark, QLocale::system().decimalPoint() == "," ? ',' : '.');

  // The message memo takes LogPrn and CalcPrn, the log memo DetailPrn without a time stamp.
  ctx().LogPrn.Print("первый\\nвторой");
  ctx().CalcPrn.Print("расчет");
  ctx().DetailPrn.Print("подробно");
  ctx().ModePrn.Print("никуда");
  EXPECT_EQ(find<QPlainTextEdit>(w, "Memo2")->toPlainText(), QString("первый\nвторой\nрасчет"));
  EXPECT_EQ(find<QPlainTextEdit>(w, "Memo3")->toPlainText(), QString("подробно"));
}

TEST_F(MainWindowTest, StartedElsewhereWarnsOncePerSettingsFile) {
  MainWindow w;
  BoxAnswerer boxes(QMessageBox::Ok);
  folders.Settings = "data/settings/"; // the tests run where there is no such folder
  ASSERT_FALSE(std::filesystem::exists("data/settings"));
  w.StartUp(folders);
  QStringList expected;
  for (const char *file : {"p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini", "p2rs.ini"})
    expected << QString("Файл data/settings/%1 на указанном месте не обнаружено!").arg(file);
  EXPECT_EQ(boxes.texts, expected);
  EXPECT_EQ(ctx().VarParamTable.Count(), 0);
}

TEST_F(MainWindowTest, DayLogCarriesEarlierRunsAndKeepsEveryLineAsItArrives) {
  const std::string logFile = folders.Program + "data/logs/20251209.log";
  {
    // First run of the day: the log folder is created at start, each line written as it comes.
    MainWindow w;
    w.StartUp(folders);
    EXPECT_TRUE(std::filesystem::is_directory(folders.Program + "data/logs"));
    w.LogLine("Приложение создано");
    BoxAnswerer boxes(QMessageBox::Ok);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(boxes.texts, QStringList{"Закрыть программу?"});
  }
  const std::string firstRun = ReadAll(logFile);
  ASSERT_FALSE(firstRun.empty());
  EXPECT_NE(firstRun.find(" 12:00:00 | Приложение создано\n"), std::string::npos) << firstRun;

  // Second run: the memo shows the first run's lines; Cancel keeps the program open.
  MainWindow w;
  w.StartUp(folders);
  EXPECT_EQ(find<QPlainTextEdit>(w, "Memo3")->toPlainText().toStdString() + "\n", firstRun);
  w.LogLine("Приложение загружено");
  const std::string both = ReadAll(logFile);
  EXPECT_EQ(both.rfind(firstRun, 0), 0u) << both;
  EXPECT_NE(both.find(" | Приложение загружено\n", firstRun.size()), std::string::npos) << both;
  // A cleared memo loses nothing from the file.
  w.ClearMessageMemos();
  {
    BoxAnswerer boxes(QMessageBox::Cancel);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
  }
  {
    BoxAnswerer boxes(QMessageBox::Ok);
    EXPECT_TRUE(w.close());
  }
  EXPECT_EQ(ReadAll(logFile), both);
  // Closed: the sinks no longer reach the window.
  EXPECT_FALSE(ctx().LogPrn.Bound());
}

TEST_F(MainWindowTest, QtsOwnTextsSpeakRussianAndAMissingTranslationChangesNothing) {
  std::filesystem::create_directories(program.Path() / "data");
  std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
  const auto buttons = [] {
    QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    return QStringList{box.button(QDialogButtonBox::Open)->text(), box.button(QDialogButtonBox::Cancel)->text()};
  };
  const std::unique_ptr<MainWindow> w = StartMainWindow(folders.Program);
  EXPECT_EQ(buttons(), (QStringList{"Открыть", "Отмена"}));
  EXPECT_EQ(find<QPlainTextEdit>(*w, "Memo3")->toPlainText().indexOf("qtbase_ru"), -1);
  // No file: the line to log names it, and the translation in force stays.
  test::TempDir empty;
  const std::string line = LoadQtTranslation(QString::fromStdString(empty.Path().string()));
  EXPECT_NE(line.find((empty.Path() / "qtbase_ru.qm").string()), std::string::npos) << line;
  EXPECT_EQ(buttons(), (QStringList{"Открыть", "Отмена"}));
  w->ShutDown();
}

TEST(LocaleFormats, TakeTheSeparatorDropTheTimeZoneAndCollateByTheLocale) {
  struct Case {
    const char *locale;
    char mark;
    std::string date, time;
  };
  const Case cases[] = {
      {"ru_RU", ',', "dd.MM.yyyy", "HH:mm:ss"},
      {"en_US", '.', "M/d/yy", "h:mm:ss AP"},
      {"C", '.', "dd.MM.yyyy", "HH:mm:ss"},
  };
  for (const Case &c : cases) {
    const SystemLocale f = LocaleFormats(QLocale(c.locale));
    EXPECT_EQ(f.DecimalMark, c.mark) << c.locale;
    EXPECT_EQ(f.ShortDateFormat, c.date) << c.locale;
    EXPECT_EQ(f.LongTimeFormat, c.time) << c.locale;
  }
  // Byte order would put every capital first and "ё" after "ж".
  const TTextCollator collate = LocaleCollator(QLocale("ru_RU"));
  EXPECT_LT(collate("apple", "Banana"), 0);
  EXPECT_LT(collate("ёж", "жук"), 0);
  EXPECT_GT(collate("жук", "ёж"), 0);
  EXPECT_EQ(collate("ёж", "ёж"), 0);
}

} // namespace
} // namespace zr::ui
