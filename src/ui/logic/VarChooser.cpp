/*
 * Drives the chooser dialog's five cascading lists over the application's processors, variable
 * sets, roles, variables and parameter keys, and keeps the chosen rows. Each Choose call stores a
 * position, clears every list below it and refills the next one from the model, so the lists must
 * be chosen from the top down. RowFrom turns a complete cascade into a row of ten texts, which
 * VarChooser appends and VarRowEditor writes over an existing row. Colours travel as "$00BBGGRR"
 * texts, and a new row's colour is the first palette entry that no stored row uses.
 */
#include "ui/logic/VarChooser.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::ui {

namespace {

// Pairs a role's list text with its role code; kRoles fixes both the order in which roles are
// offered and the key filter that ChooseVar applies.
struct RoleText {
  const char *Text;
  std::uint8_t Role;
  // The flag of the parameter table that offers a key for the role; 0 for none needed.
  int Flag;
};
// The order the role list offers them in.
constexpr RoleText kRoles[] = {{"CV", vrCV, 2}, {"DV", vrDV, 3}, {"MV", vrMV, 1}, {"POV", vrPOV, 0}};

// Linear search of kRoles by exact text; any text not listed gives null, an empty one included.
const RoleText *FindRole(const std::string &text) {
  for (const RoleText &r : kRoles)
    if (text == r.Text) return &r;
  return nullptr;
}

// Bounds-checked access to an owning list: a negative or too large index gives null instead of
// touching the vector.
template <class T> T *At(const std::vector<std::unique_ptr<T>> &list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size()
             ? list[static_cast<std::size_t>(index)].get()
             : nullptr;
}

} // namespace

// Only the low 24 bits are printed, as eight hex digits, so 0x0000FF becomes "$000000FF" and any
// high byte is dropped.
std::string ColourText(std::int32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(colour) & 0xFFFFFFu);
  return text;
}

// Accepts "$" followed by one to eight hex digits in either case; eight digits fit in 32 bits, so
// value cannot overflow.
std::int32_t ColourFromText(const std::string &text) {
  if (text.size() < 2 || text.size() > 9 || text[0] != '$') return -1;
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // The high byte is dropped, so "$1FF0000" reads as 0xFF0000, the same colour ColourText would
  // print as "$00FF0000".
  return static_cast<std::int32_t>(value & 0xFFFFFFu);
}

std::vector<std::int32_t> ChartRowPalette() {
  // $BBGGRR: blue, red, green, purple, dark orange, teal, dark grey, olive, magenta, maroon; the
  // first three as before, every one at least 3:1 against white.
  return {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x0050C0, 0x808000, 0x404040, 0x008080, 0xC000C0, 0x000080};
}

std::int32_t ChooserRoleCode(const std::string &text) {
  const RoleText *r = FindRole(text);
  return r ? r->Role : -1;
}

// Takes the first item equal to text; with no match Index becomes -1 and Text is emptied, so a
// caller that needs the typed text must restore it afterwards.
void TChoiceList::Select(const std::string &text) {
  Index = -1;
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == text) {
      Index = static_cast<int>(i);
      break;
    }
  Text = Index >= 0 ? text : std::string();
}

// ---- Cascade ----

void TVarCascade::ClearAll() {
  Procs.Clear();
  Sets.Clear();
  Roles.Clear();
  Vars.Clear();
  Params.Clear();
}

// The chosen position is resolved against the application's list on every call, so a position that
// names nothing yields null.
TProc *TVarCascade::Proc(TApp *app) const {
  return app ? At(app->Processors, Procs.Index) : nullptr;
}

// Null when either the processor or the set position no longer names anything.
TVarSet *TVarCascade::Set(TApp *app) const {
  TProc *proc = Proc(app);
  return proc ? At(proc->VarSets, Sets.Index) : nullptr;
}

// Collects the variable indices of the chosen role in the chosen set. Entries 1..RoleCount of the
// role list are read and entry 0 is skipped, and the loop also stops at the list's end: with
// RoleCount 3 and a list of size 3, only entries 1 and 2 are taken.
std::vector<std::int32_t> TVarCascade::RoleMembers(TApp *app) const {
  std::vector<std::int32_t> members;
  TVarSet *set = Set(app);
  const RoleText *role = Roles.Index >= 0 && static_cast<std::size_t>(Roles.Index) < Roles.Items.size()
                             ? FindRole(Roles.Items[static_cast<std::size_t>(Roles.Index)])
                             : nullptr;
  // An empty result stands for no variables, both for a missing set and for a role text outside
  // kRoles.
  if (!set || !role) return members;
  const auto &list = set->RoleList(role->Role);
  const std::int32_t n = set->RoleCount(role->Role);
  for (std::int32_t i = 1; i <= n && i < static_cast<std::int32_t>(list.size()); ++i)
    members.push_back(list[static_cast<std::size_t>(i)]);
  return members;
}

