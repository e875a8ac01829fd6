// Drawing of the dependency graph over the canvas port.
#include "diag/simCanvas.h"
#include "diag/uMolec.h"

namespace zr {

// Repaints the whole picture. The image is resized and filled with the background colour, then
// every link is drawn before any node, so each node's circle and caption lie over the arrow ends.
// DrawNode also calls Changed for each node, so this final Changed comes after the per-node calls.
void TMolecGraf::Redraw() {
  if (!Attached || !Image) return;
  ISimCanvas &canvas = Image->ResizePicture();
  canvas.SetBrushColor(BackColor);
  canvas.FillRect({0, 0, Image->Width(), Image->Height()});
  for (std::int32_t j = 0; j < LinkCount(); ++j)
    DrawLink(j);
  for (std::int32_t i = 0; i < NodeCount(); ++i)
    DrawNode(i);
  Image->Changed();
}

void TMolecGraf::DrawLink(std::int32_t index) {
  // A link needs at least two nodes. An index outside the link list, or a detached or missing
  // image, draws nothing.
  if (!Attached || !Image || index < 0 || index >= LinkCount() || NodeCount() < 2) return;
  const TMolecLink &link = Links[static_cast<std::size_t>(index)];
  if (!ValidLink(link)) return;
  const TMolec &from = Nodes[static_cast<std::size_t>(link.FromNode)];
  const TMolec &to = Nodes[static_cast<std::size_t>(link.ToNode)];
  // A coordinate of zero or less means the node has no place on the picture yet, so a link with
  // such an end is skipped.
  if (from.X <= 0 || from.Y <= 0 || to.X <= 0 || to.Y <= 0) return;
  DrawArrow(Image->Canvas(), from.X, from.Y, to.X, to.Y, to.Radius, "", link.Caption, "", link.Color);
}

void TMolecGraf::DrawNode(std::int32_t index) {
  if (!Attached || !Image || !ValidNode(index)) return;
  const TMolec &node = Nodes[static_cast<std::size_t>(index)];
  // Nodes that are not marked Linked are never drawn, even when they have a position.
  if (!node.Linked || node.X <= 0 || node.Y <= 0) return;
  ISimCanvas &canvas = Image->Canvas();
  canvas.SetFontColor(node.FontColor);
  canvas.SetPenColor(node.PenColor);
  // State 1 fills with the hover colour and state 2 with the drag colour. Any other state uses the
  // node's own fill colour.
  canvas.SetBrushColor(node.State == 1 ? HoverColor : node.State == 2 ? DragColor : node.FillColor);
  const std::int64_t r = node.Radius;
  canvas.Ellipse({static_cast<std::int32_t>(node.X - r), static_cast<std::int32_t>(node.Y - r),
                  static_cast<std::int32_t>(node.X + r), static_cast<std::int32_t>(node.Y + r)});
  const TMnemoTextExtent size = canvas.TextExtent(node.Caption);
  // The caption is centred on X, but the left shift is capped at the radius. For example, a
  // 60-pixel caption on radius 20 starts at X-20 rather than X-30.
  const std::int32_t d = size.Width / 2 < node.Radius ? size.Width / 2 : node.Radius;
  canvas.TextOut(node.X - d, node.Y - size.Height / 2, node.Caption);
  Image->Changed();
}

} // namespace zr
