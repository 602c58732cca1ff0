/*
 * Builds a fixed-size modal dialog entirely in its constructor: a group box with an empty grid
 * layout takes the spare height above a centred row of two buttons. The handlers only end the
 * dialog as accepted or rejected, so the caller learns the choice from the dialog's result.
 */
#include "tform4.h"

#include "app/appcontext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TForm4::TForm4(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName("Form4");
    setWindowTitle("Source Folder Options ");
    // CustomizeWindowHint switches off the default title bar hints, so only the ones named here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(560, 330);

    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    new QGridLayout(GroupBox1);
    layout->addWidget(GroupBox1, 1);

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    bar->addWidget(Button1);
    bar->addWidget(Button2);
    bar->addStretch(1);
    layout->addLayout(bar);

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
}

void TForm4::Button1Click()
{
    accept();
}

void TForm4::Button2Click()
{
    reject();
}

} // namespace tarnwick
