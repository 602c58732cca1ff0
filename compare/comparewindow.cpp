#include "comparewindow.h"

#include "griddelegate.h"
#include "images.h"
#include "platform.h"
#include "taskentry.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 702;
constexpr int kClientHeight = 531;
constexpr int kTaskPanelHeight = 66;
constexpr int kViewStripHeight = 24; // the View buttons below the table, with a margin
constexpr int kViewButtonHeight = 20;
constexpr int kCaptionColumnWidth = 133;
constexpr int kSideColumnWidth = 266; // each side's column where the window has the room
// Where each View button stands from the left of its side's column.
constexpr int kViewSourceOffset = 49;
constexpr int kViewTargetOffset = 50;
constexpr int kViewButtonWidth = 46;
constexpr int kFileListMinRows = 2;
constexpr int kSpeedButtonGap = 8;
constexpr int kCloseFromRight = 210; // Close's left edge from the panel's right
constexpr int kButtonPanelHeight = 46;
constexpr int kProgressHeight = 17;
constexpr int kProgressMaximum = 5000;
constexpr int kDifferentFilesRow = 5;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The system's small icon of a path, or the plain file icon when the system has none.
QIcon smallIconOf(const QString &path)
{
    static const QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(path));
    return icon.isNull() ? provider.icon(QAbstractFileIconProvider::File) : icon;
}

// A row of the file list. Its icon is looked up the first time the view asks for it, so a
// long list costs only the look-ups of the rows that are shown.
class DifferentFileItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QVariant data(int column, int role) const override
    {
        if (column != 0 || role != Qt::DecorationRole)
            return QTreeWidgetItem::data(column, role);
        if (m_icon.isNull())
            m_icon = smallIconOf(text(0));
        return m_icon;
    }

private:
    mutable QIcon m_icon;
};

// The wait cursor for as long as the object lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The property of a task value label that holds its whole text (the label may show it cut).
constexpr char kWholeText[] = "wholeText";

QLabel *makeLabel(const char *objectName, const QString &text, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // paths are shown as they are, never as markup
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A report-style list: grid look, whole rows, several rows selectable, read-only, headers
// that do not sort.
QTreeWidget *makeReportList(const char *objectName, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionsMovable(false);
    list->setItemDelegate(new GridDelegate(list));
    return list;
}

QToolButton *makeSpeedButton(const char *objectName, const QString &caption, const QString &hint,
                             const QIcon &icon, QWidget *parent, QRect geometry)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // The designed place, wide enough for the caption in the font in use.
    geometry.setWidth(std::max(geometry.width(), button->sizeHint().width()));
    button->setGeometry(geometry);
    return button;
}

QPushButton *makeViewButton(const char *objectName, QWidget *parent, int x, int y)
{
    auto *button = new QPushButton("View", parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setGeometry(x, y, kViewButtonWidth, kViewButtonHeight);
    button->hide();
    return button;
}

} // namespace

