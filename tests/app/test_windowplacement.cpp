/*
 * Checks clampPlacement against a table of stored rectangles, screen lists and expected results.
 * The function ending in _data fills the table, and Qt Test then runs the function of the same
 * base name once per row, which fetches the values by column name. Column names and types must
 * therefore agree between the two. A separate test covers an empty screen list.
 */
#include "windowplacement.h"

#include <QTest>

using tarnwick::clampPlacement;

// Stored placements against one or two screens: the window must come back where the user
// can reach it, keeping its size where that fits.
class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void clampsOntoTheScreenHoldingMostOfIt_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");

        const QList<QRect> one{QRect(0, 0, 1280, 1024)};
        const QList<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};

        QTest::newRow("inside stays")
            << QRect(100, 100, 800, 600) << one << QRect(100, 100, 800, 600);
        // The right edge decides: 1280 - 800 gives x = 480, while y and the size stay.
        QTest::newRow("off to the right")
            << QRect(5000, 100, 800, 600) << one << QRect(480, 100, 800, 600);
        QTest::newRow("off to the left and above")
            << QRect(-3000, -900, 800, 600) << one << QRect(0, 0, 800, 600);
        QTest::newRow("hanging over the bottom")
            << QRect(200, 900, 800, 600) << one << QRect(200, 424, 800, 600);
        QTest::newRow("larger than the screen")
            << QRect(-10, -10, 3000, 2000) << one << QRect(0, 0, 1280, 1024);
        // Each axis is handled by itself: the width shrinks to 1280 and x to 0, while y = 60 and
        // height 500 stay.
        QTest::newRow("wider only") << QRect(50, 60, 2000, 500) << one << QRect(0, 60, 1280, 500);
        // Spans x 1200 to 2000: 80 pixels on the first screen, 720 on the second.
        QTest::newRow("mostly on the second screen")
            << QRect(1200, 100, 800, 600) << two << QRect(1280, 100, 800, 600);
        QTest::newRow("mostly on the first screen")
            << QRect(700, 100, 800, 600) << two << QRect(480, 100, 800, 600);
        QTest::newRow("off the second screen goes to the nearest")
            << QRect(4000, 2000, 800, 600) << two << QRect(2400, 480, 800, 600);
        // Height 1050 fits only the second screen's 1080, so the size stays and y becomes 1080 -
        // 1050 = 30.
        QTest::newRow("second screen larger than the first")
            << QRect(1500, 50, 1800, 1050) << two << QRect(1400, 30, 1800, 1050);
    }

    void clampsOntoTheScreenHoldingMostOfIt()
    {
        QFETCH(QRect, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(clampPlacement(stored, screens), expected);
    }

    void withoutScreensTheStoredPlacementStays()
    {
        const QRect stored(-500, -500, 10, 10);
        QCOMPARE(clampPlacement(stored, {}), stored);
    }
};

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "test_windowplacement.moc"
