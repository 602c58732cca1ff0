#pragma once

// The compare window: sets one task's source beside its target in a table of six rows and,
// on request, lists one side's different files, from which a file can be opened or shown in
// the file manager. It is created once, hidden, and shown modeless by the main window's
// Compare command; its comparison object lives as long as the window.
//
// Comparisons never nest. A comparison asked for (by Compare or Refresh) while one is running
// stops the running one and starts once that one has ended, from the task the labels hold
// then; several such asks give one comparison.

#include "dialogs.h"
#include "foldercomparison.h"

#include <QDialog>
#include <deque>
#include <functional>

class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace tarnwick {

class Platform;
struct TaskEntry;

class CompareWindow : public QDialog, private ComparisonHost
{
    Q_OBJECT
public:
    // Whether file attributes take part in the identical test; asked afresh at each test.
    using AttributeSwitch = std::function<bool()>;

    CompareWindow(Platform &platform, Dialogs &dialogs, AttributeSwitch attributesTakePart,
                  QWidget *parent = nullptr);
    ~CompareWindow() override;

    // The main window's Compare command: shows the task's name, source and target in the
    // labels, shows the window in front, and compares the task 100 ms later.
    void compareTask(const TaskEntry &task);

    bool isComparing() const { return m_comparison.isRunning(); }
    // How long View fills the file list before it lets pending messages run; 0: after
    // every row.
    void setListingSlice(int milliseconds) { m_listingSliceMs = milliseconds; }

signals:
    // Around each comparison; stopped: the Stop command (or a newer ask) cut it short.
    void comparisonStarted();
    void comparisonFinished(bool stopped);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // ComparisonHost
    void progressStep() override;
    void resetProgress() override;
    void pumpMessages() override;
    bool attributesTakePart() override;
    void sourcePublished(const CompareSideResult &result, bool differencesShown) override;
    void targetPublished(const CompareSideResult &result, bool differencesShown) override;

    void buildTaskPanel();
    void buildResultTable();
    void buildFileList();
    void buildButtonPanel();
    // Places the panels as the designed alignment does (top, bottom, fill).
    void layOutPanels();
    // Header and the six rows, no more.
    int resultTableHeight() const;
    // The side columns at their designed width, narrower where the window is.
    void fitResultColumns();
    // The window's minimum: the table's six rows, the View buttons, two rows of the file
    // list and the command buttons apart from one another.
    QSize smallestUsefulSize() const;
    // Puts both View buttons on the "Different Files" row.
    void placeViewButtons();
    // Keeps Stop in the middle and Close at the right of the button panel.
    void placeSpeedButtons();
    void showSideTexts(int column, const CompareSideResult &result);
    void clearFileList();
    // Fills the file list from entries, letting messages run after each row; ends early
    // when the list is emptied meanwhile (a new comparison or another View).
    void showDifferences(const std::deque<DifferentFileEntry> &entries);
    // The caption of the first selected row of the file list; empty when none is selected.
    QString selectedPath() const;

    // Handlers.
    void runDueComparison(); // Timer1
    void refresh();          // SpeedButton2
    void stop();             // SpeedButton6
    void viewSourceDifferences();
    void viewTargetDifferences();
    void updatePopupItems(); // PopupMenu1 about to show
    // Places the task's name, source and target beside their captions.
    void placeTaskValues();
    void openSelectedFile();
    void openSelectedFolder();

    Platform &m_platform;
    Dialogs &m_dialogs;
    AttributeSwitch m_attributesTakePart;
    FolderComparison m_comparison;
    bool m_comparisonDue = false; // asked for while another was running
    unsigned m_fileListGeneration = 0;
    int m_listingSliceMs = 20;

    QWidget *m_taskPanel = nullptr;       // Panel2
    QLabel *m_taskNameCaption = nullptr;  // Label1
    QLabel *m_taskName = nullptr;         // Label4
    QLabel *m_sourceCaption = nullptr;    // Label2
    QLabel *m_source = nullptr;           // Label5
    QLabel *m_targetCaption = nullptr;    // Label3
    QLabel *m_target = nullptr;           // Label6
    QTreeWidget *m_resultTable = nullptr; // ListView1
    QPushButton *m_viewSource = nullptr;  // Button1
    QPushButton *m_viewTarget = nullptr;  // Button2
    QTreeWidget *m_fileList = nullptr;    // ListView2
    QMenu *m_filePopup = nullptr;         // PopupMenu1
    QAction *m_openFile = nullptr;        // Openfile1
    QAction *m_openFolder = nullptr;      // OpenFolder1
    QWidget *m_buttonPanel = nullptr;     // Panel1
    QToolButton *m_refresh = nullptr;     // SpeedButton2
    QToolButton *m_stop = nullptr;        // SpeedButton6
    QToolButton *m_close = nullptr;       // SpeedButton1
    QProgressBar *m_progress = nullptr;   // ProgressBar1
    QTimer *m_timer = nullptr;            // Timer1
};

} // namespace tarnwick
