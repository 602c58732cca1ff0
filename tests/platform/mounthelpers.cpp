#include "mounthelpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tarnwick {

int runTool(const std::vector<std::string> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findTool(const std::string &name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/sbin:/usr/sbin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start).append("/").append(name);
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string TestMount::mountTmpfs(const std::string &folder, int sizeKb)
{
    const std::string options = "size=" + std::to_string(sizeKb) + "k";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("can not mount tmpfs: ") + std::strerror(errno);
    m_folder = folder;
    m_fuse = false;
    return {};
}

std::string TestMount::mountDevice(const std::string &device, const std::string &type,
                                   const std::string &folder)
{
    if (mount(device.c_str(), folder.c_str(), type.c_str(), 0, nullptr) != 0)
        return "can not mount " + type + ": " + std::strerror(errno);
    m_folder = folder;
    m_fuse = false;
    return {};
}

std::string TestMount::mountFuse(const std::vector<std::string> &argv, const std::string &folder)
{
    const int rc = runTool(argv);
    if (rc != 0)
        return argv[0] + " failed (exit " + std::to_string(rc) + ")";
    m_folder = folder;
    m_fuse = true;
    return {};
}

std::string TestMount::attachLoop(const std::string &image, std::string &device)
{
    const std::string losetup = findTool("losetup");
    if (losetup.empty())
        return "losetup is missing";
    // "losetup --find --show" prints the node it took.
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char *args[] = {losetup.c_str(), "--find", "--show", image.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, losetup.c_str(), &actions, nullptr,
                               const_cast<char *const *>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return "no free loop device";
    m_loop = device = text;
    return {};
}

std::string TestMount::mountExt4(const std::string &image, int sizeMb, const std::string &folder)
{
    if (findTool("mkfs.ext4").empty())
        return "mkfs.ext4 is missing";
    if (truncate(image.c_str(), static_cast<off_t>(sizeMb) << 20) != 0 &&
        (close(open(image.c_str(), O_WRONLY | O_CREAT, 0600)) != 0 ||
         truncate(image.c_str(), static_cast<off_t>(sizeMb) << 20) != 0))
        return "can not make the image: " + std::string(std::strerror(errno));
    if (runTool({"mkfs.ext4", "-q", "-F", "-m", "0", image}) != 0)
        return "mkfs.ext4 failed";
    std::string device;
    if (std::string why = attachLoop(image, device); !why.empty())
        return why;
    if (mount(device.c_str(), folder.c_str(), "ext4", 0, nullptr) != 0)
        return std::string("can not mount ext4: ") + std::strerror(errno);
    m_folder = folder;
    m_fuse = false;
    return {};
}

void TestMount::unmount()
{
    if (!m_folder.empty()) {
        const bool done = m_fuse ? runTool({"fusermount", "-u", m_folder}) == 0 : false;
        if (!done && umount(m_folder.c_str()) != 0)
            umount2(m_folder.c_str(), MNT_DETACH);
        m_folder.clear();
    }
    if (!m_loop.empty()) {
        runTool({"losetup", "-d", m_loop});
        m_loop.clear();
    }
}

} // namespace tarnwick