CompareWindow::CompareWindow(Platform &platform, Dialogs &dialogs,
                             AttributeSwitch attributesTakePart, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_dialogs(dialogs),
      m_attributesTakePart(std::move(attributesTakePart)), m_comparison(platform, *this)
{
    setObjectName("TForm6");
    setWindowTitle("Compare source with target");
    setWindowIcon(toolbarIcon(ToolbarIcon::Compare));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(false);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    resize(kClientWidth, kClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildTaskPanel();
    buildResultTable();
    buildFileList();
    buildButtonPanel();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setRange(0, kProgressMaximum);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CompareWindow::runDueComparison);

    setMinimumSize(smallestUsefulSize());
    layOutPanels();
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::buildTaskPanel()
{
    m_taskPanel = new QWidget(this);
    m_taskPanel->setObjectName("Panel2");
    m_taskNameCaption = makeLabel("Label1", "Task Name:", m_taskPanel, 20, 7);
    m_taskName = makeLabel("Label4", QString(), m_taskPanel, 85, 7);
    m_sourceCaption = makeLabel("Label2", "Source:", m_taskPanel, 20, 26);
    m_source = makeLabel("Label5", QString(), m_taskPanel, 59, 26);
    m_targetCaption = makeLabel("Label3", "Target:", m_taskPanel, 20, 46);
    m_target = makeLabel("Label6", QString(), m_taskPanel, 59, 46);
}

void CompareWindow::buildResultTable()
{
    m_resultTable = makeReportList("ListView1", this);
    QFont tableFont = m_resultTable->font();
    tableFont.setPixelSize(13);
    m_resultTable->setFont(tableFont);
    m_resultTable->setHeaderLabels({"Compare", "Source", "Target"});
    m_resultTable->header()->setStretchLastSection(false);
    m_resultTable->setColumnWidth(0, kCaptionColumnWidth);
    m_resultTable->setColumnWidth(1, kSideColumnWidth);
    m_resultTable->setColumnWidth(2, kSideColumnWidth - 1);
    for (const char *caption : kCompareRowCaptions)
        new QTreeWidgetItem(m_resultTable, {caption, "0", "0"});
    // Every row shows: no scroll bar takes the room of one.
    m_resultTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_viewSource = makeViewButton("Button1", this, 0, 0);
    m_viewTarget = makeViewButton("Button2", this, 0, 0);
    connect(m_viewSource, &QPushButton::clicked, this, &CompareWindow::viewSourceDifferences);
    connect(m_viewTarget, &QPushButton::clicked, this, &CompareWindow::viewTargetDifferences);
}

void CompareWindow::buildFileList()
{
    m_fileList = makeReportList("ListView2", this);
    m_fileList->setHeaderLabels({"Filename", "Last Write Time", "Size"});
    QHeaderView *header = m_fileList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, 116);
    header->resizeSection(2, 75);
    m_fileList->setIconSize(QSize(16, 16));

    m_filePopup = new QMenu(m_fileList);
    m_filePopup->setObjectName("PopupMenu1");
    m_openFile = m_filePopup->addAction("&Open file");
    m_openFile->setObjectName("Openfile1");
    m_openFolder = m_filePopup->addAction("Open &Folder");
    m_openFolder->setObjectName("OpenFolder1");
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fileList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_filePopup->popup(m_fileList->viewport()->mapToGlobal(at));
    });
    connect(m_filePopup, &QMenu::aboutToShow, this, &CompareWindow::updatePopupItems);
    connect(m_openFile, &QAction::triggered, this, &CompareWindow::openSelectedFile);
    connect(m_openFolder, &QAction::triggered, this, &CompareWindow::openSelectedFolder);
}

void CompareWindow::buildButtonPanel()
{
    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName("Panel1");
    m_refresh =
        makeSpeedButton("SpeedButton2", "Refresh", "refresh information of folders",
                        toolbarIcon(ToolbarIcon::Compare), m_buttonPanel, QRect(130, 1, 46, 45));
    m_stop = makeSpeedButton("SpeedButton6", "Stop", "Pause", toolbarIcon(ToolbarIcon::Stop),
                             m_buttonPanel, QRect(254, 0, 41, 45));
    m_close = makeSpeedButton("SpeedButton1", "Close", "Close", toolbarIcon(ToolbarIcon::Exit),
                              m_buttonPanel, QRect(413, 0, 46, 45));
    connect(m_refresh, &QToolButton::clicked, this, &CompareWindow::refresh);
    connect(m_stop, &QToolButton::clicked, this, &CompareWindow::stop);
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
}

int CompareWindow::resultTableHeight() const
{
    const int rows = static_cast<int>(kCompareRowCaptions.size());
    return m_resultTable->header()->sizeHint().height() + rows * m_resultTable->sizeHintForRow(0) +
           2 * m_resultTable->frameWidth();
}

void CompareWindow::layOutPanels()
{
    const int w = width();
    const int h = height();
    m_taskPanel->setGeometry(0, 0, w, kTaskPanelHeight);
    m_resultTable->setGeometry(0, kTaskPanelHeight, w, resultTableHeight());
    fitResultColumns();
    const int listTop = m_resultTable->geometry().bottom() + 1 + kViewStripHeight;
    const int progressTop = std::max(listTop, h - kProgressHeight);
    const int panelTop = std::max(listTop, progressTop - kButtonPanelHeight);
    m_progress->setGeometry(0, progressTop, w, kProgressHeight);
    m_buttonPanel->setGeometry(0, panelTop, w, kButtonPanelHeight);
    m_fileList->setGeometry(0, listTop, w, panelTop - listTop);
    placeTaskValues();
    placeViewButtons();
}

