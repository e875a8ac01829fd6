#pragma once
// Active variables with wide limits on one processor, and model elements between them.
#include <memory>
#include <string>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/VarFixture.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::test {

class TuneTest : public VarTest {
protected:
  // A registered Active variable of the role with every value at v and limits far away.
  TVar &Var(const std::string &name, std::uint8_t role, double v = 0) {
    TVar &var = AddRegisteredVar();
    var.SetName(name);
    var.Role = role;
    var.ActMode = var.ReqMode = cmActive;
    var.ProcValue = var.CalcValue = var.CorrValue = var.SSValue = var.InitValue = v;
    var.ValidLL = -1e7;
    var.ValidHL = 1e7;
    var.LimitMin = -1e6;
    var.LimitMax = 1e6;
    var.ControlMin = -1e5;
    var.ControlMax = 1e5;
    var.ControlL = -1e4;
    var.ControlH = 1e4;
    return var;
  }
  std::int32_t IndexOf(const TVar &v) { return Proc().IndexOfComponent(&v); }

  // An element from in to out of the kind, with the texts of a transfer function.
  std::unique_ptr<TETF> Element(TVar &in, TVar &out, std::int32_t kind, const std::string &num = "1",
                                const std::string &denum = "1", double delay = 0) {
    auto e = std::make_unique<TETF>(&Proc());
    e->inputOrder = in.Order;
    e->OutputOrder = out.Order;
    e->ETFtyp = kind;
    e->num = num;
    e->denum = denum;
    e->timeDelay = delay;
    return e;
  }
  // Prepared with the dynamic state restarted, as a load does.
  static void PrepareFresh(TETF &e) {
    FullElementResetGuard full;
    e.Prepare();
  }

  // A set of the processor with these members, and a tune bound to it.
  TVarSet &Set(std::initializer_list<TVar *> members) {
    TVarSet &s = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
    for (TVar *v : members)
      s.AddMember(IndexOf(*v));
    s.RebuildLists();
    return s;
  }
  TTune &NewTune() { return static_cast<TTune &>(*Proc().AddAndRegister(ctTune)); }
  // The element of input i and output j, enabled with the Ctrl value.
  TETF &Link(TTune &t, std::int32_t i, std::int32_t j, std::int32_t kind, std::uint8_t ctrl = 1,
             const std::string &num = "1", const std::string &denum = "1", double delay = 0) {
    TETF &e = t.CreateElement(i, j);
    e.inputOrder = t.HVOrder[i];
    e.OutputOrder = t.VVOrder[j];
    e.ETFtyp = kind;
    e.num = num;
    e.denum = denum;
    e.timeDelay = delay;
    t.Ctrl(i, j) = ctrl;
    return e;
  }
  // Rebuilt with the elements' dynamic state restarted, as after a load.
  static void RebuildFresh(TTune &t) {
    FullElementResetGuard full;
    t.Rebuild();
  }
};

} // namespace zr::test
