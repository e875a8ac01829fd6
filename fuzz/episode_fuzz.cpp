// Runs the shipped example through episodes of edits, runs and saves, each input a sequence of
// byte-coded operations done through the calls the window and the run use. Every number a variable,
// a rule operand, a formula or a tune element holds stays finite, and the program's own save loads
// back without a reading loss and with the same variables, their limits and bands. Any other outcome
// aborts with the episode that led to it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "calc/tau2.h"
#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStartup.h"
#include "model/znVar.h"
#include "rules/uExpr.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace {

using namespace zr;

// Bounds that keep one input fast.
constexpr int kMaxOperations = 64;
constexpr int kMaxStepsAtOnce = 20;
// A CV outside its limits makes the solver search at every step, which takes a good part of a second
// under the sanitizers: the steps of one input are bounded as a whole too.
constexpr int kMaxStepsPerInput = 60;
constexpr std::size_t kMaxTerms = 4;
constexpr std::size_t kMaxRawText = 48;
constexpr std::size_t kLinesShown = 25;

// ---- Pools ----

// What a key, a script or a link may write: ordinary numbers, numbers at the edge of the range,
// texts that are no finite number, and the codes of the coded keys.
const char *const kTexts[] = {"0",
                              "1",
                              "-2.5",
                              "31,5",
                              "100",
                              "1e308",
                              "-1e308",
                              "1.7e308",
                              "1.7976931348623157e308",
                              "-1.7976931348623157e308",
                              "1e307",
                              "NaN",
                              "nan",
                              "inf",
                              "-Inf",
                              "N a N",
                              "",
                              "abc",
                              "1e400",
                              "-0",
                              "Да",
                              "true",
                              "2",
                              "3",
                              "4",
                              "5",
                              "6",
                              "7",
                              "8",
                              "9",
                              "255",
                              "1e-308",
                              "-1e307"};

// What a field of a page takes: one finite number.
const char *const kTyped[] = {"0",
                              "1",
                              "-2.5",
                              "31,5",
                              "100",
                              "1e308",
                              "-1e308",
                              "1.7e308",
                              "1.7976931348623157e308",
                              "-1.7976931348623157e308",
                              "1e307",
                              "-0",
                              "5",
                              "0.001",
                              "-100",
                              "1e-308"};

// Attributes a rule operand reads and writes on a variable: real-valued, coded and text.
const char *const kVarAttrs[] = {"value",
                                 "sv",
                                 "limitmin",
                                 "limitmax",
                                 "controlh",
                                 "controll",
                                 "initvalue",
                                 "innovation",
                                 "procvalue",
                                 "validhl",
                                 "validll",
                                 "maxmoveup",
                                 "averagetime",
                                 "predictionvalue",
                                 "io",
                                 "role",
                                 "signalsimtype",
                                 "calibrationstatus",
                                 "optimizationdirect",
                                 "comment",
                                 "unitstr",
                                 "testopcvalue",
                                 "labupdatetime"};
const char *const kEFAttrs[] = {"c", "output", "k", "expression", "comment"};
const char *const kProcAttrs[] = {"penalty", "vescv", "controlmode", "comment"};

const char *const kExample = "stabilizer.json";

// Formula expressions over the example's variables, with constants at the edge of the range.
const char *const kFormulaExpressions[] = {
    "FI_DIST = FI_FEED * 1e308 * 10",
    "FI_FEED * 1e308 * 10",
    "FI_DIST = FI_FEED / 0",
    "FI_DIST = FI_FEED + 1",
    "FI_DIST = 0.3 * FC_REFLUX - 0.1 * FC_STEAM",
    "FI_DIST = FI_FEED * FI_FEED * 1e300",
    "FI_DIST = -1.7e308 - FI_FEED * 1e308",
    "FI_DIST = 1e308 + 1e308",
    "FI_DIST = FI_FEED / (TI_FEED - TI_FEED)",
    "FI_DIST = FI_FEED ^ 400",
    "FI_DIST = EXP(FI_FEED * 1000)",
    "FI_DIST = LN(0)",
    "FI_DIST = SQRT(-FI_FEED)",
    "TI_TOP = RVP_BOT * 1e308 * 10",
    "FI_DIST = NOSUCH + 1",
    "FI_DIST = FI_FEED +",
    "FI_DIST = 1e400",
    "",
};

// Tune element expressions and K functions.
const char *const kElementExpressions[] = {
    "FI_DIST = TI_FEED * 1e308 * 10",
    "TI_TOP = FC_REFLUX * 1e308 * 10",
    "TI_FEED * 1e308 * 10",
    "FC_STEAM * 2",
    "RVP_BOT = FC_STEAM / 0",
    "PI_TOP = FC_REFLUX * FC_REFLUX * 1e300",
    "TI_TOP = EXP(FC_REFLUX * 1000)",
    "TI_TOP = FC_REFLUX - 1",
    "TI_TOP = NOSUCH * 2",
    "",
};

// What a script line writes and what it computes: keys of the variables (coded ones too) and a
// local, from numbers at the edge of the range, sums that leave it, and reads of keys.
const char *const kScriptTargets[] = {"FI_FEED.io",
                                      "FI_FEED.role",
                                      "TI_TOP.role",
                                      "FC_STEAM.io",
                                      "TI_TOP.value",
                                      "FI_FEED.innovation",
                                      "TI_TOP.validhl",
                                      "TI_TOP.validll",
                                      "FC_STEAM.limitmax",
                                      "FC_STEAM.limitmin",
                                      "RVP_BOT.controlh",
                                      "FI_DIST.initvalue",
                                      "FI_FEED.calibrationstatus",
                                      "FI_DIST.signalsimtype",
                                      "FC_REFLUX.sv",
                                      "TI_FEED.averagetime",
                                      "FI_DIST.predictionvalue",
                                      "TI_TOP.limited",
                                      "FC_REFLUX.controll",
                                      "x"};
