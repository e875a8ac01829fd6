/*
 * Holds the link dialog's state in F, whose combo boxes are ComboState items with an index and a
 * text, and turns it into a TZantLink of the current processor. A link joins a component's
 * attribute (kind, name, attribute) to a source. The source is either a server, with a tag or an
 * OPC UA node id and a direction set by F.Image, or an attribute of a variable in a processor,
 * which makes an internal cross link. InitAddLink and InitEditLink set up the source side first,
 * Fill then builds the component side, and ShowDirection writes the direction text; the handlers
 * keep these in step when a choice changes. Apply checks the form with CheckLink, and only then
 * does ApplyLink write the link, adding it first when the action is waAddLink. Edit mode means
 * WantedAction is waEditLink and a link is selected.
 */
#include "ui/logic/LinkDialog.h"

#include <exception>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

// The tag and the source attribute are cut to this length with CutUtf8 before they are stored.
constexpr std::size_t kMaxLinkText = 255;

const std::vector<std::string> &ScriptLinkAttrs() {
  // The script has no "UseScriptInSolver" key: a link on it would exchange nothing.
  static const std::vector<std::string> kAttrs = {"Name", "Comment", "ScriptRunMemoOn"};
  return kAttrs;
}

// The parameter table of a table kind; null for the other kinds.
const TAttrEditor *KindTable(int kind) {
  // The application and the script have no table; their attributes come from the fixed lists.
  Context &c = ctx();
  switch (kind) {
  case lkProc:
    return &c.ProcParamTable;
  case lkVarSet:
    return &c.VarSetParamTable;
  case lkEF:
    return &c.EFParamTable;
  case lkRuleSet:
    return &c.RuleSetParamTable;
  case lkVar:
    return &c.VarParamTable;
  default:
    return nullptr;
  }
}

void AddTableNames(ComboState &combo, const TAttrEditor &table) {
  // A name's object is its table row minus one, since table rows start at 1.
  for (int row = 1; row <= table.Count(); ++row)
    combo.AddItem(table.GetName(row), row - 1);
}

// The attributes of the kind's table a link may write, in table order: a link never offers to
// overwrite a name, a status or a computed value.
void AddWritableNames(ComboState &combo, const TAttrEditor &table, std::uint8_t type) {
  // The object is still the table row minus one, so names that are skipped leave gaps between the
  // objects.
  for (int row = 1; row <= table.Count(); ++row)
    if (ParamWritable(type, table.GetName(row))) combo.AddItem(table.GetName(row), row - 1);
}

template <class List> void AddNames(ComboState &combo, const List &list) {
  // The object is the component's position in its list, which KindComponent later reads back.
  for (std::size_t i = 0; i < list.size(); ++i)
    combo.AddItem(list[i]->Name, static_cast<std::int64_t>(i));
}

// The component of a kind at a list position; null outside the list.
TZantComponent *KindComponent(TApp &app, TProc &proc, int kind, std::int64_t index) {
  const auto at = [index](const auto &list) -> TZantComponent * {
    // An index outside the list gives null instead of reading past it.
    return index >= 0 && index < static_cast<std::int64_t>(list.size())
               ? list[static_cast<std::size_t>(index)].get()
               : nullptr;
  };
  switch (kind) {
  case lkApp:
    return &app;
  case lkProc:
    return at(app.Processors);
  case lkVarSet:
    return at(proc.VarSets);
  case lkEF:
    return at(proc.EFs);
  case lkScript:
    return at(proc.Scripts);
  case lkRuleSet:
    return at(proc.RuleSets);
  case lkVar:
    return at(proc.Vars);
  default:
    return nullptr;
  }
}

int IndexOfText(const ComboState &combo, const std::string &text) {
  // An exact match, while IndexOfKey compares ASCII letters without regard to case.
  for (int k = 0; k < combo.Count(); ++k)
    if (combo.Items[static_cast<std::size_t>(k)].Text == text) return k;
  return -1;
}

int IndexOfKey(const ComboState &combo, const std::string &key) {
  for (int k = 0; k < combo.Count(); ++k)
    if (EqualsAsciiNoCase(combo.Items[static_cast<std::size_t>(k)].Text, key)) return k;
  return -1;
}

