#pragma once
// The mimic diagram page: its fields, "Применить", the element tools, the background picture
// buttons and the picture's mouse events, for the diagram at CurObj.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/logic/PageOps.h"
#include "ui/logic/U1intf.h"

namespace zr {
class IMnemoCanvas;
class TMnemo;
} // namespace zr

namespace zr::ui {

struct MnemoFields {
  std::string Name = "Мнемосхема";
  std::string Comment = "Мнемосхема процесса";
  std::string Picture = "pic.bmp";
};

class MnemoPage {
public:
  // The tools' element kinds, in the order of their buttons.
  static constexpr std::int32_t kToolKinds[5] = {1, 2, 3, 5, 7};

  // shown: the page's picture takes what the canvas now holds.
  MnemoPage(U1intf &state, FileChooser &files, IMnemoCanvas &canvas, std::function<void()> shown);

  MnemoFields Fields;

  TMnemo *Current() const;
  void ShowFields();
  // "Применить": name and comment from the fields.
  void Apply();
  // Tool button 0..4: the diagram waits to place that kind.
  void Tool(std::int32_t button);
  // "..." of " Фон ".
  void ChoosePicture();
  // "Button7": the processor's first diagram gets the shipped picture.
  void DefaultPicture();
  void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y);
  void MouseMove(std::int32_t x, std::int32_t y);
  void MouseUp(std::int32_t button, std::int32_t x, std::int32_t y);

  // The program folder, then "data/imgs/pic.bmp".
  std::string DefaultPicturePath() const;

  // Replaces the file choice (tests).
  void SetFiles(FileChooser &files) { Files = &files; }

private:
  void Draw(const TMnemo &mnemo);

  U1intf &S;
  FileChooser *Files;
  IMnemoCanvas &Canvas;
  std::function<void()> Shown;
};

} // namespace zr::ui
