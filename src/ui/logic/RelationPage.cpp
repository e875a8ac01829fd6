/*
 * Edits one element of the current tune: the relation from input row TuneRow to output column
 * TuneCol. Tune() checks that cell against the tune's HVN by VVN bounds, and every accessor goes
 * through it, so each method does nothing when the cell lies outside. Show creates a missing
 * element and copies its fields into the page's strings. The two checks compile an edited
 * expression in the element. Apply reads and checks every field before it stores any, then
 * prepares the element and marks the application for a new preparation.
 */
#include "ui/logic/RelationPage.h"

#include "calc/tau2.h"
#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uExpr.h"
#include "ui/logic/TuneRef.h"
#include "ui/logic/TypedNumber.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

// Texts are cut to this many bytes with CutUtf8 before they reach the element.
constexpr std::size_t kTextMax = 255;
// The element's block is of second order at most: constant, s and s^2.
constexpr std::int32_t kMaxCoefficients = 3;

std::string NameOf(const TVar *v) {
  return v ? v->Name : std::string();
}

// A coefficient list as typed, refused before anything is stored unless it holds one to three
// numbers and nothing else: the element would read a word that is no number as a digit run, and
// would drop a fourth coefficient.
std::string CheckedCoefficients(const std::string &text) {
  std::string cut = CutUtf8(text, kTextMax);
  // Example: "1 2 3 4" counts 4 numbers and raises zr::Error quoting the cut text, so Apply stores
  // nothing.
  if (TypedNumberCount(cut) > kMaxCoefficients)
    throw Error("Ошибка: передаточная функция не выше второго порядка, коэффициентов не больше " +
                IntToText(kMaxCoefficients) + ": '" + cut + "'");
  return cut;
}

} // namespace

// rkNone and any unknown value give etfNone, which Apply takes as removing the element.
int RelationElementKind(int relationKind) {
  switch (relationKind) {
  case rkEquality:
    return etfPass;
  case rkLinear:
    return etfStatic;
  case rkAlgebraic:
    return etfExpression;
  case rkTransfer:
    return etfTransfer;
  default:
    return etfNone;
  }
}

TTune *RelationPage::Tune() const {
  TTune *tune = TuneRef::Current(S).Resolve();
  // Rows and columns are 1-based: valid from 1 through HVN and VVN inclusive.
  if (!tune || S.TuneRow < 1 || S.TuneRow > tune->HVN || S.TuneCol < 1 || S.TuneCol > tune->VVN)
    return nullptr;
  return tune;
}

TETF *RelationPage::Element() const {
  TTune *tune = Tune();
  return tune ? tune->TF(S.TuneRow, S.TuneCol).get() : nullptr;
}

TVar *RelationPage::InputVar() const {
  TTune *tune = Tune();
  // HVID maps the row, and VVID the column, to a variable id that is looked up in the current
  // processor.
  return tune ? VarAtOrNull(*S.CurProcessor, tune->HVID[S.TuneRow]) : nullptr;
}

TVar *RelationPage::OutputVar() const {
  TTune *tune = Tune();
  return tune ? VarAtOrNull(*S.CurProcessor, tune->VVID[S.TuneCol]) : nullptr;
}

// Only the page's edits are reset; the element is left as it is.
void RelationPage::Reset() {
  LinearK = "1";
  LinearA = "0";
  Output = "1";
  Num = "1";
  Den = "3 1";
  Delay = "0";
  TransferK = "1";
  FreeTerm = "0";
  KResult = "Проверка не проведена";
}

void RelationPage::Show() {
  TTune *tune = Tune();
  if (!tune) return;
  const std::int32_t r = S.TuneRow, c = S.TuneCol;
  const TVar *in = InputVar();
  Title = "Параметры связи  " + NameOf(in) + " -> " + NameOf(OutputVar());
  // A cell whose Ctrl is 0, or which has no element, gets one. A Ctrl of 0 is first set to 2, the
  // value Apply stores when Control is unticked.
  if (tune->Ctrl(r, c) == 0 || !tune->TF(r, c)) {
    if (tune->Ctrl(r, c) == 0) tune->Ctrl(r, c) = 2;
    tune->CreateElement(r, c);
  }
  TETF &e = *tune->TF(r, c);
  const std::string expression = e.expression ? e.expression->Expression : std::string();
  LinearK = RunTimeFloatText(e.k);
  LinearA = RunTimeFloatText(e.c);
  Output = expression;
  Num = e.num;
  Den = e.denum;
  Delay = RunTimeFloatText(e.timeDelay);
  // FreeTerm and LinearA both come from e.c, and Apply reads the hidden free term back from
  // FreeTerm.
  FreeTerm = RunTimeFloatText(e.c);
  KResult = "Проверка не проведена";
  KFunction = e.KFunction;
  // With KFunction the K edit shows the expression text; without it, the gain k.
  TransferK = KFunction ? expression : RunTimeFloatText(e.k);
  switch (e.ETFtyp) {
  case etfStatic:
    Kind = rkLinear;
    break;
  case etfTransfer:
    Kind = rkTransfer;
    break;
  case etfPass:
    Kind = rkEquality;
    break;
  case etfExpression:
    Kind = rkAlgebraic;
    break;
  default:
    Kind = rkNone;
    // An element with no kind whose input is an MV gets Ctrl 1, which ticks Control just below.
    if (e.ETFtyp == etfNone && in && in->Role == vrMV) tune->Ctrl(r, c) = 1;
    break;
  }
  Control = tune->Ctrl(r, c) == 1;
  // The Control box is hidden only for a vrDV input; with no input variable it stays visible.
  ControlVisible = !(in && in->Role == vrDV);
  S.View.ShowPage(pgRelation);
  Notify();
}

