#include "application.h"

#include "taboutbox.h"
#include "tform1.h"
#include "tform5.h"
#include "comparewindow.h"
#include "sourceoptionsdialog.h"
#include "taskeditor.h"

#include <QCheckBox>
#include <QCoreApplication>

namespace tarnwick {

Application::Application(Platform &platform, Clock &clock, Dialogs &dialogs,
                         std::string programFolder)
    : m_ctx{.platform = platform,
            .clock = clock,
            .dialogs = dialogs,
            .programFolder = std::move(programFolder),
            .dataFolder = {},
            .settings = {},
            .currentListFile = {}}
{
    m_form1 = std::make_unique<TForm1>(m_ctx);
    m_ctx.form1 = m_form1.get();
    m_aboutBox = std::make_unique<TAboutBox>(m_ctx);
    m_ctx.aboutBox = m_aboutBox.get();
    // The editor opens the options dialog, so that one comes first.
    m_form4 = std::make_unique<SourceOptionsDialog>();
    m_ctx.form4 = m_form4.get();
    m_form3 = std::make_unique<TaskEditor>(platform, dialogs, *m_form4);
    m_ctx.form3 = m_form3.get();
    m_form5 = std::make_unique<TForm5>(m_ctx);
    m_ctx.form5 = m_form5.get();
    // File attributes take part in the compare window while CheckBox5 is unchecked.
    m_form6 = std::make_unique<CompareWindow>(platform, dialogs, [this] {
        return m_ctx.form5 && !m_ctx.form5->CheckBox5->isChecked();
    });
    m_ctx.form6 = m_form6.get();

    // Closing the main window ends the program, also while the compare window is open.
    QObject::connect(m_form1.get(), &TForm1::closed, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
}

Application::~Application()
{
    // The other windows may still refer to the main window while they go.
    m_form6.reset();
    m_ctx.form6 = nullptr;
    m_form5.reset();
    m_ctx.form5 = nullptr;
    m_form3.reset();
    m_ctx.form3 = nullptr;
    m_form4.reset();
    m_ctx.form4 = nullptr;
    m_aboutBox.reset();
    m_ctx.aboutBox = nullptr;
    m_form1.reset();
    m_ctx.form1 = nullptr;
}

void Application::showMainWindow()
{
    m_form1->show();
}

} // namespace tarnwick
