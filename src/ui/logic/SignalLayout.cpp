/*
 * Static tables indexed by signal kind 0..10 give the selector items, the signal dialog's four
 * field labels and picture, and the variable page's short caption. All three tables list the kinds
 * in the same order, so an item index works as a key in each.
 */
#include "ui/logic/SignalLayout.h"

namespace zr::ui {

const std::vector<std::string> &SignalKindItems() {
  static const std::vector<std::string> kItems = {"Нет",
                                                  "Константа (const)",
                                                  "Прямоугольные импульсы (steps)",
                                                  "Линейный (ramp)",
                                                  "Синусоида (sin)",
                                                  "Пила 1 (Saw1)",
                                                  "Пила 2 (Saw2)",
                                                  "Пила 3 (Saw3)",
                                                  "Случайные сигналы (random steps)",
                                                  "Шум (noise)",
                                                  "Текущее время (time)"};
  return kItems;
}

SignalLayoutView ShowSignalLayout(int kind) {
  // Cyrillic А and Т in the amplitude and time labels; the a of the offset is Latin.
  static const std::string kAmp = "Амплитуда \u0410", kT1 = "Время \u04221", kT2 = "Время \u04222",
                           kPeriod = "Период \u0422", kOffset = "Смещение a";
  struct Row {
    std::array<std::string, 4> Labels;
    int Picture;
  };
  // One row per kind in selector order. Kinds 0 and 10 show no field and no picture, and kind 1
  // shows only its value field.
  static const Row kRows[11] = {
      {{"", "", "", ""}, 0},
      {{"Значение", "", "", ""}, 0},
      {{kAmp, kT1, kT2, kOffset}, 1},
      {{"Коэфф. наклона", "", "", kOffset}, 2},
      {{kAmp, kPeriod, "", kOffset}, 3},
      {{kAmp, kPeriod, "", kOffset}, 4},
      {{kAmp, kPeriod, "", kOffset}, 5},
      {{kAmp, kT1, kT2, kOffset}, 6},
      {{kAmp, "", "", kOffset}, 7},
      {{kAmp, "", "", kOffset}, 8},
      {{"", "", "", ""}, 0},
  };
  SignalLayoutView view;
  // Outside 0..10, Known stays false and the dialog keeps its fields as they are.
  if (kind < 0 || kind > 10) return view;
  const Row &row = kRows[kind];
  view.Known = true;
  // For example, kind 3 gives the slope label and the offset label, so fields 0 and 3 show with
  // picture 2.
  view.Labels = row.Labels;
  // A field shows exactly when it has a label.
  for (std::size_t i = 0; i < 4; ++i)
    view.Shown[i] = !row.Labels[i].empty();
  view.Picture = row.Picture;
  return view;
}

std::string SignalKindCaption(int kind) {
  static const char *const kCaptions[11] = {"Нет",           "Константа", "Импульсы", "Линейный",
                                            "Синусоида",     "Пила 1",    "Пила 2",   "Пила 3",
                                            "Случ.импульсы", "Шум",       "Время"};
  // The caption is copied into a string. An unknown kind gives an empty string, which callers take
  // as leaving the caption unchanged.
  return kind >= 0 && kind <= 10 ? kCaptions[kind] : std::string();
}

} // namespace zr::ui