const char *const kScriptValues[] = {"0",
                                     "1",
                                     "2",
                                     "3",
                                     "4",
                                     "4.5",
                                     "6",
                                     "-1",
                                     "100",
                                     "1e308",
                                     "-1e308",
                                     "1.7976931348623157e308",
                                     "x",
                                     "x * 1e308",
                                     "x + 1",
                                     "1e308 * 10",
                                     "FI_FEED.value * 1e308",
                                     "TI_TOP.validhl + 1e308",
                                     "FI_FEED.role + 2",
                                     "FI_FEED.io",
                                     "FC_STEAM.limitmax - FC_STEAM.limitmin",
                                     "RVP_BOT.value / 0",
                                     "TI_TOP.limitmax * 2"};

// Coefficient lists of a transfer function, highest power first.
const char *const kCoefficients[] = {"1",        "8 1",     "1 0",      "0 1", "1e308 1",
                                     "1 1e-308", "25 10 1", "1e-308 1", "0"};

// ---- The input ----

class Reader {
public:
  Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : Byte() % n; }
  template <class T, std::size_t N> const T &Pick(const T (&pool)[N]) { return pool[Below(N)]; }
  std::string Bytes(std::size_t max) {
    const std::size_t n = std::min<std::size_t>(Below(max + 1), size_ - at_);
    std::string s(reinterpret_cast<const char *>(data_ + at_), n);
    at_ += n;
    return s;
  }

private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// ---- What one input leaves for the diagnostic, and the totals of the run ----

std::string gExampleText;
std::vector<std::string> gCalc, gLog, gTrace;
std::uint64_t gSteps = 0, gInputs = 0;
// Kinds of load-report lines other than reading losses, with how often each came and the first one.
std::map<std::string, std::pair<std::uint64_t, std::string>> gOtherLines;
// Operations that raised a refusal, by the start of their description.
std::map<std::string, std::uint64_t> gRaised;
bool gTraceOps = false;

struct Totals {
  ~Totals() {
    if (std::getenv("ZR_EPISODE_COUNT") == nullptr) return;
    std::fprintf(stderr, "episode: %llu steps in %llu inputs\n", static_cast<unsigned long long>(gSteps),
                 static_cast<unsigned long long>(gInputs));
    for (const auto &[kind, seen] : gOtherLines)
      std::fprintf(stderr, "episode: load report line (%llu): %s\n",
                   static_cast<unsigned long long>(seen.first), seen.second.c_str());
    for (const auto &[kind, count] : gRaised)
      std::fprintf(stderr, "episode: raised (%llu): %s\n", static_cast<unsigned long long>(count),
                   kind.c_str());
  }
} gTotals;

void Keep(std::vector<std::string> &lines, const std::string &text) {
  // The recent lines are what a diagnostic needs; a long run would otherwise grow without end.
  if (lines.size() >= 400) lines.erase(lines.begin(), lines.begin() + 200);
  lines.push_back(text);
}

void ShowLines(const char *title, const std::vector<std::string> &lines) {
  if (lines.empty()) return;
  std::fprintf(stderr, "%s (last %zu):\n", title, std::min(lines.size(), kLinesShown));
  for (std::size_t i = lines.size() > kLinesShown ? lines.size() - kLinesShown : 0; i < lines.size(); ++i)
    std::fprintf(stderr, "  %s\n", lines[i].c_str());
}

[[noreturn]] void Fail(const std::string &what) {
  std::fprintf(stderr, "\n==== episode fault ====\n");
  std::fprintf(stderr, "operations:\n");
  for (std::size_t i = 0; i < gTrace.size(); ++i)
    std::fprintf(stderr, "  %2zu. %s\n", i + 1, gTrace[i].c_str());
  ShowLines("calc lines", gCalc);
  ShowLines("log lines", gLog);
  std::fprintf(stderr, "FAULT after operation %zu: %s\n", gTrace.size(), what.c_str());
  std::fprintf(stderr, "(%llu steps so far)\n", static_cast<unsigned long long>(gSteps));
  std::abort();
}

std::string Quoted(const std::string &s) {
  return "\"" + s + "\"";
}

std::string Number(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

void Trace(std::string text) {
  if (gTraceOps) std::fprintf(stderr, "op %zu: %s\n", gTrace.size() + 1, text.c_str());
  gTrace.push_back(std::move(text));
}

// A text a field takes, read as the field reads it.
double Typed(const char *text) {
  return TextToFloat(text);
}

// The term dialog's check of a constant: one number, or a word of truth that is not read as NaN.
bool NumberTyped(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i, digits = true;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i, digits = true;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i;
    if (i == from) return false;
  }
  if (i != s.size()) return false;
  try {
    TextToFloat(s);
  } catch (const Error &) {
    return false;
  }
  return true;
}

bool ConstantAccepted(const std::string &text) {
  if (TruthLetterValue(text) && !ReadsNotFinite(text)) return true;
  return NumberTyped(text);
}

// ---- Invariants ----

bool TextAttr(const std::string &attr) {
  static const std::set<std::string> texts = {"name",          "comment",    "unitstr", "testopcvalue",
                                              "labupdatetime", "expression", "attr"};
  return texts.count(LowerLatin(attr)) != 0;
}

bool ComponentKind(TOperandKind kind) {
  return kind >= okProc && kind <= okVar;
}

// The place is named only for a fault: building it for every field would cost more than the step.
template <class Where> void CheckFinite(double x, Where where) {
  if (!std::isfinite(x)) Fail(std::string(where()) + " = " + Number(x) + " is not finite");
}

void CheckElement(const TETF *e, const std::string &tune, int i, int j) {
  if (e == nullptr) return;
  const auto at = [&](const char *field) {
    return tune +
           (j == 0  ? " MVTF[" + std::to_string(i)
            : j < 0 ? " MVFilter[" + std::to_string(i)
                    : " TF(" + std::to_string(i) + "," + std::to_string(j)) +
           (j > 0 ? ")." : "].") + field;
  };
  CheckFinite(e->y, [&] { return at("y"); });
  CheckFinite(e->yPrev, [&] { return at("yPrev"); });
  CheckFinite(e->y0, [&] { return at("y0"); });
  CheckFinite(e->k, [&] { return at("k"); });
  CheckFinite(e->c, [&] { return at("c"); });
}

