#pragma once
// The parameter record of the loop-design toolkit and its 544-byte ".tdt" file form.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zr {

// Coefficients of s^0..s^10.
using PFVector = std::array<double, 11>;
using PFByteVector = std::array<std::uint8_t, 11>;

inline constexpr std::int32_t kMaxPolyOrder = 10;
inline constexpr std::size_t kTransferFunctionBytes = 200;
inline constexpr std::size_t kASRBytes = 544;
inline constexpr std::size_t kTitleBytes = 61;

struct TransferFunction {
  PFVector Den{};
  PFVector Num{};
  std::uint8_t DenOrder = 0;
  std::uint8_t NumOrder = 0;
  std::array<std::uint8_t, 6> Pad{}; // kept as read, so a loaded file saves back unchanged
  double Gain = 0;
  double Delay = 0;
};

struct TASRdata {
  std::array<std::uint8_t, kTitleBytes> Title{}; // raw bytes, zero-padded
  std::array<std::uint8_t, 3> Pad61{};
  TransferFunction Plant; // Den, Num, DenOrder, NumOrder, Gain, Delay
  double Ki = 0, Kp = 0, Kd = 0;
  double Spare1 = 0;
  std::uint8_t RegKind = 0;
  std::array<std::uint8_t, 7> Pad297{};
  double Spare2 = 0;
  std::uint8_t Spare3 = 0;
  std::array<std::uint8_t, 7> Pad313{};
  double Spare4 = 0, Spare5 = 0;
  double TStart = 0, TStep = 0, Setpoint = 0, Spare6 = 0;
  PFVector Init{};
  std::int32_t Spare7 = 0, NPoints = 0, Spare8 = 0;
  std::array<std::uint8_t, 4> Pad468{};
  double RelayLow = 0, DeadLow = 0, DeadHigh = 0, RelayHigh = 0;
  double UMin = 0, UMax = 0;
  double Q0 = 0, Q1 = 0, Q2 = 0;
};

// Equal as stored bytes, so that NaN fields and padding count too.
bool operator==(const TransferFunction &a, const TransferFunction &b);
bool operator==(const TASRdata &a, const TASRdata &b);

// The title up to its first zero byte.
std::string TitleText(const TASRdata &r);
// Cut at a whole UTF-8 character to the 61 bytes of the field; the rest is zero-filled.
void SetTitle(TASRdata &r, std::string_view text);

// The process-wide record (in the resettable context).
TASRdata &ASR();
// A record of defaults with zero padding.
TASRdata DefaultASRdata();
// Every field to its default; padding is left as it is.
void ASRDefaults();
void ASRDefaults(TASRdata &r);

// Little-endian, IEEE doubles, padding bytes included.
void PutTransferFunction(const TransferFunction &tf, std::span<std::uint8_t, kTransferFunctionBytes> out);
TransferFunction GetTransferFunction(std::span<const std::uint8_t, kTransferFunctionBytes> in);
void PutASR(const TASRdata &r, std::span<std::uint8_t, kASRBytes> out);
TASRdata GetASR(std::span<const std::uint8_t, kASRBytes> in);
// A record the toolkit can work on: orders 0..10 and NPoints 0..200.
bool ASRAcceptable(const TASRdata &r);

// Appends ".tdt" unless the name ends in it; the old file stays whole when the write fails (raises).
void SaveASR(const std::string &fileName);
// A missing file changes nothing. A short, unreadable or out-of-range file raises and leaves the
// record unchanged.
void LoadASR(const std::string &fileName);

} // namespace zr
