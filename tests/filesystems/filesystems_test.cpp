// The disks users back up to, made as images and mounted (root only): on each, a first
// synchronize, a run with nothing changed, a change run, [Rem] and [Mut], and what the disk
// keeps of times and modes against what it can keep. A disk that cannot be made or mounted
// here is skipped with its name and the reason.

#include "walkers.h"

#include "mounthelpers.h"
#include "posixplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "timetext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

// How a disk's image is mounted.
enum class Mounting {
    Kernel,         // a loop device, mounted by the kernel
    FuseImage,      // a FUSE driver given the image file
    FuseLoopDevice, // a FUSE driver given a loop device
    Refusing,       // the tests' own FUSE file system over a folder, refusing one call
};

struct Disk
{
    std::string name;
    std::vector<std::string> tools; // mkfs first, then what mounts it
    std::vector<std::string> mkfs;  // the image's path is added last
    int sizeMb = 16;
    Mounting mounting = Mounting::Kernel;
    std::string type;    // the kernel's file-system type, the FUSE driver, or what is refused
    uint64_t stepNs = 1; // the step its times are kept to; 0: it sets no times
    bool keepsModes = true;
    std::vector<std::string> driverOptions; // a FUSE driver's, before its device
    bool foldsCase = false;                 // names differing in case only are one name
};

void PrintTo(const Disk &disk, std::ostream *out)
{
    *out << disk.name;
}

struct RunOutcome
{
    int copied = 0;
    std::vector<std::string> errors;   // with their reasons after " | "
    std::vector<std::string> refusals; // the "keeps no" lines
};