void CheckModel(TApp &app) {
  for (const auto &proc : app.Processors) {
    TProc &p = *proc;
    for (const auto &v : p.Vars) {
      for (const auto &f : TVar::RealFields())
        CheckFinite(v.get()->*f.field, [&] { return "variable " + v->Name + "." + std::string(f.name); });
      for (std::size_t i = 0; i < v->Trajectory.size(); ++i)
        CheckFinite(v->Trajectory[i],
                    [&] { return "variable " + v->Name + ".Trajectory[" + std::to_string(i) + "]"; });
      for (std::size_t i = 0; i < v->PredictionHistory.size(); ++i)
        CheckFinite(v->PredictionHistory[i],
                    [&] { return "variable " + v->Name + ".PredictionHistory[" + std::to_string(i) + "]"; });
    }
    for (const auto &rs : p.RuleSets)
      for (std::size_t r = 0; r < rs->Engine.Rules.size(); ++r) {
        const TRule &rule = *rs->Engine.Rules[r];
        for (const auto *terms : {&rule.IF, &rule.THEN})
          for (std::size_t t = 0; t < terms->size(); ++t) {
            const TTerm &term = *(*terms)[t];
            const auto where = [&] {
              return "rule set " + rs->Name + " rule " + std::to_string(r) +
                     (terms == &rule.IF ? " condition " : " action ") + std::to_string(t);
            };
            CheckFinite(term.OldLeftValue, [&] { return where() + " OldLeftValue"; });
            for (const TTermVar *op : {&term.Left, &term.Right}) {
              const auto side = [&] { return where() + (op == &term.Left ? " left" : " right"); };
              CheckFinite(op->Value, [&] { return side() + " Value (text " + Quoted(op->Text) + ")"; });
              const bool text = ComponentKind(op->Typ) && TextAttr(op->Attr);
              if (!text && ReadsNotFinite(op->Text))
                Fail(side() + " Text " + Quoted(op->Text) + " (attr " + Quoted(op->Attr) +
                     ") reads as a number that is not finite");
            }
          }
      }
    for (const auto &ef : p.EFs) {
      CheckFinite(ef->c, [&] { return "formula " + ef->Name + ".c"; });
      CheckFinite(ef->output, [&] { return "formula " + ef->Name + ".output"; });
      for (int i = 0; i < static_cast<int>(ef->k.size()); ++i)
        CheckFinite(ef->k[i], [&] { return "formula " + ef->Name + ".k[" + std::to_string(i) + "]"; });
    }
    for (const auto &tune : p.Tunes) {
      if (!tune->HasModelCounts()) continue;
      const std::string name = "tune " + tune->Name;
      for (int i = 1; i <= tune->HVN; ++i) {
        CheckElement(tune->MVTF[i].get(), name, i, 0);
        CheckElement(tune->MVFilter[i].get(), name, i, -1);
        for (int j = 1; j <= tune->VVN; ++j)
          CheckElement(tune->TF(i, j).get(), name, i, j);
      }
    }
  }
}

// Rules by their event counters, to tell which rules fired in a step.
std::vector<std::int32_t> RuleCounters(TProc &p) {
  std::vector<std::int32_t> counters;
  for (const auto &rs : p.RuleSets)
    for (const auto &rule : rs->Engine.Rules)
      counters.push_back(rule->EventCounter);
  return counters;
}

bool SameTarget(TTermVar &a, TTermVar &b) {
  return a.Typ == b.Typ && a.Order == b.Order && LowerLatin(a.Attr) == LowerLatin(b.Attr);
}

// A text copied by ":=" in a rule that fired reads what its source holds: the action wrote that.
// A plain counter (no event limit, no delay) moves exactly when the rule fires.
void CheckTextCopies(TProc &p, const std::vector<std::int32_t> &before) {
  const std::vector<std::int32_t> after = RuleCounters(p);
  if (after.size() != before.size()) return;
  std::size_t k = 0;
  for (const auto &rs : p.RuleSets)
    for (const auto &rule : rs->Engine.Rules) {
      const bool fired = after[k] != before[k] && rule->MaxEventCount <= 0 && rule->Delay <= 0;
      ++k;
      if (!fired) continue;
      for (const auto &term : rule->THEN) {
        TTermVar &source = term->Right;
        if (term->Sign != tsAssign || term->TermTyp != tkTerm || !ComponentKind(source.Typ) ||
            !TextAttr(source.Attr) || !term->Resolved())
          continue;
        // Another action that writes the source may have changed it after this one read it.
        bool written = false;
        for (const auto &rs2 : p.RuleSets)
          for (const auto &rule2 : rs2->Engine.Rules)
            for (const auto &t2 : rule2->THEN)
              if (t2.get() != term.get() && SameTarget(t2->Left, source)) written = true;
        if (written) continue;
        TZantComponent *c = source.Component();
        if (c == nullptr) continue;
        const std::string held = c->GetParam(source.Attr);
        if (held != source.Text)
          Fail("rule set " + rs->Name + ": action " + term->GetText() + " read " + Quoted(source.Text) +
               " where its source " + c->Name + "." + source.Attr + " holds " + Quoted(held) +
               " (the target now holds " +
               Quoted(term->Left.Component() ? term->Left.Component()->GetParam(term->Left.Attr) : "?") +
               ")");
      }
    }
}

// The members of a saved text that hold free text: any text is theirs.
bool TextMember(const std::string &key) {
  static const std::set<std::string> texts = {
      "name",       "comment",    "unitstr",      "scenariofilename", "timeunit",      "expression",
      "num",        "denum",      "initial",      "leftattr",         "rightattr",     "attr",
      "isalivetag", "italivetag", "testopcvalue", "labtime",          "labupdatetime", "alias"};
  const std::string lower = LowerLatin(key);
  if (texts.count(lower) != 0) return true;
  return lower.size() > 4 && lower.compare(0, 4, "line") == 0 &&
         lower.find_first_not_of("0123456789", 4) == std::string::npos;
}

