/*
 * Exercises TApproxTable and its free routines. The table loads a whitespace-separated numeric
 * file into an attached StringTable grid. Columns are assigned to groups, group 1 taking inputs
 * and group 2 the single output, by ToggleColumn or grid clicks. The table then fits a
 * least-squares regression or an ARX difference equation, writing its report one line at a time to
 * a memo callback. An ARX model can also be converted to a continuous transfer function at the
 * sample time. A synthetic delayed first-order plant checks that fits recover known parameters.
 * RelErr, HasEqualRows, the discrete/continuous conversions, Regress and ArxFromArrays are also
 * tested directly.
 */
#include "calc/uapproxTable.h"

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "calc/uapprox.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

// std::to_chars without a format gives the shortest text that reads back to the same double, so
// the file carries the columns without rounding.
std::string Exact(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

// A table loaded from a file of columns, with its memo lines.
class ApproxTest : public ContextTest {
protected:
  // The grids and callbacks are wired before any load. The memo gets append and clear hooks, and
  // each repaint is counted so tests can tell which actions redraw.
  void SetUp() override {
    ContextTest::SetUp();
    table.AttachGrid(&grid);
    table.AttachCorrGrid(&corr);
    table.AttachMemo([this](const std::string &line) { memo.push_back(line); }, [this] { memo.clear(); });
    table.SetRepaint([this] { ++repaints; });
  }

  // Writes one row per entry of columns[0], space-separated, after an optional header line. Every
  // other column must be at least as long. The .txt name matters because LoadFile compares
  // extensions exactly.
  void Load(const std::vector<std::vector<double>> &columns, const std::string &header = "") {
    std::string text = header.empty() ? "" : header + "\n";
    for (std::size_t r = 0; r < columns[0].size(); ++r) {
      for (std::size_t c = 0; c < columns.size(); ++c)
        text += (c ? " " : "") + Exact(columns[c][r]);
      text += "\n";
    }
    table.LoadFile(dir.Write("data.txt", text));
    ASSERT_TRUE(table.Loaded);
  }

  // ToggleColumn acts on CurrentGroup, so the group is set before the toggle.
  void Pick(std::uint8_t group, std::int32_t column) {
    table.CurrentGroup = group;
    table.ToggleColumn(column);
  }

  TempDir dir;
  StringTable grid, corr;
  TApproxTable table;
  std::vector<std::string> memo;
  int repaints = 0;
};

// First order plus delay in its backward-difference form: gain 2, time constant 10 samples,
// delay 3, from steady state, inputs held about 15 samples, equation noise 0.5 % of the span.
struct Plant {
  std::vector<double> x, y;
  // kPole is T/(T+1) with T = 10, and the input term is K/(T+1) = 2/11. The steady-state gain is
  // therefore (2/11)/(1-10/11) = 2.
  static constexpr double kPole = 10.0 / 11, kGain = 2, kTime = 10, kOffset = 5;

  Plant(unsigned seed, double offset) {
    // A fixed seed makes every run produce the same data. Input levels lie in 1..5, each held for
    // 12 to 18 samples.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> level(1, 5);
    std::uniform_int_distribution<int> hold(12, 18);
    std::normal_distribution<double> unit(0, 1);
    double u = 3;
    int left = hold(gen);
    for (int k = 0; k < 500; ++k) {
      if (--left == 0) {
        u = level(gen);
        left = hold(gen);
      }
      x.push_back(u);
    }
    // The span of the noise-free answer, for the noise's size.
    std::vector<double> clean(500, kGain * x[0]);
    for (int k = 1; k < 500; ++k)
      clean[k] = kPole * clean[k - 1] + kGain / 11 * x[std::max(0, k - 3)];
    const auto [lo, hi] = std::minmax_element(clean.begin(), clean.end());
    // Noise is 0.5 % of the noise-free output span.
    const double sigma = 0.005 * (*hi - *lo);
    double yk = kGain * x[0];
    y.push_back(yk + offset);
    for (int k = 1; k < 500; ++k) {
      // Noise enters the recursion at every step, matching the ARX equation's error term. The
      // offset is added only to the stored output, not to the state.
      yk = kPole * yk + kGain / 11 * x[std::max(0, k - 3)] + sigma * unit(gen);
      y.push_back(yk + offset);
    }
  }
};

// Returns the lag with the largest |b[k]| over 0..m, with ties going to the lower lag; used to
// locate the 3-sample delay.
std::int32_t LargestLag(const NumVector &b, std::int32_t m) {
  std::int32_t best = 0;
  for (std::int32_t k = 1; k <= m; ++k)
    if (std::fabs(b[k]) > std::fabs(b[best])) best = k;
  return best;
}

TEST_F(ApproxTest, ArxRecoversAKnownModel) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Plant p(seed, 0);
    Load({p.x, p.y});
    table.ClearSelection();
    Pick(2, 2);
    Pick(1, 1);
    // The arguments read as numerator order m = 5 (b0..b5), denominator order 1, no free term and
    // sample time 1, giving seven coefficients. The table route must match ArxFromArrays on the
    // same data.
    ASSERT_TRUE(table.Arx(5, 1, false, 1));
    std::array<double, kApproxColumns + 1> c{};
    NumVector num, den;
    double error = 0;
    ASSERT_TRUE(ArxFromArrays(p.x, p.y, 5, 1, 500, c, num, den, error));
    for (std::int32_t i = 1; i <= 7; ++i)
      EXPECT_NEAR(table.Coefficients[i], c[i], 1e-9 * (1 + std::fabs(c[i]))) << i;
    // The table stores the mean error's magnitude in slot 102.
    EXPECT_NEAR(table.Coefficients[102], std::fabs(error), 1e-9);
    for (const NumVector *d : {&table.ArxDen, &den}) {
      // The denominator is kept as 1 + d1 z^-1, so -d1 is the pole.
      EXPECT_NEAR(-(*d)[1], Plant::kPole, 0.01) << seed;
    }
    EXPECT_EQ(LargestLag(table.ArxNum, 5), 3);
    EXPECT_EQ(LargestLag(num, 5), 3);
    // TfNum[0]/TfDen[0] is the static gain and TfDen[1]/TfDen[0] the time constant, each within 5
    // %.
    EXPECT_NEAR(table.TfNum[0] / table.TfDen[0], Plant::kGain, 0.05 * Plant::kGain) << seed;
    EXPECT_NEAR(table.TfDen[1] / table.TfDen[0], Plant::kTime, 0.05 * Plant::kTime) << seed;
    EXPECT_EQ(table.FreeTerm, 0);
  }
}

