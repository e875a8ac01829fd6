#pragma once
// Notices the engineer's edits of the open applications in one place: an application is edited
// when what a save would write now differs from what was last loaded or saved. A run moves values
// that are written too (current values, times, statuses), so every run bracket takes what it moved
// as the new reference; what differed before the bracket stays an edit.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zr {
class TApp;
} // namespace zr

namespace zr::ui {

class EditTracker {
public:
  // The text a save of the application would write now, identifiers as they stand. Raising means
  // the text cannot be had: the application then counts as edited.
  using Snapshot = std::function<std::string(TApp &)>;

  // A writer of the application file of its own takes the snapshots.
  EditTracker();
  explicit EditTracker(Snapshot snapshot);

  // The application matches its file now (it was just loaded or saved).
  void Saved(TApp &app);
  // Closing the application would lose work: it was never saved, was edited since it was loaded
  // or saved, or was never seen loaded or saved here.
  bool NeedsSave(TApp &app);
  // Called before the application is freed.
  void Forget(const TApp *app);

  // Brackets a run over every open application; brackets nest, the outermost one counts.
  void RunBegins();
  void RunEnds() noexcept;
  class RunScope {
  public:
    explicit RunScope(EditTracker &tracker) : Tracker_(tracker) { Tracker_.RunBegins(); }
    ~RunScope() { Tracker_.RunEnds(); }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

  private:
    EditTracker &Tracker_;
  };

  // Runs apply inside a run but edits the application (a scenario action on a limit): whatever it
  // changes in the written text is an edit.
  void Edit(TApp *app, const std::function<void()> &apply);

  // A window that reports its user's input: the reference after a run is then taken when input
  // comes, not after every step, since nothing but input edits between runs.
  void ReportsInput(bool on);
  // User input is about to be handled.
  void InputComing();

private:
  struct Record {
    std::string Digest;
    bool Edited = false;
    // Only a run changed the application since Digest was taken.
    bool Stale = false;
  };
  // The digest of the written text; empty when it cannot be had.
  std::string Digest(TApp &app);
  bool Differs(TApp &app, const Record &r);
  void Refresh(TApp &app, Record &r);
  // Each open application with its record.
  void ForEachOpen(const std::function<void(TApp &, Record &)> &visit);

  Snapshot Snapshot_;
  std::map<const TApp *, Record> Records_;
  int RunDepth_ = 0;
  bool ReportsInput_ = false;
};

} // namespace zr::ui
