#pragma once
// What the integration and watchdog dialogs share: a list control as plain data and the port that
// shows a form modally. The Qt forms show these states and read them back; tests edit them.
#include <cstdint>
#include <string>

#include "servers/uOPCUA.h"

namespace zr::ui {

// A combo box or drop-down list: its items with their objects, the selected item (-1 none) and the
// text it shows (an editable box may show a text that is no item).
struct ComboState {
  TStringsWithObjects Items;
  int Index = -1;
  std::string Text;

  int Count() const { return static_cast<int>(Items.size()); }
  bool HasSelection() const { return Index >= 0 && Index < Count(); }
  // The selected item's object; -1 without a selection.
  std::int64_t Object() const { return HasSelection() ? Items[static_cast<std::size_t>(Index)].Object : -1; }
  void AddItem(const std::string &text, std::int64_t object) { Items.push_back({text, object}); }
  // Selects an item (its text shows); an index outside the list selects nothing and shows "".
  void Select(int index);
  // The first item whose text equals the box's text; else the first item; none in an empty list.
  void SelectText();
  void Clear();
};

// The forms of the servers, links and watchdogs pages.
enum class FormKind { Server, Link, WD, ProcWD };

class FormPort {
public:
  virtual ~FormPort() = default;
  // Shows the form modally over its state; true when it closed with OK.
  virtual bool ShowModal(FormKind form) = 0;
};

// Which source or tag page a dialog shows.
enum class TagPage { DA, UA, PV, MQTT };

} // namespace zr::ui
