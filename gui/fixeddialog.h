#pragma once

// The frame shared by the fixed-size dialogs: title and close box only, the application's
// font, the designed client area, modal.

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>

namespace tarnwick {

// Sets up dialog in the application's font and returns the factor by which its designed
// places and sizes (laid out for a font of designFontPixels) must grow so that every text
// fits; 1 when the application's font is no larger. The client area is clientSize grown by it.
inline double setUpFixedDialog(QDialog &dialog, const char *objectName, const QString &title,
                               int designFontPixels, QSize clientSize)
{
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    QFont designFont = QApplication::font();
    designFont.setPixelSize(designFontPixels);
    const double designWidth = QFontMetricsF(designFont).averageCharWidth();
    const double appWidth = QFontMetricsF(QApplication::font()).averageCharWidth();
    const double scale = designWidth > 0 ? std::max(1.0, appWidth / designWidth) : 1.0;
    dialog.setFixedSize(static_cast<int>(std::lround(clientSize.width() * scale)),
                        static_cast<int>(std::lround(clientSize.height() * scale)));
    dialog.setModal(true);
    return scale;
}

} // namespace tarnwick
