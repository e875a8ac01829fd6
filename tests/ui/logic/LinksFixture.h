#pragma once
// The servers, links and watchdog pages over the controller's fakes: one application whose first
// processor is current, with fake forms that play the user's part in each dialog.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LogicFixture.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/FakeServer.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/UaConnectionTest.h"
#include "ui/logic/WatchdogPages.h"

namespace zr::test {

class FakeForms : public ui::FormPort {
public:
  // What the user does in each form; the result is the form's OK. A form without one is cancelled.
  std::map<ui::FormKind, std::function<bool()>> On;
  std::vector<ui::FormKind> Shown;
  bool ShowModal(ui::FormKind form) override {
    Shown.push_back(form);
    const auto it = On.find(form);
    return it != On.end() && it->second ? it->second() : false;
  }
};

class FakeTester : public ui::UaConnectionTest {
public:
  ui::UaTestOutcome Outcome;
  std::vector<std::pair<std::string, std::string>> Calls;
  ui::UaTestOutcome Test(const std::string &name, const std::string &address) override {
    Calls.emplace_back(name, address);
    return Outcome;
  }
};

class LinksTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    integration = std::make_unique<ui::IntegrationPage>(S(), forms, tester);
    watchdogs = std::make_unique<ui::WatchdogPages>(S(), forms);
    integration->Bind();
    watchdogs->Bind();
    ctx().CheckPrn.SetCallback([this](const std::string &text) { checkLabel.push_back(text); });
    app = &Create("App");
    Click(NodeOf(ui::nkProc));
    proc = S().CurProcessor;
    ASSERT_NE(proc, nullptr);
  }
  void TearDown() override {
    integration.reset();
    watchdogs.reset();
    LogicTest::TearDown();
  }

  TVar &AddVar(const std::string &name, TVarRole role = vrMV, TProc *in = nullptr) {
    TProc &p = in ? *in : *proc;
    auto &var = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    var.SetName(name);
    var.Role = role;
    return var;
  }
  // A server of the protocol (1 DA, 2 UA, 5 PI) named alias; its index.
  std::int32_t AddServer(std::uint8_t protocol, const std::string &alias) {
    const std::int32_t index = proc->AddServer(protocol);
    EXPECT_GE(index, 0);
    proc->Servers[static_cast<std::size_t>(index)]->SetAlias(alias);
    return index;
  }
  // A link of the variable's attribute on a server tag.
  TZantLink &AddServerLink(const TVar &var, std::int32_t server, std::uint8_t dir, const std::string &tag,
                           const std::string &attr = "ProcValue") {
    proc->AddLink();
    TZantLink &link = *proc->Links.back();
    link.SetServerIndex(server);
    link.SetLinkDir(dir);
    link.SetTag(tag);
    link.SetComponentType(ctVar);
    link.SetComponentOrder(var.Order);
    link.SetAttr(attr);
    return link;
  }
  // The row whose column 0 carries the link's position + 1.
  int RowOfLink(std::int32_t index) {
    for (int row = 1; row < S().LinkGrid.RowCount(); ++row)
      if (S().LinkGrid.Tag(0, row) == index + 1) return row;
    return -1;
  }
  // Selects the grid row of the link, as a click on it does.
  void SelectLink(std::int32_t index) { view.Rows[ui::Grid::Links] = RowOfLink(index); }

  FakeForms forms;
  FakeTester tester;
  std::vector<std::string> checkLabel;
  std::vector<std::string> journal;
  std::unique_ptr<ui::IntegrationPage> integration;
  std::unique_ptr<ui::WatchdogPages> watchdogs;
  TApp *app = nullptr;
  TProc *proc = nullptr;
};

} // namespace zr::test
