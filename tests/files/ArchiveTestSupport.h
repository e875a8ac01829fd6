/*
 * Provides the fixture for the archive tests. Each test gets a fresh context loaded with the
 * parameter tables and application list from the settings folder, a temporary folder, and a fixed
 * clock. Static helpers read whole files, lines and ';'-separated fields. Row() pairs the current
 * header with a row of values built right now. TearDown clears the atomic-write fault hook, so a
 * hook set by one test cannot fire in the next.
 */
#pragma once
// A clean context with the shipped tables, a temporary folder and helpers to read archive files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/ArchiveColumns.h"
#include "files/UnitArchive.h"
#include "files/znAtomicWrite.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znTables.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr::test {

class ArchiveTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    // The tables and the application list load from the settings folder given at build time, with
    // a trailing slash.
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
    // 10.12.2025 14:05:09
    ctx().Now = [this] { return clock; };
  }
  void TearDown() override {
    SetAtomicWriteFaultHook(nullptr);
    ContextTest::TearDown();
  }
  TApp &AddApp() { return *AppAt(NewApp()); }
  std::string Path(const std::string &name) const { return (dir.Path() / name).string(); }
  static std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream f(path, std::ios::binary);
    for (std::string line; std::getline(f, line);)
      out.push_back(line);
    return out;
  }
  static std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string_view> views;
    SplitArchiveFields(line, views);
    // The views point into the line, so they are copied into strings before the line goes away.
    return {views.begin(), views.end()};
  }
  // Column name -> value text of a row written now.
  static std::map<std::string, std::string> Row() {
    // The stamp is a placeholder, so only the value fields are real.
    std::string values = "stamp;";
    AppendArchiveValues(values);
    const auto names = Fields(ArchiveHeaderText());
    const auto texts = Fields(values);
    EXPECT_EQ(names.size(), texts.size());
    std::map<std::string, std::string> out;
    // When the counts differ the pairing stops at the shorter list. The expectation above reports
    // the mismatch.
    for (std::size_t i = 0; i < names.size() && i < texts.size(); ++i)
      out[names[i]] = texts[i];
    return out;
  }
  // Files of the folder, temporary ones included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
      out.push_back(e.path().filename().string());
    // Sorted names allow direct comparison with expected lists, since the directory walk has no
    // set order.
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir dir;
  // The 50709 seconds are 14*3600 + 5*60 + 9, which gives 14:05:09 on day 46001.
  double clock = 46001.0 + 50709.0 / 86400.0; // 10.12.2025 14:05:09
};

} // namespace zr::test
