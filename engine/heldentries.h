#pragma once

#include "platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Entries a long listing gives between two looks at a stop request: a folder of a million
// entries takes seconds to list, and Stop must not wait for its end.
inline constexpr size_t kEntriesBetweenStopChecks = 4096;

// A folder's entries read whole, in the listing's order, and found by exact name. They are
// mostly looked for in another folder's listing order, which on one file system is this
// one's: the entry after the last one found is tried first, and the entries are put in name
// order only when that misses. A folder may hold a million entries: their names are kept
// one after another in one buffer and each entry's other fields beside it, with no string
// or node of its own.
class HeldEntries
{
public:
    void add(DirEntry &&entry) { add(entry); }
    void add(const DirEntry &entry);
    // Adds every entry the listing still gives; false when stopSeen, asked every
    // kEntriesBetweenStopChecks entries, said to stop (what was read stays held).
    bool read(DirListing &listing, const std::function<bool()> &stopSeen = {});
    // The entry of exactly that name; nullptr when none is held. What it points to is this
    // object's and holds until the next find.
    const DirEntry *find(const std::string &name) const;
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The entry at index, in the listing's order.
    DirEntry at(size_t index) const;

private:
    // An entry without its name, which is m_names from nameAt on.
    struct Held
    {
        uint64_t nameAt = 0;
        uint64_t size = 0;
        FileTime lastWriteTime = 0;
        FileTime accessTime = 0;
        ItemId id;
        uint32_t attributes = 0;
        uint32_t lastWriteTimeRest = 0;
        uint32_t accessTimeRest = 0;
        uint32_t owner = 0;
        uint32_t group = 0;
        uint16_t nameSize = 0;
        uint8_t kind = 0; // an ItemKind
        bool hasOwner = false;
    };

    std::string_view nameOf(const Held &held) const
    {
        return std::string_view(m_names).substr(held.nameAt, held.nameSize);
    }
    void fill(const Held &held, DirEntry &entry) const;

    std::string m_names;                    // every entry's name, one after another
    std::vector<Held> m_entries;            // in the listing's order
    mutable std::vector<uint32_t> m_byName; // indexes into m_entries in name order, once needed
    mutable size_t m_next = 0;              // where the next name is looked for first
    mutable DirEntry m_found;               // what find() gave last
};

} // namespace tarnwick
