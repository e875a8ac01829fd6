/*
 * Tests for the binary settings record and the complex and polynomial helpers. The record tests
 * save and load files through the shared ASR() record and read fields back at fixed byte offsets.
 * They check that loading refuses bad files without touching the record, and that a failed save
 * keeps the old file. The complex tests cover arithmetic around the kUndefinedPart marker, angles
 * in degrees, polynomial division, multiplication and evaluation, the order-ten discrete block,
 * and repeatable noise.
 */
#include "calc/tau2Record.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "calc/tau2.h"
#include "calc/tau2Complex.h"
#include "files/znAtomicWrite.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

using RecordTest = ContextTest;

// Returns the whole file as raw bytes.
std::string FileBytes(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Assembles the eight bytes at `at` as a little-endian integer and reinterprets its bits as a
// double.
double DoubleAt(const std::string &bytes, std::size_t at) {
  std::uint64_t u = 0;
  for (std::size_t i = 0; i < 8; ++i)
    u |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return std::bit_cast<double>(u);
}

// Little-endian 32-bit read. The cast to a signed type turns a top byte of 0xFF into a negative
// count.
std::int32_t IntAt(const std::string &bytes, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i)
    u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}

TEST_F(RecordTest, DefaultsLieAtTheirOffsets) {
  TempDir dir;
  ASRDefaults();
  SaveASR((dir.Path() / "calc").string());
  const std::string b = FileBytes(dir.Path() / "calc.tdt");
  // The saved file has exactly the record size, with no header or trailer.
  ASSERT_EQ(b.size(), kASRBytes);
  EXPECT_EQ(b.substr(0, 12), "Расчет");
  EXPECT_EQ(b.substr(12, 64 - 12), std::string(52, '\0')); // zero-padded title and padding
  struct Field {
    std::size_t at;
    double value;
  } doubles[] = {{64, 1},    {72, 3},     {80, 5},     {88, 1},    {96, 0},    {152, 1},   {160, 0},
                 {248, 2.8}, {256, 0.5},  {264, 0.1},  {272, 0.4}, {280, 1.5}, {288, 0},   {304, 0},
                 {320, 0},   {328, 0.1},  {336, 0},    {344, 1},   {352, 1},   {360, 1},   {368, 0},
                 {448, 0},   {472, -2},   {480, -1.5}, {488, 1.5}, {496, 2},   {504, -10}, {512, 10},
                 {520, 0.4}, {528, -0.4}, {536, 0}};
  for (const Field &f : doubles)
    EXPECT_EQ(DoubleAt(b, f.at), f.value) << "offset " << f.at;
  // Byte 240 holds the plant denominator order, 3 by default. The load test below writes 10 there
  // and reads it back as Plant.DenOrder.
  EXPECT_EQ(b[240], 3);
  EXPECT_EQ(b[241], 0);
  EXPECT_EQ(b[296], 1);
  EXPECT_EQ(b[312], 0);
  EXPECT_EQ(IntAt(b, 456), 21);
  // Offset 460 is the point count, 20 by default.
  EXPECT_EQ(IntAt(b, 460), 20);
  EXPECT_EQ(IntAt(b, 464), 0);
  for (std::size_t at : {242u, 247u, 297u, 303u, 313u, 319u, 468u, 471u})
    EXPECT_EQ(b[at], 0) << "padding " << at;
  // The context starts with the same record.
  ResetContext();
  EXPECT_TRUE(ASR() == DefaultASRdata());
}

