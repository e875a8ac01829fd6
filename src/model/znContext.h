#pragma once
// Process-wide state of the core, kept in one object so that every test can start clean.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "model/uDatabase.h"
#include "model/uPrint.h"

namespace zr {

struct Context {
  // Decimal mark of the system's number format ("," under a Russian locale, "." under C).
  char DecimalMark = '.';
  // The "Включить доп. проверки" switch: full run-time behaviour instead of design-time calculation.
  bool ExtraChecks = false;
  // Short date format of the user's locale; the GUI fills it from Qt.
  std::string ShortDateFormat = "dd.MM.yyyy";
  // Long time format of the user's locale; the GUI fills it from Qt.
  std::string LongTimeFormat = "HH:mm:ss";
  // Wall clock as a TDateTime (days since 30.12.1899); injected so tests repeat.
  std::function<double()> Now;
  // Access letter of a key in a component kind's parameter table (' ' for a key it lacks).
  // Tests feed a table; start-up plugs in the loaded parameter tables.
  std::function<char(std::uint8_t componentType, const std::string &key)> AccessLetter;

  // Message sinks, silent until the GUI or a test binds them.
  TPrn LogPrn;
  TPrn DetailPrn;
  TPrn ModePrn;
  TPrn CheckPrn;
  TPrn CalcPrn;
  // Warnings for the user (a missing settings file); the GUI shows a box, without it LogPrn.
  std::function<void(const std::string &)> Notifier = NotifyToLog;
  // Collation of text sorts; the GUI injects the locale's.
  TTextCollator TextCollator = CompareBytes;
  // Parameter tables per component kind; VarStartupTable keeps file order for new variables.
  TAttrEditor ProcParamTable;
  TAttrEditor VarParamTable;
  TAttrEditor VarStartupTable;
  TAttrEditor VarSetParamTable;
  TAttrEditor EFParamTable;
  TAttrEditor RuleSetParamTable;
};

Context &ctx();
// Restores every process-wide setting to its start value.
void ResetContext();

// Restores ExtraChecks when it leaves scope.
class ExtraChecksGuard {
public:
  explicit ExtraChecksGuard(bool value);
  ~ExtraChecksGuard();
  ExtraChecksGuard(const ExtraChecksGuard &) = delete;
  ExtraChecksGuard &operator=(const ExtraChecksGuard &) = delete;

private:
  bool saved_;
};

// The system clock as a TDateTime in local time.
double SystemNow();

} // namespace zr
