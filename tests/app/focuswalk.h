#pragma once

// Walking a window with the Tab key as a keyboard user does.

#include <QList>
#include <QStringList>

class QWidget;

namespace tarnwick::test {

// The widgets that Tab gives the focus to, one press at a time from first (which gets the
// focus first), until the focus comes back to first or reaches a widget it had already
// visited (a trap: that widget ends the list), at most limit presses.
QList<QWidget *> tabWalk(QWidget *first, int limit = 80);

// Whether the walk came back to where it began with every widget visited once.
bool walkCameBack(const QList<QWidget *> &walk, QWidget *first);

// Steps of walk (first included, the step back to it not) that go against the order the eye
// reads the window in: up, or to the left within a row. One "A -> B" line each.
QStringList stepsAgainstVisualOrder(QWidget *first, const QList<QWidget *> &walk);

// Names of the widgets of walk, for failure messages.
QString describeWalk(QWidget *first, const QList<QWidget *> &walk);

} // namespace tarnwick::test
