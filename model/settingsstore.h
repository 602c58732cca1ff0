#pragma once

// The settings store: the lines of Settings.sts, "[key]" tag lines each followed by a value.

#include "textfile.h"

#include <string>
#include <vector>

namespace tarnwick {

class Platform;

// What a WriteSetting saw when it saved the file; the window turns each flag into the
// "Can not save settings to: " warning.
struct SettingsWriteResult
{
    bool writeFailed = false;  // the write itself failed
    bool missingAfter = false; // no file at the path afterwards
};

class SettingsStore
{
public:
    SettingsStore(Platform &platform, std::string dataFolder);

    // Fills the store from dataFolder + "Settings.sts" if it exists; an unreadable file leaves
    // the store empty. Returns whether lines were loaded.
    bool load();

    std::string ReadSetting(const std::string &key) const;
    // Changes the store and saves the whole file; the store keeps the value even when the
    // save fails.
    SettingsWriteResult WriteSetting(const std::string &key, const std::string &value);
    // Changes the store only, as WriteSetting does; save() writes the file.
    void putSetting(const std::string &key, const std::string &value);
    // Replaces the file with the store's lines.
    SettingsWriteResult save();

    std::vector<std::string> lines() const { return m_lines.toVector(); }
    void setLines(const std::vector<std::string> &lines);
    bool isEmpty() const { return m_lines.empty(); }
    const std::string &dataFolder() const { return m_dataFolder; }
    std::string filePath() const { return m_dataFolder + "Settings.sts"; }

private:
    Platform &m_platform;
    std::string m_dataFolder;
    TextLines m_lines; // in one buffer: a file grown large is held at about its size
};

} // namespace tarnwick