// A word of the text that is "NaN" or an infinity, as a list of numbers would hold one.
bool HasNotFiniteWord(const std::string &text) {
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    const std::string lower = LowerLatin(w);
    if (lower == "nan" || lower == "inf" || lower == "-inf" || lower == "+inf") return true;
  }
  return false;
}

// Any variable: which of its keys read numbers is the same for all.
const TVar *gVarKeys = nullptr;

// A member of a variable is a number where the variable's reader reads one, and a key of another kind
// (a code such as the value status "NaN", a flag, a text) holds what its key gives; a member the
// variable has no key for is checked word by word, as a list of numbers. Elsewhere every member that
// is not free text is taken for a number.
enum class Member { Number, Words, Any };

Member MemberKind(const TVar *var, const std::string &key) {
  if (var == nullptr) return TextMember(key) ? Member::Any : Member::Number;
  static const std::set<std::string_view> keys(TVar::ParamKeys().begin(), TVar::ParamKeys().end());
  const std::string lower = LowerLatin(key);
  if (var->IsRealParam(lower) || var->IsWholeParam(lower)) return Member::Number;
  return keys.count(lower) != 0 || TextMember(key) ? Member::Any : Member::Words;
}

void CheckSavedMembers(const nlohmann::ordered_json &node, const std::string &path, const TVar *var) {
  if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i)
      CheckSavedMembers(node[i], path + "/" + std::to_string(i), var);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string &key = it.key();
    const auto &value = it.value();
    if (!value.is_string()) {
      CheckSavedMembers(value, path + "/" + key, key == "PVs" ? gVarKeys : nullptr);
      continue;
    }
    const std::string text = value.get<std::string>();
    const Member kind = MemberKind(var, key);
    if (kind == Member::Any || (kind == Member::Number ? !ReadsNotFinite(text) : !HasNotFiniteWord(text)))
      continue;
    // An operand's stored text is any text when it names a text attribute.
    if (key == "LeftValue" || key == "RightValue") {
      const std::string side = key == "LeftValue" ? "Left" : "Right";
      const auto typ = node.find(side + "Typ");
      const auto attr = node.find(side + "Attr");
      if (typ != node.end() && attr != node.end() && typ->is_string() && attr->is_string() &&
          ComponentKind(static_cast<TOperandKind>(std::atoi(typ->get<std::string>().c_str()))) &&
          TextAttr(attr->get<std::string>()))
        continue;
    }
    Fail("the save writes " + path + "/" + key + " = " + Quoted(text) +
         ", which reads as a number that is not finite");
  }
}

// What a variable and a processor keep from the engineer rather than from the run: a load gives each
// back as it was. (A CV's initial value is not among them: every start of a run clamps it into the
// range, the load's too.)
const char *const kSettingKeys[] = {
    "validll",    "validhl",      "limitmin",    "limitmax",         "controll",     "controlh",
    "controlmin", "controlmax",   "sv",          "softdeltamin",     "softdeltamax", "lablolimit",
    "labhilimit", "deviationlow", "deviationhi", "maxmoveup",        "maxmovedown",  "minmove",
    "limited",    "averagetime",  "ssedge",      "maxinnovationsize"};

const char *const kProcSettingKeys[] = {"controlmode", "procperiod",     "vescv",
                                        "penalty",     "initinnotozero", "recalcon"};

// The first of the keys whose text the copy does not give back, with both texts.
template <std::size_t N>
std::string DifferingSetting(TZantComponent &held, TZantComponent &copy, const char *const (&keys)[N]) {
  for (const char *key : keys)
    if (const std::string a = held.GetParam(key), b = copy.GetParam(key); a != b)
      return held.Name + "." + key + " " + a + ", the copy " + b;
  return {};
}

// The application's own save, read back as a load reads it beside the open one.
void CheckSaveLoad(TApp &app) {
  TZantAppFile &file = *ctx().AppFile;
  std::string text;
  try {
    text = file.AppText(app);
  } catch (const std::exception &e) {
    file.Doc.Done();
    Fail(std::string("the save raised: ") + e.what());
  }
  file.Doc.Done();
  {
    nlohmann::ordered_json doc;
    const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    try {
      doc = nlohmann::ordered_json::parse(text.begin() + static_cast<std::ptrdiff_t>(bom), text.end());
    } catch (const std::exception &e) {
      Fail(std::string("the save is no JSON document: ") + e.what());
    }
    gVarKeys = app.Processors.empty() || app.Processors.front()->Vars.empty()
                   ? nullptr
                   : app.Processors.front()->Vars.front().get();
    CheckSavedMembers(doc, "", nullptr);
  }
  // The copy carries the identifier the save drew; the open one steps aside while the copy is read.
  const std::int32_t id = app.ID;
  app.ID = id == std::numeric_limits<std::int32_t>::max() ? id - 1 : id + 1;
  const std::int32_t index = file.LoadAppFromText(text, kExample);
  app.ID = id;
  if (index < 0) Fail("the save does not load: " + file.LoadError);
  TApp &copy = *AppAt(index);
  std::string lost;
  for (const std::string &line : file.LoadLosses) {
    if (line.rfind("Ошибка чтения", 0) == 0) {
      if (lost.empty()) lost = line;
      continue;
    }
    // Told, not lost: the save writes such references back as read. Kept by kind for the report.
    const std::size_t cut = std::min<std::size_t>(line.find_first_of("\"0123456789"), 90);
    auto &seen = gOtherLines[line.substr(0, cut)];
    if (seen.first++ == 0) seen.second = line;
  }
  std::string differ;
  if (copy.Processors.size() != app.Processors.size()) differ = "processor count";
  for (std::size_t k = 0; differ.empty() && k < app.Processors.size(); ++k) {
    const TProc &a = *app.Processors[k], &b = *copy.Processors[k];
    if (differ = DifferingSetting(*app.Processors[k], *copy.Processors[k], kProcSettingKeys);
        !differ.empty()) {
      differ = "processor " + differ;
      break;
    }
    if (a.Vars.size() != b.Vars.size()) {
      differ = "processor " + a.Name + " has " + std::to_string(a.Vars.size()) + " variables, the copy " +
               std::to_string(b.Vars.size());
      break;
    }
    for (std::size_t i = 0; i < a.Vars.size(); ++i) {
      const TVar &x = *a.Vars[i], &y = *b.Vars[i];
      // The file reads a UV's "B" and "Calc" as "I" and "O".
      const int io = x.Role == vrUV && x.Io < ioLab ? x.Io + ioInput : x.Io;
      if (x.Name != y.Name || x.Role != y.Role || io != y.Io) {
        differ = "variable " + std::to_string(i) + ": " + x.Name + " role " + std::to_string(x.Role) +
                 " io " + std::to_string(x.Io) + ", the copy " + y.Name + " role " + std::to_string(y.Role) +
                 " io " + std::to_string(y.Io);
        break;
      }
      if (differ = DifferingSetting(*a.Vars[i], *b.Vars[i], kSettingKeys); !differ.empty()) {
        differ = "variable " + differ;
        break;
      }
    }
  }
  DeleteApp(index);
  if (!lost.empty()) Fail("the save loads with a reading loss: " + lost);
  if (!differ.empty()) Fail("the save loads other variables: " + differ);
}

