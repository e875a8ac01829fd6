#pragma once
// The decision table of a close question shared by what a close may lose: an unedited, edited or
// never saved piece of work, each answer, and how a save after "Да" ends.
#include <string>

#include "ui/logic/Ports.h"

namespace zr::test {

struct CloseCase {
  enum State { Unedited, Edited, NeverSaved };
  enum Save { NoSave, Writes, WriterFails, DialogCancelled };
  State state;
  ui::YesNoCancel answer; // for unedited work: Yes is OK, anything else Cancel
  Save save;
  bool closes;

  static constexpr const char *kStates[] = {"unedited", "edited", "never saved"};
  static constexpr const char *kAnswers[] = {"Да", "Нет", "Отмена"};
  static constexpr const char *kSaves[] = {"", ", written", ", the writer fails", ", the dialog cancelled"};
  // "the program, edited, Да, written"
  std::string What(bool program) const {
    return std::string(program ? "the program, " : "the application, ") + kStates[state] + ", " +
           kAnswers[static_cast<int>(answer)] + kSaves[save];
  }
};

inline constexpr CloseCase kCloseCases[] = {
    {CloseCase::Unedited, ui::YesNoCancel::Yes, CloseCase::NoSave, true},
    {CloseCase::Unedited, ui::YesNoCancel::Cancel, CloseCase::NoSave, false},
    {CloseCase::Edited, ui::YesNoCancel::Yes, CloseCase::Writes, true},
    {CloseCase::Edited, ui::YesNoCancel::Yes, CloseCase::WriterFails, false},
    {CloseCase::Edited, ui::YesNoCancel::No, CloseCase::NoSave, true},
    {CloseCase::Edited, ui::YesNoCancel::Cancel, CloseCase::NoSave, false},
    {CloseCase::NeverSaved, ui::YesNoCancel::Yes, CloseCase::Writes, true},
    {CloseCase::NeverSaved, ui::YesNoCancel::Yes, CloseCase::WriterFails, false},
    {CloseCase::NeverSaved, ui::YesNoCancel::Yes, CloseCase::DialogCancelled, false},
    {CloseCase::NeverSaved, ui::YesNoCancel::No, CloseCase::NoSave, true},
    {CloseCase::NeverSaved, ui::YesNoCancel::Cancel, CloseCase::NoSave, false},
};

} // namespace zr::test
