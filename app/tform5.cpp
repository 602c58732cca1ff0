/*
 * Builds the settings dialog in code and keeps its controls, the settings store and the main
 * window in step. OK writes the control values to the store and marks the dialog accepted; closing
 * runs through done(), where FormClose reloads the stored values unless that mark is set. The
 * number of log days lives in the text of one edit field: the stepping control reads and rewrites
 * that text, and a change handler corrects it while the user types. The remaining handlers pick a
 * task list file and open or delete the log.
 */
#include "tform5.h"

#include "appcontext.h"
#include "appsettings.h"
#include "dialogs.h"
#include "fixeddialog.h"
#include "images.h"
#include "platform.h"
#include "settingsapply.h"
#include "settingsstore.h"
#include "tform1.h"

#include <QCheckBox>
#include <QCoreApplication>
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

namespace tarnwick {

namespace {

constexpr int kClientWidth = 338;
constexpr int kClientHeight = 317;
// The tab control gets the height left above this bar: 317 - 36 = 281 pixels.
constexpr int kPanel1Height = 36;
constexpr int kEditHeight = 21;

// Places a control at its designed spot; a size left at -1 is the control's natural one.
void place(QWidget *widget, int x, int y, int width = -1, int height = -1)
{
    const QSize hint = widget->sizeHint();
    widget->setGeometry(x, y, width < 0 ? hint.width() : width,
                        height < 0 ? hint.height() : height);
}

void makeBold(QWidget *widget)
{
    // Works on a copy of the widget's font, so family and size stay as they are and only the
    // weight changes.
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Removes blanks and control characters from both ends.
QString trimBlanksAndControls(const QString &text)
{
    // The loops stop when first meets last, so a text of blanks alone gives an empty string. The
    // test takes codes 0 to 32; blanks inside the text stay, as does a no-break space (code 160)
    // at an end.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

// The on/off settings are stored as the texts "1" and "0".
const char *flag(bool on)
{
    return on ? "1" : "0";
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
        // Holding an arrow down repeats its clicked signal and so keeps stepping; without focus of
        // their own, the arrows leave the cursor in the edit field.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::associate(QLineEdit *edit)
{
    // The former field must lose the filter, or its Up and Down keys would go on stepping the new
    // one.
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    if (!m_edit)
        return;
    m_edit->installEventFilter(this);
    // Taken once, so the field must already be in its place. right() is the last pixel inside the
    // field: at x 130 with width 27 it is 156, and the arrows start at 157.
    setGeometry(m_edit->geometry().right() + 1, m_edit->y(), 16, m_edit->height());
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Only the remembered position is pulled into the new range; the field's text is left alone
    // and is clamped when position() reads it.
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

int UpDown::position() const
{
    if (!m_edit)
        return m_position;
    // With a range of 0 to 100, "150" reads as 100, while an empty text, "abc" or a number too
    // large for an int falls back to the last position set.
    bool ok = false;
    const int number = m_edit->text().toInt(&ok, 10);
    return ok ? std::clamp(number, m_minimum, m_maximum) : m_position;
}

void UpDown::setPosition(int position)
{
    // Remembered before the text is written, because setText emits textChanged when the text
    // differs, and its listeners run before this method returns.
    m_position = std::clamp(position, m_minimum, m_maximum);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
}

void UpDown::stepBy(int steps)
{
    // The keys reach this method through the edit field's event filter, so disabling this widget
    // would not stop them without the check.
    if (!isEnabled())
        return;
    // The clamp in setPosition ends the stepping at the limits: with a maximum of 100, a step up
    // from 100 asks for 101 and gets 100 again.
    setPosition(position() + steps);
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            // Swallows the key, so the edit field does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    // The lower arrow takes the odd pixel: a height of 21 gives 10 above and 11 below.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

// ---------------------------------------------------------------------------------------------

TForm5::TForm5(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setUpFixedDialog(*this, "Form5", "Settings", 10, QSize(kClientWidth, kClientHeight));
    buildControls();
}

void TForm5::buildControls()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(0, 0, kClientWidth, kClientHeight - kPanel1Height);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "General");

    auto checkBox = [this](const char *name, const QString &caption, int x, int y) {
        auto *box = new QCheckBox(caption, TabSheet1);
        box->setObjectName(name);
        // Checked is the value in force until a stored one replaces it, since showStoredSettings
        // skips what the store does not hold.
        box->setChecked(true);
        place(box, x, y);
        return box;
    };
    CheckBox4 = checkBox("CheckBox4", "Display information panel", 20, 13);
    CheckBox2 = checkBox("CheckBox2", "Delete to Recycle Bin when delete file", 20, 39);
    CheckBox3 = checkBox("CheckBox3", "Save task list automatically when exit program", 20, 62);
    CheckBox5 =
        checkBox("CheckBox5", "Show result information window after finish all tasks", 20, 85);

    Label1 = new QLabel("Default task list: ", TabSheet1);
    Label1->setObjectName("Label1");
    place(Label1, 20, 108);

    Edit1 = new QLineEdit(TabSheet1);
    Edit1->setObjectName("Edit1");
    // The field keeps its right edge; it starts later when the label's font needs the room.
    const int edit1Left = std::max(96, Label1->geometry().right() + 4);
    // A label ending at x 99 moves the field to 103 with width 287 - 103 = 184; a label ending at
    // 92 or less leaves it at 96 with width 191. Both end at 287.
    place(Edit1, edit1Left, 104, 96 + 191 - edit1Left, kEditHeight);
    Label1->setBuddy(Edit1);

    Button3 = new QPushButton("File", TabSheet1);
    Button3->setObjectName("Button3");
    // Otherwise this button would become the default one on taking the focus, and Enter would open
    // the file dialog instead of pressing OK.
    Button3->setAutoDefault(false);
    makeBold(Button3);
    place(Button3, 293, 102, 32, 25);

    GroupBox1 = new QGroupBox("Log", TabSheet1);
    GroupBox1->setObjectName("GroupBox1");
    place(GroupBox1, 20, 145, 280, 91);

    CheckBox1 = new QCheckBox("Save Log of days:", GroupBox1);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    // The cap of 108 ends the box at x 128, just short of the edit field at 130, even where the
    // font would make it wider.
    place(CheckBox1, 20, 26, std::min(CheckBox1->sizeHint().width(), 108));

    Edit8 = new QLineEdit("30", GroupBox1);
    Edit8->setObjectName("Edit8");
    place(Edit8, 130, 20, 27, kEditHeight);
    m_edit8Valid = Edit8->text();

    UpDown3 = new UpDown(GroupBox1);
    UpDown3->setObjectName("UpDown3");
    UpDown3->setRange(0, kMaxLogDays);
    // No field is attached yet, so this sets only the remembered position, the fallback for a text
    // that is no number; Edit8 already shows the same 30.
    UpDown3->setPosition(30);
    UpDown3->associate(Edit8);
    UpDown3->move(157, 20);

    // Both radio buttons have GroupBox1 as their parent, which makes them exclusive: checking one
    // clears the other, so reading RadioButton1 alone is enough to know the choice.
    RadioButton1 = new QRadioButton("Save summary info", GroupBox1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    place(RadioButton1, 20, 65);
    RadioButton3 = new QRadioButton("Only save errors", GroupBox1);
    RadioButton3->setObjectName("RadioButton3");
    place(RadioButton3, 156, 65);

    auto speedButton = [this](const char *name, const QString &hint, const QIcon &icon, int x) {
        auto *button = new QToolButton(GroupBox1);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
        place(button, x, 13, 27, 33);
        return button;
    };
    SpeedButton5 = speedButton("SpeedButton5", "Open the log", rowImage(RowImage::File), 195);
    SpeedButton4 =
        speedButton("SpeedButton4", "Delete the log", drawnToolbarIcon(ToolbarIcon::Delete), 234);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, kClientHeight - kPanel1Height, kClientWidth, kPanel1Height);
    Button1 = new QPushButton("Ok", Panel1);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    makeBold(Button1);
    place(Button1, 87, 6, 61, 27);
    Button2 = new QPushButton("Cancel", Panel1);
    Button2->setObjectName("Button2");
    makeBold(Button2);
    place(Button2, 182, 6, 61, 27);

    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm5::SpeedButton5Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm5::SpeedButton4Click);
    // Connected once the field and m_edit8Valid have their first values, so building the dialog
    // does not run the handler.
    connect(Edit8, &QLineEdit::textChanged, this, &TForm5::Edit8Change);
}

LiveSettings TForm5::liveSettings() const
{
    LiveSettings settings;
    settings.deleteToBin = CheckBox2->isChecked();
    settings.log = CheckBox1->isChecked();
    // Goes through the stepping control rather than the raw text, so the caller gets a number
    // within the range even while the field holds something half typed.
    settings.logDays = UpDown3->position();
    settings.logSummary = RadioButton1->isChecked();
    settings.showResult = CheckBox5->isChecked();
    return settings;
}

bool TForm5::saveListAtExit() const
{
    return CheckBox3->isChecked();
}

bool TForm5::infoPanelVisible() const
{
    return CheckBox4->isChecked();
}

QString TForm5::defaultListField() const
{
    return Edit1->text();
}

void TForm5::showStoredSettings(const AppSettings &stored, const QString &defaultList)
{
    Edit1->setText(defaultList);
    if (stored.log)
        CheckBox1->setChecked(*stored.log);
    // setPosition clamps before it writes, so a stored number outside the range reaches
    // Edit8Change as a valid one and raises no message.
    if (stored.logDays)
        UpDown3->setPosition(*stored.logDays);
    // Checks the button that should be on, because Qt ignores setChecked(false) on the checked
    // button of an exclusive pair.
    if (stored.logSummary)
        (*stored.logSummary ? RadioButton1 : RadioButton3)->setChecked(true);
    if (stored.infoPanel)
        CheckBox4->setChecked(*stored.infoPanel);
    if (stored.deleteToBin)
        CheckBox2->setChecked(*stored.deleteToBin);
    if (stored.saveListAtExit)
        CheckBox3->setChecked(*stored.saveListAtExit);
    if (stored.showResult)
        CheckBox5->setChecked(*stored.showResult);
}

std::string TForm5::logFilePath() const
{
    // The parts are joined as they stand, so dataFolder is relied on to end with a separator.
    return m_ctx.dataFolder + "logs.log";
}

void TForm5::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and must not reset the state of a dialog that is already open.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TForm5::FormShow()
{
    m_accepted = false;
}

void TForm5::Button1Click()
{
    // The trimmed text goes back into the field, so defaultListField() returns the same text that
    // is stored.
    Edit1->setText(trimBlanksAndControls(Edit1->text()));
    // With an empty field the full path of Tasks.tsk in the data folder is stored, while the field
    // itself stays empty.
    const std::string defaultList =
        Edit1->text().isEmpty() ? m_ctx.dataFolder + "Tasks.tsk" : Edit1->text().toStdString();

    writeSetting(m_ctx, "Defaultlist", defaultList);
    writeSetting(m_ctx, "log", flag(CheckBox1->isChecked()));
    writeSetting(m_ctx, "logdays", std::to_string(UpDown3->position()));
    // "1" stands for the summary and "0" for errors only.
    writeSetting(m_ctx, "logtype", flag(RadioButton1->isChecked()));
    writeSetting(m_ctx, "infopanel", flag(CheckBox4->isChecked()));
    writeSetting(m_ctx, "deletetobin", flag(CheckBox2->isChecked()));
    writeSetting(m_ctx, "savelist", flag(CheckBox3->isChecked()));
    writeSetting(m_ctx, "showresult", flag(CheckBox5->isChecked()));

    // Out of the way first, so the main window repaints before its panels move.
    hide();
    QCoreApplication::processEvents();
    if (m_ctx.form1)
        m_ctx.form1->placeInformationPanel(CheckBox4->isChecked());
    // Must come before done(), which calls FormClose at once; with the mark still false, the
    // dialog would be reloaded from the store.
    m_accepted = true;
    // The result is Rejected after OK too, so callers have to ask accepted() and not the dialog's
    // result.
    done(QDialog::Rejected);
}

void TForm5::Button2Click()
{
    // reject() leads to done(), and as FormShow cleared m_accepted, FormClose there brings the
    // stored values back.
    reject();
}

void TForm5::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm5::FormClose()
{
    // Only the controls go back to the stored values; the list the user loaded stays the
    // one saved at exit.
    if (!m_accepted)
        ApplySettingsToDialog(m_ctx, *this, CurrentListFile::Keep);
}

void TForm5::Button3Click()
{
    // The main window's open dialog, which then stays in the data folder.
    Dialogs::FileDialogOptions standalone;
    standalone.filter = kTaskListFilter;
    // Bound by reference, so the folder set next also stays in the main window's options. Without
    // a main window, the local options with the task list filter serve for this one call.
    Dialogs::FileDialogOptions &options = m_ctx.form1 ? m_ctx.form1->OpenDialog1 : standalone;
    options.initialFolder = QString::fromStdString(m_ctx.dataFolder);
    const std::optional<QString> chosen = m_ctx.dialogs.openFile(options);
    // No value means no file was chosen; the field then keeps its text.
    if (chosen)
        Edit1->setText(*chosen);
}

void TForm5::SpeedButton5Click()
{
    const std::string log = logFilePath();
    if (!m_ctx.platform.fileExists(log)) {
        m_ctx.dialogs.information("No log file found.");
        return;
    }
    m_ctx.dialogs.openPath(QString::fromStdString(log));
}

void TForm5::SpeedButton4Click()
{
    const Dialogs::Answer answer =
        m_ctx.dialogs.message("Delete Confirmation", "Do you want to delete the log?",
                              Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    if (answer != Dialogs::Answer::Yes)
        return;
    // Looked up only after the question is answered, so the check reflects the file as it is then,
    // not as it was when the question opened.
    const std::string log = logFilePath();
    if (!m_ctx.platform.fileExists(log)) {
        m_ctx.dialogs.information("No log file found.");
        return;
    }
    if (m_ctx.platform.deleteFile(log))
        m_ctx.dialogs.information("Log file was deleted.");
}

// Runs on each change of the text, by typing, stepping or code. A text in range becomes the new
// m_edit8Valid; another is replaced, by that last valid text or by the nearer limit.
void TForm5::Edit8Change()
{
    const QString text = Edit8->text();
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    // This is the nested call made by the setText in correct(); returning here keeps a correction
    // from being checked, and reported, a second time.
    if (m_edit8Correcting) {
        if (isNumber && number >= 0 && number <= kMaxLogDays)
            m_edit8Valid = text;
        return;
    }

    // setText calls Edit8Change before it returns, so the flag must be up around it. It emits
    // nothing when the text is unchanged, which is why the valid text is recorded again at the
    // end.
    auto correct = [this](const QString &replacement) {
        m_edit8Correcting = true;
        Edit8->setText(replacement); // also empties the field's undo history
        m_edit8Correcting = false;
        m_edit8Valid = Edit8->text();
    };

    // Also reached by an empty field and by a number too large for an int. After "12", typing "x"
    // gives "12x": the message appears, then "12" returns.
    if (!isNumber) {
        m_ctx.dialogs.message("Error", "Please input a number!", Dialogs::Icon::Warning,
                              Dialogs::Buttons::Ok);
        correct(m_edit8Valid);
        Edit8->setFocus();
        return;
    }
    if (number > kMaxLogDays) {
        // Corrected before the message opens, so the field already shows the maximum behind it.
        correct(QString::number(kMaxLogDays));
        m_ctx.dialogs.message("Error", "The maximum is 100!", Dialogs::Icon::Warning,
                              Dialogs::Buttons::Ok);
        return;
    }
    // A lone "-" already counts as no number, so a negative value comes from pasting or from
    // putting "-" before digits. It becomes 0 without a message.
    if (number < 0) {
        correct("0");
        return;
    }
    m_edit8Valid = text;
}

} // namespace tarnwick
