// WindowFont: the window's font, 13 pixels high.
//
// How it works: the form was laid out for a narrow sans-serif face, so the
// first installed face with those metrics is preferred (the system's sans
// face last); faces missing a script, Chinese for one, fall back through
// fontconfig. The Fusion style gives the same look on every desktop.
#pragma once

class QApplication;

namespace isdnta::qt {

class WindowFont {
  public:
    static constexpr int kPixelSize = 13;
    static void apply(QApplication& app);
};

}  // namespace isdnta::qt
