/*
 * Fills and stores the tune page's two dynamics grids. Fill records which tune the grids show and
 * tags every data row with its input or output number and its variable's Order. ApplyMV, OpenK,
 * ApplyK and SpreadSpeedFactor act on a row only while the grids still show that tune and the
 * position still holds a variable of that Order. ApplyMV checks every row before storing any, and
 * ApplyK spreads the speed factor to linked CVs before it refreshes the settling times.
 */
#include "ui/logic/TuneDynamics.h"

#include <algorithm>
#include <vector>

#include "calc/tau2.h"
#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znValueText.h"
#include "ui/logic/TypedNumber.h"
#include "ui/logic/U1intf.h"
#include "ui/logic/VarPage.h"

namespace zr::ui {

namespace {

constexpr std::size_t kTextMax = 255;

// Row 0 becomes the fixed header row; widths pair with headers by position, so both lists need the
// same length.
void SetUpGrid(StringTable &grid, int rows, std::initializer_list<const char *> headers,
               std::initializer_list<int> widths) {
  grid.Clear();
  grid.SetColCount(static_cast<int>(headers.size()));
  grid.SetRowCount(rows);
  grid.SetFixedRows(1);
  int col = 0;
  for (const char *h : headers)
    grid.SetCell(col++, 0, h);
  col = 0;
  for (int w : widths)
    grid.SetColWidth(col++, w);
}

TProc &ProcOf(TTune &tune) {
  return *static_cast<TProc *>(tune.Owner);
}

} // namespace

std::string LagDenominator(const std::string &typed, double t) {
  if (IsNegligible(t)) return "1";
  try {
    NumVector v;
    std::int32_t count = 0;
    TextToNumVector(typed, v, count);
    // Example: with a comma decimal mark, T typed as "2,5" reads as the single number 2.5, so the
    // user's text is kept and the result is "2,5 1". Text that reads as two numbers or as another
    // value falls through.
    if (count == 1 && v[0] == t) return typed + " 1";
  } catch (const Error &) {
    // The whole text is a number even where its pieces are not: write the number itself.
  }
  // The dot in T's shortest text becomes the system's mark, so with a comma mark 0.5 ends as "0,5
  // 1".
  std::string text = ShortestPositionalText(t);
  std::replace(text.begin(), text.end(), '.', ctx().DecimalMark);
  return text + " 1";
}

TuneDynamics::TuneDynamics(U1intf &state) : S(state) {}

void TuneDynamics::Fill(TTune &tune) {
  GridTune_ = &tune;
  TProc &proc = ProcOf(tune);
  // MVN is clamped to the tune's capacity, so the loop never reads past kTuneCapacity; a row whose
  // input number is out of range keeps no text.
  const std::int32_t mvn = std::clamp(tune.MVN, 0, kTuneCapacity);
  SetUpGrid(MVGrid, mvn + 1, {"Название", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"},
            {123, 220, 104, 94, 93, 89});
  for (std::int32_t k = 1; k <= mvn; ++k) {
    const std::int32_t i = tune.MVI[k];
    if (i < 1 || i > tune.HVN) continue;
    const TVar *v = VarAtOrNull(proc, tune.HVID[i]);
    MVGrid.SetTag(0, k, i);
    MVGrid.SetTag(1, k, v ? v->Order : -1);
    if (v) {
      MVGrid.SetCell(0, k, v->Name);
      MVGrid.SetCell(1, k, v->Comment);
      MVGrid.SetCell(2, k, FloatToText(v->MaxMoveUp));
      MVGrid.SetCell(3, k, FloatToText(v->MaxMoveDown));
      MVGrid.SetCell(4, k, FloatToText(v->MinMove));
    }
    MVGrid.SetCell(5, k, FloatToText(tune.T[i]));
  }
  const std::int32_t cvn = std::clamp(tune.CVN, 0, kTuneCapacity);
  // "Tpег": a Latin T and p, then Cyrillic letters.
  SetUpGrid(CVGrid, cvn + 1,
            {"Название", "Комментарий", "KI", "KK", "Tp\xD0\xB5\xD0\xB3", "Штраф", "Контур управления"},
            {117, 285, 55, 55, 52, 62, 234});
  for (std::int32_t k = 1; k <= cvn; ++k) {
    const std::int32_t j = tune.CVI[k];
    if (j < 1 || j > tune.VVN) continue;
    const TVar *v = VarAtOrNull(proc, tune.VVID[j]);
    CVGrid.SetTag(0, k, j);
    CVGrid.SetTag(1, k, v ? v->Order : -1);
    FillCVRow(tune, k, j, true);
  }
}

void TuneDynamics::FillCVRow(TTune &tune, int row, std::int32_t j, bool withLoop) {
  TProc &proc = ProcOf(tune);
  const TVar *v = VarAtOrNull(proc, tune.VVID[j]);
  CVGrid.SetCell(0, row, v ? v->Name : std::string());
  CVGrid.SetCell(1, row, v ? v->Comment : std::string());
  CVGrid.SetCell(2, row, FloatToText(tune.K0[j]));
  CVGrid.SetCell(3, row, FloatToText(tune.KK[j]));
  CVGrid.SetCell(4, row, FloatToText(tune.SettleTime[j]));
  CVGrid.SetCell(5, row, v ? FloatToText(v->Penalty) : std::string());
  // Without withLoop, column 6 keeps what it showed; SpreadSpeedFactor relies on this when it
  // refreshes rows.
  if (!withLoop || !v) return;
  const std::int32_t loops = std::clamp(tune.LoopN, 0, kTuneCapacity);
  for (std::int32_t l = 1; l <= loops; ++l) {
    const TControlLoop &loop = tune.Loops[l];
    // A loop belongs to this CV when its CV index equals the output's variable index. With several
    // matches, the last one's text stays in column 6.
    if (loop.CVIndex != tune.VVID[j]) continue;
    const TVar *mv = VarAtOrNull(proc, loop.MVIndex);
    CVGrid.SetCell(6, row,
                   (mv ? mv->Name : std::string()) + " (K1=" + ToText(loop.Kp) + ", K0=" + ToText(loop.Ki) +
                       ", K2=" + ToText(loop.Kd) + ")");
  }
}

std::int32_t TuneDynamics::CVRowOutput(TTune &tune, int row) const {
  // Returns 0 when the grid shows another tune, the row is the header or beyond the grid, the tag
  // is out of range, or the position now holds a variable of another Order.
  if (GridTune_ != &tune || row < 1 || row >= CVGrid.RowCount()) return 0;
  const auto j = static_cast<std::int32_t>(CVGrid.Tag(0, row));
  if (j < 1 || j > tune.VVN) return 0;
  const TVar *v = VarAtOrNull(ProcOf(tune), tune.VVID[j]);
  return v && v->Order == CVGrid.Tag(1, row) ? j : 0;
}

void TuneDynamics::ApplyMV() {
  TTune *tune = TuneRef::Current(S).Resolve();
  // Nothing is stored unless the current tune is the one the grid was filled from.
  if (!tune || tune != GridTune_) return;
  TProc &proc = ProcOf(*tune);
  struct Row {
    TVar *Var;
    std::int32_t Input;
    std::string Name, Comment, Den;
    double Up, Down, Min, T;
  };
  // Every row is read and checked before anything is stored.
  std::vector<Row> rows;
  for (int k = 1; k < MVGrid.RowCount(); ++k) {
    const auto i = static_cast<std::int32_t>(MVGrid.Tag(0, k));
    if (i < 1 || i > tune->HVN) continue;
    TVar *v = VarAtOrNull(proc, tune->HVID[i]);
    // A row whose input now holds another variable is skipped rather than stored onto the wrong
    // one.
    if (!v || v->Order != MVGrid.Tag(1, k)) continue;
    Row r{v, i, VarPageName(MVGrid.Cell(0, k)), CutUtf8(MVGrid.Cell(1, k), kTextMax), {}, 0, 0, 0, 0};
    r.Up = TypedFloat(MVGrid.Cell(2, k));
    r.Down = TypedFloat(MVGrid.Cell(3, k));
    r.Min = TypedFloat(MVGrid.Cell(4, k));
    r.T = TypedFloat(MVGrid.Cell(5, k));
    r.Den = LagDenominator(MVGrid.Cell(5, k), r.T);
    rows.push_back(std::move(r));
  }
  // A lag the model cannot step (T = -1 step divides by zero) is refused before anything is stored,
  // at the period the application's next run steps with.
  {
    const TApp *app = proc.App();
    // The braces bound the sample-period scope to this check; without an application the current
    // SamplePeriod() is used.
    SamplePeriodScope period(app ? app->TimeStep : SamplePeriod());
    for (const Row &r : rows)
      if (const std::string fault = TransferFunctionFault("1", r.Den, 1, 0); !fault.empty())
        throw Error(fault + " (постоянная времени T переменной " + r.Var->Name + ")");
  }
  // Changed names pass the variable page's rule, also against the other rows' new names.
  for (const Row &r : rows) {
    if (r.Name == r.Var->Name) continue;
    std::vector<std::string> others;
    for (const Row &o : rows)
      if (o.Var != r.Var) others.push_back(o.Name);
    // A refusal stops here with nothing stored. The other rows' new names go to the rule, so a
    // clash among the renamed rows is checked too.
    if (!VarNameAllowed(proc, tune->HVID[r.Input], r.Name, S.Boxes, others)) return;
  }
  for (Row &r : rows) {
    r.Var->SetName(r.Name);
    r.Var->SetComment(r.Comment);
    r.Var->SetMaxMoveUp(r.Up);
    r.Var->SetMaxMoveDown(r.Down);
    r.Var->SetMinMove(r.Min);
    tune->T[r.Input] = r.T;
    // The input's transfer element is created on first use. It is then reset to numerator "1" over
    // the new denominator, with gain 1, no delay, both orders set to the variable's Order, and
    // prepared again.
    if (!tune->MVTF[r.Input]) tune->CreateInputElements(r.Input);
    TETF &e = *tune->MVTF[r.Input];
    e.denum = r.Den;
    e.num = "1";
    e.inputOrder = e.OutputOrder = r.Var->Order;
    e.timeDelay = 0;
    e.k = 1;
    e.Prepare();
  }
  if (TApp *app = proc.App()) app->PrepareNeeded = true;
}

bool TuneDynamics::OpenK(int row, FormKState &state) {
  const TuneRef ref = TuneRef::Current(S);
  TTune *tune = ref.Resolve();
  // Returns false with no tune, no CVs, or a row that is not a live CV row. CVRowOutput returning
  // nonzero means the variable found below exists.
  if (!tune || tune->CVN <= 0) return false;
  const std::int32_t j = CVRowOutput(*tune, row);
  if (j == 0) return false;
  const TVar &v = *VarAtOrNull(ProcOf(*tune), tune->VVID[j]);
  // The tune reference, row, output and Order are kept so ApplyK can recheck them after the dialog
  // closes.
  state = {ref,
           row,
           j,
           v.Order,
           "Настройки динамики " + v.Name,
           FloatToText(tune->K0[j]),
           FloatToText(tune->KK[j]),
           FloatToText(v.Penalty),
           tune->IRegulatorOn};
  return true;
}

void TuneDynamics::ApplyK(const FormKState &state) {
  // The dialog is modal, but timers ran beneath it.
  TTune *tune = state.Tune.Resolve();
  if (!tune) return;
  const std::int32_t j = state.Output;
  if (j < 1 || j > tune->VVN) return;
  TProc &proc = ProcOf(*tune);
  TVar *v = VarAtOrNull(proc, tune->VVID[j]);
  // The output and the variable's Order are checked again because the tune may have changed while
  // the dialog was open.
  if (!v || v->Order != state.VarOrder) return;
  const double penalty = TypedFloat(state.Penalty);
  const double ki = TypedFloat(state.KI);
  // KK is clamped to [-10, 10], so a typed 12 is stored as 10, and the row shows the clamped
  // value.
  const double x = std::clamp(TypedFloat(state.KK), -10.0, 10.0);
  // This is taken before anything changes, so it reflects the grid as the dialog found it.
  const bool shown = CVRowOutput(*tune, state.Row) == j;
  v->Penalty = penalty;
  tune->K0[j] = ki;
  tune->IRegulatorOn = state.IRegulator;
  tune->KK[j] = x;
  SpreadSpeedFactor(*tune, j, x);
  // The spread rewrites the rows formatted; the dialog's own row shows its texts as typed.
  if (shown) {
    CVGrid.SetCell(5, state.Row, state.Penalty);
    CVGrid.SetCell(2, state.Row, state.KI);
    CVGrid.SetCell(3, state.Row, FloatToText(x));
  }
  // A zero KK leaves CorrectorOn as it was; any other value switches the corrector on.
  if (!IsNegligible(x)) tune->CorrectorOn = true;
  // Every CV the speed factor reached, and one set to 0, shows the settling time of its new KK.
  tune->UpdateDynamics();
  if (GridTune_ == tune)
    for (int row = 1; row < CVGrid.RowCount(); ++row)
      if (const std::int32_t k = CVRowOutput(*tune, row))
        CVGrid.SetCell(4, row, FloatToText(tune->SettleTime[k]));
  if (TApp *app = proc.App()) app->PrepareNeeded = true;
}

void TuneDynamics::SpreadSpeedFactor(TTune &tune, std::int32_t output, double x) {
  const std::int32_t hvn = tune.HVN, vvn = tune.VVN;
  std::vector<bool> inputs(static_cast<std::size_t>(hvn) + 1), outputs(static_cast<std::size_t>(vvn) + 1);
  for (std::int32_t i = 1; i <= hvn; ++i)
    inputs[static_cast<std::size_t>(i)] = tune.Ctrl(i, output) != 0;
  for (std::int32_t i = 1; i <= hvn; ++i) {
    if (!inputs[static_cast<std::size_t>(i)]) continue;
    for (std::int32_t j = 1; j <= vvn; ++j)
      if (tune.Ctrl(i, j) != 0) outputs[static_cast<std::size_t>(j)] = true;
  }
  // Only outputs that are CVs get x. Example: input 2 drives outputs 1 and 3, and input 5 drives
  // outputs 3 and 4; spreading from output 1 reaches 1 and 3 but not 4. An output with no linked
  // input reaches nothing, not even itself.
  for (std::int32_t k = 1; k <= tune.CVN; ++k) {
    const std::int32_t j = tune.CVI[k];
    if (j >= 1 && j <= vvn && outputs[static_cast<std::size_t>(j)]) tune.KK[j] = x;
  }
  if (GridTune_ != &tune) return;
  // Rows are refilled without the loop column, which the speed factor does not change.
  for (int row = 1; row < CVGrid.RowCount(); ++row)
    if (const std::int32_t j = CVRowOutput(tune, row)) FillCVRow(tune, row, j, false);
}

} // namespace zr::ui
