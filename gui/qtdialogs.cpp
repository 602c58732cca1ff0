#include "qtdialogs.h"

#include "showinfolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace tarnwick {

namespace {

QMessageBox::Icon toQtIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok:
        return QMessageBox::Ok;
    case Dialogs::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Dialogs::Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// The answer for a box closed without a button (Escape or the close box): the box's escape
// button decides, and a box without one counts as its safest choice.
Dialogs::Answer fromQtButton(int pressed, Dialogs::Buttons buttons)
{
    switch (pressed) {
    case QMessageBox::Ok:
        return Dialogs::Answer::Ok;
    case QMessageBox::Yes:
        return Dialogs::Answer::Yes;
    case QMessageBox::No:
        return Dialogs::Answer::No;
    case QMessageBox::Abort:
        return Dialogs::Answer::Abort;
    case QMessageBox::Retry:
        return Dialogs::Answer::Retry;
    case QMessageBox::Ignore:
        return Dialogs::Answer::Ignore;
    default:
        break;
    }
    switch (buttons) {
    case Dialogs::Buttons::Ok:
        return Dialogs::Answer::Ok;
    case Dialogs::Buttons::YesNo:
        return Dialogs::Answer::No;
    case Dialogs::Buttons::AbortRetryIgnore:
        return Dialogs::Answer::Abort;
    }
    return Dialogs::Answer::Ok;
}

// Where a chooser opens: folder when it exists, else the home folder, never the program's
// working folder.
QString folderOrHome(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// The window that was active when a chooser opened: the chooser's owner, and active again
// once the chooser has closed, so the keyboard goes on where it was (some systems leave no
// window active after a chooser).
class ChooserOwner
{
public:
    ChooserOwner() : m_window(QApplication::activeWindow()) {}
    ~ChooserOwner()
    {
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            m_window->activateWindow();
        }
    }
    ChooserOwner(const ChooserOwner &) = delete;
    ChooserOwner &operator=(const ChooserOwner &) = delete;

    QWidget *window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

// Options shared by the open and save dialogs.
void prepare(QFileDialog &dialog, const Dialogs::FileDialogOptions &options)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString filter = toQtFilter(options.filter);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    dialog.setDirectory(folderOrHome(options.initialFolder));
    if (!options.initialFileName.isEmpty())
        dialog.selectFile(options.initialFileName);
    if (!options.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(options.defaultExtension);
    if (options.showHidden)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
}

// The files chosen, in the system's own separators: Qt's dialogs give "/" also on Windows,
// and what is stored or shown is the path as the user writes it there.
std::optional<QStringList> runFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    for (QString &path : chosen)
        path = QDir::toNativeSeparators(path);
    return chosen;
}

// Room the window manager's title bar takes beside the caption (buttons, icon, edges).
constexpr int kTitleBarAllowance = 110;
// Distance a box keeps from the screen's edges.
constexpr int kScreenMargin = 40;
// Zero-width space: a break opportunity that shows nothing.
constexpr char16_t kBreakHere = 0x200B;

// The widest piece of text between two places where a line may break.
int widestUnbreakable(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &line : text.split('\n')) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        qsizetype from = 0;
        while (breaks.toNextBoundary() >= 0) {
            const qsizetype to = breaks.position();
            widest =
                std::max(widest, metrics.horizontalAdvance(line.mid(from, to - from).trimmed()));
            from = to;
        }
    }
    return widest;
}

// text with a break opportunity after every separator of each piece that is wider than room:
// a path or address longer than the screen is the only text broken inside a word.
QString breakableWithin(const QString &text, const QFontMetrics &metrics, int room)
{
    QString result;
    for (const QString &piece : text.split(QRegularExpression("(?=\\s)|(?<=\\s)"))) {
        if (metrics.horizontalAdvance(piece) <= room) {
            result += piece;
            continue;
        }
        for (const QChar c : piece) {
            result += c;
            if (c == '/' || c == '\\' || c == '.' || c == '-' || c == '_' || c == '?' || c == '&')
                result += QChar(kBreakHere);
        }
    }
    return result;
}

