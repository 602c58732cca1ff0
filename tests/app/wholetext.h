#pragma once

// The check a person makes by looking: every visible label, button, check box, radio
// button, tab, header section, cell of a list or table and message-box text under a window
// shows each of its lines whole in the room the widget gives it, and no sibling covers it. A
// text elided on purpose (an ellipsis in it, the whole text as its tooltip; a cell of a path
// column, or of a column grown to a third of its list) passes.

#include <QString>
#include <QStringList>

class QWidget;

namespace tarnwick::test {

// One line per text that is cut: "object name (class) "text": room N px, needs M px".
QStringList cutTexts(const QWidget &window);

// Whole-text checks of everything the window tests show, gathered over a test program: each
// top-level window when it is shown and again when it is hidden (after what the test did to
// it; a list's columns are first fitted as the event loop would fit them next), and each
// message box the scripted dialogs answered, rendered as the real box.
class WholeTextWatch
{
public:
    // Starts watching the application's windows.
    static void start();
    // A message box that a test asked for; rendered and checked by finish().
    static void noteMessageBox(const QString &title, const QString &text, int icon, int buttons);
    // Renders the noted boxes, then prints every cut text found; false when there was one.
    static bool finish();
};

} // namespace tarnwick::test

// main() of a window test program: QTEST_MAIN with the whole-text watch around the run; a cut
// text anywhere fails the program.
#define TARNWICK_WINDOW_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        QTEST_MAIN_SETUP()                                                                         \
        tarnwick::test::WholeTextWatch::start();                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int failed = QTest::qExec(&tc, argc, argv);                                          \
        return tarnwick::test::WholeTextWatch::finish() ? failed : failed + 1;                     \
    }