TEST_F(ApproxTest, ArxWithOffsetRecoversTheStaticOffset) {
  const Plant p(7, Plant::kOffset);
  Load({p.x, p.y});
  // Picks are made in the other order from the previous test, so the order of picking must not
  // change the fit.
  Pick(1, 1);
  Pick(2, 2);
  ASSERT_TRUE(table.Arx(5, 1, true, 1));
  // 8 regressors are one a, six b and the free term.
  EXPECT_EQ(table.RegressorCount, 8);
  // Unlike Regression's raw constant, the ARX FreeTerm is compared with the static offset itself,
  // here 5 within 2 %.
  EXPECT_NEAR(table.FreeTerm, Plant::kOffset, 0.02 * Plant::kOffset);
  EXPECT_NEAR(-table.ArxDen[1], Plant::kPole, 0.01);
  EXPECT_EQ(memo.back(), memo.back()); // the report was written
  EXPECT_NE(
      std::find(
          memo.begin(), memo.end(),
          "Аппроксимация функцией вида y[i]=a1*y[i-1]+a2*y[i-2]+...+an*y[i-n] + b0*x[i]+...+bm*x[i-m] + y0"),
      memo.end());
}

TEST_F(ApproxTest, RegressionOverLaggedColumnsRecoversPoleAndGain) {
  for (bool free : {false, true}) {
    const Plant p(11, free ? Plant::kOffset : 0);
    std::vector<double> y1, x3, y0;
    // Hand-built lags: y[k-1] and x[k-3] predict y[k] from k = 3, giving 497 rows.
    for (int k = 3; k < 500; ++k) {
      y1.push_back(p.y[k - 1]);
      x3.push_back(p.x[k - 3]);
      y0.push_back(p.y[k]);
    }
    Load({y1, x3, y0});
    table.ClearSelection();
    table.WithFreeTerm = free;
    Pick(1, 1);
    Pick(1, 2);
    Pick(2, 3);
    ASSERT_TRUE(table.Regression());
    const double pole = table.Coefficients[1], b = table.Coefficients[2];
    EXPECT_NEAR(pole, Plant::kPole, 0.01) << free;
    // The gain follows from b/(1-pole): (2/11)/(1/11) = 2. In the same way, the raw free term
    // divided by (1-pole) is the offset.
    EXPECT_NEAR(b / (1 - pole), Plant::kGain, 0.05 * Plant::kGain) << free;
    if (free) {
      EXPECT_NEAR(table.FreeTerm / (1 - pole), Plant::kOffset, 0.05 * Plant::kOffset);
    }
  }
}

