#pragma once

// The settings dialog: its controls are the live settings that the rest of the program reads;
// OK stores them, Cancel and the close box bring the stored values back.

#include "host.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace tarnwick {

struct AppContext;
struct AppSettings;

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

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm5(AppContext &ctx, QWidget *parent = nullptr);

    // --- Controls, by their designed names ---
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QCheckBox *CheckBox4 = nullptr; // "Display information panel"
    QCheckBox *CheckBox2 = nullptr; // "Delete to Recycle Bin when delete file"
    QCheckBox *CheckBox3 = nullptr; // "Save task list automatically when exit program"
    QCheckBox *CheckBox5 = nullptr; // "Show result information window after finish all tasks"
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;     // default task list
    QPushButton *Button3 = nullptr; // "File"
    QGroupBox *GroupBox1 = nullptr; // "Log"
    QCheckBox *CheckBox1 = nullptr; // "Save Log of days:"
    QLineEdit *Edit8 = nullptr;     // days of log, as typed
    UpDown *UpDown3 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "Save summary info"
    QRadioButton *RadioButton3 = nullptr; // "Only save errors"
    QToolButton *SpeedButton5 = nullptr;  // open the log
    QToolButton *SpeedButton4 = nullptr;  // delete the log
    QWidget *Panel1 = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    // --- The live settings, read by the rest of the program at the moment of use ---
    LiveSettings liveSettings() const;
    bool saveListAtExit() const;
    bool infoPanelVisible() const;
    QString defaultListField() const;

    // Shows what the store holds: defaultList in the default list field, and each stored
    // setting in its control; a setting the store does not hold leaves its control alone.
    void showStoredSettings(const AppSettings &stored, const QString &defaultList);

    // Set by OK as its last step, cleared whenever the dialog is shown.
    bool accepted() const { return m_accepted; }

    // --- Handlers ---
    void FormShow();
    void Button1Click();
    void Button2Click();
    void FormClose();
    void Button3Click();
    void SpeedButton5Click();
    void SpeedButton4Click();
    void Edit8Change();

    // Every way of closing ends here; FormClose runs first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    std::string logFilePath() const;

    AppContext &m_ctx;
    bool m_accepted = false;
    // Edit8's last text that was a number in range: an edit that is not a number returns to it.
    QString m_edit8Valid;
    // Set while Edit8Change changes the field itself, so that change is only recorded.
    bool m_edit8Correcting = false;
};

} // namespace tarnwick
