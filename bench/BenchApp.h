// The QApplication for benchmarks that build the real program in-process.
//
// How it works: one for the whole program, made on first use and never
// destroyed: at static destruction Qt's own statics may already be gone.
#pragma once

#include <QApplication>

#include "views/WindowFont.h"

namespace isdnta::qt {

// Whether a window can be made: a display, or a platform named for Qt
// (QT_QPA_PLATFORM=offscreen paints nothing but runs everything else).
inline bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "isdnta-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = nullptr;
    if (!app) {
        app = new QApplication(argc, argv);
        WindowFont::apply(*app);
    }
}

}  // namespace isdnta::qt