// ---- Operations ----

TVar &PickVar(Reader &in, TProc &p) {
  return *p.Vars[in.Below(p.Vars.size())];
}

// The keys whose sums a step, a reset or a save carries, picked more often than the rest.
const char *const kNumberKeys[] = {"innovation",
                                   "maxinnovationsize",
                                   "initvalue",
                                   "calcvalue",
                                   "procvalue",
                                   "value",
                                   "validll",
                                   "validhl",
                                   "limitmin",
                                   "limitmax",
                                   "controll",
                                   "controlh",
                                   "sv",
                                   "signalsima",
                                   "signalsimt1",
                                   "signalsimtype",
                                   "role",
                                   "io",
                                   "calibrationstatus",
                                   "innovationrate",
                                   "ssedge",
                                   "averagetime",
                                   "predictionvalue",
                                   "bias",
                                   "labvalue",
                                   "maxmoveup",
                                   "maxmovedown",
                                   "softdeltamin",
                                   "softdeltamax",
                                   "comment"};

void SetKey(Reader &in, TProc &p) {
  TVar &v = PickVar(in, p);
  const auto &keys = TVar::ParamKeys();
  const std::uint8_t k = in.Byte();
  std::string key = k < 128 ? kNumberKeys[k % std::size(kNumberKeys)] : std::string(keys[k % keys.size()]);
  // An Order is the variable's identity, no value of it: a key that renumbers it leaves what refers
  // to it behind, and the save tells that as the loss it is.
  if (key == "order") key = "dborder";
  const std::uint8_t t = in.Byte();
  const std::string text = kTexts[t % std::size(kTexts)];
  // A rule's or the table's write asks for the key to be writable; a script's or a link's does not.
  const bool checked = (t & 0x80) != 0;
  Trace(std::string(checked ? "checked key " : "key ") + v.Name + "." + key + " := " + Quoted(text));
  try {
    if (checked)
      v.SetParamChecked(key, text);
    else
      v.SetParam(key, text);
  } catch (const Error &e) {
    gTrace.back() += std::string("  [refused: ") + e.what() + "]";
  }
}

// An operand named as the term dialog names it: a variable by name, another component by Order.
void PointOperand(Reader &in, TProc &p, TTermVar &op) {
  const std::uint8_t kind = in.Byte() % 8;
  if (kind < 6 || p.EFs.empty()) {
    TVar &v = PickVar(in, p);
    op.Typ = okVar;
    op.SetVarByName(v.Name);
    op.SetAttr(in.Pick(kVarAttrs));
  } else if (kind == 6) {
    op.Typ = okEF;
    op.ID = static_cast<std::int32_t>(in.Below(p.EFs.size()));
    op.Order = p.EFs[static_cast<std::size_t>(op.ID)]->Order;
    op.SetAttr(in.Pick(kEFAttrs));
  } else {
    op.Typ = okProc;
    op.ID = p.ProcIndex();
    op.Order = p.Order;
    op.SetAttr(in.Pick(kProcAttrs));
  }
}

void EditTerm(Reader &in, TProc &p) {
  if (p.RuleSets.empty()) return;
  TRuleSet &rs = *p.RuleSets[in.Below(p.RuleSets.size())];
  if (rs.Engine.Rules.empty()) return;
  const std::size_t r = in.Below(rs.Engine.Rules.size());
  TRule &rule = *rs.Engine.Rules[r];
  const bool action = (in.Byte() & 1) != 0;
  TTermList &list = action ? rule.THEN : rule.IF;
  std::size_t t = in.Below(std::min(list.size(), kMaxTerms) + 1);
  std::string where =
      "rule set " + rs.Name + " rule " + std::to_string(r) + (action ? " action " : " condition ");
  if (t >= list.size()) {
    if (list.size() >= kMaxTerms) return;
    // A new term is appended once written whole; it starts as a copy of the default.
    auto term = std::make_unique<TTerm>(&p);
    term->TermTyp = tkTerm;
    term->Sign = action ? tsAssign : tsGreater;
    term->Left.Typ = okVar;
    term->Left.SetVarByName(p.Vars.front()->Name);
    term->Left.SetAttr("value");
    term->Right.Typ = okConst;
    term->Right.SetText("0");
    t = list.size();
    list.push_back(std::move(term));
    where += std::to_string(t) + " (new)";
  } else {
    where += std::to_string(t);
  }
  TTerm &term = *list[t];
  term.TermTyp = tkTerm;
  switch (in.Byte() % 5) {
  case 0: {
    term.Sign = action ? static_cast<TTermSign>(tsAssign + in.Below(3))
                       : static_cast<TTermSign>(tsEqual + in.Below(5));
    Trace(where + ": sign " + term.GetSignText());
    break;
  }
  case 1: {
    const std::string text = in.Pick(kTexts);
    Trace(where + ": right constant " + Quoted(text));
    if (!ConstantAccepted(text)) {
      gTrace.back() += "  [refused]";
      break;
    }
    term.Right.Typ = okConst;
    term.Right.SetText(text);
    break;
  }
  case 2: {
    PointOperand(in, p, term.Left);
    Trace(where + ": left " + term.Left.DisplayCaption());
    break;
  }
  case 3: {
    PointOperand(in, p, term.Right);
    Trace(where + ": right " + term.Right.DisplayCaption());
    break;
  }
  default: {
    term.Left.SetAttr(in.Pick(kVarAttrs));
    Trace(where + ": left attr " + term.Left.Attr);
    break;
  }
  }
}

