/*
 * Checks the processor's editing calls. It adds, registers and deletes components of each kind,
 * deletes variables and the links, watchdogs, set memberships and hooks bound to them, and adds,
 * deletes and reprotocols servers. ComponentMakers and ServerMakers in the context are swapped for
 * recording formulas and tunes and for fake servers, and both write lines into journals (hooks and
 * journal). Each line shows the order of the calls and the state the processor was in at that
 * moment. DeleteVarTest and ServerEditTest build fixed layouts of variables, links and servers
 * first, so each test can check what moves and what stays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/FakeServer.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

// What a hook sees: the processor's variable count and whether the Order is still registered.
std::string Seen(const TZantComponent &c, const std::string &call, std::int32_t order = -1) {
  const auto *p = static_cast<const TProc *>(c.Owner);
  std::string s = c.Name + "." + call + " vars=" + std::to_string(p->VarCount());
  // registered is 1 only while the Order still resolves to a component; a -1 order leaves the
  // field out.
  if (order >= 0) s += " registered=" + std::to_string(p->ComponentByOrder(order) != nullptr);
  return s;
}

class RecordingEF : public TEF {
public:
  RecordingEF(TProc *owner, std::vector<std::string> &journal) : TEF(owner), journal_(journal) {}
  void RemoveVariable(std::int32_t order) override { journal_.push_back(Seen(*this, "remove", order)); }
  void AfterVariableDeleted() override { journal_.push_back(Seen(*this, "after")); }

private:
  std::vector<std::string> &journal_;
};

class RecordingTune : public TTune {
public:
  RecordingTune(TProc *owner, std::vector<std::string> &journal) : TTune(owner), journal_(journal) {}
  void RemoveVariable(std::int32_t order) override { journal_.push_back(Seen(*this, "remove", order)); }
  void ResolveOrders() override { journal_.push_back(Seen(*this, "resolve")); }
  void RemoveVarSet(const TVarSet *set) override {
    journal_.push_back(Seen(*this, "set " + set->Name, set->Order) +
                       " sets=" + std::to_string(static_cast<const TProc *>(Owner)->VarSetCount()));
  }

private:
  std::vector<std::string> &journal_;
};

class ProcEditTest : public ProcFixture {
protected:
  void UseRecordingHooks() {
    // From here on, every formula and tune the processor makes is a recording one that writes into
    // hooks.
    ctx().ComponentMakers[ctEF] = [this](TProc *owner) {
      return std::make_unique<RecordingEF>(owner, hooks);
    };
    ctx().ComponentMakers[ctTune] = [this](TProc *owner) {
      return std::make_unique<RecordingTune>(owner, hooks);
    };
  }
  // Fake servers for DA, UA and PI, named by protocol and the order they were made in.
  void UseFakeServers() {
    for (std::uint8_t protocol : {spDA, spUA, spPI})
      ctx().ServerMakers[protocol] = [this, protocol] {
        // Indexed by the protocol value. The count of servers made so far is appended, so a
        // replacement made fourth is named, for example, UA3.
        static const char *const names[] = {"", "DA", "UA", "", "", "PI"};
        return std::unique_ptr<TOPCServer>(
            MakeFakeServer(journal, names[protocol] + std::to_string(made++), protocol).release());
      };
  }
  TVar &AddVar(std::uint8_t role = vrCV) {
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.Role = role;
    return v;
  }
  TZantLink &AddLink(std::int32_t server, std::uint8_t type, std::int32_t order,
                     const std::string &tag = "") {
    p->AddLink();
    TZantLink &link = *p->Links.back();
    link.SetServerIndex(server);
    link.ComponentType = type;
    link.ComponentOrder = order;
    link.Tag = tag;
    return link;
  }
  TWDLink &AddWD(std::int32_t server, std::int32_t varOrder) {
    p->AddWDLink();
    TWDLink &wd = *p->WDLinks.back();
    wd.SetServerIndex(server);
    wd.SetVarOrder(varOrder);
    return wd;
  }
  // Gives the server an item for the link, as its groups hold them while it runs.
  void AddItem(std::int32_t server, TZantLink &link) {
    TOPCServer &s = *p->Servers[static_cast<std::size_t>(server)];
    // Put into the server's read group, as a running server's groups would hold it.
    s.AppendItem(s.Group(gOPCRead), std::make_unique<TOPCItem>(s.Group(gOPCRead), &link));
  }
  std::vector<std::string> hooks;
  int made = 0;
};

TEST_F(ProcEditTest, NewComponentsAreNamedByTheCountAfterTheAppend) {
  for (TComponentType type : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune}) {
    auto name = [type](int n) {
      return type == ctVar ? "PV" + std::to_string(n) : ComponentTypeName(type) + " " + std::to_string(n);
    };
    // A new component is named by the count of its kind after it is added; a variable is named PV
    // plus that count.
    EXPECT_EQ(p->AddComponent(type)->Name, name(1)) << int(type);
    EXPECT_EQ(p->AddComponent(type)->Name, name(2)) << int(type);
    p->DeleteComponent(0, type);
    // After deleting index 0 the count is 1 again, so the next one also gets 2 and names repeat.
    EXPECT_EQ(p->AddComponent(type)->Name, name(2)) << int(type); // names may repeat
    EXPECT_EQ(p->ComponentCount(type), 2);
  }
  for (TComponentType type : {ctProc, ctApp, TComponentType{9}, ctUndefined}) {
    // Kinds the processor cannot hold give nullptr from AddComponent and -1 from
    // AddAndRegisterIndex.
    EXPECT_EQ(p->AddComponent(type), nullptr) << int(type);
    EXPECT_EQ(p->AddAndRegisterIndex(type), -1) << int(type);
  }
  // AddComponent registers nothing, so only app and p remain in the registry.
  EXPECT_EQ(app->Registry.size(), 2u);
}

TEST_F(ProcEditTest, AddAndRegisterGivesTheNextOrders) {
  EXPECT_EQ(p->Order, 1);
  // Orders continue from the processor's own Order 1.
  EXPECT_EQ(p->AddAndRegister(ctVar)->Order, 2);
  EXPECT_EQ(p->AddAndRegister(ctMnemo)->Order, 3);
  // AddAndRegisterIndex answers the position in Vars, here the second variable.
  EXPECT_EQ(p->AddAndRegisterIndex(ctVar), 1);
  EXPECT_EQ(p->Vars[1]->Order, 4);
  EXPECT_EQ(app->ComponentByOrder(4), p->Vars[1].get());
  // A maker must make its own kind.
  ctx().ComponentMakers[ctEF] = [](TProc *owner) { return std::make_unique<TTune>(owner); };
  // Nothing made by the wrong maker is kept.
  EXPECT_THROW(p->AddComponent(ctEF), Error);
  EXPECT_EQ(p->EFCount(), 0);
}

TEST_F(ProcEditTest, EachDeleteUnregistersFreesAndMovesTheRestUp) {
  for (TComponentType type : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune}) {
    TZantComponent *first = p->AddAndRegister(type);
    TZantComponent *second = p->AddAndRegister(type);
    TZantComponent *third = p->AddAndRegister(type);
    const std::int32_t order = second->Order;
    // -1 and 3 are out of range for three components, so nothing is deleted.
    for (std::int32_t bad : {-1, 3})
      p->DeleteComponent(bad, type);
    ASSERT_EQ(p->ComponentCount(type), 3) << int(type);
    // Deleting the middle one unregisters its Order, and the third moves up to index 1.
    p->DeleteComponent(1, type);
    EXPECT_EQ(p->ComponentCount(type), 2) << int(type);
    EXPECT_EQ(app->ComponentByOrder(order), nullptr) << int(type);
    EXPECT_EQ(p->OrderToIndex(first->Order), 0) << int(type);
    EXPECT_EQ(p->OrderToIndex(third->Order), 1) << int(type);
  }
  // Processor and application kinds are not deleted this way.
  p->DeleteComponent(0, ctProc);
  p->DeleteComponent(0, ctApp);
  EXPECT_EQ(app->ComponentByOrder(p->Order), p);
  EXPECT_TRUE(Log.empty());
}

TEST_F(ProcEditTest, DeletingASetTellsTheTunesBeforeItIsFreed) {
  UseRecordingHooks();
  p->AddAndRegister(ctTune)->SetName("t");
  TVarSet &set = *static_cast<TVarSet *>(p->AddAndRegister(ctVarSet));
  set.SetName("vs");
  p->DeleteVarSet(0);
  // The tune is told while the set is still counted (sets=1) but its Order is already
  // unregistered.
  EXPECT_EQ(hooks, std::vector<std::string>{"t.set vs vars=0 registered=0 sets=1"});
  EXPECT_EQ(p->VarSetCount(), 0);
}

TEST_F(ProcEditTest, ATuneLetsGoOfItsDeletedSet) {
  TTune &tune = *static_cast<TTune *>(p->AddAndRegister(ctTune));
  p->AddAndRegister(ctVarSet);
  p->AddAndRegister(ctVarSet);
  tune.AssociatedVS = p->VarSets[1].get();
  p->DeleteVarSet(0);
  // The tune still points to the same set, which now sits at index 0; once that set is deleted the
  // pointer becomes null.
  EXPECT_EQ(tune.AssociatedVS, p->VarSets[0].get());
  p->DeleteVarSet(0);
  EXPECT_EQ(tune.AssociatedVS, nullptr);
}

// Variables a, b, c with b deleted; formula f sits at b's index, so its link must stay.
class DeleteVarTest : public ProcEditTest {
protected:
  void SetUp() override {
    ProcEditTest::SetUp();
    UseRecordingHooks();
    a = &AddVar(vrMV);
    b = &AddVar(vrCV);
    c = &AddVar(vrDV);
    for (const char *name : {"e0", "f"})
      p->AddAndRegister(ctEF)->SetName(name);
    p->AddAndRegister(ctTune)->SetName("t");
    set = static_cast<TVarSet *>(p->AddAndRegister(ctVarSet));
    set->SetVarN(3);
    const TVar *members[] = {a, b, c};
    for (std::int32_t pos = 1; pos <= 3; ++pos)
      set->SetMemberOrder(pos, members[pos - 1]->Order);
    // Only c is marked essential, so the set's flags can be checked after b is gone.
    set->SetMemberEssential(3, true);
    set->RebuildLists();
    bOrder = b->Order;
    formulaOrder = p->EFs[1]->Order;
    AddLink(-1, ctVar, a->Order);
    // Two links name b's Order, so deleting b must remove both.
    AddLink(-1, ctVar, bOrder);
    AddLink(-1, ctEF, formulaOrder);
    AddLink(-1, ctVar, bOrder);
    AddLink(-1, ctVar, c->Order);
    AddWD(-1, bOrder);
    AddWD(-1, c->Order);
  }
  std::vector<std::int32_t> LinkOrders() const {
    std::vector<std::int32_t> out;
    for (const auto &l : p->Links)
      out.push_back(l->ComponentOrder);
    return out;
  }
  TVar *a = nullptr, *b = nullptr, *c = nullptr;
  TVarSet *set = nullptr;
  std::int32_t bOrder = -1, formulaOrder = -1;
};

TEST_F(DeleteVarTest, HooksRunInOrderSeeingTheRightState) {
  p->DeleteVar(1);
  const std::string order = std::to_string(bOrder);
  // All RemoveVariable hooks run first, while b is still in Vars but already unregistered. After
  // Vars shrinks, formulas get AfterVariableDeleted and the tune gets ResolveOrders.
  EXPECT_EQ(hooks, (std::vector<std::string>{
                       "e0.remove vars=3 registered=0",
                       "f.remove vars=3 registered=0",
                       "t.remove vars=3 registered=0",
                       "e0.after vars=2",
                       "f.after vars=2",
                       "t.resolve vars=2",
                   }));
  EXPECT_EQ(app->ComponentByOrder(bOrder), nullptr);
  EXPECT_EQ(p->VarCount(), 2);
  EXPECT_EQ(p->Vars[0].get(), a);
  EXPECT_EQ(p->Vars[1].get(), c);
}

TEST_F(DeleteVarTest, LinksWatchdogsAndMembershipGoWhileEverythingElseStaysRight) {
  p->DeleteVar(1);
  // Both b links go, while the formula's link, which has the same index 1, stays.
  EXPECT_EQ(LinkOrders(), (std::vector<std::int32_t>{a->Order, formulaOrder, c->Order}));
  EXPECT_EQ(p->Links[1]->ComponentType, ctEF);
  ASSERT_EQ(p->WDLinkCount(), 1);
  EXPECT_EQ(p->WDLinks[0]->VarOrder(), c->Order);
  // c's watchdog and link follow c from index 2 to 1.
  EXPECT_EQ(p->WDLinks[0]->VarIndex(), 1);
  EXPECT_EQ(p->Links[2]->ComponentIndex(), 1);
  // The set keeps a and c, with c's flag and its new index in the members and in its role list.
  ASSERT_EQ(set->VarN(), 2);
  EXPECT_EQ(set->MemberOrder(1), a->Order);
  EXPECT_EQ(set->MemberOrder(2), c->Order);
  EXPECT_EQ(set->MemberIndex(2), 1);
  EXPECT_FALSE(set->MemberEssential(1));
  EXPECT_TRUE(set->MemberEssential(2));
  // c's essential flag follows it; in the role lists, DV names index 1 (c) and MV names index 0
  // (a).
  EXPECT_TRUE(set->IsEssential(1));
  EXPECT_EQ(set->RoleCount(vrCV), 0);
  EXPECT_EQ(set->RoleCount(vrDV), 1);
  EXPECT_EQ(set->RoleList(vrDV)[1], 1);
  EXPECT_EQ(set->RoleList(vrMV)[1], 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(DeleteVarTest, ByIndexHelpersTakeOnlyTheVariablesOwn) {
  // These helpers take a variable index and leave the variable itself in place; -1 touches
  // nothing.
  p->DeleteVarLinks(-1);
  p->DeleteVarWDLinks(-1);
  EXPECT_EQ(p->LinkCount(), 5);
  p->DeleteVarLinks(1);
  EXPECT_EQ(LinkOrders(), (std::vector<std::int32_t>{a->Order, formulaOrder, c->Order}));
  p->DeleteVarWDLinks(1);
  ASSERT_EQ(p->WDLinkCount(), 1);
  EXPECT_EQ(p->WDLinks[0]->VarOrder(), c->Order);
  EXPECT_EQ(p->VarCount(), 3);
}

TEST_F(DeleteVarTest, AnUnregisteredVariableSkipsTheOrderSteps) {
  TVar &loose = static_cast<TVar &>(*p->AddComponent(ctVar)); // Order -1
  AddLink(-1, ctVar, -1);
  hooks.clear();
  // With Order -1 there are no RemoveVariable hooks, and the link with order -1 and the set's
  // members stay. Only the after-hooks run, and they see the count already back at 3.
  p->DeleteVar(3);
  EXPECT_EQ(p->VarCount(), 3);
  EXPECT_EQ(hooks, (std::vector<std::string>{"e0.after vars=3", "f.after vars=3", "t.resolve vars=3"}));
  EXPECT_EQ(p->LinkCount(), 6);
  EXPECT_EQ(set->VarN(), 3);
  (void)loose;
  // Index 3 is now past the end, and -1 is ignored.
  p->DeleteVar(3);
  p->DeleteVar(-1);
  EXPECT_EQ(p->VarCount(), 3);
}

class ServerEditTest : public ProcEditTest {
protected:
  void SetUp() override {
    ProcEditTest::SetUp();
    UseFakeServers();
  }
  // Servers DA0, UA1 and PI2, with two links and a watchdog bound to each, and one cross link.
  void BuildThreeServers() {
    std::int32_t expected = 0;
    for (std::uint8_t protocol : {spDA, spUA, spPI})
      ASSERT_EQ(p->AddServer(protocol), expected++);
    v = &AddVar(vrMV);
    for (std::int32_t s = 0; s < 3; ++s) {
      for (int k = 0; k < 2; ++k)
        AddItem(s, AddLink(s, ctVar, v->Order, "ns=2;s=T" + std::to_string(s)));
      AddWD(s, v->Order);
      AddItem(s, *p->WDLinks.back()->ValueLink);
    }
    // The cross link has no server (-1).
    AddLink(-1, ctVar, v->Order);
    // Cleared so each test sees only its own server calls.
    journal.clear();
  }
  TVar *v = nullptr;
};

TEST_F(ServerEditTest, AddServerAnswersMinusOneForWhatCannotBeMade) {
  EXPECT_EQ(p->AddServer(spDA), 0);
  EXPECT_EQ(p->AddServer(spPI), 1);
  EXPECT_EQ(p->Servers[1]->Proc, p);
  EXPECT_EQ(p->Servers[1]->Index, 1);
  EXPECT_EQ(p->Servers[1]->Protocol, spPI);
  // MQTT, internal and unknown protocols get -1, as does a maker that throws or returns null; the
  // count stays 2.
  for (std::uint8_t protocol : {spMQTT, spInternal, std::uint8_t{0}, std::uint8_t{9}})
    EXPECT_EQ(p->AddServer(protocol), -1) << int(protocol);
  ctx().ServerMakers[spUA] = []() -> std::unique_ptr<TOPCServer> { throw Error("нет библиотеки"); };
  EXPECT_EQ(p->AddServer(spUA), -1);
  ctx().ServerMakers[spUA] = [] { return std::unique_ptr<TOPCServer>(); };
  EXPECT_EQ(p->AddServer(spUA), -1);
  EXPECT_EQ(p->ServerCount(), 2);
}

TEST_F(ServerEditTest, DeleteServerDropsItsBindingsAndShiftsTheRestDown) {
  BuildThreeServers();
  p->SetWDServerID(2);
  ASSERT_TRUE(p->ConnectServers());
  journal.clear();
  p->DeleteServer(0);
  // Every server is disconnected, not just the deleted one.
  EXPECT_EQ(journal, (std::vector<std::string>{"DA0.Disconnect", "UA1.Disconnect", "PI2.Disconnect"}));
  ASSERT_EQ(p->ServerCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(p->Servers[static_cast<std::size_t>(i)]->Index, i);
    EXPECT_FALSE(p->Servers[static_cast<std::size_t>(i)]->Connected);
  }
  ASSERT_EQ(p->LinkCount(), 5);
  // The deleted server's two links are gone and the rest keep their servers at shifted indices;
  // the cross link stays internal with -1.
  const std::pair<std::int32_t, std::uint8_t> bound[] = {
      {0, spUA}, {0, spUA}, {1, spPI}, {1, spPI}, {-1, spInternal}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p->Links[i]->ServerID, bound[i].first) << i;
    EXPECT_EQ(p->Links[i]->Protocol, bound[i].second) << i;
  }
  ASSERT_EQ(p->WDLinkCount(), 2);
  EXPECT_EQ(p->WDLinks[0]->ServerIndex(), 0);
  EXPECT_EQ(p->WDLinks[0]->ReqModeLink->Protocol, spUA);
  EXPECT_EQ(p->WDLinks[1]->ServerIndex(), 1);
  EXPECT_EQ(p->WDLinks[1]->Protocol(), spPI);
  // The watchdog's server index follows from 2 to 1.
  EXPECT_EQ(p->GetWDServerID(), 1);
  EXPECT_EQ(p->WDProc->HeIsAliveLink->Protocol, spPI);

  // The watchdog's own server: it comes back unbound, still bound to the processor.
  p->DeleteServer(1);
  // Deleting old PI, now index 1, unbinds the watchdog links, removes the two links and the
  // watchdog bound to it, and leaves UA's.
  EXPECT_EQ(p->WDProc->IsAliveLink->ServerID, -1);
  EXPECT_EQ(p->WDProc->HeIsAliveLink->ServerID, -1);
  EXPECT_EQ(p->WDProc->ProcOrder(), p->Order);
  EXPECT_EQ(p->LinkCount(), 3);
  EXPECT_EQ(p->WDLinkCount(), 1);
  // Index 1 is now past the end.
  p->DeleteServer(1);
  p->DeleteServer(-1);
  EXPECT_EQ(p->ServerCount(), 1);
}

TEST_F(ServerEditTest, ChangeProtocolReplacesTheServerInPlaceAndRebinds) {
  BuildThreeServers();
  p->Links[1]->Tag = "no node id";
  TWDLink &wd = *p->WDLinks[0];
  wd.ReqModeLink->Tag = "ns=1;i=7";
  p->SetWDServerID(0);
  p->WDProc->HeIsAliveLink->Tag = "ns=3;s=Echo";
  // Only server 0 is connected, so only it needs reconnecting.
  p->ConnectServer(0);
  TOPCServer *untouched[] = {p->Servers[1].get(), p->Servers[2].get()};
  journal.clear();

  EXPECT_TRUE(p->ChangeServerProtocol(0, spUA));
  const TOPCServer &fresh = *p->Servers[0];
  EXPECT_EQ(fresh.Alias, "UA3");
  EXPECT_EQ(fresh.Protocol, spUA);
  EXPECT_EQ(fresh.Index, 0);
  EXPECT_EQ(fresh.Proc, p);
  EXPECT_EQ(p->Servers[1].get(), untouched[0]);
  EXPECT_EQ(p->Servers[2].get(), untouched[1]);
  EXPECT_EQ(p->Servers[1]->Index, 1);
  // The replacement keeps index 0 and is connected because the old one was; servers 1 and 2 are
  // the same objects.
  EXPECT_EQ(journal, (std::vector<std::string>{"DA0.Disconnect", "UA3.Connect"}));

  const TZantLink &parsed = *p->Links[0];
  EXPECT_EQ(parsed.Protocol, spUA);
  // Bound links are reparsed for the new protocol: a tag with a string node id fills ns and s, one
  // with a numeric node id fills i, and text with no node id leaves ns at -1.
  EXPECT_EQ(parsed.ns, 2);
  EXPECT_EQ(parsed.NodeIDType, kNodeIdString);
  EXPECT_EQ(parsed.s, "T0");
  EXPECT_EQ(p->Links[1]->NodeIDType, kNodeIdUnset);
  EXPECT_EQ(p->Links[1]->ns, -1);
  EXPECT_EQ(wd.Protocol(), spUA);
  EXPECT_EQ(wd.ReqModeLink->i, 7);
  EXPECT_EQ(wd.ReqModeLink->NodeIDType, kNodeIdNumeric);
  EXPECT_EQ(p->WDProc->HeIsAliveLink->s, "Echo");
  EXPECT_EQ(p->WDProc->IsAliveLink->Protocol, spUA);
  EXPECT_EQ(p->Links[2]->Protocol, spUA); // bound to server 1, which was already UA
  // Links of the PI server keep their protocol.
  EXPECT_EQ(p->Links[4]->Protocol, spPI);
}

TEST_F(ServerEditTest, ChangeProtocolChangesNothingWhenItCannotOrNeedNot) {
  BuildThreeServers();
  TOPCServer *before = p->Servers[0].get();
  for (auto [index, protocol] : {std::pair<std::int32_t, std::uint8_t>{-1, spUA},
                                 {3, spUA},
                                 {0, spMQTT},
                                 {0, spInternal},
                                 {0, spDA}}) {
    // Out-of-range indices, unsupported protocols and the protocol the server already has all
    // change nothing.
    EXPECT_FALSE(p->ChangeServerProtocol(index, protocol)) << index << "/" << int(protocol);
    EXPECT_EQ(p->Servers[0].get(), before) << index << "/" << int(protocol);
  }
  ctx().ServerMakers[spPI] = []() -> std::unique_ptr<TOPCServer> { throw Error("сбой"); };
  EXPECT_FALSE(p->ChangeServerProtocol(0, spPI));
  EXPECT_EQ(p->Servers[0].get(), before);
  EXPECT_EQ(p->Links[0]->Protocol, spDA);
  // A failed maker leaves the old server and its links, and nothing is even disconnected.
  EXPECT_TRUE(journal.empty());
}

TEST_F(ProcEditTest, WatchdogLinksAddAndDeleteWithBadIndicesIgnored) {
  p->AddWDLink();
  p->AddWDLink();
  // A new watchdog's value link reads WDValue.
  EXPECT_EQ(p->WDLinks[0]->ValueLink->Attr, "WDValue");
  TWDLink *second = p->WDLinks[1].get();
  p->DeleteWDLink(-1);
  p->DeleteWDLink(2);
  p->DeleteWDLink(0);
  ASSERT_EQ(p->WDLinkCount(), 1);
  // Only index 0 was deleted; the second watchdog moved to the front.
  EXPECT_EQ(p->WDLinks[0].get(), second);
}

TEST_F(ProcEditTest, AFailedClearLeavesNoFreedComponentRegistered) {
  for (TComponentType t : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
    p->AddAndRegister(t);
  // The formula claims the variable's Order, so unregistering it raises.
  TEF &ef = *p->EFs[0];
  ef.Order = p->Vars[0]->Order;
  // The formula's borrowed Order makes Clear throw partway through. The kinds cleared before the
  // failure are empty, while sets and variables are untouched.
  EXPECT_THROW(p->Clear(), Error);
  EXPECT_EQ(p->EFCount(), 0);
  EXPECT_EQ(p->ScriptCount() + p->MnemoCount() + p->RuleSetCount() + p->TuneCount(), 0);
  // Later kinds are left as they were; every entry refers to a living component.
  EXPECT_EQ(p->VarSetCount(), 1);
  EXPECT_EQ(p->VarCount(), 1);
  // Every registry entry is a living component: app, p, the variable or the set.
  for (const auto &[order, c] : app->Registry)
    EXPECT_TRUE(c == app.get() || c == p || c == p->Vars[0].get() || c == p->VarSets[0].get()) << order;
  EXPECT_EQ(app->Registry.size(), 4u);
  // With the colliding formula gone, a second Clear succeeds and only app and p stay registered.
  p->Clear();
  EXPECT_EQ(app->Registry.size(), 2u);
}

} // namespace
} // namespace zr::test