// A text attribute of the kind (a name, unit, comment, tag): the table's value-type letter "s"; a
// kind without a table holds the component's own name and comment.
bool TextAttr(int kind, const std::string &attr) {
  if (const TAttrEditor *table = KindTable(kind)) return table->TypeCharOf(attr) == 's';
  return EqualsAsciiNoCase(attr, "Name") || EqualsAsciiNoCase(attr, "Comment");
}

// Where a new link's attribute starts: a variable's value, else the kind's first attribute that
// holds no text. A text is written only when the user chooses it: a number read into a unit or a
// name would destroy it. -1 when every attribute is a text.
int DefaultAttr(const ComboState &attrs, int kind) {
  // For a variable, "Value" is chosen in any letter case when it is offered.
  if (kind == lkVar)
    if (const int value = IndexOfKey(attrs, "Value"); value >= 0) return value;
  for (int k = 0; k < attrs.Count(); ++k)
    if (!TextAttr(kind, attrs.Items[static_cast<std::size_t>(k)].Text)) return k;
  return -1;
}

} // namespace

void ComboState::Select(int index) {
  // An index outside the items selects nothing and clears Text.
  Index = index >= 0 && index < Count() ? index : -1;
  Text = Index >= 0 ? Items[static_cast<std::size_t>(Index)].Text : std::string();
}

void ComboState::SelectText() {
  const int at = IndexOfText(*this, Text);
  // Text that names an item selects that item; otherwise the first item is selected, or nothing in
  // an empty list. "ProcValue" missing from the list selects item 0.
  Select(at >= 0 ? at : (Count() > 0 ? 0 : -1));
}

void ComboState::Clear() {
  Items.clear();
  Index = -1;
  Text.clear();
}

const std::vector<std::string> &LinkKindItems() {
  static const std::vector<std::string> kItems = {"Приложение", "Процессор",    "Набор переменных", "Функция",
                                                  "Скрипт",     "Набор правил", "Переменная"};
  return kItems;
}

std::uint8_t LinkKindType(int kind) {
  static const std::uint8_t kTypes[] = {ctApp, ctProc, ctVarSet, ctEF, ctScript, ctRuleSet, ctVar};
  // Kinds 0 to lkVar map by position in LinkKindItems' order; any other kind gives ctUndefined.
  return kind >= 0 && kind <= lkVar ? kTypes[kind] : ctUndefined;
}

int TypeLinkKind(std::uint8_t type) {
  for (int kind = 0; kind <= lkVar; ++kind)
    if (LinkKindType(kind) == type) return kind;
  // The inverse of LinkKindType: -1 for a type that no kind has.
  return -1;
}

const std::vector<std::string> &AppLinkAttrs() {
  static const std::vector<std::string> kAttrs = {"Name",   "Comment", "AppID",  "GoApp",
                                                  "Status", "ActMode", "ReqMode"};
  return kAttrs;
}

LinkDialog::LinkDialog(U1intf &state) : S(state) {
  // Each kind's object is its position, and the dialog starts on the variable kind with a numeric
  // node id.
  for (std::size_t k = 0; k < LinkKindItems().size(); ++k)
    F.Kind.AddItem(LinkKindItems()[k], static_cast<std::int64_t>(k));
  F.Kind.Select(lkVar);
  F.Node.Choose(niNumeric);
}

TProc *LinkDialog::Proc() const {
  return S.CurProcessor;
}

TApp *LinkDialog::App() const {
  return S.CurProcessor ? S.CurProcessor->App() : nullptr;
}

TZantLink *LinkDialog::EditedLink() const {
  TProc *proc = Proc();
  // Null in add mode, so the handlers fill in defaults instead of a link's values.
  if (!proc || S.WantedAction != waEditLink) return nullptr;
  const std::int32_t index = S.SelectedLinkIndex();
  return index >= 0 && index < proc->LinkCount() ? proc->Links[static_cast<std::size_t>(index)].get()
                                                 : nullptr;
}

std::uint8_t LinkDialog::ChosenServerProtocol() const {
  TProc *proc = Proc();
  const std::int64_t index = F.Source.Object();
  // Source's object is a server index only on the server side; callers check ServerSource first.
  if (!proc || index < 0 || index >= proc->ServerCount()) return spUndefined;
  return proc->Servers[static_cast<std::size_t>(index)]->Protocol;
}

