#pragma once
// An application with one processor, the shipped parameter tables' access letters, a captured main log,
// and helpers that add variables, test-double servers and links.
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/ServerDouble.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/ContextFixture.h"

namespace zr::test {

// Access letters of the shipped tables, by component type and lower-case key.
inline std::map<std::pair<std::uint8_t, std::string>, char> ShippedAccessLetters() {
  const std::pair<std::uint8_t, const char *> files[] = {{ctProc, "p2proc.ini"},
                                                         {ctVarSet, "p2vs.ini"},
                                                         {ctEF, "p2ef.ini"},
                                                         {ctRuleSet, "p2rs.ini"},
                                                         {ctVar, "p2var.ini"}};
  std::map<std::pair<std::uint8_t, std::string>, char> letters;
  for (const auto &[type, file] : files) {
    std::ifstream in(std::string(ZR_SETTINGS_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("//", 0) == 0) continue;
      const auto p1 = line.find('|');
      const auto p3 = line.rfind('|');
      if (p1 == std::string::npos || p3 == p1 || p3 + 2 >= line.size() + 1) continue;
      const std::string code = line.substr(p3 + 1);
      if (code.size() >= 2) letters[{type, LowerAscii(line.substr(0, p1))}] = code[1];
    }
  }
  return letters;
}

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
    static const auto letters = ShippedAccessLetters();
    ctx().AccessLetter = [](std::uint8_t type, const std::string &key) {
      const auto it = letters.find({type, LowerAscii(key)});
      return it == letters.end() ? ' ' : it->second;
    };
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

  std::unique_ptr<TApp> app;
  TProc *proc = nullptr;
  std::vector<std::string> Log;
};

} // namespace zr::test
