// Tests of the desktop dialogs' filter conversion, of showing a file in the file manager and of
// the drawn pictures.

#include "images.h"
#include "qtdialogs.h"
#include "wholetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <vector>

using namespace tarnwick;

namespace {

// Whether a picture has any visible pixel.
bool hasInk(const QIcon &icon, int size)
{
    // A null icon yields a null image of height 0, so the loops never run and the answer is false.
    // A failed drawing therefore counts as having no ink.
    const QImage image = icon.pixmap(size, size).toImage();
    // The bounds come from the image rather than from size, because on a high-density screen the
    // pixmap can have more pixels than were asked for.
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
    // URIs are appended, not replaced, so a request that names an extra file makes the comparison
    // in the test fail.
    QStringList shown;
public slots:
    // Q_SCRIPTABLE is what puts this slot on the bus, since the object is registered with
    // ExportScriptableSlots. Its name and argument types form the D-Bus signature, so changing
    // them breaks the call.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// supplies the rows that QFETCH reads.
class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void filterBecomesQtForm_data();
    void filterBecomesQtForm();
    void showInFileManagerAsksTheFileManagerToSelectTheFile();
    void messageBoxShowsEveryLineWhole_data();
    void messageBoxShowsEveryLineWhole();
    void wholeTextCheckCatchesTheFormerBox();
    void everyListPictureIsDrawn();
    void everyToolbarPictureIsDrawn();
    void choosersBelongToTheWindowThatOpensThemAndGiveItBackTheKeys();
};

// The input alternates label and patterns, parted by bars. A pattern already written in the label
// is not doubled: "All Files(*.*)|*.*" gives "All Files (*.*)". Semicolons between patterns become
// spaces, and the pairs are joined by two semicolons.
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
    // With --nofork the child process is the daemon itself, so terminate() below reaches it. The
    // address goes to standard output, where the loop reads it.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(daemon.waitForStarted());
    // Waits for a whole line, since a first chunk of output could hold half an address. Ten
    // seconds without output fail the test.
    while (!daemon.canReadLine())
        QVERIFY(daemon.waitForReadyRead(10000));
    // Must come before the first sessionBus() call: Qt opens that connection once per process,
    // using the address in this variable at that moment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());

    FakeFileManager fileManager;
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));

    QTemporaryDir folder;
    // An unencoded # would start the fragment of a URL, so this name shows whether the path is
    // properly turned into a URI. The file itself is not created; filePath() just builds the name.
    const QString path = folder.filePath("report #1.txt");
    QtDialogs dialogs;
    QVERIFY(dialogs.showInFileManager(path));
    // A round trip over the session bus: a busy machine may take a while.
    QTRY_COMPARE_WITH_TIMEOUT(fileManager.shown, QStringList{QUrl::fromLocalFile(path).toString()},
                              60000);

    // The name and the object are withdrawn while fileManager still exists and the daemon still
    // runs.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
    daemon.terminate();
    QVERIFY(daemon.waitForFinished(10000));
}

// The width text needs on one line in the message box's label.
int lineWidth(const QMessageBox &box, const QString &text)
{
    // Qt gives the text label of a message box this object name. Measuring in the label's own font
    // matters, as it may differ from the application's.
    return box.findChild<QLabel *>("qt_msgbox_label")->fontMetrics().horizontalAdvance(text);
}

