/*
 * Plays the user's part in dialogs for window tests: the answer functions append to one queue, and
 * each dialog call records itself, then asks take() for the front answer. All kinds of dialog
 * share that queue, so a test must script its answers in the order the dialogs will come.
 * Recording comes before the taking, so a call without a fitting answer still shows up in calls().
 * The shell requests do not touch the queue; they report m_shellResult.
 */
#include "scripteddialogs.h"

#include "wholetext.h"

#include <QTest>

namespace tarnwick::test {

namespace {

// Takes an int because AnswerKind is private to ScriptedDialogs and out of reach here. The numbers
// follow its declaration order: Message 0, File 1, Folder 2, Files 3. Folder is served by the
// default branch, so a new or moved enumerator needs a change here too.
const char *kindName(int kind)
{
    switch (kind) {
    case 0:
        return "a message answer";
    case 1:
        return "a file answer";
    case 3:
        return "a several-files answer";
    default:
        return "a folder answer";
    }
}

// Marks the running test failed without leaving the caller, which must still return.
void failTest(const QString &why)
{
    const QByteArray text = why.toUtf8();
    // The location recorded is this line, not the test's, so the text itself has to tell which
    // call went wrong.
    QTest::qFail(text.constData(), __FILE__, __LINE__);
    qWarning("ScriptedDialogs: %s", text.constData());
}

} // namespace

QString toString(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Warning:
        return "Warning";
    case Dialogs::Icon::Information:
        return "Information";
    case Dialogs::Icon::Question:
        return "Question";
    case Dialogs::Icon::Error:
        return "Error";
    }
    // Reached only by a value outside the enumerators. With no default branch, the compiler can
    // still warn when a new icon is not handled.
    return "?";
}

QString toString(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok:
        return "Ok";
    case Dialogs::Buttons::YesNo:
        return "YesNo";
    case Dialogs::Buttons::AbortRetryIgnore:
        return "AbortRetryIgnore";
    }
    return "?";
}

QString toString(Dialogs::Answer answer)
{
    switch (answer) {
    case Dialogs::Answer::Ok:
        return "Ok";
    case Dialogs::Answer::Yes:
        return "Yes";
    case Dialogs::Answer::No:
        return "No";
    case Dialogs::Answer::Abort:
        return "Abort";
    case Dialogs::Answer::Retry:
        return "Retry";
    case Dialogs::Answer::Ignore:
        return "Ignore";
    }
    return "?";
}

void ScriptedDialogs::answerMessage(Answer answer)
{
    m_answers.push_back({AnswerKind::Message, answer, std::nullopt, std::nullopt});
}

void ScriptedDialogs::answerFile(const QString &path)
{
    // Answer::Ok only fills the place here: fileDialog reads nothing but the path.
    m_answers.push_back({AnswerKind::File, Answer::Ok, path, std::nullopt});
}

void ScriptedDialogs::cancelFile()
{
    // The entry without a path is the cancel. take() still succeeds on it, so the dialog returns
    // nullopt without failing the test, unlike a call that was never scripted.
    m_answers.push_back({AnswerKind::File, Answer::Ok, std::nullopt, std::nullopt});
}

void ScriptedDialogs::answerFiles(const QStringList &paths)
{
    m_answers.push_back({AnswerKind::Files, Answer::Ok, std::nullopt, paths});
}

void ScriptedDialogs::cancelFiles()
{
    m_answers.push_back({AnswerKind::Files, Answer::Ok, std::nullopt, std::nullopt});
}

void ScriptedDialogs::answerFolder(const QString &folder)
{
    // An empty folder is stored as a present but empty string, which browseFolder hands back as it
    // is.
    m_answers.push_back({AnswerKind::Folder, Answer::Ok, folder, std::nullopt});
}

std::vector<ScriptedDialogs::Call> ScriptedDialogs::messages() const
{
    std::vector<Call> result;
    for (const Call &call : m_calls)
        if (call.kind == Kind::Message)
            result.push_back(call);
    return result;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList result;
    for (const Call &call : m_calls)
        if (call.kind == Kind::Message)
            result << call.text;
    return result;
}

void ScriptedDialogs::clearCalls()
{
    m_calls.clear();
    m_openedPaths.clear();
    m_openedUrls.clear();
    m_shownInFileManager.clear();
}

