// The script language's compiler: source lines into compiled lines, jumps and variables.
#include <cmath>
#include <exception>

#include "calc/uScriptTF.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znVocabulary.h"
#include "rules/znScript.h"
#include "rules/znScriptBlock.h"
#include "rules/znValueText.h"

namespace zr {

namespace {

// Kinds kept on the block stack, whose entry 0 is a sentinel with kind 0.
constexpr int kBlockIf = 1;
constexpr int kBlockFor = 2;
// A "for" the check refused: its "end" closes it and compiles nothing more.
constexpr int kBlockRefused = 3;

// Only ASCII letters and the underscore count, so any other byte is left out of the compiled text
// by CompileLine.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Characters that end a token and are copied into the compiled text; '=', '.' and ',' are handled
// separately.
bool IsOperatorSign(char c) {
  switch (c) {
  case ' ':
  case '!':
  case '&':
  case '(':
  case ')':
  case '*':
  case '+':
  case '-':
  case '/':
  case ';':
  case '<':
  case '>':
  case '^':
  case '|':
    return true;
  default:
    return false;
  }
}

// These words stay as text, in any letter case, and never become variables; a name longer than
// four characters cannot be one of them.
bool IsWord(const std::string &name) {
  static const char *const words[] = {"SIN", "COS", "EXP", "SQR", "SQRT", "ABS",
                                      "LN",  "LOG", "AND", "OR",  "NOT",  "XOR"};
  if (name.size() > 4) return false;
  for (const char *w : words)
    if (EqualsAsciiNoCase(name, w)) return true;
  return false;
}

bool StartsWith(const std::string &text, const char *prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Counts code points by skipping UTF-8 continuation bytes, so a two-byte letter followed by "=1"
// gives 3.
std::size_t Utf8Length(const std::string &text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

std::string Trimmed(const std::string &text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  // Every byte up to the blank is trimmed, control characters included.
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
    ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
    --last;
  return text.substr(first, last - first);
}

// The statement forms compare the line with every run of blanks made one blank.
std::string CleanLine(const std::string &text) {
  return Trimmed(CollapseSpaces(Trimmed(text)));
}

// A loop bound from the tolerant reader; refused when it is no finite number.
bool ReadBound(const std::string &text, double &value, std::string &error) {
  try {
    value = TextToFloat(text);
  } catch (const std::exception &e) {
    error = "Ошибка: число " + text + " не прочитано (" + e.what() + ")";
    return false;
  }
  if (!std::isfinite(value)) {
    error = "Ошибка: число " + text + " не конечно";
    return false;
  }
  // -0 compares equal to 0, so this assignment replaces it with +0.
  if (value == 0) value = 0; // no "-0" in the compiled text
  return true;
}

// The compiled text cut into text pieces and variable numbers, each "," read as ".".
std::vector<TScript::Piece> SplitTemplate(const std::string &compiled) {
  // Starts with one empty piece; each "$" and three digits closes the current piece with that
  // variable and opens a new one. So "$001+2" gives {"", 1} and {"+2", 0}, and the last piece
  // always has var 0.
  std::vector<TScript::Piece> pieces(1);
  for (std::size_t i = 0; i < compiled.size(); ++i) {
    const char c = compiled[i];
    if (c == '$' && i + 3 < compiled.size() && IsDigit(compiled[i + 1]) && IsDigit(compiled[i + 2]) &&
        IsDigit(compiled[i + 3])) {
      pieces.back().var = ParseRefNumber(compiled[i + 1], compiled[i + 2], compiled[i + 3]);
      pieces.emplace_back();
      i += 3;
    } else {
      pieces.back().text += c == ',' ? '.' : c;
    }
  }
  return pieces;
}

} // namespace

// Vars, TFBlocks and the three block vectors get an unused entry 0 so that numbering from 1
// indexes them directly; every loop level restarts at step 1 and end 10.
void TScript::Reset() {
  CheckOK = false;
  Report.clear();
  IfVar = 0;
  TFCount = 0;
  TFBlocks.clear();
  TFBlocks.emplace_back();
  IsCompiled = false;
  VarCount = 0;
  Vars.assign(1, TScriptVar{});
  CodeCount = 0;
  Jumps.clear();
  Plan.clear();
  BlockTop = 0;
  BlockKinds.assign(1, 0);
  BlockLines.assign(1, 0);
  BlockSourceLines.assign(1, 0);
  LoopDepth = 0;
  for (int d = 0; d <= kMaxLoopDepth; ++d) {
    LoopVar[static_cast<std::size_t>(d)].clear();
    LoopStep[static_cast<std::size_t>(d)] = 1.0;
    LoopEnd[static_cast<std::size_t>(d)] = 10.0;
  }
  Assigned_.clear();
}

void TScript::Compile() {
  Reset();
  CodeLines.clear();
  CheckOK = true;
  IsCompiled = false;
  // An empty text is refused before any line, and the report then has no tail.
  if (Source.empty()) {
    Report = "Нет текста для проверки";
    CheckOK = false;
    return;
  }
  // SourceLine_ is a member because CompileTF moves it past the lines of its block, and
  // ReportError and AddCodeLine read it.
  for (SourceLine_ = 0; SourceLine_ < Source.size(); ++SourceLine_) {
    LineReported_ = false;
    CompileSourceLine();
  }
  // A block left open would jump to line 0 and run the script again from its start.
  for (std::int32_t b = 1; b <= BlockTop; ++b) {
    const auto at = static_cast<std::size_t>(b);
    if (BlockKinds[at] == kBlockRefused) continue; // its line tells why already
    SourceLine_ = static_cast<std::size_t>(BlockSourceLines[at]);
    LineReported_ = false;
    ReportError(BlockKinds[at] == kBlockIf ? "Ошибка: блок if без end" : "Ошибка: цикл for без end");
  }
  Report += ReportTail(CheckOK);
  if (CheckOK) IsCompiled = true;
  // Sized like Vars, so entry 0 is included as well.
  Assigned_.assign(Vars.size(), 0);
}

void TScript::CompileSourceLine() {
  const std::string line = CleanLine(Source[SourceLine_]);
  // Lines shorter than three code points, and those starting with '/' or '%', compile to nothing.
  if (Utf8Length(line) < 3) return;
  if (line[0] == '/' || line[0] == '%') return;
  // "if ", "for " and "tf " need their blank, so "iffy=1" compiles as an expression. A block call
  // is tried only once a block exists, and a line that calls none falls back to an expression.
  if (StartsWith(line, "if "))
    CompileIf(line);
  else if (StartsWith(line, "for "))
    CompileFor(line);
  else if (StartsWith(line, "tf "))
    CompileTF(line);
  else if (StartsWith(line, "end"))
    CompileEnd();
  else if (TFCount == 0 || !CompileTFCall(line))
    CompileLine(line);
}

void TScript::ReportError(const std::string &message) {
  // "OK" counts as no error.
  if (message == "OK") return;
  CheckOK = false;
  // One entry per source line: a line past a limit would otherwise repeat it for every name.
  if (LineReported_) return;
  LineReported_ = true;
  Report += " Строка " + std::to_string(SourceLine_) + ": " + message + " |";
}

std::string TScript::ReportTail(bool ok) const {
  return "Проверено " + std::to_string(Source.size()) + " строк. " + (ok ? "Успешно!" : "Есть ошибки!");
}

void TScript::AddCodeLine(std::string text, std::int32_t jump, LinePlan plan) {
  plan.sourceLine = static_cast<std::int32_t>(SourceLine_);
  CodeLines.push_back(std::move(text));
  Jumps.push_back(jump);
  Plan.push_back(std::move(plan));
  ++CodeCount;
}

void TScript::PushBlock(std::int32_t kind, std::int32_t line) {
  // With the sentinel in place, BlockTop always equals the size of each block vector minus one.
  ++BlockTop;
  BlockKinds.push_back(kind);
  BlockLines.push_back(line);
  BlockSourceLines.push_back(static_cast<std::int32_t>(SourceLine_));
}

std::int32_t TScript::LookupVar(const std::string &name) {
  // The search runs from the newest name down and ignores ASCII case. When the limit is reached it
  // reports and returns 0, and CheckOK is then false, so the script is not compiled.
  for (std::int32_t i = VarCount; i >= 1; --i)
    if (EqualsAsciiNoCase(Vars[static_cast<std::size_t>(i)].name, name)) return i;
  if (VarCount >= kMaxVars) {
    ReportError("Ошибка: больше " + std::to_string(kMaxVars) + " переменных");
    return 0;
  }
  TScriptVar v;
  v.name = CutUtf8(name, ShortStrMax);
  Vars.push_back(std::move(v));
  ++VarCount;
  if (name == "_if") IfVar = VarCount;
  return VarCount;
}

void TScript::FlushToken(std::string &token, bool number, std::string &out, std::int32_t &firstName) {
  if (token.empty()) return;
  // Numbers and words are copied as written. A name becomes "$" with its number, and the first
  // name of the line is kept as the candidate target of an assignment.
  if (number || IsWord(token)) {
    out += token;
  } else {
    const std::int32_t n = LookupVar(token);
    if (firstName == 0) firstName = n;
    out += '$';
    out += FormatRefNumber(n);
  }
  token.clear();
}

void TScript::CompileLine(const std::string &line) {
  std::string out;
  std::string token;
  bool number = false;
  bool hasMark = false;
  bool seenEquals = false;
  std::int32_t firstName = 0;
  std::int32_t target = 0;
  // Trace of "x = a+1": x becomes variable 1 and is the target. The first '=' clears the output, a
  // becomes variable 2, and the text " $002+1" goes on to NormalizeOperators.
  for (const char c : line) {
    if (IsOperatorSign(c)) {
      FlushToken(token, number, out, firstName);
      out += c;
    } else if (c == '=') {
      FlushToken(token, number, out, firstName);
      // Only the first '=' marks an assignment; any later one stays in the text as a comparison.
      // With no name before the first '=', the target is 0.
      if (seenEquals) {
        out += c;
      } else {
        seenEquals = true;
        target = firstName;
        out.clear();
      }
    } else if (c == '.' || c == ',') {
      // A leading '.' or ',' is dropped. Inside a name it becomes '.', so a dotted name is one
      // variable. Inside a number the first mark becomes the context's DecimalMark and any later
      // mark is dropped.
      if (token.empty()) continue;
      if (!number) {
        token += '.';
      } else if (!hasMark) {
        token += ctx().DecimalMark;
        hasMark = true;
      }
    } else if (IsDigit(c) || IsLetter(c)) {
      // The first character fixes the token's kind, so "2x" is kept as one number token and is
      // copied as text.
      if (token.empty()) {
        number = IsDigit(c);
        hasMark = false;
      }
      token += c;
    }
  }
  FlushToken(token, number, out, firstName);
  if (Trimmed(out).empty()) ReportError("Ошибка: пустое выражение");
  if (!out.empty() && out[0] == '(') out.insert(0, "1*");
  const std::string compiled = NormalizeOperators(out);
  LinePlan plan;
  plan.pieces = SplitTemplate(compiled);
  // An expression with no '=' stores its value in the variable "_result".
  if (!seenEquals) target = LookupVar("_result");
  AddCodeLine(compiled, target, std::move(plan));
}

void TScript::CompileIf(const std::string &line) {
  // The condition is compiled as an assignment to "_if", followed by a jump whose destination
  // stays 0 until the matching end fills it in.
  CompileLine("_if=" + line.substr(3));
  LinePlan jump;
  jump.kind = LineKind::Jump;
  AddCodeLine("@", 0, std::move(jump));
  PushBlock(kBlockIf, CodeCount - 1);
}

void TScript::CompileFor(const std::string &line) {
  StrVector parts;
  std::int32_t count = 0;
  SplitText(line, " =:", parts, count);
  // With four parts the fourth is the end; with five the fourth is the step and the fifth is the
  // end. Fewer than four parts make the line an ordinary expression.
  if (count < 4) {
    CompileLine(line);
    return;
  }
  double step = 1.0;
  double end = 0;
  std::string error;
  if (LoopDepth >= kMaxLoopDepth) {
    error = "Ошибка: больше " + std::to_string(kMaxLoopDepth) + " вложенных циклов for";
  } else {
    const bool read = count == 4 ? ReadBound(parts[3], end, error)
                                 : ReadBound(parts[3], step, error) && ReadBound(parts[4], end, error);
    // The exit test is "above the end": a step of 0 or less ends the loop after one pass or never.
    if (read && step <= 0) error = "Ошибка: шаг цикла for должен быть больше 0";
  }
  if (!error.empty()) {
    ReportError(error);
    // The refused loop is still pushed, so its end has a block to close and nothing unmatched is
    // reported.
    PushBlock(kBlockRefused, CodeCount);
    return;
  }
  ++LoopDepth;
  const auto d = static_cast<std::size_t>(LoopDepth);
  LoopVar[d] = CutUtf8(parts[1], ShortStrMax);
  LoopStep[d] = step;
  LoopEnd[d] = end;
  // The start value is assigned once; the block records the next compiled line, which is the first
  // line of the body.
  CompileLine(parts[1] + "=" + parts[2]);
  PushBlock(kBlockFor, CodeCount);
}

void TScript::CompileEnd() {
  // The "_null=0" line is emitted even when the end matches no block; an if's jump lands on this
  // line.
  CompileLine("_null=0");
  if (BlockTop == 0) {
    ReportError("Ошибка: end без открытого блока");
    return;
  }
  const auto top = static_cast<std::size_t>(BlockTop);
  if (BlockKinds[top] == kBlockIf) {
    Jumps[static_cast<std::size_t>(BlockLines[top])] = CodeCount - 1;
  } else if (BlockKinds[top] == kBlockFor) {
    const auto d = static_cast<std::size_t>(LoopDepth);
    const std::string &v = LoopVar[d];
    const std::string stepText = ShortestPositionalText(LoopStep[d]);
    // For "for i=1:3" the end emits "i=i+1" and "_if=i>3", then a jump back to the body's first
    // line, which was stored in BlockLines.
    CompileLine(v + "=" + v + "+" + stepText); // the step is above 0
    CompileLine("_if=" + v + ">" + ShortestPositionalText(LoopEnd[d]));
    LinePlan jump;
    jump.kind = LineKind::Jump;
    AddCodeLine("@", BlockLines[top], std::move(jump));
    --LoopDepth;
  }
  --BlockTop;
  BlockKinds.pop_back();
  BlockLines.pop_back();
  BlockSourceLines.pop_back();
}

namespace {

// The coefficient list between the brackets of "num = [...]".
std::string CoefficientText(const std::string &value) {
  // Drops the first and last characters without checking them, so "[1 2]" gives "1 2" and anything
  // shorter than two characters gives an empty list.
  return value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
}

// Refuses a list the conversion cannot take, before the block reads it.
bool CheckCoefficients(const std::string &text, const char *which, std::string &error) {
  NumVector v;
  std::int32_t count = 0;
  try {
    SplitNumbers(text, v, count);
  } catch (const std::exception &e) {
    error = std::string("Ошибка: коэффициенты ") + which + " не прочитаны (" + e.what() + ")";
    return false;
  }
  if (count > TScript::kMaxCoefficients) {
    error = std::string("Ошибка: больше ") + std::to_string(TScript::kMaxCoefficients) + " коэффициентов " +
            which;
    return false;
  }
  return true;
}

} // namespace

void TScript::CompileTF(const std::string &line) {
  // Reads the following lines up to the first one starting with "end", with their keys lowercased.
  // Unknown keys are ignored, and only the first error in the numbers is kept.
  const std::size_t declared = SourceLine_;
  std::string num = "1";
  std::string denum = "1";
  double gain = 1.0;
  double initial = 0.0;
  std::string error;
  bool closed = false;
  for (++SourceLine_; SourceLine_ < Source.size(); ++SourceLine_) {
    const std::string text = LowerLatin(CleanLine(Source[SourceLine_]));
    if (StartsWith(text, "end")) {
      closed = true;
      break;
    }
    std::string key;
    std::string value;
    SplitAtChar(text, '=', key, value);
    key = Trimmed(key);
    value = Trimmed(value);
    if (key == "num")
      num = CoefficientText(value);
    else if (key == "denum")
      denum = CoefficientText(value);
    else if (error.empty() && key == "k")
      ReadBound(value, gain, error);
    else if (error.empty() && (key == "y0" || key == "initial"))
      ReadBound(value, initial, error);
  }
  // Errors of the block are told at its "tf" line; the lines it read stay consumed.
  const std::size_t last = SourceLine_;
  // Errors are reported at the "tf" line. SourceLine_ is then set to the last line read, so the
  // outer loop goes on after the block's end, or stops when no end was found.
  SourceLine_ = declared;
  if (!closed) {
    ReportError("Ошибка: блок tf без end");
  } else if (TFCount >= kMaxTFBlocks) {
    ReportError("Ошибка: больше " + std::to_string(kMaxTFBlocks) + " блоков tf");
  } else if (!error.empty() || !CheckCoefficients(num, "числителя", error) ||
             !CheckCoefficients(denum, "знаменателя", error)) {
    ReportError(error);
  } else {
    try {
      // The block's name is the cleaned text after "tf ".
      TFBlocks.push_back(MakeScriptBlock(line.substr(3), num, denum, gain, initial));
      ++TFCount;
    } catch (const std::exception &e) {
      ReportError(std::string("Ошибка: блок tf не подготовлен (") + e.what() + ")");
    }
  }
  SourceLine_ = last;
}

bool TScript::CompileTFCall(const std::string &line) {
  StrVector parts;
  std::int32_t count = 0;
  SplitText(line, "=()", parts, count);
  // "y = blk(u)" splits into y, blk and u. Every block that carries the name adds one line, which
  // steps that block with u and stores its output in y.
  if (count < 3) return false;
  bool called = false;
  for (std::int32_t k = 1; k <= TFCount; ++k) {
    if (ScriptBlockName(*TFBlocks[static_cast<std::size_t>(k)]) != parts[1]) continue;
    const std::int32_t out = LookupVar(parts[0]);
    const std::int32_t in = LookupVar(parts[2]);
    LinePlan plan;
    plan.kind = LineKind::TF;
    plan.block = k;
    plan.input = in;
    AddCodeLine("T" + FormatRefNumber(k) + "$" + FormatRefNumber(in), out, std::move(plan));
    called = true;
  }
  return called;
}

} // namespace zr
