// The run log on any logs.log: the update never fails on what it reads, puts this run's block
// on top and keeps the old lines except for whole blocks dropped from the bottom.

#include "engine.h"
#include "fuzzsupport.h"
#include "runlog.h"
#include "textfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tarnwick;

namespace {

// 2024-03-10 12:00:00 UTC, so the age of a block does not depend on the day of the run.
class FixedClock : public Clock
{
public:
    FileTime now() const override { return fileTimeFromUnix(1710072000, 0); }
    int64_t steadyMilliseconds() const override { return 0; }
};

// A host with no window: only the live settings matter to the run log.
class LogHost : public StatusSink, public RunHost
{
public:
    explicit LogHost(LiveSettings settings) : m_settings(settings) {}
    void appendStatusLine(const std::string &, RowImage) override {}
    void clearStatusList() override {}
    void setActivityText(const std::string &) override {}
    void pumpMessages() override {}
    SpaceAnswer askNoSpace(const std::string &) override { return SpaceAnswer::Abort; }
    bool confirm(const std::string &) override { return false; }
    LiveSettings liveSettings() const override { return m_settings; }
    int rowCount() const override { return 0; }
    TaskEntry row(int) const override { return {}; }
    void setRowChecked(int, bool) override {}
    void setRowState(int, TaskState) override {}
    void setRowLastRun(int, const std::string &) override {}
    void startElapsedTimer() override {}
    void stopElapsedTimer() override {}

private:
    LiveSettings m_settings;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the days kept (0 to 100) and what the log records.
    LiveSettings settings;
    settings.log = true;
    settings.logDays = (data[0] & 0x7F) % 101;
    settings.logSummary = (data[0] & 0x80) == 0;
    fuzz::MemoryPlatform platform;
    const std::string path = fuzz::kDataFolder + "logs.log";
    const std::string old(reinterpret_cast<const char *>(data + 1), size - 1);
    platform.files[path] = old;
    FixedClock clock;
    LogHost host(settings);
    Engine engine(platform, clock, host, host);
    engine.AddStatusLine("Begin Copy /s To /t", RowImage::Info);
    engine.AddStatusLine("Failed copy /s/b.txt", RowImage::Error);
    WriteRunSummary(engine, "Past: 1s");

    fuzz::check(WriteRunLog(engine, fuzz::kDataFolder), "the log is written");
    const std::vector<std::string> lines = decodeTextLines(platform.files[path]);
    std::vector<std::string> block{"", engine.stamp()};
    if (settings.logSummary) {
        block.insert(block.end(), engine.statusLines.begin(), engine.statusLines.end());
    } else {
        block.push_back("Error Report");
        block.push_back("Errors: 1");
        block.push_back(engine.stats.errorLines.at(0));
    }
    fuzz::check(lines.size() >= block.size() &&
                    std::equal(block.begin(), block.end(), lines.begin()),
                "this run's block is on top");
    const std::vector<std::string> oldLines = decodeTextLines(old);
    const std::vector<std::string> kept(lines.begin() + static_cast<std::ptrdiff_t>(block.size()),
                                        lines.end());
    fuzz::check(kept.size() <= oldLines.size() &&
                    std::equal(kept.begin(), kept.end(), oldLines.begin()),
                "the old lines are kept from the top");
    fuzz::check(kept.size() == oldLines.size() || oldLines.at(kept.size()).empty(),
                "only whole blocks are dropped");
    return 0;
}