// ---- Source side ----

void LinkDialog::UseServerSource() {
  TProc *proc = Proc();
  if (!proc) return;
  F.ServerSource = true;
  F.SourceLabel = "Наименование сервера";
  F.Source.Clear();
  TStringsWithObjects names;
  for (std::int32_t k = 0; k < proc->ServerCount(); ++k)
    names.push_back({proc->Servers[static_cast<std::size_t>(k)]->Alias, k});
  CopyStringsWithObjects(names, F.Source);
  const TZantLink *link = EditedLink();
  // The edited link's server is selected when it is in range, otherwise the first server.
  if (link && link->ServerID >= 0 && link->ServerID < proc->ServerCount())
    F.Source.Select(link->ServerID);
  else
    F.Source.Select(0);
  // The tag is read for DA and PI and the node id for UA, from the edited link or cleared for a
  // new one.
  const std::uint8_t protocol = ChosenServerProtocol();
  if (link) {
    if (protocol == spDA || protocol == spPI) F.Tag = link->TagText();
    if (protocol == spUA) F.Node.Show(*link);
  } else {
    if (protocol == spDA || protocol == spPI) F.Tag.clear();
    if (protocol == spUA) {
      F.Node.Clear();
      F.Node.Choose(niNumeric);
    }
  }
  ShowSourcePage();
}

void LinkDialog::UseProcessorSource() {
  TProc *proc = Proc();
  TApp *app = App();
  if (!proc || !app) return;
  F.ServerSource = false;
  F.SourceLabel = "Наименование процессора";
  F.SourceAttr.Clear();
  AddTableNames(F.SourceAttr, ctx().VarParamTable);

  // The source processor and variable: the edited cross link's, else this processor's first.
  std::int32_t sourceProc = proc->ProcIndex();
  std::int32_t sourceVar = 0;
  std::string attr = "ProcValue";
  const TZantLink *link = EditedLink();
  if (link && link->Protocol == spInternal && link->OutProcIndex() >= 0 &&
      link->OutProcIndex() < app->ProcCount()) {
    sourceProc = link->OutProcIndex();
    const TProc &from = *app->Processors[static_cast<std::size_t>(sourceProc)];
    // An order no longer found gives -1, which selects no variable.
    sourceVar = from.VarIndexOfOrder(link->OutOrder);
    attr = link->OutAttr;
  }
  // The wanted text is put in first; SelectOutAttr then finds it in the list or falls back to the
  // first attribute.
  F.SourceAttr.Text = attr;
  SelectOutAttr();

  F.Source.Clear();
  TStringsWithObjects names;
  for (std::int32_t k = 0; k < app->ProcCount(); ++k)
    names.push_back({app->Processors[static_cast<std::size_t>(k)]->Name, k});
  CopyStringsWithObjects(names, F.Source);
  F.Source.Select(sourceProc);

  F.SourceVar.Clear();
  if (F.Source.HasSelection()) {
    const TProc &from = *app->Processors[static_cast<std::size_t>(F.Source.Object())];
    TStringsWithObjects vars;
    for (std::int32_t k = 0; k < from.VarCount(); ++k)
      vars.push_back({from.Vars[static_cast<std::size_t>(k)]->GetCaption(), k});
    CopyStringsWithObjects(vars, F.SourceVar);
  }
  F.SourceVar.Select(sourceVar);
  ShowSourcePage();
}

void LinkDialog::ShowSourcePage() {
  if (!F.ServerSource) {
    // A processor source always uses the PV page; DA, PI and any other protocol besides UA and
    // MQTT use the DA page.
    F.Page = TagPage::PV;
  } else {
    switch (ChosenServerProtocol()) {
    case spUA:
      F.Page = TagPage::UA;
      break;
    case spMQTT:
      F.Page = TagPage::MQTT;
      break;
    default:
      F.Page = TagPage::DA;
      break;
    }
  }
  F.SourceGroupShrunk = F.Page == TagPage::DA || F.Page == TagPage::MQTT;
}

void LinkDialog::SelectOutAttr() {
  F.SourceAttr.SelectText();
}

