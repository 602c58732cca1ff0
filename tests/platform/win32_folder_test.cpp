// The open-folder primitives on Windows where the system differs: a folder renamed while it
// is open, and links (a Wine folder link is a reparse point, but Wine hands out what it
// points to even to a handle opened on the link itself).

#include "temptree.h"
#include "win32_links.h"
#include "win32folder.h"
#include "win32fs.h"
#include "win32platform.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using win32::widen;

TEST(Win32Folder, AnOpenFolderStaysTheFolderThatWasOpened)
{
    TempTree tree;
    Win32Platform platform;
    tree.folder("t/sub");
    Opened<Folder> sub = platform.openFolder(tree.path("t/sub"));
    ASSERT_TRUE(sub) << sub.result.error;
    ASSERT_TRUE(
        MoveFileExW(widen(tree.path("t/sub")).c_str(), widen(tree.path("t/sub.old")).c_str(), 0));
    tree.folder("t/sub");

    Opened<OutFile> made = sub.item->createFile("x.txt", 0644);
    ASSERT_TRUE(made) << made.result.error;
    ASSERT_TRUE(made.item->write("mine").ok);
    ASSERT_TRUE(made.item->finish().ok);

    EXPECT_EQ(tree.read("t/sub.old/x.txt"), "mine");
    EXPECT_FALSE(tree.exists("t/sub/x.txt"));
    Opened<Folder> again = platform.openFolder(tree.path("t/sub.old"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.item->identity().same(sub.item->identity()));
}

// t/linked is a link to victim/, which holds a read-only file: no primitive reaches it.
TEST(Win32Folder, ALinkIsALinkToEveryPrimitive)
{
    TempTree tree;
    Win32Platform platform;
    const std::string victimFile = tree.file("victim/p.txt", "precious");
    makeReadOnly(victimFile);
    tree.folder("t");
    if (!makeFolderLink(tree.path("t/linked"), tree.path("victim")))
        GTEST_SKIP() << "no folder link can be made here";
    Opened<Folder> t = platform.openFolder(tree.path("t"));
    ASSERT_TRUE(t) << t.result.error;
    Folder &folder = *t.item;

    const LookUpResult link = folder.lookUp("linked");
    ASSERT_TRUE(link.found());
    EXPECT_EQ(link.entry.kind, ItemKind::Link);
    EXPECT_FALSE(link.entry.isFolder());
    auto listing = folder.list();
    ASSERT_TRUE(listing);
    DirEntry entry;
    ASSERT_TRUE(listing->next(entry));
    EXPECT_EQ(entry.kind, ItemKind::Link);

    EXPECT_EQ(folder.openFolder("linked").result.kind, FailKind::IsALink);
    EXPECT_EQ(folder.setAttributes("linked", attr::Normal).kind, FailKind::IsALink);
    EXPECT_FALSE(folder.remove("linked", ItemKind::Folder).ok);
    EXPECT_FALSE(folder.hardLink("linked", folder, "second").ok);

    // Acting on the link itself: done on Windows, refused where only the target is reached.
    const OpResult renamed = folder.rename("linked", folder, "moved", RenameMode::NoReplace);
    if (renamed.ok) {
        EXPECT_EQ(folder.lookUp("moved").entry.kind, ItemKind::Link);
        ASSERT_TRUE(folder.rename("moved", folder, "linked", RenameMode::NoReplace).ok);
    } else {
        EXPECT_EQ(renamed.kind, FailKind::Unsupported) << renamed.error;
    }
    EXPECT_EQ(tree.read("victim/p.txt"), "precious");
    EXPECT_TRUE(tree.exists("victim/p.txt"));
    const OpResult trashed = folder.trash("linked", link.entry.id);
    const OpResult removed = folder.remove("linked", ItemKind::Link);
    if (!removed.ok) {
        EXPECT_EQ(removed.kind, FailKind::Unsupported) << removed.error;
    }
    EXPECT_TRUE(!trashed.ok || !removed.ok || folder.lookUp("linked").notFound());

    EXPECT_EQ(tree.read("victim/p.txt"), "precious");
    const LookUpResult kept = platform.lookUpItem(victimFile);
    EXPECT_TRUE(kept.found() && (kept.entry.attributes & attr::ReadOnly));
}

} // namespace
} // namespace tarnwick
