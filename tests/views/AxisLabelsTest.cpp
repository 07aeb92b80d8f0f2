// Labels of the graph's two axes: the numbers of the value scale and the
// times, dates and month names of the time scale, where they stand and in
// which language.

#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "tests/views/PaintRecorder.h"
#include "tests/views/ViewsTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using viewtest::Language;

namespace {

// The desktop's number and date settings for the length of a test.
class DesktopLocale {
public:
    explicit DesktopLocale(const QLocale &l) : saved_(kvplatform::FormatSettings()) {
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::FromLocale(l));
    }
    ~DesktopLocale() { kvplatform::SetFormatSettings(saved_); }

private:
    kvplatform::TFormatSettings saved_;
};

// The local time zone for the length of a test.
class TimeZone {
public:
    explicit TimeZone(const char *tz) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

QString Decimal(const char *s) {
    return QString::fromLatin1(s).replace('.', kvplatform::FormatSettings().DecimalSeparator);
}

int DecimalsOf(const QString &s) {
    const qsizetype dot = s.indexOf(kvplatform::FormatSettings().DecimalSeparator);
    return dot < 0 ? 0 : int(s.size() - dot - 1);
}

} // namespace

// The labels were built by adding the factor again and again, so "1.0000"
// and "10.000" stood between "2.000" and "11.00".
TEST(ValueAxisLabels, EachLabelIsItsOwnMultipleOfTheStepAndAllShareTheirDecimals) {
    struct Case {
        double offset, factor;
        bool inverse;
        std::vector<const char *> first; // the lowest labels, bottom up
    } cases[] = {
        {0, 0.1, false, {"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0", "11.0"}},
        {995, 0.5, false, {"995.0", "1000.0", "1005.0"}},
        {0.005, 0.005, false, {"0.005", "0.055", "0.105", "0.155"}},
        {-0.2, 0.02, false, {"-0.20", "0.00", "0.20", "0.40"}},
        {100, 1, true, {"100", "90", "80", "70"}}, // datum modes count downwards
        {0, 2000, false, {"0", "20000", "40000"}},
    };
    TKVAxisY axis;
    for (const Case &c : cases) {
        axis.fOffset = c.offset;
        axis.fFactor = c.factor;
        axis.fInverse = c.inverse;
        const auto screen = axis.ScaleLabels(500, TKVAxisYScale::kMarkDist, 20);
        const auto paper = axis.ScaleLabels(1500, TKVAxisYScale::kPrnMarkDist, 100);
        ASSERT_GE(screen.size(), c.first.size()) << c.offset;
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(screen[i].text, Decimal(c.first[i])) << c.offset << " " << i;
            EXPECT_EQ(screen[i].y, 499 - 40 * int(i));
            EXPECT_EQ(paper[i].text, screen[i].text);
            EXPECT_EQ(paper[i].y, 1499 - 120 * int(i));
        }
        for (const auto *labels : {&screen, &paper})
            for (const auto &l : *labels)
                EXPECT_EQ(DecimalsOf(l.text), DecimalsOf(screen[0].text)) << l.text.toStdString();
    }
}

namespace {

// A time axis over a recording of a week from aFirst, at a zoom level.
struct TimeAxis {
    TKVTarget target;
    TKVAxisX axis;
    TimeAxis(uint32_t aFirst, int aIndex, bool aUTC) {
        viewtest::MakeTarget(target);
        if (aUTC)
            target.READ.iOptions |= 0x4;
        axis.resize(1000, 42);
        axis.fLeftX = 75;
        axis.fTarget = &target;
        axis.fFirst = aFirst;
        axis.fLast = aFirst + 7 * 86400;
        axis.fIndex = aIndex + 1;
        axis.ZoomIn(); // the scale's own first tick at the level asked for
    }
    std::unique_ptr<viewtest::PaintRecorder> Paint() { return viewtest::Recorded(axis); }
};

} // namespace

// Ticks and date lines ran through the time labels centred on them.
TEST(TimeAxisLabels, NoLineRunsThroughALabel) {
    Language l(kLangGerman);
    for (int index : {0, 2, 5, 9, 10, 12, 14}) {
        TimeAxis a(viewtest::kT0 + 3 * 3600, index, false);
        const auto r = a.Paint();
        ASSERT_FALSE(r->texts.empty());
        for (const auto &[line, text] : r->LinesThroughTexts())
            ADD_FAILURE() << "index " << index << ": line at x " << line.x1() << " through \""
                          << text.text.toStdString() << "\" at " << text.box.x();
    }
    TimeAxis log(viewtest::kT0, 0, false);
    log.axis.IsLogX = true;
    EXPECT_TRUE(log.Paint()->LinesThroughTexts().empty());
}

