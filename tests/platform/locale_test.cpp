// Local time, date and time formats, lower-casing and the program's places.

#include "posixlocale.h"
#include "posixplatform.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tarnwick {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const char *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
        tzset();
    }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

TEST(LocalTime, SplitsAFileTimeInTheLocalZone)
{
    ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    PosixPlatform platform;
    const LocalTime winter = platform.toLocalTime(fileTimeFromUtcText("2024-01-02 10:00:11.5"));
    const LocalTime summer = platform.toLocalTime(fileTimeFromUtcText("2024-07-31 23:59:59.999"));
    EXPECT_EQ(std::vector<int>({winter.year, winter.month, winter.day, winter.hour, winter.minute,
                                winter.second, winter.millisecond}),
              std::vector<int>({2024, 1, 2, 11, 0, 11, 500}));
    EXPECT_EQ(std::vector<int>({summer.year, summer.month, summer.day, summer.hour, summer.minute,
                                summer.second, summer.millisecond}),
              std::vector<int>({2024, 8, 1, 1, 59, 59, 999}));
}

TEST(DateFormats, ShortDateHasFourDigitYearNoBlankAndReadsBack)
{
    const std::vector<LocalTime> days = {
        {2024, 1, 2, 10, 0, 11, 0}, {1999, 12, 31, 23, 59, 59, 0}, {2030, 7, 9, 0, 0, 0, 0}};
    for (const char *locale : {"", "C", "en_US", "de_DE", "en_GB", "ko_KR", "ja_JP", "hu_HU",
                               "bg_BG", "fa_IR", "ar_EG"}) {
        SCOPED_TRACE(locale);
        PosixPlatform platform(locale);
        for (const LocalTime &day : days) {
            const std::string text = platform.formatShortDate(day);
            SCOPED_TRACE(text);
            EXPECT_EQ(text.find(' '), std::string::npos);
            EXPECT_EQ(platform.parseShortDate(text), (CalendarDate{day.year, day.month, day.day}));
        }
    }
}

TEST(DateFormats, WidenedAndReplacedFormats)
{
    const LocalTime day{2024, 1, 2, 10, 0, 11, 0};
    EXPECT_EQ(PosixPlatform("en_US").formatShortDate(day), "01/02/2024");
    EXPECT_EQ(PosixPlatform("de_DE").formatShortDate(day), "02.01.2024");
    EXPECT_EQ(PosixPlatform("C").formatShortDate(day), "2024-01-02");
    EXPECT_EQ(PosixPlatform("ko_KR").formatShortDate(day), "2024-01-02");
}

TEST(DateFormats, LongTimeHasSecondsAndNoTimeZone)
{
    ScopedEnv tz("TZ", "UTC");
    tzset();
    const LocalTime time{2024, 1, 2, 14, 5, 9, 0};
    EXPECT_EQ(PosixPlatform("C").formatLongTime(time), "14:05:09");
    EXPECT_EQ(PosixPlatform("de_DE").formatLongTime(time), "14:05:09");
    const std::string american = PosixPlatform("en_US").formatLongTime(time);
    EXPECT_EQ(american, "02:05:09 PM");
    EXPECT_NE(american.find("PM"), std::string::npos) << american;
    for (const char *locale : {"en_US", "zh_CN", "fa_IR", "fr_CA", "ja_JP"}) {
        SCOPED_TRACE(locale);
        const std::string text = PosixPlatform(locale).formatLongTime(time);
        EXPECT_EQ(text.find("UTC"), std::string::npos) << text;
        EXPECT_EQ(text.find("()"), std::string::npos) << text;
        EXPECT_TRUE(text.find("09") != std::string::npos ||
                    text.find("\u06f0\u06f9") != std::string::npos)
            << text;
        EXPECT_NE(text.back(), ' ');
        EXPECT_NE(text.front(), ' ');
    }
}

