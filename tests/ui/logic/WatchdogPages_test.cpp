/*
 * Tests for the MV watchdog dialog (WDForm) and the processor watchdog dialog (ProcWDForm). The
 * LinksTest fixture supplies servers, variables and fake forms; a form registered in forms.On runs
 * a callback in place of the user, and the callback's result stands for how the dialog closed. The
 * tests check the guards that stop the command, the candidates each dialog offers, and the
 * per-protocol checks applied to the tag fields. They also check how stored tags become the
 * watchdog grids and the fields of a dialog opened again.
 */
#include <gmock/gmock.h>

#include "LinksFixture.h"
#include "model/znProc.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// Collects the display text of each combo item, in order.
std::vector<std::string> Texts(const ComboState &combo) {
  std::vector<std::string> texts;
  for (const TStringObject &item : combo.Items)
    texts.push_back(item.Text);
  return texts;
}

class WatchdogTest : public LinksTest {
protected:
  WDForm &W() { return watchdogs->WD.F; }
  ProcWDForm &P() { return watchdogs->ProcWD.F; }
  // Opens the MV watchdog dialog for the pending action; the fake form runs `user`.
  void Open(TDWantedAction action, std::function<bool()> user = nullptr) {
    // The callback is stored before the dialog is shown, so the fake form runs it during the show.
    forms.On[FormKind::WD] = std::move(user);
    // Only waAddWD takes the add path; every other action goes to the edit path.
    if (action == waAddWD)
      watchdogs->ShowAddWatchdog();
    else
      watchdogs->ShowEditWatchdog();
  }
  // A watchdog on the variable over the server, with DA tags.
  TWDLink &AddWatchdog(const TVar &var, std::int32_t server, const std::string &wdTag,
                       const std::string &reqTag) {
    // AddWDLink appends, so back() is the new link.
    proc->AddWDLink();
    TWDLink &wd = *proc->WDLinks.back();
    wd.SetServerIndex(server);
    wd.ValueLink->SetTag(wdTag);
    wd.ReqModeLink->SetTag(reqTag);
    // Binds the link through the variable's Order rather than its index.
    wd.SetVarOrder(var.Order);
    return wd;
  }
};

TEST_F(WatchdogTest, GridsShowTheWatchdogsAndTheSharedServerRowOnly) {
  TVar &mv = AddVar("MV1");
  mv.SetComment("клапан");
  const std::int32_t da = AddServer(spDA, "DA");
  const std::int32_t ua = AddServer(spUA, "UA");
  TWDLink &wd = AddWatchdog(mv, da, "WD.TAG", "REQ.TAG");
  wd.Action = 1;
  Click(NodeOf(nkProc)); // the page refresh fills both grids
  const StringTable &grid = S().WDGrid;
  ASSERT_EQ(grid.RowCount(), 2);
  std::vector<std::string> cells;
  for (int col = 0; col < grid.ColCount(); ++col)
    cells.push_back(grid.Cell(col, 1));
  // Action 1 is shown as the text in the last column.
  EXPECT_THAT(cells, ElementsAre("DA", "MV1", "клапан", "WD.TAG", "REQ.TAG", "Отлючить MV"));
  // Column 0's tag holds the link's position from 1.
  EXPECT_EQ(grid.Tag(0, 1), 1);
  EXPECT_EQ(watchdogs->WDCountText, "Всего сторожей: 1");
  EXPECT_EQ(S().ProcWDGrid.RowCount(), 1); // the heartbeat links have no server yet

  // With a watchdog server and both heartbeat tags set, the processor grid gets one data row:
  // server, outgoing tag, incoming tag, alive time.
  proc->SetWDServerID(da);
  proc->SetIsAliveTag("ALIVE.OUT");
  proc->SetItIsAliveTag("ALIVE.IN");
  proc->alivetime = 7;
  watchdogs->RefreshWatchdogs();
  ASSERT_EQ(S().ProcWDGrid.RowCount(), 2);
  EXPECT_EQ(S().ProcWDGrid.Cell(0, 1), "DA");
  EXPECT_EQ(S().ProcWDGrid.Cell(1, 1), "ALIVE.OUT");
  EXPECT_EQ(S().ProcWDGrid.Cell(2, 1), "ALIVE.IN");
  EXPECT_EQ(S().ProcWDGrid.Cell(3, 1), "7");

  // Moving one heartbeat link to another server hides the row, because it is shown only while both
  // links share a server.
  proc->WDProc->HeIsAliveLink->SetServerIndex(ua);
  watchdogs->RefreshWatchdogs();
  EXPECT_EQ(S().ProcWDGrid.RowCount(), 1);

  // Deleting asks with the watched variable's name.
  view.Rows[Grid::WDLinks] = 1;
  // A queued true answer lets the delete go ahead; the grid and the count text refresh afterwards.
  boxes.ConfirmAnswers = {true};
  watchdogs->AskDeleteWatchdog();
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить сторож MV1?"));
  EXPECT_EQ(proc->WDLinkCount(), 0);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(watchdogs->WDCountText, "Всего сторожей: 0");
}

