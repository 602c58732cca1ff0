#include "application.h"

#include "aboutbox.h"
#include "comparewindow.h"
#include "settingsdialog.h"
#include "sourceoptionsdialog.h"
#include "taskeditor.h"
#include "windowplacement.h"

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
    m_mainWindow = std::make_unique<MainWindow>(m_ctx);
    m_ctx.mainWindow = m_mainWindow.get();
    m_aboutBox = std::make_unique<AboutBox>(m_ctx);
    m_ctx.aboutBox = m_aboutBox.get();
    // The editor opens the options dialog, so that one comes first.
    m_sourceOptionsDialog = std::make_unique<SourceOptionsDialog>();
    m_ctx.sourceOptionsDialog = m_sourceOptionsDialog.get();
    m_taskEditor = std::make_unique<TaskEditor>(platform, dialogs, *m_sourceOptionsDialog);
    m_ctx.taskEditor = m_taskEditor.get();
    m_settingsDialog = std::make_unique<SettingsDialog>(m_ctx);
    m_ctx.settingsDialog = m_settingsDialog.get();
    // File attributes take part in a comparison while "Show result" is off.
    m_compareWindow = std::make_unique<CompareWindow>(
        platform, dialogs, [this] { return !m_ctx.liveSettings.showResult; });
    m_ctx.compareWindow = m_compareWindow.get();
    // The dialogs open at the same place each time, centred on the window they serve.
    keepCentredOn(*m_taskEditor, m_mainWindow.get());
    keepCentredOn(*m_sourceOptionsDialog, m_taskEditor.get());

    // Closing the main window ends the program, also while the compare window is open.
    QObject::connect(m_mainWindow.get(), &MainWindow::closed, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
}

Application::~Application()
{
    // The other windows may still refer to the main window while they go.
    m_compareWindow.reset();
    m_ctx.compareWindow = nullptr;
    m_settingsDialog.reset();
    m_ctx.settingsDialog = nullptr;
    m_taskEditor.reset();
    m_ctx.taskEditor = nullptr;
    m_sourceOptionsDialog.reset();
    m_ctx.sourceOptionsDialog = nullptr;
    m_aboutBox.reset();
    m_ctx.aboutBox = nullptr;
    m_mainWindow.reset();
    m_ctx.mainWindow = nullptr;
}

void Application::showMainWindow()
{
    m_mainWindow->show();
}

} // namespace tarnwick
