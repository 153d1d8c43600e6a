// PanelWidget: a panel as the form's window library draws one.
//
// How it works: a one-pixel raised bevel (light top and left, dark bottom
// and right) on the window colour, with the caption centred in the widget's
// font and text colour; a caption too wide for it starts at its left and is
// cut with an ellipsis. Child widgets lie on top of it.
#pragma once

#include <QWidget>

namespace isdnta::qt {

class PanelWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PanelWidget(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
};

}  // namespace isdnta::qt
