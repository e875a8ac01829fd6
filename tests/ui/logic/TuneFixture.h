#pragma once
// An application whose processor has MVs, a DV and CVs in one set, and a tune on it, opened on the
// tune page through the tree as a click does.
#include <initializer_list>
#include <string>

#include "calc/znTune.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/LogicFixture.h"

namespace zr::test {

class TunePageTest : public LogicTest {
protected:
  TProc &P() { return *AppAt(0)->Processors[0]; }
  ui::TunePage &Page() { return logic->Tunes.Tune; }
  ui::RelationPage &Relation() { return logic->Tunes.Relation; }
  ui::TuneDynamics &Dynamics() { return logic->Tunes.Dynamics; }

  // A new application whose processor has neither the default set nor the default tune.
  void Bare() {
    Create();
    P().DeleteTune(0);
    P().DeleteVarSet(0);
  }
  TVar &Var(const std::string &name, std::uint8_t role) {
    TVar &v = static_cast<TVar &>(*P().AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
    return v;
  }
  TVarSet &Set(const std::string &name, std::initializer_list<TVar *> members) {
    TVarSet &s = static_cast<TVarSet &>(*P().AddAndRegister(ctVarSet));
    s.SetName(name);
    for (TVar *v : members)
      s.AddMember(P().IndexOfComponent(v));
    s.RebuildLists();
    return s;
  }
  TTune &NewTune() { return static_cast<TTune &>(*P().AddAndRegister(ctTune)); }
  // Clicks the node of the processor's tune at that index.
  void Open(std::int32_t tune = 0) {
    S().RebuildTree();
    Click(NodeOf(ui::nkTune, 0, 0, tune));
  }
  // Clicks the node of the processor's script at that index.
  void OpenScript(std::int32_t script) {
    S().RebuildTree();
    Click(NodeOf(ui::nkScript, 0, 0, script));
  }
  // The element of input i and output j with its variables' Orders.
  TETF &Link(TTune &t, std::int32_t i, std::int32_t j, std::int32_t kind, std::uint8_t ctrl = 1) {
    TETF &e = t.CreateElement(i, j);
    e.inputOrder = t.HVOrder[i];
    e.OutputOrder = t.VVOrder[j];
    e.ETFtyp = kind;
    t.Ctrl(i, j) = ctrl;
    return e;
  }

  // MV1, MV2, DV1 as inputs 1..3 and CV1, CV2 as outputs 1..2 of a tune bound to set "S1".
  TTune &Standard() {
    Bare();
    mv1 = &Var("MV1", vrMV);
    mv2 = &Var("MV2", vrMV);
    dv1 = &Var("DV1", vrDV);
    cv1 = &Var("CV1", vrCV);
    cv2 = &Var("CV2", vrCV);
    Set("S1", {cv1, mv1, dv1, mv2, cv2});
    TTune &t = NewTune();
    t.AssociateVarSet(0);
    return t;
  }

  TVar *mv1 = nullptr, *mv2 = nullptr, *dv1 = nullptr, *cv1 = nullptr, *cv2 = nullptr;
};

} // namespace zr::test
