#pragma once
// An application with one processor, the shipped parameter tables, a captured main log, a monotonic
// clock that moves only when the test says so, and helpers that add variables, test-double servers
// and links.
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "servers/ServerDouble.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/ContextFixture.h"

namespace zr::test {

inline std::size_t ItemCount(const TOPCServer &server) {
  std::size_t n = 0;
  for (const auto &group : server.Groups)
    n += group->Items.size();
  return n;
}

class ServerTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx().LogPrn.SetCallback([this](const std::string &line) { Log.push_back(line); });
    ctx().MonotonicNs = [this] { return MonotonicNow; };
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    app = std::make_unique<TApp>();
    proc = app->AddProcessor();
  }
  void TearDown() override {
    proc = nullptr;
    app.reset();
    ContextTest::TearDown();
  }

  TVar &NewVar(const std::string &name) {
    auto *var = static_cast<TVar *>(proc->AddAndRegister(ctVar));
    var->SetName(name);
    return *var;
  }

  template <class Server = TServerDouble, class... Args> Server &NewServer(Args &&...args) {
    auto server = std::make_unique<Server>(std::forward<Args>(args)...);
    Server &ref = *server;
    proc->AppendServer(std::move(server));
    return ref;
  }

  TZantLink &NewLink(const TZantComponent &component, const std::string &attr, std::uint8_t dir,
                     const std::string &tag, std::int32_t server = 0, bool control = false) {
    proc->AddLink();
    TZantLink &link = *proc->Links.back();
    link.SetServerIndex(server);
    link.SetComponentOrder(component.Order);
    link.SetComponentType(component.ComponentType);
    link.SetAttr(attr);
    link.SetLinkDir(dir);
    link.SetTag(tag);
    if (link.Protocol == spUA) TZantLink::ParseNodeId(tag, link.ns, link.NodeIDType, link.i, link.s);
    link.ControlLink = control;
    return link;
  }

  // Moves the clock on to where every reconnection put off so far is due.
  void SpacingPassed() { MonotonicNow += kReconnectSpacingNs; }

  std::unique_ptr<TApp> app;
  TProc *proc = nullptr;
  std::vector<std::string> Log;
  std::int64_t MonotonicNow = 1'000'000'000;
};

} // namespace zr::test