void TestQtDialogs::messageBoxShowsEveryLineWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oneLine"); // shown unbroken on one line
    // The path has 77 characters (24 + 36 + 17) and no space, so a word wrap has no blank at which
    // to break it.
    const QString path = "/home/someone/Documents/" + QString(36, 'a') + "/report-final.txt";
    QTest::newRow("run all") << "Confirmation"
                             << "Do you want to run All tasks(also include unchecked)?"
                             << "Do you want to run All tasks(also include unchecked)?";
    QTest::newRow("results") << "Results"
                             << "All tasks ran over\n\nErrors: 0\nUse time: 0:00:01\nCopied "
                                "file: 12\nFailed copy: 0\n"
                             << "Use time: 0:00:01";
    QTest::newRow("one line with a path")
        << "Warning"
        << "Failed to save task list: /tmp/tarnwick-test-Kzzz9B/no/such/folder/list.tsk"
        << "Failed to save task list: /tmp/tarnwick-test-Kzzz9B/no/such/folder/list.tsk";
    QTest::newRow("long path") << "Information"
                               << "Can not open: " + path << path;
    QTest::newRow("address") << "Information"
                             << "Can not open: https://www.example.org/" + QString(50, 'p')
                             << "https://www.example.org/" + QString(50, 'p');
    QTest::newRow("long text wraps")
        << "Warning"
        << QString("The source and the target folder are the same folder. ").repeated(6)
        << "The source and the target folder are the same folder.";
    // The path is 849 characters long. The empty oneLine switches off the one-line check, because
    // no screen is expected to hold this text unbroken.
    QTest::newRow("path wider than the screen")
        << "Information"
        << "Can not open: /" + QString("folder/").repeated(120) + "file.txt" << QString();
    // The text alone would make a narrow box, so this row tests that the caption widens it.
    QTest::newRow("long caption, short text") << "Delete Confirmation of every selected task"
                                              << "Sure?"
                                              << "Sure?";
}

// Every line whole, a line wrapped only past two thirds of the screen, a path broken only
// when the screen cannot hold it, the caption with room in the title bar.
void TestQtDialogs::messageBoxShowsEveryLineWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, oneLine);
    const auto box =
        makeMessageBox(title, text, Dialogs::Icon::Information, Dialogs::Buttons::YesNo);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // Once the window manager has applied the box's size.
    QStringList cuts;
    // The outcome is read from cuts, not from settled: after a timeout cuts still holds the last
    // findings, which the failure message then lists.
    [[maybe_unused]] const bool settled = QTest::qWaitFor([&] {
        cuts = test::cutTexts(*box);
        return cuts.isEmpty();
    });
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join('\n')));

    const QRect screen = box->screen()->availableGeometry();
    QVERIFY(box->width() <= screen.width());
    auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    if (!oneLine.isEmpty())
        QVERIFY2(label->width() >= lineWidth(*box, oneLine),
                 qPrintable(QString("label %1 px").arg(label->width())));
    int widest = 0;
    // Each line counts by itself, because a line feed ends it. On a screen 1920 pixels wide the
    // limit is 1280: a widest line of 1280 stays unwrapped and one of 1281 wraps.
    for (const QString &line : text.split('\n'))
        widest = std::max(widest, lineWidth(*box, line));
    QCOMPARE(label->wordWrap(), widest > screen.width() * 2 / 3);
    // The caption is measured in the title bar's font, not the label's.
    const int caption =
        QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont)).horizontalAdvance(title);
    QVERIFY2(box->width() > caption, qPrintable(QString("box %1 px").arg(box->width())));
    box->hide();
}

// The message box's former widening step: the label's minimum width set to the longest word,
// then the layout activated.
class FormerlyWidenedBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // The widest the box may become, leaving 80 pixels of the screen free.
        const int room = screen()->availableGeometry().width() - 80;
        int token = 0;
        for (const QString &word : text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            token = std::max(token, label->fontMetrics().horizontalAdvance(word));
        const int title = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                              .horizontalAdvance(windowTitle()) +
                          110;
        label->setMinimumWidth(token);
        layout()->activate();
        int width = layout()->totalMinimumSize().width();
        if (width > room) {
            // Takes the overflow off the label. With room 1200, token 1300 and a layout needing
            // 1400, the label's minimum becomes 1100. The layout is activated again so that its
            // minimum size follows.
            label->setMinimumWidth(std::max(0, token - (width - room)));
            layout()->activate();
            width = layout()->totalMinimumSize().width();
        }
        // A long caption widens the box too, but not beyond room: a title of 1500 with a room of
        // 1200 counts as 1200.
        width = std::max(width, std::min(title, room));
        if (width <= this->width())
            return;
        label->setWordWrap(true);
        // The height is asked for after wrapping is turned on, because wrapped text needs a height
        // that depends on the width.
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, height);
    }
};

