/*
 * Builds the base of every component. The constructor checks the type code and the owner chain (an
 * application has no owner, a process belongs to an application, and every other kind belongs to a
 * process), then names the component after its type. The name, comment, order, status, message and
 * mode fields are kept under range rules. A mode change goes through the virtual CanSet… check, is
 * stored, and then reaches the …Changed hook. The base parameter methods throw. ParamWritable and
 * SetParamFloat gate writes from outside with the access letter taken from the shared context. A
 * UTF-8 to UTF-16 converter serves the wide parameter text.
 */
#include "model/znComponent.h"

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znStatus.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {

bool IsKnownType(TComponentType type) {
  // Every code up to ctTune is accepted, plus ctUndefined.
  return type <= ctTune || type == ctUndefined;
}

bool OwnerFits(TComponentType type, const TZantComponent *owner) {
  switch (type) {
  case ctApp:
    return owner == nullptr;
  case ctProc:
    return owner != nullptr && owner->ComponentType == ctApp;
  default:
    // This branch covers ctUndefined and every kind other than application and process: each of
    // them needs a process as its owner.
    return owner != nullptr && owner->ComponentType == ctProc;
  }
}

char AccessLetterOf(TComponentType type, const std::string &key) {
  const auto &lookup = ctx().AccessLetter;
  // When the context has no lookup bound, the letter is a space. ParamWritable then refuses the
  // key, and SetParamFloat allows it.
  return lookup ? lookup(type, key) : ' ';
}

bool HasParamTable(TComponentType type) {
  return type == ctProc || type == ctVarSet || type == ctEF || type == ctRuleSet || type == ctVar;
}

} // namespace

TZantComponent::TZantComponent(TComponentType type, TZantComponent *owner) : ComponentType(type) {
  if (!IsKnownType(type)) throw Error("Ошибка: задан несуществующий тип компонента в конструкторе");
  // The name is set before the owner check so that the owner error message can include the kind's
  // name.
  Name = ComponentTypeName(type);
  if (!OwnerFits(type, owner))
    throw Error("Ошибка: в конструтор компонента " + Name + " передан некорректный родительский класс");
  Owner = owner;
}

TZantComponent::TZantComponent(TComponentType type) : TZantComponent(type, nullptr) {}

TZantComponent::~TZantComponent() {
  Owner = nullptr;
}

bool TZantComponent::ModeAllowedByKind(TComponentMode mode) const {
  if (mode == cmActive || mode == cmInactive) return true;
  // Active and inactive are allowed for every kind, but standby only for processes and
  // applications.
  return mode == cmStandby && (ComponentType == ctProc || ComponentType == ctApp);
}

bool TZantComponent::CanSetActMode(TComponentMode mode) {
  return ModeAllowedByKind(mode);
}
bool TZantComponent::CanSetReqMode(TComponentMode mode) {
  return ModeAllowedByKind(mode);
}
void TZantComponent::ActModeChanged(TComponentMode) {}
void TZantComponent::ReqModeChanged(TComponentMode mode) {
  // Requesting inactive also drops the actual mode through SetActMode, so its check and
  // ActModeChanged still run. Any other requested mode leaves the actual mode as it is.
  if (mode == cmInactive) SetActMode(cmInactive);
}

void TZantComponent::SetParam(const std::string &, const std::string &) {
  throw Error("Ошибка: компонент " + Name + " не имеет параметров");
}
std::string TZantComponent::GetParam(const std::string &) {
  throw Error("Ошибка: компонент " + Name + " не имеет параметров");
}
std::string TZantComponent::GetParamRaw(const std::string &) {
  throw Error("Ошибка: компонент " + Name + " не имеет параметров");
}
std::u16string TZantComponent::GetParamWide(const std::string &key) {
  // This goes through GetParamRaw, so kinds without keys throw here too.
  return Utf8ToUtf16(GetParamRaw(key));
}
bool TZantComponent::IsBoolParam(const std::string &) const {
  return false;
}

void TZantComponent::SetName(const std::string &name) {
  // CutUtf8 limits the text to kMaxNameBytes (255) bytes, and the field is reassigned only when
  // the cut text differs.
  std::string cut = CutUtf8(name, kMaxNameBytes);
  if (cut != Name) Name = std::move(cut);
}

void TZantComponent::SetComment(const std::string &comment) {
  std::string cut = CutUtf8(comment, kMaxNameBytes);
  if (cut != Comment) Comment = std::move(cut);
}

void TZantComponent::SetStatus(std::uint8_t status) {
  if (status != Status) Status = status;
}

