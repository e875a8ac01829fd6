#pragma once
// Base of every component of an application, with the string parameter interface.
#include <cstdint>
#include <string>

#include "model/znVocabulary.h"

namespace zr {

// Mode codes under the names the component classes use.
inline constexpr TComponentMode cmActive = mdActive;
inline constexpr TComponentMode cmInactive = mdInactive;
inline constexpr TComponentMode cmStandby = mdStandby;

constexpr std::size_t kMaxNameBytes = 255;

class TZantComponent {
public:
  // Raises zr::Error for a type outside 0..8, 255 or for an owner that does not fit the kind.
  TZantComponent(TComponentType type, TZantComponent *owner);
  explicit TZantComponent(TComponentType type);
  virtual ~TZantComponent();

  TZantComponent(const TZantComponent &) = delete;
  TZantComponent &operator=(const TZantComponent &) = delete;

  TComponentType ComponentType;
  std::string Name;
  std::string Comment;
  TZantComponent *Owner = nullptr; // not owned
  TComponentMode ActMode = cmInactive;
  TComponentMode ReqMode = cmInactive;
  std::uint8_t Status = 0;
  std::string MessageText;
  std::int32_t Order = -1;
  std::int32_t DBOrder = -1;

  virtual bool CanSetActMode(TComponentMode mode);
  virtual bool CanSetReqMode(TComponentMode mode);
  virtual void ActModeChanged(TComponentMode mode);
  virtual void ReqModeChanged(TComponentMode mode);

  // The parameter interface. Kinds without keys (tunes, mimic diagrams) raise zr::Error.
  virtual void SetParam(const std::string &key, const std::string &value);
  virtual std::string GetParam(const std::string &key);
  virtual std::string GetParamRaw(const std::string &key);
  std::u16string GetParamWide(const std::string &key);
  // Whether the kind keeps the key as a Boolean (a server value "-1" then reads as true).
  virtual bool IsBoolParam(const std::string &key) const;

  void SetName(const std::string &name);
  void SetComment(const std::string &comment);
  void SetStatus(std::uint8_t status);
  void SetOrder(std::int32_t order);
  void SetDBOrder(std::int32_t order);
  void AddMessage(const std::string &text);

  std::string StatusText() const;
  std::string ActModeText() const;
  std::string ReqModeText() const;

  void SetActMode(TComponentMode mode);
  void SetReqMode(TComponentMode mode);
  void SetModesActive();
  void SetModesInactive();

  // Writes through SetParam only when ParamWritable allows it.
  void SetParamChecked(const std::string &key, const std::string &value);
  // Writes a number (4 significant digits) unless the table marks the key "s".
  void SetParamFloat(const std::string &key, double value);

protected:
  // Whether the kind allows the mode by the base rule.
  bool ModeAllowedByKind(TComponentMode mode) const;
};

// Whether a writer from outside the kind (a server read, a link, a rule action) may set the key:
// the kind's parameter table marks it writable, and a variable's "Value" always is; applications
// and scripts take every key, kinds without keys none.
bool ParamWritable(TComponentType type, const std::string &key);

// Converts UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::u16string Utf8ToUtf16(const std::string &text);

} // namespace zr