// The C library's formats as the program writes them: a format that cannot be written
// without a blank, or lacks a field, gives way to the unambiguous form.
TEST(DateFormats, LibraryFormatsBecomePatterns)
{
    const LocalTime time{2024, 1, 2, 14, 5, 9, 0};
    struct Case
    {
        const char *format;
        std::optional<std::string> text;
    };
    for (const Case &c : {Case{"%m/%d/%y", "01/02/2024"}, Case{"%d.%m.%Y", "02.01.2024"},
                          Case{"%e.%m.%Y", "2.01.2024"}, Case{"%D", "01/02/2024"},
                          Case{"%Oy/%Om/%Od", "2024/01/02"}, Case{"%-d.%-m.%Y", "2.1.2024"},
                          Case{"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "2024\xe5\xb9\xb4"
                                                                             "01\xe6\x9c\x88"
                                                                             "02\xe6\x97\xa5"},
                          Case{"%Y\xeb\x85\x84 %m\xec\x9b\x94 %d\xec\x9d\xbc", std::nullopt},
                          Case{"%d %b, %Y", std::nullopt}, Case{"%d/%m", std::nullopt},
                          Case{"%d/%m/%Y/%d", std::nullopt}}) {
        SCOPED_TRACE(c.format);
        const auto pattern = posix::shortDatePattern(c.format);
        ASSERT_EQ(pattern.has_value(), c.text.has_value());
        if (pattern) {
            EXPECT_EQ(posix::writePattern(*pattern, time, "AM", "PM"), *c.text);
        }
    }
    struct TimeCase
    {
        const char *format;
        const char *amPm;
        std::optional<std::string> text;
    };
    for (const TimeCase &c :
         {TimeCase{"%H:%M:%S", "", "14:05:09"}, TimeCase{"%T", "", "14:05:09"},
          TimeCase{"%r", "%I:%M:%S %p", "02:05:09 PM"}, TimeCase{"%r", "", "02:05:09 PM"},
          TimeCase{"%k:%M:%S", "", "14:05:09"}, TimeCase{"%l:%M:%S %P %Z", "", "2:05:09 pm"},
          TimeCase{"%Z %I:%M:%S %p", "", "02:05:09 PM"}, TimeCase{"%H:%M:%S (%Z)", "", "14:05:09"},
          TimeCase{"%H:%M", "", std::nullopt}, TimeCase{"%H:%M:%S %x", "", std::nullopt}}) {
        SCOPED_TRACE(c.format);
        const auto pattern = posix::longTimePattern(c.format, c.amPm);
        ASSERT_EQ(pattern.has_value(), c.text.has_value());
        if (pattern) {
            EXPECT_EQ(posix::writePattern(*pattern, time, "AM", "PM"), *c.text);
        }
    }
}

TEST(DateFormats, IsoDateReadsUnderAnyLocale)
{
    EXPECT_EQ(PosixPlatform("en_US").parseShortDate("2024-01-02"), (CalendarDate{2024, 1, 2}));
    EXPECT_EQ(PosixPlatform("de_DE").parseShortDate("2024-12-31"), (CalendarDate{2024, 12, 31}));
}

TEST(DateFormats, TextThatIsNoDateIsRefused)
{
    PosixPlatform platform("C");
    for (const char *text : {"", "yesterday", "2024-13-01", "2024-02-30", "02.01.2024 10:00"})
        EXPECT_FALSE(platform.parseShortDate(text)) << text;
}

TEST(NumberFormats, DecimalSeparatorFollowsTheLocale)
{
    EXPECT_EQ(PosixPlatform("en_US").decimalSeparator(), ".");
    EXPECT_EQ(PosixPlatform("de_DE").decimalSeparator(), ",");
    EXPECT_EQ(PosixPlatform("C").decimalSeparator(), ".");
}

TEST(LowerCase, FollowsUnicodeAndLeavesBytesThatAreNotUtf8)
{
    PosixPlatform platform;
    struct Case
    {
        std::string in;
        std::string out;
    };
    for (const Case &c :
         {Case{"README.TXT", "readme.txt"}, Case{"\xc3\x84pfel.JPG", "\xc3\xa4pfel.jpg"},
          Case{"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91",
               "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"},
          Case{"CAF\xc9.TXT", "caf\xc9.txt"}, Case{"", ""}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(platform.toLower(c.in), c.out);
    }
}

TEST(Places, ExecutableFolderHoldsThisProgram)
{
    PosixPlatform platform;
    const std::string folder = platform.executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(platform.fileExists(folder + "test_platform"));
}

TEST(Places, ApplicationDataFolderFollowsTheXdgRules)
{
    PosixPlatform platform;
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(platform.applicationDataFolder(), "/srv/data/");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data"); // not absolute: ignored
        EXPECT_EQ(platform.applicationDataFolder(), "/home/someone/.local/share/");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(platform.applicationDataFolder(), "/home/someone/.local/share/");
    }
}

} // namespace
} // namespace tarnwick
