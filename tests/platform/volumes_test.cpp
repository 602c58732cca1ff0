// Volumes: mount table, volume roots, free space, labels and file-system names, on this
// machine's disks and on small FAT and exFAT disks made for the test.

#include "mounthelpers.h"
#include "posixplatform.h"
#include "posixvolumes.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

// parseMountInfo skips a line it can not read and goes on, so five lines give four mounts and the
// exFAT line after the broken one is still found at index 3.
TEST(MountInfo, ReadsFieldsAndDecodesEscapedMountPoints)
{
    // The optional fields before the lone dash vary in number: none in the first line, two in the
    // second. Type and source must therefore be counted from the dash. Mount points and sources
    // write a blank as the octal escape \040; tab and backslash come as \011 and \134.
    const std::string text =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "45 27 0:40 / /media/my\\040stick rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw\n"
        "46 27 0:41 / /mnt/tab\\011and\\134slash rw - fuse.fusefat /tmp/disk\\040image.img rw\n"
        "this line is broken\n"
        "47 27 7:0 / /mnt/exfat rw - fuseblk /dev/loop0 rw,blksize=4096\n";
    const auto mounts = parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[1].mountPoint, "/media/my stick");
    EXPECT_EQ(mounts[1].fsType, "vfat");
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/tab\tand\\slash");
    EXPECT_EQ(mounts[2].source, "/tmp/disk image.img");
    EXPECT_EQ(mounts[3].major, 7u);
    EXPECT_EQ(mounts[3].minor, 0u);
}

TEST(Volumes, ThisMachineGivesPlausibleAnswers)
{
    PosixPlatform platform;
    TempTree tree;
    const std::string rootName = platform.fileSystemName("/");
    ASSERT_FALSE(rootName.empty());
    // The name is reported in capitals whatever the mount table writes; digits pass, since only
    // lower-case letters are refused.
    for (char c : rootName)
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << rootName;

    const std::string root = platform.volumeRoot(tree.path());
    EXPECT_EQ(root.back(), '/');
    // Nothing of not/yet/there.txt exists, so the answer has to come from the nearest folder above
    // that does.
    EXPECT_EQ(platform.volumeRoot(tree.path("not/yet/there.txt")), root);
    EXPECT_EQ(platform.fileSystemName(tree.path("not/yet/there.txt")),
              platform.fileSystemName(root));
    // Whatever this machine's disk is called, a path answers for the volume that holds it
    // (or would hold it); a file system without a device has no label.
    EXPECT_EQ(platform.volumeLabel(tree.path("not/yet/there.txt")), platform.volumeLabel(root));
    EXPECT_EQ(platform.volumeLabel("/proc/self/status"), "");
    const auto free = platform.freeSpace(tree.path("not/yet/there.txt"));
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(platform.fileSystemName("/proc/self/status"), "PROC");
}

// A mount that appears after the platform has read the mount table is seen, and a mount
// point with a blank in its name is found.
TEST(Volumes, NewMountIsSeenAndItsRootIsTheMountPoint)
{
    PosixPlatform platform;
    TempTree tree;
    const std::string folder = tree.folder("with blank");
    // This first question makes the platform read the mount table while the tmpfs is still
    // missing; without it the test would not show a stale table.
    EXPECT_EQ(platform.fileSystemName(folder + "x"), platform.fileSystemName(tree.path()));
    TestMount small;
    if (const std::string why = small.mountTmpfs(folder, 256); !why.empty())
        GTEST_SKIP() << "needs to mount a tmpfs (root): " << why;

    EXPECT_EQ(platform.fileSystemName(folder + "x"), "TMPFS");
    EXPECT_EQ(platform.volumeRoot(folder + "missing/x.txt"), folder);
    const auto free = platform.freeSpace(folder + "missing/x.txt");
    ASSERT_TRUE(free);
    // The size given to the mount is in KiB: 256 * 1024 is 262144 bytes, and a larger answer would
    // come from the disk underneath.
    EXPECT_LE(*free, 256u * 1024u);
    EXPECT_EQ(platform.volumeLabel(folder), "");

    small.unmount();
    // An unmounted volume must be forgotten too, so the folder answers for the disk below it
    // again.
    EXPECT_EQ(platform.fileSystemName(folder + "x"), platform.fileSystemName(tree.path()));
}

// A small disk image of a foreign file system, mounted through its FUSE driver.
struct ForeignDisk
{
    // Also the last part of the test's name, where googletest takes only letters, digits and
    // underscores.
    const char *name;
    std::vector<std::string> tools; // needed on PATH
    bool fat;                       // else exFAT
    const char *label;
    const char *expectedNamePrefix; // what fileSystemName must begin with
    const char *storedTime;         // what the disk keeps of 10:00:11.500 local time
};

// googletest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const ForeignDisk &disk, std::ostream *out)
{
    *out << disk.name;
}

