/*
 * Puts test controls between the code under test and a real Platform: calls go on to the inner
 * platform after passing injected failures, hooks and counts. Folders and files opened through it
 * come back wrapped, so work done through handles meets the same controls as work done by path.
 * The wrappers keep a reference to the one FakePlatform and ask it at the time of the call, so a
 * failure or hook set later also affects folders already open, and the platform must outlive them.
 * Volumes, date formats and the trash are answered from the fake's own state, so results do not
 * hang on the machine.
 */
#include "fakeplatform.h"

#include "timetext.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace tarnwick {

// A file read through the fake: the real open file inside.
class FakeInFile : public InFile
{
public:
    explicit FakeInFile(std::unique_ptr<InFile> inner) : m_inner(std::move(inner)) {}
    const DirEntry &info() const override { return m_inner->info(); }
    // FakeOutFile::copyFrom uses this to reach the real file behind the wrapper.
    InFile &inner() { return *m_inner; }

private:
    std::unique_ptr<InFile> m_inner;
};

// A new file written through the fake: FAT volumes keep its time rounded.
class FakeOutFile : public OutFile
{
public:
    FakeOutFile(FakePlatform &fake, std::unique_ptr<OutFile> inner, std::string path)
        : m_fake(fake), m_inner(std::move(inner)), m_path(std::move(path))
    {
    }
    CopyStep copyFrom(InFile &in, uint64_t maxBytes) override
    {
        // The inner output file is given the inner source, so it never has to deal with a wrapper
        // it does not know. A source that is not a FakeInFile is passed as it is.
        auto *fakeIn = dynamic_cast<FakeInFile *>(&in);
        return m_inner->copyFrom(fakeIn ? fakeIn->inner() : in, maxBytes);
    }
    OpResult write(const std::string &bytes) override { return m_inner->write(bytes); }
    OpResult setAttributes(uint32_t attributes) override
    {
        return m_inner->setAttributes(attributes);
    }
    OpResult setTimes(const ItemTimes &times) override
    {
        // The volume is chosen by the path the file was created under; m_path does not follow a
        // later rename.
        return m_inner->setTimes(m_fake.keptTimes(m_path, times));
    }
    OpResult setOwner(uint32_t owner, uint32_t group) override
    {
        return m_inner->setOwner(owner, group);
    }
    bool timesSurviveRename() const override { return m_inner->timesSurviveRename(); }
    OpResult finish() override { return m_inner->finish(); }

private:
    FakePlatform &m_fake;
    std::unique_ptr<OutFile> m_inner;
    std::string m_path;
};

// A listing in name order, read in full from another.
std::unique_ptr<DirListing> sortedListing(DirListing &from, bool reversed)
{
    // The source listing is used up here, so a caller must replace it with the result and not read
    // on from it.
    std::vector<DirEntry> entries;
    DirEntry entry;
    while (from.next(entry))
        entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
    if (reversed)
        std::reverse(entries.begin(), entries.end());
    // A listing that broke off part way still reports its failure: the flag is taken after the
    // loop has read all it could, and goes along with the entries that did arrive.
    return std::make_unique<EntriesListing>(std::move(entries), from.failed());
}

// A listing that tells a hook of each entry it gives.
class HookedListing : public DirListing
{
public:
    HookedListing(std::unique_ptr<DirListing> inner, std::string folder,
                  std::function<void(const std::string &, size_t)> hook)
        : m_inner(std::move(inner)), m_folder(std::move(folder)), m_hook(std::move(hook))
    {
    }
    bool next(DirEntry &entry) override
    {
        if (!m_inner->next(entry))
            return false;
        // The hook runs after the entry was fetched but before the caller sees it. The number
        // starts at 1, so the third entry gives the hook 3, and the end of the listing is not
        // reported.
        m_hook(m_folder, ++m_given);
        return true;
    }
    bool failed() const override { return m_inner->failed(); }
    void describeTogether(DirListing &other) override { m_inner->describeTogether(other); }

private:
    std::unique_ptr<DirListing> m_inner;
    std::string m_folder;
    std::function<void(const std::string &, size_t)> m_hook;
    size_t m_given = 0;
};

