/*
 * Reads JSON documents, and writes documents of string values and arrays of objects, through a
 * cursor of levels. Loading decodes the file (UTF-8 with or without its mark, or UTF-16 in either
 * order) to UTF-8. A SAX handler then builds the tree with lower-cased keys and turns each parser
 * complaint into a Russian message positioned in the file's own bytes. TJSONDoc holds the current
 * object and array of each level. Readers go down with FindArray and SelectItem, read with
 * GetValue and return with LeaveArray; writers use Init, AddValue, OpenArray, AddItem and
 * CloseArray. Type mismatches met while reading are collected as drops.
 */
#include "files/uJSON.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/znAtomicWrite.h"
#include "model/znError.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {

using json = TJSONDoc::json;

// The UTF-8 byte-order mark: DecodeFileText drops it, and SaveToText writes it.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Raises the error for a call the cursor's current state does not allow.
[[noreturn]] void Misuse(const std::string &what) {
  throw Error("Ошибка документа JSON: " + what);
}

// Encodes one code point in 1 to 4 bytes by range. E.g. U+20AC gives E2 82 AC.
void AppendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Pairs of bytes form units, and a trailing odd byte is ignored. A high surrogate followed by a
// low one combines, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A lone
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char32_t>((b0 << 8) | b1) : static_cast<char32_t>((b1 << 8) | b0);
  };
  const std::size_t n = bytes.size() & ~std::size_t{1};
  for (std::size_t i = 0; i < n; i += 2) {
    char32_t u = unit(i);
    // i + 3 < n makes sure the low unit is there before it is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      char32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
  }
  return out;
}

// The byte position (from 1) of the bracket that opens nesting level depth; 0 when none does. The
// parser has accepted the text up to there, so strings and escapes are well formed.
std::size_t NestingPosition(std::string_view text, std::size_t depth) {
  std::size_t level = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // i + 1 makes the position count from 1.
      if (++level == depth) return i + 1;
    } else if (c == '}' || c == ']') {
      // The guard keeps the level at 0 when a closing bracket comes first.
      if (level > 0) --level;
    }
  }
  return 0;
}

// The byte position (from 1) of the opening quote of the number-th object key (from 1); 0 when the
// text holds fewer. As above, the text up to there is well formed.
std::size_t KeyPosition(std::string_view text, std::size_t number) {
  // One entry per open container, true for an object, so a "," makes the next string a key only
  // inside an object.
  std::vector<bool> inObject;
  bool keyNext = false;
  std::size_t keys = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (keyNext && ++keys == number) return i + 1;
      keyNext = false;
      // The string's content is skipped, escapes included, so quotes and brackets inside it are
      // not counted.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '{' || c == '[') {
      inObject.push_back(c == '{');
      keyNext = c == '{';
    } else if (c == '}' || c == ']') {
      if (!inObject.empty()) inObject.pop_back();
      keyNext = false;
    } else if (c == ',') {
      keyNext = !inObject.empty() && inObject.back();
    } else if (c == ':') {
      keyNext = false;
    }
  }
  return 0;
}

// Where the decoded text's byte pos (from 1) stands among the file's own bytes (from 1): the mark
// counts, and in a UTF-16 file every character before it counts its two or four bytes.
std::size_t FilePosition(std::string_view bytes, std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  // With a UTF-8 mark, positions only shift by its three bytes.
  if (bytes.substr(0, 3) == Utf8Mark) return pos + Utf8Mark.size();
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                           (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (!utf16) return pos;
  std::size_t offset = 2;
  const std::size_t before = std::min(pos - 1, text.size());
  // Each UTF-8 lead byte stands for one character: 2 file bytes, or 4 for a lead of 0xF0 or more,
  // which came from a surrogate pair. Continuation bytes add nothing.
  for (std::size_t i = 0; i < before; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) offset += b >= 0xF0 ? 4 : 2;
  }
  // A position inside a character stands at the character's first byte.
  if (before < text.size() && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80) {
    std::size_t lead = before;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
      --lead;
    offset -= static_cast<unsigned char>(text[lead]) >= 0xF0 ? 4 : 2;
  }
  return offset + 1;
}

