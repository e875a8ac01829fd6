#pragma once
// Mimic diagram: a background picture with up to 30 labelled rectangles drawn on it.
// The model is Qt-free; it paints through IMnemoCanvas, which the GUI implements.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/znComponent.h"

namespace zr {

// Kind of the element the user is about to place.
enum TMnemoElementKind : std::int32_t {
  mekNone = 0,
  mekValue = 1,
  mekInput = 2,
  mekButton = 3,
  mekLamp = 5,
  mekRect = 7,
};

// Colours keep red in the low byte (0x00BBGGRR).
using TMnemoColor = std::int32_t;

struct TMnemoRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TMnemoRect &) const = default;
};

struct TMnemoTextExtent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

constexpr std::size_t kMnemoAttrBytes = 30;
constexpr std::size_t kMnemoTextBytes = 255;

// One element of a diagram. The fields that no drawing reads are kept so an element round-trips whole.
struct TMnemoObj {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t W = 20;
  std::int32_t H = 20;
  TMnemoColor FillColor = 0xFFFFFF;
  TMnemoColor SecondColor = 0xFFFFFF;
  TMnemoColor FrameColor = 0;
  TMnemoColor FontColor = 0;
  TMnemoRect Rect;
  std::int32_t Reserved1 = 0;
  std::string Attr = "value";
  std::string Text = "0.00";
  std::string SecondText = "XXX";
  std::string FontName = "Arial";
  std::int32_t FontSize = 12;
  std::int32_t Reserved2 = 0;
  double LowValue = 0.0;
  double HighValue = 100.0;
  std::array<std::int32_t, 5> Reserved3{};

  // Restores every field to its default.
  void Init();
  // Rect := (x, y, x + w, y + h).
  void UpdateRect();
  // Both edges count as inside.
  bool Contains(std::int32_t px, std::int32_t py) const;
};

// Drawing surface of a diagram. LoadBackground raises zr::Error when the file cannot be loaded.
class IMnemoCanvas {
public:
  virtual ~IMnemoCanvas() = default;
  virtual void LoadBackground(const std::string &path) = 0;
  virtual void SetBrushColor(TMnemoColor color) = 0;
  virtual void SetPenColor(TMnemoColor color) = 0;
  // Fills with the brush and frames with the pen, covering Left..Right-1 and Top..Bottom-1.
  virtual void Rectangle(const TMnemoRect &rect) = 0;
  // Size is in points.
  virtual void SetFont(const std::string &name, std::int32_t size, TMnemoColor color) = 0;
  virtual TMnemoTextExtent TextExtent(const std::string &text) = 0;
  // (x, y) is the top-left corner of the text.
  virtual void TextOut(std::int32_t x, std::int32_t y, const std::string &text) = 0;
};

// Draws one element: its rectangle, then its text centred on x, y, w and h.
void DrawMnemoObj(const TMnemoObj &obj, IMnemoCanvas &canvas);

class TMnemo : public TZantComponent {
public:
  static constexpr std::int32_t kMaxElements = 30;

  explicit TMnemo(TZantComponent *owner);
  ~TMnemo() override;

  std::int32_t Count() const { return static_cast<std::int32_t>(elements_.size()); }
  // Appends a copy; answers its 1-based position, or 0 when the diagram is full.
  std::int32_t AddElement(const TMnemoObj &obj);
  // 1-based; raises zr::Error outside 1..Count.
  TMnemoObj &Element(std::int32_t position);
  const TMnemoObj &Element(std::int32_t position) const;

  const std::string &Background() const { return background_; }
  // The path of the picture file, relative to ctx().MnemoFolder; cut to 255 bytes.
  void SetBackground(const std::string &name);

  std::int32_t PendingKind() const { return pendingKind_; }
  std::int32_t PlaceState() const { return placeState_; }
  void SetPlaceMode(std::int32_t kind, std::int32_t state);
  void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y);
  void MouseMove(std::int32_t x, std::int32_t y);
  void MouseUp(std::int32_t button, std::int32_t x, std::int32_t y);

  // Nothing when there is no background name; otherwise the picture, then every element in order.
  void Draw(IMnemoCanvas &canvas) const;

  // A diagram has no keys: writes do nothing and reads answer "null".
  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;

private:
  std::vector<TMnemoObj> elements_;
  std::string background_;
  std::int32_t pendingKind_ = mekNone;
  std::int32_t placeState_ = 0;
};

} // namespace zr
