#include "model/znContext.h"

#include <bit>
#include <ctime>

#include "files/UnitArchive.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znTables.h"

namespace zr {

namespace {
Context &instance() {
  static Context c;
  return c;
}
std::int32_t DrawSignalRandom(std::int32_t n) {
  Context &c = ctx();
  if (!c.SignalEngineSeeded) {
    // Seeded once: a seed per draw would repeat one number within a clock tick.
    const auto bits = std::bit_cast<std::uint64_t>(c.Now ? c.Now() : SystemNow());
    c.SignalEngine.seed(static_cast<std::mt19937::result_type>(bits ^ (bits >> 32)));
    c.SignalEngineSeeded = true;
  }
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::int32_t>(0, n - 1)(c.SignalEngine);
}
// 53 random bits of two draws, so that the numbers do not depend on the library's distributions.
double DrawSolverRandom() {
  Context &c = ctx();
  const auto a = static_cast<std::uint64_t>(c.SolverEngine() >> 5);
  const auto b = static_cast<std::uint64_t>(c.SolverEngine() >> 6);
  return static_cast<double>(a * 67108864ULL + b) / 9007199254740992.0;
}
void fillDefaults(Context &c) {
  // The applications are freed against the fresh settings, so that whatever they report
  // goes to unbound sinks and never to a receiver that is already gone.
  auto apps = std::move(c.AppList);
  auto file = std::move(c.AppFile);
  c = Context{};
  c.Now = SystemNow;
  c.AccessLetter = ParamTableAccessLetter;
  apps.reset();
  file.reset();
  c.SignalRandom = DrawSignalRandom;
  c.SolverRandom = DrawSolverRandom;
}
struct Init {
  Init() { fillDefaults(instance()); }
} init;
} // namespace

Context &ctx() {
  return instance();
}

void ResetContext() {
  fillDefaults(instance());
}

ExtraChecksGuard::ExtraChecksGuard(bool value) : saved_(ctx().ExtraChecks) {
  ctx().ExtraChecks = value;
}
ExtraChecksGuard::~ExtraChecksGuard() {
  ctx().ExtraChecks = saved_;
}

FullElementResetGuard::FullElementResetGuard() : saved_(ctx().FullElementReset) {
  ctx().FullElementReset = 1;
}
FullElementResetGuard::~FullElementResetGuard() {
  ctx().FullElementReset = saved_;
}

ScriptLineBudgetGuard::ScriptLineBudgetGuard(std::int64_t lines) : saved_(ctx().ScriptLineBudget) {
  ctx().ScriptLineBudget = lines;
}
ScriptLineBudgetGuard::~ScriptLineBudgetGuard() {
  ctx().ScriptLineBudget = saved_;
}

double SystemNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto secs = duration_cast<seconds>(now.time_since_epoch());
  const double frac = duration<double>(now.time_since_epoch() - secs).count();
  // Days from 1899-12-30 to 1970-01-01 are 25569; shift by the local offset.
  const double localSeconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff) + frac;
  return 25569.0 + localSeconds / 86400.0;
}

} // namespace zr
