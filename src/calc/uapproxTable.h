#pragma once
// The identification table: a table of measurements turned into a regression, correlations and an
// ARX model with its continuous transfer function, each reported line by line; and the same
// computations as free routines on arrays. Computations return false, changing no result, when the
// system of equations is singular.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calc/uMatrix.h"
#include "model/sortgrid.h"
#include "model/uPrint.h"
#include "model/znConvert.h"

namespace zr {

inline constexpr std::int32_t kApproxColumns = 100;
inline constexpr std::int32_t kArxRows = 500;
inline constexpr std::int32_t kApproxGroups = 5;
// Background colours (0xBBGGRR) of the table cells.
inline constexpr std::uint32_t kCellWhite = 0xFFFFFF;
inline constexpr std::uint32_t kCellFixed = 0xD0D0D0;
inline constexpr std::uint32_t kCellHeader = 0xFFB0B0;
inline constexpr std::array<std::uint32_t, kApproxGroups + 1> kGroupColours = {0,        0xBCFFFF, 0xE0FFE0,
                                                                               0xEBECFF, 0xB4E5FF, 0xFFE6DC};

class TApproxTable {
public:
  TApproxTable();

  std::string FileName;
  bool Loaded = false;
  std::int32_t HeaderRow = -1;
  std::int32_t DataRow = -1;
  std::uint8_t ClickMode = 0;    // 0 nothing, 1 header row, 2 first data row, 3 add or remove a column
  std::uint8_t CurrentGroup = 0; // 1 inputs, 2 output
  std::array<std::int32_t, kApproxGroups + 1> GroupLimit{};
  std::array<std::int32_t, kApproxGroups + 1> GroupCount{};
  std::array<std::int32_t, kApproxColumns + 1> Columns{};
  std::array<std::uint8_t, kApproxColumns + 1> ColumnGroup{};
  std::int32_t ColumnCount = 0;
  std::int32_t InputCount = 0;
  StrVector Names;
  std::int32_t RowCount = 0;
  // InputCorr(i, j) and OutputCorr[i], 1-based.
  std::unique_ptr<um::matrica> InputCorr;
  std::array<double, kApproxColumns + 1> OutputCorr{};
  std::array<double, 103> Coefficients{}; // [102]: the mean error in percent
  bool WithFreeTerm = true;
  double FreeTerm = 0;
  std::int32_t OrderX = 0, OrderY = 0;
  std::int32_t RegressorCount = 0;
  double SampleTime = 1;
  NumVector ArxNum, ArxDen, TfNum, TfDen;

  // Empties the attached grids and the memo, drops every attachment and restores the defaults.
  void Reset();
  void AttachGrid(StringTable *grid) { Grid_ = grid; }
  void AttachCorrGrid(StringTable *grid) { CorrGrid_ = grid; }
  // The memo: a line sink and the way to empty it.
  void AttachMemo(TWriteln line, std::function<void()> clear);
  // Called whenever the table grid should be drawn again.
  void SetRepaint(std::function<void()> repaint) { Repaint_ = std::move(repaint); }
  StringTable *Grid() const { return Grid_; }
  StringTable *CorrGrid() const { return CorrGrid_; }

  void LoadFile(const std::string &name);
  std::int32_t PositionOf(std::int32_t column) const;
  std::int32_t GroupOf(std::int32_t column) const;
  void RemoveColumn(std::int32_t position);
  void ToggleColumn(std::int32_t column);
  void ClearSelection();
  void TableClick(std::int32_t column, std::int32_t row);
  std::uint32_t TableCellColour(std::int32_t column, std::int32_t row) const;
  std::uint32_t CorrCellColour(std::int32_t column, std::int32_t row) const;

  void PrepareNames();
  bool Correlations();
  bool Regression();
  bool Arx(std::int32_t m, std::int32_t n, bool withOffset, double sampleTime);
  void ArxReport();
  std::vector<std::string> DifferenceEquationText() const;
  std::vector<std::string> TransferFunctionText() const;
  bool RecomputeTransferFunction();
  // The first data row as the computations take it.
  std::int32_t FirstDataRow() const;

private:
  void Print(const std::string &line) const;
  void DoRepaint() const;
  double Cell(std::int32_t column, std::int32_t row) const;
  void PrepareRows();

  StringTable *Grid_ = nullptr;
  StringTable *CorrGrid_ = nullptr;
  TWriteln MemoLine_;
  std::function<void()> MemoClear_;
  std::function<void()> Repaint_;
  bool ArxWithOffset_ = false;
  std::array<double, kApproxColumns + 1> ArxSolution_{}; // a1..an, b0..bm, y0
};

// Returns its argument unchanged.
std::uint8_t SameByte(std::uint8_t b);

// |y - f| / y for |y| above 1e-7 (negative for a negative y); otherwise 0 or 1 as f is within 1e-7.
double RelErr(double y, double f);
// Rows written as fixed texts joined by three blanks; the equal pairs (1-based) go to `pairs`.
bool HasEqualRows(const um::matrica &m, std::vector<std::pair<std::int32_t, std::int32_t>> *pairs = nullptr);

// X holds `rows` rows of kApproxColumns values each, of which the first n are used.
bool Regress(std::span<const double> X, std::span<const double> y, std::int32_t rows, std::int32_t n,
             std::array<double, kApproxColumns + 1> &coefficients, double &meanError);
bool RegressWithFreeTerm(std::span<const double> X, std::span<const double> y, std::int32_t rows,
                         std::int32_t n, std::array<double, kApproxColumns + 1> &coefficients,
                         double &freeTerm, double &meanError);
void CorrelationMatrix(std::span<const double> X, std::span<const double> y, std::int32_t rows,
                       std::int32_t n, um::matrica &R, um::vector &ry);
// The ARX without offset on two sample arrays (at most 500 rows); coefficients a1..an, b0..bm.
bool ArxFromArrays(std::span<const double> x, std::span<const double> y, std::int32_t m, std::int32_t n,
                   std::int32_t count, std::array<double, kApproxColumns + 1> &coefficients,
                   NumVector &numerator, NumVector &denominator, double &meanError);
// The continuous transfer function of a discrete model (the inverse of ContinuousToDiscrete); false
// when no normaliser exists.
bool DiscreteToContinuous(std::int32_t m, std::int32_t n, const NumVector &num, const NumVector &den,
                          NumVector &cnum, NumVector &cden, double t);
// The same with the normaliser r[k+1]; false for a k outside 0..n or a negligible r[k+1].
bool DiscreteToContinuousAt(std::int32_t m, std::int32_t n, std::int32_t k, const NumVector &num,
                            const NumVector &den, NumVector &cnum, double t, NumVector &cden);

} // namespace zr