std::optional<ScriptedDialogs::Scripted> ScriptedDialogs::take(AnswerKind wanted,
                                                               const QString &describeCall)
{
    if (m_answers.empty()) {
        failTest(QString("unscripted %1").arg(describeCall));
        return std::nullopt;
    }
    Scripted next = m_answers.front();
    // An answer of another kind stays at the front of the queue. With a file answer and then a
    // message answer scripted, a message box fails the test and takes nothing; a later openFile
    // still gets its path, and only then is the message answer reachable.
    if (next.kind != wanted) {
        failTest(QString("%1 came while %2 was scripted next")
                     .arg(describeCall, kindName(static_cast<int>(next.kind))));
        return std::nullopt;
    }
    // next is a copy, so it outlives the removal of the front entry.
    m_answers.pop_front();
    return next;
}

Dialogs::Answer ScriptedDialogs::message(const QString &title, const QString &text, Icon icon,
                                         Buttons buttons)
{
    WholeTextWatch::noteMessageBox(title, text, int(icon), int(buttons));
    Call call;
    call.kind = Kind::Message;
    call.title = title;
    call.text = text;
    call.icon = icon;
    call.buttons = buttons;
    m_calls.push_back(call);

    const QString describe = QString("message box \"%1\": \"%2\" (%3, %4)")
                                 .arg(title, text, toString(icon), toString(buttons));
    const auto scripted = take(AnswerKind::Message, describe);
    // The fallback is a button the box really has: No for YesNo, Abort for AbortRetryIgnore, Ok
    // for the rest. The caller can go on and the test ends as failed instead of hanging.
    if (!scripted)
        return buttons == Buttons::YesNo              ? Answer::No
               : buttons == Buttons::AbortRetryIgnore ? Answer::Abort
                                                      : Answer::Ok;
    return scripted->answer;
}

// Open and save dialogs draw on the same kind of answer, so answerFile and cancelFile serve
// whichever comes next. Which of the two it was is kept only in the recorded call's kind and in
// the failure text.
std::optional<QString> ScriptedDialogs::fileDialog(Kind kind, const FileDialogOptions &options)
{
    Call call;
    call.kind = kind;
    call.fileOptions = options;
    m_calls.push_back(call);

    const QString describe =
        QString("%1 dialog (filter \"%2\", folder \"%3\")")
            .arg(kind == Kind::OpenFile ? "open" : "save", options.filter, options.initialFolder);
    const auto scripted = take(AnswerKind::File, describe);
    if (!scripted)
        return std::nullopt;
    return scripted->path;
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogOptions &options)
{
    return fileDialog(Kind::OpenFile, options);
}

std::optional<QStringList> ScriptedDialogs::openFiles(const FileDialogOptions &options)
{
    Call call;
    call.kind = Kind::OpenFiles;
    call.fileOptions = options;
    m_calls.push_back(call);

    const auto scripted = take(AnswerKind::Files, QString("open dialog for several files "
                                                          "(filter \"%1\")")
                                                      .arg(options.filter));
    if (!scripted)
        return std::nullopt;
    // May itself be nullopt, for a scripted cancel; the caller cannot tell that from a missing
    // answer, but only the missing one fails the test.
    return scripted->paths;
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogOptions &options)
{
    return fileDialog(Kind::SaveFile, options);
}

QString ScriptedDialogs::browseFolder(const QString &title, const QString &initialFolder)
{
    Call call;
    call.kind = Kind::BrowseFolder;
    call.title = title;
    call.fileOptions.initialFolder = initialFolder;
    m_calls.push_back(call);

    const auto scripted = take(AnswerKind::Folder, QString("folder browser \"%1\"").arg(title));
    // The first test covers a failed take(), the second an entry without a path; both come back as
    // the empty string that means cancelled.
    if (!scripted || !scripted->path)
        return {};
    return *scripted->path;
}

bool ScriptedDialogs::openPath(const QString &path)
{
    Call call;
    call.kind = Kind::OpenPath;
    call.text = path;
    m_calls.push_back(call);
    // Kept twice: m_calls holds the order among all kinds of call, this list just the paths for a
    // short comparison. openUrl and showInFileManager do the same with lists of their own.
    m_openedPaths << path;
    return m_shellResult;
}

bool ScriptedDialogs::openUrl(const QString &url)
{
    Call call;
    call.kind = Kind::OpenUrl;
    call.text = url;
    m_calls.push_back(call);
    m_openedUrls << url;
    return m_shellResult;
}

bool ScriptedDialogs::showInFileManager(const QString &path)
{
    Call call;
    call.kind = Kind::ShowInFileManager;
    call.text = path;
    m_calls.push_back(call);
    m_shownInFileManager << path;
    return m_shellResult;
}

} // namespace tarnwick::test
