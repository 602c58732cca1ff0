// Window tests of the about box.

#include "aboutbox.h"
#include "appcontext.h"
#include "findcontrol.h"
#include "platform.h"
#include "scripteddialogs.h"
#include "testclock.h"
#include "wholetext.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;

namespace {

// What one test needs, built afresh in each so that no recorded call carries over. Members are
// built in the order declared, and ctx and box are made from the earlier ones, so the order must
// stay; box comes last and is therefore destroyed first.
struct Env
{
    std::unique_ptr<Platform> platform = createSystemPlatform();
    TestClock clock;
    ScriptedDialogs dialogs;
    AppContext ctx{*platform, clock, dialogs, {}, {}, {}, {}};
    AboutBox box{ctx};
};

} // namespace

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void showsNameVersionAndSite();
    void clickOnTheSiteOpensTheProductPage();
    void pressOnTheSiteReleasedElsewhereOpensNothing();
    void closeButtonClosesTheBox();
};

void TestAboutBox::showsNameVersionAndSite()
{
    Env env;
    QCOMPARE(env.box.windowTitle(), QString("About Tarnwick"));
    QCOMPARE(env.box.size(), QSize(416, 289));
    QCOMPARE(ctl<QLabel>(env.box, "Label2")->text(), QString("Tarnwick"));
    QCOMPARE(ctl<QLabel>(env.box, "Label1")->text(), QString("V 2.7"));
    QVERIFY(ctl<QLabel>(env.box, "Label1")->font().bold());
    // Needed for the next check: every string ends with the empty one, so an empty label would
    // pass it.
    QVERIFY(!ctl<QLabel>(env.box, "Label5")->text().isEmpty());
    QVERIFY(QString::fromLatin1(kWebsiteHost).endsWith(ctl<QLabel>(env.box, "Label5")->text()));
    // The address looks like a link: the link colour, underlined, the hand over it.
    const QLabel *site = ctl<QLabel>(env.box, "Label5");
    QCOMPARE(site->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(site->font().underline());
    QCOMPARE(site->palette().color(site->foregroundRole()),
             env.box.palette().color(QPalette::Link));
    // Guards the check above: if the link colour equalled the normal text colour, the label could
    // match it without standing out.
    QVERIFY(site->palette().color(site->foregroundRole()) !=
            ctl<QLabel>(env.box, "Label2")->palette().color(QPalette::WindowText));
}

void TestAboutBox::clickOnTheSiteOpensTheProductPage()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));

    // With no position given, the click lands in the middle of the label.
    QTest::mouseClick(ctl<QLabel>(env.box, "Label5"), Qt::LeftButton);

    QCOMPARE(env.dialogs.openedUrls(),
             QStringList{QString::fromLatin1(kWebsiteHost) + "/tarnwick/index.html"});
    QVERIFY(env.dialogs.messages().empty());
}

void TestAboutBox::pressOnTheSiteReleasedElsewhereOpensNothing()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));

    QTest::mousePress(ctl<QLabel>(env.box, "Label5"), Qt::LeftButton);
    // The position is in the label's own coordinates, 20 pixels left of and above its corner. The
    // event is still delivered to the label, so only the position tells this from a click.
    QTest::mouseRelease(ctl<QLabel>(env.box, "Label5"), Qt::LeftButton, {}, QPoint(-20, -20));

    QVERIFY(env.dialogs.openedUrls().isEmpty());
}

void TestAboutBox::closeButtonClosesTheBox()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));
    QTest::mouseClick(ctl<QPushButton>(env.box, "Button3"), Qt::LeftButton);
    QVERIFY(!env.box.isVisible());
    // calls() covers every kind of request, so closing must neither ask a question nor open
    // anything.
    QVERIFY(env.dialogs.calls().empty());
}

TARNWICK_WINDOW_TEST_MAIN(TestAboutBox)
#include "test_aboutbox.moc"
