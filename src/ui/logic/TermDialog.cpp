/*
 * Holds the attribute selector's items and turns the selector's text into the attribute name a
 * term stores.
 */
#include "ui/logic/TermDialog.h"

#include "model/znConvert.h"
#include "model/znError.h"

namespace zr::ui {

const std::vector<std::string> kTermAttributes = {"Value (CorrValue)", "Average (CorrAverage)",
                                                  "ProcValue",         "CalcValue",
                                                  "CorrValue",         "SSValue",
                                                  "ProcAverage",       "CalcAverage",
                                                  "CorrAverage",       "ControlMin",
                                                  "ControlMax",        "Innovation",
                                                  "LabValue",          "LabTime",
                                                  "ReqMode",           "ActMode"};

std::string TermAttributeName(const std::string &text) {
  if (text.empty() || text == kTermAttributes[0]) return "Value";
  if (text == kTermAttributes[1]) return "Average";
  // Any other text, including one typed into the editable selector, is kept as typed but cut to
  // ShortStrMax bytes at a character boundary, so an item such as "ProcValue" passes unchanged.
  return CutUtf8(text, ShortStrMax);
}

} // namespace zr::ui