void EditFormula(Reader &in, TApp &app, TProc &p) {
  if (p.EFs.empty()) return;
  TEF &f = *p.EFs[in.Below(p.EFs.size())];
  const std::string where = "formula " + f.Name + ": ";
  switch (in.Byte() % 6) {
  case 0: {
    const std::string text = in.Pick(kTexts);
    Trace(where + "key c := " + Quoted(text));
    try {
      f.SetParam("c", text);
    } catch (const Error &e) {
      gTrace.back() += std::string("  [refused: ") + e.what() + "]";
    }
    break;
  }
  case 1: {
    const std::string text = std::string(in.Pick(kTexts)) + " " + in.Pick(kTexts);
    Trace(where + "key k := " + Quoted(text));
    try {
      f.SetParam("k", text);
    } catch (const Error &e) {
      gTrace.back() += std::string("  [refused: ") + e.what() + "]";
    }
    break;
  }
  case 2: {
    // The term dialog's coefficient or free term.
    const std::int32_t row = static_cast<std::int32_t>(in.Below(static_cast<std::size_t>(f.pvnum) + 1));
    const char *text = in.Pick(kTyped);
    if (row == 0) {
      f.c = Typed(text);
      Trace(where + "free term " + text);
    } else {
      f.k[row] = Typed(text);
      Trace(where + "k[" + std::to_string(row) + "] " + text);
    }
    break;
  }
  case 3:
  case 4: {
    // The kind chosen, the expression typed and checked, the page applied.
    f.EFtyp = efExpression;
    std::string text;
    if ((in.Byte() & 7) == 0)
      text = in.Bytes(kMaxRawText);
    else
      text = in.Pick(kFormulaExpressions);
    Trace(where + "expression " + Quoted(text));
    f.expression.Expression = CutUtf8(text, TExpression::kMaxText);
    std::string message;
    f.expression.Compile(message);
    break;
  }
  default:
    f.EFtyp = efLinear;
    Trace(where + "linear");
    break;
  }
  app.PrepareNeeded = true;
}

void EditElement(Reader &in, TApp &app, TProc &p) {
  if (p.Tunes.empty()) return;
  TTune &tune = *p.Tunes[in.Below(p.Tunes.size())];
  if (!tune.HasModelCounts()) return;
  const std::int32_t r = 1 + static_cast<std::int32_t>(in.Below(static_cast<std::size_t>(tune.HVN)));
  const std::int32_t c = 1 + static_cast<std::int32_t>(in.Below(static_cast<std::size_t>(tune.VVN)));
  const TVar *input = tune.HVID[r] >= 0 && tune.HVID[r] < p.VarCount()
                          ? p.Vars[static_cast<std::size_t>(tune.HVID[r])].get()
                          : nullptr;
  const TVar *output = tune.VVID[c] >= 0 && tune.VVID[c] < p.VarCount()
                           ? p.Vars[static_cast<std::size_t>(tune.VVID[c])].get()
                           : nullptr;
  if (input == nullptr || output == nullptr) return;
  // The relation page's show makes the element it edits.
  if (tune.Ctrl(r, c) == 0 || !tune.TF(r, c)) {
    if (tune.Ctrl(r, c) == 0) tune.Ctrl(r, c) = 2;
    tune.CreateElement(r, c);
  }
  TETF &e = *tune.TF(r, c);
  static constexpr std::int32_t kinds[] = {etfStatic, etfTransfer, etfPass, etfExpression};
  const std::int32_t kind = in.Pick(kinds);
  const bool control = (in.Byte() & 1) != 0;
  std::string where = "tune " + tune.Name + " element (" + std::to_string(r) + "," + std::to_string(c) +
                      ") " + input->Name + " -> " + output->Name + ": ";
  SamplePeriodScope period(app.TimeStep);
  double k = e.k, free = e.c, delay = e.timeDelay;
  std::string num = e.num, den = e.denum, expression = e.expression ? e.expression->Expression : "";
  bool kFunction = e.KFunction;
  if (kind == etfStatic) {
    const char *kt = in.Pick(kTyped), *ct = in.Pick(kTyped);
    k = Typed(kt);
    free = Typed(ct);
    where += std::string("static k ") + kt + " c " + ct;
  } else if (kind == etfTransfer) {
    num = in.Pick(kCoefficients);
    den = in.Pick(kCoefficients);
    const char *dt = in.Pick(kTyped), *kt = in.Pick(kTyped);
    delay = Typed(dt);
    kFunction = (in.Byte() & 3) == 0;
    where += "transfer " + Quoted(num) + " / " + Quoted(den) + " delay " + dt;
    if (kFunction) {
      expression = in.Pick(kElementExpressions);
      where += " K function " + Quoted(expression);
    } else {
      k = Typed(kt);
      where += std::string(" k ") + kt;
    }
    if (delay < 0) {
      Trace(where + "  [refused: negative delay]");
      return;
    }
    if (const std::string fault = TransferFunctionFault(num, den, kFunction ? 1.0 : k, delay);
        !fault.empty()) {
      Trace(where + "  [refused: " + fault + "]");
      return;
    }
  } else if (kind == etfPass) {
    where += "pass";
  } else {
    expression = in.Pick(kElementExpressions);
    where += "expression " + Quoted(expression);
  }
  Trace(where + (control ? " (control)" : ""));
  tune.Ctrl(r, c) = control ? 1 : 2;
  e.inputOrder = input->Order;
  e.OutputOrder = output->Order;
  e.ETFtyp = kind;
  e.k = k;
  e.c = free;
  if (kind == etfTransfer) {
    e.num = num;
    e.denum = den;
    e.timeDelay = delay;
    e.KFunction = kFunction;
  }
  if (e.expression) e.expression->Expression = expression;
  {
    FullElementResetGuard restart;
    e.Prepare();
  }
  app.PrepareNeeded = true;
}