void TZantComponent::SetOrder(std::int32_t order) {
  if (ComponentType == ctUndefined)
    throw Error("Ошибка: попытка задать порядковый номер для компонента неопределенного типа " + Name);
  if (ComponentType == ctApp && order != 0)
    throw Error("Ошибка: попытка задать отличный от нуля порядковый номер приложения " + Name);
  // -1, the initial Order, is still accepted, while -2 and below throw. An application accepts
  // only 0.
  if (order < -1) throw Error("Ошибка: попытка задать отрицательный порядковый номер компонента " + Name);
  Order = order;
}

void TZantComponent::SetDBOrder(std::int32_t order) {
  if (ComponentType == ctUndefined)
    throw Error("Ошибка: попытка задать порядковый номер для компонента неопределенного типа " + Name +
                " в базе данных");
  if (order < -1)
    throw Error("Ошибка: попытка задать отрицательный порядковый номер компонента " + Name +
                " в базе данных");
  // Unlike SetOrder, this has no rule that an application must use 0.
  DBOrder = order;
}

void TZantComponent::AddMessage(const std::string &text) {
  // An empty text clears the whole message log instead of appending.
  if (text.empty()) {
    MessageText.clear();
  } else if (text.size() >= 256) {
    // A text of 256 bytes or more replaces the whole log with its first 255 bytes.
    MessageText = CutUtf8(text, 255);
  } else if (!MessageText.empty()) {
    // A shorter text is appended after the two characters backslash and n, and the total length
    // has no cap.
    MessageText += "\\n" + text;
  } else {
    MessageText = text;
  }
}

std::string TZantComponent::StatusText() const {
  return ComponentStatusText(ComponentType, Status);
}
std::string TZantComponent::ActModeText() const {
  return ModeText(ActMode);
}
std::string TZantComponent::ReqModeText() const {
  return ModeText(ReqMode);
}

void TZantComponent::SetActMode(TComponentMode mode) {
  // Nothing happens for the current mode or for a refused one, so the hook fires only on a real
  // change and only after the field is stored.
  if (mode == ActMode || !CanSetActMode(mode)) return;
  ActMode = mode;
  ActModeChanged(mode);
}

void TZantComponent::SetReqMode(TComponentMode mode) {
  if (mode == ReqMode || !CanSetReqMode(mode)) return;
  ReqMode = mode;
  ReqModeChanged(mode);
}

void TZantComponent::SetModesActive() {
  // Both fields are set directly, with no CanSet… check and no …Changed hook.
  ActMode = ReqMode = cmActive;
}
void TZantComponent::SetModesInactive() {
  ActMode = ReqMode = cmInactive;
}

bool ParamWritable(TComponentType type, const std::string &key) {
  // Applications and scripts accept any key, while kinds without a parameter table accept none.
  if (type == ctApp || type == ctScript) return true;
  if (!HasParamTable(type)) return false;
  // A variable's "value" key is writable whatever its table letter says.
  if (type == ctVar && LowerLatin(key) == "value") return true;
  const char letter = AccessLetterOf(type, key);
  return letter == 'w' || letter == 'a';
}

void TZantComponent::SetParamChecked(const std::string &key, const std::string &value) {
  if (ParamWritable(ComponentType, key)) SetParam(key, value);
}

void TZantComponent::SetParamFloat(const std::string &key, double value) {
  bool allowed = false;
  if (ComponentType == ctApp || ComponentType == ctScript)
    allowed = true;
  else if (HasParamTable(ComponentType))
    allowed = AccessLetterOf(ComponentType, key) != 's';
  if (allowed) SetParam(key, FloatToText(value));
}

std::u16string Utf8ToUtf16(const std::string &text) {
  std::u16string out;
  // Each UTF-8 sequence gives at most as many UTF-16 units as it has bytes, so reserving the byte
  // count is enough.
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned char b = byte(i);
    // A byte that does not start a complete sequence stays U+FFFD and moves on by one byte; a lone
    // 0xC3 at the end of the text is an example.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < n && (byte(i + 1) & 0xC0) == 0x80) {
      cp = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < n && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80) {
      cp = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < n && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80 && (byte(i + 3) & 0xC0) == 0x80) {
      cp = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
           (byte(i + 3) & 0x3Fu);
      len = 4;
    }
    // Code points above the BMP become a surrogate pair. For 0x10437, subtracting 0x10000 leaves
    // 0x437, which gives the high unit 0xD800 + 1 = 0xD801 and the low unit 0xDC00 + 0x37 =
    // 0xDC37.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

} // namespace zr