void CompareWindow::fitResultColumns()
{
    // The sides share what the captions leave when the window is narrower than designed.
    const int room = m_resultTable->viewport()->width() - kCaptionColumnWidth;
    const int side = std::clamp(room / 2, kViewTargetOffset + kViewButtonWidth, kSideColumnWidth);
    m_resultTable->setColumnWidth(1, side);
    m_resultTable->setColumnWidth(2, std::min(side, kSideColumnWidth - 1));
}

QSize CompareWindow::smallestUsefulSize() const
{
    // The command buttons apart from one another where placeSpeedButtons puts them (Stop in
    // the middle, Close a fixed way from the right), the View buttons in their columns.
    const int stopLeft = m_stop->width() / 2;
    const int byStop = 2 * (m_refresh->geometry().right() + kSpeedButtonGap + stopLeft);
    const int byClose = 2 * (m_stop->width() - stopLeft + kSpeedButtonGap + kCloseFromRight);
    const int byColumns = kCaptionColumnWidth + 2 * (kViewTargetOffset + kViewButtonWidth) +
                          2 * m_resultTable->frameWidth();
    const int fileListHeight = m_fileList->header()->sizeHint().height() +
                               kFileListMinRows * m_fileList->fontMetrics().height() +
                               2 * m_fileList->frameWidth();
    return {std::max({byStop, byClose, byColumns}), kTaskPanelHeight + resultTableHeight() +
                                                        kViewStripHeight + fileListHeight +
                                                        kButtonPanelHeight + kProgressHeight};
}

void CompareWindow::placeTaskValues()
{
    constexpr int kGap = 4;
    constexpr int kRightMargin = 8;
    const struct
    {
        QLabel *caption;
        QLabel *value;
        int designedX;
    } rows[] = {{m_taskNameCaption, m_taskName, 85},
                {m_sourceCaption, m_source, 59},
                {m_targetCaption, m_target, 59}};
    for (const auto &row : rows) {
        // Right of its caption however wide the font makes it; cut in the middle only where
        // the window is too narrow, the whole text then in the tooltip.
        const int x = std::max(row.designedX, row.caption->geometry().right() + 1 + kGap);
        const int room = std::max(0, m_taskPanel->width() - x - kRightMargin);
        const QString whole = row.value->property(kWholeText).toString();
        const QString shown = row.value->fontMetrics().elidedText(whole, Qt::ElideMiddle, room);
        row.value->setText(shown);
        row.value->setToolTip(shown == whole ? QString() : whole);
        row.value->setGeometry(x, row.caption->y(), room, row.value->sizeHint().height());
    }
}

void CompareWindow::placeViewButtons()
{
    // Below the table, each under its side's column, clear of the rows' lines.
    const int top =
        m_resultTable->geometry().bottom() + 1 + (kViewStripHeight - kViewButtonHeight) / 2;
    const int columnsLeft = m_resultTable->x() + m_resultTable->frameWidth();
    m_viewSource->move(columnsLeft + m_resultTable->columnViewportPosition(1) + kViewSourceOffset,
                       top);
    m_viewTarget->move(columnsLeft + m_resultTable->columnViewportPosition(2) + kViewTargetOffset,
                       top);
}

void CompareWindow::placeSpeedButtons()
{
    const int panelWidth = m_buttonPanel->width();
    m_close->move(panelWidth - kCloseFromRight, m_close->y());
    m_stop->move(panelWidth / 2 - 25, m_stop->y());
}

void CompareWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setMinimumSize(smallestUsefulSize());
    placeViewButtons();
}

void CompareWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOutPanels();
    placeSpeedButtons();
}

void CompareWindow::compareTask(const TaskEntry &task)
{
    m_taskName->setProperty(kWholeText, q(task.name));
    m_source->setProperty(kWholeText, q(task.source));
    m_target->setProperty(kWholeText, q(task.target));
    placeTaskValues();
    m_timer->start();
    show();
    raise();
    activateWindow();
}

