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
    // The design's pixel heights count the whole character cell, Qt's the
    // em: a 13-pixel cell is a 12-pixel em, so texts fit where they did.
    static constexpr int qtPixels(int designPixels) { return (designPixels * 12 + 6) / 13; }
    static void apply(QApplication& app);
};

}  // namespace isdnta::qt
