// The program icon built into the program: every installed size is there and drawn, so the
// window frame and the task bar show the picture even where nothing is installed.

#include "images.h"
#include "wholetext.h"

#include <QImage>
#include <QTest>

using namespace tarnwick;

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void everySizeIsBuiltInAndDrawn_data();
    void everySizeIsBuiltInAndDrawn();
};

void TestAppIcon::everySizeIsBuiltInAndDrawn_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestAppIcon::everySizeIsBuiltInAndDrawn()
{
    QFETCH(int, size);
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    // A picture of its own for the size, not one scaled from another.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));

    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(size, size));
    const QImage image = pixmap.toImage();
    // The front folder covers the lower right quarter; an empty or broken file would not.
    const QColor lowerRight = image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
    QCOMPARE(lowerRight.alpha(), 255);
    // The corners stay clear, as a desktop icon should.
    QCOMPARE(image.pixelColor(image.width() - 1, 0).alpha(), 0);
}

TARNWICK_WINDOW_TEST_MAIN(TestAppIcon)
#include "test_appicon.moc"