// The parser's complaint in words of our own: what it met and what it expected. Its own text is
// English and quotes the bytes it read, which may be anything.
std::string ParseReason(std::string_view what) {
  static constexpr std::pair<std::string_view, std::string_view> lexer[] = {
      {"ill-formed UTF-8", "байт, недопустимый в UTF-8"},
      {"missing closing quote", "строка не закрыта кавычкой"},
      {"must be followed by 4 hex digits", "за \\u должны следовать четыре шестнадцатеричные цифры"},
      {"surrogate", "неверная суррогатная пара \\u"},
      {"forbidden character after backslash", "недопустимый знак после обратной косой черты"},
      {"control character", "управляющий знак внутри строки"},
      {"invalid number", "неверная запись числа"},
      {"invalid literal", "недопустимый знак"},
      {"invalid BOM", "неполная метка порядка байтов"},
  };
  static constexpr std::pair<std::string_view, std::string_view> met[] = {
      {"end of input", "текст обрывается"},
      {"string literal", "не ожидалась строка"},
      {"number literal", "не ожидалось число"},
      {"true literal", "не ожидалось логическое значение"},
      {"false literal", "не ожидалось логическое значение"},
      {"null literal", "не ожидалось пустое значение"},
      {"'['", "не ожидался знак «[»"},
      {"'{'", "не ожидался знак «{»"},
      {"']'", "не ожидался знак «]»"},
      {"'}'", "не ожидался знак «}»"},
      {"':'", "не ожидался знак «:»"},
      {"','", "не ожидался знак «,»"},
  };
  static constexpr std::pair<std::string_view, std::string_view> expected[] = {
      {"end of input", "ожидался конец текста"},      {"'[', '{', or a literal", "ожидалось значение"},
      {"string literal", "ожидался ключ в кавычках"}, {"':'", "ожидался знак «:»"},
      {"']'", "ожидался знак «,» или «]»"},           {"'}'", "ожидался знак «,» или «}»"},
  };
  auto lookup = [](const auto &table, std::string_view text) -> std::string_view {
    for (const auto &[english, russian] : table)
      if (text.find(english) != std::string_view::npos) return russian;
    return {};
  };
  std::string_view detail = what;
  // Only the text after " - " is examined.
  if (const std::size_t dash = detail.find(" - "); dash != std::string_view::npos)
    detail.remove_prefix(dash + 3);
  // The text ends with what was expected, when anything was; the bytes quoted before it may hold anything.
  std::string_view expectation;
  for (const auto &[english, russian] : expected)
    if (detail.ends_with("; expected " + std::string(english))) {
      expectation = russian;
      detail.remove_suffix(english.size() + 11);
      break;
    }
  std::string_view reason;
  // Errors that carry "; last read: " come from reading tokens, other errors from meeting an
  // unexpected token; the first table entry found in the text wins.
  if (const std::size_t read = detail.find("; last read: "); read != std::string_view::npos)
    reason = lookup(lexer, detail.substr(0, read));
  else if (detail.starts_with("unexpected "))
    reason = lookup(met, detail.substr(11));
  // Any message that no table entry matches falls back to a general wording, so the reader never
  // sees the parser's own English text.
  std::string out(reason.empty() ? std::string_view("неверная запись") : reason);
  if (!expectation.empty()) out += "; " + std::string(expectation);
  return out;
}

// Names a member's type for a drop record; every numeric type falls to the default.
std::string TypeName(const json &v) {
  switch (v.type()) {
  case json::value_t::string:
    return "строка";
  case json::value_t::array:
    return "массив";
  case json::value_t::object:
    return "объект";
  case json::value_t::boolean:
    return "логическое значение";
  case json::value_t::null:
    return "null";
  case json::value_t::binary:
    return "двоичные данные";
  default:
    return "число";
  }
}

// Builds the tree with every object key lower-cased as the parser delivers it; a key that repeats
// after lower-casing is refused, as a second member with the same key is.
class LowerKeySax : public nlohmann::json_sax<json> {
public:
  // bytes: the file as read; text: what the parser reads, decoded from it.
  LowerKeySax(json &root, std::string_view bytes, std::string_view text)
      : root_(root), bytes_(bytes), text_(text) {}

