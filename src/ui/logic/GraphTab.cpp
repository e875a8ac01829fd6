/*
 * Builds the dependency graph of a processor into the TMolecGraf `Graf`. Each variable becomes one
 * node, keyed by its Order and coloured by its role, and each entry of the processor's rebuilt
 * variable links becomes one link, coloured by its kind. BuildProcGraph lays the fresh graph out
 * under a progress display that can cancel. A finished layout, and every mouse release, writes the
 * node positions back into the variables. The filled processor is kept in Bound_, which the
 * state's ProcReleasing callbacks clear, so writing back after a release does nothing.
 */
#include "ui/logic/GraphTab.h"

#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/logic/BusyGuard.h"

namespace zr::ui {

namespace {

TMnemoColor RoleFill(std::uint8_t role) {
  switch (role) {
  case vrCV:
    return 0xE0FFE0;
  case vrDV:
    return 0xEBECFF;
  case vrUV:
    return 0xFFE0E0;
  default:
    return 0xBCFFFF;
  }
}

TMnemoColor EdgeColor(std::int32_t kind) {
  switch (kind) {
  case 1:
    return 0x8000;
  case 2:
    return 0x44CCCC;
  case 3:
    return 255;
  default:
    return 0;
  }
}

} // namespace

GraphTab::GraphTab(U1intf &state) : S(state) {
  // The layout's random source answers 0 for a non-positive range or when the state has no
  // generator.
  Graf.Random = [this](std::int32_t n) { return n <= 0 || !S.Random ? 0 : S.Random(n); };
  S.ProcReleasing.push_back([this](const TProc *proc) {
    if (proc == Bound_) Bound_ = nullptr;
  });
}

void GraphTab::Fill(TProc &proc, bool stored) {
  Graf.Clear();
  Graf.AddNodes(static_cast<std::int32_t>(proc.Vars.size()));
  for (std::size_t i = 0; i < proc.Vars.size(); ++i) {
    const TVar &var = *proc.Vars[i];
    TMolec &node = Graf.Nodes[i];
    node.Key = var.Order;
    node.Caption = var.Name;
    node.FillColor = RoleFill(var.Role);
    if (stored) {
      node.X = var.X;
      node.Y = var.Y;
    }
  }
  // The links are rebuilt before they are read, so the edges match the current variables.
  proc.RebuildVarLinks();
  for (const auto &edge : proc.VarLinks) {
    Graf.AddLink(edge->from, edge->to);
    // AddLink appends, so back() is the link just added.
    Graf.Links.back().Color = EdgeColor(edge->kind);
    Graf.Links.back().Caption = edge->text;
  }
  Bound_ = &proc;
}

bool GraphTab::RunLayout() {
  BusyGuard busy;
  // The progress steps are opened only once ProgressAfterNs has passed since this start, so a
  // short layout shows no progress at all.
  const std::int64_t start = ctx().MonotonicNs();
  bool shown = false;
  const bool done = Graf.Arrange([&](std::int32_t placed, std::int32_t total) {
    if (!shown) {
      if (ctx().MonotonicNs() - start < ProgressAfterNs) return true;
      S.Steps.Begin(total);
      shown = true;
    }
    // After Begin, the answer of Advance goes back to Arrange, which lets the progress display
    // cancel the layout.
    return S.Steps.Advance(placed);
  });
  if (shown) S.Steps.End();
  return done;
}

void GraphTab::BuildProcGraph() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  // Fresh positions: the stored X and Y are not copied in before the layout.
  Fill(*proc, false);
  if (!RunLayout()) {
    // Cancelled: nothing is stored, and the picture shows the graph as it was saved.
    Fill(*proc, true);
    Redraw();
    return;
  }
  StorePositions();
}

void GraphTab::RestoreProcGraph() {
  if (TProc *proc = S.CurProcessor) Fill(*proc, true);
}

void GraphTab::Redraw() {
  Graf.Redraw();
}

void GraphTab::MouseMove(std::int32_t x, std::int32_t y) {
  Graf.MouseMove(x, y);
}

void GraphTab::MouseUp(std::int32_t x, std::int32_t y) {
  Graf.MouseUp(x, y);
  StorePositions();
}

void GraphTab::StorePositions() {
  if (!Bound_) return;
  for (const TMolec &node : Graf.Nodes) {
    // Nodes are matched by the variable Order in Key, not by position, and a node whose Order no
    // longer names a variable is skipped.
    const std::int32_t index = Bound_->VarIndexOfOrder(node.Key);
    if (index < 0) continue;
    TVar &var = *Bound_->Vars[static_cast<std::size_t>(index)];
    var.X = node.X;
    var.Y = node.Y;
  }
}

} // namespace zr::ui
