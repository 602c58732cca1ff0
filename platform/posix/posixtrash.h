#pragma once

// The freedesktop trash, reached through GIO, which is loaded only when an item first goes
// to the trash: a program that never trashes anything starts without GLib.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tarnwick::posix {

class DesktopTrash
{
public:
    // library: the file name the loader looks for.
    explicit DesktopTrash(std::string library = "libgio-2.0.so.0");
    ~DesktopTrash();
    DesktopTrash(const DesktopTrash &) = delete;
    DesktopTrash &operator=(const DesktopTrash &) = delete;

    // Moves the item at path to the trash; nullopt when done, else the reason it was not.
    std::optional<std::string> moveToTrash(const std::string &path);

private:
    bool load();

    struct Functions;
    std::string m_library;
    std::once_flag m_loaded;
    std::unique_ptr<Functions> m_functions;
    std::string m_loadError;
};

// The trash this process uses.
DesktopTrash &desktopTrash();

} // namespace tarnwick::posix