  // Each scalar is placed at once into the innermost open container; returning true lets the
  // parser go on.
  bool null() override { return Put(json(nullptr)); }
  bool boolean(bool v) override { return Put(json(v)); }
  bool number_integer(number_integer_t v) override { return Put(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Put(json(v)); }
  bool number_float(number_float_t v, const string_t &) override { return Put(json(v)); }
  bool string(string_t &v) override { return Put(json(std::move(v))); }
  bool binary(binary_t &v) override { return Put(json(std::move(v))); }
  // Containers are placed empty and then filled while they sit on the stack.
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }
  bool key(string_t &k) override {
    // Keys are counted in text order, so KeyPosition can find a repeated key by its number.
    ++keysSeen_;
    // The key as written, cut to 255 bytes, names the member in a later number-overflow message.
    keyAsWritten_ = CutUtf8(k, 255);
    std::string low = LowerLatin(k);
    if (!keys_.back().insert(low).second)
      throw Error("Ошибка документа JSON: ключ \"" + CutUtf8(k, 255) + "\" повторяется в позиции " +
                  std::to_string(Position(KeyPosition(text_, keysSeen_))));
    key_ = std::move(low);
    return true;
  }
  bool parse_error(std::size_t position, const std::string &token,
                   const nlohmann::detail::exception &ex) override {
    if (ex.id == NumberOverflow) {
      // Valid text, but no number the program holds: which number, where and under which key.
      const std::size_t first = position >= token.size() ? position + 1 - token.size() : position;
      std::string text = "Ошибка документа JSON: число " +
                         (token.size() > 40 ? token.substr(0, 40) + "…" : token) + " в позиции " +
                         std::to_string(Position(first));
      // The key is named only when the number is an object member.
      if (!stack_.empty() && stack_.back()->is_object()) text += " (ключ \"" + keyAsWritten_ + "\")";
      throw Error(text + " вне диапазона чисел");
    }
    // Any other parser error becomes a message with a file position and a Russian reason.
    throw Error("Ошибка документа JSON: неверный текст в позиции " + std::to_string(Position(position)) +
                " (" + ParseReason(ex.what()) + ")");
  }

private:
  json *Place(json &&v) {
    // The first value becomes the root; the root object check comes after parsing.
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json &parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // The key set has refused a repeat already: append without the map's linear search.
    auto &members = parent.get_ref<json::object_t &>();
    members.emplace_back(std::move(key_), std::move(v));
    return &members.back().second;
  }
  bool Put(json &&v) {
    Place(std::move(v));
    return true;
  }
  bool Open(json &&v) {
    // The depth is checked before the container is placed, so the tree never grows beyond
    // MaxNesting levels.
    if (stack_.size() >= TJSONDoc::MaxNesting)
      throw Error("Ошибка документа JSON: вложенность глубже " + std::to_string(TJSONDoc::MaxNesting) +
                  " уровней в позиции " +
                  std::to_string(Position(NestingPosition(text_, TJSONDoc::MaxNesting + 1))));
    stack_.push_back(Place(std::move(v)));
    keys_.emplace_back();
    return true;
  }
  bool Close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  std::size_t Position(std::size_t inText) const { return FilePosition(bytes_, text_, inText); }

  // The parser's code for a number beyond the range of doubles.
  static constexpr int NumberOverflow = 406;

  json &root_;
  std::string_view bytes_;
  std::string_view text_;
  std::size_t keysSeen_ = 0;
  // Pointers to the open containers, innermost last. They stay valid because a parent gains no
  // member while one of its children is open.
  std::vector<json *> stack_;
  // One key set per open container, arrays included, so keys_.back() always belongs to the
  // innermost one.
  std::vector<std::unordered_set<std::string>> keys_;
  // The lower-cased key that waits for its value; Place moves it into the member.
  std::string key_;
  std::string keyAsWritten_;
};

