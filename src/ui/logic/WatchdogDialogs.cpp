/*
 * Prepares, checks and stores two watchdog dialogs over the current processor. The MV dialog adds
 * or edits a watchdog link that binds an MV, a server, two tags or UA nodes, and an action. The
 * processor dialog holds the processor's server, two alive tags or nodes and a waiting time. In
 * each dialog, Prepare fills the form from the model, and choosing a server switches the tag page
 * by protocol. The check answers a message or nothing; Apply shows the message, or calls the apply
 * step, which checks again before writing. The helpers in this file shared by both dialogs fill
 * the server combo, look up a server's protocol, test the tags and store them.
 */
#include "ui/logic/WatchdogDialogs.h"

#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

// Items follow the processor's server list, with the alias as text and the server's list index as
// the object.
void FillServers(ComboState &combo, const TProc &proc) {
  combo.Clear();
  TStringsWithObjects names;
  for (std::int32_t k = 0; k < proc.ServerCount(); ++k)
    names.push_back({proc.Servers[static_cast<std::size_t>(k)]->Alias, k});
  CopyStringsWithObjects(names, combo);
}

// A missing processor or an index outside the server list answers spUndefined.
std::uint8_t ServerProtocol(const TProc *proc, std::int64_t index) {
  if (!proc || index < 0 || index >= proc->ServerCount()) return spUndefined;
  return proc->Servers[static_cast<std::size_t>(index)]->Protocol;
}

// Both tags of a DA or PI server, or both node addresses of a UA server.
bool TagsValid(std::uint8_t protocol, const std::string &tagA, const std::string &tagB,
               const NodeIdFields &nodeA, const NodeIdFields &nodeB) {
  // Any protocol other than spDA and spUA answers false, so the check refuses it and
  // WatchdogCheckMessage picks the text.
  switch (protocol) {
  case spDA:
    return !tagA.empty() && !tagB.empty();
  case spUA:
    return nodeA.WatchdogValid() && nodeB.WatchdogValid();
  default:
    return false;
  }
}

// Stores a checked tag or node address into a watchdog link already bound to its server.
void StoreTag(TZantLink &link, std::uint8_t protocol, const std::string &tag, const NodeIdFields &node) {
  // UA writes the node fields through Apply; every other protocol writes the text tag.
  if (protocol == spUA)
    node.Apply(link);
  else
    link.SetTag(tag);
}

} // namespace

// Every protocol other than UA and MQTT, spUndefined included, gets the DA page.
TagPage WatchdogTagPage(std::uint8_t protocol) {
  switch (protocol) {
  case spUA:
    return TagPage::UA;
  case spMQTT:
    return TagPage::MQTT;
  default:
    return TagPage::DA;
  }
}

const std::vector<std::string> &WDActionItems() {
  static const std::vector<std::string> kItems = {"игнорировать", "отключить MV", "отключить процессор"};
  return kItems;
}

std::string WatchdogCheckMessage(std::uint8_t protocol) {
  if (protocol == spMQTT) return "Сервер MQTT не может быть выбран источником!";
  if (protocol == spPI) return "Сервер PI не может быть выбран источником!";
  return "Поля заполнены некорректно!";
}

// The pressed digit is not part of the test; the text is padded with "99". For "1234567" the test
// is "123456799", which parses, so the key is taken. For "12345678" it is "1234567899", which is
// above 2147483647, so the key is refused. A key of more than one character is refused.
bool WaitingTimeKeyAccepted(const std::string &text, const std::string &key) {
  if (key == "\b" || key == ".") return true;
  if (key.size() != 1 || !IsDigitChar(key[0])) return false;
  std::int32_t n = 0;
  return TryStrictInt(text + "99", n);
}

// ---- MV watchdog ----

WDDialog::WDDialog(U1intf &state) : S(state) {
  // Each action item's object is its index, which is the stored action code.
  for (std::size_t k = 0; k < WDActionItems().size(); ++k)
    F.Action.AddItem(WDActionItems()[k], static_cast<std::int64_t>(k));
  F.Action.Select(0);
}

std::uint8_t WDDialog::ChosenProtocol() const {
  return ServerProtocol(S.CurProcessor, F.Server.Object());
}

void WDDialog::ShowTagPage() {
  F.Page = WatchdogTagPage(ChosenProtocol());
}

void WDDialog::ServerChosen(int index) {
  F.Server.Select(index);
  ShowTagPage();
}