void LinkDialog::ShowDirection() {
  // On the server side, Image 0 writes the attribute to the server and 1 reads from it into the
  // attribute; a processor source always reads.
  if (!F.ServerSource)
    F.DirectionText = "Читать значение из процессора";
  else if (F.Image == 0)
    F.DirectionText = "Записать значение атрибута в ОРС";
  else
    F.DirectionText = "Читать значение из ОРС, записать в атрибут";
}

// ---- Handlers ----

void LinkDialog::ServerChecked() {
  UseServerSource();
  // Choosing the server side starts again on writing to the server.
  F.Image = 0;
  F.DirectionEnabled = true;
  F.ControlEnabled = true;
  ShowDirection();
}

void LinkDialog::ProcessorChecked() {
  UseProcessorSource();
  // A processor source can only link a variable, and a cross link is never a control link.
  Fill(lkVar);
  F.Image = 1;
  F.DirectionEnabled = false;
  F.ControlEnabled = false;
  F.ControlLink = false;
  ShowDirection();
}

void LinkDialog::DirectionClicked() {
  F.Image = F.Image == 0 ? 1 : 0;
  ShowDirection();
}

void LinkDialog::IdTypeChosen(int type) {
  F.Node.Choose(type);
}

void LinkDialog::SourceChosen(int index) {
  F.Source.Select(index);
  TApp *app = App();
  // A new source processor reloads its variables, selects the first and resets the attribute to
  // "ProcValue"; on the server side only the page changes.
  if (!F.ServerSource && app && F.Source.HasSelection()) {
    const TProc &from = *app->Processors[static_cast<std::size_t>(F.Source.Object())];
    F.SourceVar.Clear();
    TStringsWithObjects vars;
    for (std::int32_t k = 0; k < from.VarCount(); ++k)
      vars.push_back({from.Vars[static_cast<std::size_t>(k)]->GetCaption(), k});
    CopyStringsWithObjects(vars, F.SourceVar);
    F.SourceVar.Select(0);
    F.SourceAttr.Text = "ProcValue";
    SelectOutAttr();
  }
  ShowSourcePage();
}

void LinkDialog::KindChosen(int kind) {
  // With a processor source the kind stays fixed on variables.
  Fill(F.ServerSource ? kind : lkVar);
  if (F.Name.Count() > 0) F.Name.Select(0);
  // Fill has just set F.Kind, so its index is the kind that was actually filled.
  if (F.Attr.Count() > 0) F.Attr.Select(DefaultAttr(F.Attr, F.Kind.Index));
}

// ---- Component side ----

void LinkDialog::Fill(int kind) {
  TProc *proc = Proc();
  TApp *app = App();
  // An unknown kind leaves the form as it is.
  if (!proc || !app || kind < lkApp || kind > lkVar) return;
  static const char *const kLabels[] = {
      "Название приложения", "Название процессора", "Набор переменных", "Функции", "Скрипты",
      "Наборы правил",       "Переменные"};
  F.Kind.Select(kind);
  F.NameLabel = kLabels[kind];
  F.Name.Clear();
  // With no variables the name list stays empty and the attribute list keeps its old items.
  if (kind == lkVar && proc->VarCount() == 0) return;
  F.Attr.Clear();
  switch (kind) {
  case lkApp:
    F.Name.AddItem(app->Name, 0);
    for (const std::string &attr : AppLinkAttrs())
      F.Attr.AddItem(attr, F.Attr.Count());
    break;
  case lkProc:
    AddNames(F.Name, app->Processors);
    break;
  case lkVarSet:
    AddNames(F.Name, proc->VarSets);
    break;
  case lkEF:
    AddNames(F.Name, proc->EFs);
    break;
  case lkScript:
    AddNames(F.Name, proc->Scripts);
    for (const std::string &attr : ScriptLinkAttrs())
      F.Attr.AddItem(attr, F.Attr.Count());
    break;
  case lkRuleSet:
    AddNames(F.Name, proc->RuleSets);
    break;
  case lkVar:
    AddNames(F.Name, proc->Vars);
    break;
  default:
    break;
  }
  // Kinds with a table add its writable attributes; the application and script have only their
  // fixed lists.
  if (const TAttrEditor *table = KindTable(kind)) AddWritableNames(F.Attr, *table, LinkKindType(kind));

  const TZantLink *link = EditedLink();
  if (!link) {
    if (F.Attr.Count() > 0) {
      // Both lists are set only when there are attributes.
      F.Attr.Select(DefaultAttr(F.Attr, kind));
      F.Name.Select(0);
    }
    return;
  }
  // An attribute the list leaves out (a file may name any) stays as the link's text.
  const int at = IndexOfKey(F.Attr, link->Attr);
  if (at >= 0) {
    F.Attr.Select(at);
  } else {
    F.Attr.Index = -1;
    F.Attr.Text = link->Attr;
  }
  // The application is always item 0; other kinds select the link's component position.
  F.Name.Select(kind == lkApp ? 0 : link->ComponentIndex());
}

