#pragma once
// The link dialog ("FormLink", "Связь по интерфейсу"): its controls as plain data and its steps over
// the current processor. The source is a server tag, an OPC UA node or another processor's
// variable attribute; the component side an attribute of one of the processor's components.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/logic/DialogState.h"
#include "ui/logic/NodeIdFields.h"

namespace zr {
class TApp;
class TProc;
class TZantLink;
} // namespace zr

namespace zr::ui {

class U1intf;

// The component kinds of "Тип", in the order listed.
enum LinkKind : int {
  lkApp = 0,
  lkProc = 1,
  lkVarSet = 2,
  lkEF = 3,
  lkScript = 4,
  lkRuleSet = 5,
  lkVar = 6,
};
const std::vector<std::string> &LinkKindItems();
// The component type of a kind and back; -1 for a type without a kind.
std::uint8_t LinkKindType(int kind);
int TypeLinkKind(std::uint8_t type);
// The attributes an application link offers.
const std::vector<std::string> &AppLinkAttrs();

struct LinkForm {
  // "Тип источника": "Сервер" checked, else "Процессор".
  bool ServerSource = true;
  bool ServerEnabled = true;
  std::string SourceLabel = "Наименование сервера";
  ComboState Source;
  TagPage Page = TagPage::DA;
  // The DA and MQTT pages shrink the source group to the component group's height.
  bool SourceGroupShrunk = true;
  std::string Tag;
  NodeIdFields Node;
  ComboState SourceVar;
  ComboState SourceAttr;

  ComboState Kind;
  std::string NameLabel = "Переменные";
  ComboState Name;
  ComboState Attr;
  bool ControlLink = false;
  bool ControlEnabled = true;

  // The direction button: image 0 writes to the tag, image 1 reads from it.
  int Image = 0;
  bool DirectionEnabled = true;
  std::string DirectionText;
};

class LinkDialog {
public:
  explicit LinkDialog(U1intf &state);

  LinkForm F;

  void InitAddLink();
  // Prepares for the link at the selected links-grid row; false when no link is selected.
  bool InitEditLink();

  // Handlers of the controls.
  void ServerChecked();
  void ProcessorChecked();
  void DirectionClicked();
  void IdTypeChosen(int type);
  void SourceChosen(int index);
  void KindChosen(int kind);

  // The inner steps.
  void UseServerSource();
  void UseProcessorSource();
  void ShowSourcePage();
  void SelectOutAttr();
  void ShowDirection();
  // The fill of a kind ("Тип", the label, both lists) with the selection for a new or edited link.
  void Fill(int kind);

  // The message of the last failing check; none when the fields are complete.
  std::optional<std::string> CheckLink() const;
  // "Применить": the check (a failure warns and stores nothing), then the apply.
  void Apply();
  // Stores the fields into a new link or the edited one: everything is read and checked first, so
  // a refusal changes nothing; a failure while storing removes only a link this apply appended.
  void ApplyLink();

private:
  TProc *Proc() const;
  TApp *App() const;
  // The edited link, for waEditLink with a selected row; null otherwise.
  TZantLink *EditedLink() const;
  std::uint8_t ChosenServerProtocol() const;
  U1intf &S;
};

} // namespace zr::ui