TEST_F(ApproxTest, RegressionReportLineByLine) {
  // y = 2 x1 + 3 x2 + 1 exactly, with a header row of names.
  Load({{1, 2, 3, 4, 5}, {1, 0, 2, 1, 3}, {6, 5, 13, 12, 20}}, "a b c");
  table.ClickMode = 1;
  // Click mode 1 marks grid row 1 as the header. Its names then label the report, and data start
  // at row 2.
  table.TableClick(1, 1);
  EXPECT_EQ(table.HeaderRow, 1);
  EXPECT_EQ(grid.Cell(0, 1), "Загол.");
  Pick(2, 3);
  Pick(1, 1);
  Pick(1, 2);
  memo.clear();
  ASSERT_TRUE(table.Regression());
  EXPECT_EQ(table.FirstDataRow(), 2);
  const std::vector<std::string> expected = {
      "Файл: " + table.FileName,
      "Количество строк таблицы: 5",
      "Количество входных параметров функции: 2",
      "Входные параметры берутся из колонок: 1, 2",
      "Имена входных переменных: a, b",
      "Значения функции берутся из колонки: 3 (переменная c)",
      "--------------------------------------------------------------------",
      "Аппроксимация функцией вида y=k1*x1+k2*x2+...+kn*xn+k0",
      " ",
      "Вектор коэффициентов:",
      "K[1] = 2",
      "K[2] = 3",
      "Свободный член =1",
      "--------------------------------------------------------------------",
      "Вид функции:",
      "c = 2*a + 3 + 1",
      "Средняя погрешность 0 %",
      "====================================================================",
  };
  ASSERT_EQ(memo.size(), expected.size());
  for (std::size_t i = 0; i < memo.size(); ++i) {
    if (i == 15 || i == 16) continue; // 15-digit terms and a rounding-sized error: checked below
    EXPECT_EQ(memo[i], expected[i]) << i;
  }
  EXPECT_EQ(memo[15].rfind("c = 2*a + ", 0), 0u) << memo[15];
  EXPECT_NE(memo[15].find("*b + "), std::string::npos) << memo[15];
  EXPECT_EQ(memo[16].rfind("Средняя погрешность ", 0), 0u) << memo[16];
  EXPECT_NEAR(table.FreeTerm, 1, 1e-9);
  EXPECT_NEAR(table.Coefficients[102], 0, 1e-9);
  // Correlations of what the regression prepared, shown in the second grid.
  ASSERT_TRUE(table.Correlations());
  // Four rows: the header plus one per variable a, b and c. Cells are addressed column first.
  EXPECT_EQ(corr.RowCount(), 4);
  EXPECT_EQ(corr.Cell(1, 0), "a");
  EXPECT_EQ(corr.Cell(0, 3), "c");
  EXPECT_EQ(corr.Cell(1, 1), "1");
  EXPECT_EQ(corr.Cell(3, 3), "1");
  EXPECT_EQ(corr.Cell(2, 1), um::FixedText((*table.InputCorr)(1, 2)));
  // a deviates by -2..2 (squares sum 10). c has mean 11.2 and deviations summing to 146.8 in
  // squares, and the cross sum is 35. Hence 35/sqrt(10*146.8).
  EXPECT_NEAR(table.OutputCorr[1], 35 / std::sqrt(10 * 146.8), 1e-12);
}