TEST_F(WatchdogTest, GuardsStopTheCommandInTheirOrder) {
  // The variable check comes first, so a server alone does not pass it.
  Open(waAddWD);
  AddServer(spDA, "DA");
  Open(waAddWD);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор",
                                       "! Сначала необходимо добавить переменные в процессор"));
  proc->DeleteServer(0);
  AddVar("CV1", vrCV);
  boxes.Boxes.clear();
  Open(waAddWD);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить источники"));
  const std::int32_t da = AddServer(spDA, "DA");
  boxes.Boxes.clear();
  Open(waAddWD);
  // A CV alone gives an "x" box, because only MV variables can be guarded.
  EXPECT_THAT(boxes.Boxes, ElementsAre("x Нет переменных типа MV в списке связей"));
  TVar &mv = AddVar("MV1");
  AddWatchdog(mv, da, "a", "b");
  boxes.Boxes.clear();
  Open(waAddWD);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сторожа созданы для всех MV"));
  // No guard opened a dialog.
  EXPECT_TRUE(forms.Shown.empty());

  // A pending action the dialog does not serve.
  S().WantedAction = waDelWD;
  boxes.Boxes.clear();
  watchdogs->ShowWatchdogDialog();
  EXPECT_THAT(boxes.Boxes, ElementsAre("x Неверно задано действие!"));
  EXPECT_TRUE(forms.Shown.empty());
}

TEST_F(WatchdogTest, AddOffersUnguardedMVsAndEditOffersEveryMV) {
  const std::int32_t da = AddServer(spDA, "DA");
  AddServer(spUA, "UA");
  TVar &a = AddVar("A");
  AddVar("CV", vrCV);
  TVar &b = AddVar("B");
  AddWatchdog(a, da, "wa", "ra");
  Open(waAddWD, [] { return false; });
  EXPECT_EQ(W().Caption, "Добавить сторож");
  // Add offers only MVs without a watchdog; the selected object is B's processor index.
  EXPECT_THAT(Texts(W().Var), ElementsAre("B"));
  EXPECT_EQ(W().Var.Object(), proc->VarIndexOfOrder(b.Order));
  EXPECT_THAT(Texts(W().Server), ElementsAre("DA", "UA"));
  EXPECT_EQ(W().Server.Index, 0);
  EXPECT_EQ(W().Action.Index, 0);
  EXPECT_EQ(W().Page, TagPage::DA);
  EXPECT_EQ(W().WDNode.Type, niNone);

  // The refresh fills the grid, so row 1 exists for the edit.
  Click(NodeOf(nkProc));
  view.Rows[Grid::WDLinks] = 1;
  Open(waEditWD, [] { return false; });
  EXPECT_EQ(W().Caption, "Cторож для A");
  // Edit lists every MV, guarded ones included, and selects the link's variable and its stored
  // tags.
  EXPECT_THAT(Texts(W().Var), ElementsAre("A", "B"));
  EXPECT_EQ(W().Var.Text, "A");
  EXPECT_EQ(W().WDTag, "wa");
  EXPECT_EQ(W().ReqModeTag, "ra");

  // The tag page follows the server choice as well as the variable choice.
  watchdogs->WD.ServerChosen(1);
  EXPECT_EQ(W().Page, TagPage::UA);
  watchdogs->WD.ServerChosen(0);
  watchdogs->WD.VarChosen(1);
  EXPECT_EQ(W().Page, TagPage::DA);

  // "Редактировать" with the header row selected opens nothing.
  forms.Shown.clear();
  // The header row has no link, so edit opens nothing.
  view.Rows[Grid::WDLinks] = 0;
  Open(waEditWD);
  EXPECT_TRUE(forms.Shown.empty());
}