// An open folder of the fake: the real one inside, with the fake's failures, hooks, counts,
// FAT times and trash laid over.
class FakeFolder : public Folder
{
public:
    FakeFolder(FakePlatform &fake, std::unique_ptr<Folder> inner)
        : m_fake(fake), m_inner(std::move(inner))
    {
    }
    // Lets rename and hardLink hand the real target folder to the real source folder.
    Folder &inner() { return *m_inner; }

    const std::string &path() const override { return m_inner->path(); }
    ItemId identity() const override { return m_inner->identity(); }
    LookUpResult describe() override { return m_inner->describe(); }
    OpResult setOwnAttributes(uint32_t attributes) override
    {
        // Counted before the failure check, so a refused call counts as well. The other counted
        // calls keep the same order.
        m_fake.count(FakePlatform::Op::SetAttributes);
        // An OpResult tests true on success, so !refused is the branch where a failure was
        // injected.
        if (OpResult refused = m_fake.injected(FakePlatform::Op::SetAttributes, path()); !refused)
            return refused;
        return m_inner->setOwnAttributes(attributes);
    }
    OpResult setOwnTimes(const ItemTimes &times) override
    {
        return m_inner->setOwnTimes(m_fake.keptTimes(path(), times));
    }
    OpResult setOwnOwner(uint32_t owner, uint32_t group) override
    {
        return m_inner->setOwnOwner(owner, group);
    }
    // The parent is wrapped too; otherwise walking upwards would leave the fake's failures and
    // hooks behind.
    Opened<Folder> openParent() override { return wrap(m_inner->openParent()); }
    // Asks the fake by path rather than the inner folder, so set volumes, the free space hook and
    // the count apply to open folders as well.
    std::optional<uint64_t> freeSpace() override { return m_fake.freeSpace(path()); }