// SetUp formats and mounts a fresh image for each test, and TearDown unmounts it before the
// members are destroyed, so tree goes with nothing mounted inside its folder. A missing tool or
// right skips the test instead of failing it.
class ForeignDiskTest : public ::testing::TestWithParam<ForeignDisk>
{
protected:
    void SetUp() override
    {
        const ForeignDisk &disk = GetParam();
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a disk image needs root";
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "/dev/fuse is not usable here";
        for (const std::string &tool : disk.tools)
            if (findTool(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        const std::string image = tree.path("disk.img");
        // truncate stretches the empty file to 8 * 1048576 = 8388608 bytes of zeros, the size of
        // the disk that mkfs then formats.
        ASSERT_EQ(truncate(tree.file("disk.img").c_str(), off_t(8) << 20), 0);
        m_mountPoint = tree.folder("mnt");
        if (disk.fat) {
            ASSERT_EQ(runTool({"mkfs.vfat", "-n", disk.label, image}), 0);
            // fsname and subtype make the mount table name the image and the driver.
            const std::string why = m_mount.mountFuse(
                {"fusefat", "-o", "rw+,fsname=" + image + ",subtype=fusefat", image, m_mountPoint},
                m_mountPoint);
            if (!why.empty())
                GTEST_SKIP() << "can not mount the FAT image: " << why;
        } else {
            ASSERT_EQ(runTool({"mkfs.exfat", "-L", disk.label, image}), 0);
            std::string device;
            // attachLoop fills in device, which the mount command below takes in place of the
            // image file.
            if (const std::string why = m_mount.attachLoop(image, device); !why.empty())
                GTEST_SKIP() << "exfat-fuse needs a loop device: " << why;
            const std::string why =
                m_mount.mountFuse({"mount.exfat-fuse", device, m_mountPoint}, m_mountPoint);
            if (!why.empty())
                GTEST_SKIP() << "can not mount the exFAT image: " << why;
        }
    }
    // googletest runs this after a skipped or failed SetUp as well, so unmount is also called with
    // nothing mounted.
    void TearDown() override { m_mount.unmount(); }

    TempTree tree;
    TestMount m_mount;
    std::string m_mountPoint;
    PosixPlatform platform;
};

TEST_P(ForeignDiskTest, ReportsNameAndLabelAndKeepsItsOwnTimes)
{
    const ForeignDisk &disk = GetParam();
    const std::string name = platform.fileSystemName(m_mountPoint + "sub/file.txt");
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(name.rfind(disk.expectedNamePrefix, 0), 0u) << name;
    EXPECT_EQ(platform.volumeLabel(m_mountPoint + "sub/not-there.txt"), disk.label);
    EXPECT_EQ(platform.volumeRoot(m_mountPoint + "sub/not-there.txt"), m_mountPoint);

    const std::string source = tree.file("src/file.txt", "to the stick", "2024-01-02 10:00:11.500");
    ASSERT_EQ(chmod(source.c_str(), 0444), 0); // a disk without permissions must not mind
    const std::string target = m_mountPoint + "sub/file.txt";
    tree.file("src/newer.txt", "replacement", "2024-01-02 10:00:11.500");

    // The fresh disk has no folder sub yet; the transfer has to make it on the way.
    const OpResult first = platform.transfer(source, target, {});
    ASSERT_TRUE(first.ok) << first.error;
    // The second replaces the first.
    const OpResult again = platform.transfer(tree.path("src/newer.txt"), target,
                                             {TransferKind::Copy, CollisionMode::Replace});
    ASSERT_TRUE(again.ok) << again.error;

    const auto entry = platform.lookUp(target);
    ASSERT_TRUE(entry);
    EXPECT_EQ(platform.readFile(target), "replacement");
    // FAT counts in steps of two seconds, so 11.500 is kept as 10; the exFAT entry expects 11,
    // with only the fraction lost.
    EXPECT_EQ(entry->lastWriteTime, fileTimeFromLocalText(disk.storedTime))
        << utcTextOf(entry->lastWriteTime);
    // The folder still holds file.txt, so this removal has to take the contents along.
    EXPECT_TRUE(platform.removeItem(m_mountPoint + "sub", false).ok);
    EXPECT_FALSE(platform.lookUp(m_mountPoint + "sub"));
}

INSTANTIATE_TEST_SUITE_P(
    Disks, ForeignDiskTest,
    ::testing::Values(ForeignDisk{"Fat",
                                  {"mkfs.vfat", "fusefat", "fusermount"},
                                  true,
                                  "TARNFAT",
                                  "FAT",
                                  "2024-01-02 10:00:10"},
                      ForeignDisk{"ExFat",
                                  {"mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"},
                                  false,
                                  "TARNEXFAT",
                                  "EXFAT",
                                  "2024-01-02 10:00:11"}),
    [](const ::testing::TestParamInfo<ForeignDisk> &info) { return info.param.name; });

} // namespace
} // namespace tarnwick
