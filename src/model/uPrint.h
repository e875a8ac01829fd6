#pragma once
// Message sinks: the one channel through which the core reports progress and diagnostics.
// A sink cuts a text into pieces at the two characters backslash and "n" and hands each piece
// to the procedure its owner bound; the reporting code never knows where the text ends up.
#include <cstdint>
#include <functional>
#include <string>

namespace zr {

using TWriteln = std::function<void(const std::string &AInfo)>;
using TWritelnI = std::function<void(std::int32_t i, const std::string &AInfo)>;

class TPrn {
public:
  // An unbound sink is active but silent.
  TPrn() = default;
  explicit TPrn(TWriteln callback);

  // Sends the text piece by piece; never throws.
  void Print(const std::string &text) const;
  void SetCallback(TWriteln callback);
  void Resume() { Active_ = Enabled_; }
  void Pause() { Active_ = false; }

  bool Enabled() const { return Enabled_; }
  bool Active() const { return Active_; }
  bool Bound() const { return static_cast<bool>(Callback_); }

private:
  TWriteln Callback_;
  bool Enabled_ = true;
  bool Active_ = true;
};

class TPrnI {
public:
  TPrnI() = default;
  explicit TPrnI(TWritelnI callback);

  // Sends the whole text with its index; a failing callback shows the text through the notifier.
  void Print(std::int32_t i, const std::string &text) const;
  void SetCallback(TWritelnI callback);
  void Resume() { Active_ = Enabled_; }
  void Pause() { Active_ = false; }

  bool Enabled() const { return Enabled_; }
  bool Active() const { return Active_; }

private:
  TWritelnI Callback_;
  bool Enabled_ = true;
  bool Active_ = true;
};

// The notifier used when no GUI has bound one: the text goes to LogPrn.
void NotifyToLog(const std::string &text);

} // namespace zr
