#pragma once

#include "platform.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// Entries a long listing gives between two looks at a stop request: a folder of a million
// entries takes seconds to list, and Stop must not wait for its end.
inline constexpr size_t kEntriesBetweenStopChecks = 4096;

// A folder's entries read whole, in the listing's order, and found by exact name. They are
// mostly looked for in another folder's listing order, which on one file system is this
// one's: the entry after the last one found is tried first, and the entries are put in name
// order only when that misses.
class HeldEntries
{
public:
    void add(DirEntry &&entry);
    // Adds every entry the listing still gives; false when stopSeen, asked every
    // kEntriesBetweenStopChecks entries, said to stop (what was read stays held).
    bool read(DirListing &listing, const std::function<bool()> &stopSeen = {});
    // The entry of exactly that name; nullptr when none is held.
    const DirEntry *find(const std::string &name) const;
    const std::vector<DirEntry> &entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<DirEntry> m_entries;      // in the listing's order
    mutable std::vector<size_t> m_byName; // indexes into m_entries in name order, once needed
    mutable size_t m_next = 0;            // where the next name is looked for first
};

} // namespace tarnwick
