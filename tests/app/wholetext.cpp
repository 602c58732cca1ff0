#include "wholetext.h"

#include "qtdialogs.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tarnwick::test {

namespace {

constexpr char16_t kEllipsis = 0x2026;

// The text as drawn: "&&" shows "&", a lone "&" marks the mnemonic and shows nothing.
QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString nameOf(const QWidget &widget)
{
    const QString name =
        widget.objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget.objectName();
    return QString("%1 (%2)").arg(name, widget.metaObject()->className());
}

QString cut(const QWidget &widget, const QString &text, const QString &room, const QString &needs)
{
    return QString("%1 \"%2\": room %3, needs %4").arg(nameOf(widget), text, room, needs);
}

// Cut short on purpose: an ellipsis in the text and the whole text in the tooltip.
bool elidedOnPurpose(const QWidget &widget, const QString &text)
{
    return text.contains(QChar(kEllipsis)) && !widget.toolTip().isEmpty();
}

// Width of widget's own rectangle that its ancestors up to window leave visible, from its
// left edge.
int unclippedWidth(const QWidget &widget, const QWidget &window)
{
    int right = widget.width();
    QPoint offset(0, 0);
    const QWidget *child = &widget;
    for (const QWidget *parent = widget.parentWidget(); parent && child != &window;
         child = parent, parent = parent->parentWidget()) {
        offset += child->pos();
        right = std::min(right, parent->width() - offset.x());
    }
    return std::max(0, right);
}

// A visible sibling stacked above widget that lies over the part where its text is drawn.
const QWidget *coveringSibling(const QWidget &widget, int textWidth, const QWidget &window)
{
    const QWidget *parent = widget.parentWidget();
    if (!parent)
        return nullptr;
    QRect textArea = widget.geometry();
    textArea.setWidth(std::min(textArea.width(), textWidth));
    const QObjectList &stack = parent->children(); // bottom to top
    for (qsizetype i = stack.indexOf(const_cast<QWidget *>(&widget)) + 1; i < stack.size(); ++i) {
        const auto *sibling = qobject_cast<const QWidget *>(stack[i]);
        if (!sibling || sibling == &widget || sibling->isWindow() || !sibling->isVisibleTo(&window))
            continue;
        if (sibling->geometry().intersects(textArea))
            return sibling;
    }
    return nullptr;
}

void checkRoom(const QWidget &widget, const QWidget &window, const QString &text, int needed,
               int room, QStringList &found)
{
    room = std::min(room, unclippedWidth(widget, window));
    if (needed > room)
        found << cut(widget, text, QString("%1 px").arg(room), QString("%1 px").arg(needed));
    else if (const QWidget *over = coveringSibling(widget, needed, window))
        found << cut(widget, text, "covered by " + nameOf(*over), QString("%1 px").arg(needed));
}

// The widest piece of text between two places where a line may break.
int widestUnbreakable(const QFontMetrics &metrics, const QString &text)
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

void checkLabel(const QLabel &label, const QWidget &window, QStringList &found)
{
    const QString text = label.text();
    if (text.isEmpty() || elidedOnPurpose(label, text))
        return;
    // Room beside the text: frame, margin and indent, as the label takes them.
    const QRect contents = label.contentsRect();
    const int indent = label.indent() > 0 ? label.indent() : 0;
    const int beside = label.width() - contents.width() + 2 * label.margin() + indent;
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    int needed = 0;
    int neededHeight = 0;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label.wordWrap())
            document.setTextWidth(std::max(0, label.width() - beside));
        needed = static_cast<int>(std::ceil(document.idealWidth())) + beside;
        neededHeight = static_cast<int>(std::ceil(document.size().height()));
    } else {
        const QFontMetrics metrics = label.fontMetrics();
        needed = (label.wordWrap() ? widestUnbreakable(metrics, text)
                                   : widestLine(metrics, shownText(text))) +
                 beside;
        neededHeight = label.wordWrap()
                           ? label.heightForWidth(label.width())
                           : int(text.count('\n')) * metrics.lineSpacing() + metrics.height() +
                                 label.height() - contents.height() + 2 * label.margin();
        // A label at the toolkit's own size hint draws whole, even where a font's line
        // height counts a pixel more than the hint does.
        if (!label.wordWrap())
            neededHeight = std::min(neededHeight, label.sizeHint().height());
    }
    if (neededHeight > label.height()) {
        found << cut(label, text, QString("%1 px high").arg(label.height()),
                     QString("%1 px high").arg(neededHeight));
        return;
    }
    checkRoom(label, window, text, needed, label.width(), found);
}

