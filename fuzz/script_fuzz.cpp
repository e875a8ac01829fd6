// Compiles arbitrary bytes as script text and runs it three times on a small processor under a low
// line budget. A crash, a sanitizer report, a slot count over its limit or a jump or reference
// outside the compiled form fails the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znScript.h"

namespace {

using namespace zr;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Splits only at '\n' and keeps any '\r' inside the line. The vector starts with one empty line,
// so empty input gives {""} and "a\nb\n" gives {"a","b",""}.
std::vector<std::string> Lines(const std::uint8_t *data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(data[i]);
  }
  return lines;
}

// Checks the compiled tables against their limits and against each other. isVar accepts
// 0..VarCount, which is exactly the index range of Vars at its checked size.
void CheckCompiledForm(const TScript &s) {
  Check(s.VarCount >= 0 && s.VarCount <= TScript::kMaxVars);
  Check(s.Vars.size() == static_cast<std::size_t>(s.VarCount) + 1);
  Check(s.TFCount >= 0 && s.TFCount <= TScript::kMaxTFBlocks);
  Check(s.LoopDepth >= 0 && s.LoopDepth <= TScript::kMaxLoopDepth);
  Check(s.IfVar >= 0 && s.IfVar <= s.VarCount);
  Check(s.CodeLines.size() == static_cast<std::size_t>(s.CodeCount));
  // Jumps and Plan run parallel to CodeLines, so the loop below can index all three by line.
  Check(s.Jumps.size() == s.CodeLines.size() && s.Plan.size() == s.CodeLines.size());
  auto isVar = [&](std::int32_t n) { return n >= 0 && n <= s.VarCount; };
  for (std::size_t line = 0; line < s.Plan.size(); ++line) {
    const TScript::LinePlan &plan = s.Plan[line];
    const std::int32_t jump = s.Jumps[line];
    // Only a Jump line treats its Jumps entry as a target code line (0..CodeCount-1). TF and
    // Expression lines store a variable index there. A TF input must be at least 1, so slot 0 is
    // never an input.
    switch (plan.kind) {
    case TScript::LineKind::Jump:
      Check(jump >= 0 && jump < s.CodeCount);
      break;
    case TScript::LineKind::TF:
      Check(plan.block >= 1 && plan.block <= s.TFCount && plan.input >= 1 && isVar(plan.input) &&
            isVar(jump));
      break;
    case TScript::LineKind::Expression:
      Check(isVar(jump));
      for (const TScript::Piece &piece : plan.pieces)
        Check(isVar(piece.var));
      break;
    }
  }
}

} // namespace

// The context is reset on entry and on exit, so no state carries from one input to the next. The
// line budget stops looping scripts before the fuzzer's time-out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  ResetContext();
  ctx().ScriptLineBudget = 5'000;
  {
    // The application lives inside this block, so it is destroyed before the closing ResetContext.
    TApp app;
    TProc *p = app.AddProcessor();
    // Together with the set, formula, rule set and second script added below, this gives script
    // text names of several kinds to resolve.
    for (const char *name : {"FIC101", "TI5", "LIC7"}) {
      auto *v = static_cast<TVar *>(p->AddAndRegister(ctVar));
      v->SetName(name);
    }
    static_cast<TVar *>(p->Vars[0].get())->Role = vrMV;
    p->AddAndRegister(ctVarSet)->SetName("set");
    p->AddAndRegister(ctEF)->SetName("ef");
    p->AddAndRegister(ctRuleSet)->SetName("rs");
    p->AddAndRegister(ctScript)->SetName("other");
    auto *s = static_cast<TScript *>(p->AddAndRegister(ctScript));
    s->SetName("fuzz");
    s->Source = Lines(data, size);
    // The form is checked after every run, including one that raised Error, so whatever a refusal
    // leaves behind is held to the same limits.
    for (int run = 0; run < 3; ++run) {
      try {
        s->Execute();
      } catch (const Error &) {
        // A component's own refusal: the processor cycle reports it.
      }
      CheckCompiledForm(*s);
    }
  }
  ResetContext();
  return 0;
}