TEST_F(RecordTest, LoadedFileSavesBackByteForByte) {
  TempDir dir;
  std::string bytes(kASRBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  bytes[240] = 10; // orders within 0..10
  bytes[241] = 0;
  bytes[460] = 20; // NPoints 20
  bytes[461] = bytes[462] = bytes[463] = 0;
  const std::string name = dir.Write("any.tdt", bytes);
  LoadASR(name);
  EXPECT_EQ(ASR().Plant.DenOrder, 10);
  EXPECT_EQ(ASR().Pad297[0], static_cast<std::uint8_t>(bytes[297]));
  SaveASR((dir.Path() / "back.tdt").string());
  EXPECT_EQ(FileBytes(dir.Path() / "back.tdt"), bytes);
}

TEST_F(RecordTest, BadFilesRaiseAndLeaveTheRecord) {
  TempDir dir;
  std::string good(kASRBytes, '\0');
  std::array<std::uint8_t, kASRBytes> defaults{};
  PutASR(DefaultASRdata(), defaults);
  // good is the default record in its file form, so each bad copy differs in one place only.
  good.assign(defaults.begin(), defaults.end());
  std::string highOrder = good, badPoints = good, negativePoints = good;
  highOrder[241] = 11;
  badPoints[460] = static_cast<char>(201);
  negativePoints[463] = static_cast<char>(0xFF);
  // Ki is moved off its default so that a failed load restoring the defaults would be caught.
  ASR().Ki = 42;
  const TASRdata before = ASR();
  for (const std::string &bytes :
       {good.substr(0, 300), std::string(), highOrder, badPoints, negativePoints}) {
    const std::string name = dir.Write("bad.tdt", bytes);
    EXPECT_THROW(LoadASR(name), Error) << bytes.size();
    EXPECT_TRUE(ASR() == before);
  }
  // A missing file raises nothing and leaves the record unchanged.
  LoadASR((dir.Path() / "missing.tdt").string());
  EXPECT_TRUE(ASR() == before);
}

TEST_F(RecordTest, SaveKeepsItsNameAndTheOldFileOnFailure) {
  TempDir dir;
  ASRDefaults();
  SaveASR((dir.Path() / "a.tdt").string());
  // The comparison is case-sensitive, so ".TDT" does not count and ".tdt" is appended.
  SaveASR((dir.Path() / "b.TDT").string()); // compared exactly
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a.tdt"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.tdt.tdt"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "b.TDT.tdt"));
  const std::string old = FileBytes(dir.Path() / "a.tdt");
  ASR().Kp = 99;
  // The hook throws once the new data is written, before it could replace the target, so the old
  // bytes must survive.
  SetAtomicWriteFaultHook([](AtomicWriteStage s) {
    if (s == AtomicWriteStage::Written) throw Error("сбой записи");
  });
  EXPECT_THROW(SaveASR((dir.Path() / "a.tdt").string()), Error);
  // Clearing the hook keeps the fault from reaching later saves.
  SetAtomicWriteFaultHook(nullptr);
  EXPECT_EQ(FileBytes(dir.Path() / "a.tdt"), old);
}

TEST_F(RecordTest, TitleIsCutAtAWholeCharacter) {
  TASRdata r = DefaultASRdata();
  std::string longTitle;
  for (int i = 0; i < 40; ++i)
    longTitle += "ж"; // two bytes each
  SetTitle(r, longTitle);
  // Both results fit a cut at 61 bytes: 30 whole two-byte characters make 60, and "a" plus 30 make
  // 61. Taking 31 characters would split one.
  EXPECT_EQ(TitleText(r).size(), 60u);
  EXPECT_EQ(r.Title[60], 0);
  SetTitle(r, "a" + longTitle);
  EXPECT_EQ(TitleText(r).size(), 61u);
}

// ---- complex numbers and polynomials ----

using ComplexTest = ContextTest;

