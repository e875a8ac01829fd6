#include "ui/logic/EditTracker.h"

#include <memory>
#include <utility>

#include "files/Md5.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znCreate.h"

namespace zr::ui {

namespace {

// The text through a writer of its own: a snapshot taken while a box of a load or save is open
// never touches the document that load or save works in.
std::string WrittenText(TZantAppFile &writer, TApp &app) {
  struct Close {
    TZantAppFile &writer;
    ~Close() { writer.Doc.Done(); }
  } close{writer};
  return writer.AppText(app, false);
}

} // namespace

EditTracker::EditTracker()
    : EditTracker(
          [writer = std::make_shared<TZantAppFile>()](TApp &app) { return WrittenText(*writer, app); }) {}

EditTracker::EditTracker(Snapshot snapshot) : Snapshot_(std::move(snapshot)) {}

std::string EditTracker::Digest(TApp &app) {
  try {
    return Md5Hex(Snapshot_(app));
  } catch (...) {
    return {};
  }
}

bool EditTracker::Differs(TApp &app, const Record &r) {
  const std::string now = Digest(app);
  return now.empty() || now != r.Digest;
}

void EditTracker::Refresh(TApp &app, Record &r) {
  r.Digest = Digest(app);
  r.Stale = false;
  // What cannot be compared later is taken as edited.
  if (r.Digest.empty()) r.Edited = true;
}

void EditTracker::ForEachOpen(const std::function<void(TApp &, Record &)> &visit) {
  // By the list, not by the records: an application freed unannounced is never touched.
  for (std::int32_t i = 0; TApp *app = AppAt(i); ++i)
    if (const auto found = Records_.find(app); found != Records_.end()) visit(*app, found->second);
}

void EditTracker::Saved(TApp &app) {
  Record &r = Records_[&app];
  r.Edited = false;
  Refresh(app, r);
}

bool EditTracker::NeedsSave(TApp &app) {
  if (app.filestr.empty()) return true;
  const auto found = Records_.find(&app);
  if (found == Records_.end()) return true;
  const Record &r = found->second;
  if (r.Edited) return true;
  if (r.Stale) return false;
  return Differs(app, r);
}

void EditTracker::Forget(const TApp *app) {
  Records_.erase(app);
}

void EditTracker::RunBegins() {
  if (RunDepth_++ > 0) return;
  ForEachOpen([this](TApp &app, Record &r) {
    if (!r.Edited && !r.Stale && Differs(app, r)) r.Edited = true;
  });
}

void EditTracker::RunEnds() noexcept {
  if (RunDepth_ == 0 || --RunDepth_ > 0) return;
  try {
    ForEachOpen([](TApp &, Record &r) {
      if (!r.Edited) r.Stale = true;
    });
    if (!ReportsInput_) InputComing();
  } catch (...) {
    // Only allocation can fail here; the next comparison treats a stale record as unedited.
  }
}

void EditTracker::Edit(TApp *app, const std::function<void()> &apply) {
  const auto found = app ? Records_.find(app) : Records_.end();
  if (found == Records_.end() || found->second.Edited) {
    apply();
    return;
  }
  Record &r = found->second;
  const std::string before = Digest(*app);
  try {
    apply();
  } catch (...) {
    r.Edited = true;
    throw;
  }
  const std::string after = Digest(*app);
  if (before.empty() || after.empty() || before != after) r.Edited = true;
}

void EditTracker::ReportsInput(bool on) {
  ReportsInput_ = on;
}

void EditTracker::InputComing() {
  if (RunDepth_ > 0) return;
  ForEachOpen([this](TApp &app, Record &r) {
    if (r.Stale && !r.Edited) Refresh(app, r);
  });
}

} // namespace zr::ui
