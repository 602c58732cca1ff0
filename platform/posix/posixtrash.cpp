#include "posixtrash.h"

#include <gio/gio.h>

#include <dlfcn.h>

namespace tarnwick::posix {

struct DesktopTrash::Functions
{
    decltype(&g_file_new_for_path) newForPath = nullptr;
    decltype(&g_file_trash) trash = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
};

namespace {

template <typename Function> bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

DesktopTrash::DesktopTrash(std::string library) : m_library(std::move(library)) {}

DesktopTrash::~DesktopTrash() = default;

bool DesktopTrash::load()
{
    std::call_once(m_loaded, [this] {
        // GLib's type system cannot be unloaded once used: the library stays for the
        // process's lifetime (RTLD_NODELETE), and so does its handle.
        void *library = dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library == nullptr) {
            const char *why = dlerror();
            m_loadError = "the desktop trash needs " + m_library + ", which cannot be loaded" +
                          (why != nullptr ? std::string(" (") + why + ")" : std::string());
            return;
        }
        auto found = std::make_unique<Functions>();
        if (!resolve(library, "g_file_new_for_path", found->newForPath) ||
            !resolve(library, "g_file_trash", found->trash) ||
            !resolve(library, "g_object_unref", found->unref) ||
            !resolve(library, "g_error_free", found->freeError)) {
            m_loadError = "the desktop trash needs " + m_library + ", which lacks its functions";
            return;
        }
        m_functions = std::move(found);
    });
    return m_functions != nullptr;
}

std::optional<std::string> DesktopTrash::moveToTrash(const std::string &path)
{
    if (!load())
        return m_loadError;
    GFile *file = m_functions->newForPath(path.c_str());
    GError *error = nullptr;
    const gboolean trashed = m_functions->trash(file, nullptr, &error);
    m_functions->unref(file);
    if (trashed)
        return std::nullopt;
    std::string why =
        error != nullptr && error->message != nullptr ? error->message : "the trash refused it";
    if (error != nullptr)
        m_functions->freeError(error);
    return why;
}

DesktopTrash &desktopTrash()
{
    static DesktopTrash trash;
    return trash;
}

} // namespace tarnwick::posix
