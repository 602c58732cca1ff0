#pragma once

// Running system tools and mounting small file systems for the platform tests. Every
// helper says why it could not do its part, so a test can skip with that reason.

#include <string>
#include <vector>

namespace tarnwick {

// Runs a program with arguments (no shell); its output is dropped. Returns the exit code,
// or -1 when it could not be started.
int runTool(const std::vector<std::string> &argv);

// Full path of a program found on PATH (or in /sbin, /usr/sbin); empty when missing.
std::string findTool(const std::string &name);

// A mount made by a test, undone in the destructor (lazily if it is still busy).
class TestMount
{
public:
    TestMount() = default;
    ~TestMount() { unmount(); }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    // tmpfs of sizeKb at an existing empty folder. Empty string, or why it failed.
    std::string mountTmpfs(const std::string &folder, int sizeKb);
    // The block device (a loop device) of file-system type at an existing empty folder.
    std::string mountDevice(const std::string &device, const std::string &type,
                            const std::string &folder);
    // A FUSE driver run as argv; unmounted with fusermount -u.
    std::string mountFuse(const std::vector<std::string> &argv, const std::string &folder);
    // Attaches an image file to a free loop device and returns its node in device.
    std::string attachLoop(const std::string &image, std::string &device);
    // A new ext4 volume of sizeMb in image (made there), on a loop device, at folder.
    std::string mountExt4(const std::string &image, int sizeMb, const std::string &folder);
    void unmount();

private:
    std::string m_folder;
    bool m_fuse = false;
    std::string m_loop;
};

} // namespace tarnwick
