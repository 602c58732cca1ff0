/*
 * Turns messages into status lines and estimates whether the free disk space still suffices. The
 * methods that add a line settle the workers, escape the text, keep it in statusLines, copy errors
 * to the statistics and pass it to the sink. SpaceBudget works apart from them: start records a
 * measurement, spend charges copies against it, and covers answers from the difference until the
 * measurement is too old.
 */
#include "engine.h"

#include <algorithm>

namespace tarnwick {

std::string visibleText(const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The budget is measured again below this much room to spare beyond the file (or an eighth
// of what was measured, when that is more), so other writers to the disk cannot turn its
// answer within the second it lives.
constexpr uint64_t kSpaceMargin = uint64_t(64) << 20;
constexpr int64_t kSpaceBudgetMilliseconds = 1000;
constexpr uint64_t kBlock = 4096;

} // namespace

bool SpaceBudget::covers(const std::string &targetFolder, uint64_t size, int64_t now) const
{
    if (!known || folder != targetFolder || now < measuredAt ||
        now - measuredAt >= kSpaceBudgetMilliseconds)
        return false;
    // spent can reach or pass measured, and the unsigned subtraction below would then wrap to a
    // huge remainder.
    if (spent >= measured)
        return false;
    const uint64_t left = measured - spent;
    // With 1 GiB measured, the eighth (128 MiB) exceeds the fixed 64 MiB, so at most 896 MiB is
    // granted.
    const uint64_t margin = std::max(kSpaceMargin, measured / 8);
    return left > margin && left - margin >= size;
}

void SpaceBudget::start(const std::string &targetFolder, uint64_t freeBytes, int64_t now)
{
    known = true;
    folder = targetFolder;
    measured = freeBytes;
    spent = 0;
    measuredAt = now;
}

void SpaceBudget::spend(uint64_t size)
{
    // 5000 bytes give one full block, one partial and one extra: 3 blocks, 12288 bytes. An empty
    // file still costs 4096.
    const uint64_t blocks = size / kBlock + (size % kBlock != 0 ? 1 : 0) + 1;
    const uint64_t bytes = blocks > UINT64_MAX / kBlock ? UINT64_MAX : blocks * kBlock;
    spent = bytes > UINT64_MAX - spent ? UINT64_MAX : spent + bytes;
}

std::string Engine::stamp() const
{
    const LocalTime now = platform.toLocalTime(clock.now());
    return platform.formatShortDate(now) + " " + platform.formatLongTime(now);
}

void Engine::AddStatusLine(const std::string &message, RowImage image)
{
    // Settling before the line is built and stored puts the outcomes of copies handed out earlier
    // ahead of it.
    settleWorkers();
    const std::string text = stamp() + " " + visibleText(message);
    statusLines.push_back(text);
    if (image == RowImage::Error)
        stats.errorLines.push_back(text);
    status.appendStatusLine(text, image);
}

void Engine::addFailureLine(const std::string &message, const std::string &reason, RowImage image)
{
    if (reason.empty()) {
        AddStatusLine(message, image);
        return;
    }
    settleWorkers();
    const std::string text = stamp() + " " + visibleText(message);
    statusLines.push_back(text);
    if (image == RowImage::Error)
        stats.errorLines.push_back(text);
    // The reason goes only to the sink; statusLines and errorLines hold the text without it.
    status.appendFailureLine(text, image, visibleText(reason));
}

void Engine::AddPlainStatusLine(const std::string &message, RowImage image)
{
    settleWorkers();
    const std::string text = visibleText(message);
    statusLines.push_back(text);
    if (image == RowImage::Error)
        stats.errorLines.push_back(text);
    status.appendStatusLine(text, image);
}

void Engine::clearStatusList()
{
    // stats.errorLines is left alone, so errors outlast a cleared list.
    statusLines.clear();
    status.clearStatusList();
}

} // namespace tarnwick
