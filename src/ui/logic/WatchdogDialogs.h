#pragma once
// The MV watchdog dialog ("FormWD") and the processor watchdog dialog ("FormProcWD"): their
// controls as plain data, their preparation, checks and applies over the current processor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/logic/DialogState.h"
#include "ui/logic/NodeIdFields.h"

namespace zr {
class TProc;
}

namespace zr::ui {

class U1intf;

// The tag page of a server's protocol: DA for OPC DA and PI, UA, MQTT.
TagPage WatchdogTagPage(std::uint8_t protocol);
// The action items of "Действие", action codes 0, 1, 2.
const std::vector<std::string> &WDActionItems();
// The check's failure text for a server of that protocol.
std::string WatchdogCheckMessage(std::uint8_t protocol);

// The waiting-time box takes backspace, "." and the digits; a key other than backspace and "."
// only while the text followed by "99" is still a 32-bit decimal integer.
bool WaitingTimeKeyAccepted(const std::string &text, const std::string &key);

struct WDForm {
  std::string Caption = "Добавить сторож";
  ComboState Server;
  // The offered MVs; each item's object is the variable's index in the processor's list.
  ComboState Var;
  ComboState Action;
  std::string ReqModeTag;
  std::string WDTag;
  NodeIdFields ReqModeNode;
  NodeIdFields WDNode;
  TagPage Page = TagPage::DA;
};

struct ProcWDForm {
  std::string Caption = "Сторож процессора";
  ComboState Server;
  std::string WaitingTime = "5";
  std::string IsAliveTag;
  std::string ItIsAliveTag;
  NodeIdFields IsAliveNode;
  NodeIdFields ItIsAliveNode;
  TagPage Page = TagPage::DA;
};

class WDDialog {
public:
  explicit WDDialog(U1intf &state);
  WDForm F;
  // Prepares the dialog for the pending action; false (after its box) when it must not open.
  bool Prepare();
  // A server or variable choice shows the tag page of the chosen server's protocol.
  void ShowTagPage();
  void ServerChosen(int index);
  void VarChosen(int index);
  std::optional<std::string> CheckWD() const;
  // "Применить": a failed check warns and stores nothing; the dialog closes either way.
  void Apply();
  void ApplyWD();

private:
  std::uint8_t ChosenProtocol() const;
  U1intf &S;
};

class ProcWDDialog {
public:
  explicit ProcWDDialog(U1intf &state);
  ProcWDForm F;
  // False when the processor has no servers.
  bool Prepare();
  void ShowTagPage();
  void ServerChosen(int index);
  std::optional<std::string> CheckProcWD() const;
  // "Применить": true when the check passed and the fields were stored (the dialog then closes);
  // a failed check warns and the dialog stays open.
  bool Apply();
  void ApplyProcWD();

private:
  std::uint8_t ChosenProtocol() const;
  U1intf &S;
};

} // namespace zr::ui