// A list, table, text or other button that lies partly under button: its lines or text run
// under the button.
void checkUnderButton(const QAbstractButton &button, const QWidget &window, QStringList &found)
{
    const QWidget *parent = button.parentWidget();
    if (!parent)
        return;
    const QObjectList &stack = parent->children(); // bottom to top
    for (qsizetype i = 0; i < stack.size() && stack[i] != &button; ++i) {
        const auto *below = qobject_cast<const QWidget *>(stack[i]);
        if (!below || below->isWindow() || !below->isVisibleTo(&window))
            continue;
        const bool drawsText = qobject_cast<const QAbstractItemView *>(below) ||
                               qobject_cast<const QLabel *>(below) ||
                               qobject_cast<const QAbstractButton *>(below);
        if (drawsText && below->geometry().intersects(button.geometry()))
            found << QString("%1: lies under the button %2").arg(nameOf(*below), nameOf(button));
    }
}

void checkButton(const QAbstractButton &button, const QWidget &window, QStringList &found)
{
    checkUnderButton(button, window, found);
    const QString text = button.text();
    if (text.isEmpty() || elidedOnPurpose(button, text))
        return;
    if (const auto *tool = qobject_cast<const QToolButton *>(&button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        checkRoom(button, window, text, tool->sizeHint().width(), tool->width(), found);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(&button))
        return;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    int needed = widestLine(button.fontMetrics(), shownText(text));
    if (!option.icon.isNull())
        needed += option.iconSize.width() + 4;
    // The contents' room starts inside the widget: compare the whole widths.
    const int beside = button.width() - room.width();
    checkRoom(button, window, text, needed + beside, button.width(), found);
}

void checkTabs(const QTabBar &bar, const QWidget &window, QStringList &found)
{
    const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    for (int i = 0; i < bar.count(); ++i) {
        if (!bar.isTabVisible(i))
            continue;
        const QString text = bar.tabText(i);
        int needed = bar.fontMetrics().horizontalAdvance(shownText(text)) + space;
        if (!bar.tabIcon(i).isNull())
            needed += bar.iconSize().width() + 4;
        const int room = bar.tabRect(i).width();
        if (needed > room)
            found << cut(bar, text, QString("%1 px").arg(room), QString("%1 px").arg(needed));
    }
    Q_UNUSED(window);
}

void checkHeader(const QHeaderView &header, QStringList &found)
{
    if (!header.model() || header.orientation() != Qt::Horizontal)
        return;
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int i = 0; i < header.count(); ++i) {
        if (header.isSectionHidden(i) || header.sectionSize(i) == 0)
            continue;
        const QString text = header.model()->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        const int needed = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
        const int room = header.sectionSize(i);
        if (needed > room)
            found << cut(header, text, QString("%1 px").arg(room), QString("%1 px").arg(needed));
    }
}

// Columns whose cells are cut short on purpose where the room ends (paths and option lists,
// each shown whole as the cell's tooltip), by window and view: the task list's source,
// target and options, the details' values.
bool columnElidedOnPurpose(const QAbstractItemView &view, int column)
{
    static const QMap<QString, QList<int>> elided{{"Form1/ListView1", {1, 2, 4}},
                                                  {"Form1/ListView3", {1}}};
    const QString key = view.window()->objectName() + "/" + view.objectName();
    return elided.value(key).contains(column);
}

// Every visible cell of a list or table shows its text whole, or its column is one that cuts
// on purpose, or the column has grown to a third of the view (the most a column fits to).
void checkCells(const QAbstractItemView &view, QStringList &found)
{
    const QAbstractItemModel *model = view.model();
    if (!model || !view.isVisible())
        return;
    const QRect shown = view.viewport()->rect();
    const int third = view.viewport()->width() / 3;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view.visualRect(index);
            if (!cell.isValid() || !cell.intersects(shown) || columnElidedOnPurpose(view, column) ||
                cell.width() >= third)
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.widget = &view;
            option.rect = cell;
            const int needed = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed > cell.width())
                found << cut(view, text, QString("%1 px").arg(cell.width()),
                             QString("%1 px").arg(needed));
        }
    }
}

