#include "settingsdialog.h"

#include "appcontext.h"
#include "appsettings.h"
#include "dialogs.h"
#include "fixeddialog.h"
#include "images.h"
#include "mainwindow.h"
#include "platform.h"
#include "settingsapply.h"
#include "settingsstore.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 338;
constexpr int kClientHeight = 317;
constexpr int kPanel1Height = 36;
constexpr int kEditHeight = 21;

void makeBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Removes blanks and control characters from both ends.
QString trimBlanksAndControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

// The range the days are kept in, as the settings table gives it.
const SettingKey &logDaysKey()
{
    return settingKey(&AppSettings::logDays);
}

} // namespace

// ---------------------------------------------------------------------------------------------

UpDown::UpDown(QWidget *parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::associate(QLineEdit *edit)
{
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    if (!m_edit)
        return;
    m_edit->installEventFilter(this);
    setGeometry(m_edit->geometry().right() + 1, m_edit->y(), 16, m_edit->height());
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

int UpDown::position() const
{
    if (!m_edit)
        return m_position;
    bool ok = false;
    const int number = m_edit->text().toInt(&ok, 10);
    return ok ? std::clamp(number, m_minimum, m_maximum) : m_position;
}

void UpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
}

void UpDown::stepBy(int steps)
{
    if (!isEnabled())
        return;
    setPosition(position() + steps);
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

// ---------------------------------------------------------------------------------------------

SettingsDialog::SettingsDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    m_scale = setUpFixedDialog(*this, "Form5", "Settings", 10, QSize(kClientWidth, kClientHeight));
    buildControls();
}

int SettingsDialog::scaled(int designed) const
{
    return static_cast<int>(std::lround(designed * m_scale));
}

void SettingsDialog::place(QWidget *widget, int x, int y, int width, int height) const
{
    const QSize hint = widget->sizeHint();
    widget->setGeometry(scaled(x), scaled(y), width < 0 ? hint.width() : scaled(width),
                        height < 0 ? hint.height() : scaled(height));
}

void SettingsDialog::buildControls()
{
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName("PageControl1");
    tabs->setGeometry(0, 0, width(), height() - scaled(kPanel1Height));
    auto *general = new QWidget;
    general->setObjectName("TabSheet1");
    tabs->addTab(general, "General");

    addFlagBox(general, &AppSettings::infoPanel, "CheckBox4", "Display information &panel", 20, 13);
    addFlagBox(general, &AppSettings::deleteToBin, "CheckBox2",
               "Delete to &Recycle Bin when delete file", 20, 39);
    addFlagBox(general, &AppSettings::saveListAtExit, "CheckBox3",
               "&Save task list automatically when exit program", 20, 62);
    addFlagBox(general, &AppSettings::showResult, "CheckBox5",
               "Show result information &window after finish all tasks", 20, 85);

    auto *label = new QLabel("&Default task list: ", general);
    label->setObjectName("Label1");
    place(label, 20, 108);

    m_defaultListField = new QLineEdit(general);
    m_defaultListField->setObjectName("Edit1");
    // The field keeps its right edge; it starts later when the label's font needs the room.
    const int edit1Left = std::max(scaled(96), label->geometry().right() + 4);
    m_defaultListField->setGeometry(edit1Left, scaled(104), scaled(96 + 191) - edit1Left,
                                    scaled(kEditHeight));
    label->setBuddy(m_defaultListField);

    auto *fileButton = new QPushButton("&File", general);
    fileButton->setObjectName("Button3");
    fileButton->setAutoDefault(false);
    makeBold(fileButton);
    place(fileButton, 293, 102, 32, 25);

    connect(fileButton, &QPushButton::clicked, this, &SettingsDialog::chooseDefaultList);

    buildLogGroup(general);
    buildButtonPanel();
    // The designed states are the defaults.
    showSettings(AppSettings{});
}

// A check box that shows the flag member; its designed state is the flag's default.
QCheckBox *SettingsDialog::addFlagBox(QWidget *page, bool AppSettings::*member, const char *name,
                                      const QString &caption, int x, int y)
{
    auto *box = new QCheckBox(caption, page);
    box->setObjectName(name);
    place(box, x, y);
    m_flagBoxes.emplace_back(box, member);
    return box;
}

// The log's group: keep the log and for how many days, open or delete it, what it holds.
void SettingsDialog::buildLogGroup(QWidget *general)
{
    auto *logGroup = new QGroupBox("Log", general);
    logGroup->setObjectName("GroupBox1");
    place(logGroup, 20, 145, 280, 91);

    QCheckBox *logBox =
        addFlagBox(logGroup, &AppSettings::log, "CheckBox1", "Save &Log of days:", 20, 26);

    m_logDaysField = new QLineEdit(logGroup);
    m_logDaysField->setObjectName("Edit8");
    place(m_logDaysField, 130, 20, 27, kEditHeight);
    // The field starts later when the check box's caption needs the room.
    if (m_logDaysField->x() <= logBox->geometry().right())
        m_logDaysField->move(logBox->geometry().right() + 2, m_logDaysField->y());

    m_logDaysUpDown = new UpDown(logGroup);
    m_logDaysUpDown->setObjectName("UpDown3");
    m_logDaysUpDown->setRange(logDaysKey().minimum, logDaysKey().maximum);
    m_logDaysUpDown->associate(m_logDaysField);
    m_logDaysUpDown->move(std::max(scaled(157), m_logDaysField->geometry().right() + 1),
                          m_logDaysField->y());

    m_summaryButton = new QRadioButton("Save s&ummary info", logGroup);
    m_summaryButton->setObjectName("RadioButton1");
    place(m_summaryButton, 20, 65);
    m_errorsOnlyButton = new QRadioButton("Only save &errors", logGroup);
    m_errorsOnlyButton->setObjectName("RadioButton3");
    place(m_errorsOnlyButton, 156, 65);

    auto speedButton = [this, logGroup](const char *name, const QString &hint, const QIcon &icon,
                                        int x) {
        auto *button = new QToolButton(logGroup);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
        place(button, x, 13, 27, 33);
        return button;
    };
    auto *openLogButton =
        speedButton("SpeedButton5", "Open the log", rowImage(RowImage::File), 195);
    auto *deleteLogButton =
        speedButton("SpeedButton4", "Delete the log", drawnToolbarIcon(ToolbarIcon::Delete), 234);
    // Tab in the order the eye reads the group: the log's row, then the kinds of log.
    setTabOrder(m_logDaysField, openLogButton);
    setTabOrder(openLogButton, deleteLogButton);
    setTabOrder(deleteLogButton, m_summaryButton);
    connect(openLogButton, &QToolButton::clicked, this, &SettingsDialog::openLog);
    connect(deleteLogButton, &QToolButton::clicked, this, &SettingsDialog::deleteLog);
    // The days are checked when the field is left or Enter pressed in it, not at every
    // keystroke (an empty field while typing is no error); Ok checks them again first.
    connect(m_logDaysField, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field for Ok or Cancel: Ok checks the days itself, Cancel drops them.
        const QWidget *next = QApplication::focusWidget();
        if (next != m_okButton && next != m_cancelButton)
            checkLogDays();
    });
    // The text a refused one goes back to: the last whole number in range, typed or set.
    connect(m_logDaysField, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool isNumber = false;
        const int number = text.toInt(&isNumber, 10);
        if (isNumber && number >= logDaysKey().minimum && number <= logDaysKey().maximum)
            m_lastValidDays = text;
    });
}

