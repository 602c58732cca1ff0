#include "fakeplatform.h"

#include <cstdio>
#include <set>

namespace tarnwick {

namespace {

bool isSeparator(char c)
{
    return c == kPathSeparator || c == '/';
}

std::string withoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && isSeparator(path.back()) && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// Whether path is prefix or lies below it, by whole path components ("/a/usb" does not
// take in "/a/usb2").
bool startsWith(const std::string &path, const std::string &prefix)
{
    const std::string base = withoutTrailingSeparator(prefix);
    if (base.size() == 1 && isSeparator(base[0]))
        return !path.empty() && isSeparator(path[0]);
    if (path.compare(0, base.size(), base) != 0)
        return false;
    return path.size() == base.size() || isSeparator(path[base.size()]) || isSeparator(base.back());
}

// The folder part of a path, ending with the separator.
std::string parentFolder(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparator(path);
    size_t cut = stripped.size();
    while (cut > 0 && !isSeparator(stripped[cut - 1]))
        --cut;
    return cut == 0 ? std::string(".") + kPathSeparator : stripped.substr(0, cut);
}

// The names in a folder, "." and ".." left out.
std::set<std::string> namesIn(Platform &platform, const std::string &folder)
{
    std::set<std::string> names;
    auto listing = platform.listFolder(folder);
    DirEntry entry;
    while (listing && listing->next(entry))
        if (entry.name != "." && entry.name != "..")
            names.insert(entry.name);
    return names;
}

// Rounds the last-write time of an item and everything below it down to an even second.
void roundDown(Platform &platform, const std::string &path)
{
    const auto item = platform.lookUp(path);
    if (!item)
        return;
    if (item->isFolder()) {
        if (item->attributes & attr::SymbolicLink)
            return;
        for (const std::string &name : namesIn(platform, path))
            roundDown(platform, joinPath(path, name));
        return;
    }
    const UnixTime unix = unixTimeOf(item->lastWriteTime);
    setItemTime(path, fileTimeFromUnix(unix.seconds - (unix.seconds % 2 + 2) % 2, 0));
}

} // namespace

FakePlatform::FakePlatform() : FakePlatform(createSystemPlatform()) {}

FakePlatform::FakePlatform(std::unique_ptr<Platform> inner) : m_inner(std::move(inner)) {}

FakePlatform::~FakePlatform() = default;

void FakePlatform::addVolume(const std::string &prefix, const std::string &label,
                             const std::string &fsName, std::optional<uint64_t> freeBytes)
{
    Volume volume{prefix, label, fsName, {}, 0};
    if (freeBytes)
        volume.freeBytes.push_back(*freeBytes);
    m_volumes.push_back(std::move(volume));
}

void FakePlatform::setFreeSpace(const std::string &prefix, uint64_t bytes)
{
    setFreeSpaceSequence(prefix, {bytes});
}

void FakePlatform::setFreeSpaceSequence(const std::string &prefix, std::vector<uint64_t> bytes)
{
    for (Volume &volume : m_volumes) {
        if (withoutTrailingSeparators(volume.prefix) == withoutTrailingSeparators(prefix)) {
            volume.freeBytes = std::move(bytes);
            volume.nextFree = 0;
            return;
        }
    }
    Volume volume{prefix, m_inner->volumeLabel(prefix), m_inner->fileSystemName(prefix),
                  std::move(bytes), 0};
    m_volumes.push_back(std::move(volume));
}

void FakePlatform::onFreeSpace(std::function<void(const std::string &path)> hook)
{
    m_freeSpaceHook = std::move(hook);
}

void FakePlatform::failOn(Op op, const std::string &prefix, const std::string &error)
{
    m_failures.push_back({op, prefix, error});
}

void FakePlatform::clearFailures()
{
    m_failures.clear();
}

void FakePlatform::onTransfer(std::function<void(const std::string &source)> hook)
{
    m_transferHook = std::move(hook);
}

void FakePlatform::setExecutableFolder(const std::string &folder)
{
    m_executableFolder = withTrailingSeparator(folder);
}

void FakePlatform::setApplicationDataFolder(const std::string &folder)
{
    m_applicationDataFolder = folder.empty() ? folder : withTrailingSeparator(folder);
}

FakePlatform::Volume *FakePlatform::volumeOf(const std::string &path)
{
    Volume *best = nullptr;
    for (Volume &volume : m_volumes) {
        if (startsWith(path, volume.prefix) &&
            (best == nullptr || volume.prefix.size() > best->prefix.size()))
            best = &volume;
    }
    return best;
}

const FakePlatform::Failure *FakePlatform::failing(Op op, const std::string &path) const
{
    for (const Failure &failure : m_failures)
        if (failure.op == op && startsWith(path, failure.prefix))
            return &failure;
    return nullptr;
}

void FakePlatform::roundTimesForFat(const std::string &path)
{
    const Volume *volume = volumeOf(path);
    if (volume != nullptr && volume->fsName.rfind("FAT", 0) == 0)
        roundDown(*m_inner, path);
}

std::unique_ptr<DirListing> FakePlatform::listFolder(const std::string &folder)
{
    count(Op::ListFolder);
    if (failing(Op::ListFolder, folder))
        return nullptr;
    return m_inner->listFolder(folder);
}

std::optional<DirEntry> FakePlatform::lookUp(const std::string &path)
{
    count(Op::LookUp);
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

bool FakePlatform::isTemporaryName(const std::string &name)
{
    return m_inner->isTemporaryName(name);
}

bool FakePlatform::isStaleTemporary(const std::string &path)
{
    return m_inner->isStaleTemporary(path);
}

ReplaceResult FakePlatform::replaceFile(const std::string &source, const std::string &target,
                                        bool oldToTrash)
{
    count(Op::Replace);
    if (m_transferHook)
        m_transferHook(source);
    const Failure *failure = failing(Op::Transfer, source);
    if (failure == nullptr)
        failure = failing(Op::Transfer, target);
    if (failure != nullptr)
        return {ReplaceOutcome::CopyFailed, failure->error};
    if (const Failure *refused = failing(Op::Remove, target))
        return {ReplaceOutcome::OldKept, refused->error};
    if (!oldToTrash) {
        ReplaceResult result = m_inner->replaceFile(source, target, false);
        if (result.outcome == ReplaceOutcome::Replaced)
            roundTimesForFat(target);
        return result;
    }
    // The same order as the real thing: new version complete first, then the old one to
    // this fake's trash, then the new one under the name.
    const std::string temp = parentFolder(target) + ".tarnwick-" +
                             std::to_string(currentProcessId()) + "-0-" +
                             std::to_string(++m_temporaries) + ".tmp";
    if (OpResult copied = m_inner->transfer(source, temp, {}); !copied) {
        m_inner->removeItem(temp, false);
        return {ReplaceOutcome::CopyFailed, copied.error};
    }
    const std::string slot = m_trash.folder(std::to_string(m_trashed.size() + 1));
    const std::string trashPath = slot + baseNameOf(target);
    if (OpResult moved = m_inner->transfer(target, trashPath, {TransferKind::Move}); !moved) {
        m_inner->removeItem(temp, false);
        return {ReplaceOutcome::OldKept, moved.error};
    }
    m_trashed.push_back({target, trashPath});
    if (OpResult renamed = m_inner->transfer(temp, target, {TransferKind::Move}); !renamed)
        return {ReplaceOutcome::CopyFailed, renamed.error};
    roundTimesForFat(target);
    return {ReplaceOutcome::Replaced, {}};
}

bool FakePlatform::fileExists(const std::string &path)
{
    count(Op::FileExists);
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

OpResult FakePlatform::writeFileAtomic(const std::string &path, const std::string &bytes)
{
    count(Op::WriteFile);
    if (const Failure *failure = failing(Op::WriteFile, path))
        return OpResult::failure(failure->error);
    return m_inner->writeFileAtomic(path, bytes);
}

OpResult FakePlatform::transfer(const std::string &source, const std::string &target,
                                const TransferOptions &options)
{
    count(Op::Transfer);
    if (m_transferHook)
        m_transferHook(source);
    const Failure *failure = failing(Op::Transfer, source);
    if (failure == nullptr)
        failure = failing(Op::Transfer, target);
    if (failure != nullptr)
        return OpResult::failure(failure->error);
    // Work out where a renamed item lands (the one new name in its folder), to give it FAT
    // times afterwards.
    std::string landing = withoutTrailingSeparator(target);
    std::optional<std::set<std::string>> before;
    if (options.collision == CollisionMode::Rename && m_inner->lookUp(landing))
        before = namesIn(*m_inner, parentFolder(landing));
    OpResult result = m_inner->transfer(source, target, options);
    if (result && before) {
        for (const std::string &name : namesIn(*m_inner, parentFolder(landing)))
            if (!before->count(name))
                landing = parentFolder(landing) + name;
    }
    if (result)
        roundTimesForFat(landing);
    return result;
}

OpResult FakePlatform::removeItem(const std::string &path, bool toTrash)
{
    count(Op::Remove);
    if (const Failure *failure = failing(Op::Remove, path))
        return OpResult::failure(failure->error);
    if (!toTrash)
        return m_inner->removeItem(path, false);
    const std::string slot = m_trash.folder(std::to_string(m_trashed.size() + 1));
    const std::string trashPath = slot + baseNameOf(path);
    OpResult result =
        m_inner->transfer(path, trashPath, {TransferKind::Move, CollisionMode::Replace});
    if (result)
        m_trashed.push_back({path, trashPath});
    return result;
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
    if (m_freeSpaceHook)
        m_freeSpaceHook(path);
    if (failing(Op::FreeSpace, path))
        return std::nullopt;
    Volume *volume = volumeOf(path);
    if (volume == nullptr || volume->freeBytes.empty())
        return m_inner->freeSpace(path);
    const uint64_t bytes = volume->freeBytes[volume->nextFree];
    if (volume->nextFree + 1 < volume->freeBytes.size())
        ++volume->nextFree;
    return bytes;
}

std::string FakePlatform::volumeLabel(const std::string &path)
{
    count(Op::VolumeLabel);
    if (failing(Op::VolumeLabel, path))
        return {};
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
    return utcFieldsOf(time);
}

std::string FakePlatform::formatShortDate(const LocalTime &time)
{
    count(Op::FormatShortDate);
    char buffer[32];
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
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return std::nullopt;
    // 2024-02-30 and the like: the day number does not give the same day back.
    const int64_t days = daysFromCivil(year, month, day);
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
    return m_decimalSeparator;
}

std::string FakePlatform::executableFolder()
{
    count(Op::ExecutableFolder);
    return m_executableFolder ? *m_executableFolder : m_inner->executableFolder();
}

std::string FakePlatform::applicationDataFolder()
{
    count(Op::ApplicationDataFolder);
    return m_applicationDataFolder ? *m_applicationDataFolder : m_inner->applicationDataFolder();
}

} // namespace tarnwick