    OpResult listFailure() const override { return m_inner->listFailure(); }
    std::unique_ptr<DirListing> list() override
    {
        m_fake.count(FakePlatform::Op::ListFolder);
        if (m_fake.failing(FakePlatform::Op::ListFolder, path()))
            return nullptr;
        // The inner list() may give null; ordered() passes that through.
        return m_fake.ordered(path(), m_inner->list());
    }
    std::optional<std::vector<std::string>> listNames() override
    {
        m_fake.count(FakePlatform::Op::ListFolder);
        if (m_fake.failing(FakePlatform::Op::ListFolder, path()))
            return std::nullopt;
        // These names keep the inner folder's order: sorting and the listing hook belong to
        // list().
        return m_inner->listNames();
    }
    LookUpResult lookUp(const std::string &name) override
    {
        m_fake.count(FakePlatform::Op::LookUp);
        // Matched on the item's full path, so a failure set on a folder also hits look-ups of the
        // items inside it. The failure itself is needed here, not just an OpResult, because its
        // text goes into the LookUpResult.
        if (const auto *failure = m_fake.failing(FakePlatform::Op::LookUp, pathOf(name)))
            return {LookUpStatus::Failed, {}, failure->error};
        return m_inner->lookUp(name);
    }
    Opened<Folder> openFolder(const std::string &name) override
    {
        // Opening is neither counted nor refused by the fake; it only makes sure the new folder is
        // wrapped.
        return wrap(m_inner->openFolder(name));
    }
    Opened<Folder> createFolder(const std::string &name, uint32_t mode) override
    {
        m_fake.count(FakePlatform::Op::CreateFolder);
        if (OpResult refused = change(FakePlatform::Op::CreateFolder, name); !refused)
            return {nullptr, refused};
        // A Transfer failure stops folder creation too, so one failOn for Transfer covers both the
        // files and the folders of a tree. Only CreateFolder is counted.
        if (OpResult refused = m_fake.injected(FakePlatform::Op::Transfer, pathOf(name)); !refused)
            return {nullptr, refused};
        return wrap(m_inner->createFolder(name, mode));
    }
    Opened<InFile> openRead(const std::string &name) override
    {
        // The transfer hook runs before the failure check, so a hook can change the source, or set
        // a failure that this same open then meets.
        source(name);
        if (OpResult refused = m_fake.injected(FakePlatform::Op::Transfer, pathOf(name)); !refused)
            return {nullptr, refused};
        Opened<InFile> opened = m_inner->openRead(name);
        // A failed open holds no item to wrap, so the inner result goes back unchanged.
        if (!opened)
            return opened;
        return {std::make_unique<FakeInFile>(std::move(opened.item)), opened.result};
    }
    Opened<OutFile> createFile(const std::string &name, uint32_t mode) override
    {
        m_fake.count(FakePlatform::Op::Transfer);
        if (OpResult refused = change(FakePlatform::Op::Transfer, name); !refused)
            return {nullptr, refused};
        Opened<OutFile> made = m_inner->createFile(name, mode);
        if (!made)
            return made;
        // The wrapper needs the full path to find the volume whose time rounding applies.
        return {std::make_unique<FakeOutFile>(m_fake, std::move(made.item), pathOf(name)),
                made.result};
    }
    std::optional<std::string> readLink(const std::string &name, OpResult &result) override
    {
        source(name);
        if (OpResult refused = m_fake.injected(FakePlatform::Op::Transfer, pathOf(name));
            !refused) {
            // The reason travels through the out parameter, as the return value can only say that
            // there is no text.
            result = refused;
            return std::nullopt;
        }
        return m_inner->readLink(name, result);
    }
    OpResult createLink(const std::string &name, const std::string &text, bool folderLink) override
    {
        m_fake.count(FakePlatform::Op::Transfer);
        if (OpResult refused = change(FakePlatform::Op::Transfer, name); !refused)
            return refused;
        return m_inner->createLink(name, text, folderLink);
    }
    OpResult rename(const std::string &name, Folder &to, const std::string &newName,
                    RenameMode mode) override
    {
        // The transfer hook is told of a source once: for a copy, openRead or readLink has already
        // done so, and for a move this is the place. Renaming a.txt to b.txt calls it; a rename
        // with a temporary name on either side does not.
        if (isTransferTemporaryName(newName) == false && !isTransferTemporaryName(name))
            source(name); // a move (a copy renames its temporary name into place)
        // Failures are tried in order: Transfer on the old path, Transfer on the new path, then
        // Remove on the new path if something is there to be replaced. The change hook hears only
        // the old path.
        if (OpResult refused = change(FakePlatform::Op::Transfer, name); !refused)
            return refused;
        const std::string target = to.pathOf(newName);
        if (OpResult refused = m_fake.injected(FakePlatform::Op::Transfer, target); !refused)
            return refused;
        // Replacing an existing item does away with it, so a Remove failure on the target must
        // refuse the rename. When the target folder is a FakeFolder, this look-up adds to the
        // LookUp count and can meet an injected LookUp failure.
        if (mode == RenameMode::Replace && !to.lookUp(newName).notFound()) {
            if (OpResult refused = m_fake.injected(FakePlatform::Op::Remove, target); !refused)
                return refused;
        }
        // As in copyFrom, the inner folder gets an inner folder as its target, and a folder of
        // another type is passed as it is.
        auto *fakeTo = dynamic_cast<FakeFolder *>(&to);
        return m_inner->rename(name, fakeTo ? fakeTo->inner() : to, newName, mode);
    }
    OpResult hardLink(const std::string &name, Folder &to, const std::string &newName) override
    {
        // Hard links pass straight through, without count, hook or injected failure; only the
        // target is unwrapped.
        auto *fakeTo = dynamic_cast<FakeFolder *>(&to);
        return m_inner->hardLink(name, fakeTo ? fakeTo->inner() : to, newName);
    }
    OpResult remove(const std::string &name, ItemKind kind) override
    {
        // Temporary files skip the change hook and the Remove failures, so clearing up after a
        // transfer still works while a test refuses removal of the real items.
        if (!isTransferTemporaryName(name)) {
            if (OpResult refused = change(FakePlatform::Op::Remove, name); !refused)
                return refused;
        }
        return m_inner->remove(name, kind);
    }
    OpResult setAttributes(const std::string &name, uint32_t attributes) override
    {
        m_fake.count(FakePlatform::Op::SetAttributes);
        if (OpResult refused = change(FakePlatform::Op::SetAttributes, name); !refused)
            return refused;
        return m_inner->setAttributes(name, attributes);
    }
    OpResult setTimes(const std::string &name, const ItemTimes &times) override
    {
        return m_inner->setTimes(name, m_fake.keptTimes(pathOf(name), times));
    }
    OpResult setOwner(const std::string &name, uint32_t owner, uint32_t group) override
    {
        return m_inner->setOwner(name, owner, group);
    }
    OpResult trash(const std::string &name, const ItemId &expected) override
    {
        m_fake.count(FakePlatform::Op::Remove);
        if (OpResult refused = change(FakePlatform::Op::Remove, name); !refused)
            return refused;
        // Looked up after the change hook, so an item the hook removed or swapped is noticed.
        // Going to the inner folder keeps this check out of the LookUp count and away from
        // injected LookUp failures.
        const LookUpResult now = m_inner->lookUp(name);
        if (!now.found())
            return OpResult::failure(FailKind::NotFound,
                                     "Can not move to the trash: " + pathOf(name),
                                     "No such file or directory");
        // An id that is not known can not be compared, so the item is then taken by name alone.
        if (expected.known() && !(now.entry.id == expected))
            return OpResult::failure(FailKind::Changed,
                                     "Can not move to the trash: " + pathOf(name),
                                     "the item changed since it was looked at");
        // The inner folder is passed so that the rename into the trash does not run the hooks and
        // Transfer failures of FakeFolder::rename.
        return m_fake.trashItem(*m_inner, name);
    }

private:
    Opened<Folder> wrap(Opened<Folder> opened)
    {
        // A failed open has no item, so there is nothing to wrap and its result is kept.
        if (!opened)
            return opened;
        return {std::make_unique<FakeFolder>(m_fake, std::move(opened.item)), opened.result};
    }
    void source(const std::string &name)
    {
        if (m_fake.m_transferHook)
            m_fake.m_transferHook(pathOf(name));
    }
    // The hook, then an injected failure of op on the item name.
    OpResult change(FakePlatform::Op op, const std::string &name)
    {
        // The hook comes first so that it can alter the item, or add or clear a failure, before
        // this same call is decided.
        if (m_fake.m_changeHook)
            m_fake.m_changeHook(pathOf(name));
        return m_fake.injected(op, pathOf(name));
    }