TEST_F(ComplexTest, RulesAnglesAndTexts) {
  const complex undef{kUndefinedPart, kUndefinedPart};
  complex z{1, 0};
  // Division by zero gives the undefined marker in both parts, which prints as "Infinity".
  CDiv(z, complex{0, 0});
  EXPECT_EQ(z.re, kUndefinedPart);
  EXPECT_EQ(z.im, kUndefinedPart);
  EXPECT_EQ(ComplexText(z), "Infinity");
  z = {1, 0};
  CDiv(z, undef);
  // A finite value divided by an undefined one gives 0.
  EXPECT_EQ(z.re, 0);
  EXPECT_EQ(z.im, 0);
  z = undef;
  CDiv(z, undef);
  EXPECT_FALSE(CIsFinite(z));
  z = {1, 2};
  CDiv(z, complex{3, -4}); // (1 + 2j) / (3 - 4j) = -0.2 + 0.4j
  EXPECT_NEAR(z.re, -0.2, 1e-15);
  EXPECT_NEAR(z.im, 0.4, 1e-15);
  z = {1, 2};
  CMul(z, complex{3, -4});
  EXPECT_EQ(z.re, 11);
  EXPECT_EQ(z.im, 2);
  z = {1, 2};
  // The sum's imaginary part is past the range, so the result is marked undefined.
  CAdd(z, complex{1, 2.0e9});
  EXPECT_EQ(z.re, kUndefinedPart);
  z = {1.9e9, 0};
  CScale(z, 2); // an undefined value is left as it is
  EXPECT_EQ(z.re, 1.9e9);
  EXPECT_TRUE(CIsFinite({1.89e9, 1.68e9}));
  EXPECT_FALSE(CIsFinite({0, 1.7e9}));
  EXPECT_TRUE(CIsFinite({2.52e9, 0}));
  z = {0, std::numbers::pi};
  CExp(z);
  EXPECT_NEAR(z.re, -1, 1e-15);
  // The tolerance accepts 5e-9 in each part but refuses 2e-8.
  EXPECT_TRUE(CEqual({1, 1}, {1 + 5e-9, 1 - 5e-9}));
  EXPECT_FALSE(CEqual({1, 1}, {1 + 2e-8, 1}));

  struct Angle {
    complex z;
    double arg;
  } angles[] = {{{-1, 0}, 180}, {{-1, -1}, -135}, {{0, 2}, 90}, {{0, -2}, -90}, {{0, 0}, 90}, {{1, 1}, 45}};
  // Angles are in degrees in (-180, 180]. The origin is given 90.
  for (const Angle &a : angles)
    EXPECT_NEAR(CArg(a.z), a.arg, 1e-12) << a.z.re << " " << a.z.im;
  // CArgNext picks the turn of the angle nearest the previous one: -135 lies 305 from 170, while
  // 225 lies 55 from it.
  EXPECT_NEAR(CArgNext({-1, -1}, 170), 225, 1e-12);
  EXPECT_NEAR(CArgNext({1, -1}, -10), -45, 1e-12);
  EXPECT_NEAR(CArgNext({1, 0.01}, 359), 360 + CArg({1, 0.01}), 1e-12);
  EXPECT_NEAR(CArgNext({-1, 0.01}, -179), -180 - (180 - CArg({-1, 0.01})), 1e-12);
  const complex p = PolarToComplex(2, 90);
  EXPECT_NEAR(p.re, 0, 1e-15);
  EXPECT_NEAR(p.im, 2, 1e-15);
  EXPECT_EQ(ComplexText({3, -4}), "(  3.0000)+j*( -4.0000) = (  5.0000)*e^j(-53.1301)");

  struct Pow {
    std::int32_t n;
    double x, value;
  } pows[] = {{3, -2, -8}, {0, 0, 0}, {0, 5, 1}, {2, -3, 9}, {-2, 2, 0.25}, {5, 0, 0}};
  for (const Pow &q : pows)
    EXPECT_NEAR(IntPow(q.n, q.x), q.value, 1e-12) << q.n << " " << q.x;
}