// Ok and Cancel on their panel below the pages.
void SettingsDialog::buildButtonPanel()
{
    auto *buttonPanel = new QWidget(this);
    buttonPanel->setObjectName("Panel1");
    buttonPanel->setGeometry(0, height() - scaled(kPanel1Height), width(), scaled(kPanel1Height));
    m_okButton = new QPushButton("&Ok", buttonPanel);
    m_okButton->setObjectName("Button1");
    m_okButton->setDefault(true);
    makeBold(m_okButton);
    place(m_okButton, 87, 6, 61, 27);
    m_cancelButton = new QPushButton("&Cancel", buttonPanel);
    QPushButton *cancelButton = m_cancelButton;
    cancelButton->setObjectName("Button2");
    makeBold(cancelButton);
    place(cancelButton, 182, 6, 61, 27);

    connect(m_okButton, &QPushButton::clicked, this, &SettingsDialog::storeAndClose);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::reject);
}

void SettingsDialog::showSettings(const AppSettings &settings)
{
    for (const auto &[box, member] : m_flagBoxes)
        box->setChecked(settings.*member);
    m_logDaysUpDown->setPosition(settings.logDays);
    m_lastValidDays = m_logDaysField->text();
    (settings.logSummary ? m_summaryButton : m_errorsOnlyButton)->setChecked(true);
    m_defaultListField->setText(QString::fromStdString(settings.defaultList));
}

AppSettings SettingsDialog::settingsFromControls() const
{
    AppSettings settings;
    for (const auto &[box, member] : m_flagBoxes)
        settings.*member = box->isChecked();
    settings.logDays = m_logDaysUpDown->position();
    settings.logSummary = m_summaryButton->isChecked();
    settings.defaultList = m_defaultListField->text().toStdString();
    return settings;
}