void RelationPage::SelectKind(int kind) {
  Kind = kind;
}

void RelationPage::SetKFunction(bool on) {
  KFunction = on;
  // Unlike the other edits, the K-function state reaches the element at once rather than on Apply.
  if (TETF *e = Element()) e->KFunction = on;
}

void RelationPage::SubstituteOutput() {
  Output += NameOf(InputVar());
  Notify();
}

void RelationPage::SubstituteK() {
  TransferK += NameOf(InputVar());
  Notify();
}

void RelationPage::CheckOutput() {
  OutputCheck.clear();
  TETF *e = Element();
  if (e && e->expression) {
    std::string message;
    // The edited text is written into the element's expression before compiling, so the element
    // keeps it even if Apply is never pressed.
    e->expression->Expression = CutUtf8(Output, kTextMax);
    e->expression->Compile(message);
    OutputCheck.push_back(message);
  }
  Notify();
}

void RelationPage::CheckK() {
  KResult.clear();
  TETF *e = Element();
  if (e && e->expression) {
    e->expression->Expression = CutUtf8(TransferK, kTextMax);
    // Compile writes its message straight into KResult, which was cleared above.
    e->expression->Compile(KResult);
  }
  Notify();
}

void RelationPage::Apply() {
  TTune *tune = Tune();
  if (!tune) return;
  const std::int32_t r = S.TuneRow, c = S.TuneCol;
  const int kind = RelationElementKind(Kind);
  TProc &proc = *S.CurProcessor;
  std::string warning;
  // etfNone takes the else branch, which frees the element of this cell.
  if (kind != etfNone) {
    TETF *e = tune->TF(r, c).get();
    const TVar *in = InputVar(), *out = OutputVar();
    // A missing element or variable returns before anything is stored.
    if (!e || !in || !out) return;
    // Checked and prepared at the period the application's next run steps with, so that the page
    // refuses what its preparation would.
    const TApp *app = proc.App();
    // With no application, the current SamplePeriod is used.
    SamplePeriodScope period(app ? app->TimeStep : SamplePeriod());
    // Every field is read before anything is stored.
    double k = e->k, free = e->c, delay = e->timeDelay;
    std::string num = e->num, den = e->denum, expression = e->expression ? e->expression->Expression : "";
    if (kind == etfStatic) {
      k = TypedFloat(LinearK);
      free = TypedFloat(LinearA);
    } else if (kind == etfTransfer) {
      num = CheckedCoefficients(Num);
      den = CheckedCoefficients(Den);
      delay = TypedFloat(Delay);
      RefuseNegative(delay, Delay, "запаздывание");
      // The free term's edit is hidden: it holds what the page was filled with.
      free = TextToFloat(FreeTerm);
      if (KFunction)
        expression = CutUtf8(TransferK, kTextMax);
      else
        k = TypedFloat(TransferK);
      // A K function multiplies the block's output; the block itself has the gain 1.
      if (const std::string fault = TransferFunctionFault(num, den, KFunction ? 1.0 : k, delay);
          !fault.empty())
        throw Error(fault);
    } else if (kind == etfExpression) {
      expression = CutUtf8(Output, kTextMax);
    }
    // A ticked Control stores 1 and an unticked one 2, matching how Show reads Ctrl.
    tune->Ctrl(r, c) = Control ? 1 : 2;
    e->inputOrder = in->Order;
    e->OutputOrder = out->Order;
    e->ETFtyp = kind;
    e->k = k;
    e->c = free;
    // Only a transfer element takes num, den, delay and KFunction; other kinds keep their stored
    // ones.
    if (kind == etfTransfer) {
      e->num = num;
      e->denum = den;
      e->timeDelay = delay;
      e->KFunction = KFunction;
    }
    if (e->expression) e->expression->Expression = expression;
    {
      FullElementResetGuard restart;
      e->Prepare();
    }
    // Prepare's message is kept and shown after the window refresh, so a warning never prevents
    // the refresh.
    warning = e->message;
  } else {
    tune->FreeElement(r, c);
  }
  // Set in both branches, so the next run prepares the application again.
  if (TApp *app = proc.App()) app->PrepareNeeded = true;
  S.CurKind = nkTune;
  S.RefreshWindow();
  if (!warning.empty()) S.Boxes.Warning(warning);
}

void RelationPage::Back() {
  S.CurKind = nkTune;
  S.RefreshWindow();
}

} // namespace zr::ui