void TVarCascade::FillProcs(TApp *app) {
  Procs.Clear();
  if (!app) return;
  // Items follow app->Processors order, so a list position is also the processor's position, which
  // RowFrom stores as the row's last text.
  for (const auto &proc : app->Processors)
    Procs.Items.push_back(proc->Name);
}

void TVarCascade::ChooseProc(TApp *app, int index) {
  // Index and Text are stored even when the index is out of range; Proc then yields null and the
  // lower lists stay empty.
  Procs.Index = index;
  Procs.Text = index >= 0 && static_cast<std::size_t>(index) < Procs.Items.size()
                   ? Procs.Items[static_cast<std::size_t>(index)]
                   : std::string();
  // Every lower list is cleared before refilling, so a set, role, variable or key chosen under
  // another processor cannot survive.
  Sets.Clear();
  Roles.Clear();
  Vars.Clear();
  Params.Clear();
  if (TProc *proc = Proc(app))
    for (const auto &set : proc->VarSets)
      Sets.Items.push_back(set->Name);
}

void TVarCascade::ChooseSet(TApp *app, int index) {
  Sets.Index = index;
  Roles.Clear();
  Vars.Clear();
  Params.Clear();
  TVarSet *set = Set(app);
  if (!set) return;
  // Only roles with at least one member in the set are offered, in kRoles order, so a position in
  // Roles is not a role code.
  for (const RoleText &r : kRoles)
    if (set->RoleCount(r.Role) > 0) Roles.Items.push_back(r.Text);
}

void TVarCascade::ChooseRole(TApp *app, int index) {
  Roles.Index = index;
  Vars.Clear();
  Params.Clear();
  TProc *proc = Proc(app);
  if (!proc) return;
  // Each member index is looked up in the processor's variables; one that names no variable adds
  // no item.
  for (std::int32_t v : RoleMembers(app))
    if (TVar *var = At(proc->Vars, v)) Vars.Items.push_back(var->Name);
}

void TVarCascade::ChooseVar(TApp *app, int index) {
  Vars.Index = index;
  Vars.Text = index >= 0 && static_cast<std::size_t>(index) < Vars.Items.size()
                  ? Vars.Items[static_cast<std::size_t>(index)]
                  : std::string();
  Params.Clear();
  // No parameter keys are offered without a processor, a chosen variable and a chosen role.
  if (!Proc(app) || index < 0 || Roles.Index < 0) return;
  const RoleText *role = FindRole(Roles.Items[static_cast<std::size_t>(Roles.Index)]);
  const TAttrEditor &table = ctx().VarParamTable;
  // Table rows are 1-based. Only keys of type c, i or r with access a or r are offered; for a role
  // whose Flag is above 0 the row's flag at that position must read '+', while POV, with Flag 0,
  // takes every row that passes the first two tests.
  for (int r = 1; r <= table.LoadedRows(); ++r) {
    const char type = table.TypeChar(r), access = table.AccessChar(r);
    if (type != 'c' && type != 'i' && type != 'r') continue;
    if (access != 'a' && access != 'r') continue;
    if (role && role->Flag > 0 && table.FlagChar(r, role->Flag) != '+') continue;
    Params.Items.push_back(table.GetName(r));
  }
}

// Vars.Index is used as a position in RoleMembers, from which the variable list was built, and the
// member index found there is mapped to that variable's Order.
std::int32_t TVarCascade::ChosenOrder(TApp *app) const {
  TProc *proc = Proc(app);
  if (!proc || Vars.Index < 0) return -1;
  const std::vector<std::int32_t> members = RoleMembers(app);
  if (static_cast<std::size_t>(Vars.Index) >= members.size()) return -1;
  TVar *var = At(proc->Vars, members[static_cast<std::size_t>(Vars.Index)]);
  return var ? var->Order : -1;
}

bool TVarCascade::Complete() const {
  // Params is checked by Text rather than Index because the key may be typed as well as picked.
  return Procs.Index >= 0 && Sets.Index >= 0 && Roles.Index >= 0 && Vars.Index >= 0 && !Params.Text.empty();
}

namespace {

// The row the lists describe; false when a choice is missing or names nothing.
bool RowFrom(TApp *app, const TVarCascade &lists, const std::string &colour, const std::string &unit,
             const std::string &comment, TChooserRow &row) {
  // An incomplete cascade is refused before ChosenOrder searches the model; a cascade whose
  // variable no longer exists fails on order -1.
  if (!lists.Complete()) return false;
  const std::int32_t order = lists.ChosenOrder(app);
  if (order < 0) return false;
  // Complete has already ensured that every Index here is at least 0.
  const auto item = [](const TChoiceList &l) { return l.Items[static_cast<std::size_t>(l.Index)]; };
  row = {colour,
         item(lists.Procs),
         item(lists.Sets),
         item(lists.Roles),
         item(lists.Vars),
         lists.Params.Text,
         unit,
         comment,
         IntToText(order),
         IntToText(lists.Procs.Index)};
  return true;
}

} // namespace

