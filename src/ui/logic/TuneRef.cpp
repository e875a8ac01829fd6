/*
 * Finds a remembered tune again by walking the open applications and their processors for the same
 * objects. The stored pointers are only compared, and an object is read only once it turns up in a
 * live list.
 */
#include "ui/logic/TuneRef.h"

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

TuneRef TuneRef::Current(const U1intf &s) {
  TProc *proc = s.CurProcessor;
  // A CurObj outside the processor's tune list gives the empty ref, which Processor and Resolve
  // turn into nullptr.
  if (!proc || s.CurObj < 0 || s.CurObj >= proc->TuneCount()) return {};
  const TTune *tune = proc->Tunes[static_cast<std::size_t>(s.CurObj)].get();
  return {proc->App(), proc, tune, tune->Order};
}

TProc *TuneRef::Processor() const {
  if (!App || !Proc) return nullptr;
  for (std::int32_t a = 0; a < AppCount(); ++a) {
    TApp *app = AppAt(a);
    if (app != App) continue;
    for (const auto &p : app->Processors)
      if (p.get() == Proc) return p.get();
  }
  return nullptr;
}

TTune *TuneRef::Resolve() const {
  TProc *proc = Processor();
  if (!proc) return nullptr;
  for (const auto &t : proc->Tunes)
    if (t.get() == Tune && t->Order == TuneOrder) return t.get();
  return nullptr;
}

TVar *VarAtOrNull(TProc &proc, std::int32_t index) {
  if (index < 0 || index >= proc.VarCount()) return nullptr;
  return proc.Vars[static_cast<std::size_t>(index)].get();
}

TVar *VarOfOrder(TProc &proc, std::int32_t order) {
  // A negative Order names no variable and is refused before the lookup.
  return order < 0 ? nullptr : VarAtOrNull(proc, proc.VarIndexOfOrder(order));
}

} // namespace zr::ui