// The whole-text check sees what a person saw in the former box: the question cut short.
void TestQtDialogs::wholeTextCheckCatchesTheFormerBox()
{
    const QString question = "Do you want to run All tasks(also include unchecked)?";
    FormerlyWidenedBox former(QMessageBox::Question, "Confirmation", question,
                              QMessageBox::Yes | QMessageBox::No);
    former.show();
    QVERIFY(QTest::qWaitForWindowExposed(&former));
    // Given the same time to settle as the box of today, it stays cut.
    QStringList cuts;
    // Here the condition is expected to stay false, so the full second passes on each run.
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] {
            cuts = test::cutTexts(former);
            return cuts.isEmpty();
        },
        1000);
    QVERIFY2(!cuts.isEmpty(), "the former box passed the whole-text check");
    // Both the label's name and the question must be reported, so a cut button caption alone does
    // not satisfy the test.
    QVERIFY2(cuts.join('\n').contains("qt_msgbox_label") && cuts.join('\n').contains(question),
             qPrintable(cuts.join('\n')));
    former.hide();
}

void TestQtDialogs::everyListPictureIsDrawn()
{
    for (int index = 0; index < kRowImageCount; ++index) {
        const auto image = static_cast<RowImage>(index);
        QVERIFY2(hasInk(rowImage(image), 16), qPrintable(QString::number(index)));
        // The device-independent size divides out the pixel ratio: 32 by 32 pixels at ratio 2
        // count as 16 by 16.
        QCOMPARE(rowImage(image).pixmap(16, 16).deviceIndependentSize(), QSizeF(16, 16));
    }
    // The first index past the end and a negative one must give a null icon rather than some other
    // picture.
    QVERIFY(rowImage(static_cast<RowImage>(kRowImageCount)).isNull());
    QVERIFY(rowImage(static_cast<RowImage>(-1)).isNull());
}

void TestQtDialogs::everyToolbarPictureIsDrawn()
{
    // Relies on Exit being the last enumerator and on the values running from 0 without gaps. An
    // icon added after Exit would not be tested.
    for (int i = 0; i <= int(ToolbarIcon::Exit); ++i) {
        const auto which = ToolbarIcon(i);
        QVERIFY2(hasInk(drawnToolbarIcon(which), 24), qPrintable(QString::number(i)));
        QVERIFY(!toolbarIcon(which).isNull());
    }
}

// A folder or file chooser belongs to the window that was active when it opened, and that
// window is active again once the chooser has closed, so that its keys work at once.
void TestQtDialogs::choosersBelongToTheWindowThatOpensThemAndGiveItBackTheKeys()
{
    QDialog opener;
    opener.setWindowTitle("Opener");
    opener.resize(300, 200);
    opener.show();
    opener.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&opener));
    QtDialogs dialogs;
    const QString home = QDir::homePath();
    for (const auto &choose : std::vector<std::function<void()>>{
             [&] { dialogs.browseFolder("Choose a folder", home); },
             [&] { dialogs.openFile({}); },
         }) {
        bool seen = false;
        // Queued before choose(), which blocks in the chooser's own event loop; the timer fires
        // inside that loop.
        QTimer::singleShot(0, &opener, [&] {
            QWidget *chooser = QApplication::activeModalWidget();
            QVERIFY(chooser && chooser != &opener);
            QCOMPARE(chooser->parentWidget(), &opener);
            // A failed check above returns from the lambda alone, so seen stays false and the
            // check after choose() ends the test.
            seen = true;
            // Closing waits for another turn of the event loop. With chooser as context, the call
            // is dropped if the chooser is destroyed first.
            QTimer::singleShot(0, chooser,
                               [chooser] { qobject_cast<QDialog *>(chooser)->reject(); });
        });
        choose();
        QVERIFY(seen);
        // The window system hands activation back in its own time, hence the repeated comparison.
        QTRY_COMPARE(QApplication::activeWindow(), &opener);
    }
}

TARNWICK_WINDOW_TEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"