// ---- Chooser ----

VarChooser::VarChooser() {
  // Row 0 carries the grid headers; its colour and its last two texts are empty.
  Rows[0] = {"", "Процессор", "Набор", "Тип", "Переменная", "Параметр", "Ед.Изм.", "Примечание", "", ""};
  // Once the rows stand.
  Colour = NextColour();
}

// The lists, unit and comment are reset, but the stored rows stay, and the colour is recomputed
// from them.
void VarChooser::Init(TApp *app) {
  Lists.ClearAll();
  Unit.clear();
  Comment.clear();
  Colour = NextColour();
  Lists.FillProcs(app);
}

// Each palette colour is compared with the parsed colour of rows 1..Count. With all ten in use,
// palette[Count % 10] is reused: at Count 10 that is palette[0].
std::string VarChooser::NextColour() const {
  const std::vector<std::int32_t> palette = ChartRowPalette();
  for (const std::int32_t colour : palette) {
    bool used = false;
    for (int r = 1; r <= Count && !used; ++r)
      used = ColourFromText(Rows[static_cast<std::size_t>(r)][0]) == colour;
    if (!used) return ColourText(colour);
  }
  return ColourText(palette[static_cast<std::size_t>(Count) % palette.size()]);
}

std::string VarChooser::Add(TApp *app) {
  TChooserRow row;
  // Completeness is checked before capacity, so an incomplete form reports missing fields even
  // when the list is full.
  if (!RowFrom(app, Lists, Colour, Unit, Comment, row)) return "Заполните все поля!";
  if (Count >= ChooserMaxRows) return "Достигнуто максимальное количество переменных!";
  // Pre-increment: with Count 0 the row lands in Rows[1], keeping row 0 for the headers.
  Rows[static_cast<std::size_t>(++Count)] = row;
  // Recomputed after storing, so that the new row's colour counts as used.
  Colour = NextColour();
  return {};
}

// Stores one row at r and sets Count to n clamped to 0..ChooserMaxRows, so rows can be loaded one
// at a time with n as the total; r is not compared with n.
void VarChooser::LoadVar(const TChooserRow &row, int r, int n) {
  if (r < 1 || r > ChooserMaxRows) return;
  Rows[static_cast<std::size_t>(r)] = row;
  Count = std::max(0, std::min(n, ChooserMaxRows));
}

// Rows 1..ChooserMaxRows are reset to empty texts, while the headers in row 0 stay.
void VarChooser::ClearRows() {
  for (int r = 1; r <= ChooserMaxRows; ++r)
    Rows[static_cast<std::size_t>(r)] = {};
  Count = 0;
}

void VarChooser::DeleteRow(int r) {
  if (r < 1 || r > Count) return;
  // Every later row moves up by one across the whole array, then the last slot is cleared: with
  // Count 3, deleting row 1 moves rows 2 and 3 to rows 1 and 2.
  for (int i = r; i < ChooserMaxRows; ++i)
    Rows[static_cast<std::size_t>(i)] = Rows[static_cast<std::size_t>(i + 1)];
  Rows[ChooserMaxRows] = {};
  --Count;
}

std::string VarChooser::DeleteQuestion(int r) const {
  if (r < 1 || r > Count) return {};
  const TChooserRow &row = Rows[static_cast<std::size_t>(r)];
  // Built by joining, never by formatting the user's texts.
  return "Удалить переменную " + row[4] + "." + row[5] + "?";
}

// ---- Editor ----

void VarRowEditor::LoadToEdit(TApp *app, const TChooserRow &row) {
  // Each Select must come before its Choose call, because the Choose call clears and refills every
  // list below it; selecting a lower list first would lose its choice.
  Colour = row[0];
  Lists.ClearAll();
  Lists.FillProcs(app);
  Lists.Procs.Select(row[1]);
  Lists.ChooseProc(app, Lists.Procs.Index);
  Lists.Sets.Select(row[2]);
  Lists.ChooseSet(app, Lists.Sets.Index);
  Lists.Roles.Select(row[3]);
  Lists.ChooseRole(app, Lists.Roles.Index);
  Lists.Vars.Select(row[4]);
  Lists.ChooseVar(app, Lists.Vars.Index);
  Lists.Params.Select(row[5]);
  // Select empties Text when the key is not among the offered items, so the stored key is put back
  // as typed text.
  Lists.Params.Text = row[5];
  Unit = row[6];
  Comment = row[7];
}

std::string VarRowEditor::EditRow(TApp *app, VarChooser &chooser, int r) const {
  // A row outside 1..Count returns an empty message and stores nothing.
  if (r < 1 || r > chooser.Count) return {};
  TChooserRow row;
  // Validated the same way as in Add, but without the capacity check, since an existing row is
  // replaced.
  if (!RowFrom(app, Lists, Colour, Unit, Comment, row)) return "Заполните все поля!";
  chooser.Rows[static_cast<std::size_t>(r)] = row;
  return {};
}

} // namespace zr::ui