std::string SettingsDialog::logFilePath() const
{
    return m_ctx.dataFolder + "logs.log";
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_accepted = false;
        placeCentredOn(*this, m_ctx.mainWindow);
        // Every opening starts the same, whatever closed the dialog last time (a button
        // clicked or reached by its key keeps the focus, and a focused button is the one
        // Enter presses): the focus on the first control, Ok the default button.
        if (QWidget *first = firstTabStop())
            first->setFocus(Qt::TabFocusReason);
        m_cancelButton->setDefault(false);
        m_okButton->setDefault(true);
    }
    QDialog::showEvent(event);
}

QWidget *SettingsDialog::firstTabStop() const
{
    for (QWidget *widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
            widget->isVisibleTo(this) && !widget->focusProxy())
            return widget;
    return nullptr;
}

void SettingsDialog::storeAndClose()
{
    if (!checkLogDays())
        return;
    m_defaultListField->setText(trimBlanksAndControls(m_defaultListField->text()));
    m_ctx.liveSettings = settingsFromControls();
    storeLiveSettings(m_ctx);

    // Out of the way first, so the main window repaints before its panels move.
    hide();
    QCoreApplication::processEvents();
    if (m_ctx.mainWindow)
        m_ctx.mainWindow->placeInformationPanel(m_ctx.liveSettings.infoPanel);
    m_accepted = true;
    done(QDialog::Rejected);
}

void SettingsDialog::done(int result)
{
    // The controls show the settings in force again, so every edit is dropped; the list the
    // user loaded stays the one saved at exit.
    if (!m_accepted)
        ApplySettingsToDialog(m_ctx, *this, CurrentListFile::Keep);
    QDialog::done(result);
}

void SettingsDialog::chooseDefaultList()
{
    // The main window's task-list open dialog, which then stays where it opened: the folder
    // of the list already in the field, else the data folder.
    const QFileInfo current(trimBlanksAndControls(m_defaultListField->text()));
    const QString dataFolder = !current.fileName().isEmpty() && current.absoluteDir().exists()
                                   ? QDir::toNativeSeparators(current.absolutePath())
                                   : QString::fromStdString(m_ctx.dataFolder);
    std::optional<QString> chosen;
    if (m_ctx.mainWindow) {
        chosen = m_ctx.mainWindow->chooseTaskListFrom(dataFolder);
    } else {
        Dialogs::FileDialogOptions standalone;
        standalone.filter = kTaskListFilter;
        standalone.initialFolder = dataFolder;
        chosen = m_ctx.dialogs.openFile(standalone);
    }
    if (chosen)
        m_defaultListField->setText(*chosen);
}

void SettingsDialog::openLog()
{
    const std::string log = logFilePath();
    if (!m_ctx.platform.fileExists(log)) {
        m_ctx.dialogs.information("No log file found.");
        return;
    }
    m_ctx.dialogs.openPathOrTell(QString::fromStdString(log));
}

void SettingsDialog::deleteLog()
{
    const Dialogs::Answer answer =
        m_ctx.dialogs.message("Delete Confirmation", "Do you want to delete the log?",
                              Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    if (answer != Dialogs::Answer::Yes)
        return;
    const std::string log = logFilePath();
    if (!m_ctx.platform.fileExists(log)) {
        m_ctx.dialogs.information("No log file found.");
        return;
    }
    if (m_ctx.platform.deleteFile(log))
        m_ctx.dialogs.information("Log file was deleted.");
}

bool SettingsDialog::checkLogDays()
{
    const QString text = m_logDaysField->text();
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    const auto correct = [this](const QString &replacement) {
        m_logDaysField->setText(replacement); // also empties the field's undo history
        m_lastValidDays = m_logDaysField->text();
    };

    if (!isNumber) {
        m_ctx.dialogs.message("Error", "Please input a number!", Dialogs::Icon::Warning,
                              Dialogs::Buttons::Ok);
        correct(m_lastValidDays);
        m_logDaysField->setFocus();
        return false;
    }
    const SettingKey &range = logDaysKey();
    if (number > range.maximum) {
        correct(QString::number(range.maximum));
        m_ctx.dialogs.message("Error", "The maximum is " + QString::number(range.maximum) + "!",
                              Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        m_logDaysField->setFocus();
        return false;
    }
    if (number < range.minimum) {
        correct(QString::number(range.minimum));
        return true;
    }
    m_lastValidDays = text;
    return true;
}

} // namespace tarnwick
