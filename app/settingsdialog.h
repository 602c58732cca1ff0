#pragma once

// The settings dialog: shows the settings in force (AppContext::liveSettings) in its controls;
// OK makes the controls' states the settings in force and stores them, Cancel and the close
// box show the settings in force again.

#include "appsettings.h"

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace tarnwick {

struct AppContext;

// An up-down control attached to an edit field: its arrows (and the Up and Down keys in the
// field) step the number in the field within a range. The position is the field's number, so
// the field stays the one place that holds the value.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    // The field whose text shows the position; the up-down places itself to its right.
    void associate(QLineEdit *edit);
    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The field's number; the last position set when the field holds no number.
    int position() const;
    // Sets the field's text to position, kept within the range.
    void setPosition(int position);
    // One step up (+1) or down (-1) from the current position.
    void stepBy(int steps);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(AppContext &ctx, QWidget *parent = nullptr);

    // Shows settings in the controls.
    void showSettings(const AppSettings &settings);

    // Set by OK as its last step, cleared whenever the dialog is shown.
    bool accepted() const { return m_accepted; }

    // Every way of closing ends here; without OK the controls go back to the stored values.
    void done(int result) override;

public slots:
    // OK: the controls become the settings in force, stored with one save of the file; then
    // the information panel is placed and the dialog closes.
    void storeAndClose();
    // Lets the user pick the default task list (in the data folder).
    void chooseDefaultList();
    void openLog();
    void deleteLog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildLogGroup(QWidget *general);
    void buildButtonPanel();
    QCheckBox *addFlagBox(QWidget *page, bool AppSettings::*member, const char *name,
                          const QString &caption, int x, int y);
    // The settings as the controls show them.
    AppSettings settingsFromControls() const;
    // A designed length grown with the font (see setUpFixedDialog).
    int scaled(int designed) const;
    // Places a control at its designed spot; a size left at -1 is the control's natural one.
    void place(QWidget *widget, int x, int y, int width = -1, int height = -1) const;
    // Keeps the days field a whole number from 0 to 100 while it is typed in.
    // Checks the days field: a text that is no number gives a message and the last good
    // text back, a number above 100 becomes 100 with a message (false for both, the field
    // has the focus then), one below 0 becomes 0 silently.
    bool checkLogDays();
    std::string logFilePath() const;
    // The control Tab reaches first: the one that has the focus when the dialog opens.
    QWidget *firstTabStop() const;

    AppContext &m_ctx;
    // Each check box with the flag it shows.
    std::vector<std::pair<QCheckBox *, bool AppSettings::*>> m_flagBoxes;
    QLineEdit *m_defaultListField = nullptr;
    QLineEdit *m_logDaysField = nullptr; // days of log, as typed
    UpDown *m_logDaysUpDown = nullptr;
    QRadioButton *m_summaryButton = nullptr;    // "Save summary info"
    QRadioButton *m_errorsOnlyButton = nullptr; // "Only save errors"
    bool m_accepted = false;
    double m_scale = 1.0; // designed places and sizes grown to fit the application's font
    // The days field's last text that was a number in range: an edit that is not a number
    // returns to it.
    QString m_lastValidDays;
    QPushButton *m_okButton = nullptr;     // Button1
    QPushButton *m_cancelButton = nullptr; // Button2
};

} // namespace tarnwick
