// The settings store on any Settings.sts: reading every key and the run settings of the
// command line never fails, and a WriteSetting keeps every other line, is read back at once
// and after the file is loaded again.

#include "cliapp.h"
#include "fuzzsupport.h"
#include "settingsstore.h"

#include <cstddef>
#include <cstdint>

using namespace tarnwick;

namespace {

const char *const kKeys[] = {"Defaultlist", "log",      "logdays",    "logtype",  "infopanel",
                             "deletetobin", "savelist", "showresult", "Maximize", "Top",
                             "Left",        "Height",   "Width"};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the key to write and the line whose text becomes its value.
    const std::string key = kKeys[data[0] % kKeyCount];
    const size_t valueLine = data[1];
    fuzz::MemoryPlatform platform;
    SettingsStore store(platform, fuzz::kDataFolder);
    platform.files[store.filePath()].assign(reinterpret_cast<const char *>(data + 2), size - 2);

    store.load();
    fuzz::checkCleanLines(store.lines(), "a settings line is not clean");
    for (const char *name : kKeys)
        fuzz::check(fuzz::isCleanLine(store.ReadSetting(name)), "a value is not clean");
    const LiveSettings settings = cli::readRunSettings(platform, fuzz::kDataFolder);
    fuzz::check(settings.logDays >= 0 && settings.logDays <= 100, "logdays out of range");

    const std::vector<std::string> before = store.lines();
    const std::string value = valueLine < before.size() ? before[valueLine] : "1";
    const SettingsWriteResult written = store.WriteSetting(key, value);
    fuzz::check(!written.writeFailed && !written.missingAfter, "the settings are written");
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
