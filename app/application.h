#pragma once

// The desktop program: the program-wide state and the six windows, created once in their
// fixed order and alive until the program ends.

#include "appcontext.h"
#include "mainwindow.h"

#include <memory>
#include <string>

namespace tarnwick {

class Application
{
public:
    // programFolder empty: the executable's folder chooses the data folder.
    Application(Platform &platform, Clock &clock, Dialogs &dialogs, std::string programFolder = {});
    ~Application();

    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    AppContext &context() { return m_ctx; }
    MainWindow &mainWindow() { return *m_mainWindow; }
    // Shows the main window; the program ends when it closes.
    void showMainWindow();

private:
    AppContext m_ctx;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<AboutBox> m_aboutBox;
    std::unique_ptr<TaskEditor> m_taskEditor;
    std::unique_ptr<SourceOptionsDialog> m_sourceOptionsDialog;
    std::unique_ptr<SettingsDialog> m_settingsDialog;
    std::unique_ptr<CompareWindow> m_compareWindow;
};

} // namespace tarnwick
