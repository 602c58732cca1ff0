// Window tests of the about box.

#include "appcontext.h"
#include "taboutbox.h"
#include "platform.h"
#include "scripteddialogs.h"
#include "testclock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;
using tarnwick::test::ScriptedDialogs;

namespace {

struct Env
{
    std::unique_ptr<Platform> platform = createSystemPlatform();
    TestClock clock;
    ScriptedDialogs dialogs;
    AppContext ctx{*platform, clock, dialogs, {}, {}, {}, {}};
    TAboutBox box{ctx};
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
    QCOMPARE(env.box.Label2->text(), QString("Tarnwick"));
    QCOMPARE(env.box.Label1->text(), QString("V 2.7"));
    QVERIFY(env.box.Label1->font().bold());
    QVERIFY(!env.box.Label5->text().isEmpty());
    QVERIFY(QString::fromLatin1(kWebsiteHost).endsWith(env.box.Label5->text()));
    QCOMPARE(env.box.Label5->cursor().shape(), Qt::PointingHandCursor);
}

void TestAboutBox::clickOnTheSiteOpensTheProductPage()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));

    QTest::mouseClick(env.box.Label5, Qt::LeftButton);

    QCOMPARE(env.dialogs.openedUrls(),
             QStringList{QString::fromLatin1(kWebsiteHost) + "/tarnwick/index.html"});
    QVERIFY(env.dialogs.messages().empty());
}

void TestAboutBox::pressOnTheSiteReleasedElsewhereOpensNothing()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));

    QTest::mousePress(env.box.Label5, Qt::LeftButton);
    QTest::mouseRelease(env.box.Label5, Qt::LeftButton, {}, QPoint(-20, -20));

    QVERIFY(env.dialogs.openedUrls().isEmpty());
}

void TestAboutBox::closeButtonClosesTheBox()
{
    Env env;
    env.box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.box));
    QTest::mouseClick(env.box.Button3, Qt::LeftButton);
    QVERIFY(!env.box.isVisible());
    QVERIFY(env.dialogs.calls().empty());
}

QTEST_MAIN(TestAboutBox)
#include "test_aboutbox.moc"