TEST_F(ComplexTest, PolynomialDivisionMultiplicationAndValues) {
  // (s^3 - 1) / (s - 1) = s^2 + s + 1; the divisor's order skips a negligible top coefficient.
  PFVector q{};
  std::int32_t nq = -1;
  // The divisor's top coefficient 1e-9 is ignored, so the divisor is s - 1 and the quotient has
  // order 2.
  PolyDivide(PFVector{-1, 0, 0, 1}, 3, PFVector{-1, 1, 1e-9}, 2, q, nq);
  EXPECT_EQ(nq, 2);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[1], 1);
  EXPECT_EQ(q[2], 1);
  q = PFVector{7, 7};
  PolyDivide(PFVector{1, 1}, 1, PFVector{1, 2, 3}, 2, q, nq); // lower order than the divisor
  EXPECT_EQ(nq, 0);
  EXPECT_EQ(q[0], 0);
  // A divisor of only a negligible coefficient leaves nothing to divide by and raises Error.
  EXPECT_THROW(PolyDivide(PFVector{1}, 0, PFVector{1e-9}, 0, q, nq), Error);
  PFVector p{};
  std::int32_t np = 0;
  PolyMultiply(PFVector{1, 1}, 1, PFVector{-1, 1, 0}, 2, p, np); // (1 + s)(s - 1)
  EXPECT_EQ(np, 2);
  EXPECT_EQ(p[0], -1);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 1);
  // Orders 5 and 6 would give 11, past the highest order of 10, as does an input order of 11. A
  // negative order is refused too.
  EXPECT_THROW(PolyMultiply(PFVector{1, 1, 1, 1, 1, 1}, 5, PFVector{1, 1, 1, 1, 1, 1, 1}, 6, p, np), Error);
  EXPECT_THROW(PolyMultiply(PFVector{1}, 11, PFVector{1}, 0, p, np), Error);
  EXPECT_THROW(PolyDivide(PFVector{1}, -1, PFVector{1}, 0, p, np), Error);
  const complex v = PolyValue(PFVector{1, 0, 1}, 2, complex{0, 1}); // 1 + j^2
  EXPECT_NEAR(v.re, 0, 1e-15);
  EXPECT_NEAR(v.im, 0, 1e-15);
  // Evaluating at 2e9 runs past the range and gives an undefined value.
  EXPECT_FALSE(CIsFinite(PolyValue(PFVector{1}, 0, complex{2e9, 0})));
}

TEST_F(ComplexTest, OrderTenBlockStepsALagAndIgnoresZeros) {
  // 2 / (4 s + 1) at T = 0.5: y[k] = (2 u[k] + 8 y[k-1]) / 9.
  ASSERT_TRUE(SetSamplePeriod(0.5));
  blockN b;
  b.Init();
  b.ngain = 2;
  b.nnum[0] = 1;
  b.nden[0] = 1;
  b.nden[1] = 4;
  b.SetCoefficients();
  EXPECT_NEAR(b.na[0], 1, 1e-15);
  double y = 0;
  for (int k = 0; k < 30; ++k) {
    y = (2 * 1.0 + 8 * y) / 9;
    EXPECT_NEAR(b.Step(1.0), y, 1e-12) << k;
  }
  // After 30 unit inputs the lag has reached 2 (1 - (8/9)^30) of its gain.
  EXPECT_NEAR(y, 2 * (1 - std::pow(8.0 / 9, 30)), 1e-12);
  const blockN before = b;
  b.nden = PFVector{1, -2}; // 1 - 2/0.5 + ... : c = 1 - 4 != 0, so change the sample period to make c 0
  ASSERT_TRUE(SetSamplePeriod(2));
  // With a leading coefficient of 0, the coefficients keep their earlier values.
  b.SetCoefficients(); // c = 1 - 2/2 = 0: nothing changes
  EXPECT_EQ(b.nb, before.nb);
  EXPECT_EQ(b.na, before.na);
  ctx().SamplePeriod = 0; // beyond the setter, as a stale context could hold
  b.nden = PFVector{1, 4};
  b.SetCoefficients();
  // A sample period of 0 likewise leaves them untouched.
  EXPECT_EQ(b.na, before.na);
}

TEST_F(ComplexTest, NoiseStaysInItsBandAndRepeatsForOneClock) {
  blockWave a, b;
  a.Init(10, 0);
  b.Init(10, 0);
  // Two blocks started with the same arguments yield the same sequence, each value within [-2, 2).
  for (int i = 0; i < 1000; ++i) {
    const double x = a.Noise();
    EXPECT_GE(x, -2);
    EXPECT_LT(x, 2);
    EXPECT_EQ(x, b.Noise());
  }
}

} // namespace
} // namespace zr::test