    // Not owned: the platform must live longer than the folders it handed out.
    FakePlatform &m_fake;
    std::unique_ptr<Folder> m_inner;
};

FakePlatform::FakePlatform() : FakePlatform(createSystemPlatform()) {}

FakePlatform::FakePlatform(std::unique_ptr<Platform> inner) : m_inner(std::move(inner)) {}

FakePlatform::~FakePlatform() = default;

void FakePlatform::addVolume(const std::string &prefix, const std::string &label,
                             const std::string &fsName, std::optional<uint64_t> freeBytes)
{
    Volume volume{prefix, label, fsName, {}, 0};
    // Without a figure the list stays empty, and freeSpace() then asks the inner platform although
    // the volume is known.
    if (freeBytes)
        volume.freeBytes.push_back(*freeBytes);
    m_volumes.push_back(std::move(volume));
}

void FakePlatform::setFreeSpace(const std::string &prefix, uint64_t bytes)
{
    // A sequence of one value is repeated for every later question.
    setFreeSpaceSequence(prefix, {bytes});
}

void FakePlatform::setFreeSpaceSequence(const std::string &prefix, std::vector<uint64_t> bytes)
{
    for (Volume &volume : m_volumes) {
        // Trailing separators are ignored, so /mnt/a and /mnt/a/ name the same volume. Its old
        // figures are replaced and the sequence starts again from the first.
        if (withoutTrailingSeparators(volume.prefix) == withoutTrailingSeparators(prefix)) {
            volume.freeBytes = std::move(bytes);
            volume.nextFree = 0;
            return;
        }
    }
    // An unknown prefix becomes a volume of its own, with the label and file system name of the
    // inner platform. Under a volume added earlier it takes over for its part of the tree, so a
    // FAT name set on the outer volume no longer applies there.
    Volume volume{prefix, m_inner->volumeLabel(prefix), m_inner->fileSystemName(prefix),
                  std::move(bytes), 0};
    m_volumes.push_back(std::move(volume));
}

