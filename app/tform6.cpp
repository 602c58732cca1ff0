/*
 * Builds a modeless, resizable window holding a three-column table and a close button. The
 * constructor fills the table with its fixed rows, each showing zeros, and the only behaviour
 * added is closing the window.
 */
#include "tform6.h"

#include "appcontext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnwick {

TForm6::TForm6(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName("Form6");
    setWindowTitle("Compare source with target");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(false);
    resize(702, 531);

    auto *layout = new QVBoxLayout(this);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({"Compare", "Source", "Target"});
    // Keeps the headings from reacting to clicks.
    ListView1->header()->setSectionsClickable(false);
    ListView1->setColumnWidth(0, 133);
    ListView1->setColumnWidth(1, 266);
    ListView1->setColumnWidth(2, 265);
    // The order of the captions is the order of the rows, from index 0 to 5. Passing ListView1 as
    // the parent appends the row and makes the table its owner.
    for (const char *caption : {"Type", "Total Size", "Total Subfolders", "Total Files",
                                "Identical Files", "Different Files"})
        new QTreeWidgetItem(ListView1, {caption, "0", "0"});
    layout->addWidget(ListView1, 1);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("Close");
    SpeedButton1->setToolTip("Close");
    SpeedButton1->setAutoRaise(true);
    bar->addWidget(SpeedButton1);
    layout->addLayout(bar);

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm6::SpeedButton1Click);
}

void TForm6::SpeedButton1Click()
{
    // Takes the same path as the title bar's close box: QDialog answers the close event with
    // reject().
    close();
}

} // namespace tarnwick
