/*
 * Gives each archive filter test a fixed clock and a temporary two-row archive and one-line mask,
 * with the archive bound as the export source. Ports() wires the dialog's pickers to the fixture's
 * queues and records each filter, info and error, so a test can check what the dialog asked for
 * and showed.
 */
#pragma once
// The archive filter dialog's logic over ports that answer from queues, with an archive and a mask.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/UnitArchive.h"
#include "model/znContext.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "ui/logic/ArcFilter.h"

namespace zr::ui {

// Ports that answer from queues and record what the dialog shows.
class ArcFilterTest : public test::ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx().Now = [] { return 45667.75; }; // 10.01.2025 18:00
    archive = (dir.Path() / "arc.csv").string();
    // Two rows at 12:00 and 13:00 on the clock's day, under columns A and B.
    std::ofstream(archive) << "SystemTime;A;B;\n10.01.2025/12:00:00;a1;b1;\n10.01.2025/13:00:00;a2;b2;\n";
    mask = (dir.Path() / "mask.txt").string();
    std::ofstream(mask) << "b\n";
    Archive().ArchiveFileName = archive;
  }
  ArcFilterPorts Ports() {
    ArcFilterPorts p;
    p.OpenFile = [this](const std::string &filter) {
      filters.push_back(filter);
      // Each open consumes the front answer; an empty queue answers nullopt, as a cancelled picker
      // does.
      auto answer = opens.empty() ? std::nullopt : opens.front();
      if (!opens.empty()) opens.erase(opens.begin());
      return answer;
    };
    // Unlike the open queue, the save answer is not consumed: every save gets the same value until
    // a test changes it.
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

} // namespace zr::ui
