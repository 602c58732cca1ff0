/*
 * Keeps one line current on a terminal by going back to its start with a carriage return and
 * writing over it. start sets the zero point for both the rate and the redraw interval, and
 * m_shownWidth carries the drawn length from update to erase.
 */
#include "progressline.h"

#include "sizetext.h"

namespace tarnwick::cli {

namespace {

constexpr int64_t kRedrawMilliseconds = 100;

} // namespace

ProgressLine::ProgressLine(std::ostream &out, std::string decimalSeparator)
    : m_out(out), m_separator(std::move(decimalSeparator))
{
}

std::string ProgressLine::text(int files, uint64_t bytes, double seconds,
                               const std::string &decimalSeparator)
{
    // The average since the start, not the current speed: 3000 bytes in 1.5 seconds give 2000 a
    // second.
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    return std::to_string(files) + (files == 1 ? " file, " : " files, ") +
           sizeText(static_cast<double>(bytes), progressSizeStyle(), decimalSeparator) + ", " +
           sizeText(rate, progressSizeStyle(), decimalSeparator) + "/s";
}

void ProgressLine::start(int64_t nowMs)
{
    m_start = nowMs;
    m_lastDrawn = nowMs;
}

void ProgressLine::update(int files, uint64_t bytes, int64_t nowMs)
{
    if (nowMs - m_lastDrawn < kRedrawMilliseconds)
        return;
    m_lastDrawn = nowMs;
    const std::string line =
        text(files, bytes, static_cast<double>(nowMs - m_start) / 1000.0, m_separator);
    // Blanks over what is left of a longer line before it.
    const size_t pad = m_shownWidth > line.size() ? m_shownWidth - line.size() : 0;
    m_out << '\r' << line << std::string(pad, ' ');
    m_out.flush();
    // The blanks are not counted: a 27-character line after one of 30 is padded by 3, and 27 is
    // stored.
    m_shownWidth = line.size();
}

void ProgressLine::erase()
{
    if (m_shownWidth == 0)
        return;
    m_out << '\r' << std::string(m_shownWidth, ' ') << '\r';
    m_out.flush();
    m_shownWidth = 0;
}

} // namespace tarnwick::cli
