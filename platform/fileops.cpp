/*
 * Copies, moves, replaces and removes files, links and folder trees, working on open Folder
 * handles and names inside them rather than on whole paths. Time passes between seeing an item and
 * acting on it, so items are looked up again and compared by identity, and for replacement also by
 * version, before they are touched. New data is written without a name or under a temporary one
 * and takes its final name only once complete. Walks through folders collect failures and go on,
 * but a stop request ends a copy at once. The Platform methods at the end resolve paths to handles
 * and hand over to FileOps.
 */
#include "fileops.h"

#include <random>

namespace tarnwick {

namespace {

// Temporary names are the head, the process id, a dash, the random digits and the tail. The maker
// and both recognisers below build on these constants, so changing one makes leftovers already on
// disk unrecognisable.
constexpr std::string_view kTemporaryHead = ".tarnwick-";
constexpr std::string_view kTemporaryTail = ".tmp";
constexpr size_t kRandomDigits = 16;
// Permission bits in the attribute word.
constexpr uint32_t kSetIds = 06000u << attr::PermissionShift;
constexpr uint32_t kOwnerAll = 0700u << attr::PermissionShift;

OpResult failed(FailKind kind, const std::string &what, const std::string &path,
                const std::string &reason)
{
    // The error text carries operation, path and reason, while the reason is also kept alone so
    // that a caller can wrap it in a new message without repeating the path.
    return OpResult::failure(kind, what + ": " + path + ": " + reason, reason);
}

OpResult changed(const std::string &what, const std::string &path)
{
    return failed(FailKind::Changed, what, path, "it is no longer what the walk saw");
}

OpResult protectedFolder(const std::string &path)
{
    return failed(FailKind::Other, "Can not copy", path,
                  "it is the task's own source or target folder");
}

// Whether what a listing or look-up saw (seen) is still the item now found under its name.
bool stillTheSame(const DirEntry &seen, const DirEntry &now)
{
    // Identities decide alone when both sides have one. Where either is unknown only the kind is
    // left to compare, so a file in place of a folder is still noticed.
    if (seen.id.known() && now.id.known())
        return seen.id == now.id;
    return seen.kind == now.kind;
}

// Whether the file now under a name is still the version the walk saw there: the same item,
// not written since. Only that version may be replaced.
bool sameVersion(const DirEntry &seen, const DirEntry &now)
{
    if (!stillTheSame(seen, now))
        return false;
    // Size and write time are compared for files only; for a link or a folder the identity and
    // kind are enough.
    if (seen.kind != ItemKind::File || now.kind != ItemKind::File)
        return seen.kind == now.kind;
    // A file rewritten in place keeps its identity, so its size and both parts of its write time
    // must match as well.
    return seen.size == now.size && seen.lastWriteTime == now.lastWriteTime &&
           seen.lastWriteTimeRest == now.lastWriteTimeRest;
}

// Another item holds path since the walk looked (a new one, or the same one written since):
// it is the user's, and stays.
OpResult appeared(const std::string &path, bool sameItem)
{
    const std::string reason = sameItem ? "changed during the run; left as it is"
                                        : "appeared during the run; left as it is";
    return OpResult::failure(FailKind::Appeared, path + " " + reason, reason);
}

ReplaceResult copyFailed(const OpResult &why)
{
    return {ReplaceOutcome::CopyFailed, why.error, why.reason, why.kind};
}

ReplaceResult oldKept(const OpResult &why)
{
    // putInPlace uses this outcome when the trash or the replacing rename refused, which leaves
    // the old version under its name. Other failures go through copyFailed.
    return {ReplaceOutcome::OldKept, why.error, why.reason, why.kind};
}

OpResult asOpResult(const ReplaceResult &result)
{
    if (result.outcome == ReplaceOutcome::Replaced)
        return OpResult::success();
    return OpResult::failure(result.kind, result.error, result.reason);
}

// A folder made by a copy or a move takes its source's owner, permission and times once its
// items are in; set-ID bits only go with the owner.
void finishMadeFolder(Folder &made, const DirEntry &source)
{
    // The owner comes first because its refusal decides which attribute bits may follow: a folder
    // of mode 02755 whose owner cannot be set gets 0755. Refusals are ignored here, as the items
    // are already in and the copy is not undone for them.
    uint32_t attributes = source.attributes;
    if (source.hasOwner && !made.setOwnOwner(source.owner, source.group))
        attributes &= ~kSetIds;
    (void)made.setOwnAttributes(enterableFolderAttributes(attributes));
    (void)made.setOwnTimes(timesOf(source));
}

// Writes the link entry of from as a new link temp in to, with its owner and times.
std::optional<std::string> copyLink(Folder &from, const DirEntry &entry, Folder &to,
                                    const std::string &temp, OpResult &why)
{
    // The text of the link is copied, not what it points at, so a relative link is resolved from
    // its new place.
    const auto text = from.readLink(entry.name, why);
    if (!text)
        return std::nullopt;
    if (why = to.createLink(temp, *text, entry.isFolder()); !why)
        return std::nullopt;
    // A refused owner or time does not fail the copy of a link; only reading its text or creating
    // it does.
    if (entry.hasOwner)
        (void)to.setOwner(temp, entry.owner, entry.group);
    (void)to.setTimes(temp, timesOf(entry));
    return temp;
}

// Why a move may not take the name that holds there (nothing when it may): a name seen free
// is only taken while it is (a folder that appeared for a folder takes its items, nothing of
// it being replaced), and an item never replaces one of the other kind.
std::optional<OpResult> moveRefused(const LookUpResult &there, bool isFolder, Collision collision,
                                    const std::string &path)
{
    // A look-up that failed also passes here, which leaves it to the rename that follows to
    // succeed or report the error.
    if (!there.found())
        return std::nullopt;
    const bool folderThere = there.entry.kind == ItemKind::Folder;
    // With ExpectFree, a file in the way gives Appeared, while a folder meeting a folder passes
    // and is merged by moveItem. With Replace, a file passes over a file, but a file and a folder
    // meeting each other are refused below.
    if (collision == Collision::ExpectFree && !(isFolder && folderThere))
        return appeared(path, false);
    if (isFolder != folderThere)
        return failed(FailKind::Exists, "Can not move to", path,
                      folderThere ? "a folder of that name is there"
                                  : "an item that is no folder is there");
    return std::nullopt;
}

} // namespace

uint32_t enterableFolderAttributes(uint32_t attributes)
{
    // Attributes without permission bits stay as they are, so that none are invented for them.
    // Otherwise the owner gets read and search: 0200 becomes 0700, and 0755 is unchanged.
    if ((attributes & attr::PermissionMask) == 0)
        return attributes;
    return attributes | (0500u << attr::PermissionShift);
}

bool folderInside(Folder &inner, const ItemId &outer)
{
    // A folder counts as inside itself. Identities are compared rather than paths, so a link or
    // another spelling of the path cannot hide that one folder holds the other.
    if (inner.identity().same(outer))
        return true;
    Opened<Folder> up = inner.openParent();
    // The bound ends the climb even if openParent goes on returning a folder at the root. Reaching
    // it, or failing to open a parent, gives false.
    for (int level = 0; up && level < 4096; ++level) {
        if (up.item->identity().same(outer))
            return true;
        up = up.item->openParent();
    }
    return false;
}

Opened<Folder> openNearestFolder(Platform &platform, std::string path)
{
    Opened<Folder> opened = platform.openFolder(path);
    // Climbs until a folder opens or the path is its own parent. With only /a present, /a/b/c is
    // tried first, then /a/b, then /a. If none opens, the caller gets the failure of the last try.
    while (!opened && parentOf(path) != path) {
        path = parentOf(path);
        opened = platform.openFolder(path);
    }
    return opened;
}

Located locate(Platform &platform, const std::string &path)
{
    // Trailing separators go first so that the parent and the base name are split at the last real
    // name.
    const std::string item = withoutTrailingSeparators(path);
    Located located{platform.openFolder(parentOf(item)), {}};
    // When the folder cannot be opened the entry keeps its initial value, so callers must test
    // folder before they read entry.
    if (located.folder)
        located.entry = located.folder.item->lookUp(baseNameOf(item));
    return located;
}

std::string makeTransferTemporaryName(uint64_t processId)
{
    // Each thread has its own generator, so no lock is needed. Two draws from random_device seed
    // the upper and the lower half of its 64 bits.
    thread_local std::mt19937_64 random{(uint64_t(std::random_device{}()) << 32) ^
                                        std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(kTemporaryHead);
    name += std::to_string(processId);
    name += '-';
    uint64_t bits = random();
    // Takes four bits for each digit, lowest first, so 16 digits use up all 64 bits. A value
    // ending in 0x2f writes "f" and then "2". Process 4711 gets ".tarnwick-4711-", the 16 digits
    // and ".tmp".
    for (size_t i = 0; i < kRandomDigits; ++i, bits >>= 4)
        name += digits[bits & 0xf];
    name += kTemporaryTail;
    return name;
}

std::optional<uint64_t> transferTemporaryOwner(const std::string &name)
{
    if (!isTransferTemporaryName(name))
        return std::nullopt;
    // The length would wrap around for a name shorter than head and tail together, so this has to
    // stay behind the test above.
    const std::string middle = name.substr(
        kTemporaryHead.size(), name.size() - kTemporaryHead.size() - kTemporaryTail.size());
    const size_t dash = middle.find('-');
    // The position of the dash is also the number of digits in the process id. Nineteen digits
    // give at most 9999999999999999999, which still fits 64 bits, so the sum below cannot
    // overflow.
    if (dash == 0 || dash == std::string::npos || dash > 19 ||
        middle.size() - dash - 1 != kRandomDigits)
        return std::nullopt;
    uint64_t id = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (middle[i] < '0' || middle[i] > '9')
            return std::nullopt;
        id = id * 10 + static_cast<uint64_t>(middle[i] - '0');
    }
    // Only lower-case digits are accepted because the maker writes no others; a name with "A" to
    // "F" is treated as the user's own.
    for (size_t i = dash + 1; i < middle.size(); ++i) {
        const char c = middle[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    if (id == 0)
        return std::nullopt;
    return id;
}

namespace {

// ".tarnwick-<pid>-<seed>-<counter>.tmp", the form earlier versions wrote: still no item of
// the user's, but never taken away as stale (it carries no random part to tell it by).
bool isOlderTemporaryName(const std::string &name)
{
    if (!isTransferTemporaryName(name))
        return false;
    const std::string middle = name.substr(
        kTemporaryHead.size(), name.size() - kTemporaryHead.size() - kTemporaryTail.size());
    // Counts runs of digits parted by single dashes. "4711-99-3" gives three, while a leading
    // dash, a double dash or a letter ends in false.
    int numbers = 0;
    bool inNumber = false;
    for (const char c : middle) {
        if (c >= '0' && c <= '9') {
            numbers += inNumber ? 0 : 1;
            inNumber = true;
        } else if (c == '-' && inNumber) {
            inNumber = false;
        } else {
            return false;
        }
    }
    // inNumber rules out a trailing dash, and three numbers guarantee that middle is not empty
    // before its first character is read. The current form has one dash and so at most two
    // numbers, which keeps the two forms apart.
    return numbers == 3 && inNumber && middle[0] != '0';
}

} // namespace

bool Platform::isTemporaryName(const std::string &name)
{
    // Accepts both forms, so that leftovers of either are not taken for the user's items. Only the
    // current form can become stale below.
    return transferTemporaryOwner(name).has_value() || isOlderTemporaryName(name);
}

bool Platform::isStaleTemporaryName(const std::string &name)
{
    const auto owner = transferTemporaryOwner(name);
    // A temporary of this very process may be a copy under way in another thread, so it is not
    // called stale.
    if (!owner || *owner == processId())
        return false;
    // A process id in use again by some other program keeps the leftover for now; the doubt goes
    // in favour of keeping the file.
    return !processMayBeRunning(*owner);
}

OpResult firstFailure(const std::vector<OpResult> &failures)
{
    if (failures.empty())
        return OpResult::success();
    // Kind and reason are those of the first failure and only the text gains the count: three
    // failures read as the first one plus "(and 2 more failures)".
    OpResult first = failures.front();
    if (failures.size() > 1)
        first.error += " (and " + std::to_string(failures.size() - 1) + " more failures)";
    return first;
}

WriteAccess::WriteAccess(Folder &folder)
{
    const LookUpResult self = folder.describe();
    if (!self.found())
        return;
    // Write access to a folder takes the owner's write and search bits together. Mode 0500 lacks
    // write and becomes 0700 while this object lives; 0700 needs nothing. Without permission bits
    // only the read-only flag matters, and without that flag nothing is lent.
    const uint32_t attributes = self.entry.attributes;
    if ((attributes & attr::PermissionMask) == 0) {
        if ((attributes & attr::ReadOnly) == 0)
            return;
    } else if ((attributes & (0300u << attr::PermissionShift)) ==
               (0300u << attr::PermissionShift)) {
        return;
    }
    if (folder.setOwnAttributes((attributes | (0300u << attr::PermissionShift)) &
                                ~attr::ReadOnly)) {
        // Set only after the change succeeded, so the destructor restores only what was really
        // altered. The folder must outlive this object.
        m_folder = &folder;
        m_attributes = attributes;
    }
}

WriteAccess::~WriteAccess()
{
    // Puts back the attributes as first read, on every way out of the scope. Anything that sets
    // the folder's final attributes must therefore run after this object is gone, or it would be
    // undone here.
    if (m_folder != nullptr)
        (void)m_folder->setOwnAttributes(m_attributes);
}

FileOps::FileOps(Platform &platform, FileOpsRules rules)
    : m_platform(platform), m_rules(std::move(rules))
{
    // A caller that passes its own volume profiles shares what they learn with other users of
    // them; otherwise this object keeps a set of its own. From here on the pointer is used without
    // a null test.
    if (m_rules.volumes == nullptr) {
        m_ownVolumes = std::make_unique<VolumeProfiles>(platform);
        m_rules.volumes = m_ownVolumes.get();
    }
}

bool FileOps::acceptMadeFolder(Opened<Folder> &made)
{
    if (!made)
        return false;
    // A folder can come back open with a failed result, meaning it was made but something about it
    // was refused. If the volume itself refuses permissions, that is noted and the folder is
    // accepted.
    if (made.result)
        return true;
    if (isVolumeRefusal(made.result)) {
        m_rules.volumes->noteRefusal(made.item->identity().volume, VolumeCall::Permissions,
                                     made.result.reason);
        return true;
    }
    // Any other refusal drops the handle but leaves the result, which the caller then returns as
    // its error.
    made.item.reset();
    return false;
}

OpResult FileOps::stampCopy(Folder &to, OutFile &out, const DirEntry &source, bool &timesLater)
{
    // Owner, then attributes, then times: the answer on the owner decides whether set-ID bits may
    // be kept. A refused owner or permission does not fail the copy, but a refused time does
    // unless the whole volume refuses times.
    uint32_t attributes = source.attributes;
    if (source.hasOwner && !out.setOwner(source.owner, source.group))
        attributes &= ~kSetIds; // not the source's owner: never a set-ID file of ours
    const uint64_t volume = to.identity().volume;
    if (!m_rules.volumes->refuses(volume, VolumeCall::Permissions)) {
        // A volume without permissions refuses this for every file: learned once.
        if (OpResult set = out.setAttributes(attributes); isVolumeRefusal(set))
            m_rules.volumes->noteRefusal(volume, VolumeCall::Permissions, set.reason);
    }
    if (OpResult timed = setNewTimes(to, &out, {}, timesOf(source)); !timed)
        return timed;
    // Tells the caller to set the times again once the file has its final name. A volume already
    // known to refuse times is not asked a second time.
    timesLater = !out.timesSurviveRename() && !m_rules.volumes->refuses(volume, VolumeCall::Times);
    return OpResult::success();
}

OpResult FileOps::setNewTimes(Folder &to, OutFile *out, const std::string &name,
                              const ItemTimes &times)
{
    // Sets the times through the open file when out is given, else by name inside the folder. On a
    // volume that cannot take them the first refusal is noted, later files skip the call, and all
    // of them count as success.
    const uint64_t volume = to.identity().volume;
    if (m_rules.volumes->refuses(volume, VolumeCall::Times))
        return OpResult::success();
    OpResult timed = out != nullptr ? out->setTimes(times) : to.setTimes(name, times);
    if (!timed && isVolumeRefusal(timed)) {
        // The file is this run's own: a refusal is the volume's, for every file.
        m_rules.volumes->noteRefusal(volume, VolumeCall::Times, timed.reason);
        return OpResult::success();
    }
    return timed;
}

bool FileOps::isProtected(const ItemId &id) const
{
    for (const ItemId &folder : m_rules.protectedFolders) {
        if (folder.same(id))
            return true;
    }
    return false;
}

bool FileOps::nested(Folder &a, Folder &b)
{
    // Asked in both directions because either folder may hold the other; two handles on the same
    // folder count as nested too.
    return folderInside(a, b.identity()) || folderInside(b, a.identity());
}

std::optional<std::string> FileOps::freeName(Folder &folder, const std::string &name, bool isFolder,
                                             OpResult &why)
{
    // Tries the numbers 2 to 999999. The name found is free only at the moment of the look-up, so
    // callers must still take it with a rename that does not replace.
    for (int number = 2; number < 1000000; ++number) {
        const std::string candidate = collisionName(name, number, isFolder);
        const LookUpResult found = folder.lookUp(candidate);
        if (found.notFound())
            return candidate;
        if (found.status == LookUpStatus::Failed) {
            // A longer name fails the same way: the search ends at the first such answer.
            why = failed(FailKind::Other, "No free name for", folder.pathOf(name),
                         found.error.substr(found.error.rfind(": ") + 2));
            // The kind is read from the end of the message, which is the POSIX text for
            // ENAMETOOLONG.
            if (found.error.ends_with("File name too long"))
                why.kind = FailKind::NameTooLong;
            return std::nullopt;
        }
    }
    why = failed(FailKind::Exists, "No free name for", folder.pathOf(name), "every name is taken");
    return std::nullopt;
}

std::optional<std::string> FileOps::writeTemporary(Folder &from, const DirEntry &entry, Folder &to,
                                                   OpResult &why, bool &timesLater,
                                                   const std::string *finalName)
{
    // Returns the name the complete copy now has: this temporary one, or *finalName when the file
    // could be made without a name and linked there. The caller compares the two to see whether a
    // rename is still due. On failure why is set and the partial copy is discarded.
    const std::string temp = makeTransferTemporaryName(m_platform.processId());
    timesLater = false;
    // A link is made under the temporary name even when finalName is given, so the caller renames
    // it afterwards.
    if (entry.kind == ItemKind::Link)
        return copyLink(from, entry, to, temp, why);
    if (entry.kind != ItemKind::File) {
        why = failed(FailKind::Changed, "Can not copy", from.pathOf(entry.name),
                     "it is a FIFO, socket or device");
        return std::nullopt;
    }
    Opened<InFile> in = from.openRead(entry.name);
    if (!in) {
        why = in.result;
        return std::nullopt;
    }
    // From here on the opened file's own details count, not the older listing: its size,
    // attributes and times go with the data really read.
    const DirEntry &source = in.item->info();
    if (entry.id.known() && source.id.known() && !(entry.id == source.id)) {
        why = changed("Can not copy", from.pathOf(entry.name));
        return std::nullopt;
    }
    // Made with the source's permission bits (never set-ID ones before the owner is set),
    // so that setting them once the data is in is mostly nothing to do.
    const uint32_t permissions =
        (source.attributes & attr::PermissionMask) >> attr::PermissionShift;
    // Mode 04755 starts as 0755 and gets its set-ID bit from stampCopy later. A source without
    // permission bits starts as 0600.
    const uint32_t mode = permissions != 0 ? permissions & 0777 : 0600;
    // A file without a name where the system can make one: it takes its final name in one
    // step once whole, and a copy cut off leaves nothing behind.
    Opened<OutFile> out;
    bool unnamed = false;
    if (finalName != nullptr) {
        out = to.createUnnamedFile(mode);
        unnamed = static_cast<bool>(out);
        // Only Unsupported falls back to a named temporary file; any other error would meet that
        // attempt as well and ends the copy.
        if (!out && out.result.kind != FailKind::Unsupported) {
            why = out.result;
            return std::nullopt;
        }
    }
    if (!unnamed)
        out = to.createFile(temp, mode);
    if (!out) {
        why = out.result;
        return std::nullopt;
    }
    // The name discard has to remove. It is empty while the file has no name, since closing such a
    // file is enough to make it vanish.
    std::string named = unnamed ? std::string() : temp;
    const auto discard = [&](OpResult reason) {
        // Closed before it is removed, because some systems do not let go of a name while the file
        // is open.
        out.item.reset();
        if (!named.empty())
            (void)to.remove(named, ItemKind::File);
        why = std::move(reason);
        return std::nullopt;
    };
    // A stop request is looked for between blocks while more of the file remains: the
    // partial copy is then removed and the old version stays.
    uint64_t done = 0;
    for (;;) {
        const CopyStep step = out.item->copyFrom(*in.item, m_rules.copyStep);
        if (!step.result)
            return discard(step.result);
        if (step.bytes == 0)
            break;
        done += step.bytes;
        // For a source of 10 blocks copied one at a time, the request is looked at after blocks 1
        // to 9. After the tenth, a complete copy is no longer thrown away; the next step returns 0
        // bytes and ends the loop.
        if (done < source.size && m_rules.stopRequested && m_rules.stopRequested())
            return discard(failed(FailKind::Stopped, "Can not copy", from.pathOf(entry.name),
                                  "stopped by user"));
    }
    // A source written while it was read gives a copy of no version at all: looked at again
    // once its data is in, it must still be what was opened.
    if (in.item->changedSinceOpened())
        return discard(OpResult::failure(FailKind::Torn,
                                         from.pathOf(entry.name) + " changed while it was copied",
                                         "changed while it was copied"));
    // Done while the file is still unnamed or temporary, so that owner and permissions are right
    // by the time the final name appears.
    if (OpResult timed = stampCopy(to, *out.item, source, timesLater); !timed)
        return discard(failed(timed.kind, "Copied, but can not set the time of",
                              to.pathOf(entry.name), timed.reason));
    if (unnamed) {
        // The name is only taken where it is still free: what took it since is left alone.
        OpResult linked = out.item->linkAs(*finalName);
        if (!linked && linked.kind == FailKind::Exists)
            return discard(appeared(to.pathOf(*finalName), false));
        if (!linked)
            return discard(linked);
        // If finish() fails below, discard now removes the final name, which this call has just
        // created itself.
        named = *finalName;
        timesLater = false; // a new link leaves the times as they are
    }
    if (OpResult done = out.item->finish(); !done)
        return discard(done);
    return named;
}

ReplaceResult FileOps::putInPlace(Folder &to, const std::string &fresh, const std::string &name,
                                  const DirEntry &old, bool oldToTrash)
{
    // fresh must lie in the same folder as name, and old must be what the caller has just found
    // there. Each failing path below drops fresh, so no temporary copy is left behind.
    const auto dropFresh = [&] { (void)to.remove(fresh, ItemKind::File); };
    if (!oldToTrash) {
        // One rename puts the new version in and the old one away, atomically.
        if (OpResult renamed = to.rename(fresh, to, name, RenameMode::Replace); !renamed) {
            dropFresh();
            return oldKept(renamed);
        }
        return {ReplaceOutcome::Replaced, {}, {}, FailKind::None};
    }
    // The trash takes the old version under its own name, so that it can be put back from
    // there; a second name keeps its data at hand until the new version has the name.
    const std::string keep = makeTransferTemporaryName(m_platform.processId());
    // Only files get the second name, and the volume may refuse hard links. The replacement goes
    // on without it, but the old version can then only be fetched back from the trash.
    const bool kept = old.kind == ItemKind::File && to.hardLink(name, to, keep);
    // If the trash refuses, the old version still has its name; the new copy and the second name
    // go, and the result says that the old one was kept.
    if (OpResult trashed = to.trash(name, old.id); !trashed) {
        dropFresh();
        if (kept)
            (void)to.remove(keep, ItemKind::File);
        return oldKept(trashed);
    }
    // The name has been free since the trash took the old version, and someone may have used the
    // gap. Without NoReplace that item would be overwritten.
    if (OpResult renamed = to.rename(fresh, to, name, RenameMode::NoReplace); !renamed) {
        if (kept)
            (void)to.rename(keep, to, name, RenameMode::NoReplace); // the old version back
        dropFresh();
        return copyFailed(renamed);
    }
    if (kept)
        (void)to.remove(keep, ItemKind::File);
    return {ReplaceOutcome::Replaced, {}, {}, FailKind::None};
}

OpResult FileOps::copyFile(Folder &from, const DirEntry &entry, Folder &to,
                           const std::string &newName, Collision collision, bool oldToTrash)
{
    std::string name = newName;
    LookUpResult there;
    // With ExpectFree the look-up is saved: the name is taken without replacing, so an item that
    // is there after all is still found and left alone.
    if (collision != Collision::ExpectFree) {
        there = to.lookUp(name);
        if (there.status == LookUpStatus::Failed)
            return failed(FailKind::Other, "Can not copy to", to.pathOf(name),
                          there.error.substr(there.error.rfind(": ") + 2));
        if (there.found() && collision == Collision::Rename) {
            OpResult why;
            const auto free = freeName(to, name, false, why);
            if (!free)
                return why;
            name = *free;
            // Forgets the item that held the first name, so that the loop below treats the chosen
            // name as free instead of replacing something.
            there = {};
        } else if (there.found() && there.entry.id.same(entry.id)) {
            return failed(FailKind::Other, "Can not copy", from.pathOf(entry.name),
                          "it is the target itself");
        }
    }
    OpResult why;
    bool timesLater = false;
    // The final name is passed only where it is expected free, because linking a nameless file
    // cannot replace an existing item. The other cases get a temporary name and go through the
    // loop.
    const auto fresh = writeTemporary(from, entry, to, why, timesLater,
                                      collision == Collision::ExpectFree ? &name : nullptr);
    if (!fresh)
        return why;
    // Skipped when the copy was linked under its final name already. It runs a second time only
    // for Collision::Rename, when the chosen name was taken in the meantime; losing the race twice
    // returns the failure.
    for (int attempt = 0; *fresh != name; ++attempt) {
        if (there.found()) {
            if (there.entry.kind == ItemKind::Folder) {
                (void)to.remove(*fresh, ItemKind::File);
                return failed(FailKind::IsAFolder, "Can not copy to", to.pathOf(name),
                              "a folder of that name is there");
            }
            // Only the version looked at is replaced: anything else under the name stays.
            const LookUpResult now = to.lookUp(name);
            // Copying may have taken long, so the target is looked up again and compared with the
            // version seen before the copy started.
            if (now.found() && !sameVersion(there.entry, now.entry)) {
                (void)to.remove(*fresh, ItemKind::File);
                return appeared(to.pathOf(name), now.entry.id.same(there.entry.id));
            }
            if (now.found()) {
                const ReplaceResult placed = putInPlace(to, *fresh, name, now.entry, oldToTrash);
                if (placed.outcome != ReplaceOutcome::Replaced)
                    return asOpResult(placed);
                break;
            }
            there = {}; // gone meanwhile: the name is free
        }
        OpResult renamed = to.rename(*fresh, to, name, RenameMode::NoReplace);
        if (renamed)
            break;
        if (renamed.kind != FailKind::Exists || attempt > 0) {
            (void)to.remove(*fresh, ItemKind::File);
            return renamed;
        }
        // Something took the name since it was seen free: a renamed copy takes the next free
        // name; otherwise what took it is the user's and stays, the copy is discarded.
        if (collision != Collision::Rename) {
            (void)to.remove(*fresh, ItemKind::File);
            return appeared(to.pathOf(name), false);
        }
        const auto free = freeName(to, newName, false, why);
        if (!free) {
            (void)to.remove(*fresh, ItemKind::File);
            return why;
        }
        name = *free;
    }
    if (timesLater) {
        // The file already has its name here, so a failure is reported but the copy stays in
        // place.
        if (OpResult timed = setNewTimes(to, nullptr, name, timesOf(entry)); !timed)
            return failed(timed.kind, "Copied, but can not set the time of", to.pathOf(name),
                          timed.reason);
    }
    return OpResult::success();
}

ReplaceResult FileOps::replace(Folder &from, const DirEntry &entry, Folder &to,
                               const std::string &newName, const DirEntry &old, bool oldToTrash)
{
    // Unlike copyFile, this takes the old version from the caller, so a change since the caller's
    // own comparison is noticed too. The outcome tells a failed copy from an old version that was
    // kept.
    if (old.kind == ItemKind::Folder)
        return copyFailed(failed(FailKind::IsAFolder, "Can not copy to", to.pathOf(newName),
                                 "a folder of that name is there"));
    if (old.id.same(entry.id))
        return copyFailed(failed(FailKind::Other, "Can not copy", from.pathOf(entry.name),
                                 "it is the target itself"));
    // Held in an optional so that the lent access, if any, lasts through the writing and the
    // rename and is given back on return.
    std::optional<WriteAccess> access;
    if (m_rules.lendWriteAccess)
        access.emplace(to);
    OpResult why;
    bool timesLater = false;
    const auto fresh = writeTemporary(from, entry, to, why, timesLater);
    if (!fresh)
        return copyFailed(why);
    // The old version must still be what the caller compared: anything else under the name
    // is left alone.
    const LookUpResult now = to.lookUp(newName);
    if (now.found() && !sameVersion(old, now.entry)) {
        (void)to.remove(*fresh, ItemKind::File);
        return copyFailed(appeared(to.pathOf(newName), now.entry.id.same(old.id)));
    }
    ReplaceResult placed =
        now.notFound() ? ReplaceResult{} : putInPlace(to, *fresh, newName, now.entry, oldToTrash);
    // The old version went away while the copy was written. The name is then taken only if it is
    // still free, and success counts as Replaced.
    if (now.notFound()) {
        const OpResult renamed = to.rename(*fresh, to, newName, RenameMode::NoReplace);
        if (!renamed) {
            (void)to.remove(*fresh, ItemKind::File);
            return copyFailed(renamed.kind == FailKind::Exists ? appeared(to.pathOf(newName), false)
                                                               : renamed);
        }
        placed.outcome = ReplaceOutcome::Replaced;
    }
    if (placed.outcome != ReplaceOutcome::Replaced)
        return placed;
    if (timesLater) {
        if (OpResult timed = setNewTimes(to, nullptr, newName, timesOf(entry)); !timed)
            return copyFailed(failed(timed.kind, "Copied, but can not set the time of",
                                     to.pathOf(newName), timed.reason));
    }
    return placed;
}

OpResult FileOps::copyFolder(Folder &from, const DirEntry &entry, Folder &to,
                             const std::string &newName, bool oldToTrash)
{
    Opened<Folder> source = from.openFolder(entry.name);
    if (!source)
        return source.result;
    // The name may have been given to another folder since the listing; copying that one would mix
    // in items nobody asked for.
    if (entry.id.known() && !(source.item->identity() == entry.id))
        return changed("Can not copy", from.pathOf(entry.name));
    // Keeps a walk from copying the task's own source or target folder into itself when one lies
    // below the other.
    if (isProtected(source.item->identity()))
        return protectedFolder(from.pathOf(entry.name));
    const LookUpResult described = source.item->describe();
    const DirEntry &self = described.found() ? described.entry : entry;

    Opened<Folder> target;
    bool created = false;
    LookUpResult there = to.lookUp(newName);
    if (there.notFound()) {
        // The source's mode from the start, with its owner's rights while it is filled.
        const uint32_t mode = ((self.attributes & attr::PermissionMask) >> attr::PermissionShift);
        // A source of mode 0555 is created as 0755 so that it can be filled; finishMadeFolder sets
        // 0555 at the end.
        target = to.createFolder(newName, (mode | 0700) & 07777);
        created = acceptMadeFolder(target);
        // Someone made an item of that name between the look-up and the creation. It is looked at
        // again and, if it is a folder, merged into like one that was there from the start.
        if (!target && target.result.kind == FailKind::Exists)
            there = to.lookUp(newName);
        else if (!target)
            return target.result;
    }
    if (!created) {
        if (!there.found() || there.entry.kind != ItemKind::Folder)
            return failed(FailKind::NotAFolder, "Can not copy to", to.pathOf(newName),
                          "an item that is no folder is there");
        target = to.openFolder(newName);
        if (!target)
            return target.result;
    }
    if (isProtected(target.item->identity()))
        return protectedFolder(to.pathOf(newName));

    std::vector<OpResult> failures;
    {
        // The inner scope gives the lent access back before finishMadeFolder runs; otherwise its
        // destructor would overwrite the attributes set there.
        WriteAccess access(*target.item);
        const auto listing = source.item->list();
        if (!listing) {
            failures.push_back(failed(FailKind::Denied, "Can not read folder",
                                      from.pathOf(entry.name), "it cannot be listed"));
        } else {
            DirEntry child;
            while (listing->next(child)) {
                // Goes back through transfer, which calls copyFolder again for subfolders. A
                // folder just created is expected to be empty, so its files skip the look-up; in a
                // folder that existed, files of the same name are replaced.
                if (OpResult r =
                        transfer(*source.item, child, *target.item, child.name, TransferKind::Copy,
                                 created ? Collision::ExpectFree : Collision::Replace, oldToTrash);
                    !r) {
                    // A stop leaves at once, without the finishing touches on the folder. Any
                    // other failure is kept and the remaining items are still copied.
                    if (r.kind == FailKind::Stopped)
                        return r;
                    failures.push_back(std::move(r));
                }
            }
            if (listing->failed())
                failures.push_back(failed(FailKind::Other, "Can not read folder",
                                          from.pathOf(entry.name), "the listing broke off"));
        }
    }
    // Only a folder made here takes the source's attributes; one that already existed keeps its
    // own.
    if (created)
        finishMadeFolder(*target.item, self);
    return firstFailure(failures);
}

OpResult FileOps::moveItem(Folder &from, const DirEntry &entry, Folder &to,
                           const std::string &newName, Collision collision, bool oldToTrash)
{
    // The entry may come from an old listing, so the item is looked up again and its present
    // details are used from here on.
    const LookUpResult now = from.lookUp(entry.name);
    if (!now.found())
        return failed(FailKind::NotFound, "Can not find", from.pathOf(entry.name), "it is gone");
    if (!stillTheSame(entry, now.entry))
        return changed("Can not move", from.pathOf(entry.name));
    const bool isFolder = now.entry.kind == ItemKind::Folder;
    std::string name = newName;
    LookUpResult there = to.lookUp(name);
    if (there.found() && collision == Collision::Rename) {
        OpResult why;
        const auto free = freeName(to, name, isFolder, why);
        if (!free)
            return why;
        name = *free;
        there = {};
    }
    if (auto refused = moveRefused(there, isFolder, collision, to.pathOf(name)))
        return *refused;
    if (there.found() && there.entry.id.same(now.entry.id))
        return OpResult::success(); // already where it is to go
    // Everything but a folder meeting a folder is tried as one rename, which moves a whole tree in
    // a single step where the volume is the same.
    if (!there.found() || !isFolder) {
        bool replacing = there.found();
        if (replacing && oldToTrash) {
            // The old version goes to the trash first, as any old version does.
            if (OpResult trashed = to.trash(name, there.entry.id); !trashed)
                return trashed;
            // The trash has freed the name, so the rename must not replace: whatever appears there
            // meanwhile stays.
            replacing = false;
        }
        OpResult renamed = from.rename(entry.name, to, name,
                                       replacing ? RenameMode::Replace : RenameMode::NoReplace);
        if (renamed)
            return OpResult::success();
        if (renamed.kind == FailKind::Exists && !replacing && collision != Collision::Rename)
            return appeared(to.pathOf(name), false);
        // Only a move to another volume goes on to copying; for any other error a copy would hide
        // the real reason.
        if (renamed.kind != FailKind::CrossVolume)
            return renamed;
        // Another volume: a copy, then the source goes once the copy is whole.
        if (!isFolder) {
            if (OpResult copied =
                    copyFile(from, now.entry, to, name,
                             replacing ? Collision::Replace : Collision::ExpectFree, oldToTrash);
                !copied)
                return copied;
            // The source goes only after the copy succeeded, its times included. If the removal
            // fails, both versions exist and the message says so.
            if (OpResult removed = from.remove(entry.name, now.entry.kind); !removed)
                return failed(removed.kind, "Copied, but can not remove", from.pathOf(entry.name),
                              removed.reason);
            return OpResult::success();
        }
    }
    // A folder into an existing folder (its items merge), or onto another volume.
    Opened<Folder> source = from.openFolder(entry.name);
    if (!source)
        return source.result;
    if (isProtected(source.item->identity()))
        return protectedFolder(from.pathOf(entry.name));
    const LookUpResult described = source.item->describe();
    Opened<Folder> target;
    bool created = false;
    if (there.found()) {
        target = to.openFolder(name);
    } else {
        const uint32_t mode =
            (described.entry.attributes & attr::PermissionMask) >> attr::PermissionShift;
        target = to.createFolder(name, (mode | 0700) & 07777);
        created = acceptMadeFolder(target);
    }
    if (!target)
        return target.result;
    if (isProtected(target.item->identity()))
        return protectedFolder(to.pathOf(name));
    std::vector<OpResult> failures;
    {
        // Both folders need write access, as items leave one and enter the other. It is given back
        // before the source folder itself is removed below.
        WriteAccess fromAccess(*source.item);
        WriteAccess toAccess(*target.item);
        const auto listing = source.item->list();
        if (!listing)
            failures.push_back(failed(FailKind::Denied, "Can not read folder",
                                      from.pathOf(entry.name), "it cannot be listed"));
        DirEntry child;
        while (listing && listing->next(child)) {
            // Each item is again tried as a rename first, so within one volume a subfolder missing
            // in the target moves whole, and only subfolders present on both sides are walked.
            if (OpResult r = moveItem(*source.item, child, *target.item, child.name,
                                      Collision::Replace, oldToTrash);
                !r) {
                if (r.kind == FailKind::Stopped)
                    return r;
                failures.push_back(std::move(r));
            }
        }
    }
    if (created && described.found())
        finishMadeFolder(*target.item, described.entry);
    // One item left behind keeps the source folder, so nothing that failed to move is lost.
    if (failures.empty()) {
        if (OpResult removed = from.remove(entry.name, ItemKind::Folder); !removed)
            failures.push_back(removed);
    }
    return firstFailure(failures);
}

OpResult FileOps::transfer(Folder &from, const DirEntry &entry, Folder &to,
                           const std::string &newName, TransferKind kind, Collision collision,
                           bool oldToTrash)
{
    if (kind == TransferKind::Move) {
        // Access is lent on both sides before the move, since taking a name out of a folder needs
        // write permission as much as putting one in.
        WriteAccess fromAccess(from);
        WriteAccess toAccess(to);
        return moveItem(from, entry, to, newName, collision, oldToTrash);
    }
    if (entry.kind != ItemKind::Folder) {
        // Most targets are writable: the folder's permission is only looked at, and its
        // owner's write bit lent, once a copy into it has been refused. Nothing was made then.
        OpResult copied = copyFile(from, entry, to, newName, collision, oldToTrash);
        if (copied || copied.kind != FailKind::Denied || !m_rules.lendWriteAccess)
            return copied;
        WriteAccess access(to);
        // When nothing could be lent, a second try would meet the same refusal, so the first
        // result stands.
        return access.lent() ? copyFile(from, entry, to, newName, collision, oldToTrash) : copied;
    }
    WriteAccess toAccess(to);
    // A failed look-up also enters here, and freeName then reports why.
    if (collision == Collision::Rename && !to.lookUp(newName).notFound()) {
        OpResult why;
        const auto free = freeName(to, newName, true, why);
        if (!free)
            return why;
        return copyFolder(from, entry, to, *free, oldToTrash);
    }
    return copyFolder(from, entry, to, newName, oldToTrash);
}

void FileOps::removeTree(Folder &folder, const DirEntry &entry, std::vector<OpResult> &failures)
{
    if (entry.kind != ItemKind::Folder) {
        // An item already gone is no failure, because the goal is reached.
        if (OpResult r = folder.remove(entry.name, entry.kind); !r && r.kind != FailKind::NotFound)
            failures.push_back(std::move(r));
        return;
    }
    Opened<Folder> sub = folder.openFolder(entry.name);
    if (!sub) {
        // What was seen as a folder is now a link or another item. It is reported and left, so
        // that the removal does not follow a link out of the tree.
        if (sub.result.kind == FailKind::IsALink || sub.result.kind == FailKind::NotAFolder)
            failures.push_back(changed("Can not remove", folder.pathOf(entry.name)));
        else if (sub.result.kind != FailKind::NotFound)
            failures.push_back(sub.result);
        return;
    }
    // A different folder under the same name must not be emptied, so this check has to come before
    // any change to it.
    if (entry.id.known() && !(sub.item->identity() == entry.id)) {
        failures.push_back(changed("Can not remove", folder.pathOf(entry.name)));
        return;
    }
    if (isProtected(sub.item->identity())) {
        failures.push_back(failed(FailKind::Other, "Can not remove", folder.pathOf(entry.name),
                                  "it is the task's own source or target folder"));
        return;
    }
    // A folder without its owner's read, write or search permission cannot be emptied.
    if ((entry.attributes & attr::PermissionMask) != 0 &&
        (entry.attributes & kOwnerAll) != kOwnerAll)
        (void)sub.item->setOwnAttributes((entry.attributes | kOwnerAll) & ~attr::ReadOnly);
    else if (entry.attributes & attr::ReadOnly)
        (void)sub.item->setOwnAttributes(entry.attributes & ~attr::ReadOnly);
    const auto listing = sub.item->list();
    if (!listing) {
        failures.push_back(failed(FailKind::Denied, "Can not read folder",
                                  folder.pathOf(entry.name), "it cannot be listed"));
        return;
    }
    DirEntry child;
    // The items go before their folder. One that stays can make the removal of each folder above
    // it fail too; its own failure is added first and so is the one firstFailure names.
    while (listing->next(child))
        removeTree(*sub.item, child, failures);
    if (listing->failed())
        failures.push_back(failed(FailKind::Other, "Can not read folder", folder.pathOf(entry.name),
                                  "the listing broke off"));
    if (OpResult r = folder.remove(entry.name, ItemKind::Folder);
        !r && r.kind != FailKind::NotFound)
        failures.push_back(std::move(r));
}

OpResult FileOps::remove(Folder &folder, const DirEntry &entry, bool toTrash)
{
    const LookUpResult now = folder.lookUp(entry.name);
    if (!now.found())
        return failed(now.notFound() ? FailKind::NotFound : FailKind::Other, "Can not remove",
                      folder.pathOf(entry.name),
                      now.error.empty() ? "it is gone"
                                        : now.error.substr(now.error.rfind(": ") + 2));
    if (!stillTheSame(entry, now.entry))
        return changed("Can not remove", folder.pathOf(entry.name));
    if (now.entry.kind == ItemKind::Folder && isProtected(now.entry.id))
        return failed(FailKind::Other, "Can not remove", folder.pathOf(entry.name),
                      "it is the task's own source or target folder");
    // Removing a name needs write access to the folder that holds it, for the trash as much as for
    // deletion.
    WriteAccess access(folder);
    if (toTrash)
        return folder.trash(entry.name, now.entry.id);
    std::vector<OpResult> failures;
    // Starts from the fresh look-up, so the attributes used to open up a closed folder are the
    // present ones.
    removeTree(folder, now.entry, failures);
    return firstFailure(failures);
}

// --- The path-based forms ---

namespace {

// Creates every missing folder of path, from the nearest existing one down.
OpResult makeFolders(Platform &platform, const std::string &path)
{
    const LookUpResult found = platform.lookUpItem(path);
    if (found.found()) {
        if (found.entry.isFolder() && !(found.entry.attributes & attr::SymbolicLink))
            return OpResult::success();
        // A link to a folder serves as well as the folder (the user named it).
        if (platform.folderExists(path))
            return OpResult::success();
        return failed(FailKind::NotAFolder, "Can not create folder", path, "Not a directory");
    }
    const std::string parent = parentOf(path);
    // The root is its own parent and ends the recursion. With only /a present, /a/b/c first calls
    // for /a/b, which finds /a, and then b and c are created in that order.
    if (parent != path) {
        if (OpResult made = makeFolders(platform, parent); !made)
            return made;
    }
    // A failed creation is forgiven when the folder exists afterwards, as when another process
    // made it first.
    if (OpResult made = platform.createFolder(path); !made && !platform.folderExists(path))
        return made;
    return OpResult::success();
}

} // namespace

OpResult Platform::transfer(const std::string &source, const std::string &target,
                            const TransferOptions &options)
{
    Located from = locate(*this, source);
    if (!from.folder)
        return from.folder.result;
    if (!from.entry.found())
        return failed(FailKind::NotFound, "Can not find", source, "No such file or directory");
    const std::string to = withoutTrailingSeparators(target);
    if (from.entry.entry.kind == ItemKind::Folder) {
        // Looked at before any folder of the target is made: its nearest existing folder.
        Opened<Folder> above = openNearestFolder(*this, parentOf(to));
        // Putting /a into /a/b/c finds the nearest existing folder at or below /a and is refused.
        // After makeFolders the refusal would leave new empty folders inside the source.
        if (above && folderInside(*above.item, from.entry.entry.id))
            return failed(FailKind::Other, "Can not copy", source, "into itself");
    }
    if (OpResult made = makeFolders(*this, parentOf(to)); !made)
        return made;
    Opened<Folder> toFolder = openFolder(parentOf(to));
    if (!toFolder)
        return toFolder.result;
    const LookUpResult there = toFolder.item->lookUp(baseNameOf(to));
    // Only Replace is settled here. With Rename the same item goes on, and a copy of it gets a
    // free name beside the original.
    if (there.found() && there.entry.id.same(from.entry.entry.id) &&
        options.collision == CollisionMode::Replace) {
        if (options.kind == TransferKind::Move)
            return OpResult::success(); // already where it is to go
        return failed(FailKind::Other, "Can not copy", source, "onto itself");
    }
    FileOps ops(*this);
    // The last argument keeps the trash out of it: an old version at the target is replaced
    // outright.
    return ops.transfer(
        *from.folder.item, from.entry.entry, *toFolder.item, baseNameOf(to), options.kind,
        options.collision == CollisionMode::Rename ? Collision::Rename : Collision::Replace, false);
}

OpResult Platform::removeItem(const std::string &path, bool toTrash)
{
    Located at = locate(*this, path);
    if (!at.folder)
        return at.folder.result;
    if (!at.entry.found())
        return failed(FailKind::NotFound, "Can not remove", path, "No such file or directory");
    FileOps ops(*this);
    return ops.remove(*at.folder.item, at.entry.entry, toTrash);
}

ReplaceResult Platform::replaceFile(const std::string &source, const std::string &target,
                                    bool oldToTrash)
{
    Located from = locate(*this, source);
    if (!from.folder)
        return copyFailed(from.folder.result);
    if (!from.entry.found())
        return copyFailed(
            failed(FailKind::NotFound, "Can not find", source, "No such file or directory"));
    // The folder of the target must exist already; unlike transfer, this creates none.
    Located to = locate(*this, target);
    if (!to.folder)
        return copyFailed(to.folder.result);
    FileOps ops(*this);
    const std::string name = baseNameOf(withoutTrailingSeparators(target));
    if (to.entry.status == LookUpStatus::Failed)
        return copyFailed(failed(FailKind::Other, "Can not look up", target,
                                 to.entry.error.substr(to.entry.error.rfind(": ") + 2)));
    // With no old version to protect, a plain copy does the work and its success is reported as
    // Replaced. ExpectFree leaves alone whatever takes the name meanwhile.
    if (to.entry.notFound()) {
        WriteAccess access(*to.folder.item);
        const OpResult copied =
            ops.transfer(*from.folder.item, from.entry.entry, *to.folder.item, name,
                         TransferKind::Copy, Collision::ExpectFree, oldToTrash);
        if (!copied)
            return copyFailed(copied);
        return {ReplaceOutcome::Replaced, {}, {}, FailKind::None};
    }
    // The entry found above is the version that may be replaced; if the target changes from that
    // look-up on, replace refuses.
    return ops.replace(*from.folder.item, from.entry.entry, *to.folder.item, name, to.entry.entry,
                       oldToTrash);
}

} // namespace tarnwick
