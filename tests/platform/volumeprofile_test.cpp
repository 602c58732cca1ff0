// What a volume keeps, learned on the volume itself.

#include "volumeprofile.h"

#include "fakeplatform.h"
#include "temptree.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Op = FakePlatform::Op;

// timeStepFrom gets the step from one pair of times, the one set and the one the disk kept, and
// takes the finest step that explains the gap. The flag in TimeStep tells that the kept time was
// rounded up.
TEST(VolumeProfile, StepIsTheFinestOneTheKeptTimeFits)
{
    constexpr int64_t second = 1000000000;
    // The second is odd and the last nine digits are all non-zero, so each coarser step moves the
    // time by a different amount. Kept as .123456700 it lost 89 ns, a step of 100 rounded down; as
    // .123456800 it gained 11, the same step rounded up; the even second just below means a step
    // of two seconds.
    const int64_t set = 1700000001 * second + 123456789;
    struct Case
    {
        int64_t kept;
        std::optional<TimeStep> expected;
    };
    const Case cases[] = {
        {set, TimeStep{1, false}},
        {set - 89, TimeStep{100, false}},
        {set + 11, TimeStep{100, true}},
        {set - 789, TimeStep{1000, false}},
        {set - 3456789, TimeStep{10000000, false}},
        {set - 123456789, TimeStep{uint64_t(second), false}},
        {set + second - 123456789, TimeStep{uint64_t(second), true}},
        {set - second - 123456789, TimeStep{uint64_t(2 * second), false}},
        {set + 7 * second, std::nullopt}, // the time was not kept at all
    };
    for (const Case &c : cases)
        EXPECT_EQ(timeStepFrom(set, c.kept), c.expected) << c.kept - set;
}

TEST(VolumeProfile, LearnsTheStepOnceOnTheVolumeAndLeavesNothingBehind)
{
    TempTree tree;
    FakePlatform fake;
    tree.folder("coarse/sub");
    tree.folder("fine");
    // Only times under coarse are rounded, though both folders lie on one volume. The later answer
    // for fine therefore shows whether it was measured or remembered.
    fake.setTimeStep(tree.path("coarse"), 1000000000);

    {
        VolumeProfiles profiles(fake);
        Opened<Folder> coarse = fake.openFolder(tree.path("coarse/sub"));
        ASSERT_TRUE(coarse);
        EXPECT_EQ(profiles.timeStep(*coarse.item), (TimeStep{1000000000, false}));
        EXPECT_EQ(fake.calls(Op::Transfer), 1);
        // Kept for the volume: asked again, in any of its folders, nothing is made.
        Opened<Folder> fine = fake.openFolder(tree.path("fine"));
        ASSERT_TRUE(fine);
        EXPECT_EQ(profiles.timeStep(*fine.item), (TimeStep{1000000000, false}));
        EXPECT_EQ(profiles.knownTimeStep(coarse.item->identity().volume),
                  (TimeStep{1000000000, false}));
        EXPECT_EQ(fake.calls(Op::Transfer), 1);
        EXPECT_EQ(fake.listNames(tree.path("coarse/sub")), std::vector<std::string>{});
    }
    // A disk whose own times are exact.
    VolumeProfiles profiles(fake);
    // New profiles know nothing yet, so this one measures in fine, where the fake adds no
    // rounding.
    Opened<Folder> fine = fake.openFolder(tree.path("fine"));
    ASSERT_TRUE(fine);
    const auto step = profiles.timeStep(*fine.item);
    ASSERT_TRUE(step);
    EXPECT_LE(step->nanoseconds, 100u);
    EXPECT_EQ(fake.listNames(tree.path("fine")), std::vector<std::string>{});
}

TEST(VolumeProfile, AFolderThatTakesNoFileTellsNoStepAndIsNotAskedAgain)
{
    TempTree tree;
    FakePlatform fake;
    tree.folder("locked");
    fake.failOn(Op::Transfer, tree.path("locked"), "Permission denied");
    VolumeProfiles profiles(fake);
    Opened<Folder> locked = fake.openFolder(tree.path("locked"));
    ASSERT_TRUE(locked);

    EXPECT_EQ(profiles.timeStep(*locked.item), std::nullopt);
    // The failure is remembered as well: the transfer count stays at one after the second
    // question.
    EXPECT_EQ(profiles.timeStep(*locked.item), std::nullopt);
    EXPECT_EQ(fake.calls(Op::Transfer), 1);
}

TEST(VolumeProfile, ARefusalIsNotedOncePerVolumeAndCall)
{
    TempTree tree;
    FakePlatform fake;
    VolumeProfiles profiles(fake);
    EXPECT_FALSE(profiles.refuses(7, VolumeCall::Times));
    EXPECT_TRUE(profiles.noteRefusal(7, VolumeCall::Times, "Operation not permitted"));
    EXPECT_FALSE(profiles.noteRefusal(7, VolumeCall::Times, "Operation not permitted"));
    EXPECT_TRUE(profiles.noteRefusal(7, VolumeCall::Permissions, "Function not implemented"));
    EXPECT_TRUE(profiles.noteRefusal(8, VolumeCall::Times, "Function not implemented"));
    EXPECT_TRUE(profiles.refuses(7, VolumeCall::Times));
    EXPECT_FALSE(profiles.refuses(8, VolumeCall::Permissions));
    // The repeated refusal added no entry, and the list keeps the order of noting, so index 1 is
    // the permissions call on volume 7.
    ASSERT_EQ(profiles.refusals().size(), 3u);
    EXPECT_EQ(profiles.refusals()[1].reason, "Function not implemented");
    EXPECT_STREQ(keptThingOf(VolumeCall::Permissions), "permissions");
}

} // namespace
} // namespace tarnwick
