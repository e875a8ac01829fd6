#pragma once
// Process-wide state of the core, kept in one object so that every test can start clean.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zr {

class TOPCServer;

struct Context {
  // Decimal mark of the system's number format ("," under a Russian locale, "." under C).
  char DecimalMark = '.';
  // The "Включить доп. проверки" switch: full run-time behaviour instead of design-time calculation.
  bool ExtraChecks = false;
  // Short date format of the user's locale; the GUI fills it from Qt.
  std::string ShortDateFormat = "dd.MM.yyyy";
  // Wall clock as a TDateTime (days since 30.12.1899); injected so tests repeat.
  std::function<double()> Now;
  // Access letter of a key in a component kind's parameter table (' ' for a key it lacks).
  // Tests feed a table; start-up plugs in the loaded parameter tables.
  std::function<char(std::uint8_t componentType, const std::string &key)> AccessLetter;
  // Data-server makers by protocol that take the place of the built-in kinds (tests put doubles here).
  std::map<std::uint8_t, std::function<std::unique_ptr<TOPCServer>()>> ServerMakers;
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