TEST_F(WatchdogTest, OffersAndBindsAnMVPastIndex255) {
  const std::int32_t da = AddServer(spDA, "DA");
  // Only the last of 300 variables is an MV, so its index must survive binding above 255.
  for (int k = 0; k < 300; ++k)
    AddVar("V" + std::to_string(k), k == 299 ? vrMV : vrCV);
  forms.On[FormKind::WD] = [&] {
    W().WDTag = "w";
    W().ReqModeTag = "r";
    watchdogs->WD.Apply();
    return true;
  };
  watchdogs->ShowAddWatchdog();
  ASSERT_EQ(proc->WDLinkCount(), 1);
  EXPECT_EQ(proc->WDLinks[0]->VarIndex(), 299);
  EXPECT_EQ(proc->WDLinks[0]->ServerIndex(), da);
  EXPECT_EQ(S().WDGrid.Cell(1, 1), "V299");
}

TEST_F(WatchdogTest, ChecksPerProtocolAndTheStoredIdentifiers) {
  AddServer(spDA, "DA");
  AddServer(spUA, "UA");
  AddServer(spPI, "PI");
  proc->AppendServer(MakeFakeServer(journal, "MQ", spMQTT));
  AddVar("MV1");
  // Each case picks a server by combo index (-1 for none), edits the form, and names the one error
  // expected, or an empty message when the link must be stored.
  const struct {
    std::string what;
    int server;
    std::function<void(WDForm &)> edit;
    std::string message;
  } cases[] = {
      {"DA complete", 0, [](WDForm &f) { f.WDTag = "w", f.ReqModeTag = "r"; }, ""},
      {"DA one tag", 0, [](WDForm &f) { f.WDTag = "w"; }, "Поля заполнены некорректно!"},
      {"PI", 2, [](WDForm &f) { f.WDTag = "w", f.ReqModeTag = "r"; },
       "Сервер PI не может быть выбран источником!"},
      {"MQTT", 3, [](WDForm &f) { f.WDTag = "w", f.ReqModeTag = "r"; },
       "Сервер MQTT не может быть выбран источником!"},
      {"no server", -1, [](WDForm &f) { f.WDTag = "w", f.ReqModeTag = "r"; }, "Поля заполнены некорректно!"},
      {"no variable", 0, [](WDForm &f) { f.WDTag = "w", f.ReqModeTag = "r", f.Var.Select(-1); },
       "Поля заполнены некорректно!"},
      {"UA without choice", 1,
       [](WDForm &f) { f.WDNode.Ns = "1", f.WDNode.Id = "5", f.ReqModeNode.Ns = "1"; },
       "Поля заполнены некорректно!"},
      {"UA ns past 65535", 1,
       [](WDForm &f) {
         // Namespace 65536 is one past the accepted range.
         f.WDNode.Ns = "65536", f.WDNode.Id = "5", f.WDNode.Choose(niNumeric);
         f.ReqModeNode.Ns = "2", f.ReqModeNode.Id = "Req", f.ReqModeNode.Choose(niString);
       },
       "Поля заполнены некорректно!"},
      {"UA empty string id", 1,
       [](WDForm &f) {
         f.WDNode.Ns = "1", f.WDNode.Id = "5", f.WDNode.Choose(niNumeric);
         // A string identifier must not be empty.
         f.ReqModeNode.Ns = "2", f.ReqModeNode.Id = "", f.ReqModeNode.Choose(niString);
       },
       "Поля заполнены некорректно!"},
      {"UA long digits", 1,
       [](WDForm &f) {
         // An eleven-digit numeric identifier is refused.
         f.WDNode.Ns = "1", f.WDNode.Id = "99999999999", f.WDNode.Choose(niNumeric);
         f.ReqModeNode.Ns = "2", f.ReqModeNode.Id = "7", f.ReqModeNode.Choose(niNumeric);
       },
       "Поля заполнены некорректно!"},
      {"UA mixed", 1,
       [](WDForm &f) {
         // Each node may use its own identifier type; this case passes and its link is checked
         // below.
         f.WDNode.Ns = "1", f.WDNode.Id = "5", f.WDNode.Choose(niNumeric);
         f.ReqModeNode.Ns = "2", f.ReqModeNode.Id = "Req", f.ReqModeNode.Choose(niString);
       },
       ""},
  };
  for (const auto &k : cases) {
    // Links are removed before each case, so MV1 is offered again and the count reflects only this
    // case.
    while (proc->WDLinkCount() > 0)
      proc->DeleteWDLink(0);
    boxes.Boxes.clear();
    Open(waAddWD, [&] {
      watchdogs->WD.ServerChosen(k.server);
      k.edit(W());
      watchdogs->WD.Apply();
      return true; // "Применить" closes the dialog in every case
    });
    if (k.message.empty()) {
      EXPECT_TRUE(boxes.Boxes.empty()) << k.what;
      EXPECT_EQ(proc->WDLinkCount(), 1) << k.what;
    } else {
      EXPECT_THAT(boxes.Errors(), ElementsAre(k.message)) << k.what;
      EXPECT_EQ(proc->WDLinkCount(), 0) << k.what;
    }
  }
  // The last stored one: each link with its own identifier type, and the action.
  const TWDLink &wd = *proc->WDLinks[0];
  EXPECT_EQ(wd.ValueLink->Tag, "ns=1;i=5");
  EXPECT_EQ(wd.ReqModeLink->Tag, "ns=2;s=Req");
  // The string identifier leaves the link's i at -1.
  EXPECT_EQ(wd.ReqModeLink->i, -1);
  // The action combo stays at index 0, so action 0 is stored.
  EXPECT_EQ(wd.Action, 0);

  // Editing shows "numeric" for the one and "string" for the other.
  Click(NodeOf(nkProc));
  view.Rows[Grid::WDLinks] = 1;
  Open(waEditWD, [] { return false; });
  EXPECT_EQ(W().Page, TagPage::UA);
  EXPECT_EQ(W().WDNode.Type, niNumeric);
  EXPECT_EQ(W().WDNode.Label, "i");
  EXPECT_EQ(W().WDNode.Id, "5");
  EXPECT_EQ(W().ReqModeNode.Type, niString);
  EXPECT_EQ(W().ReqModeNode.Label, "s");
  EXPECT_EQ(W().ReqModeNode.Ns, "2");

  // An action code outside the list opens as "игнорировать".
  proc->WDLinks[0]->Action = 3;
  Open(waEditWD, [] { return false; });
  EXPECT_EQ(W().Action.Index, 0);
}