// Finds the member whose key equals lowKey, starting after the last hit so that readers asking in
// written order find each key at once.
json *FindMember(json &obj, const std::string &lowKey, std::size_t &lastHit) {
  auto *members = obj.get_ptr<json::object_t *>();
  // A value that is not an object, or an empty object, has no members to find.
  if (members == nullptr || members->empty()) return nullptr;
  const std::size_t n = members->size();
  // E.g. with keys a, b, c, reading a leaves lastHit at 1, so b is found on the first comparison.
  // A hint past the end starts again at 0.
  const std::size_t start = lastHit < n ? lastHit : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (start + k) % n;
    auto &member = *(members->begin() + static_cast<std::ptrdiff_t>(i));
    if (member.first == lowKey) {
      lastHit = i + 1;
      return &member.second;
    }
  }
  return nullptr;
}

} // namespace

// Text without a known mark is kept as it is; invalid UTF-8 is left for the parser to report.
std::string DecodeFileText(std::string_view bytes) {
  if (bytes.substr(0, 3) == Utf8Mark) return std::string(bytes.substr(3));
  if (bytes.size() >= 2) {
    auto b0 = static_cast<unsigned char>(bytes[0]);
    auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) return Utf16ToUtf8(bytes.substr(2), false);
    if (b0 == 0xFE && b1 == 0xFF) return Utf16ToUtf8(bytes.substr(2), true);
  }
  return std::string(bytes);
}

void TJSONDoc::Init() {
  Done();
  root_ = std::make_unique<json>(json::object());
  objects_.fill(nullptr);
  arrays_.fill(nullptr);
  lastHit_.fill(0);
  // Level 1 is the root object; index 0 is never used.
  objects_[1] = root_.get();
  for (auto &k : writtenKeys_)
    k.clear();
  ForgetWalk();
  Level = 1;
  MaxLevel = 1;
  Value.clear();
  ItemCount = 0;
}

void TJSONDoc::Done() {
  for (auto &w : writing_)
    w.reset();
  objects_.fill(nullptr);
  arrays_.fill(nullptr);
  root_.reset();
  ForgetWalk();
  // With MaxLevel at 0, OpenArray does nothing until Init.
  MaxLevel = 0;
  Level = 0;
}

// Clears the read path and the drop records, so neither carries over to another document.
void TJSONDoc::ForgetWalk() {
  arrayKeys_.fill(std::string());
  selected_.fill(-1);
  drops_.clear();
  dropped_.clear();
}

// Null at level 0 and inside an array before an item is chosen or added.
json *TJSONDoc::CurrentObject() const {
  if (Level < 1 || Level > MaxLevels) return nullptr;
  return objects_[static_cast<std::size_t>(Level)];
}

void TJSONDoc::AddValue(std::string_view key, std::string_view value) {
  json *obj = CurrentObject();
  if (obj == nullptr) Misuse("нет текущего объекта");
  // Keys are compared lower-cased per level, so "Name" after "name" is refused; the key is stored
  // as written.
  if (!writtenKeys_[static_cast<std::size_t>(Level)].insert(LowerLatin(key)).second)
    Misuse("ключ \"" + std::string(key) + "\" уже записан");
  obj->get_ref<json::object_t &>().emplace_back(std::string(key), json(std::string(value)));
}

void TJSONDoc::OpenArray() {
  // Without an open document, or at the deepest level, the call does nothing instead of raising.
  if (MaxLevel <= 0 || Level < 1 || Level >= MaxLevels) return;
  const auto next = static_cast<std::size_t>(Level + 1);
  // The array is built apart from the tree and attached only by CloseArray.
  writing_[next] = std::make_unique<json>(json::array());
  arrays_[next] = writing_[next].get();
  // With no item yet, AddValue fails at this level until AddItem.
  objects_[next] = nullptr;
  Level += 1;
  if (MaxLevel < Level) MaxLevel = Level;
}

void TJSONDoc::AddItem() {
  const auto lvl = static_cast<std::size_t>(Level);
  if (Level < 2 || writing_[lvl] == nullptr) Misuse("нет открытого массива");
  writing_[lvl]->push_back(json::object());
  // The pointer is reset to the newest item after every push_back, so the pointer to an earlier
  // item, which the push may move, is never used again.
  objects_[lvl] = &writing_[lvl]->back();
  // Each item starts with an empty key set of its own.
  writtenKeys_[lvl].clear();
}

