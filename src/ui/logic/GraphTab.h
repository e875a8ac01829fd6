#pragma once
// The tab "Граф связей": the dependency graph of the current processor, its layout and the
// click-and-click moves, with the node positions kept in the variables of the processor the graph
// was built from.
#include <cstdint>

#include "diag/uMolec.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

class GraphTab {
public:
  explicit GraphTab(U1intf &state);

  TMolecGraf Graf;

  // The button "Построить": build, lay out and store every node's position.
  void BuildProcGraph();
  // After a load: the graph with the stored positions, neither laid out nor drawn.
  void RestoreProcGraph();
  void Redraw();
  void MouseMove(std::int32_t x, std::int32_t y);
  // A release; the positions then go to the variables of the graph's processor.
  void MouseUp(std::int32_t x, std::int32_t y);

  // The processor the graph was built from; none once it or its application is freed.
  const TProc *BoundProcessor() const { return Bound_; }

private:
  void Fill(TProc &proc, bool stored);
  void StorePositions();
  bool RunLayout();

  U1intf &S;
  TProc *Bound_ = nullptr;
};

} // namespace zr::ui