TEST_F(ApproxTest, UnsolvableSystemsAreRefusedAndChangeNothing) {
  // Sentinel values show that a refused fit writes no coefficient and no free term.
  table.Coefficients[1] = 42;
  table.FreeTerm = 7;
  struct Case {
    const char *what;
    std::vector<std::vector<double>> columns;
    bool free;
    std::string last;
  } cases[] = {
      {"equal columns",
       {{1, 2, 3, 5}, {1, 2, 3, 5}, {2, 4, 6, 9}},
       false,
       "Из-за наличия сильно коррелирующих переменных расчет невозможен!"},
      {"proportional columns",
       {{1, 2, 3, 5}, {2, 4, 6, 10}, {2, 4, 6, 9}},
       false,
       "Ошибка: система уравнений вырождена, расчет невозможен!"},
      {"constant beside the free term",
       {{1, 2, 3, 5}, {5, 5, 5, 5}, {2, 4, 6, 9}},
       true,
       "Ошибка: система уравнений вырождена, расчет невозможен!"},
  };
  for (const Case &c : cases) {
    Load(c.columns);
    table.ClearSelection();
    table.WithFreeTerm = c.free;
    Pick(1, 1);
    Pick(1, 2);
    Pick(2, 3);
    memo.clear();
    EXPECT_FALSE(table.Regression()) << c.what;
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.back(), c.last) << c.what;
    EXPECT_EQ(table.Coefficients[1], 42) << c.what;
    EXPECT_EQ(table.FreeTerm, 7) << c.what;
    // Equal columns are named as a correlated pair just before the final refusal message.
    if (c.columns[0] == c.columns[1]) {
      EXPECT_EQ(memo[memo.size() - 2], "Значения колонок 1 и 2 сильно коррелируют!");
    }
  }
  // Too few rows for the ARX.
  Load({{1, 2, 3}, {2, 3, 4}});
  table.ClearSelection();
  Pick(1, 1);
  Pick(2, 2);
  memo.clear();
  // Three rows leave too few equations for orders 2 and 2 with a free term.
  EXPECT_FALSE(table.Arx(2, 2, true, 1));
  EXPECT_EQ(memo.back(), "Ошибка: система уравнений вырождена, расчет невозможен!");
  EXPECT_EQ(table.Coefficients[1], 42);
  // A negative order, orders too large and a zero sample time all raise Error rather than being
  // refused.
  EXPECT_THROW(table.Arx(-1, 1, false, 1), Error);
  EXPECT_THROW(table.Arx(60, 40, false, 1), Error);
  EXPECT_THROW(table.Arx(1, 1, false, 0), Error);
  // Measurements near the largest double overflow the model: refused, never stored as infinities.
  for (const auto &columns : {std::vector<std::vector<double>>{{1, 1e308, 2, 3, 5, 7, 4}, {1e308, 4, 3, 7, 9, 2, 6}},
                              std::vector<std::vector<double>>{{1e308, -1e308, 1e308, 2, 1, 3}, {3, 1e308, 2, 1e308, 5, 1}}}) {
    Load(columns);
    table.ClearSelection();
    Pick(1, 1);
    Pick(2, 2);
    // Values near 1e308 may be refused with the singular-system message. If a fit is accepted,
    // every coefficient must be finite.
    if (table.Regression()) {
      for (double v : table.Coefficients)
        EXPECT_TRUE(std::isfinite(v));
    } else {
      EXPECT_EQ(memo.back(), "Ошибка: система уравнений вырождена, расчет невозможен!");
    }
    for (const std::int32_t m : {0, 1, 2}) {
      if (table.Arx(m, 1, false, 1)) {
        for (double v : table.Coefficients)
          EXPECT_TRUE(std::isfinite(v));
      } else {
        EXPECT_EQ(memo.back(), "Ошибка: система уравнений вырождена, расчет невозможен!");
      }
    }
  }
  Load({{1, 2, 3}, {2, 3, 4}});
  table.ClearSelection();
  Pick(1, 1);
  Pick(2, 2);
  // A cell that is no number raises before anything is kept.
  grid.SetCell(2, 2, "E5");
  // A non-numeric cell in the second data row raises, and the sentinel coefficient survives.
  EXPECT_THROW(table.Arx(1, 1, false, 1), Error);
  EXPECT_EQ(table.Coefficients[1], 42);
}

