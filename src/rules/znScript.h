#pragma once
// The script component: a short program over locals and component attributes that the processor
// runs once per cycle. The compiler is in znScriptCompile.cpp, the interpreter in znScriptRun.cpp.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/znComponent.h"

namespace zr {

class TProc;
class TScriptTF;

// The script page's text memo, seen from the core.
class ScriptEditor {
public:
  virtual ~ScriptEditor() = default;
  virtual void ShowLines(const std::vector<std::string> &lines) = 0;
  virtual std::vector<std::string> Lines() const = 0;
};

struct TScriptVar {
  std::string name;
  double value = 0;
  TComponentType componentType = 0;
  // -1 for a local variable; also until the names are resolved.
  std::int32_t componentIndex = -1;
  std::string key;
};

// What the check of a script hands to its page.
struct ScriptCheckResult {
  std::vector<std::string> Listing;
  std::vector<std::string> Reports;
  std::string RunMessage;
};

class TScript : public TZantComponent {
public:
  static constexpr int kMaxLoopDepth = 4;
  static constexpr int kMaxTFBlocks = 20;
  static constexpr int kMaxVars = 999;
  static constexpr int kMaxCoefficients = 99;

  enum class LineKind : std::uint8_t { Expression, Jump, TF };
  // A piece of an expression line: text, then the value of variable `var` (none when 0).
  struct Piece {
    std::string text;
    std::int32_t var = 0;
  };
  struct LinePlan {
    LineKind kind = LineKind::Expression;
    std::vector<Piece> pieces;
    std::int32_t block = 0;
    std::int32_t input = 0;
    // The source line (from 0) the compiled line came from.
    std::int32_t sourceLine = 0;
  };

  // Raises when the owner is not a processor.
  explicit TScript(TZantComponent *owner);
  ~TScript() override;

  // The text and its compiled form.
  std::vector<std::string> Source;
  std::vector<std::string> CodeLines;
  // Per compiled line (from 0): the target variable's number, or a jump's destination line.
  std::vector<std::int32_t> Jumps;
  std::vector<LinePlan> Plan;
  std::int32_t CodeCount = 0;
  // Numbered from 1; entry 0 is unused.
  std::vector<TScriptVar> Vars;
  std::int32_t VarCount = 0;
  std::int32_t IfVar = 0;
  std::vector<std::int32_t> BlockKinds, BlockLines, BlockSourceLines;
  std::int32_t BlockTop = 0;
  std::array<std::string, kMaxLoopDepth + 1> LoopVar;
  std::array<double, kMaxLoopDepth + 1> LoopStep{};
  std::array<double, kMaxLoopDepth + 1> LoopEnd{};
  std::int32_t LoopDepth = 0;
  // Numbered from 1; entry 0 is unused.
  std::vector<std::shared_ptr<TScriptTF>> TFBlocks;
  std::int32_t TFCount = 0;
  bool CheckOK = false;
  bool IsCompiled = false;
  std::string Report;

  // The component.
  bool ScriptRunMemoOn = true;
  bool MemoAttached = false;
  std::vector<std::string> RunListing;
  std::vector<std::string> CheckReports;
  // Empty after a run that completed; the stop message of one that did not.
  std::string RunMessage;

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  bool IsBoolParam(const std::string &key) const override;
  double GetParamValue(const std::string &key) const;
  void ActModeChanged(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;

  // One run: resolve when needed, read the bound attributes, interpret, list, write back. A text
  // the compiler refuses runs no line; its report is told once on LogPrn ("Ошибка: скрипт <имя>
  // не выполняется: Строка ...") until it compiles or is marked uncompiled again. So is a script
  // whose name named a component at compilation and names none after a deletion, and one stopped
  // at the line budget until a run completes or it is compiled again (RunMessage holds it meanwhile).
  virtual void Execute();
  // Compiles again at the next run; the locals restart at 0.
  virtual void MarkUncompiled();
  // The processor's components moved: the names are bound again before the next run.
  virtual void MarkUnbound();

  void Compile();
  void Reset();
  void ResolveReferences();
  // False when the run was stopped at the line budget.
  bool Interpret();
  // Compiled lines the last run executed.
  std::int64_t ExecutedLines() const { return Executed_; }
  void WriteRunListing();

  // The editor.
  void AttachMemo(ScriptEditor *editor);
  void DetachMemo();
  void TextToMemo();
  void MemoToText();
  // Takes the editor's text, compiles and runs once; a line whose evaluation failed in that run
  // is reported, and the report then ends "Есть ошибки!".
  ScriptCheckResult Check();

  // The text as UTF-8 lines; a failed save leaves the old file whole.
  void LoadFromFile(const std::string &fileName);
  void SaveToFile(const std::string &fileName) const;

private:
  TProc &Proc() const;
  // Fresh: right after a compilation. Otherwise a name bound then and unbound now is kept in Lost_.
  void BindNames(bool fresh);
  // Tells Lost_ once; true when the run must not go on.
  bool TellLost();
  TZantComponent *BoundComponent(const TScriptVar &v) const;

  // Compiler steps on the current source line.
  void CompileSourceLine();
  void CompileIf(const std::string &line);
  void CompileFor(const std::string &line);
  void CompileEnd();
  void CompileTF(const std::string &line);
  void CompileLine(const std::string &line);
  bool CompileTFCall(const std::string &line);
  void FlushToken(std::string &token, bool number, std::string &out, std::int32_t &firstName);
  std::int32_t LookupVar(const std::string &name);
  void ReportError(const std::string &message);
  // "Проверено <n> строк. " and the verdict.
  std::string ReportTail(bool ok) const;
  void AddCodeLine(std::string text, std::int32_t jump, LinePlan plan);
  void PushBlock(std::int32_t kind, std::int32_t line);

  void TellRefusal();
  void RunExpressionLine(std::int32_t line);
  void RunTFLine(std::int32_t line);
  void Assign(std::int32_t var, double value);
  // Notes a failed line during a check's run; ordinary runs stay silent.
  void RunFault(std::int32_t line, const std::string &message);

  ScriptEditor *Editor_ = nullptr;
  bool Unbound_ = false;
  std::size_t SourceLine_ = 0;
  bool LineReported_ = false;
  std::vector<std::uint8_t> Assigned_;
  std::string Buffer_;
  std::int64_t Executed_ = 0;
  bool Checking_ = false;
  // Per source line, the first failure of the check's run.
  std::map<std::int32_t, std::string> RunFaults_;
  // The refused compilation's report the cycle told last.
  std::string RefusalTold_;
  // Per variable: it named a component when the names were resolved after the last compilation.
  std::vector<std::uint8_t> BoundAtResolve_;
  // The first such name that names no component any more, and the one told last.
  std::string Lost_, LostTold_;
  // The stop at the line budget was told, and no run completed nor compilation came since.
  bool RunawayTold_ = false;
};

} // namespace zr
