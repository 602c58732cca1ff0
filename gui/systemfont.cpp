#include "systemfont.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarnwick {

void useSystemUiFont()
{
#ifdef Q_OS_WIN
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return;
    const LOGFONTW &message = metrics.lfMessageFont;
    QFont font = QApplication::font();
    font.setFamily(QString::fromWCharArray(message.lfFaceName));
    // The height is in pixels at the screen's logical resolution, negative for the
    // character height that point sizes measure.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (message.lfHeight != 0 && dpi > 0)
        font.setPointSizeF(std::abs(message.lfHeight) * 72.0 / dpi);
    QApplication::setFont(font);
#endif
}

} // namespace tarnwick
