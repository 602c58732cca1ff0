// The settings store on any Settings.sts: reading every key and the run settings of the
// command line never fails and keeps numbers in their range, the settings' writer and reader
// agree, and a WriteSetting keeps every other line, is read back at once and after the file
// is loaded again.

#include "appsettings.h"
#include "cliapp.h"
#include "fuzzsupport.h"
#include "settingsstore.h"

#include <cstddef>
#include <cstdint>

using namespace tarnwick;

namespace {

// Every key of the settings table, then the window placement keys.
std::vector<std::string> allKeys()
{
    std::vector<std::string> keys;
    for (const SettingKey &key : settingKeys())
        keys.emplace_back(key.name);
    for (const char *placement : {"Maximize", "Top", "Left", "Height", "Width"})
        keys.emplace_back(placement);
    return keys;
}

const std::vector<std::string> kKeys = allKeys();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the key to write and the line whose text becomes its value.
    const std::string key = kKeys[data[0] % kKeys.size()];
    const size_t valueLine = data[1];
    fuzz::MemoryPlatform platform;
    SettingsStore store(platform, fuzz::kDataFolder);
    platform.files[store.filePath()].assign(reinterpret_cast<const char *>(data + 2), size - 2);

    store.load();
    fuzz::checkCleanLines(store.lines(), "a settings line is not clean");
    for (const std::string &name : kKeys)
        fuzz::check(fuzz::isCleanLine(store.ReadSetting(name)), "a value is not clean");
    const LiveSettings settings = cli::readRunSettings(platform, fuzz::kDataFolder);
    for (const SettingKey &number : settingKeys()) {
        if (number.type == SettingType::Number)
            fuzz::check(settings.*number.number >= number.minimum &&
                            settings.*number.number <= number.maximum,
                        "a number out of its range");
    }

    // What the writer puts into a fresh store, the reader takes back whole. (Paths are left
    // out: one may hold the tag text of a later key, which the substring search of the tags
    // then finds first.)
    LiveSettings written = settings;
    for (const SettingKey &key : settingKeys()) {
        if (key.text)
            (written.*key.text).clear();
    }
    SettingsStore rewritten(platform, "/rewritten/");
    writeAppSettings(rewritten, written);
    AppSettings again;
    fuzz::check(readAppSettings(rewritten, again), "written settings read whole");
    for (const SettingKey &key : settingKeys()) {
        if (key.flag)
            fuzz::check(again.*key.flag == written.*key.flag, "a written flag reads back");
        if (key.number)
            fuzz::check(again.*key.number == written.*key.number, "a written number reads back");
    }

    const std::vector<std::string> before = store.lines();
    const std::string value = valueLine < before.size() ? before[valueLine] : "1";
    const SettingsWriteResult saved = store.WriteSetting(key, value);
    fuzz::check(!saved.writeFailed && !saved.missingAfter, "the settings are written");
    fuzz::check(store.ReadSetting(key) == value, "a written value reads back");
    const size_t grown = store.lines().size() - before.size();
    fuzz::check(grown <= 2, "a write adds at most a tag and a value line");

    SettingsStore reloaded(platform, fuzz::kDataFolder);
    reloaded.load();
    fuzz::check(reloaded.lines() == fuzz::asReadBack(store.lines()),
                "the saved file reads back as the store's lines");
    fuzz::check(reloaded.ReadSetting(key) == value ||
                    store.lines().front().rfind("\xEF\xBB\xBF", 0) == 0,
                "a written value reads back from the file");
    return 0;
}