// The script page: lines typed, then "Проверить" (one run outside the cycle) or left for the cycle.
void EditScript(Reader &in, TProc &p) {
  if (p.Scripts.empty()) return;
  TScript &s = *p.Scripts[in.Below(p.Scripts.size())];
  std::vector<std::string> lines;
  const std::size_t n = 1 + in.Below(4);
  for (std::size_t i = 0; i < n; ++i)
    lines.push_back(std::string(in.Pick(kScriptTargets)) + " = " + in.Pick(kScriptValues));
  const bool check = (in.Byte() & 1) != 0;
  std::string where = "script " + s.Name + (check ? " checked:" : ":");
  for (const std::string &line : lines)
    where += " " + Quoted(line);
  Trace(where);
  s.Source = lines;
  if (check) {
    s.Check();
    gTrace.back() += "  [" + s.Report + "]";
  } else
    s.MarkUncompiled();
}

int gInputSteps = 0;

void Steps(Reader &in, TApp &app) {
  const int n = std::min(1 + static_cast<int>(in.Below(kMaxStepsAtOnce)), kMaxStepsPerInput - gInputSteps);
  if (n <= 0) {
    Trace("no more steps in this input");
    return;
  }
  gInputSteps += n;
  Trace(std::to_string(n) + " steps");
  TProc &p = *app.Processors.front();
  app.goapp = true;
  for (int i = 0; i < n; ++i) {
    const std::vector<std::int32_t> counters = RuleCounters(p);
    ++gSteps;
    try {
      app.GuardedStep();
    } catch (const std::exception &e) {
      Fail("step " + std::to_string(i + 1) + " raised: " + e.what());
    }
    CheckTextCopies(p, counters);
    if (i + 1 < n) CheckModel(app);
  }
}

// The variable page's apply: fields typed as finite numbers, then the repair and the reset.
void ApplyVarPage(Reader &in, TApp &app, TProc &p) {
  TVar &v = PickVar(in, p);
  const std::uint8_t mask = in.Byte();
  std::string where = "variable page " + v.Name + ":";
  const char *init = in.Pick(kTyped);
  v.InitValue = Typed(init);
  where += std::string(" initvalue ") + init;
  const auto pair = [&](const char *name, auto set) {
    const char *lo = in.Pick(kTyped), *hi = in.Pick(kTyped);
    where += std::string(" ") + name + " " + lo + ".." + hi;
    set(std::string(lo), std::string(hi));
  };
  if (mask & 1) pair("valid", [&](const std::string &lo, const std::string &hi) { v.SetValidRange(lo, hi); });
  if (mask & 2)
    pair("limits", [&](const std::string &lo, const std::string &hi) { v.SetLimitRange(lo, hi); });
  if (mask & 4)
    pair("control", [&](const std::string &lo, const std::string &hi) { v.SetControlRange(lo, hi); });
  v.SetSlidingLimits(v.ControlL, v.ControlH);
  if (mask & 8) {
    const char *lo = in.Pick(kTyped), *hi = in.Pick(kTyped);
    v.SoftDeltaMin = Typed(lo);
    v.SoftDeltaMax = Typed(hi);
    where += std::string(" soft ") + lo + "," + hi;
  }
  if (mask & 16) {
    const char *t = in.Pick(kTyped);
    v.SetAverageTime(Typed(t));
    where += std::string(" averagetime ") + t;
  }
  if (mask & 32) {
    const char *inno = in.Pick(kTyped), *hi = in.Pick(kTyped), *lo = in.Pick(kTyped);
    v.MaxInnovationSize = Typed(inno);
    if (v.CalibrationStatus == 1 || v.CalibrationStatus == 2) {
      v.CalibrationHiLimit = Typed(hi);
      v.CalibrationLoLimit = Typed(lo);
    } else if (v.CalibrationStatus == 3) {
      v.SetDeviationHi(Typed(hi));
      v.SetDeviationLow(Typed(lo));
    }
    where += std::string(" maxinnovation ") + inno + " calibration " + hi + "," + lo;
  }
  if (mask & 64) {
    const char *mn = in.Pick(kTyped), *up = in.Pick(kTyped), *down = in.Pick(kTyped);
    v.SetMinMove(Typed(mn));
    v.SetMaxMoveUp(Typed(up));
    v.SetMaxMoveDown(Typed(down));
    where += std::string(" moves ") + mn + "," + up + "," + down;
  }
  Trace(where);
  v.CorrectLimits();
  v.SetSlidingLimits(v.ControlL, v.ControlH);
  v.ResetState();
  app.PrepareNeeded = true;
}

void StartSignal(Reader &in, TProc &p) {
  TVar &v = PickVar(in, p);
  const std::int32_t kind = static_cast<std::int32_t>(in.Below(11));
  const char *a = in.Pick(kTyped), *t1 = in.Pick(kTyped), *t2 = in.Pick(kTyped), *a0 = in.Pick(kTyped);
  Trace("signal " + v.Name + ": kind " + std::to_string(kind) + " A " + a + " T1 " + t1 + " T2 " + t2 +
        " A0 " + a0);
  v.SignalSimType = kind;
  v.SignalSimA = Typed(a);
  v.SignalSimT1 = Typed(t1);
  v.SignalSimT2 = Typed(t2);
  v.SignalSimA0 = Typed(a0);
  v.InitSignalSim();
}

// Whether the last operation was a save and load, after which the input's final one would repeat it.
bool gJustSaved = false;