// Month names came from the desktop's locale, not from the suite's language.
TEST(TimeAxisLabels, MonthNamesSpeakTheSuitesLanguage) {
    const uint32_t march = DateTimeToDevTime(kvplatform::EncodeDateTime(2021, 3, 1, 0, 0, 0));
    struct Case {
        int lang;
        const char *desktop;
        int index;
        const char *date;
    } cases[] = {
        {kLangGerman, "en_US", 9, "01.März"},   {kLangGerman, "en_US", 11, "01.Mrz"},
        {kLangEnglish, "de_DE", 9, "01.March"}, {kLangEnglish, "de_DE", 10, "01.Mar"},
        {kLangGerman, "de_DE", 14, "März"},     {kLangEnglish, "fr_FR", 16, "Mar"},
    };
    for (const Case &c : cases) {
        Language l(c.lang);
        DesktopLocale d{QLocale(QString::fromLatin1(c.desktop))};
        TimeAxis a(march - 86400, c.index, false);
        a.axis.fOldMonth = 2;
        EXPECT_EQ(a.axis.DateText(march), QString::fromUtf8(c.date)) << c.index;
        EXPECT_NE(a.Paint()->Find(QString::fromUtf8(c.date)), nullptr) << c.index;
    }
}

// A recording kept in UTC showed local times, but its date lines stood on
// UTC midnight, an hour (in winter) away from the midnight the labels name.
TEST(TimeAxisLabels, DateLinesOfAUTCRecordingFallOnLocalMidnight) {
    TimeZone tz("Europe/Berlin");
    Language l(kLangGerman);
    // 14 January 2020, 08:00 UTC; local midnight of the 15th is 23:00 UTC.
    const uint32_t first = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 1, 14, 8, 0, 0));
    const uint32_t localMidnight = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 1, 14, 23, 0, 0));
    // Ticks of up to an hour fall on the local hours too.
    for (int index : {8, 9, 10}) {
        TimeAxis a(first, index, true);
        const auto r = a.Paint();
        const viewtest::DrawnText *date = r->Find(QStringLiteral("15.Jan"));
        const viewtest::DrawnText *any = date ? date : r->Find(QString::fromUtf8("15.Januar"));
        ASSERT_NE(any, nullptr) << index;
        const int32_t expected =
            a.axis.fLeftX + int32_t((localMidnight - a.axis.fFirstP) / a.axis.GetGridStep()) * a.axis.GetMarkDist();
        EXPECT_EQ(any->box.x(), expected + 2) << index;
        bool line = false;
        for (const QLine &ln : r->lines)
            line = line || (ln.x1() == expected && ln.x2() == expected && std::min(ln.y1(), ln.y2()) == 0);
        EXPECT_TRUE(line) << index;
        // Where times are labelled, the label at that line reads midnight.
        if (index <= 10) {
            const viewtest::DrawnText *midnight = r->Find(QStringLiteral("00:00"));
            ASSERT_NE(midnight, nullptr) << index;
            EXPECT_EQ(midnight->box.x(), expected + 2) << index;
        }
    }
}

// The plot's grid lines of a recording kept in UTC stood on UTC hours, an
// hour away from the local midnight its date line and labels name.
TEST(TimeAxisLabels, GridLinesOfAUTCRecordingFallOnTheLocalHours) {
    TimeZone tz("Europe/Berlin");
    const uint32_t first = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 1, 14, 8, 0, 0));
    const uint32_t localMidnight = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 1, 14, 23, 0, 0));
    for (int index : {9, 10}) {
        TimeAxis utc(first, index, true);
        EXPECT_TRUE(utc.axis.IsMainTick(localMidnight)) << index;
        EXPECT_FALSE(utc.axis.IsMainTick(localMidnight + 3600)) << index;
        TimeAxis local(first, index, false);
        EXPECT_FALSE(local.axis.IsMainTick(localMidnight)) << index;
        EXPECT_TRUE(local.axis.IsMainTick(localMidnight + 3600)) << index;
    }
}
