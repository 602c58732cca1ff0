// The task list's pure parts: the words of the details panel and the sort order of texts.

#include "taskdetails.h"
#include "tasklistview.h"
#include "wholetext.h"

#include <QTest>

using namespace tarnwick;

namespace {

// Name and both paths are fixed so that the tests can spell out whole expected texts; only options
// and state vary. lastRun stays unset, which is why the first test expects an empty last run time.
TaskEntry taskWith(const std::string &options, TaskState state = TaskState::New)
{
    TaskEntry task;
    task.name = "Photos";
    task.source = "[USB]/media/photos";
    task.target = "/backup/photos";
    task.options = options;
    task.state = state;
    return task;
}

// Takes the first row whose label matches exactly, trailing spaces included. The "<missing>"
// marker keeps an absent row apart from a row whose value is empty, a difference that several data
// rows below rely on.
QString valueOf(const std::vector<TaskDetailsRow> &rows, const QString &label)
{
    for (const TaskDetailsRow &row : rows)
        if (row.label == label)
            return row.value;
    return "<missing>";
}

} // namespace

// Qt Test runs each function ending in _data first, then calls its namesake once per row. QFETCH
// finds a column by name, so the name and type given to addColumn must match it.
class TestTaskRows : public QObject
{
    Q_OBJECT

private slots:
    void newCopyTaskIsDescribedRowByRow()
    {
        const auto rows = taskDetailsRows(taskWith("[Cop][Ren]"));
        const std::vector<TaskDetailsRow> expected = {
            {"Task Name  ", "Photos (new)"},
            {"Source Folder ", "[USB]/media/photos"},
            {"Target Folder ", "/backup/photos"},
            {"Last run time ", ""},
            {"Copy Type", " Copy source file or folder to target  folder"},
            {"Options", " Rename automatically if a filename is existing"},
        };
        // Comparing the whole vector also pins the number and order of the rows and the odd
        // spacing in labels and values, which a lookup by label would miss.
        QVERIFY(rows == expected);
    }

    void copyTypeAndOptionTexts_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copyType");
        QTest::addColumn<QString>("optionText");

