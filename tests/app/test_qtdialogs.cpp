// Tests of the desktop dialogs' filter conversion and of the drawn pictures.

#include "images.h"
#include "qtdialogs.h"

#include <QImage>
#include <QTest>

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

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void filterBecomesQtForm_data();
    void filterBecomesQtForm();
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
