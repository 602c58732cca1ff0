#pragma once

#include "platform.h"

#include <string>
#include <vector>

namespace tarnwick {

// A folder's entries read whole, in the listing's order, and found by exact name. They are
// mostly looked for in another folder's listing order, which on one file system is this
// one's: the entry after the last one found is tried first, and the entries are put in name
// order only when that misses.
class HeldEntries
{
public:
    void add(DirEntry &&entry);
    // Adds every entry the listing still gives.
    void read(DirListing &listing);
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