// Processor periods in minutes as typed, the last ones refused by the page.
const char *const kPeriods[] = {"1", "2", "0.5", "30", "600", "35000", "0.0001", "0", "-1", "1e308"};

// The processor page's apply: the period, the simulation switch and the flags, then the run's timing
// as the window sets it (a simulated run steps by 1, an online one by the period).
void ApplyProcessorPage(Reader &in, TApp &app, TProc &p) {
  const char *text = in.Pick(kPeriods);
  const std::uint8_t flags = in.Byte();
  const double period = Typed(text);
  const double ms = 60000.0 * period;
  std::string where = std::string("processor page: period ") + text +
                      ((flags & 1) ? " simulated" : " online") + ((flags & 2) ? " initinnotozero" : "") +
                      ((flags & 4) ? " minimize moves" : "") + ((flags & 8) ? " predict" : "");
  if (!(ms > 0) || !(ms < static_cast<double>(std::numeric_limits<int>::max()) + 0.5) || RoundToInt(ms) < 1) {
    Trace(where + "  [refused]");
    return;
  }
  Trace(where);
  p.procperiod = period;
  app.SimMode = (flags & 1) != 0;
  p.initinnotozero = (flags & 2) != 0;
  p.MinimizeMVMoves = (flags & 4) != 0;
  p.PredictTrajectory = (flags & 8) != 0;
  if (app.SimMode) {
    app.TimeStep = 1.0;
    p.procperiodsteps = 1;
  } else {
    app.TimeStep = period;
    const std::int64_t steps = RoundToInt(60.0 * period);
    p.procperiodsteps =
        static_cast<std::int32_t>(std::min<std::int64_t>(steps, std::numeric_limits<std::int32_t>::max()));
  }
  app.TimeCounter = p.procperiodsteps;
}

void RunOperation(Reader &in, TApp &app) {
  TProc &p = *app.Processors.front();
  const std::uint8_t code = in.Byte() % 14;
  gJustSaved = code == 11;
  switch (code) {
  case 0:
    SetKey(in, p);
    break;
  case 1:
    EditTerm(in, p);
    break;
  case 2:
    EditFormula(in, app, p);
    break;
  case 3:
    EditElement(in, app, p);
    break;
  case 4:
    Steps(in, app);
    break;
  case 5:
    Trace("prepare run");
    app.PrepareRun();
    break;
  case 6:
    // "На начало".
    Trace("to start");
    p.ResetToStart();
    app.PrepareNeeded = true;
    app.CurTime = 0;
    break;
  case 7: {
    const std::uint8_t mode = in.Byte() & 1;
    Trace(mode == cmMan ? "control mode MAN" : "control mode AUT");
    p.controlmode = mode;
    p.RunSolverAlone();
    break;
  }
  case 8:
    ApplyVarPage(in, app, p);
    break;
  case 9:
    StartSignal(in, p);
    break;
  case 10:
    Trace("dependency graph");
    p.RebuildVarLinks();
    break;
  case 11:
    Trace("save and load");
    CheckSaveLoad(app);
    break;
  case 12:
    EditScript(in, p);
    break;
  default:
    ApplyProcessorPage(in, app, p);
    break;
  }
}

// Engines and settings one input may move, as the start left them.
struct Start {
  std::mt19937 signal, solver, ids;
  std::minstd_rand colours;
  double samplePeriod = 1;
};
Start gStart;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  ResetContext();
  ctx().Now = [] { return 46000.5; };
  StartUpCore(SystemLocale{}, ZR_FUZZ_SETTINGS_DIR "/");
  ctx().Busy = false;
  ctx().LogPrn.SetCallback([](const std::string &t) { Keep(gLog, t); });
  ctx().CalcPrn.SetCallback([](const std::string &t) { Keep(gCalc, t); });
  std::ifstream file(ZR_FUZZ_EXAMPLE, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  gExampleText = bytes.str();
  if (gExampleText.empty()) {
    std::fprintf(stderr, "episode: no example at %s\n", ZR_FUZZ_EXAMPLE);
    std::abort();
  }
  // The signals draw from an engine seeded once from the clock: seeded here, and put back per input.
  ctx().SignalRandom(2);
  gStart = {ctx().SignalEngine, ctx().SolverEngine, ctx().AppIDEngine, ctx().SeriesColorEngine,
            ctx().SamplePeriod};
  gTraceOps = std::getenv("ZR_EPISODE_TRACE") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  ++gInputs;
  gCalc.clear();
  gLog.clear();
  gTrace.clear();
  gJustSaved = false;
  gInputSteps = 0;
  Context &c = ctx();
  c.SignalEngine = gStart.signal;
  c.SolverEngine = gStart.solver;
  c.AppIDEngine = gStart.ids;
  c.SeriesColorEngine = gStart.colours;
  c.SamplePeriod = gStart.samplePeriod;
  c.SolverReady = true;
  c.FullElementReset = 0;
  const std::int32_t index = c.AppFile->LoadAppFromText(gExampleText, kExample);
  if (index < 0 || !c.AppFile->LoadLosses.empty())
    Fail("the example does not load cleanly: " + c.AppFile->LoadError);
  TApp &app = *AppAt(index);
  if (app.Processors.empty() || app.Processors.front()->Vars.empty()) Fail("the example has no variables");
  Reader in(data, size);
  for (int op = 0; op < kMaxOperations && in.More(); ++op) {
    try {
      RunOperation(in, app);
    } catch (const Error &e) {
      // The window shows such a refusal in a box and goes on.
      if (gTrace.empty()) Trace("?");
      gTrace.back() += std::string("  [raised: ") + e.what() + "]";
      ++gRaised[gTrace.back().substr(0, gTrace.back().find_first_of(":0123456789"))];
    } catch (const std::exception &e) {
      Fail(std::string("an operation raised what is no refusal: ") + e.what());
    }
    CheckModel(app);
  }
  if (!gJustSaved) {
    Trace("final save and load");
    CheckSaveLoad(app);
  }
  while (AppCount() > 0)
    DeleteApp(AppCount() - 1);
  return 0;
}
