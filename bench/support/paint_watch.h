#pragma once
// Counts the paints of a widget it is installed on as an event filter.
#include <QEvent>
#include <QObject>

namespace benchsupport {

class PaintWatch : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace benchsupport
