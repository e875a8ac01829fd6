/*
 * Converts the parameter record and its transfer functions to and from their fixed byte image and
 * keeps the process-wide copy. Writer and Reader offer the same Field overloads, so
 * WalkTransferFunction and WalkASR serve both directions from one offset list. PutASR and GetASR
 * choose the direction. Equality compares byte images. SaveASR writes the image atomically, and
 * LoadASR checks its length and ASRAcceptable before replacing the record.
 */
#include "calc/tau2Record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/znAtomicWrite.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

namespace {

// Writes fields at fixed offsets, little-endian whatever the host.
class Writer {
public:
  explicit Writer(std::span<std::uint8_t> bytes) : out_(bytes) {}
  // The double's bit pattern is written as eight bytes, least significant first; 1.0 is
  // 0x3FF0000000000000, which becomes the bytes 00 00 00 00 00 00 F0 3F.
  void Field(std::size_t at, const double &v) { Unsigned(at, std::bit_cast<std::uint64_t>(v), 8); }
  // Negative values pass through the unsigned cast as two's complement, so -1 becomes FF FF FF FF,
  // and the Reader turns it back into -1.
  void Field(std::size_t at, const std::int32_t &v) { Unsigned(at, static_cast<std::uint32_t>(v), 4); }
  void Field(std::size_t at, const std::uint8_t &v) { out_[at] = v; }
  template <std::size_t N> void Field(std::size_t at, const std::array<std::uint8_t, N> &v) {
    std::copy(v.begin(), v.end(), out_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Each of the 11 coefficients takes 8 bytes, so one vector spans 88 bytes.
  void Field(std::size_t at, const PFVector &v) {
    for (std::size_t i = 0; i < v.size(); ++i)
      Field(at + 8 * i, v[i]);
  }

private:
  void Unsigned(std::size_t at, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
      out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::span<std::uint8_t> out_;
};

class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  void Field(std::size_t at, double &v) { v = std::bit_cast<double>(Unsigned(at, 8)); }
  void Field(std::size_t at, std::int32_t &v) {
    // The double cast brings back the sign: FF FF FF FF reads as 4294967295 unsigned, then -1.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(Unsigned(at, 4)));
  }
  void Field(std::size_t at, std::uint8_t &v) { v = in_[at]; }
  template <std::size_t N> void Field(std::size_t at, std::array<std::uint8_t, N> &v) {
    std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(at), N, v.begin());
  }
  void Field(std::size_t at, PFVector &v) {
    for (std::size_t i = 0; i < v.size(); ++i)
      Field(at + 8 * i, v[i]);
  }

private:
  std::uint64_t Unsigned(std::size_t at, std::size_t width) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
      v |= static_cast<std::uint64_t>(in_[at + i]) << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> in_;
};

// The one list of fields and offsets, walked by both directions.
template <class Io, class T> void WalkTransferFunction(Io &io, std::size_t base, T &tf) {
  // Den takes bytes 0..87, Num 88..175, the two orders 176 and 177, Pad 178..183, Gain 184 and
  // Delay 192..199, which fills the 200 bytes of kTransferFunctionBytes.
  io.Field(base + 0, tf.Den);
  io.Field(base + 88, tf.Num);
  io.Field(base + 176, tf.DenOrder);
  io.Field(base + 177, tf.NumOrder);
  io.Field(base + 178, tf.Pad);
  io.Field(base + 184, tf.Gain);
  io.Field(base + 192, tf.Delay);
}

template <class Io, class R> void WalkASR(Io &io, R &r) {
  // Title takes bytes 0..60 and Pad61 61..63, which puts Plant at 64..263. Init at 368 spans 88
  // bytes to 455, and Q2 at 536 ends the record at byte 543, which is 544 bytes in all.
  io.Field(0, r.Title);
  io.Field(61, r.Pad61);
  WalkTransferFunction(io, 64, r.Plant);
  io.Field(264, r.Ki);
  io.Field(272, r.Kp);
  io.Field(280, r.Kd);
  io.Field(288, r.Spare1);
  io.Field(296, r.RegKind);
  io.Field(297, r.Pad297);
  io.Field(304, r.Spare2);
  io.Field(312, r.Spare3);
  io.Field(313, r.Pad313);
  io.Field(320, r.Spare4);
  io.Field(328, r.Spare5);
  io.Field(336, r.TStart);
  io.Field(344, r.TStep);
  io.Field(352, r.Setpoint);
  io.Field(360, r.Spare6);
  io.Field(368, r.Init);
  io.Field(456, r.Spare7);
  io.Field(460, r.NPoints);
  io.Field(464, r.Spare8);
  io.Field(468, r.Pad468);
  io.Field(472, r.RelayLow);
  io.Field(480, r.DeadLow);
  io.Field(488, r.DeadHigh);
  io.Field(496, r.RelayHigh);
  io.Field(504, r.UMin);
  io.Field(512, r.UMax);
  io.Field(520, r.Q0);
  io.Field(528, r.Q1);
  io.Field(536, r.Q2);
}

} // namespace

// Comparing byte images makes a NaN equal to an identical NaN and makes +0 differ from -0, unlike
// double ==. Padding bytes count as well.
bool operator==(const TransferFunction &a, const TransferFunction &b) {
  std::array<std::uint8_t, kTransferFunctionBytes> x{}, y{};
  PutTransferFunction(a, x);
  PutTransferFunction(b, y);
  return x == y;
}

bool operator==(const TASRdata &a, const TASRdata &b) {
  std::array<std::uint8_t, kASRBytes> x{}, y{};
  PutASR(a, x);
  PutASR(b, y);
  return x == y;
}

std::string TitleText(const TASRdata &r) {
  // A title that fills all 61 bytes with no zero byte is taken whole.
  const auto end = std::find(r.Title.begin(), r.Title.end(), std::uint8_t{0});
  return std::string(r.Title.begin(), end);
}

void SetTitle(TASRdata &r, std::string_view text) {
  const std::string cut = CutUtf8(text, kTitleBytes);
  // Zeroing first clears the tail of a longer previous title.
  r.Title.fill(0);
  std::copy(cut.begin(), cut.end(), r.Title.begin());
}

TASRdata &ASR() {
  return ctx().ASR;
}

// Padding is not touched, so the global record keeps whatever padding it last loaded.
void ASRDefaults(TASRdata &r) {
  SetTitle(r, "Расчет");
  TransferFunction &p = r.Plant;
  p.Den = PFVector{1, 3, 5, 1};
  p.Num = PFVector{1};
  p.DenOrder = 3;
  p.NumOrder = 0;
  p.Gain = 2.8;
  p.Delay = 0.5;
  r.Ki = 0.1;
  r.Kp = 0.4;
  r.Kd = 1.5;
  r.Spare1 = 0;
  r.RegKind = 1;
  r.Spare2 = 0;
  r.Spare3 = 0;
  r.Spare4 = 0;
  r.Spare5 = 0.1;
  r.TStart = 0;
  r.TStep = 1;
  r.Setpoint = 1;
  r.Spare6 = 1;
  r.Init = PFVector{};
  r.Spare7 = 21;
  r.NPoints = 20;
  r.Spare8 = 0;
  r.RelayLow = -2;
  r.DeadLow = -1.5;
  r.DeadHigh = 1.5;
  r.RelayHigh = 2;
  r.UMin = -10;
  r.UMax = 10;
  r.Q0 = 0.4;
  r.Q1 = -0.4;
  r.Q2 = 0;
}

void ASRDefaults() {
  ASRDefaults(ASR());
}

TASRdata DefaultASRdata() {
  TASRdata r;
  ASRDefaults(r);
  return r;
}

void PutTransferFunction(const TransferFunction &tf, std::span<std::uint8_t, kTransferFunctionBytes> out) {
  Writer w{std::span<std::uint8_t>(out)};
  WalkTransferFunction(w, 0, tf);
}

TransferFunction GetTransferFunction(std::span<const std::uint8_t, kTransferFunctionBytes> in) {
  Reader r{std::span<const std::uint8_t>(in)};
  TransferFunction tf;
  WalkTransferFunction(r, 0, tf);
  return tf;
}

void PutASR(const TASRdata &r, std::span<std::uint8_t, kASRBytes> out) {
  Writer w{std::span<std::uint8_t>(out)};
  WalkASR(w, r);
}

TASRdata GetASR(std::span<const std::uint8_t, kASRBytes> in) {
  Reader reader{std::span<const std::uint8_t>(in)};
  TASRdata r;
  WalkASR(reader, r);
  return r;
}

bool ASRAcceptable(const TASRdata &r) {
  // The orders are uint8_t, so only their upper bound can fail. NPoints is a signed file value and
  // can be negative.
  return r.Plant.DenOrder <= kMaxPolyOrder && r.Plant.NumOrder <= kMaxPolyOrder && r.NPoints >= 0 &&
         r.NPoints <= 200;
}

void SaveASR(const std::string &fileName) {
  const std::string ext = ".tdt";
  std::string name = fileName;
  // The suffix test is case-sensitive: "a" becomes "a.tdt", "a.tdt" stays as it is, and "a.TDT"
  // becomes "a.TDT.tdt".
  if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) name += ext;
  std::array<std::uint8_t, kASRBytes> bytes{};
  PutASR(ASR(), bytes);
  WriteFileAtomic(name, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void LoadASR(const std::string &fileName) {
  std::error_code ec;
  // When the existence check itself fails, ec is set and the function also returns quietly.
  if (!std::filesystem::exists(fileName, ec)) return;
  std::ifstream in(fileName, std::ios::binary);
  std::array<std::uint8_t, kASRBytes> bytes{};
  if (in) in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open and a file shorter than 544 bytes both raise here. Bytes past 544 are not read.
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size()))
    throw Error("Ошибка: файл параметров расчета " + fileName + " не прочитан целиком");
  // Decoded into a local and assigned only after both checks, so a raise leaves ASR() unchanged.
  const TASRdata read = GetASR(bytes);
  if (!ASRAcceptable(read))
    throw Error("Ошибка: файл параметров расчета " + fileName +
                " содержит порядок выше 10 или число точек вне 0..200");
  ASR() = read;
}

} // namespace zr
