/*
 * Builds a fixed-size modal dialog whose OK and Cancel buttons end it through QDialog's accepted
 * and rejected results.
 */
#include "tform3.h"

#include "app/appcontext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TForm3::TForm3(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName("Form3");
    setWindowTitle("Task Editor");
    // CustomizeWindowHint turns off the default title bar hints, so a button not listed here is
    // not requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(520, 420);

    auto *layout = new QVBoxLayout(this);
    // Takes up the spare height, which keeps Panel2 at the bottom edge.
    layout->addStretch(1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto *bar = new QHBoxLayout(Panel2);
    bar->addStretch(1);
    Button1 = new QPushButton("OK", Panel2);
    Button1->setObjectName("Button1");
    // Enter clicks OK, unless focus is on Cancel, which is auto-default inside a QDialog.
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", Panel2);
    Button2->setObjectName("Button2");
    bar->addWidget(Button1);
    bar->addWidget(Button2);
    layout->addWidget(Panel2);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

void TForm3::Button1Click()
{
    accept();
}

void TForm3::Button2Click()
{
    // By default QDialog also takes this path for Escape.
    reject();
}

} // namespace tarnwick
