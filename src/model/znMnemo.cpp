/*
 * The model side of a mimic diagram. It holds at most 30 elements in insertion order and a
 * background file name. Draw loads the background and then paints each element through
 * DrawMnemoObj on the canvas that the caller supplies. Elements are reached by 1-based position,
 * and a position outside the range raises zr::Error. A diagram answers no parameter keys.
 * Placement mode is the pair of kind and state: SetPlaceMode sets it, and MouseUp clears it.
 */
#include "model/znMnemo.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

void TMnemoObj::Init() {
  *this = TMnemoObj{};
}

namespace {
// A far corner beyond the int32 range stops at its edge instead of overflowing.
std::int32_t FarEdge(std::int32_t from, std::int32_t size) {
  // Example: from = INT32_MAX - 5 and size = 20 give 2147483662 in 64 bits. The clamp holds that
  // at INT32_MAX. A negative size can likewise stop at INT32_MIN.
  const std::int64_t edge = static_cast<std::int64_t>(from) + size;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
}
} // namespace

void TMnemoObj::UpdateRect() {
  // Rect is a derived field. It goes stale if X, Y, W or H change without this call.
  Rect = TMnemoRect{X, Y, FarEdge(X, W), FarEdge(Y, H)};
}

bool TMnemoObj::Contains(std::int32_t px, std::int32_t py) const {
  // Widen before adding so a corner near the int32 edge cannot overflow.
  const std::int64_t x = X, y = Y;
  return x <= px && px <= x + W && y <= py && py <= y + H;
}

void DrawMnemoObj(const TMnemoObj &obj, IMnemoCanvas &canvas) {
  canvas.SetBrushColor(obj.FillColor);
  canvas.SetPenColor(obj.FrameColor);
  canvas.Rectangle(obj.Rect);
  canvas.SetFont(obj.FontName, obj.FontSize, obj.FontColor);
  const TMnemoTextExtent extent = canvas.TextExtent(obj.Text);
  // Integer division truncates toward zero, so a text wider than its element shifts left by the smaller half.
  const std::int64_t left = obj.X + (static_cast<std::int64_t>(obj.W) - extent.Width) / 2;
  const std::int64_t top = obj.Y + (static_cast<std::int64_t>(obj.H) - extent.Height) / 2;
  canvas.TextOut(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), obj.Text);
}

TMnemo::TMnemo(TZantComponent *owner) : TZantComponent(ctMnemo, owner) {
  // The reserve covers the cap that AddElement enforces, so a push_back never reallocates.
  // References returned by Element therefore stay valid while elements are added.
  elements_.reserve(kMaxElements);
}

TMnemo::~TMnemo() = default;

std::int32_t TMnemo::AddElement(const TMnemoObj &obj) {
  // A full diagram leaves the list unchanged, and the caller can tell from the 0.
  if (Count() >= kMaxElements) return 0;
  elements_.push_back(obj);
  return Count();
}

TMnemoObj &TMnemo::Element(std::int32_t position) {
  // The non-const overload reuses the const one, so the range check and its message exist in one
  // place only.
  return const_cast<TMnemoObj &>(static_cast<const TMnemo &>(*this).Element(position));
}

const TMnemoObj &TMnemo::Element(std::int32_t position) const {
  if (position < 1 || position > Count()) {
    char digits[16];
    // Sixteen bytes hold any int32 in decimal, sign included, so to_chars cannot fail here.
    const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
    throw Error("Ошибка: элемент мнемосхемы " + std::string(digits, end) + " не существует");
  }
  return elements_[static_cast<std::size_t>(position - 1)];
}

void TMnemo::SetBackground(const std::string &name) {
  // The stored name is cut at a character boundary, so a long UTF-8 name never ends in half a
  // letter.
  background_ = CutUtf8(name, kMnemoTextBytes);
}

void TMnemo::SetPlaceMode(std::int32_t kind, std::int32_t state) {
  pendingKind_ = kind;
  placeState_ = state;
}

// Pressing and moving the mouse change nothing in the model. Only MouseUp acts.
void TMnemo::MouseDown(std::int32_t, std::int32_t, std::int32_t) {}

void TMnemo::MouseMove(std::int32_t, std::int32_t) {}

// A placement ends only when a kind is pending and the state is 2. In any other state, releasing
// the button keeps the pending placement.
void TMnemo::MouseUp(std::int32_t, std::int32_t, std::int32_t) {
  if (pendingKind_ != mekNone && placeState_ == 2) {
    pendingKind_ = mekNone;
    placeState_ = 0;
  }
}

void TMnemo::Draw(IMnemoCanvas &canvas) const {
  if (background_.empty()) return;
  // The folder and the name are joined with no separator added. If LoadBackground raises
  // zr::Error, the error propagates and no element is drawn.
  canvas.LoadBackground(ctx().MnemoFolder + background_);
  for (const TMnemoObj &obj : elements_)
    DrawMnemoObj(obj, canvas);
}

// Every key is ignored, whatever the value.
void TMnemo::SetParam(const std::string &, const std::string &) {}

std::string TMnemo::GetParam(const std::string &) {
  return "null";
}

std::string TMnemo::GetParamRaw(const std::string &) {
  return "null";
}

} // namespace zr
