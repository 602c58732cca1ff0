#pragma once

// The desktop program: the program-wide state and the six windows, created once in their
// fixed order and alive until the program ends.

#include "appcontext.h"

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
    TForm1 &form1() { return *m_form1; }
    // Shows the main window; the program ends when it closes.
    void showMainWindow();

private:
    AppContext m_ctx;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TAboutBox> m_aboutBox;
    std::unique_ptr<TaskEditor> m_form3;
    std::unique_ptr<SourceOptionsDialog> m_form4;
    std::unique_ptr<TForm5> m_form5;
    std::unique_ptr<CompareWindow> m_form6;
};

} // namespace tarnwick
