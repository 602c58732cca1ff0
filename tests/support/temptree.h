#pragma once

// A temporary folder for one test, removed with everything in it when the object goes.
//
//   TempTree tree;                                   // under $TMPDIR or /tmp
//   tree.file("src/a.txt", "alpha", "2024-01-02 10:00:11.500");   // local time
//   tree.file("src/b.bin", "beta", fileTimeFromUtcText("2024-01-02 10:00:00"));
//   tree.folder("target");
//   EXPECT_EQ(tree.read("target/a.txt"), "alpha");
//   EXPECT_EQ(tree.mtime("target/a.txt"), tree.mtime("src/a.txt"));
//
// rel is a path relative to the root, "/"-separated (each "/" becomes the platform's
// separator); missing parent folders are created.
// Failures to build the tree throw std::runtime_error (a test should not go on without it).

#include "platform.h"
#include "timetext.h"

#include <optional>
#include <string>

namespace tarnwick {

class TempTree
{
public:
    // A fresh folder under $TMPDIR (or /tmp); on Windows under the user's temporary folder.
    TempTree();
    // A fresh folder inside parentFolder, e.g. "/dev/shm" for another file system.
    explicit TempTree(const std::string &parentFolder);
    ~TempTree(); // removes the folder, read-only parts included
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    // The root folder, ending with the separator.
    const std::string &path() const { return m_root; }
    // Full path of rel (no trailing separator added).
    std::string path(const std::string &rel) const;

    // Writes a file with content; sets its last-write time when given. Returns its path.
    std::string file(const std::string &rel, const std::string &content = {},
                     std::optional<FileTime> mtime = std::nullopt);
    // The same with the time as local text "2024-01-02 10:00:11.500".
    std::string file(const std::string &rel, const std::string &content,
                     const std::string &localTime);
    std::string file(const std::string &rel, const std::string &content, const char *localTime)
    {
        return file(rel, content, std::string(localTime));
    }
    // Creates a folder (and its parents). Returns its path ending with "/".
    std::string folder(const std::string &rel);

    // Sets the last-write time of an item (a link itself, not what it points to).
    void setMtime(const std::string &rel, FileTime time);
    // Contents of a file; throws when it cannot be read.
    std::string read(const std::string &rel) const;
    // Whether an item of any kind (a dangling link too) is there.
    bool exists(const std::string &rel) const;
    // Last-write time of an item, not following a link; throws when it is missing.
    FileTime mtime(const std::string &rel) const;

private:
    std::string m_root;
};

// Removes a file or a folder with all its contents, making read-only folders writable
// first. Missing paths are fine. Returns false if something stayed.
bool removeTreeForTest(const std::string &path);

// The same services on full paths, for helpers that work outside a TempTree.
void setItemTime(const std::string &path, FileTime time);
FileTime itemTime(const std::string &path);
// Takes the owner's write permission away (POSIX) or sets the read-only flag (Windows).
void makeReadOnly(const std::string &path);
// The id of this process, as temporary names carry it.
unsigned long currentProcessId();

} // namespace tarnwick
