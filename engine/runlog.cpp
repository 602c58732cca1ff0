#include "runlog.h"

#include "textfile.h"

#include <cstdlib>
#include <vector>

namespace tarnwick {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long dayNumber(int year, int month, int day)
{
    const int y = month <= 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - static_cast<int>(era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Drops the blocks older than keepDays, scanning from the bottom up; the first block is
// never looked at. An unreadable date ends the scan and keeps everything above it.
void dropOldBlocks(Engine &engine, TextLines &lines, int keepDays)
{
    if (lines.size() <= 1)
        return;
    const LocalTime now = engine.platform.toLocalTime(engine.clock.now());
    const long long today = dayNumber(now.year, now.month, now.day);
    for (int i = static_cast<int>(lines.size()) - 2; i >= 1; --i) {
        engine.PumpMessages();
        if (i + 1 >= static_cast<int>(lines.size()))
            continue;
        if (!lines[i].empty() || lines[i + 1].empty())
            continue;
        const std::string_view stampLine = lines[i + 1];
        const auto date =
            engine.platform.parseShortDate(std::string(stampLine.substr(0, stampLine.find(' '))));
        if (!date)
            return;
        const long long age = std::llabs(today - dayNumber(date->year, date->month, date->day));
        if (age > keepDays)
            lines.truncate(static_cast<size_t>(i));
    }
}

} // namespace

void WriteRunSummary(Engine &engine, const std::string &useTime)
{
    engine.AddStatusLine(engine.state.stopAll ? "All tasks were stopped by user!" : "Ran over!",
                         RowImage::Info);
    engine.AddPlainStatusLine("Errors: " + std::to_string(engine.stats.errorLines.size()),
                              RowImage::Info);
    engine.AddPlainStatusLine("Use time: " + useTime, RowImage::Info);
    engine.AddPlainStatusLine("Copied file: " + std::to_string(engine.stats.copiedFiles),
                              RowImage::Info);
    engine.AddPlainStatusLine("Failed copy: " + std::to_string(engine.stats.failedCopies),
                              RowImage::Info);
}

bool WriteRunLog(Engine &engine, const std::string &dataFolder)
{
    const LiveSettings settings = engine.host.liveSettings();
    if (!settings.log)
        return true;
    const std::string path = dataFolder + "logs.log";

    // The log may have grown large: its lines are held in one buffer, and each form of its
    // text goes as soon as the next is made.
    std::string utf8;
    {
        TextLines lines;
        if (engine.platform.lookUp(path)) {
            auto existing = readTextLines(engine.platform, path);
            // A log that is there but cannot be read is left as it is rather than replaced by
            // this run's block alone.
            if (!existing)
                return false;
            lines = std::move(*existing);
        }
        dropOldBlocks(engine, lines, settings.logDays);

        std::vector<std::string> block{"", engine.stamp()};
        if (settings.logSummary) {
            block.insert(block.end(), engine.statusLines.begin(), engine.statusLines.end());
        } else {
            block.push_back("Error Report");
            block.push_back("Errors: " + std::to_string(engine.stats.errorLines.size()));
            block.insert(block.end(), engine.stats.errorLines.begin(),
                         engine.stats.errorLines.end());
        }
        utf8 = encodeTextLines(block);
        appendTextLines(utf8, lines);
    }
    // A run's record: its folder is not flushed (a crash may bring back the log as it was).
    return engine.platform
        .writeFileAtomic(path, encodeTextFile(engine.platform, std::move(utf8)),
                         WriteDurability::MayRevert)
        .ok;
}

std::string runResultText(const Engine &engine, const std::string &useTime)
{
    std::string text = engine.state.stopAll ? "User stopped all tasks" : "All tasks ran over";
    text += "\n\n";
    text += "Errors: " + std::to_string(engine.stats.errorLines.size()) + "\n";
    text += "Use time: " + useTime + "\n";
    text += "Copied file: " + std::to_string(engine.stats.copiedFiles) + "\n";
    text += "Failed copy: " + std::to_string(engine.stats.failedCopies) + "\n";
    return text;
}

void ShowRunResult(Engine &engine, const std::string &useTime)
{
    if (!engine.host.liveSettings().showResult)
        return;
    engine.host.showResults(runResultText(engine, useTime));
}

} // namespace tarnwick
