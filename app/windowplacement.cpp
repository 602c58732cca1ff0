#include "windowplacement.h"

#include "appsettings.h"
#include "settingsapply.h"
#include "settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>

namespace tarnwick {

void placeCentred(QWidget &window, QSize size)
{
    window.resize(size);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        window.move(desktop.center().x() - window.width() / 2,
                    desktop.center().y() - window.height() / 2);
    }
}

void restorePlacement(QWidget &window, const SettingsStore &settings)
{
    if (settings.ReadSetting("Maximize") == "1") {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    const auto left = parseWholeNumber(settings.ReadSetting("Left"));
    const auto top = parseWholeNumber(settings.ReadSetting("Top"));
    const auto width = parseWholeNumber(settings.ReadSetting("Width"));
    const auto height = parseWholeNumber(settings.ReadSetting("Height"));
    if (!left || !top || !width || !height)
        return;
    window.move(*left, *top);
    window.resize(*width, *height);
}

void storePlacement(const QWidget &window, AppContext &ctx)
{
    if (window.isMaximized()) {
        writeSetting(ctx, "Maximize", "1");
        return;
    }
    writeSetting(ctx, "Maximize", "0");
    writeSetting(ctx, "Top", std::to_string(window.y()));
    writeSetting(ctx, "Left", std::to_string(window.x()));
    writeSetting(ctx, "Height", std::to_string(window.height()));
    writeSetting(ctx, "Width", std::to_string(window.width()));
}

} // namespace tarnwick
