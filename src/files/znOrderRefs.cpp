/*
 * Rewrites every stored component Order equal to one value so that it becomes another. Mover holds
 * the pair and changes only exact matches. MoveInProcessor walks one processor's sets, formulas,
 * tunes, rule sets, links and watchdog links. MoveOrderReferences applies it to each processor in
 * turn. References already equal to the target are left alone, so moving onto an Order that is in
 * use merges the two sets of references.
 */
#include "files/znOrderRefs.h"

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "servers/znLink.h"

namespace zr {

namespace {

class Mover {
public:
  Mover(std::int32_t from, std::int32_t to) : from_(from), to_(to) {}
  void operator()(std::int32_t &order) const {
    if (order == from_) order = to_;
  }
  // Covers every element of the vector, including index 0.
  void All(IntVector &orders) const {
    for (std::int32_t &order : orders)
      (*this)(order);
  }
  void All(TuneLine<std::int32_t> &orders) const {
    // Only positions 1..kTuneCapacity are touched; index 0 of a tune line is left as it is.
    for (std::int32_t i = 1; i <= kTuneCapacity; ++i)
      (*this)(orders[i]);
  }
  void Element(TETF *e) const {
    // Tune element slots can be empty, so a null element is skipped.
    if (e == nullptr) return;
    (*this)(e->inputOrder);
    (*this)(e->OutputOrder);
  }

private:
  std::int32_t from_, to_;
};

void MoveInTune(TTune &t, const Mover &move) {
  move.All(t.HVOrder);
  move.All(t.VVOrder);
  move(t.AssociatedVSOrder);
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    move.Element(t.MVTF[i].get());
    move.Element(t.MVFilter[i].get());
    move(t.Loops[i].CVOrder);
    move(t.Loops[i].MVOrder);
    for (std::int32_t j = 1; j <= kTuneCapacity; ++j)
      move.Element(t.TF(i, j).get());
  }
}

void MoveInProcessor(TProc &p, const Mover &move) {
  move(p.vsorder);
  for (const auto &s : p.VarSets)
    for (std::int32_t m = 1; m <= s->VarN(); ++m) {
      // A member's Order is read and set through accessors, so it is changed on a copy and written
      // back.
      std::int32_t order = s->MemberOrder(m);
      move(order);
      s->SetMemberOrder(m, order);
    }
  for (const auto &f : p.EFs) {
    move.All(f->pvorder);
    move(f->outputorder);
  }
  for (const auto &t : p.Tunes)
    MoveInTune(*t, move);
  for (const auto &rs : p.RuleSets) {
    for (const auto &rule : rs->Engine.Rules)
      for (TTermList *terms : {&rule->IF, &rule->THEN})
        for (const auto &term : *terms) {
          move(term->Left.Order);
          move(term->Right.Order);
        }
    for (const auto &fs : rs->Engine.FuzzySets)
      move(fs->varOrder);
  }
  for (const auto &l : p.Links) {
    move(l->ComponentOrder);
    move(l->OutProcOrder);
    move(l->OutOrder);
  }
  for (const auto &w : p.WDLinks) {
    // Both the value link and the request-mode link of each watchdog are moved.
    move(w->ValueLink->ComponentOrder);
    move(w->ReqModeLink->ComponentOrder);
  }
}

} // namespace

void MoveOrderReferences(TApp &app, std::int32_t from, std::int32_t to) {
  const Mover move(from, to);
  for (const auto &p : app.Processors)
    MoveInProcessor(*p, move);
}

} // namespace zr
