#pragma once
// The dependency graph of a processor's variables: nodes, directed links, the grid-search layout
// and the click-and-click mouse machine. Qt-free: it draws through a canvas port.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/znMnemo.h"

namespace zr {

class ISimCanvas;
class TMolecGraf;

// The picture the graph draws on. The GUI implements it over its image widget.
class IMolecImage {
public:
  virtual ~IMolecImage() = default;
  // The size of the control that shows the picture.
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  // Sizes the picture to the control and gives its canvas.
  virtual ISimCanvas &ResizePicture() = 0;
  // The canvas of the picture as it is.
  virtual ISimCanvas &Canvas() = 0;
  // The picture changed and should be shown again.
  virtual void Changed() = 0;
};

struct TMolec {
  explicit TMolec(TMolecGraf *owner) : Owner(owner) {}
  TMolecGraf *Owner;
  bool Enabled = true;
  bool Linked = true;
  std::int32_t X = -1;
  std::int32_t Y = -1;
  bool FixedX = false;
  bool FixedY = false;
  std::int32_t Key = -1;
  std::int32_t BestX = 0;
  std::int32_t BestY = 0;
  std::int32_t Radius = 25;
  TMnemoColor FontColor = 0;
  TMnemoColor FillColor = 0xBCFFFF;
  TMnemoColor PenColor = 0;
  // 0 normal, 1 hovered, 2 dragged.
  std::int32_t State = 0;
  std::string Caption = "X";

  // The square around the centre, bounds included.
  bool Contains(std::int32_t x, std::int32_t y) const;
};

struct TMolecLink {
  explicit TMolecLink(TMolecGraf *owner) : Owner(owner) {}
  TMolecGraf *Owner;
  std::int32_t FromNode = -1;
  std::int32_t ToNode = -1;
  TMnemoColor Color = 0;
  std::string Caption = "123";
};

// Direction and slope of the line from one node to another.
struct TMolecSlope {
  double Slope = 0;
  std::int32_t Direction = -1;
};

class TMolecGraf {
public:
  TMolecGraf() = default;
  ~TMolecGraf();
  TMolecGraf(const TMolecGraf &) = delete;
  TMolecGraf &operator=(const TMolecGraf &) = delete;

  double BestCost = 0;
  IMolecImage *Image = nullptr;
  bool Attached = false;
  std::int32_t Picked = -1;
  // 0 idle, 1 hover, 2 dragging.
  std::int32_t Mode = 0;
  std::vector<TMolec> Nodes;
  std::vector<TMolecLink> Links;
  std::int32_t LinkedCount = 0;
  std::int32_t XMin = 0;
  std::int32_t XMax = 100;
  std::int32_t YMin = 0;
  std::int32_t YMax = 100;
  TMnemoColor BackColor = 0xFFFFFF;
  TMnemoColor HoverColor = 0x99BCBC;
  TMnemoColor DragColor = 0x66AA66;
  // random(n): 0..n-1, and 0 for n <= 0. Without a source every draw is 0.
  std::function<std::int32_t(std::int32_t n)> Random;

  void SetImage(IMolecImage *image);
  void AddNode(std::int32_t x, std::int32_t y, std::int32_t key);
  void AddNodes(std::int32_t n);
  void AddLink(std::int32_t from, std::int32_t to);
  // Empties both lists and returns the mouse machine to idle.
  void Clear();
  std::int32_t NodeCount() const { return static_cast<std::int32_t>(Nodes.size()); }
  std::int32_t LinkCount() const { return static_cast<std::int32_t>(Links.size()); }
  void SetNodeCapacity(std::int32_t n);
  void SetLinkCapacity(std::int32_t n);
  std::int32_t FindNodeByKey(std::int32_t key) const;
  std::int32_t KeyOf(std::int32_t index) const;
  std::int32_t NodeAt(std::int32_t x, std::int32_t y) const;
  bool ValidNode(std::int32_t index) const { return index >= 0 && index < NodeCount(); }
  bool ValidLink(const TMolecLink &link) const { return ValidNode(link.FromNode) && ValidNode(link.ToNode); }

  void Redraw();
  void DrawNode(std::int32_t index);
  void DrawLink(std::int32_t index);

  // The automatic layout. progress (nodes placed, nodes to place) is asked after every placement;
  // false from it stops the layout and the call answers false, the nodes left where they were.
  bool Arrange(const std::function<bool(std::int32_t done, std::int32_t total)> &progress = {});

  // The cost terms of the layout. Links with an end outside the node list count nothing.
  double TotalCost() const;
  double LinkCost(std::int32_t from, std::int32_t to) const;
  double PairCost(std::int32_t i, std::int32_t j) const;
  double BorderCost(std::int32_t i) const;
  double CrossCost() const;
  TMolecSlope Slope(std::int32_t a, std::int32_t b) const;

  void MouseMove(std::int32_t x, std::int32_t y);
  void MouseUp(std::int32_t x, std::int32_t y);

private:
  std::int32_t Draw(std::int32_t n);
  void PlaceNode(std::int32_t t, std::int32_t k, double gx, double gy);
  // The terms that change when node t moves; the cross term is cross for "some triple elsewhere".
  double PartialCost(std::int32_t t, bool crossElsewhere) const;
  bool CrossTriple(const TMolecLink &link, std::int32_t i) const;
};

// The integer squared distance of two points, as a double (exact below 2^26 pixels apart).
double SquaredDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

} // namespace zr
