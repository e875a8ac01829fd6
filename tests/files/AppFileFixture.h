#pragma once
// The list of open applications and the application-file object on the shipped tables, with the
// two sinks the file reports to captured; the example's bytes and an editor of a file's members.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/znAtomicWrite.h"
#include "files/znFile.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "support/ExampleFixture.h"
#include "support/FileTables.h"
#include "support/ReadableText.h"
#include "support/TestFolders.h"

namespace zr::test {

// The list of open applications and the file object on the shipped tables, with both sinks
// the file reports to captured.
class AppFile : public FileTablesTest {
protected:
  void SetUp() override {
    FileTablesTest::SetUp();
    InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
    ctx().DecimalMark = '.';
    ctx().LogPrn.SetCallback([this](const std::string &t) { log.push_back(t); });
    ctx().CalcPrn.SetCallback([this](const std::string &t) { calc.push_back(t); });
  }
  void TearDown() override {
    SetAtomicWriteFaultHook(nullptr);
    FileTablesTest::TearDown();
  }
  TZantAppFile &File() { return *ctx().AppFile; }
  void Clear() {
    log.clear();
    calc.clear();
  }
  // The two messages of a load that failed, then its cause.
  void ExpectFailedLoad(const std::string &what) {
    ASSERT_EQ(log.size(), 3u) << what;
    EXPECT_EQ(log[0], "Ошибка при загрузке приложения!") << what;
    EXPECT_EQ(log[1], "Не удалось загрузить приложение!") << what;
    EXPECT_EQ(log[2], File().LoadError) << what;
    EXPECT_EQ(log[2].rfind("Ошибка", 0), 0u) << what << ": " << log[2];
    EXPECT_EQ(UnreadableText(log[2]), "") << what;
  }
  std::vector<std::string> log, calc;
};

// Replaces the value of the first member key after anchor.
inline std::string EditValue(std::string text, const std::string &anchor, const std::string &key,
                             const std::string &value) {
  const std::string member = "\"" + key + "\":\"";
  const std::size_t at = text.find(anchor);
  const std::size_t found = at == std::string::npos ? at : text.find(member, at);
  EXPECT_NE(found, std::string::npos) << anchor << " " << key;
  if (found == std::string::npos) return text;
  const std::size_t from = found + member.size();
  const std::size_t to = text.find('"', from);
  return text.replace(from, to - from, value);
}

} // namespace zr::test
