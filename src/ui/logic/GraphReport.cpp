/*
 * Backs the chart window. Each page keeps its chosen variable rows, a grid of texts and a point
 * store, while Sources_ records which application the page follows. ChooseVariables fills a page
 * from the chooser and reads its history through LoadFromArchive; AppendOnlineTrendPoints adds one
 * live point per page on each tick. PageApp resolves a page's application, and the release and
 * load callbacks registered by the constructor keep Sources_ and the stale texts in step. Changed
 * is called after each change so the window can redraw.
 */
#include "ui/logic/GraphReport.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "files/ArchiveColumns.h"
#include "files/SameFile.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/BusyGuard.h"

namespace zr::ui {

namespace {

// Only ASCII letters are lowered, and the bytes of UTF-8 text pass unchanged.
std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

} // namespace

std::optional<double> VarParamValue(TApp *app, std::int32_t procIndex, std::int32_t order,
                                    const std::string &key) {
  if (!app || procIndex < 0 || static_cast<std::size_t>(procIndex) >= app->Processors.size())
    return std::nullopt;
  TProc &proc = *app->Processors[static_cast<std::size_t>(procIndex)];
  // The variable is found by its Order, not by its position in the list.
  const std::int32_t index = proc.VarIndexOfOrder(order);
  if (index < 0) return std::nullopt;
  TVar &var = *proc.Vars[static_cast<std::size_t>(index)];
  const std::string k = Lower(key);
  // The chart shows process values where the parameter interface gives corrected ones.
  if (k == "value") return var.ProcValue;
  if (k == "average") return var.ProcAverage;
  // Every other key goes to GetParamValue lowercased.
  return var.GetParamValue(k);
}

std::string ArchivedAttributeOf(const std::string &key) {
  // Keys whose live value is another attribute's: the archive keeps that one under its own name.
  static constexpr std::pair<std::string_view, std::string_view> kSameValue[] = {
      {"value", "ProcValue"},        {"average", "ProcAverage"}, {"kalman", "KalmanSpeed"},
      {"oldvalue", "OldProcValue"}, {"status", "varStatus"}};
  // Matching ignores case, but an unmatched key comes back as given: "Value" gives "ProcValue",
  // while "LimitMax" stays "LimitMax".
  const std::string k = Lower(key);
  for (const auto &[live, archived] : kSameValue)
    if (k == live) return std::string(archived);
  return key;
}

namespace {

// The archive's column prefix of the application at list position appIndex.
std::string AppPrefix(std::int32_t appIndex) {
  // Positions are 0-based and prefixes 1-based, so index 0 gives "App1.".
  return "App" + IntToText(appIndex + 1) + ".";
}

} // namespace

std::string ArchiveKeyOf(const TChartVarRow &row, std::int32_t appIndex) {
  // For row[9] = "0", row[8] = "12", row[5] = "value" and appIndex 0, the key is
  // "App1.Processor1.PV12.ProcValue". With appIndex -1 the prefix is "App0.".
  return AppPrefix(appIndex) + "Processor" + IntToText(TextToInt(row[9]) + 1) + ".PV" + row[8] + "." +
         ArchivedAttributeOf(row[5]);
}

TArchiveRowOwner ArchiveOwnerOf(const TApp &app, std::int32_t appIndex) {
  TArchiveRowOwner owner{AppPrefix(appIndex) + "name", {}};
  AppendArchiveText(owner.Name, app.Name);
  return owner;
}

namespace {

// A value shown while nothing updates it: in parentheses, as a link shows a value it no longer reads.
void MarkStale(std::string &text) {
  // Already bracketed or empty text is left as it is, so repeated calls wrap only once: "12.5"
  // becomes "(12.5)".
  if (!text.empty() && text.front() != '(') text = "(" + text + ")";
}

} // namespace

GraphReport::GraphReport(U1intf &state, TArchiveSource *source)
    : Reader(source ? *source : FileSource), S(state) {
  // A released application's pages switch from the pointer to its file and caption, taken while
  // the application can still be read, and their value texts are marked stale.
  S.AppReleasing.push_back([this](const TApp *app) {
    for (std::size_t p = 0; p < Sources_.size(); ++p) {
      if (Sources_[p].App != app) continue;
      Sources_[p] = {nullptr, app->filestr, AppCaption(*app)};
      TChartPage &page = Charts.Pages[p];
      for (int j = 1; j <= page.Count; ++j)
        MarkStale(page.GridRows[static_cast<std::size_t>(j)][3]);
    }
    if (Changed) Changed();
  });
  S.AppLoaded.push_back([this](TApp *) {
    // A load only triggers a redraw; PageApp finds the reloaded application by file when it is
    // next asked.
    if (Changed) Changed();
  });
}

TApp *GraphReport::PageApp(int page, std::int32_t *appIndex) {
  TPageSource &source = Sources_[static_cast<std::size_t>(page)];
  std::int32_t found = -1;
  // AppAt is walked until it returns null. A held pointer must match exactly. A remembered file
  // keeps the last match, so with two reloads of the file at positions 1 and 3, position 3 wins.
  for (std::int32_t i = 0; TApp *app = AppAt(i); ++i) {
    if (source.App) {
      if (app != source.App) continue;
      found = i;
      break;
    }
    // The application of the same file loaded last is the one loaded again.
    if (SameFile(app->filestr, source.File)) found = i;
  }
  if (found < 0) return nullptr;
  TApp *app = AppAt(found);
  // A found application replaces the file and caption, so the page is bound to that application
  // from then on.
  source = {app, {}, {}};
  if (appIndex) *appIndex = found;
  return app;
}

std::string GraphReport::PageNote(int page) {
  // A page without variables gets an empty note, and no application is resolved for it.
  if (Charts.Pages[static_cast<std::size_t>(page)].Count == 0) return {};
  if (const TApp *app = PageApp(page)) return "Приложение: " + AppCaption(*app);
  return "Приложение " + Sources_[static_cast<std::size_t>(page)].Caption + " закрыто, страница не обновляется";
}

void GraphReport::ChooseVariables() {
  if (AppCount() == 0) {
    S.Boxes.Message("Созданных приложений не найдено!");
    return;
  }
  if (Archive().ArchiveFileName.empty()) {
    S.Boxes.Message("Архив не найден!");
    return;
  }
  TChartPage &page = Charts.Current();
  const int pageIndex = Charts.CurrentPage;
  Chooser.ClearRows();
  for (int j = 1; j <= page.Count; ++j)
    Chooser.LoadVar(page.VarRows[static_cast<std::size_t>(j)], j, page.Count);
  if (ShowChooser && ShowChooser(Chooser)) {
    // Timers tick under the dialog: the page is the one it was opened for.
    TChartPage &p = Charts.Pages[static_cast<std::size_t>(pageIndex)];
    for (int j = 1; j <= Chooser.Count; ++j) {
      const TChooserRow &row = Chooser.Rows[static_cast<std::size_t>(j)];
      // Names as the user reads them: a set "Основной режим" keeps its blank.
      const std::string name = row[1] + "." + row[2] + "." + row[4] + "." + row[5];
      // Grid columns hold row[0], the joined name, row[3], the value text (empty until loaded),
      // row[6], row[7] and an empty last column.
      p.GridRows[static_cast<std::size_t>(j)] = {row[0], name, row[3], "", row[6], row[7], ""};
      p.VarRows[static_cast<std::size_t>(j)] = row;
    }
    // Rows past the chosen count are cleared up to ChartPageSeries.
    for (int j = Chooser.Count + 1; j <= ChartPageSeries; ++j) {
      p.GridRows[static_cast<std::size_t>(j)] = {};
      p.VarRows[static_cast<std::size_t>(j)] = {};
    }
    p.Count = Chooser.Count;
    // Chosen over the current application's lists: the page follows it from now on.
    if (TApp *app = S.CurrentApp()) Sources_[static_cast<std::size_t>(pageIndex)] = {app, {}, {}};
    LoadFromArchive(pageIndex);
  }
  // The chooser is emptied on cancel as well as on save.
  Chooser.ClearRows();
  if (Changed) Changed();
}

bool GraphReport::LoadFromArchive(int pageIndex) {
  TChartPage &page = Charts.Pages[static_cast<std::size_t>(pageIndex)];
  if (pageIndex == Charts.CurrentPage) Charts.ChangePage(pageIndex);
  Charts.StartPoints(pageIndex);
  std::int32_t appIndex = -1;
  const TApp *app = PageApp(pageIndex, &appIndex);
  std::vector<std::string> keys;
  // Keys follow row order, so the j-th key feeds series j-1 of every appended point.
  for (int j = 1; j <= page.Count; ++j)
    keys.push_back(ArchiveKeyOf(page.VarRows[static_cast<std::size_t>(j)], appIndex));
  // A page that follows no application has no rows of its own.
  const TArchiveRowOwner owner = app ? ArchiveOwnerOf(*app, appIndex) : TArchiveRowOwner{};

  BusyGuard busy;
  const std::int64_t start = ctx().MonotonicNs();
  bool shown = false;
  bool read = false;
  try {
    read = Reader.Load(
        Archive().ArchiveFileName, keys,
        [&](double stamp, std::span<const double> values) { page.Points->Append(stamp, values); },
        [&](std::uint64_t done, std::uint64_t total) {
          if (!shown) {
            // The progress display starts only after ProgressAfterNs; until then the reader is
            // simply told to go on. Counts are capped at 2^30 to fit an int.
            if (ctx().MonotonicNs() - start < ProgressAfterNs) return true;
            S.Steps.Begin(static_cast<int>(std::min<std::uint64_t>(total, 1u << 30)));
            shown = true;
          }
          // Advance's result is passed back to the reader as whether to continue.
          return S.Steps.Advance(static_cast<int>(std::min<std::uint64_t>(done, 1u << 30)));
        },
        &owner);
  } catch (...) {
    if (shown) S.Steps.End();
    page.Points->Clear();
    throw;
  }
  if (shown) S.Steps.End();
  // Cancelled: the page keeps no points.
  if (!read) page.Points->Clear();
  // Runs after a cancel too, so the value texts end up empty there.
  RefreshValueTexts(page);
  return read;
}

void GraphReport::RefreshValueTexts(TChartPage &page) {
  std::vector<TTrendPoint> kept;
  for (int j = 1; j <= page.Count; ++j) {
    std::string &text = page.GridRows[static_cast<std::size_t>(j)][3];
    text.clear();
    if (!page.Points) continue;
    kept.clear();
    page.Points->Kept(static_cast<std::size_t>(j - 1), kept);
    // The text shows the last point kept for the series; a series with none stays empty.
    if (!kept.empty()) text = RunTimeFloatText(kept.back().Y);
  }
}

void GraphReport::AppendOnlineTrendPoints(double now) {
  // The moment without its milliseconds.
  const double x = std::floor(now * 86400.0 + 1e-7) / 86400.0;
  std::vector<double> values;
  for (int p = 0; p < ChartPageCount; ++p) {
    TChartPage &page = Charts.Pages[static_cast<std::size_t>(p)];
    if (page.Count == 0 || !page.Points) continue;
    TApp *app = PageApp(p);
    if (!app) continue;
    // Prefilling with NaN leaves each skipped variable as NaN in the point.
    values.assign(static_cast<std::size_t>(page.Count), std::nan(""));
    bool any = false;
    for (int j = 1; j <= page.Count; ++j) {
      const TChartVarRow &row = page.VarRows[static_cast<std::size_t>(j)];
      std::string &text = page.GridRows[static_cast<std::size_t>(j)][3];
      const std::optional<double> v = VarParamValue(app, TextToInt(row[9]), TextToInt(row[8]), row[5]);
      // A variable the application no longer has: its last value stands still.
      if (!v) {
        MarkStale(text);
        continue;
      }
      values[static_cast<std::size_t>(j - 1)] = *v;
      text = RunTimeFloatText(*v);
      any = true;
    }
    // No point is appended when no variable of the page could be read.
    if (any) page.Points->Append(x, values);
  }
  // Called once per tick, even when no page changed.
  if (Changed) Changed();
}

void GraphReport::ChangePage(int page) {
  Charts.ChangePage(page);
  if (Changed) Changed();
}

} // namespace zr::ui
