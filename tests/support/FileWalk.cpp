/*
 * Reads and writes the application file with the library's own readers and writers, and builds the
 * application the file tests use. ReadAppText parses the text, reads the identity and the header,
 * whose version goes to the version-aware readers, and then walks each processor's arrays in a
 * fixed order: variables, sets, servers with their links, formulas, tunes, rule sets and scripts.
 * Each component is registered right after its reader fills it. CheckReadWriteCycle chains a read,
 * a write, a second read and a second write. MakeFileFixtureApp fills two processors through
 * FillProcessor and adds a cross link from the second to the first.
 */
#include "support/FileWalk.h"

#include <vector>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "files/uJSON.h"
#include "files/znFile.h"
#include "files/znFileFormat.h"
#include "files/znFileRules.h"
#include "files/znFileServers.h"
#include "files/znFileTunes.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/ReadableText.h"

namespace zr::test {

namespace {

// Runs read over every element of the array key, if there is one.
template <class Read> bool ForEachItem(TJSONDoc &doc, const char *key, Read read) {
  // An absent key returns false, while a present but empty array returns true; ReadServers passes
  // this on to FinishServers.
  if (!doc.FindArray(key)) return false;
  const std::int32_t count = doc.ItemCount;
  for (std::int32_t k = 0; k < count; ++k) {
    doc.SelectItem(k);
    read();
  }
  // Leaving after the last element returns to the level the array was found at, so the caller's
  // next key is looked up there.
  doc.LeaveArray();
  return true;
}

// The cast relies on type naming the kind that T stands for.
template <class T> T &NewComponent(TProc &p, TComponentType type) {
  return static_cast<T &>(*p.AddComponent(type));
}

void ReadServers(TJSONDoc &doc, TProc &p) {
  const bool any = ForEachItem(doc, "Servers", [&] {
    // 0 marks a protocol the reader does not know, which stops the whole read with zr::Error.
    const std::uint8_t kind = ReadServerProtocol(doc);
    if (kind == 0) throw Error("Ошибка: неизвестный протокол сервера");
    const std::int32_t s = p.AddServer(kind);
    // s, the new server's index, is the server index every link, watchdog and WDProc of this
    // element is read with.
    ReadServer(doc, *p.Servers[static_cast<std::size_t>(s)]);
    ForEachItem(doc, "Links", [&] {
      p.Links.push_back(std::make_unique<TZantLink>(&p));
      // A link that ReadLink rejects is popped again, so only accepted links remain in Links.
      if (!ReadLink(doc, *p.Links.back(), s)) p.Links.pop_back();
    });
    ForEachItem(doc, "WatchDogs", [&] {
      p.WDLinks.push_back(std::make_unique<TWDLink>(&p));
      if (!ReadWDLink(doc, *p.WDLinks.back(), s)) p.WDLinks.pop_back();
    });
    // Only the first element of WDProc is read; any further ones are passed over.
    if (doc.FindArray("WDProc")) {
      if (doc.ItemCount > 0) {
        doc.SelectItem(0);
        ReadWDProc(doc, p, s);
      }
      doc.LeaveArray();
    }
  });
  FinishServers(p, any);
  // Cross links are read after all servers, with server index -1, the same index
  // MakeFileFixtureApp gives its cross link.
  ForEachItem(doc, "CrossLinks", [&] {
    p.Links.push_back(std::make_unique<TZantLink>(&p));
    if (!ReadLink(doc, *p.Links.back(), -1)) p.Links.pop_back();
  });
}

} // namespace

std::string WriteAppText(TApp &app) {
  // The identifiers as they are: with the switch on a save keeps them.
  ExtraChecksGuard keep(true);
  TZantAppFile file;
  return file.AppText(app);
}

void ReadAppText(const std::string &text, TApp &app) {
  TJSONDoc doc;
  // Text that does not parse is refused with zr::Error, like every other refusal.
  if (!doc.LoadFromText(text)) throw Error("Ошибка: пустой файл");
  ReadAppIdentity(doc, app);
  // The version from the header is what the set, formula and script readers are given.
  const std::int32_t version = ReadAppHeader(doc, app);
  ForEachItem(doc, "Procs", [&] {
    TProc &p = *app.CreateProcessor();
    ReadProcessor(doc, p);
    app.RegisterComponent(&p);
    ForEachItem(doc, "PVs", [&] {
      auto &v = NewComponent<TVar>(p, ctVar);
      ReadVariable(doc, v);
      app.RegisterComponent(&v);
    });
    ForEachItem(doc, "VarSets", [&] {
      auto &s = NewComponent<TVarSet>(p, ctVarSet);
      ReadVarSet(doc, s, version);
      app.RegisterComponent(&s);
    });
    // Servers are read after variables and sets, so their links are read while formulas, tunes,
    // rule sets and scripts do not yet exist.
    ReadServers(doc, p);
    ForEachItem(doc, "EFs", [&] {
      auto &f = NewComponent<TEF>(p, ctEF);
      ReadFormula(doc, f, version);
      app.RegisterComponent(&f);
    });
    ForEachItem(doc, "TUNs", [&] {
      auto &t = NewComponent<TTune>(p, ctTune);
      ReadTune(doc, t);
      // The tune's elements are completed before it is registered.
      CompleteTuneElements(t);
      app.RegisterComponent(&t);
    });
    ForEachItem(doc, "RuleSets", [&] {
      auto &r = NewComponent<TRuleSet>(p, ctRuleSet);
      ReadRuleSet(doc, r);
      app.RegisterComponent(&r);
    });
    ForEachItem(doc, "Scripts", [&] {
      auto &s = NewComponent<TScript>(p, ctScript);
      ReadScript(doc, s, version);
      app.RegisterComponent(&s);
    });
  });
}

// Only zr::Error is caught; any other exception from a read or write reaches the caller.
std::string CheckReadWriteCycle(std::string_view bytes) {
  std::string first;
  try {
    TApp app;
    ReadAppText(std::string(bytes), app);
    // first is compared with the second write, not with bytes: a file may read into something that
    // writes differently, as long as that write is stable.
    first = WriteAppText(app);
  } catch (const Error &e) {
    // A refusal is shown to the user as it is; it may quote the file's own values.
    if (const std::string why = UnreadableText(e.what(), bytes); !why.empty())
      return "an unreadable refusal: " + why + "\n" + e.what();
    // A refusal whose text passes UnreadableText counts as a pass: the bytes were turned down
    // cleanly.
    return {};
  }
  try {
    TApp back;
    ReadAppText(first, back);
    const std::string second = WriteAppText(back);
    // Both texts are returned so a failing test shows where they part.
    if (second != first) return "the second write differs:\n" + first + "\n" + second;
  } catch (const Error &e) {
    // Output that this walk wrote but cannot read is reported along with the written text.
    return std::string("what was written does not read back: ") + e.what() + "\n" + first;
  }
  return {};
}

namespace {

// Appends a link to the given server for component c, which it finds by Order and type; the caller
// sets the tag.
TZantLink &AddLink(TProc &p, std::int32_t server, TZantComponent &c, const char *attr, std::uint8_t dir) {
  p.Links.push_back(std::make_unique<TZantLink>(&p));
  TZantLink &l = *p.Links.back();
  l.SetServerIndex(server);
  l.ComponentOrder = c.Order;
  l.SetComponentType(c.ComponentType);
  l.SetAttr(attr);
  l.SetLinkDir(dir);
  return l;
}

// tag prefixes every name, so both processors' components differ, e.g. "A_PV" followed by the role
// number.
void FillProcessor(TApp &app, TProc &p, const std::string &tag) {
  p.SetComment("Комментарий \"" + tag + "\"");
  std::vector<TVar *> vars;
  // One variable per role, in this order, so vars[1] is the CV, vars[2] the MV and vars[4] the UV.
  for (std::uint8_t role : {vrPOV, vrCV, vrMV, vrDV, vrUV}) {
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.SetName(tag + "_PV" + IntToText(role));
    v.SetParam("role", IntToText(role));
    // A UV read with a source kind below 4 gets 4 added: store one that reads back as it is.
    if (role == vrUV) v.Io = 4;
    v.SetParam("limitmax", "250");
    v.SetParam("limitmin", "-50");
    v.SetParam("controlmax", "200");
    v.SetParam("controlmin", "-40");
    v.SetParam("value", "12.345678");
    vars.push_back(&v);
  }
  auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
  set.SetName("Набор " + tag);
  set.SetVarN(3);
  // Members 1 to 3 are vars[1] to vars[3]; only member 2, the MV, is marked essential.
  for (std::int32_t i = 1; i <= 3; ++i)
    set.SetMemberOrder(i, vars[static_cast<std::size_t>(i)]->Order);
  set.SetMemberEssential(2, true);

  // One server of each protocol; da, ua and pi are their indexes in Servers.
  const std::int32_t da = p.AddServer(spDA);
  const std::int32_t ua = p.AddServer(spUA);
  const std::int32_t pi = p.AddServer(spPI);
  p.Servers[static_cast<std::size_t>(da)]->SetAlias("DA " + tag);
  p.Servers[static_cast<std::size_t>(pi)]->SetDecSeparator('.');
  AddLink(p, da, *vars[1], "value", ldFromServer).SetTag("Channel1.Device1.Tag" + tag);
  TZantLink &uaLink = AddLink(p, ua, *vars[2], "sv", ldToServer);
  uaLink.SetTag("ns=2;s=Узел " + tag);
  // The node id parts of the UA link are filled from its tag, as a read of the link fills them.
  TZantLink::ParseNodeId(uaLink.Tag, uaLink.ns, uaLink.NodeIDType, uaLink.i, uaLink.s);
  AddLink(p, pi, *vars[3], "value", ldFromServer).SetTag("PI:" + tag);
  p.WDLinks.push_back(std::make_unique<TWDLink>(&p));
  TWDLink &wd = *p.WDLinks.back();
  wd.SetServerIndex(ua);
  wd.SetVarOrder(vars[2]->Order);
  wd.Action = 2;
  wd.ValueLink->ns = 2;
  wd.ValueLink->NodeIDType = 0;
  wd.ValueLink->i = 41;
  p.SetWDServerID(ua);
  p.WDProc->HeIsAliveLink->ns = 3;
  p.WDProc->HeIsAliveLink->NodeIDType = 3;
  p.WDProc->HeIsAliveLink->s = "alive";

  auto &rules = static_cast<TRuleSet &>(*p.AddAndRegister(ctRuleSet));
  TRule &rule = rules.Engine.AddRule();
  rule.SetName("Правило");
  rule.Pulse = true;
  rule.MaxEventCount = 2;
  // One condition per operand kind; the Order comes from the kind, and okFalse, okTrue, okConst
  // and okVar all take vars[1]'s Order.
  for (TOperandKind kind : {okFalse, okTrue, okConst, okProc, okVarSet, okRuleSet, okVar}) {
    TTerm &t = rule.AddCondition();
    t.Sign = tsGreater;
    t.TermTyp = tkTerm;
    t.Left.Typ = kind;
    t.Left.Order = kind == okProc      ? p.Order
                   : kind == okVarSet  ? set.Order
                   : kind == okRuleSet ? rules.Order
                                       : vars[1]->Order;
    t.Left.SetAttr("value");
    t.Right.Typ = okConst;
    t.Right.SetText("1,5");
  }
  TTerm &act = rule.AddAction();
  act.Sign = tsAssign;
  act.TermTyp = tkTerm;
  act.Left.Typ = okVar;
  act.Left.Order = vars[2]->Order;
  act.Left.SetAttr("sv");
  // Both formula kinds.
  auto &linear = static_cast<TEF &>(*p.AddAndRegister(ctEF));
  // Output vars[4] from vars[1] with k 0.5 and vars[2] with k 1.0, plus c 1.25.
  linear.pvnum = 2;
  for (std::int32_t i = 1; i <= 2; ++i) {
    linear.pvorder[i] = vars[static_cast<std::size_t>(i)]->Order;
    linear.pvid[i] = i;
    linear.Attr[i] = "value";
    linear.k[i] = 0.5 * i;
  }
  linear.c = 1.25;
  linear.outputid = 4;
  linear.outputorder = vars[4]->Order;
  auto &expr = static_cast<TEF &>(*p.AddAndRegister(ctEF));
  expr.EFtyp = 2;
  expr.expression.Expression = tag + "_PV4 = " + tag + "_PV1 * 2";

  // A tune from the MV to the CV with a lag and delay.
  auto &tune = static_cast<TTune &>(*p.AddAndRegister(ctTune));
  // Bound to the set, as a tune must be to prepare.
  tune.AssociatedVSID = 0;
  tune.AssociatedVSOrder = set.Order;
  tune.AssociatedVS = &set;
  // One channel each: the MV vars[2] as HV 1 and the CV vars[1] as VV 1, with one element from
  // input vars[2] to output vars[1].
  tune.HVN = 1;
  tune.VVN = 1;
  tune.MVN = 1;
  tune.CVN = 1;
  tune.HVID[1] = 2;
  tune.HVOrder[1] = vars[2]->Order;
  tune.VVID[1] = 1;
  tune.VVOrder[1] = vars[1]->Order;
  tune.MVI[1] = 1;
  tune.CVI[1] = 1;
  tune.Ctrl(1, 1) = 1;
  tune.Kmodel(1, 1) = 2.5;
  tune.T[1] = 3;
  tune.CreateInputElements(1);
  TETF &element = tune.CreateElement(1, 1);
  element.inputOrder = vars[2]->Order;
  element.OutputOrder = vars[1]->Order;
  element.ETFtyp = 2;
  element.num = "1";
  element.denum = "10 1";
  element.timeDelay = 2;
  element.k = 2.5;

  TFuzzySet &fs = rules.Engine.AddFuzzySet(1, "value", 3);
  fs.Name = "Нечеткое " + tag;

  // Script lines: an empty one, quotes and backslashes, Cyrillic.
  auto &script = static_cast<TScript &>(*p.AddAndRegister(ctScript));
  script.SetName("Скрипт " + tag);
  script.SetComment("Пересчёт \"уставок\"");
  script.ScriptRunMemoOn = false;
  script.Source = {"k = " + tag + "_PV1.value * 2", "", "// \"кавычки\" и \\ обратная черта",
                   "Уставка = k + 1"};
  (void)app;
}

} // namespace

// The name, ID and scenario file name are set so that a write and a read must carry them over.
std::unique_ptr<TApp> MakeFileFixtureApp() {
  auto app = std::make_unique<TApp>();
  app->SetName("Файл");
  app->ID = 4242;
  app->ScenarioFileName = "сценарий.scn";
  TProc &a = *app->AddProcessor();
  TProc &b = *app->AddProcessor();
  FillProcessor(*app, a, "A");
  FillProcessor(*app, b, "B");
  // A cross link in b that reads a variable of a.
  b.Links.push_back(std::make_unique<TZantLink>(&b));
  TZantLink &cross = *b.Links.back();
  cross.SetServerIndex(-1);
  // b's first variable takes the value of a's second variable through the ldFromAttr direction,
  // with no server.
  cross.ComponentOrder = b.Vars[0]->Order;
  cross.SetComponentType(ctVar);
  cross.SetAttr("value");
  cross.SetLinkDir(ldFromAttr);
  cross.SetOutProcOrder(a.Order);
  cross.OutOrder = a.Vars[1]->Order;
  cross.OutAttr = "value";
  // A mnemo is added to a only, after every other component.
  a.AddAndRegister(ctMnemo);
  return app;
}

} // namespace zr::test
