/*
 * Handles the script component's keyed parameters, its modes, its link to an editor, its check and
 * its text files. Check takes the editor's text and marks the script uncompiled, so the Execute
 * that follows compiles it afresh. That run has Checking_ set, so each line's first failure is
 * collected in RunFaults_, and the report is then rebuilt from those failures. Mode keys set the
 * requested and the actual mode together, and reads here give the requested mode.
 */
#include "rules/znScript.h"

#include "model/znBaseParams.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znTextFile.h"
#include "model/znVocabulary.h"

namespace zr {

TScript::TScript(TZantComponent *owner) : TZantComponent(ctScript, owner) {
  // Reset gives the numbered vectors their unused entry 0 before anything indexes them.
  Reset();
}

TScript::~TScript() = default;

TProc &TScript::Proc() const {
  // Relies on the owner being a processor, which the constructor's base has checked.
  return *static_cast<TProc *>(Owner);
}

void TScript::MarkUncompiled() {
  IsCompiled = false;
  // Clearing the told refusal lets the cycle tell a refused compilation again, even when its
  // report text is the same as before.
  RefusalTold_.clear();
}

void TScript::MarkUnbound() {
  Unbound_ = true;
}

// ---- Keys and modes ----

namespace {

bool IsModeKey(const std::string &k) {
  return k == "active" || k == "actmode" || k == "reqmode";
}

} // namespace

void TScript::SetParam(const std::string &key, const std::string &value) {
  const std::string k = LowerLatin(key);
  if (k == "name") {
    SetName(value);
  } else if (k == "comment") {
    SetComment(value);
  } else if (k == "order") {
    SetOrder(TextToInt(value));
  } else if (k == "scriptrunmemoon") {
    ScriptRunMemoOn = TextToBool(value);
  } else if (IsModeKey(k)) {
    SetReqMode(ModeFromText(value));
    SetActMode(ReqMode);
  }
}

std::string TScript::GetParam(const std::string &key) {
  const std::string k = LowerLatin(key);
  // Only the boolean's text form differs from the raw value; every other key is answered by
  // GetParamRaw.
  if (k == "scriptrunmemoon") return BoolToText(ScriptRunMemoOn);
  return GetParamRaw(key);
}

std::string TScript::GetParamRaw(const std::string &key) {
  const std::string k = LowerLatin(key);
  if (k == "name") return Name;
  if (k == "comment") return Comment;
  if (k == "order") return IntToText(Order);
  if (k == "scriptrunmemoon") return ScriptRunMemoOn ? "1" : "0";
  if (IsModeKey(k)) return ReqModeText();
  return "null";
}

bool TScript::IsBoolParam(const std::string &key) const {
  return LowerLatin(key) == "scriptrunmemoon";
}

double TScript::GetParamValue(const std::string &key) const {
  const std::string k = LowerLatin(key);
  if (k == "order") return Order;
  if (k == "scriptrunmemoon") return ScriptRunMemoOn ? 1 : 0;
  if (IsModeKey(k)) return ReqMode;
  return 0;
}

void TScript::ActModeChanged(TComponentMode mode) {
  // Only Active and Inactive change the mode flags; any other mode leaves them as they were.
  if (mode == cmActive)
    SetModesActive();
  else if (mode == cmInactive)
    SetModesInactive();
}

void TScript::ReqModeChanged(TComponentMode mode) {
  ActModeChanged(mode);
}

// ---- Editor ----

void TScript::AttachMemo(ScriptEditor *editor) {
  Editor_ = editor;
  MemoAttached = editor != nullptr;
}

void TScript::DetachMemo() {
  Editor_ = nullptr;
  MemoAttached = false;
}

void TScript::TextToMemo() {
  // MemoAttached guards the editor pointer, so with no editor attached Source stays unchanged in
  // both directions.
  if (MemoAttached) Editor_->ShowLines(Source);
}

void TScript::MemoToText() {
  if (MemoAttached) Source = Editor_->Lines();
}

ScriptCheckResult TScript::Check() {
  MemoToText();
  MarkUncompiled();
  RunFaults_.clear();
  // While this flag is set, failing lines are noted in RunFaults_; an ordinary run leaves it clear
  // and stays silent.
  Checking_ = true;
  try {
    Execute();
  } catch (...) {
    // The flag is cleared before rethrowing, so a later ordinary run does not collect faults.
    Checking_ = false;
    throw;
  }
  Checking_ = false;
  // Only a compiled script runs, so the report holds no compiler entries here.
  if (!RunFaults_.empty()) {
    // The report is rebuilt as one entry per failed source line, counted from 0, followed by the
    // tail with the "Есть ошибки!" verdict.
    Report.clear();
    for (const auto &[line, message] : RunFaults_)
      Report += " Строка " + std::to_string(line) + ": " + message + " |";
    Report += ReportTail(false);
    // Overwrites only the newest stored check report; when the list is empty the rebuilt text
    // stays in Report alone.
    if (!CheckReports.empty()) CheckReports.back() = Report;
  }
  return ScriptCheckResult{RunListing, CheckReports, RunMessage};
}

// ---- Files ----

void TScript::LoadFromFile(const std::string &fileName) {
  Source = ReadTextLines(fileName);
}

void TScript::SaveToFile(const std::string &fileName) const {
  WriteTextLines(fileName, Source);
}

} // namespace zr