// ---- Preparing ----

void LinkDialog::InitAddLink() {
  TProc *proc = Proc();
  if (!proc) return;
  // Without servers only a processor source is possible, so the server option is disabled.
  if (proc->ServerCount() == 0) {
    F.ServerEnabled = false;
    UseProcessorSource();
    F.Image = 1;
    F.DirectionEnabled = false;
    F.ControlEnabled = false;
    F.ControlLink = false;
  } else {
    F.ServerEnabled = true;
    UseServerSource();
    F.Image = 0;
    F.DirectionEnabled = true;
    F.ControlEnabled = true;
  }
  Fill(lkVar);
  ShowDirection();
}

bool LinkDialog::InitEditLink() {
  TProc *proc = Proc();
  const TZantLink *link = EditedLink();
  if (!proc || !link) return false;
  F.ServerEnabled = proc->ServerCount() > 0;
  // A server link also needs the processor to have servers; otherwise the dialog opens on the
  // processor source.
  const bool serverLink = (link->LinkDir == ldToServer || link->LinkDir == ldFromServer) && F.ServerEnabled;
  if (serverLink) {
    UseServerSource();
    F.Image = link->LinkDir == ldToServer ? 0 : 1;
    F.DirectionEnabled = true;
    F.ControlEnabled = true;
  } else {
    // A cross link, or a stored direction outside the codes, opens on the processor source.
    UseProcessorSource();
    F.Image = 1;
    F.DirectionEnabled = false;
    F.ControlEnabled = false;
  }
  const int kind = TypeLinkKind(link->ComponentType);
  // A component type without a kind opens on the variable kind.
  Fill(kind >= 0 ? kind : lkVar);
  ShowDirection();
  // Only a server link keeps the link's control flag.
  F.ControlLink = serverLink && link->ControlLink;
  return true;
}

// ---- Checking and applying ----

std::optional<std::string> LinkDialog::CheckLink() const {
  std::optional<std::string> message;
  // The checks run in order and each failure overwrites the message, so the last failure is the
  // one reported. A missing name and an empty attribute report the attribute.
  if (!F.Name.HasSelection()) message = "Не указано наименование компонента!";
  if (!F.Source.HasSelection()) message = "Не указан источник!";
  if (F.Attr.Text.empty()) message = "Не указан атрибут компонента!";
  if (F.ServerSource) {
    switch (ChosenServerProtocol()) {
    case spDA:
    case spPI:
      if (F.Tag.empty()) message = "Не указаны параметры OPC!";
      break;
    case spMQTT:
      message = "Не указаны параметры OPC!";
      break;
    case spUA:
      switch (F.Node.LinkFault()) {
      case NodeIdFault::Empty:
        message = "Не указаны параметры OPC!";
        break;
      case NodeIdFault::Namespace:
        message = "Неверно задан индекс узла ns!";
        break;
      case NodeIdFault::Identifier:
        message = "Неверно задано значение идентификатора узла типа Numeric - i!";
        break;
      case NodeIdFault::None:
        break;
      }
      break;
    default:
      break;
    }
  } else {
    if (!F.SourceVar.HasSelection()) message = "Не указано наименование переменной в другом процессоре!";
    if (!F.SourceAttr.HasSelection() || F.SourceAttr.Text.empty())
      message = "Не указан аттрибут переменной в другом процессоре!";
  }
  return message;
}

