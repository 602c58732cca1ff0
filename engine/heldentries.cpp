#include "heldentries.h"

#include <algorithm>

namespace tarnwick {

void HeldEntries::add(DirEntry &&entry)
{
    m_entries.push_back(std::move(entry));
    m_byName.clear();
}

bool HeldEntries::read(DirListing &listing, const std::function<bool()> &stopSeen)
{
    DirEntry entry;
    size_t untilCheck = kEntriesBetweenStopChecks;
    while (listing.next(entry)) {
        add(std::move(entry));
        if (--untilCheck == 0) {
            untilCheck = kEntriesBetweenStopChecks;
            if (stopSeen && stopSeen())
                return false;
        }
    }
    return true;
}

const DirEntry *HeldEntries::find(const std::string &name) const
{
    if (m_next < m_entries.size() && m_entries[m_next].name == name)
        return &m_entries[m_next++];
    if (m_byName.size() != m_entries.size()) {
        m_byName.resize(m_entries.size());
        for (size_t i = 0; i < m_byName.size(); ++i)
            m_byName[i] = i;
        std::sort(m_byName.begin(), m_byName.end(),
                  [this](size_t a, size_t b) { return m_entries[a].name < m_entries[b].name; });
    }
    const auto at = std::lower_bound(
        m_byName.begin(), m_byName.end(), name,
        [this](size_t index, const std::string &key) { return m_entries[index].name < key; });
    if (at == m_byName.end() || m_entries[*at].name != name)
        return nullptr;
    m_next = *at + 1;
    return &m_entries[*at];
}

} // namespace tarnwick