// What the watch has found so far, each once.
struct WatchState
{
    QStringList found;
    QSet<QString> seen;
    struct Box
    {
        QString title, text;
        int icon, buttons;
    };
    std::vector<Box> boxes;
    QSet<QString> boxKeys;

    void add(const QString &where, const QStringList &cuts)
    {
        for (const QString &c : cuts) {
            const QString line = where + ": " + c;
            if (!seen.contains(line)) {
                seen.insert(line);
                found << line;
            }
        }
    }
};

WatchState &state()
{
    static WatchState watch;
    return watch;
}

QString windowName(const QWidget &window)
{
    return QString("window %1 \"%2\"").arg(nameOf(window), window.windowTitle());
}

// The window's cut texts once its lists have done what they left for the event loop (a list
// fits its columns to new rows and cells in the loop's next pass), as a person sees it.
QStringList checkedWindow(QWidget &window)
{
    for (QAbstractItemView *view : window.findChildren<QAbstractItemView *>())
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    return cutTexts(window);
}

class WindowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip || qobject_cast<QMessageBox *>(window))
            return false;
        // A window being destroyed is a plain toolkit widget by now: checked before.
        if (QString(window->metaObject()->className()).startsWith('Q'))
            return false;
        if (event->type() == QEvent::Hide) {
            state().add(windowName(*window), checkedWindow(*window));
            return false;
        }
        // Once the window has been laid out.
        QTimer::singleShot(0, window, [guarded = QPointer<QWidget>(window)] {
            if (guarded && guarded->isVisible())
                state().add(windowName(*guarded), checkedWindow(*guarded));
        });
        return false;
    }
};

} // namespace

QStringList cutTexts(const QWidget &window)
{
    QStringList found;
    // Widgets of this window only (a tooltip or a dialog is a window of its own).
    const auto visible = [&window](const QWidget *widget) {
        return widget->window() == &window && (widget == &window || widget->isVisibleTo(&window));
    };
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (visible(label) && label->pixmap().isNull())
            checkLabel(*label, window, found);
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (visible(button))
            checkButton(*button, window, found);
    for (const QTabBar *bar : window.findChildren<QTabBar *>())
        if (visible(bar))
            checkTabs(*bar, window, found);
    for (const QHeaderView *header : window.findChildren<QHeaderView *>())
        if (visible(header))
            checkHeader(*header, found);
    for (const QAbstractItemView *view : window.findChildren<QAbstractItemView *>())
        if (visible(view) &&
            (qobject_cast<const QTreeView *>(view) || qobject_cast<const QTableView *>(view)))
            checkCells(*view, found);
    return found;
}

void WholeTextWatch::start()
{
    qApp->installEventFilter(new WindowWatcher(qApp));
}

void WholeTextWatch::noteMessageBox(const QString &title, const QString &text, int icon,
                                    int buttons)
{
    const QString key = QString("%1|%2|%3|%4").arg(title, text).arg(icon).arg(buttons);
    if (state().boxKeys.contains(key))
        return;
    state().boxKeys.insert(key);
    state().boxes.push_back({title, text, icon, buttons});
}

bool WholeTextWatch::finish()
{
    for (const WatchState::Box &noted : state().boxes) {
        const auto box = makeMessageBox(noted.title, noted.text, Dialogs::Icon(noted.icon),
                                        Dialogs::Buttons(noted.buttons));
        box->setWindowModality(Qt::NonModal);
        box->show();
        // Checked as a person sees it: after the box has been shown and has settled.
        const QString where = QString("message box \"%1\"").arg(noted.title);
        if (!QTest::qWaitForWindowExposed(box.get()))
            state().add(where, {"never shown"});
        // Once the window manager has applied the box's size.
        QStringList cuts;
        [[maybe_unused]] const bool settled = QTest::qWaitFor([&] {
            cuts = cutTexts(*box);
            return cuts.isEmpty();
        });
        state().add(where, cuts);
        box->hide();
    }
    for (const QString &line : state().found)
        std::fprintf(stderr, "CUT TEXT: %s\n", qPrintable(line));
    std::fprintf(stderr, "Whole-text check: %d message boxes rendered, %d cut texts\n",
                 int(state().boxes.size()), int(state().found.size()));
    return state().found.isEmpty();
}

} // namespace tarnwick::test