void WDDialog::VarChosen(int index) {
  F.Var.Select(index);
  ShowTagPage();
}

bool WDDialog::Prepare() {
  TProc *proc = S.CurProcessor;
  if (!proc) return false;
  if (proc->VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return false;
  }
  if (proc->ServerCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить источники");
    return false;
  }
  // Only waAddWD adds; waEditWD needs the selected link to exist.
  const bool adding = S.WantedAction == waAddWD;
  const std::int32_t edited = S.SelectedWDIndex();
  const TWDLink *wd = !adding && edited >= 0 && edited < proc->WDLinkCount()
                          ? proc->WDLinks[static_cast<std::size_t>(edited)].get()
                          : nullptr;
  // An unknown action shows an error. An edit without a valid link answers false with no box.
  if (!adding && (S.WantedAction != waEditWD || !wd)) {
    if (S.WantedAction != waEditWD) S.Boxes.Error("Неверно задано действие!");
    return false;
  }
  const std::int32_t watched = wd ? proc->VarIndexOfOrder(wd->VarOrder()) : -1;
  F.Caption = adding ? "Добавить сторож"
                     : "Cторож для " + (watched >= 0 && watched < proc->VarCount()
                                            ? proc->Vars[static_cast<std::size_t>(watched)]->Name
                                            : std::string());

  // The MVs, in list order: on add only those without a watchdog.
  F.Var.Clear();
  bool anyMV = false;
  TStringsWithObjects offered;
  // An edit offers every MV, guarded ones included, so the watched one can be selected. An add
  // offers only MVs whose Order no link holds.
  for (std::int32_t k = 0; k < proc->VarCount(); ++k) {
    const TVar &var = *proc->Vars[static_cast<std::size_t>(k)];
    if (var.Role != vrMV) continue;
    anyMV = true;
    bool guarded = false;
    for (const auto &other : proc->WDLinks)
      guarded = guarded || other->VarOrder() == var.Order;
    if (adding && guarded) continue;
    offered.push_back({var.Name, k});
  }
  CopyStringsWithObjects(offered, F.Var);
  // Having no MV at all is refused before the server combo is filled.
  if (!anyMV) {
    S.Boxes.Error("Нет переменных типа MV в списке связей");
    return false;
  }

  FillServers(F.Server, *proc);
  F.Server.Select(0);
  F.Action.Select(0);
  F.ReqModeTag.clear();
  F.WDTag.clear();
  F.ReqModeNode.Clear();
  F.WDNode.Clear();
  F.ReqModeNode.Type = niNone;
  F.WDNode.Type = niNone;

  if (adding) {
    if (F.Var.Count() == 0) {
      S.Boxes.Message("Сторожа созданы для всех MV");
      return false;
    }
    F.Var.Select(0);
  } else {
    // The watched MV is selected by its list index; if no item carries it, nothing stays selected
    // and the check later fails.
    F.Var.Select(-1);
    for (int k = 0; k < F.Var.Count(); ++k)
      if (F.Var.Items[static_cast<std::size_t>(k)].Object == watched) F.Var.Select(k);
    // A stored server index outside the list leaves server 0 selected, and a stored action above 2
    // leaves action 0.
    if (wd->ServerIndex() >= 0 && wd->ServerIndex() < proc->ServerCount()) F.Server.Select(wd->ServerIndex());
    F.WDTag = wd->ValueLink->TagText();
    F.ReqModeTag = wd->ReqModeLink->TagText();
    F.WDNode.Show(*wd->ValueLink);
    F.ReqModeNode.Show(*wd->ReqModeLink);
    if (wd->Action <= 2) F.Action.Select(wd->Action);
  }
  ShowTagPage();
  return true;
}

std::optional<std::string> WDDialog::CheckWD() const {
  const std::uint8_t protocol = ChosenProtocol();
  const bool chosen = F.Var.HasSelection() && F.Action.HasSelection() && F.Server.HasSelection();
  if (chosen && TagsValid(protocol, F.ReqModeTag, F.WDTag, F.ReqModeNode, F.WDNode)) return std::nullopt;
  // The protocol picks the message only when a server is selected; otherwise the generic text is
  // used.
  return WatchdogCheckMessage(F.Server.HasSelection() ? protocol : spUndefined);
}

void WDDialog::Apply() {
  if (const std::optional<std::string> message = CheckWD()) {
    S.Boxes.Error(*message);
    return;
  }
  ApplyWD();
}

