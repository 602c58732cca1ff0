#pragma once

// The frame shared by the fixed-size dialogs: title and close box only, the designed font
// size and client area, modal.

#include <QDialog>
#include <QFont>
#include <QSize>
#include <QString>

namespace tarnwick {

inline void setUpFixedDialog(QDialog &dialog, const char *objectName, const QString &title,
                             int fontPixels, QSize clientSize)
{
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    QFont font = dialog.font();
    font.setPixelSize(fontPixels);
    dialog.setFont(font);
    dialog.setFixedSize(clientSize);
    dialog.setModal(true);
}

} // namespace tarnwick