        // The second value is the stored state digit, which the test passes through
        // taskStateFromDigit: 5 gives "(ran over)", 1 "(stopped)", 0 "(running)" and 4 "(new)".
        QTest::newRow("sync without removal") << "[Syn][FD]" << 5 << "Photos (ran over)"
                                              << "Synchronize target with source"
                                              << "no special option";
        QTest::newRow("sync with removal")
            << "[Syn][Rem][FD]" << 1 << "Photos (stopped)"
            << "Synchronize target with source"
            << "Remove target  files or folder if no same filename in source folder";
        QTest::newRow("move renaming") << "[Mov][Ren][FL]" << 0 << "Photos (running)"
                                       << "Move source file or folder to target folder"
                                       << " Rename automatically if a filename is existing";
        QTest::newRow("mutual") << "[Mut][FD]" << 4 << "Photos (new)"
                                << " Mutual synchronize"
                                << "no special option";
        // Digit 7 yields the bare name without brackets. The Copy Type row must still be there
        // with an empty value, since valueOf would otherwise return "<missing>".
        QTest::newRow("no copy type, odd state") << "[FD]" << 7 << "Photos"
                                                 << ""
                                                 << "no special option";
    }

    void copyTypeAndOptionTexts()
    {
        QFETCH(QString, options);
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QString, copyType);
        QFETCH(QString, optionText);
        const auto rows =
            taskDetailsRows(taskWith(options.toStdString(), taskStateFromDigit(state)));
        QCOMPARE(valueOf(rows, "Task Name  "), name);
        QCOMPARE(valueOf(rows, "Copy Type"), copyType);
        QCOMPARE(valueOf(rows, "Options"), optionText);
    }

    void fileSourceIsNamedSo()
    {
        const auto rows = taskDetailsRows(taskWith("[Cop][FL]"));
        // The source row comes second, after the name. [FL] turns its label from "Source Folder "
        // into "Source File ".
        QCOMPARE(rows.at(1).label, QString("Source File "));
    }

    void filterRows_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value"); // "<missing>": no such row

        QTest::newRow("name exclusion alone") << "[Syn][FD][Le]*.tmp"
                                              << "File name filter"
                                              << "exclude: *.tmp";
        QTest::newRow("whole names both ways") << "[Syn][FD][Liw]a.txt[Lew]b.txt"
                                               << "File name filter"
                                               << "include: a.txt(whole name only); exclude: "
                                                  "b.txt(whole name only)";
        // The tag alone makes the row: [Li] with no text after it still gives "include: ".
        QTest::newRow("inclusion present but empty") << "[Syn][FD][Li]"
                                                     << "File name filter"
                                                     << "include: ";
        QTest::newRow("types") << "[Syn][FD][Ti]jpg;png[Te]raw"
                               << "File type filter"
                               << "include: jpg;png; exclude: raw";
        QTest::newRow("folders: whole-name inclusion is not noted")
            << "[Syn][FD][Diw]keep[Dew]cache"
            << "Subfolder filter"
            << "include: keep; exclude: cache(whole name only)";
        QTest::newRow("attributes") << "[Syn][FD][Es][Er]"
                                    << "Exclude file or folder"
                                    << "System; Readonly";
        // The tags stand in the opposite order to the expected words, so this row shows that the
        // output order is fixed and does not follow the options.
        QTest::newRow("all three attributes") << "[Syn][FD][Er][Eh][Es]"
                                              << "Exclude file or folder"
                                              << "System; Hidden; Readonly";
        QTest::newRow("no filter rows without [FD]") << "[Syn][FL][Le]*.tmp[Es]"
                                                     << "File name filter"
                                                     << "<missing>";
        // [Le] fills only the name filter row; the type filter gets no empty row of its own.
        QTest::newRow("no row when nothing to say") << "[Syn][FD][Le]x"
                                                    << "File type filter"
                                                    << "<missing>";
    }

    void filterRows()
    {
        QFETCH(QString, options);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QCOMPARE(valueOf(taskDetailsRows(taskWith(options.toStdString())), label), value);
    }

    void textOrderFoldsOnlyAsciiLetters_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");

        QTest::newRow("case of a-z is ignored") << "Backup"
                                                << "bACKUP" << 0;
        QTest::newRow("digits before letters") << "9"
                                               << "a" << -1;
        QTest::newRow("underscore after letters") << "_x"
                                                  << "Z" << 1;
        // This pins folding to upper case: "z" becomes "Z" (90), so "_" (95) sorts after it.
        // Folding to lower case would compare 95 with 122 and turn the sign round.
        QTest::newRow("underscore after folded lower case") << "_"
                                                            << "z" << 1;
        QTest::newRow("prefix first") << "abc"
                                      << "ABCD" << -1;
        // With no folding the code points decide: é is 233 and É is 201, so the lower case letter
        // sorts second.
        QTest::newRow("non-ASCII by code, not folded")
            << QString::fromUtf8("é") << QString::fromUtf8("É") << 1;
        QTest::newRow("non-ASCII after ASCII") << QString::fromUtf8("Ä") << "z" << 1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
    }

    void textOrderFoldsOnlyAsciiLetters()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = compareTaskText(a, b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1; a result of -7
        // becomes 0 - 1 = -1.
        QCOMPARE((result > 0) - (result < 0), sign);
        // Swapping the arguments must flip the sign, and equal texts must stay at 0; a sort needs
        // this to be consistent.
        const int reverse = compareTaskText(b, a);
        QCOMPARE((reverse > 0) - (reverse < 0), -sign);
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included here, after the
// class definition.
TARNWICK_WINDOW_TEST_MAIN(TestTaskRows)
#include "test_taskrows.moc"