void CompareWindow::runDueComparison()
{
    m_timer->stop();
    if (m_comparison.isRunning()) {
        // This call comes from inside the running comparison's message pump. Running the new
        // one here would nest it; stop the old one and start the new one once it has ended.
        m_comparisonDue = true;
        m_comparison.RequestStop();
        return;
    }
    std::optional<ComparisonResult> result;
    {
        const WaitCursor wait;
        m_viewSource->hide();
        m_viewTarget->hide();
        clearFileList();
        emit comparisonStarted();
        result =
            m_comparison.RunComparison(m_source->property(kWholeText).toString().toStdString(),
                                       m_target->property(kWholeText).toString().toStdString());
    }
    emit comparisonFinished(!result || result->stopped);
    if (m_comparisonDue) {
        m_comparisonDue = false;
        m_timer->start();
    }
}

void CompareWindow::refresh()
{
    m_timer->start();
}

void CompareWindow::stop()
{
    // Like an enabled Timer1, a comparison waiting for the running one still comes: the
    // labels already show its task.
    m_comparison.RequestStop();
}

void CompareWindow::progressStep()
{
    const int next = m_progress->value() + 1;
    m_progress->setValue(next >= kProgressMaximum ? 0 : next);
}

void CompareWindow::resetProgress()
{
    m_progress->setValue(0);
}

void CompareWindow::pumpMessages()
{
    QCoreApplication::processEvents();
}

bool CompareWindow::attributesTakePart()
{
    return m_attributesTakePart && m_attributesTakePart();
}

void CompareWindow::showSideTexts(int column, const CompareSideResult &result)
{
    for (int row = 0; row < static_cast<int>(result.texts.size()); ++row)
        m_resultTable->topLevelItem(row)->setText(column, q(result.texts[row]));
}

void CompareWindow::sourcePublished(const CompareSideResult &result, bool differencesShown)
{
    showSideTexts(1, result);
    m_viewSource->setVisible(differencesShown);
}

void CompareWindow::targetPublished(const CompareSideResult &result, bool differencesShown)
{
    showSideTexts(2, result);
    m_viewTarget->setVisible(differencesShown);
}

void CompareWindow::clearFileList()
{
    ++m_fileListGeneration;
    m_fileList->clear();
}

void CompareWindow::viewSourceDifferences()
{
    showDifferences(m_comparison.SourceDifferences());
}

void CompareWindow::viewTargetDifferences()
{
    showDifferences(m_comparison.TargetDifferences());
}

void CompareWindow::showDifferences(const std::deque<DifferentFileEntry> &entries)
{
    clearFileList();
    const unsigned generation = m_fileListGeneration;
    // Every pump lays the whole list out again, so rows go in by time slices: the window
    // stays responsive and a long list costs no more than its rows.
    QList<QTreeWidgetItem *> slice;
    QElapsedTimer sincePump;
    sincePump.start();
    for (size_t i = 0; i < entries.size(); ++i) {
        const DifferentFileEntry &entry = entries[i];
        slice.append(new DifferentFileItem(QStringList{q(entry.path), q(entry.writeTime),
                                                       q(FormatSizeText(m_platform, entry.size))}));
        if (sincePump.elapsed() < m_listingSliceMs && i + 1 < entries.size())
            continue;
        m_fileList->addTopLevelItems(slice);
        slice.clear();
        QCoreApplication::processEvents();
        // A comparison that started meanwhile has emptied the lists, or another View has
        // taken the file list over: either way this listing is over.
        if (generation != m_fileListGeneration)
            return;
        sincePump.restart();
    }
}

QString CompareWindow::selectedPath() const
{
    for (int i = 0; i < m_fileList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_fileList->topLevelItem(i);
        if (row->isSelected())
            return row->text(0);
    }
    return {};
}

void CompareWindow::updatePopupItems()
{
    const bool anySelected = !m_fileList->selectedItems().isEmpty();
    m_openFile->setEnabled(anySelected);
    m_openFolder->setEnabled(anySelected);
}

void CompareWindow::openSelectedFile()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    const std::string plain = path.toStdString();
    if (!m_platform.fileExists(plain) && !m_platform.folderExists(plain)) {
        m_dialogs.information("The file does not exist.");
        return;
    }
    m_dialogs.openPathOrTell(path);
}

void CompareWindow::openSelectedFolder()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    if (!m_platform.fileExists(path.toStdString())) {
        m_dialogs.information("The folder does not exist.");
        return;
    }
    if (!m_dialogs.showInFileManager(path))
        m_dialogs.information("Can not open the folder of: " + path);
}

} // namespace tarnwick
