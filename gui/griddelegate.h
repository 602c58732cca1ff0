#pragma once

// Grid lines for a report view: a QTreeWidget draws none of its own.

#include <QPainter>
#include <QStyledItemDelegate>

namespace tarnwick {

// Draws the right and bottom edge of every cell, so the cells of a report view form a grid.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace tarnwick