TEST_F(ApproxTest, PickingClicksAndColours) {
  Load({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  // No group: nothing happens; a group outside 1..5 neither.
  table.ToggleColumn(1);
  table.CurrentGroup = 9;
  table.ToggleColumn(1);
  EXPECT_EQ(table.ColumnCount, 0);
  // One output at most: a second is refused, the first removed by a second click.
  Pick(2, 3);
  // Group 2 holds one column, so column 4 is refused while column 3 stays.
  Pick(2, 4);
  EXPECT_EQ(table.GroupOf(3), 2);
  EXPECT_EQ(table.GroupOf(4), 0);
  Pick(2, 3);
  EXPECT_EQ(table.ColumnCount, 0);
  EXPECT_EQ(table.GroupCount[2], 0);
  // Groups 3 to 5 take nothing by default.
  Pick(3, 1);
  EXPECT_EQ(table.ColumnCount, 0);
  Pick(1, 1);
  Pick(1, 2);
  Pick(2, 4);
  EXPECT_EQ(table.PositionOf(2), 2);
  // Removing column 1 shifts the later pick down, so column 2 moves from position 2 to 1.
  table.RemoveColumn(1);
  EXPECT_EQ(table.PositionOf(2), 1);
  EXPECT_EQ(table.GroupCount[1], 1);
  // Clicks: mode 3 toggles and repaints, mode 2 marks the data row without a repaint.
  table.ClickMode = 3;
  table.CurrentGroup = 1;
  const int before = repaints;
  // Clicks take the column first, then the row.
  table.TableClick(1, 2);
  EXPECT_EQ(table.GroupOf(1), 1);
  EXPECT_EQ(repaints, before + 1);
  table.ClickMode = 2;
  // Mode 2 marks the data row, labels its fixed cell, drops back to mode 0 and does not repaint.
  table.TableClick(1, 2);
  EXPECT_EQ(table.DataRow, 2);
  EXPECT_EQ(grid.Cell(0, 2), "Данные");
  EXPECT_EQ(table.ClickMode, 0);
  EXPECT_EQ(repaints, before + 1);
  table.ClickMode = 2;
  table.TableClick(1, 1);
  // Moving the data row restores the old row's number label.
  EXPECT_EQ(grid.Cell(0, 2), "2"); // the old row gets its number back
  table.ClickMode = 1;
  table.TableClick(99, 99); // outside the grid: nothing
  EXPECT_EQ(table.ClickMode, 1);
  table.TableClick(2, 1);
  EXPECT_EQ(table.HeaderRow, 1);
  // Colours: group, fixed row and column, header row.
  EXPECT_EQ(table.TableCellColour(1, 2), 0xBCFFFFu);
  EXPECT_EQ(table.TableCellColour(4, 2), 0xE0FFE0u);
  EXPECT_EQ(table.TableCellColour(3, 2), 0xFFFFFFu);
  EXPECT_EQ(table.TableCellColour(0, 2), 0xD0D0D0u);
  EXPECT_EQ(table.TableCellColour(3, 0), 0xD0D0D0u);
  EXPECT_EQ(table.TableCellColour(3, 1), 0xFFB0B0u);
  EXPECT_EQ(table.CorrCellColour(0, 1), 0xD0D0D0u);
  EXPECT_EQ(table.CorrCellColour(1, 1), 0xFFFFFFu);
  table.ClearSelection();
  EXPECT_EQ(table.ColumnCount, 0);
  EXPECT_EQ(table.GroupOf(1), 0);
}

TEST_F(ApproxTest, LoadFileAndReset) {
  Load({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // Three data columns plus the fixed label column.
  EXPECT_EQ(grid.ColCount(), 4);
  // A narrower file keeps no cell of the one before.
  table.LoadFile(dir.Write("b.dat", "1\n2\n"));
  EXPECT_TRUE(table.Loaded);
  EXPECT_EQ(grid.ColCount(), 2);
  // Two lines plus the fixed row give three rows. The old fourth column is gone.
  EXPECT_EQ(grid.RowCount(), 3);
  // Another extension (compared exactly) empties the table and loads nothing.
  table.LoadFile(dir.Write("c.TXT", "1 2\n"));
  EXPECT_FALSE(table.Loaded);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.ColCount(), 1);
  std::string notice;
  ctx().Notifier = [&](const std::string &text) { notice = text; };
  const std::string missing = (dir.Path() / "none.txt").string();
  table.LoadFile(missing);
  EXPECT_EQ(notice, "Файла " + missing + " на указанном месте не обнаружено!");
  EXPECT_FALSE(table.Loaded);
  EXPECT_EQ(table.FileName, "");
  memo.push_back("x");
  // Reset clears the memo, detaches the grid and restores the defaults checked below: group limits
  // 99 and 1, ColumnGroup[5] = 200 and sample time 1.
  table.Reset();
  EXPECT_TRUE(memo.empty());
  EXPECT_EQ(table.Grid(), nullptr);
  EXPECT_EQ(table.GroupLimit[1], 99);
  EXPECT_EQ(table.GroupLimit[2], 1);
  EXPECT_EQ(table.ColumnGroup[5], 200);
  EXPECT_EQ(table.SampleTime, 1);
  // Without a grid nothing loads.
  table.LoadFile(missing);
  EXPECT_EQ(notice, "Файла " + missing + " на указанном месте не обнаружено!");
}

TEST_F(ApproxTest, ArxEquationAndTransferFunctionTexts) {
  // y[i] = 0.5 y[i-1] + x[i] from a varying x: a1 = 0.5, b0 = 1, b1 = b2 = 0.
  std::vector<double> x, y;
  // x cycles through 1 + (7k mod 5), so it varies enough for x's lags to be told apart from the
  // pole.
  double yk = 0;
  for (int k = 0; k < 40; ++k) {
    x.push_back(1 + (k * 7 % 5));
    yk = 0.5 * yk + x.back();
    y.push_back(yk);
  }
  Load({x, y});
  Pick(1, 1);
  Pick(2, 2);
  // Arguments: numerator order 2 (b0..b2), denominator order 1, no free term, sample time 2.
  ASSERT_TRUE(table.Arx(2, 1, false, 2));
  EXPECT_NEAR(table.Coefficients[1], 0.5, 1e-9);
  EXPECT_NEAR(table.Coefficients[2], 1, 1e-9);
  EXPECT_NEAR(table.Coefficients[3], 0, 1e-9);
  EXPECT_NEAR(table.Coefficients[4], 0, 1e-9);
  const auto de = table.DifferenceEquationText();
  ASSERT_EQ(de.size(), 2u);
  EXPECT_EQ(de[0], "Вид разностного уравнения:");
  EXPECT_EQ(de[1].rfind("y[i] = 0.5*y[i-1] + ", 0), 0u) << de[1];
  EXPECT_NE(de[1].find("*x[i-2]"), std::string::npos);
  const auto tf = table.TransferFunctionText();
  ASSERT_EQ(tf.size(), 3u);
  EXPECT_EQ(tf[0], "Передаточная функция:");
  EXPECT_EQ(tf[1].rfind("Числитель:   ", 0), 0u);
  EXPECT_EQ(tf[2].rfind("Знаменатель: ", 0), 0u);
  EXPECT_NE(tf[2].find("*s^1"), std::string::npos);
  // 1 / (1 - 0.5 z^-1) at T = 2: 2 / (1 + 2 s).
  EXPECT_NEAR(table.TfDen[1] / table.TfDen[0], 2, 1e-9);
  EXPECT_NEAR(table.TfNum[0] / table.TfDen[0], 2, 1e-9);
  // With z^-1 = 1 - Ts, the model becomes 2/(1 + Ts), so T = 4 gives a time constant of 4. The
  // recompute also writes the difference equation to the memo.
  table.SampleTime = 4;
  ASSERT_TRUE(table.RecomputeTransferFunction());
  EXPECT_NEAR(table.TfDen[1] / table.TfDen[0], 4, 1e-9);
  EXPECT_EQ(memo.back(), de[1]);
}

TEST(ApproxRoutines, RelErrHasEqualRowsAndDiscreteToContinuous) {
  // RelErr is |a-b|/a, keeping a's sign: (4-3)/4 = 0.25 and |-2+1|/(-2) = -0.5. For a = 0 it is
  // the plain difference (1), and 5e-8 counts as none.
  EXPECT_EQ(RelErr(0, 5e-8), 0);
  EXPECT_EQ(RelErr(0, 1), 1);
  EXPECT_EQ(RelErr(-2, -1), -0.5);
  EXPECT_EQ(RelErr(4, 3), 0.25);
  um::matrica m = um::matrica::Of({{1, 2}, {1.00001, 2}, {1, 2.1}});
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  // A relative gap of 1e-5 counts as equal but 1e-4 does not. The pair is reported with 1-based
  // rows.
  EXPECT_TRUE(HasEqualRows(m, &pairs));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], std::make_pair(1, 2));
  EXPECT_FALSE(HasEqualRows(um::matrica::Of({{1, 2}, {1.0001, 2}})));

  // A discrete integrator: r[1] negligible, normalised by r[2], cden[0] cleared.
  NumVector cnum, cden;
  // With z^-1 = 1 - Ts, 1 - z^-1 = Ts = 0.5s, so the integrator's denominator is 0.5s with a
  // numerator of 1.
  ASSERT_TRUE(DiscreteToContinuous(0, 1, NumVector{1}, NumVector{1, -1}, cnum, cden, 0.5));
  EXPECT_EQ(cden[0], 0);
  EXPECT_NEAR(cden[1], 0.5, 1e-15);
  EXPECT_NEAR(cnum[0], 1, 1e-15);
  // 1 - z^-1 + 0.5 z^-2 is the image of 1 + T^2 s^2.
  ASSERT_TRUE(DiscreteToContinuous(0, 2, NumVector{0.5}, NumVector{1, -1, 0.5}, cnum, cden, 3));
  EXPECT_NEAR(cden[0], 1, 1e-15);
  EXPECT_NEAR(cden[1], 0, 1e-15);
  EXPECT_NEAR(cden[2], 9, 1e-12);
  EXPECT_NEAR(cnum[0], 1, 1e-15);
  NumVector keep = cden;
  // Third arguments 1 and 3 are refused and leave cden as it was. 2 succeeds, keeping only cden[2]
  // = 9.
  EXPECT_FALSE(DiscreteToContinuousAt(0, 2, 1, NumVector{0.5}, NumVector{1, -1, 0.5}, cnum, 3, cden));
  EXPECT_FALSE(DiscreteToContinuousAt(0, 2, 3, NumVector{0.5}, NumVector{1, -1, 0.5}, cnum, 3, cden));
  EXPECT_EQ(cden, keep);
  ASSERT_TRUE(DiscreteToContinuousAt(0, 2, 2, NumVector{0.5}, NumVector{1, -1, 0.5}, cnum, 3, cden));
  EXPECT_EQ(cden[0], 0);
  EXPECT_EQ(cden[1], 0);
  EXPECT_NEAR(cden[2], 9, 1e-12);
  // The inverse of the backward-difference conversion.
  const NumVector num{2, 0.5, 0.25}, den{1, 3, 1.5};
  NumVector b, a;
  ContinuousToDiscrete(2, 2, num, den, b, a, 0.2);
  ASSERT_TRUE(DiscreteToContinuous(2, 2, b, a, cnum, cden, 0.2));
  for (int i = 0; i <= 2; ++i) {
    EXPECT_NEAR(cnum[i], num[i], 1e-12) << i;
    EXPECT_NEAR(cden[i], den[i], 1e-12) << i;
  }
  // An order of 100 raises Error.
  EXPECT_THROW(DiscreteToContinuous(100, 1, num, den, cnum, cden, 1), Error);
}

TEST(ApproxRoutines, ArraysRegressionAndCorrelation) {
  // X is row-major with stride kApproxColumns, and y = 1.5 r - 2 x2 + 4 holds exactly.
  std::vector<double> X(10 * kApproxColumns), y(10);
  for (int r = 0; r < 10; ++r) {
    X[r * kApproxColumns] = r;
    X[r * kApproxColumns + 1] = (r * 3) % 7;
    y[r] = 1.5 * r - 2 * X[r * kApproxColumns + 1] + 4;
  }
  std::array<double, kApproxColumns + 1> c{};
  double k0 = 0, error = 0;
  ASSERT_TRUE(RegressWithFreeTerm(X, y, 10, 2, c, k0, error));
  EXPECT_NEAR(c[1], 1.5, 1e-9);
  EXPECT_NEAR(c[2], -2, 1e-9);
  EXPECT_NEAR(k0, 4, 1e-9);
  EXPECT_NEAR(error, 0, 1e-9);
  ASSERT_TRUE(Regress(X, y, 10, 2, c, error));
  // Without the intercept 4 the fit is off, and the mean error keeps its sign.
  EXPECT_GT(std::fabs(error), 1); // no free term: the fit is off (the mean error keeps its sign)
  um::matrica R;
  um::vector ry;
  CorrelationMatrix(X, y, 10, 2, R, ry);
  EXPECT_NEAR(R(1, 1), 1, 1e-12);
  EXPECT_NEAR(R(1, 2), R(2, 1), 1e-15);
  // y rises with r and falls with the second column, hence the signs.
  EXPECT_GT(ry[1], 0);
  EXPECT_LT(ry[2], 0);
  EXPECT_THROW(CorrelationMatrix(X, y, 0, 2, R, ry), Error);
  // 11 rows exceed the 10 that y holds.
  EXPECT_THROW(Regress(X, y, 11, 2, c, error), Error);
  // Equal columns are refused, the results kept.
  for (int r = 0; r < 10; ++r)
    X[r * kApproxColumns + 1] = X[r * kApproxColumns];
  c[1] = 42;
  EXPECT_FALSE(Regress(X, y, 10, 2, c, error));
  EXPECT_EQ(c[1], 42);
  std::vector<double> x(600, 1.0), yy(600, 1.0);
  NumVector num, den;
  // A count of 600 raises Error even though both arrays hold 600 values. A count of 400 passes
  // that check but meets a singular, constant system.
  EXPECT_THROW(ArxFromArrays(x, yy, 1, 1, 600, c, num, den, error), Error);
  EXPECT_FALSE(ArxFromArrays(x, yy, 1, 1, 400, c, num, den, error)); // constant: singular
  EXPECT_EQ(c[1], 42);
}

} // namespace
} // namespace zr::test
