/*
 * Decides on hover whether a cell's text was cut short, and draws the grid lines. helpEvent asks
 * textFits, which rebuilds the style option the cell is painted with and measures its text against
 * the room left; GridDelegate inherits this and adds its lines after the normal painting.
 */
#include "griddelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tarnwick {

bool WholeTextTipDelegate::textFits(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return true;
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The same room the style gives the text when it draws (and elides) it.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The style keeps this margin on both sides of the text: with a frame margin of 2, a rectangle
    // 100 wide leaves 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = textRect.width() - 2 * margin;
    // The base delegate turns line breaks into line separators for display, so each line is
    // measured by itself.
    const QStringList lines = cell.text.split(QChar::LineSeparator);
    for (const QString &line : lines)
        if (cell.fontMetrics.horizontalAdvance(line) > room)
            return false;
    return true;
}

bool WholeTextTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid() ||
        index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (textFits(option, index)) {
        // Removes a tip still showing from another cell.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
    return true;
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    // A QRect's right and bottom edges lie inside it, so the lines stay within the cell.
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

} // namespace tarnwick
