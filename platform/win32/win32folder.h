#pragma once

// Open folders and files on Windows: the primitives every change of the disk goes through.

#include "platform.h"
#include "win32fs.h"

#include <string>

namespace tarnwick::win32 {

// An open folder. Every name is opened relative to the folder's own handle (NtCreateFile
// with the handle as root directory), so a folder renamed or swapped for a link meanwhile
// changes nothing: the name is looked for in the folder that was opened. Items are opened
// with FILE_OPEN_REPARSE_POINT and a reparse point is refused where a folder or file is
// opened; the entry as the folder lists it is checked too, because Wine opens the target of
// a Unix link even then, and an item whose entry is a link, or whose identity differs from
// the handle's, is never acted on as if it were the link.
class Win32Folder : public Folder
{
public:
    Win32Folder(Handle handle, std::string path);

    const std::string &path() const override { return m_path; }
    ItemId identity() const override { return m_identity; }
    LookUpResult describe() override;
    OpResult setOwnAttributes(uint32_t attributes) override;
    OpResult setOwnTimes(const ItemTimes &times) override;
    OpResult setOwnOwner(uint32_t owner, uint32_t group) override;
    Opened<Folder> openParent() override;
    std::optional<uint64_t> freeSpace() override;

    std::unique_ptr<DirListing> list() override;
    OpResult listFailure() const override { return m_listFailure; }
    LookUpResult lookUp(const std::string &name) override;
    Opened<Folder> openFolder(const std::string &name) override;
    Opened<Folder> createFolder(const std::string &name, uint32_t mode) override;
    Opened<InFile> openRead(const std::string &name) override;
    Opened<OutFile> createFile(const std::string &name, uint32_t mode) override;
    std::optional<std::string> readLink(const std::string &name, OpResult &result) override;
    OpResult createLink(const std::string &name, const std::string &text, bool folderLink) override;
    OpResult rename(const std::string &name, Folder &to, const std::string &newName,
                    RenameMode mode) override;
    OpResult hardLink(const std::string &name, Folder &to, const std::string &newName) override;
    OpResult remove(const std::string &name, ItemKind kind) override;
    OpResult setAttributes(const std::string &name, uint32_t attributes) override;
    OpResult setTimes(const std::string &name, const ItemTimes &times) override;
    OpResult setOwner(const std::string &name, uint32_t owner, uint32_t group) override;
    OpResult trash(const std::string &name, const ItemId &expected) override;

    HANDLE handle() const { return m_handle.get(); }

private:
    // Opens name in this folder (never following a link at it): the handle, or the failure
    // with its kind. options are NtCreateFile's create options besides the fixed ones.
    Handle openName(const std::string &name, ACCESS_MASK access, ULONG disposition, ULONG options,
                    const char *what, OpResult &result);
    // Opens name as the item itself for a change: refused with IsALink when it is a link and
    // links are not wanted, with Unsupported when the system hands out the link's target.
    Handle openItemForChange(const std::string &name, ACCESS_MASK access, bool linkWanted,
                             const char *what, OpResult &result, DirEntry *seen = nullptr);
    // Where this folder is now (for the shell and messages); its opening path when unknown.
    std::string currentPath() const;

    Handle m_handle;
    std::string m_path;
    ItemId m_identity;
    OpResult m_listFailure = OpResult::success();
};

// Opens the folder at path, links in the path followed (the user chose it).
Opened<Folder> openFolderAt(const std::string &path);

} // namespace tarnwick::win32
