#pragma once
// The trend and archive chart window "Графики", without Qt: choosing a page's variables, reading
// them back from the run-time archive, the online points of every archiving tick and the value of a
// variable attribute as the window charts it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "diag/archiveReader.h"
#include "diag/chartPages.h"
#include "ui/logic/U1intf.h"
#include "ui/logic/VarChooser.h"

namespace zr {
class TApp;
} // namespace zr

namespace zr::ui {

// The chart window's inner size where the screen has room for it with its frame.
inline constexpr int kGraphWindowWidth = 1000;
inline constexpr int kGraphWindowHeight = 700;

// The attribute of the variable with that Order in processor procIndex of the application, as the
// window charts it; none when the processor or the variable is not there.
std::optional<double> VarParamValue(TApp *app, std::int32_t procIndex, std::int32_t order,
                                    const std::string &key);

// The attribute whose archive column holds the history of what the live points chart for a key:
// "value" is charted as "ProcValue", so its history is that column's; other keys name their own.
std::string ArchivedAttributeOf(const std::string &key);
// The archive column key of a chooser row in the application at list position appIndex.
std::string ArchiveKeyOf(const TChartVarRow &row, std::int32_t appIndex);
// The rows of the application at list position appIndex: those that name it in that place's name
// column, which is all that tells them from the rows of an application that held the place before.
TArchiveRowOwner ArchiveOwnerOf(const TApp &app, std::int32_t appIndex);

class GraphReport {
public:
  explicit GraphReport(U1intf &state, TArchiveSource *source = nullptr);

  TChartPages Charts;
  VarChooser Chooser;
  TArchiveFileSource FileSource;
  TArchiveReader Reader;

  // The chooser shown modally over the current page's rows; true on "Сохранить".
  std::function<bool(VarChooser &chooser)> ShowChooser;
  // The page's points or texts changed: the window shows them again.
  std::function<void()> Changed;

  // "Выбрать переменные".
  void ChooseVariables();
  // Reads the page's variables back from the archive; false when nothing was read (no file,
  // cancel); a bad stamp raises zr::Error.
  bool LoadFromArchive(int page);
  // The main timer's archiving tick: one point per chosen variable of every page that follows an
  // open application.
  void AppendOnlineTrendPoints(double now);
  // The application the page follows and its list position: the one it was chosen in while that is
  // open; once it is closed, the open application loaded last from the same file. None while no
  // open application is the page's.
  TApp *PageApp(int page, std::int32_t *appIndex = nullptr);
  // The line above the page: the application it follows, or that its application is closed and the
  // page stands still; empty for a page without variables.
  std::string PageNote(int page);
  // The up-down control moved to another page.
  void ChangePage(int page);

private:
  // What a page follows: its application while that is open; after its close, the file it is found
  // again by and the caption it is named by meanwhile.
  struct TPageSource {
    const TApp *App = nullptr;
    std::string File;
    std::string Caption;
  };
  U1intf &S;
  std::array<TPageSource, ChartPageCount> Sources_{};
  void RefreshValueTexts(TChartPage &page);
};

} // namespace zr::ui
