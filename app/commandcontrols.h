#pragma once

// The main window's command controls: the toolbar buttons, the main menu and the task list's
// popup menu, each with its designed name, caption and picture and connected to the
// window's handler. The controls whose enabling changes are kept by their Command, so the
// window can show what its CommandState says.

#include "commandstate.h"

#include <array>

class QMenu;
class QObject;
class QWidget;

namespace tarnwick {

class MainWindow;

class CommandControls
{
public:
    // Builds the buttons into toolbar, the menus into window's menu bar, and the popup menu.
    CommandControls(MainWindow &window, QWidget *toolbar);

    QMenu *popupMenu() const { return m_popupMenu; }
    QMenu *taskMenu() const { return m_taskMenu; }
    // Enables each control as state says.
    void show(const CommandState &state);

private:
    void buildToolbar(MainWindow &window, QWidget *toolbar);
    void buildMenus(MainWindow &window);

    std::array<QObject *, kCommandCount> m_controls{};
    QMenu *m_popupMenu = nullptr;
    QMenu *m_taskMenu = nullptr;
};

} // namespace tarnwick