void FakePlatform::onFreeSpace(std::function<void(const std::string &path)> hook)
{
    // An empty function takes the hook away, as the callers test it first. The same holds for the
    // transfer and change hooks.
    m_freeSpaceHook = std::move(hook);
}

void FakePlatform::failOn(Op op, const std::string &prefix, const std::string &error)
{
    // Failures add up and stay until clearFailures(); they are not used up by being met.
    m_failures.push_back({op, prefix, error});
}

void FakePlatform::clearFailures()
{
    m_failures.clear();
}

void FakePlatform::onTransfer(std::function<void(const std::string &source)> hook)
{
    // Called with the full path by openRead, readLink and those renames that count as moves.
    m_transferHook = std::move(hook);
}

void FakePlatform::beforeChange(std::function<void(const std::string &path)> hook)
{
    // Run by changes made through an open FakeFolder; the path-based calls such as deleteFile and
    // writeFileAtomic do not run it.
    m_changeHook = std::move(hook);
}

void FakePlatform::setExecutableFolder(const std::string &folder)
{
    m_executableFolder = withTrailingSeparator(folder);
}

void FakePlatform::setApplicationDataFolder(const std::string &folder)
{
    // An empty folder is stored without a separator, and since it is then set, it still takes the
    // place of the inner platform's answer.
    m_applicationDataFolder = folder.empty() ? folder : withTrailingSeparator(folder);
}

FakePlatform::Volume *FakePlatform::volumeOf(const std::string &path)
{
    // The longest matching prefix wins: with volumes /mnt and /mnt/usb, the path /mnt/usb/a
    // belongs to the second. For equal prefixes the one added first stays. The pointer is good
    // only until a volume is added.
    Volume *best = nullptr;
    for (Volume &volume : m_volumes) {
        if (isSameOrInside(path, volume.prefix) &&
            (best == nullptr || volume.prefix.size() > best->prefix.size()))
            best = &volume;
    }
    return best;
}

const FakePlatform::Failure *FakePlatform::failing(Op op, const std::string &path) const
{
    // The earliest matching failure wins, so its text is the one reported when several cover the
    // path. The pointer leads into m_failures and must not be kept across failOn or clearFailures.
    for (const Failure &failure : m_failures)
        if (failure.op == op && isSameOrInside(path, failure.prefix))
            return &failure;
    return nullptr;
}

ItemTimes FakePlatform::keptTimes(const std::string &path, ItemTimes times)
{
    const Volume *volume = volumeOf(path);
    // The name must begin with FAT: FAT32 is rounded, exFAT is not.
    if (volume == nullptr || volume->fsName.rfind("FAT", 0) != 0)
        return times;
    const UnixTime unix = unixTimeOf(times.lastWrite);
    // FAT keeps write times in steps of two seconds, so the time is rounded down to an even second
    // and its fraction dropped. Adding 2 before the second remainder keeps that right before 1970:
    // 7 gives 6, and -7 gives -8, where a plain remainder would give -6.
    times.lastWrite = fileTimeFromUnix(unix.seconds - (unix.seconds % 2 + 2) % 2, 0);
    times.lastWriteRest = 0;
    return times;
}

OpResult FakePlatform::injected(Op op, const std::string &path)
{
    // The failure's text serves as both error and reason, with the kind Other.
    if (const Failure *failure = failing(op, path))
        return OpResult::failure(FailKind::Other, failure->error, failure->error);
    return OpResult::success();
}

OpResult FakePlatform::trashItem(Folder &folder, const std::string &name)
{
    // The slot number comes from the size of m_trashed, so the lock has to cover everything up to
    // the push_back, or two threads could pick the same slot.
    const std::lock_guard lock(m_trashMutex);
    // Each trashed item has a numbered slot, so two items of the same name do not collide. A
    // refused move records nothing, so the next item tries the same number again.
    const std::string slot = m_trash.folder(std::to_string(m_trashed.size() + 1));
    Opened<Folder> bin = m_inner->openFolder(slot);
    if (!bin)
        return bin.result;
    // Whatever kind of failure the rename had, the caller sees TrashRefused, with the rename's own
    // texts kept.
    if (OpResult moved = folder.rename(name, *bin.item, name, RenameMode::NoReplace); !moved)
        return OpResult::failure(FailKind::TrashRefused, moved.error, moved.reason);
    // Records where the item was and where it is now; slot has to end in a separator for the
    // joined path to be right.
    m_trashed.push_back({folder.pathOf(name), slot + name});
    return OpResult::success();
}

