/*
 * Sets the application's style and default font, with the system's own family as last choice and
 * 13 design pixels becoming (156 + 6) / 13 = 12.
 */
#include "views/WindowFont.h"

#include <QApplication>
#include <QFont>

namespace isdnta::qt {

void WindowFont::apply(QApplication& app) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), font.family()});
    font.setPixelSize(qtPixels(kPixelSize));
    QApplication::setFont(font);
}

}  // namespace isdnta::qt