void WDDialog::ApplyWD() {
  TProc *proc = S.CurProcessor;
  // Checks again so a direct call cannot store an unchecked form.
  if (!proc || CheckWD()) return;
  const std::int64_t var = F.Var.Object();
  if (var < 0 || var >= proc->VarCount()) return;
  const std::int32_t order = proc->Vars[static_cast<std::size_t>(var)]->Order;
  const std::int32_t server = static_cast<std::int32_t>(F.Server.Object());
  const std::uint8_t protocol = ChosenProtocol();
  TWDLink *wd = nullptr;
  // An add appends a new link to the processor and fills the last one.
  if (S.WantedAction == waAddWD) {
    proc->AddWDLink();
    wd = proc->WDLinks.back().get();
  } else {
    const std::int32_t index = S.SelectedWDIndex();
    if (index < 0 || index >= proc->WDLinkCount()) return;
    wd = proc->WDLinks[static_cast<std::size_t>(index)].get();
  }
  // The server index is set before the tags are stored, matching StoreTag's rule that the link is
  // already bound to its server.
  wd->SetServerIndex(server);
  StoreTag(*wd->ValueLink, protocol, F.WDTag, F.WDNode);
  StoreTag(*wd->ReqModeLink, protocol, F.ReqModeTag, F.ReqModeNode);
  wd->SetVarOrder(order);
  wd->Action = static_cast<std::uint8_t>(F.Action.Index);
}

// ---- Processor watchdog ----

ProcWDDialog::ProcWDDialog(U1intf &state) : S(state) {}

std::uint8_t ProcWDDialog::ChosenProtocol() const {
  return ServerProtocol(S.CurProcessor, F.Server.Object());
}

void ProcWDDialog::ShowTagPage() {
  F.Page = WatchdogTagPage(ChosenProtocol());
}

void ProcWDDialog::ServerChosen(int index) {
  F.Server.Select(index);
  ShowTagPage();
}

bool ProcWDDialog::Prepare() {
  TProc *proc = S.CurProcessor;
  // The action is set even when Prepare then answers false.
  S.WantedAction = waEditProcWD;
  if (!proc || proc->ServerCount() == 0) return false;
  FillServers(F.Server, *proc);
  const std::int32_t server = proc->GetWDServerID();
  // A stored server ID outside the list falls back to server 0.
  F.Server.Select(server >= 0 && server < proc->ServerCount() ? server : 0);
  ShowTagPage();
  F.WaitingTime = IntToText(proc->alivetime);
  F.IsAliveTag = proc->GetIsAliveTag();
  F.ItIsAliveTag = proc->GetItIsAliveTag();
  F.IsAliveNode.Show(*proc->WDProc->IsAliveLink);
  F.ItIsAliveNode.Show(*proc->WDProc->HeIsAliveLink);
  return true;
}

std::optional<std::string> ProcWDDialog::CheckProcWD() const {
  const std::uint8_t protocol = ChosenProtocol();
  std::int32_t n = 0;
  // The waiting time must parse as a strict 32-bit integer, and a server must be selected.
  const bool filled = F.Server.HasSelection() && TryStrictInt(F.WaitingTime, n);
  if (filled && TagsValid(protocol, F.IsAliveTag, F.ItIsAliveTag, F.IsAliveNode, F.ItIsAliveNode))
    return std::nullopt;
  return WatchdogCheckMessage(F.Server.HasSelection() ? protocol : spUndefined);
}

bool ProcWDDialog::Apply() {
  if (const std::optional<std::string> message = CheckProcWD()) {
    S.Boxes.Error(*message);
    return false;
  }
  ApplyProcWD();
  return true;
}

void ProcWDDialog::ApplyProcWD() {
  TProc *proc = S.CurProcessor;
  if (!proc || CheckProcWD()) return;
  const std::uint8_t protocol = ChosenProtocol();
  proc->SetWDServerID(static_cast<std::int32_t>(F.Server.Object()));
  StoreTag(*proc->WDProc->IsAliveLink, protocol, F.IsAliveTag, F.IsAliveNode);
  StoreTag(*proc->WDProc->HeIsAliveLink, protocol, F.ItIsAliveTag, F.ItIsAliveNode);
  // The watchdog is tied to the processor by its Order, and the waiting time is converted only
  // after the check has passed.
  proc->WDProc->SetProcOrder(proc->Order);
  proc->alivetime = TextToInt(F.WaitingTime);
}

} // namespace zr::ui
