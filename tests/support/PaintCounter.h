// PaintCounter: counts the paint events of a widget and all below it.
//
// How it works: an event filter on every widget under the root at
// construction; counts are kept per widget until reset().
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <map>

namespace isdnta::qt::test {

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& root) {
        root.installEventFilter(this);
        for (QWidget* w : root.findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int of(const QWidget* w) const {
        auto it = counts_.find(w);
        return it == counts_.end() ? 0 : it->second;
    }
    void reset() { counts_.clear(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++counts_[watched];
        return false;
    }

  private:
    std::map<const QObject*, int> counts_;
};

}  // namespace isdnta::qt::test
