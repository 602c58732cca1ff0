// Tests of the desktop dialogs' filter conversion, of showing a file in the file manager and of
// the drawn pictures.

#include "images.h"
#include "qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tarnwick;

namespace {

// Whether a picture has any visible pixel.
bool hasInk(const QIcon &icon, int size)
{
    const QImage image = icon.pixmap(size, size).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// Stands in for the desktop's file manager on a bus of the test's own.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void filterBecomesQtForm_data();
    void filterBecomesQtForm();
    void showInFileManagerAsksTheFileManagerToSelectTheFile();
    void messageBoxKeepsPathsAndCaptionsWhole_data();
    void messageBoxKeepsPathsAndCaptionsWhole();
    void everyListPictureIsDrawn();
    void everyToolbarPictureIsDrawn();
};

void TestQtDialogs::filterBecomesQtForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("task lists") << "Task List(*.tsk)|*.tsk|All Files(*.*)|*.*"
                                << "Task List (*.tsk);;All Files (*.*)";
    QTest::newRow("all files") << "All Files(*.*)|*.*"
                               << "All Files (*.*)";
    QTest::newRow("several patterns") << "Music|*.mp3;*.wma"
                                      << "Music (*.mp3 *.wma)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestQtDialogs::filterBecomesQtForm()
{
    QFETCH(QString, filter);
    QFETCH(QString, qtFilter);
    QCOMPARE(toQtFilter(filter), qtFilter);
}

void TestQtDialogs::showInFileManagerAsksTheFileManagerToSelectTheFile()
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        QSKIP("dbus-daemon is not installed");
    // A session bus of this test alone, so no real file manager opens.
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(daemon.waitForStarted());
    while (!daemon.canReadLine())
        QVERIFY(daemon.waitForReadyRead(10000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());

    FakeFileManager fileManager;
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));

    QTemporaryDir folder;
    const QString path = folder.filePath("report #1.txt");
    QtDialogs dialogs;
    QVERIFY(dialogs.showInFileManager(path));
    QTRY_COMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(path).toString()});

    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
    daemon.terminate();
    QVERIFY(daemon.waitForFinished(10000));
}

void TestQtDialogs::messageBoxKeepsPathsAndCaptionsWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("whole"); // must show on one line, or the caption in full
    const QString path = "/home/someone/Documents/" + QString(36, 'a') + "/report-final.txt";
    QTest::newRow("long path") << "Information"
                               << "Can not open: " + path << path;
    QTest::newRow("address") << "Information"
                             << "Can not open: https://www.example.org/" + QString(50, 'p')
                             << "https://www.example.org/" + QString(50, 'p');
    QTest::newRow("narrow box, long caption") << "Delete Confirmation of every selected task"
                                              << "Sure?" << QString();
}

void TestQtDialogs::messageBoxKeepsPathsAndCaptionsWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, whole);
    QtDialogs dialogs;
    QMessageBox *shown = nullptr;
    int labelWidth = 0;
    int boxWidth = 0;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        auto *label = shown->findChild<QLabel *>("qt_msgbox_label");
        labelWidth = label ? label->width() : 0;
        boxWidth = shown->width();
        shown->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(dialogs.message(title, text, Dialogs::Icon::Information, Dialogs::Buttons::Ok),
             Dialogs::Answer::Ok);
    QVERIFY(shown);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(boxWidth <= screen.width());
    if (!whole.isEmpty())
        QVERIFY2(labelWidth >= QFontMetrics(QApplication::font()).horizontalAdvance(whole),
                 qPrintable(QString("label %1 px").arg(labelWidth)));
    const int caption =
        QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont)).horizontalAdvance(title);
    QVERIFY2(boxWidth > caption, qPrintable(QString("box %1 px").arg(boxWidth)));
}

void TestQtDialogs::everyListPictureIsDrawn()
{
    for (int index = 0; index < kRowImageCount; ++index) {
        const auto image = static_cast<RowImage>(index);
        QVERIFY2(hasInk(rowImage(image), 16), qPrintable(QString::number(index)));
        QCOMPARE(rowImage(image).pixmap(16, 16).size(), QSize(16, 16));
    }
    QVERIFY(rowImage(static_cast<RowImage>(kRowImageCount)).isNull());
    QVERIFY(rowImage(static_cast<RowImage>(-1)).isNull());
}

void TestQtDialogs::everyToolbarPictureIsDrawn()
{
    for (int i = 0; i <= int(ToolbarIcon::Exit); ++i) {
        const auto which = ToolbarIcon(i);
        QVERIFY2(hasInk(drawnToolbarIcon(which), 24), qPrintable(QString::number(i)));
        QVERIFY(!toolbarIcon(which).isNull());
    }
}

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"
