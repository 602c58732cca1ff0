#pragma once

// A Platform for tests: the real services of this system underneath, with what a test
// cannot arrange on a real disk laid over them.
//
//   FakePlatform fake;                                   // wraps createSystemPlatform()
//   fake.addVolume(tree.path("usb"), "BACKUP", "FAT32"); // labelled FAT stick
//   fake.setFreeSpace(tree.path("usb"), 100);            // nearly full
//   fake.failOn(FakePlatform::Op::Transfer, tree.path("src/locked"));
//   ... run the code under test with `fake` as its Platform ...
//   EXPECT_EQ(fake.calls(FakePlatform::Op::LookUp), 1);
//   EXPECT_EQ(fake.trashed().at(0).originalPath, tree.path("target/old.txt"));
//
// What it changes:
// - Volumes: paths under a prefix given to addVolume report that label, file-system name
//   and (when set) free space; the longest matching prefix wins; other paths go to the
//   real platform. Prefixes match whole path components, with or without a trailing separator.
// - Open folders wrap the real ones: every primitive goes to the disk through them, with the
//   failures, hooks and trash below laid over.
// - FAT times: a last-write time set on an item under a volume whose name begins with "FAT"
//   is rounded down to an even second, as Linux's FAT drivers keep it.
// - Failures: an operation named with failOn fails, without touching the disk, for every
//   path that begins with the prefix. Transfer: reading a file or link under the prefix, or
//   writing a new item (file, link, folder) or a rename under it. Remove: removing, trashing
//   or replacing (renaming over) an item under it. LookUp, ListFolder, CreateFolder and
//   SetAttributes: the primitive of that name, path-based or on an open folder.
// - Dates and times come out as "yyyy-MM-dd" and "HH:mm:ss" of the UTC time, whatever
//   the locale and time zone.
// - lookUpItem: a LookUp failure gives the status Failed ("could not look").
// - onTransfer runs before a file or link is read for a copy, and before a move's rename,
//   with the source path (e.g. to take the source away between the listing and the copy).
// - beforeChange runs before every primitive that changes the disk in an open folder, with
//   the path of the item it is about to change (e.g. to swap a folder for a link, or to
//   create a file, between the listing and the action).
// - The trash of an open folder moves the item into a trash folder of this fake (removed
//   with it) and records where it came from, instead of using the desktop trash.
// - sortListings: folders list in name order (open ones and those listed by path);
//   reverseListingsUnder: the folders below one list in reverse name order.
// - Places: executableFolder and applicationDataFolder can be set.
// - The decimal separator is "." unless set, whatever the locale.
// - Every call is counted per operation (Transfer: each new file or link written).

