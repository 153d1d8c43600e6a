// GaugeWidget: the progress gauge.
//
// How it works: a white field with a single dark border, filled from the
// left with a navy bar in proportion to (value - min) / (max - min), with
// the whole percentage centred on it; the text is navy over the white part
// and white over the bar. A range with max <= min shows 0%.
#pragma once

#include <QWidget>

namespace isdnta::qt {

class GaugeWidget : public QWidget {
    Q_OBJECT
  public:
    explicit GaugeWidget(QWidget* parent = nullptr);

    void setRange(int min, int max);
    void setValue(int value);
    int percent() const { return percent(min_, max_, value_); }

    // Whole percent done, truncated; 0 when max <= min.
    static int percent(int min, int max, int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
};

}  // namespace isdnta::qt