void TJSONDoc::CloseArray(std::string_view key) {
  const auto lvl = static_cast<std::size_t>(Level);
  if (Level < 2 || writing_[lvl] == nullptr) Misuse("нет открытого массива");
  json *parent = objects_[lvl - 1];
  if (parent == nullptr) Misuse("нет текущего объекта");
  // The array's key shares the parent object's key set with its string values.
  if (!writtenKeys_[lvl - 1].insert(LowerLatin(key)).second)
    Misuse("ключ \"" + std::string(key) + "\" уже записан");
  // The finished array moves into the parent, and its level is cleared.
  parent->get_ref<json::object_t &>().emplace_back(std::string(key), std::move(*writing_[lvl]));
  writing_[lvl].reset();
  arrays_[lvl] = nullptr;
  objects_[lvl] = nullptr;
  Level -= 1;
}

// Compact output after the UTF-8 mark, ending with a newline.
std::string TJSONDoc::SaveToText() const {
  if (root_ == nullptr) Misuse("документ не открыт");
  std::string out(Utf8Mark);
  // Invalid UTF-8 becomes U+FFFD rather than failing the whole save.
  out += root_->dump(-1, ' ', false, json::error_handler_t::replace);
  out += '\n';
  return out;
}

void TJSONDoc::SaveToFile(const std::string &fileName) const {
  WriteFileAtomic(fileName, SaveToText());
}

bool TJSONDoc::LoadFromText(std::string_view bytes) {
  std::string text = DecodeFileText(bytes);
  // The old document and cursor are dropped before parsing, so a failed load leaves no document
  // open, at Level 0.
  root_.reset();
  objects_.fill(nullptr);
  arrays_.fill(nullptr);
  lastHit_.fill(0);
  ForgetWalk();
  Level = 0;
  bool blank = true;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      blank = false;
      break;
    }
  // Empty or whitespace-only text is no document: the answer is false, not an error.
  if (blank) return false;
  // The parser stops at a raw NUL as if the text ended there: refuse it instead.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
    throw Error("Ошибка документа JSON: нулевой байт в позиции " +
                std::to_string(FilePosition(bytes, text, nul + 1)));
  auto parsed = std::make_unique<json>();
  LowerKeySax sax(*parsed, bytes, text);
  // Strict parsing: only whitespace may follow the value, and comments are not accepted.
  json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, false);
  if (!parsed->is_object()) throw Error("Ошибка документа JSON: корень документа не объект");
  root_ = std::move(parsed);
  objects_[1] = root_.get();
  Level = 1;
  // A deeper MaxLevel from earlier use is kept.
  if (MaxLevel < 1) MaxLevel = 1;
  return true;
}

bool TJSONDoc::LoadFromFile(const std::string &fileName) {
  // The file is opened in binary mode, so its mark and UTF-16 bytes reach DecodeFileText
  // unchanged.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Error("Ошибка чтения файла " + fileName);
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only bad() counts as a read failure; reaching the end of the file is expected.
  if (in.bad()) throw Error("Ошибка чтения файла " + fileName);
  return LoadFromText(ss.str());
}

bool TJSONDoc::FindArray(std::string_view key) {
  // No level is left below the deepest one to go down into.
  if (Level < 1 || Level >= MaxLevels) return false;
  json *obj = CurrentObject();
  if (obj == nullptr) return false;
  const auto lvl = static_cast<std::size_t>(Level);
  // The per-level hint is used, so a caller reading the keys in written order finds each key at
  // once.
  json *member = FindMember(*obj, LowerLatin(key), lastHit_[lvl]);
  if (member == nullptr) return false;
  const auto next = lvl + 1;
  // A member of another type reads as an empty array; the tree itself is left as it is.
  if (!member->is_array()) NoteDrop(key, *member, "массив");
  // A member that is not an array is read as the shared empty array, with a drop recorded.
  arrays_[next] = member->is_array() ? member : &emptyArray_;
  objects_[next] = nullptr;
  arrayKeys_[next] = std::string(key);
  // No item is selected yet, so CurrentObject is null until SelectItem.
  selected_[next] = -1;
  lastHit_[next] = 0;
  // ItemCount tells callers the valid range of SelectItem.
  ItemCount = static_cast<std::int32_t>(arrays_[next]->size());
  Level += 1;
  if (MaxLevel < Level) MaxLevel = Level;
  return true;
}

