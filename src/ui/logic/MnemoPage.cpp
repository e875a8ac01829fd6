/*
 * Edits, draws and drives the mnemonic diagram chosen on the page, which is the current
 * processor's diagram at index CurObj. Each action looks the diagram up again through Current and
 * does nothing when there is none. Drawing goes to the canvas and then calls the optional Shown
 * callback.
 */
#include "ui/logic/MnemoPage.h"

#include "model/znMnemo.h"
#include "model/znProc.h"

namespace zr::ui {

MnemoPage::MnemoPage(U1intf &state, FileChooser &files, IMnemoCanvas &canvas, std::function<void()> shown)
    : S(state), Files(&files), Canvas(canvas), Shown(std::move(shown)) {}

// Returns null when there is no processor or CurObj lies outside 0 to MnemoCount()-1.
TMnemo *MnemoPage::Current() const {
  TProc *proc = S.CurProcessor;
  if (!proc || S.CurObj < 0 || S.CurObj >= proc->MnemoCount()) return nullptr;
  return proc->Mnemos[static_cast<std::size_t>(S.CurObj)].get();
}

void MnemoPage::ShowFields() {
  const TMnemo *m = Current();
  if (!m) return;
  Fields.Name = m->Name;
  Fields.Comment = m->Comment;
  Fields.Picture = m->Background();
}

void MnemoPage::Apply() {
  TMnemo *m = Current();
  if (!m) return;
  m->SetName(Fields.Name);
  m->SetComment(Fields.Comment);
  S.RebuildTree();
}

// Only buttons 0 to 4 index kToolKinds; others are ignored.
void MnemoPage::Tool(std::int32_t button) {
  TMnemo *m = Current();
  if (!m || button < 0 || button >= 5) return;
  m->SetPlaceMode(kToolKinds[button], 1);
}

void MnemoPage::Draw(const TMnemo &mnemo) {
  mnemo.Draw(Canvas);
  if (Shown) Shown();
}

void MnemoPage::ChoosePicture() {
  if (!Current()) return;
  std::string path = Fields.Picture;
  if (!Files->ChooseFile("Фон мнемосхемы", "Рисунки (*.bmp *.png *.jpg *.jpeg);;Все файлы (*)", path)) return;
  // The dialog let timers run: the diagram is looked up again.
  TMnemo *m = Current();
  if (!m) return;
  m->SetBackground(path);
  Fields.Picture = m->Background();
  Draw(*m);
}

// This acts on the first diagram, not on the current one.
void MnemoPage::DefaultPicture() {
  TProc *proc = S.CurProcessor;
  if (!proc || proc->MnemoCount() == 0) return;
  TMnemo &first = *proc->Mnemos[0];
  first.SetBackground(DefaultPicturePath());
  Draw(first);
}

void MnemoPage::MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) {
  if (TMnemo *m = Current()) m->MouseDown(button, x, y);
}

void MnemoPage::MouseMove(std::int32_t x, std::int32_t y) {
  if (TMnemo *m = Current()) m->MouseMove(x, y);
}

void MnemoPage::MouseUp(std::int32_t button, std::int32_t x, std::int32_t y) {
  if (TMnemo *m = Current()) m->MouseUp(button, x, y);
}

std::string MnemoPage::DefaultPicturePath() const {
  // Without a log the folder prefix is empty, which leaves a relative path.
  return (S.Log ? S.Log->ProgramFolder() : std::string()) + "data/imgs/pic.bmp";
}

} // namespace zr::ui