mode_t modeOf(const std::string &path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

int64_t nanosecondsOf(const std::string &path)
{
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class FileSystems : public ::testing::TestWithParam<Disk>
{
protected:
    void SetUp() override
    {
        const Disk &disk = GetParam();
        if (geteuid() != 0)
            GTEST_SKIP() << disk.name << ": making and mounting a disk image needs root";
        if (disk.mounting != Mounting::Kernel && access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << disk.name << ": /dev/fuse is not usable here";
        for (const std::string &tool : disk.tools)
            if (findTool(tool).empty())
                GTEST_SKIP() << disk.name << ": " << tool << " is not installed";
        if (disk.mounting == Mounting::Refusing) {
#ifdef TARNWICK_REFUSEFS
            m_root = disks.folder("mnt");
            const std::string why = m_mount.mountFuse(
                {TARNWICK_REFUSEFS, disks.folder("backing"), m_root, disk.type}, m_root);
            if (!why.empty())
                GTEST_SKIP() << disk.name << ": can not be mounted here: " << why;
            m_target = m_root + "t";
            ASSERT_EQ(mkdir(m_target.c_str(), 0755), 0);
            return;
#else
            GTEST_SKIP() << disk.name << ": built without libfuse3 (libfuse3-dev)";
#endif
        }
        const std::string image = disks.file("disk.img");
        ASSERT_EQ(truncate(image.c_str(), static_cast<off_t>(disk.sizeMb) << 20), 0);
        std::vector<std::string> mkfs = disk.mkfs;
        mkfs.push_back(image);
        if (runTool(mkfs) != 0)
            GTEST_SKIP() << disk.name << ": " << disk.mkfs.front() << " failed";
        m_root = disks.folder("mnt");
        std::string device;
        std::string why;
        if (disk.mounting != Mounting::FuseImage)
            why = m_mount.attachLoop(image, device);
        if (why.empty() && disk.mounting == Mounting::Kernel)
            why = m_mount.mountDevice(device, disk.type, m_root);
        else if (why.empty()) {
            std::vector<std::string> argv{disk.type};
            argv.insert(argv.end(), disk.driverOptions.begin(), disk.driverOptions.end());
            argv.push_back(disk.mounting == Mounting::FuseImage ? image : device);
            argv.push_back(m_root);
            why = m_mount.mountFuse(argv, m_root);
        }
        if (!why.empty())
            GTEST_SKIP() << disk.name << ": can not be mounted here: " << why;
        m_target = m_root + "t";
        ASSERT_EQ(mkdir(m_target.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        m_mount.unmount();
    }

    RunOutcome run(RunMode mode)
    {
        TestHost host;
        host.settings.deleteToBin = false;
        Engine engine{platform, clock, host, host};
        engine.state.runMode = mode;
        SynchronizeFolder(engine, tree.path("s"), m_target, options);
        RunOutcome outcome;
        outcome.copied = engine.stats.copiedFiles;
        for (const auto &line : host.lines) {
            if (line.image == RowImage::Error)
                outcome.errors.push_back(line.text + " | " + line.reason);
            if (line.text.find(" keeps no ") != std::string::npos)
                outcome.refusals.push_back(line.text);
        }
        return outcome;
    }
    std::string target(const std::string &rel) const
    {
        return m_target + "/" + rel;
    }

    TempTree disks;
    TempTree tree;
    PosixPlatform platform;
    TestMount m_mount;
    std::string m_root;
    std::string m_target;
    TestClock clock{"2024-03-10 09:30:00"};
    TaskOptions options;
};

TEST_P(FileSystems, SynchronizesAndKeepsWhatTheDiskCanKeep)
{
    const Disk &disk = GetParam();
    const std::vector<std::string> files = {"a.txt", "sub/b.txt", "sub/deep/c.bin", "odd.txt"};
    tree.file("s/a.txt", "alpha", "2024-01-02 10:00:11.5123456");
    tree.file("s/sub/b.txt", "beta", "2024-01-02 10:00:12.25");
    tree.file("s/sub/deep/c.bin", std::string(70000, 'c'), "2024-01-03 08:00:00");
    tree.file("s/odd.txt", "odd", "2024-01-02 10:00:13.999");
    ASSERT_EQ(chmod(tree.path("s/a.txt").c_str(), 0640), 0);
    ASSERT_EQ(chmod(tree.path("s/sub/b.txt").c_str(), 0755), 0);

    RunOutcome first = run(RunMode::SyncRemoveExtras);
    EXPECT_EQ(first.copied, 4);
    EXPECT_TRUE(first.errors.empty()) << first.errors.at(0);
    if (disk.keepsModes && disk.stepNs != 0) {
        EXPECT_TRUE(first.refusals.empty()) << first.refusals.at(0);
    }
    if (disk.mounting == Mounting::Refusing && (!disk.keepsModes || disk.stepNs == 0)) {
        EXPECT_EQ(first.refusals.size(), 1u) << "said once for the task, not per item";
    }

    // Nothing changed: nothing copied, nothing replaced.
    RunOutcome unchanged = run(RunMode::SyncRemoveExtras);
    EXPECT_EQ(unchanged.copied, 0);
    EXPECT_TRUE(unchanged.errors.empty()) << unchanged.errors.at(0);

    // What the disk keeps: times to its own step, modes where it has them.
    for (const std::string &rel : files) {
        const int64_t source = nanosecondsOf(tree.path("s/" + rel));
        const int64_t kept = nanosecondsOf(target(rel));
        const auto step = static_cast<int64_t>(disk.stepNs);
        if (step != 0) {
            EXPECT_LT(std::abs(kept - source), step) << rel;
            EXPECT_EQ(kept % step, 0) << rel;
        }
        if (disk.keepsModes) {
            EXPECT_EQ(modeOf(target(rel)), modeOf(tree.path("s/" + rel))) << rel;
        }
    }

    // A change of the same size (made now, as an edit is), a new file and one the source
    // lost ([Rem]).
    tree.file("s/a.txt", "ALPHA");
    tree.file("s/new.txt", "new");
    ASSERT_EQ(unlink(tree.path("s/odd.txt").c_str()), 0);
    RunOutcome changed = run(RunMode::SyncRemoveExtras);
    EXPECT_EQ(changed.copied, 2);
    EXPECT_TRUE(changed.errors.empty()) << changed.errors.at(0);
    EXPECT_EQ(access(target("odd.txt").c_str(), F_OK), -1);
    EXPECT_EQ(run(RunMode::SyncRemoveExtras).copied, 0);

    // [Mut]: what only the target has comes back into the source.
    const int fd = open(target("back.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "back", 4), 4);
    close(fd);
    RunOutcome mutual = run(RunMode::SyncMutual);
    EXPECT_EQ(mutual.copied, 1);
    EXPECT_TRUE(mutual.errors.empty()) << mutual.errors.at(0);
    EXPECT_EQ(tree.read("s/back.txt"), "back");
    EXPECT_EQ(run(RunMode::SyncMutual).copied, 0);
}

TEST_P(FileSystems, NamesThatDifferInCaseOnlyAreAClashWhereTheDiskFoldsCase)
{
    const Disk &disk = GetParam();
    if (!disk.foldsCase)
        GTEST_SKIP() << disk.name << " tells names that differ in case apart";
    tree.file("s/Readme.txt", "one");
    tree.file("s/README.TXT", "other");
    tree.file("s/Dir/a.txt", "a");
    tree.file("s/DIR/b.txt", "b");

    std::string kept;
    for (int round = 0; round < 3; ++round) {
        const RunOutcome outcome = run(RunMode::SyncOneWay);
        // Every run says so, naming both; neither is written over the other.
        ASSERT_EQ(outcome.errors.size(), 2u) << round;
        for (const std::string &line : outcome.errors) {
            const bool file = line.find("Readme.txt") != std::string::npos &&
                              line.find("README.TXT") != std::string::npos;
            const bool folder =
                line.find("Dir") != std::string::npos && line.find("DIR") != std::string::npos;
            EXPECT_TRUE(file || folder) << line;
        }
        const std::string now = platform.readFile(target("readme.txt")).value_or("(none)");
        if (round == 0)
            kept = now;
        EXPECT_EQ(now, kept) << "the first in the walk keeps the name";
        EXPECT_EQ(outcome.copied, round == 0 ? 2 : 0) << round;
    }
}

constexpr uint64_t kSecond = 1000000000;

// A disk the kernel mounts from a loop device.
Disk kernelDisk(const std::string &name, std::vector<std::string> mkfs, int sizeMb,
                const std::string &type, uint64_t stepNs = 1)
{
    Disk disk;
    disk.name = name;
    disk.tools = {mkfs.front(), "losetup"};
    disk.mkfs = std::move(mkfs);
    disk.sizeMb = sizeMb;
    disk.type = type;
    disk.stepNs = stepNs;
    return disk;
}

// A disk without permissions that a FUSE driver mounts.
Disk fuseDisk(const std::string &name, std::vector<std::string> mkfs, Mounting mounting,
              const std::string &driver, uint64_t stepNs, bool foldsCase)
{
    Disk disk;
    disk.name = name;
    disk.tools = {mkfs.front(), driver};
    if (mounting == Mounting::FuseLoopDevice)
        disk.tools.emplace_back("losetup");
    disk.mkfs = std::move(mkfs);
    disk.mounting = mounting;
    disk.type = driver;
    disk.stepNs = stepNs;
    disk.keepsModes = false;
    disk.foldsCase = foldsCase;
    return disk;
}

// The tests' own FUSE file system, refusing one call.
Disk refusingDisk(const std::string &name, const std::string &refusal, uint64_t stepNs,
                  bool keepsModes)
{
    Disk disk;
    disk.name = name;
    disk.mounting = Mounting::Refusing;
    disk.type = refusal;
    disk.stepNs = stepNs;
    disk.keepsModes = keepsModes;
    return disk;
}

Disk fatDisk()
{
    Disk disk = fuseDisk("Fat", {"mkfs.vfat"}, Mounting::FuseImage, "fusefat", 2 * kSecond, true);
    disk.driverOptions = {"-o", "rw+"};
    return disk;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FileSystems,
    ::testing::Values(
        kernelDisk("Ext4", {"mkfs.ext4", "-q", "-F"}, 16, "ext4"),
        // 128-byte inodes keep whole seconds, as ext3 and many NAS volumes do.
        kernelDisk("Ext4SmallInodes", {"mkfs.ext4", "-q", "-F", "-I", "128"}, 16, "ext4", kSecond),
        kernelDisk("Xfs", {"mkfs.xfs", "-q", "-f"}, 320, "xfs"),
        kernelDisk("Btrfs", {"mkfs.btrfs", "-q", "-f"}, 128, "btrfs"), fatDisk(),
        fuseDisk("ExFat", {"mkfs.exfat"}, Mounting::FuseLoopDevice, "mount.exfat-fuse", kSecond,
                 true),
        fuseDisk("Ntfs", {"mkntfs", "-q", "-F", "-Q"}, Mounting::FuseImage, "ntfs-3g", 100, false),
        // FUSE drivers and shares that refuse one call for every item.
        refusingDisk("RefusesTimes", "utimens-enosys", 0, true),
        refusingDisk("RefusesTimesAsNotPermitted", "utimens-eperm", 0, true),
        refusingDisk("RefusesModes", "chmod-enosys", 1, false),
        refusingDisk("RefusesModesAsNotPermitted", "chmod-eperm", 1, false),
        refusingDisk("RefusesRenameWithoutReplace", "noreplace-einval", 1, true)),
    [](const ::testing::TestParamInfo<Disk> &info) { return info.param.name; });

} // namespace
} // namespace tarnwick