const json &TJSONDoc::SelectItem(std::int32_t index) {
  const auto lvl = static_cast<std::size_t>(Level);
  if (Level < 2 || arrays_[lvl] == nullptr) Misuse("нет открытого массива");
  json &arr = *arrays_[lvl];
  // Set first, so that a refusal names the element it refused.
  selected_[lvl] = index;
  if (index < 0 || static_cast<std::size_t>(index) >= arr.size())
    Misuse("нет элемента массива с индексом " + std::to_string(index));
  json &item = arr[static_cast<std::size_t>(index)];
  if (!item.is_object()) Misuse("элемент массива с индексом " + std::to_string(index) + " не объект");
  // The chosen item becomes the current object, and its key hint restarts.
  objects_[lvl] = &item;
  lastHit_[lvl] = 0;
  return item;
}

bool TJSONDoc::LeaveArray() {
  // Level 1 is the floor, so the root is never left.
  if (Level <= 1) return false;
  const auto lvl = static_cast<std::size_t>(Level);
  // Leaving an array that is still being written discards it without attaching it.
  writing_[lvl].reset();
  arrays_[lvl] = nullptr;
  objects_[lvl] = nullptr;
  Level -= 1;
  return true;
}

bool TJSONDoc::GetValue(std::string_view key) {
  // Value is cleared first, so every false answer leaves it empty.
  Value.clear();
  json *obj = CurrentObject();
  if (obj == nullptr) return false;
  json *member = FindMember(*obj, LowerLatin(key), lastHit_[static_cast<std::size_t>(Level)]);
  if (member == nullptr) return false;
  // Only strings are values here; any other type is noted as a drop and reads as absent.
  if (!member->is_string()) {
    NoteDrop(key, *member, "строка");
    return false;
  }
  Value = member->get_ref<const std::string &>();
  return true;
}

bool TJSONDoc::HasMember(std::string_view key) const {
  json *obj = CurrentObject();
  if (obj == nullptr) return false;
  // A lookup of its own: the readers' hint stays where the last read left it.
  std::size_t hint = lastHit_[static_cast<std::size_t>(Level)];
  return FindMember(*obj, LowerLatin(key), hint) != nullptr;
}

std::int32_t TJSONDoc::MemberCount() const {
  const json *obj = CurrentObject();
  // An object that has not been chosen yet, or a missing document, counts 0 members.
  if (obj == nullptr || !obj->is_object()) return 0;
  return static_cast<std::int32_t>(obj->size());
}

std::vector<std::string> TJSONDoc::Path() const {
  std::vector<std::string> path;
  // E.g. inside the item at index 2 of "items", then the array "parts" with no item chosen, gives
  // "items[2]" and "parts".
  for (std::int32_t lvl = 2; lvl <= Level && lvl <= MaxLevels + 1; ++lvl) {
    const auto l = static_cast<std::size_t>(lvl);
    path.push_back(selected_[l] < 0 ? arrayKeys_[l]
                                    : arrayKeys_[l] + "[" + std::to_string(selected_[l]) + "]");
  }
  return path;
}

void TJSONDoc::NoteDrop(std::string_view key, const json &member, std::string_view wanted) {
  NoteDrop(key, TypeName(member), wanted);
}

void TJSONDoc::NoteDrop(std::string_view key, std::string found, std::string_view wanted) {
  TJSONDrop drop{Path(), std::string(key), std::move(found), std::string(wanted)};
  // Readers ask some keys twice: one record per member of one object.
  std::string id;
  // The id joins the path steps and the lower-cased key, e.g. "items[2]/parts/name".
  for (const auto &step : drop.Path)
    id += step + '/';
  id += LowerLatin(key);
  // A second read of the same member adds no record.
  if (!dropped_.insert(std::move(id)).second) return;
  drops_.push_back(std::move(drop));
}

std::vector<TJSONDrop> TJSONDoc::TakeDrops() {
  std::vector<TJSONDrop> taken;
  // The swap hands the records over and leaves the list empty for the next reads.
  taken.swap(drops_);
  return taken;
}

} // namespace zr