Opened<Folder> FakePlatform::openFolder(const std::string &path)
{
    Opened<Folder> opened = m_inner->openFolder(path);
    if (!opened)
        return opened;
    // Folder handles enter the fake here; those reached from this one are wrapped by
    // FakeFolder::wrap.
    return {std::make_unique<FakeFolder>(*this, std::move(opened.item)), opened.result};
}

std::unique_ptr<DirListing> FakePlatform::listFolder(const std::string &folder)
{
    count(Op::ListFolder);
    if (failing(Op::ListFolder, folder))
        return nullptr;
    return ordered(folder, m_inner->listFolder(folder));
}

std::unique_ptr<DirListing> FakePlatform::ordered(const std::string &path,
                                                  std::unique_ptr<DirListing> listing) const
{
    // sortedListing reads from the listing at once, so null has to leave first.
    if (!listing)
        return listing;
    // Reversing goes before plain sorting, so a folder under that prefix is reversed even when
    // sorting is on.
    if (m_reversedUnder && path.starts_with(*m_reversedUnder))
        listing = sortedListing(*listing, true);
    else if (m_sortListings)
        listing = sortedListing(*listing, false);
    // The hook is laid on last, so it follows the entries as the caller takes them. Beneath the
    // sorting it would fire for all of them while the listing was being read in.
    if (m_listingHook)
        listing = std::make_unique<HookedListing>(std::move(listing), path, m_listingHook);
    return listing;
}

std::optional<DirEntry> FakePlatform::lookUp(const std::string &path)
{
    count(Op::LookUp);
    // The injected error text is lost here, as the return type has no room for it; lookUpItem
    // passes it on.
    if (failing(Op::LookUp, path))
        return std::nullopt;
    return m_inner->lookUp(path);
}

LookUpResult FakePlatform::lookUpItem(const std::string &path)
{
    count(Op::LookUp);
    if (const Failure *failure = failing(Op::LookUp, path))
        return {LookUpStatus::Failed, {}, failure->error};
    return m_inner->lookUpItem(path);
}

std::optional<std::string> FakePlatform::realPath(const std::string &path)
{
    count(Op::RealPath);
    if (failing(Op::RealPath, path))
        return std::nullopt;
    return m_inner->realPath(path);
}

bool FakePlatform::fileExists(const std::string &path)
{
    count(Op::FileExists);
    // An injected failure answers false without asking the inner platform.
    return !failing(Op::FileExists, path) && m_inner->fileExists(path);
}

bool FakePlatform::folderExists(const std::string &path)
{
    count(Op::FolderExists);
    return !failing(Op::FolderExists, path) && m_inner->folderExists(path);
}

std::optional<std::string> FakePlatform::readFile(const std::string &path)
{
    count(Op::ReadFile);
    if (failing(Op::ReadFile, path))
        return std::nullopt;
    return m_inner->readFile(path);
}

OpResult FakePlatform::createFolder(const std::string &path)
{
    count(Op::CreateFolder);
    if (const Failure *failure = failing(Op::CreateFolder, path))
        return OpResult::failure(failure->error);
    return m_inner->createFolder(path);
}

OpResult FakePlatform::deleteFile(const std::string &path)
{
    count(Op::DeleteFile);
    if (const Failure *failure = failing(Op::DeleteFile, path))
        return OpResult::failure(failure->error);
    return m_inner->deleteFile(path);
}

OpResult FakePlatform::writeFileAtomic(const std::string &path, const std::string &bytes,
                                       WriteDurability durability)
{
    count(Op::WriteFile);
    // Noted before the failure check, so m_writes also holds the writes that were refused.
    m_writes.push_back({path, durability});
    if (const Failure *failure = failing(Op::WriteFile, path))
        return OpResult::failure(failure->error);
    return m_inner->writeFileAtomic(path, bytes, durability);
}

