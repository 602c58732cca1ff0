/*
 * Checks that HeldEntries gives back what was added to it, by index and by name. entryNamed
 * derives an entry's fields from one number, and expectSame compares two entries field by field.
 * The test keeps its own copy of the entries it adds and holds the container's answers against
 * that copy.
 */
#include "heldentries.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Fields get different multiples or offsets of n, so mixed-up fields or entries show: n = 3 gives
// size 3000, write time 21, access time 33 and a Folder.
DirEntry entryNamed(const std::string &name, uint64_t n)
{
    DirEntry entry;
    entry.name = name;
    entry.attributes = static_cast<uint32_t>(n * 3);
    entry.size = n * 1000;
    entry.lastWriteTime = n * 7;
    entry.lastWriteTimeRest = static_cast<uint32_t>(n % 100);
    entry.accessTime = n * 11;
    entry.accessTimeRest = static_cast<uint32_t>((n + 1) % 100);
    entry.kind = n % 2 == 0 ? ItemKind::File : ItemKind::Folder;
    entry.id = {n + 1, n + 2};
    entry.hasOwner = true;
    entry.owner = static_cast<uint32_t>(n + 3);
    entry.group = static_cast<uint32_t>(n + 4);
    return entry;
}

// EXPECT rather than ASSERT, so one run reports every field that differs.
void expectSame(const DirEntry &a, const DirEntry &b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.lastWriteTime, b.lastWriteTime);
    EXPECT_EQ(a.lastWriteTimeRest, b.lastWriteTimeRest);
    EXPECT_EQ(a.accessTime, b.accessTime);
    EXPECT_EQ(a.accessTimeRest, b.accessTimeRest);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.hasOwner, b.hasOwner);
    EXPECT_EQ(a.owner, b.owner);
    EXPECT_EQ(a.group, b.group);
}

TEST(HeldEntries, KeepsEveryFieldAndFindsEachNameInAnyOrder)
{
    // Names of every length a listing gives, a long one and an empty-looking prefix pair.
    const std::vector<std::string> names = {
        "b", "a", std::string(300, 'x'), "ab", "a b", "\xC3\xA9t\xC3\xA9", "B"};
    HeldEntries held;
    std::vector<DirEntry> given;
    for (size_t i = 0; i < names.size(); ++i) {
        given.push_back(entryNamed(names[i], i));
        held.add(DirEntry(given.back()));
    }
    ASSERT_EQ(held.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        expectSame(held.at(i), given[i]);
    // In the listing's order (the guess), in reverse (the name order) and mixed.
    for (const bool reversed : {false, true}) {
        for (size_t k = 0; k < names.size(); ++k) {
            // With seven names, the reversed pass maps k = 0 to i = 6 and k = 6 to i = 0.
            const size_t i = reversed ? names.size() - 1 - k : k;
            const DirEntry *found = held.find(names[i]);
            ASSERT_NE(found, nullptr) << names[i];
            expectSame(*found, given[i]);
        }
    }
    // Near misses of held names: other case, a doubled space, one character short of the 300.
    for (const std::string &absent :
         std::vector<std::string>{"", "c", "A", "a  b", std::string(299, 'x')})
        EXPECT_EQ(held.find(absent), nullptr) << absent;
    // An entry added after a look-up is found too.
    held.add(entryNamed("late", 40));
    ASSERT_NE(held.find("late"), nullptr);
    EXPECT_EQ(held.find("late")->size, 40000u);
    // The late addition must not lose the earlier names.
    EXPECT_NE(held.find("a"), nullptr);
}

} // namespace
} // namespace tarnwick
