#include "showinfolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace tarnwick {

bool selectInFileManager(const QString &path)
{
    // A file manager that offers the desktop's FileManager1 service opens the folder with the
    // item selected.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface || !(busInterface->isServiceRegistered(service).value() ||
                           busInterface->activatableServiceNames().value().contains(service)))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()}
         << QString();
    // Not waited for: starting the file manager may take a while.
    return bus.send(call);
}

} // namespace tarnwick
