#pragma once

// A Dialogs service for window tests: every call is recorded in order, and every answer
// comes from a queue that the test fills beforehand. A call that finds no fitting answer
// fails the running test with the call's text and returns a harmless default (Ok, No,
// cancelled), so no test ever waits on a box. Paths, addresses and file-manager requests
// are recorded, never opened.

#include "dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace tarnwick::test {

class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind {
        Message,
        OpenFile,
        OpenFiles,
        SaveFile,
        BrowseFolder,
        OpenPath,
        OpenUrl,
        ShowInFileManager
    };

    // One recorded call. For messages title/text/icon/buttons; for file dialogs the options;
    // for the folder browser the title and its initial folder (in fileOptions); for
    // openPath/openUrl/showInFileManager the argument in text.
    struct Call
    {
        Kind kind = Kind::Message;
        QString title;
        QString text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        FileDialogOptions fileOptions;
    };

    // --- Scripting the answers (consumed in order) ---
    // The next message box is answered with this button.
    void answerMessage(Answer answer);
    // The next open/save dialog returns this path.
    void answerFile(const QString &path);
    // The next open/save dialog is cancelled.
    void cancelFile();
    // The next open dialog for several files returns these paths.
    void answerFiles(const QStringList &paths);
    // The next open dialog for several files is cancelled.
    void cancelFiles();
    // The next folder browser returns this folder (empty: cancelled).
    void answerFolder(const QString &folder);

    // Result reported by openPath/openUrl/showInFileManager (true by default).
    void setShellResult(bool ok) { m_shellResult = ok; }

    // --- What happened ---
    const std::vector<Call> &calls() const { return m_calls; }
    // Only the message boxes, in order.
    std::vector<Call> messages() const;
    // The texts of the message boxes, in order.
    QStringList messageTexts() const;
    QStringList openedPaths() const { return m_openedPaths; }
    QStringList openedUrls() const { return m_openedUrls; }
    QStringList shownInFileManager() const { return m_shownInFileManager; }
    // Scripted answers that no call has taken yet.
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }
    // Forgets the recorded calls (the script stays).
    void clearCalls();

    // --- Dialogs ---
    Answer message(const QString &title, const QString &text, Icon icon, Buttons buttons) override;
    std::optional<QString> openFile(const FileDialogOptions &options) override;
    std::optional<QStringList> openFiles(const FileDialogOptions &options) override;
    std::optional<QString> saveFile(const FileDialogOptions &options) override;
    QString browseFolder(const QString &title, const QString &initialFolder) override;
    bool openPath(const QString &path) override;
    bool openUrl(const QString &url) override;
    bool showInFileManager(const QString &path) override;

private:
    enum class AnswerKind { Message, File, Folder, Files };
    struct Scripted
    {
        AnswerKind kind;
        Answer answer = Answer::Ok;
        std::optional<QString> path;
        std::optional<QStringList> paths; // for Files
    };

    // Takes the next answer if it is of the wanted kind; otherwise fails the test.
    std::optional<Scripted> take(AnswerKind wanted, const QString &describeCall);
    std::optional<QString> fileDialog(Kind kind, const FileDialogOptions &options);

    std::deque<Scripted> m_answers;
    std::vector<Call> m_calls;
    QStringList m_openedPaths;
    QStringList m_openedUrls;
    QStringList m_shownInFileManager;
    bool m_shellResult = true;
};

// Readable names for failure messages and QCOMPARE output.
QString toString(Dialogs::Icon icon);
QString toString(Dialogs::Buttons buttons);
QString toString(Dialogs::Answer answer);

} // namespace tarnwick::test
