/*
 * Sends Tab key presses through QTest, records where the application's focus goes, then judges the
 * recorded list. tabWalk moves the focus and leaves it where the walk ended. walkCameBack reads
 * that live focus as well as the list, so it must run before anything else moves the focus. The
 * visual order check works from the widgets' current geometry, mapped to their window.
 */
#include "focuswalk.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tarnwick::test {

namespace {

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    return widget->objectName().isEmpty() ? QString(widget->metaObject()->className())
                                          : widget->objectName();
}

QRect onWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

QList<QWidget *> tabWalk(QWidget *first, int limit)
{
    QList<QWidget *> walk;
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < limit; ++i) {
        QWidget *from = QApplication::focusWidget();
        if (!from)
            break;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *to = QApplication::focusWidget();
        if (to == first)
            break;
        // Worked out before the append, since walk would contain the widget afterwards. A repeat
        // or a null is still appended, so walkCameBack sees it and fails.
        const bool again = walk.contains(to) || to == from;
        walk << to;
        if (again || !to)
            break;
    }
    return walk;
}

bool walkCameBack(const QList<QWidget *> &walk, QWidget *first)
{
    QList<QWidget *> seen{first};
    for (QWidget *widget : walk) {
        if (!widget || seen.contains(widget))
            return false;
        seen << widget;
    }
    return walk.size() + 1 == seen.size() && QApplication::focusWidget() == first;
}

QStringList stepsAgainstVisualOrder(QWidget *first, const QList<QWidget *> &walk)
{
    constexpr int kSlack = 2;
    QStringList against;
    QWidget *previous = first;
    for (QWidget *next : walk) {
        if (!next)
            break;
        const QRect a = onWindow(previous);
        const QRect b = onWindow(next);
        // bottom() is top + height - 1: a widget at top 10, 20 high, has bottom 29, so the next
        // one counts as below from top 27 on.
        const bool below = b.top() >= a.bottom() - kSlack;
        const bool sameRow = b.top() < a.bottom() - kSlack && a.top() < b.bottom() - kSlack;
        if (!below && !(sameRow && b.left() >= a.left()))
            against << QString("%1 -> %2").arg(nameOf(previous), nameOf(next));
        previous = next;
    }
    return against;
}

QString describeWalk(QWidget *first, const QList<QWidget *> &walk)
{
    QStringList names{nameOf(first)};
    for (QWidget *widget : walk)
        names << nameOf(widget);
    return names.join(" -> ");
}

} // namespace tarnwick::test