TEST_F(WatchdogTest, ProcessorWatchdogStaysOpenUntilItsCheckPasses) {
  watchdogs->ShowProcessorWatchdog();
  // With no server the processor dialog is not shown.
  EXPECT_TRUE(forms.Shown.empty()); // no servers: nothing happens
  const std::int32_t da = AddServer(spDA, "DA");
  AddServer(spUA, "UA");
  std::vector<std::string> messages;
  forms.On[FormKind::ProcWD] = [&] {
    EXPECT_EQ(P().Caption, "Сторож процессора");
    EXPECT_EQ(P().WaitingTime, "0");
    // "12x" is not a whole number, so the first Apply fails with an error box and keeps the dialog
    // open.
    P().WaitingTime = "12x";
    P().IsAliveTag = "OUT";
    P().ItIsAliveTag = "IN";
    EXPECT_FALSE(watchdogs->ProcWD.Apply()); // stays open
    P().WaitingTime = "12";
    return watchdogs->ProcWD.Apply();
  };
  watchdogs->ShowProcessorWatchdog();
  EXPECT_EQ(S().WantedAction, waEditProcWD);
  EXPECT_THAT(boxes.Errors(), ElementsAre("Поля заполнены некорректно!"));
  // The server combo starts at index 0, the first server.
  EXPECT_EQ(proc->GetWDServerID(), da);
  EXPECT_EQ(proc->alivetime, 12);
  // The heartbeat links are bound to this processor's Order.
  EXPECT_EQ(proc->WDProc->ProcOrder(), proc->Order);
  ASSERT_EQ(S().ProcWDGrid.RowCount(), 2);

  // Opening again shows each tag in the box it was typed into.
  forms.On[FormKind::ProcWD] = [&] {
    EXPECT_EQ(P().IsAliveTag, "OUT");
    EXPECT_EQ(P().ItIsAliveTag, "IN");
    EXPECT_EQ(P().WaitingTime, "12");
    EXPECT_EQ(P().Server.Index, da);
    // Choosing the UA server switches the page to UA node fields, and each node's type decides
    // whether its tag is written with "s=" or "i=".
    watchdogs->ProcWD.ServerChosen(1);
    EXPECT_EQ(P().Page, TagPage::UA);
    P().IsAliveNode.Ns = "3";
    P().IsAliveNode.Id = "Alive";
    P().IsAliveNode.Choose(niString);
    P().ItIsAliveNode.Ns = "3";
    P().ItIsAliveNode.Id = "42";
    P().ItIsAliveNode.Choose(niNumeric);
    return watchdogs->ProcWD.Apply();
  };
  watchdogs->ShowProcessorWatchdog();
  EXPECT_EQ(proc->GetWDServerID(), 1);
  EXPECT_EQ(proc->GetIsAliveTag(), "ns=3;s=Alive");
  EXPECT_EQ(proc->GetItIsAliveTag(), "ns=3;i=42");

  // Links on different servers open on the first server.
  proc->WDProc->HeIsAliveLink->SetServerIndex(da);
  forms.On[FormKind::ProcWD] = [&] {
    EXPECT_EQ(P().Server.Index, 0);
    return false;
  };
  watchdogs->ShowProcessorWatchdog();
}

TEST_F(WatchdogTest, WaitingTimeKeys) {
  // Each case is the current text, the key pressed, and whether the key is taken. Digits and
  // backspace pass; letters, "-" and non-ASCII keys do not. The digit check acts as if "99"
  // followed the new text, so a key is refused once that number would pass 2147483647.
  const struct {
    std::string text, key;
    bool accepted;
  } cases[] = {
      {"", "5", true},           {"123", "\b", true},    {"123", ".", true},       {"123", "a", false},
      {"123", "-", false},       {"1234567", "8", true}, {"21474836", "4", false}, // 2147483699 overflows
      {"11111111", "1", true}, // 1111111199 still fits: a ninth digit
      {"111111111", "1", false}, {"1.", "5", false},     {"1.", "\b", true},       {"", "\u00e9", false},
  };
  for (const auto &k : cases)
    EXPECT_EQ(WaitingTimeKeyAccepted(k.text, k.key), k.accepted) << k.text << " + " << k.key;
}

} // namespace
} // namespace zr::test
