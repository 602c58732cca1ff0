/*
 * Checks the tag that can stand before a path: the label of its volume in brackets, as in
 * "[BACKUP]/path". The tests cover adding a tag, stripping it, comparing it with the volume's
 * present label, and finding an item only when the tag fits. Adding and comparing both ask the
 * platform for the label, so a tag speaks of the volume found there at the time of the call. Most
 * tests use fake volumes with known labels; the last one uses the real system.
 */
#include "fakeplatform.h"
#include "temptree.h"
#include "volumetag.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// A fake whose one volume label the test can change between calls.
class SwappableLabelPlatform : public FakePlatform
{
public:
    std::string label;
    // The path is ignored, so for this platform all paths lie on one volume.
    std::string volumeLabel(const std::string &) override { return label; }
};

struct VolumeTags : testing::Test
{
    TempTree tree;
    FakePlatform platform;
    // The tests append names straight to this path, so they rely on tree.folder() ending it with a
    // separator. It has to be declared after the tree that makes it.
    std::string usb = tree.folder("usb");

    void SetUp() override { platform.addVolume(usb, "BACKUP", "FAT32"); }
};

} // namespace

TEST(VolumeTag, StripTakesEverythingAfterTheFirstClosingBracket)
{
    struct Case
    {
        const char *text;
        const char *plain;
    };
    // A bracket counts as a tag only at the very start, and the tag ends at the first closing
    // bracket, so "[a]b]/x" leaves "b]/x". A tag that is never closed leaves no path at all.
    const Case cases[] = {
        {"/home/u/a", "/home/u/a"},
        {"[DATA]/home/u/a", "/home/u/a"},
        {"[]/home/u/a", "/home/u/a"},
        {"[no end/home", ""},
        {"[a]b]/x", "b]/x"},
        {"", ""},
        {"/home/[x]/a", "/home/[x]/a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripVolumeTag(c.text), c.plain) << c.text;
}

TEST_F(VolumeTags, AddTagsWithTheLabelOfTheVolumeHoldingThePath)
{
    EXPECT_EQ(AddVolumeTag(platform, usb + "music"), "[BACKUP]" + usb + "music");
    // The path need not exist; the label is that of the volume where it would lie.
    EXPECT_EQ(AddVolumeTag(platform, usb + "not/yet/there"), "[BACKUP]" + usb + "not/yet/there");
}

TEST_F(VolumeTags, TagMatchesOnlyTheExactLabel)
{
    EXPECT_TRUE(VolumeTagMatches(platform, usb + "music"));
    EXPECT_TRUE(VolumeTagMatches(platform, "[BACKUP]" + usb + "music"));
    EXPECT_FALSE(VolumeTagMatches(platform, "[backup]" + usb + "music"));
    EXPECT_FALSE(VolumeTagMatches(platform, "[OTHER]" + usb + "music"));
    // "[]" is a tag for an empty label, which is not the same as no tag: the untagged path above
    // matches, this one does not.
    EXPECT_FALSE(VolumeTagMatches(platform, "[]" + usb + "music"));
}

TEST_F(VolumeTags, EmptyTagMatchesAVolumeWithoutLabel)
{
    const std::string bare = tree.folder("bare");
    platform.addVolume(bare, "", "EXT4");
    EXPECT_EQ(AddVolumeTag(platform, bare + "x"), "[]" + bare + "x");
    EXPECT_TRUE(VolumeTagMatches(platform, "[]" + bare + "x"));
}

TEST_F(VolumeTags, LabelHoldingClosingBracketDoesNotMatchItsOwnVolume)
{
    const std::string odd = tree.folder("odd");
    platform.addVolume(odd, "A]B", "EXT4");
    const std::string tagged = AddVolumeTag(platform, odd + "x");
    EXPECT_EQ(tagged, "[A]B]" + odd + "x");
    // Read back, the tag ends at the first closing bracket, so "A" is compared with the label
    // "A]B".
    EXPECT_FALSE(VolumeTagMatches(platform, tagged));
}

TEST(VolumeTag, LabelIsReadAfreshOnEveryCall)
{
    SwappableLabelPlatform platform;
    platform.label = "FIRST";
    const std::string tagged = AddVolumeTag(platform, "/mnt/x");
    EXPECT_EQ(tagged, "[FIRST]/mnt/x");
    EXPECT_TRUE(VolumeTagMatches(platform, tagged));
    // The path stays the same and just the label changes, so a remembered label would show up in
    // the next two checks.
    platform.label = "SECOND";
    EXPECT_FALSE(VolumeTagMatches(platform, tagged));
    EXPECT_EQ(AddVolumeTag(platform, "/mnt/x"), "[SECOND]/mnt/x");
}

TEST(VolumeTag, LabelIsCutAt255Characters)
{
    SwappableLabelPlatform platform;
    std::string long300;
    for (int i = 0; i < 300; ++i)
        long300 += "\xC3\xA9";
    platform.label = long300;
    // The cut counts characters, not bytes: each é takes two bytes, so 255 of them are 510 bytes.
    EXPECT_EQ(VolumeLabelOf(platform, "/"), long300.substr(0, 510));
}

TEST_F(VolumeTags, ExistsNeedsMatchingTagAndAnItemAndAlwaysGivesThePlainPath)
{
    tree.file("usb/song.mp3", "x");
    struct Case
    {
        std::string text;
        bool exists;
        std::string plain;
    };
    const Case cases[] = {
        {"[BACKUP]" + usb + "song.mp3", true, usb + "song.mp3"},
        {"[BACKUP]" + usb, true, usb},
        {usb + "song.mp3", true, usb + "song.mp3"},
        {"[OTHER]" + usb + "song.mp3", false, usb + "song.mp3"},
        {"[BACKUP]" + usb + "gone.mp3", false, usb + "gone.mp3"},
        {"[BACKUP" + usb + "song.mp3", false, ""},
    };
    for (const Case &c : cases) {
        // Starting from a leftover value shows that the path is written in each case, also when
        // the answer is false. The tag without an end gives an empty path.
        std::string plain = "stale";
        EXPECT_EQ(ExistsOnTaggedVolume(platform, c.text, plain), c.exists) << c.text;
        EXPECT_EQ(plain, c.plain) << c.text;
    }
}

TEST(VolumeTag, RealVolumeMatchesTheTagOfAPathNotMadeYet)
{
    TempTree tree;
    const std::unique_ptr<Platform> platform = createSystemPlatform();
    const std::string later = tree.path("not/yet/made");
    const std::string tagged = AddVolumeTag(*platform, later);
    // The expected label comes from the folder that does exist, since the tagged path has not been
    // made yet.
    EXPECT_EQ(tagged, "[" + platform->volumeLabel(tree.path()) + "]" + later);
    EXPECT_TRUE(VolumeTagMatches(*platform, tagged));

    std::string plain;
    // A fitting tag is not enough while no item is there. The same tagged text succeeds once the
    // folder has been made.
    EXPECT_FALSE(ExistsOnTaggedVolume(*platform, tagged, plain));
    tree.folder("not/yet/made");
    EXPECT_TRUE(ExistsOnTaggedVolume(*platform, tagged, plain));
    EXPECT_EQ(plain, later);
}
