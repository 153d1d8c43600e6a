// ControlView: one control of the model shown by one widget, both ways.
//
// How it works: a view owns nothing but the binding; its widget lives in the
// widget tree under its parent's widget, placed at the control's geometry
// relative to it. update(p) brings the widget in line with one property of
// the model; the base class handles what every kind shares (visibility,
// enabled state, place and size, hint), subclasses the rest in show(). User
// input never changes the model's state through the widget: views call the
// control's user*() functions and then resync(), so the widget shows what
// the model made of the input.
//
// Interface:
//   update(p) / updateAll()   model -> widget
//   paints(p)                 whether p is drawn (a hint is not)
//   widget(), childArea()     the widget, and where child controls go
//   input(fn)                 run a user call on the model, then resync
#pragma once

#include <QObject>
#include <QRect>
#include <functional>

#include "platform/Controls.h"

class QWidget;

namespace isdnta::qt {

class ControlView : public QObject {
  public:
    ControlView(Control& control, QWidget* widget);
    ~ControlView() override;

    Control& control() const { return control_; }
    QWidget* widget() const { return widget_; }
    virtual QWidget* childArea() const { return widget_; }

    void update(Prop p);
    void updateAll();
    // Whether a change of p changes what the widget shows.
    virtual bool paints(Prop p) const { return p != Prop::Hint; }

  protected:
    // The properties of this kind of control (text, items, item index, gauge).
    virtual void show(Prop p);
    // Whether the widget should be shown now.
    virtual bool shown() const { return control_.Visible(); }
    virtual QRect placement() const;
    virtual void applyPlacement();
    virtual void applyVisible();
    void applyMark();

    // Runs a user call on the model, then shows the model's state again.
    void input(const std::function<void()>& userCall);
    virtual void resync() {}

    // Raises the control's click and double-click events from mouse input
    // on `target` (for widgets without a click signal of their own).
    void watchMouse(QWidget* target);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The control's design font and colour on w (the window's font otherwise).
    void applyFont(QWidget* w) const;

  private:
    Control& control_;
    QWidget* widget_;
    QWidget* mouseTarget_ = nullptr;
    bool afterDoubleClick_ = false;
};

}  // namespace isdnta::qt
