#pragma once
// What the archive filter dialog does, without Qt: the mask and archive pickers, the period switch
// with the layout it implies, and the export with its file name rule and its messages.
#include <functional>
#include <optional>
#include <string>

#include "files/UnitArchive.h"

namespace zr::ui {

inline constexpr const char *kArcOpenFilter = "Файлы приложений (*.txt);;Все файлы (*)";
inline constexpr const char *kArcSaveFilter = "Файлы приложений (*.csv);;Все файлы (*)";

// What the dialog needs from the window system.
struct ArcFilterPorts {
  // A file picked with the filter; nothing when the user cancels.
  std::function<std::optional<std::string>(const std::string &filter)> OpenFile;
  std::function<std::optional<std::string>(const std::string &filter)> SaveFile;
  // An information box whose only button is Cancel.
  std::function<void(const std::string &)> Info;
  std::function<void(const std::string &)> Error;
  // The wall clock as days since 30.12.1899; empty means the context's.
  std::function<double()> Now;
  // Made around each export to show its progress; may stay empty.
  std::function<TArchiveProgress()> Progress;
};

class ArcFilterLogic {
public:
  static constexpr int kCompactHeight = 167;
  static constexpr int kPeriodHeight = 267;
  static constexpr int kCompactButtonsTop = 93;
  static constexpr int kPeriodButtonsTop = 193;

  explicit ArcFilterLogic(ArcFilterPorts ports);

  // Each showing: both dates today, both times noon; the period switch stays as it was.
  void Show();
  void SetPeriod(bool on);
  // "Обзор": the mask file. "Выбрать архив": the file the export reads.
  void PickMask();
  void PickArchive();
  // "Сохранить": true when the dialog closes (after a successful export).
  bool Save();

  // The export file for a chosen name: ".csv" is added unless the name ends exactly in "csv".
  static std::string ExportNameFor(const std::string &chosen);

  bool PeriodOn = false;
  int Height = kCompactHeight;
  int ButtonsTop = kCompactButtonsTop;
  // The mask box's text; only "Обзор" sets the mask file.
  std::string MaskText;
  // The pickers: dates as whole days, times as fractions of a day.
  double FromDate = 0, FromTime = 0.5, ToDate = 0, ToTime = 0.5;

private:
  ArcFilterPorts ports_;
};

} // namespace zr::ui
