#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LogicFixture.h"
#include "model/znStartup.h"
#include "model/znVocabulary.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;

std::string ReadAll(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DayLogTest : public LogicTest {
protected:
  std::string LogFile() const { return program.Path().string() + "/data/logs/20251209.log"; }
};

TEST_F(DayLogTest, EveryLineReachesTheFileAsItArrivesAndOutlivesTheMemo) {
  // The start created the folder; nothing is written before the first line.
  EXPECT_TRUE(std::filesystem::is_directory(program.Path() / "data/logs"));
  EXPECT_FALSE(std::filesystem::exists(LogFile()));

  S().LogLine("Запуск симуляции");
  ctx().DetailPrn.SetCallback([this](const std::string &piece) { S().LogMemoLine(piece); });
  ctx().DetailPrn.Print("первая\\nвторая");
  EXPECT_EQ(ReadAll(LogFile()), "09.12.2025 12:00:00 | Запуск симуляции\nпервая\nвторая\n");

  // Save, close, delete and reset clear the memo; the file keeps the day.
  S().ClearMessageMemos();
  EXPECT_TRUE(view.LogMemo.empty());
  S().LogLine("Сброс на начало");
  EXPECT_EQ(ReadAll(LogFile()), "09.12.2025 12:00:00 | Запуск симуляции\nпервая\nвторая\n"
                                "09.12.2025 12:00:00 | Сброс на начало\n");

  // A second run of the day starts with the first run's lines, and the close writes nothing over them.
  const std::string before = ReadAll(LogFile());
  logic->ShutDown();
  EXPECT_EQ(ReadAll(LogFile()), before);
  ui::DayLog second(program.Path().string() + "/", nullptr);
  EXPECT_THAT(second.Load(), ElementsAre("09.12.2025 12:00:00 | Запуск симуляции", "первая", "вторая",
                                         "09.12.2025 12:00:00 | Сброс на начало"));
  second.Append("ещё");
  EXPECT_EQ(ReadAll(LogFile()), before + "ещё\n");
  EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(DayLogTest, FileIsNamedByTheClockWhateverTheShortDate) {
  for (const char *format : {"dd.MM.yyyy", "M/d/yy", "yyyy-MM-dd"}) {
    ctx().ShortDateFormat = format;
    EXPECT_EQ(DayLogFileName("p/"), "p/data/logs/20251209.log") << format;
  }
  // One moment in the three formats as the log writes it.
  ctx().LongTimeFormat = "h:mm:ss AP";
  ctx().ShortDateFormat = "M/d/yy";
  EXPECT_EQ(LogDateTimeText(46000.5 + 1.5 / 24), "12/9/25 1:30:00 PM");
  ctx().LongTimeFormat = "HH:mm:ss";
  ctx().ShortDateFormat = "yyyy-MM-dd";
  EXPECT_EQ(LogDateTimeText(46000.25), "2025-12-09 06:00:00");
  // Half a millisecond before midnight rounds into the next day, never to "24:00:00".
  EXPECT_EQ(LogDateTimeText(46001.0 - 0.4 / 86400000.0), "2025-12-10 00:00:00");
}

TEST_F(DayLogTest, FailedWriteIsShownOnceAndTheProgramGoesOn) {
  // A folder stands where today's file should be.
  std::filesystem::create_directories(LogFile());
  S().LogLine("первая");
  S().LogLine("вторая");
  EXPECT_EQ(boxes.Errors(),
            std::vector<std::string>{"Ошибка: не удалось записать файл " + LogFile() + ": Is a directory"});
  EXPECT_EQ(view.LogTexts(), (std::vector<std::string>{"первая", "вторая"}));
  // Once writes succeed again, a later failure is told again.
  std::filesystem::remove(LogFile());
  S().LogLine("третья");
  EXPECT_EQ(ReadAll(LogFile()), "09.12.2025 12:00:00 | третья\n");
  std::filesystem::remove(LogFile());
  std::filesystem::create_directories(LogFile());
  S().LogLine("четвёртая");
  EXPECT_EQ(boxes.Errors().size(), 2u);
}

} // namespace
} // namespace zr::test
