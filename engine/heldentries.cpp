/*
 * Packs directory entries into one name buffer plus fixed-size records, and rebuilds a full
 * DirEntry whenever one is asked for. Reading a listing appends through add, while at and find
 * both unpack through fill. Although const, find changes the remembered position, the name index
 * and the returned entry, so calls on one object must not overlap.
 */
#include "heldentries.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

// Both limits come from the packed form: nameSize has 16 bits and the name index stores 32-bit
// positions. The test precedes every change, so a throw leaves the held entries as they were.
void HeldEntries::add(const DirEntry &entry)
{
    // No file system gives a name this long; one that did could not be held here.
    if (entry.name.size() > UINT16_MAX || m_entries.size() >= UINT32_MAX)
        throw std::length_error("folder entry beyond what a listing can hold");
    Held held;
    // Taken before the name is appended, so it is the offset where this name will start: after
    // "ab" and "cde", the next begins at 5.
    held.nameAt = m_names.size();
    held.nameSize = static_cast<uint16_t>(entry.name.size());
    held.size = entry.size;
    held.lastWriteTime = entry.lastWriteTime;
    held.accessTime = entry.accessTime;
    held.id = entry.id;
    held.attributes = entry.attributes;
    held.lastWriteTimeRest = entry.lastWriteTimeRest;
    held.accessTimeRest = entry.accessTimeRest;
    held.owner = entry.owner;
    held.group = entry.group;
    held.kind = static_cast<uint8_t>(entry.kind);
    held.hasOwner = entry.hasOwner;
    m_names += entry.name;
    m_entries.push_back(held);
    // The index is either empty or covers every entry; find rebuilds it when the sizes differ.
    m_byName.clear();
}

bool HeldEntries::read(DirListing &listing, const std::function<bool()> &stopSeen)
{
    DirEntry entry;
    size_t untilCheck = kEntriesBetweenStopChecks;
    while (listing.next(entry)) {
        add(entry);
        if (--untilCheck == 0) {
            untilCheck = kEntriesBetweenStopChecks;
            if (stopSeen && stopSeen())
                return false;
        }
    }
    return true;
}

void HeldEntries::fill(const Held &held, DirEntry &entry) const
{
    entry.name.assign(nameOf(held));
    entry.attributes = held.attributes;
    entry.size = held.size;
    entry.lastWriteTime = held.lastWriteTime;
    entry.kind = static_cast<ItemKind>(held.kind);
    entry.id = held.id;
    entry.accessTime = held.accessTime;
    entry.accessTimeRest = held.accessTimeRest;
    entry.lastWriteTimeRest = held.lastWriteTimeRest;
    entry.hasOwner = held.hasOwner;
    entry.owner = held.owner;
    entry.group = held.group;
}

DirEntry HeldEntries::at(size_t index) const
{
    DirEntry entry;
    fill(m_entries.at(index), entry);
    return entry;
}

const DirEntry *HeldEntries::find(const std::string &name) const
{
    size_t found = m_entries.size();
    // After the last entry is found m_next equals the size, so the bounds test must come first.
    if (m_next < m_entries.size() && nameOf(m_entries[m_next]) == name) {
        found = m_next;
    } else {
        if (m_byName.size() != m_entries.size()) {
            m_byName.resize(m_entries.size());
            for (size_t i = 0; i < m_byName.size(); ++i)
                m_byName[i] = static_cast<uint32_t>(i);
            std::sort(m_byName.begin(), m_byName.end(), [this](uint32_t a, uint32_t b) {
                return nameOf(m_entries[a]) < nameOf(m_entries[b]);
            });
        }
        const auto at = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                         [this](uint32_t index, const std::string &key) {
                                             return nameOf(m_entries[index]) < key;
                                         });
        // lower_bound gives the first name not less than the key, which may be a different one. A
        // miss leaves m_next alone: with a and c held, looking up a, b, c still finds c at the
        // remembered place.
        if (at == m_byName.end() || nameOf(m_entries[*at]) != name)
            return nullptr;
        found = *at;
    }
    m_next = found + 1;
    fill(m_entries[found], m_found);
    return &m_found;
}

} // namespace tarnwick