#include "platform.h"
#include "temptree.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class FakePlatform : public Platform
{
public:
    enum class Op {
        ListFolder,
        LookUp,
        FileExists,
        FolderExists,
        ReadFile,
        CreateFolder,
        DeleteFile,
        WriteFile,
        Transfer,
        Remove,
        Replace,
        RealPath,
        SetAttributes,
        FreeSpace,
        VolumeLabel,
        FileSystemName,
        ToLocalTime,
        FormatShortDate,
        FormatLongTime,
        ParseShortDate,
        ToLower,
        DecimalSeparator,
        ExecutableFolder,
        ApplicationDataFolder,
        Count_ // number of operations, not an operation
    };

    // One item that removeItem(path, true) took.
    struct TrashedItem
    {
        std::string originalPath; // the open folder's path and the item's name
        std::string trashPath;    // where it now lies, inside trashFolder()
    };

    FakePlatform();
    explicit FakePlatform(std::unique_ptr<Platform> inner);
    ~FakePlatform() override;

    // --- Arranging ---
    void addVolume(const std::string &prefix, const std::string &label, const std::string &fsName,
                   std::optional<uint64_t> freeBytes = std::nullopt);
    // Free space under prefix (a volume is added for it when there is none yet, with the
    // real label and file-system name).
    void setFreeSpace(const std::string &prefix, uint64_t bytes);
    // Successive freeSpace calls under prefix give these values; the last one repeats
    // (e.g. {10, 10, 1000000}: still short on the first Retry, enough on the second).
    void setFreeSpaceSequence(const std::string &prefix, std::vector<uint64_t> bytes);
    // Called before every freeSpace answer with the path asked about; may call
    // setFreeSpace to change the answer.
    void onFreeSpace(std::function<void(const std::string &path)> hook);
    // Makes op fail for paths beginning with prefix; error is the reported reason.
    void failOn(Op op, const std::string &prefix, const std::string &error = "injected failure");
    void clearFailures();
    // Runs before a file or link is read for a copy, and before a move, with the source path.
    void onTransfer(std::function<void(const std::string &source)> hook);
    // Runs before every change in an open folder with the path of the item it changes.
    void beforeChange(std::function<void(const std::string &path)> hook);
    void setExecutableFolder(const std::string &folder);
    void setApplicationDataFolder(const std::string &folder);
    // Open folders list their entries in name order (a test can then say which comes next).
    void sortListings(bool sorted) { m_sortListings = sorted; }
    // Open folders at or below folder list their entries in reverse name order, whatever
    // sortListings says (the two sides of a walk then list in different orders).
    void reverseListingsUnder(const std::string &folder) { m_reversedUnder = folder; }
    // Runs each time an open folder's listing gives an entry, with the folder's path (as
    // the folder has it) and the number of entries that listing has given so far.
    void onListingEntry(std::function<void(const std::string &folder, size_t given)> hook)
    {
        m_listingHook = std::move(hook);
    }
    // The listing a folder at path gives, in the order asked for.
    std::unique_ptr<DirListing> ordered(const std::string &path,
                                        std::unique_ptr<DirListing> listing) const;
    // Threads a walk may copy through (0 until set: the walk does its disk work itself). The
    // counts and the trash are safe for them; hooks set by a test run on them too.
    void setFileWorkerThreads(int threads) { m_fileWorkerThreads = threads; }
    // The decimal separator the user is taken to use; "." until set.
    void setDecimalSeparator(const std::string &separator) { m_decimalSeparator = separator; }

    // --- Observing ---
    int calls(Op op) const { return m_calls[static_cast<size_t>(op)]; }
    void resetCalls()
    {
        for (auto &calls : m_calls)
            calls = 0;
    }
    const std::vector<TrashedItem> &trashed() const { return m_trashed; }
    // The folder that stands for the trash, ending with the separator.
    const std::string &trashFolder() const { return m_trash.path(); }
    Platform &inner() { return *m_inner; }
    // Every writeFileAtomic call so far: the path and the durability asked for.
    struct Write
    {
        std::string path;
        WriteDurability durability;
    };
    const std::vector<Write> &writes() const { return m_writes; }

    // --- Platform ---
    Opened<Folder> openFolder(const std::string &path) override;
    uint64_t processId() override { return m_inner->processId(); }
    bool processMayBeRunning(uint64_t id) override { return m_inner->processMayBeRunning(id); }
    int fileWorkerThreads() override { return m_fileWorkerThreads; }
    std::unique_ptr<DirListing> listFolder(const std::string &folder) override;
    std::optional<DirEntry> lookUp(const std::string &path) override;
    LookUpResult lookUpItem(const std::string &path) override;
    std::optional<std::string> realPath(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    std::optional<std::string> readFile(const std::string &path) override;
    OpResult createFolder(const std::string &path) override;
    OpResult deleteFile(const std::string &path) override;
    OpResult writeFileAtomic(const std::string &path, const std::string &bytes,
                             WriteDurability durability) override;
    OpResult setAttributes(const std::string &path, uint32_t attributes) override;
    std::optional<uint64_t> freeSpace(const std::string &path) override;
    std::string volumeLabel(const std::string &path) override;
    std::string fileSystemName(const std::string &path) override;
    LocalTime toLocalTime(FileTime time) override;
    std::string formatShortDate(const LocalTime &time) override;
    std::string formatLongTime(const LocalTime &time) override;
    std::optional<CalendarDate> parseShortDate(const std::string &text) override;
    std::string toLower(const std::string &text) override;
    std::string decimalSeparator() override;
    std::string executableFolder() override;
    std::string applicationDataFolder() override;

private:
    friend class FakeFolder;
    friend class FakeOutFile;
    struct Volume
    {
        std::string prefix;
        std::string label;
        std::string fsName;
        std::vector<uint64_t> freeBytes; // empty: ask the real platform
        size_t nextFree = 0;
    };
    struct Failure
    {
        Op op;
        std::string prefix;
        std::string error;
    };

    void count(Op op) { ++m_calls[static_cast<size_t>(op)]; }
    Volume *volumeOf(const std::string &path);
    const Failure *failing(Op op, const std::string &path) const;
    // The time a FAT volume under path would keep of lastWrite.
    ItemTimes keptTimes(const std::string &path, ItemTimes times);
    OpResult injected(Op op, const std::string &path);
    // Moves the item name of folder into this fake's trash.
    OpResult trashItem(Folder &folder, const std::string &name);

    std::unique_ptr<Platform> m_inner;
    std::vector<Volume> m_volumes;
    std::vector<Failure> m_failures;
    std::vector<Write> m_writes;
    std::function<void(const std::string &)> m_freeSpaceHook;
    std::function<void(const std::string &)> m_transferHook;
    std::function<void(const std::string &)> m_changeHook;
    std::function<void(const std::string &, size_t)> m_listingHook;
    std::optional<std::string> m_executableFolder;
    std::optional<std::string> m_applicationDataFolder;
    std::string m_decimalSeparator = ".";
    bool m_sortListings = false;
    std::optional<std::string> m_reversedUnder;
    // Counted from the walk's file workers too.
    std::array<std::atomic<int>, static_cast<size_t>(Op::Count_)> m_calls{};
    int m_fileWorkerThreads = 0;
    std::mutex m_trashMutex;
    TempTree m_trash;
    std::vector<TrashedItem> m_trashed;
};

} // namespace tarnwick
