#include "qtdialogs.h"

#include "showinfolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <algorithm>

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

// Options shared by the open and save dialogs.
void prepare(QFileDialog &dialog, const Dialogs::FileDialogOptions &options)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString filter = toQtFilter(options.filter);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    if (!options.initialFolder.isEmpty())
        dialog.setDirectory(options.initialFolder);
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
// Distance a widened box keeps from the screen's edges.
constexpr int kScreenMargin = 40;

// A message box as wide as its longest unbreakable piece of text (a path, an address) and
// its caption need, up to the screen's width: the toolkit's own box wraps at a fixed width,
// which breaks a path mid-name and lets the title bar cut a caption short.
class WideMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !screen() || !layout())
            return;
        const int room = screen()->availableGeometry().width() - 2 * kScreenMargin;
        int token = 0;
        for (const QString &word : text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            token = std::max(token, label->fontMetrics().horizontalAdvance(word));
        const int title = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                              .horizontalAdvance(windowTitle()) +
                          kTitleBarAllowance;

        label->setMinimumWidth(token);
        layout()->activate();
        int width = layout()->totalMinimumSize().width();
        if (width > room) {
            label->setMinimumWidth(std::max(0, token - (width - room)));
            layout()->activate();
            width = layout()->totalMinimumSize().width();
        }
        width = std::max(width, std::min(title, room));
        if (width <= this->width())
            return;
        label->setWordWrap(true);
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, std::max(height, this->height()));
    }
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
        const int open = description.lastIndexOf('(');
        if (open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        entries << QString("%1 (%2)").arg(description, patterns);
    }
    return entries.join(";;");
}

Dialogs::Answer QtDialogs::message(const QString &title, const QString &text, Icon icon,
                                   Buttons buttons)
{
    WideMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons));
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == Buttons::AbortRetryIgnore)
        box.setDefaultButton(QMessageBox::Abort);
    return fromQtButton(box.exec(), buttons);
}

std::optional<QString> QtDialogs::openFile(const FileDialogOptions &options)
{
    QFileDialog dialog;
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::optional<QStringList> chosen = runFileDialog(dialog);
    return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

std::optional<QStringList> QtDialogs::openFiles(const FileDialogOptions &options)
{
    QFileDialog dialog;
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogs::saveFile(const FileDialogOptions &options)
{
    QFileDialog dialog;
    prepare(dialog, options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const std::optional<QStringList> chosen = runFileDialog(dialog);
    return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

QString QtDialogs::browseFolder(const QString &title)
{
    return QDir::toNativeSeparators(
        QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly));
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