void LinkDialog::Apply() {
  // With a message, nothing is written.
  if (const std::optional<std::string> message = CheckLink()) {
    S.Boxes.Error(*message);
    return;
  }
  ApplyLink();
}

void LinkDialog::ApplyLink() {
  TProc *proc = Proc();
  TApp *app = App();
  if (!proc || !app) return;
  const bool adding = S.WantedAction == waAddLink;
  if (!adding && S.WantedAction != waEditLink) {
    // Any other action is reported as an interface error.
    S.Boxes.Error("Некорректно задано действие в интерфейсе");
    return;
  }
  TZantLink *edited = EditedLink();
  if (!adding && !edited) return;

  // Source side, read whole before anything changes.
  std::int32_t server = -1;
  std::uint8_t protocol = spInternal;
  std::uint8_t dir = ldFromAttr;
  std::int32_t outProcOrder = -1;
  std::int32_t outOrder = -1;
  if (F.ServerSource) {
    server = static_cast<std::int32_t>(F.Source.Object());
    protocol = ChosenServerProtocol();
    // A server index whose protocol cannot be found writes nothing.
    if (protocol == spUndefined) return;
    // A PI link always reads from the server; other protocols follow Image.
    dir = protocol == spPI || F.Image == 1 ? ldFromServer : ldToServer;
    // A UA link whose node id does not pass the check stops here without a message.
    if (protocol == spUA && F.Node.LinkFault() != NodeIdFault::None) return;
  } else {
    const std::int64_t p = F.Source.Object();
    // A source processor or variable out of range stops without a message.
    if (p < 0 || p >= app->ProcCount()) return;
    const TProc &from = *app->Processors[static_cast<std::size_t>(p)];
    const std::int64_t v = F.SourceVar.Object();
    if (v < 0 || v >= from.VarCount()) return;
    outProcOrder = from.Order;
    outOrder = from.Vars[static_cast<std::size_t>(v)]->Order;
  }

  // Component side.
  const int kind = F.Kind.Index;
  const std::string &attr = F.Attr.Text;
  // The application kind takes item 0 whatever the name list shows.
  TZantComponent *component = KindComponent(*app, *proc, kind, kind == lkApp ? 0 : F.Name.Object());
  if (!component) return;
  const TAttrEditor *table = KindTable(kind);
  // Table kinds other than variables need the attribute at a table index above 0. Variables, the
  // application and scripts ask the component, and "null" means it has no such attribute.
  const bool known = table && kind != lkVar ? table->IndexOf(attr) > 0 : component->GetParam(attr) != "null";
  if (!known) {
    S.Boxes.Error("Параметр " + attr + " в списке параметров для " + F.Name.Text + " отсутствует!");
    return;
  }
  const std::uint8_t type = LinkKindType(kind);
  const std::int32_t order = kind == lkApp ? 0 : component->Order;
  // A link to the application is always a control link.
  const bool control = kind == lkApp ? true : F.ControlLink;

  TZantLink *link = edited;
  // The link is added only after every check has passed, so a rejected form leaves the list
  // unchanged.
  if (adding) {
    proc->AddLink();
    link = proc->Links.back().get();
  }
  try {
    if (F.ServerSource) {
      link->SetServerIndex(server);
      link->SetLinkDir(dir);
      if (protocol == spDA || protocol == spPI) link->SetTag(CutUtf8(F.Tag, kMaxLinkText));
      if (protocol == spUA) F.Node.Apply(*link);
    } else {
      link->SetOutProcOrder(outProcOrder);
      link->OutOrder = outOrder;
      link->OutAttr = CutUtf8(F.SourceAttr.Text, kMaxLinkText);
      link->SetLinkDir(ldFromAttr);
    }
    link->SetComponentType(type);
    link->SetComponentOrder(order);
    link->SetAttr(attr);
    link->ControlLink = control;
  } catch (const std::exception &) {
    S.Boxes.Error("Ошибка: при создании / редактировании связи для компонента типа " +
                  ComponentTypeName(link->ComponentType) + " и аттрибута " + attr);
    // A link added by this call is removed again, and the action is set back to adding.
    if (adding) proc->DeleteLink(link->ListIndex());
    S.WantedAction = waAddLink;
  }
}

} // namespace zr::ui
