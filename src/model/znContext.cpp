#include "model/znContext.h"

#include <ctime>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znTables.h"

namespace zr {

namespace {
Context &instance() {
  static Context c;
  return c;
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
}
struct Init {
  Init() { fillDefaults(instance()); }
} init;
} // namespace

Context &ctx() { return instance(); }

void ResetContext() { fillDefaults(instance()); }

ExtraChecksGuard::ExtraChecksGuard(bool value) : saved_(ctx().ExtraChecks) { ctx().ExtraChecks = value; }
ExtraChecksGuard::~ExtraChecksGuard() { ctx().ExtraChecks = saved_; }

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