// A message box that shows every line of its text whole: a line is wrapped only where it is
// wider than about two thirds of the screen, a piece without blanks (a path, an address) is
// broken only when it is wider than the screen itself, and the box is wide enough for its
// caption where the screen allows. The toolkit's own box wraps at a fixed width, which
// breaks a path mid-name and lets the title bar cut a caption short.
class WholeTextMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // sizes the box the toolkit's way first
        fit();
    }

    // The toolkit's box sizes itself again at each layout request and at a change of style,
    // font or screen: fit after it every time.
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        switch (event->type()) {
        case QEvent::Resize:
            // A window manager may still apply a size the toolkit asked for before the fit.
            if (isVisible() && size() != m_fitted)
                QMetaObject::invokeMethod(this, &WholeTextMessageBox::fit, Qt::QueuedConnection);
            break;
        case QEvent::LayoutRequest:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::ScreenChangeInternal:
            if (isVisible())
                fit();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    void fit()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !screen() || !layout())
            return;
        if (m_whole.isNull())
            m_whole = text(); // the box's text is its label's, which may get break marks
        const QFontMetrics metrics = label->fontMetrics();
        const int screenRoom = screen()->availableGeometry().width() - 2 * kScreenMargin;
        const int wrapAt = screen()->availableGeometry().width() * 2 / 3;

        // What the box needs beside its text: icon, margins, spacing, and the buttons' row.
        label->setWordWrap(false);
        label->setText(m_whole);
        label->setMinimumWidth(0);
        layout()->invalidate();
        const int unwrapped = label->minimumSizeHint().width();
        const int beside = std::max(0, layout()->totalMinimumSize().width() - unwrapped);
        int buttons = 0;
        if (const auto *row = findChild<QDialogButtonBox *>()) {
            const QMargins margins = layout()->contentsMargins();
            buttons = row->minimumSizeHint().width() + margins.left() + margins.right();
        }

        int width = std::max(buttons, unwrapped + beside);
        if (unwrapped + beside > wrapAt) {
            const int labelRoom = screenRoom - beside;
            if (widestUnbreakable(m_whole, metrics) > labelRoom)
                label->setText(breakableWithin(m_whole, metrics, labelRoom));
            label->setWordWrap(true);
            // As wide as the widest word (a path, an address) where the screen allows, so
            // that only a word wider than the screen is broken.
            int widestWord = 0;
            for (const QString &word : m_whole.split(QRegularExpression("\\s+")))
                widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
            // The label's own margins come on top of the text.
            int widestLine = 0;
            for (const QString &line : m_whole.split('\n'))
                widestLine = std::max(widestLine, metrics.horizontalAdvance(line));
            const int margins = std::max(0, unwrapped - widestLine);
            const int labelWidth =
                std::min(labelRoom, std::max(wrapAt - beside, widestWord + margins));
            width = std::max(buttons, labelWidth + beside);
        }
        const int title = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                              .horizontalAdvance(windowTitle()) +
                          kTitleBarAllowance;
        width = std::max(width, std::min(title, screenRoom));
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        m_fitted = QSize(width, height);
        setFixedSize(m_fitted);
        // What the changes above asked for is done: no further sizing round.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

    QString m_whole;
    QSize m_fitted; // the size fit() chose
};

} // namespace

QString toQtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
        // Qt reads the patterns from the last parentheses of an entry, so a description
        // that already shows them in parentheses ("Task List(*.tsk)") loses that part.
        const qsizetype open = description.lastIndexOf('(');
        if (open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        entries << QString("%1 (%2)").arg(description, patterns);
    }
    return entries.join(";;");
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString &title, const QString &text,
                                            Dialogs::Icon icon, Dialogs::Buttons buttons)
{
    auto box =
        std::make_unique<WholeTextMessageBox>(toQtIcon(icon), title, text, toQtButtons(buttons));
    box->setObjectName("MessageBox");
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    if (buttons == Dialogs::Buttons::AbortRetryIgnore)
        box->setDefaultButton(QMessageBox::Abort);
    return box;
}

Dialogs::Answer QtDialogs::message(const QString &title, const QString &text, Icon icon,
                                   Buttons buttons)
{
    const std::unique_ptr<QMessageBox> box = makeMessageBox(title, text, icon, buttons);
    return fromQtButton(box->exec(), buttons);
}

std::optional<QString> QtDialogs::openFile(const FileDialogOptions &options)
{
    const ChooserOwner owner;
    QFileDialog dialog(owner.window());
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::optional<QStringList> chosen = runFileDialog(dialog);
    return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

std::optional<QStringList> QtDialogs::openFiles(const FileDialogOptions &options)
{
    const ChooserOwner owner;
    QFileDialog dialog(owner.window());
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogs::saveFile(const FileDialogOptions &options)
{
    const ChooserOwner owner;
    QFileDialog dialog(owner.window());
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const std::optional<QStringList> chosen = runFileDialog(dialog);
    return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

QString QtDialogs::browseFolder(const QString &title, const QString &initialFolder)
{
    const ChooserOwner owner;
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
        owner.window(), title, folderOrHome(initialFolder), QFileDialog::ShowDirsOnly));
}

bool QtDialogs::openPath(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDialogs::openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

bool QtDialogs::showInFileManager(const QString &path)
{
    // Without a file manager to select the item, the folder that holds it opens.
    if (selectInFileManager(path))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace tarnwick
