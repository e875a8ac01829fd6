#pragma once
// Helpers of the pages' widget builders.
#include <QEvent>
#include <QObject>
#include <functional>

namespace zr::ui {

// The widget with its designer name as object name.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// Runs a callback on the events of one object, which owns it; true from it consumes the event.
class EventHook : public QObject {
public:
  EventHook(QObject *watched, std::function<bool(QEvent &)> onEvent)
      : QObject(watched), OnEvent_(std::move(onEvent)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override { return OnEvent_(*event); }

private:
  std::function<bool(QEvent &)> OnEvent_;
};

} // namespace zr::ui