OpResult FakePlatform::setAttributes(const std::string &path, uint32_t attributes)
{
    count(Op::SetAttributes);
    if (const Failure *failure = failing(Op::SetAttributes, path))
        return OpResult::failure(failure->error);
    return m_inner->setAttributes(path, attributes);
}

std::optional<uint64_t> FakePlatform::freeSpace(const std::string &path)
{
    count(Op::FreeSpace);
    // Runs before the figure is chosen, so the hook can call setFreeSpace or failOn and affect
    // this very answer.
    if (m_freeSpaceHook)
        m_freeSpaceHook(path);
    if (failing(Op::FreeSpace, path))
        return std::nullopt;
    Volume *volume = volumeOf(path);
    if (volume == nullptr || volume->freeBytes.empty())
        return m_inner->freeSpace(path);
    const uint64_t bytes = volume->freeBytes[volume->nextFree];
    // The position stops at the last figure, which keeps the index in range: a sequence of 100, 50
    // answers 100, 50, 50 and so on.
    if (volume->nextFree + 1 < volume->freeBytes.size())
        ++volume->nextFree;
    return bytes;
}

std::string FakePlatform::volumeLabel(const std::string &path)
{
    count(Op::VolumeLabel);
    if (failing(Op::VolumeLabel, path))
        return {};
    // A known volume answers even when its label is empty; the inner platform is asked only for
    // paths outside the set volumes.
    if (const Volume *volume = volumeOf(path))
        return volume->label;
    return m_inner->volumeLabel(path);
}

std::string FakePlatform::fileSystemName(const std::string &path)
{
    count(Op::FileSystemName);
    if (failing(Op::FileSystemName, path))
        return {};
    if (const Volume *volume = volumeOf(path))
        return volume->fsName;
    return m_inner->fileSystemName(path);
}

LocalTime FakePlatform::toLocalTime(FileTime time)
{
    count(Op::ToLocalTime);
    // Local time is taken as UTC, so expected dates do not change with the time zone of the
    // machine.
    return utcFieldsOf(time);
}

std::string FakePlatform::formatShortDate(const LocalTime &time)
{
    count(Op::FormatShortDate);
    char buffer[32];
    // One fixed form in place of the user's locale; parseShortDate reads the same form back.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", time.year, time.month, time.day);
    return buffer;
}

std::string FakePlatform::formatLongTime(const LocalTime &time)
{
    count(Op::FormatLongTime);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return buffer;
}

std::optional<CalendarDate> FakePlatform::parseShortDate(const std::string &text)
{
    count(Op::ParseShortDate);
    int year = 0, month = 0, day = 0, used = 0;
    // The %n is not among the 3 fields sscanf reports, so used is checked by itself: it must be
    // 10, the whole text. In 2024-01-0x the day reads as 0 and used stops at 9, so the text is
    // refused.
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return std::nullopt;
    // 2024-02-30 and the like: the day number does not give the same day back.
    const int64_t days = daysFromCivil(year, month, day);
    // The day number is turned into seconds, 86400 to a day, and back into a date. 2024-02-30
    // comes back as 2024-03-01, which differs, and so is refused.
    const LocalTime back = utcFieldsOf(fileTimeFromUnix(days * 86400, 0));
    if (back.year != year || back.month != month || back.day != day)
        return std::nullopt;
    return CalendarDate{year, month, day};
}

std::string FakePlatform::toLower(const std::string &text)
{
    count(Op::ToLower);
    return m_inner->toLower(text);
}

std::string FakePlatform::decimalSeparator()
{
    count(Op::DecimalSeparator);
    // Answered from the fake's own field, so formatted numbers do not follow the locale of the
    // machine.
    return m_decimalSeparator;
}

std::string FakePlatform::executableFolder()
{
    count(Op::ExecutableFolder);
    // A folder set by the test wins; until one is set, the inner platform's own folder is given.
    return m_executableFolder ? *m_executableFolder : m_inner->executableFolder();
}

std::string FakePlatform::applicationDataFolder()
{
    count(Op::ApplicationDataFolder);
    return m_applicationDataFolder ? *m_applicationDataFolder : m_inner->applicationDataFolder();
}

} // namespace tarnwick
