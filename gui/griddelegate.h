#pragma once

// Item delegates of the report views: the whole text of a cell that does not fit its column
// as a tooltip, and grid lines (a QTreeWidget draws none of its own).

#include <QStyledItemDelegate>

namespace tarnwick {

// Shows a cell's whole text as its tooltip when the column cuts it short; a cell that fits
// (or has a tooltip of its own) behaves as usual. The column widths stay as designed.
class WholeTextTipDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Whether the cell's text is drawn whole in option's rectangle.
    bool textFits(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

// Draws the right and bottom edge of every cell, so the cells of a report view form a grid.
class GridDelegate : public WholeTextTipDelegate
{
public:
    using WholeTextTipDelegate::WholeTextTipDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

} // namespace tarnwick
