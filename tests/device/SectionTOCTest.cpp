/*
 * Turns the datum items of a log into a list of sections, then looks sections up by time and by
 * datum and prints them. The first test takes the full path from log items through ReadFromFile;
 * the others fill the list with AddSection. Lengths in a section count 0.1 mm, so 123400 is 12.34
 * m. Medium density, number format and language are settings outside the list that the results
 * depend on.
 */
#include "DeviceTestUtil.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"
#include "device/KVSectionTOC.h"
#include "platform/KVFormat.h"

#include <gtest/gtest.h>

namespace {

// The action time field of such an item carries the pressure, not a time, and the action parameter
// carries the datum.
TKVFileLOGItem datumItem(uint32_t time, int32_t pressurePa, uint32_t datumCm) {
    TKVFileLOGItem it;
    it.SetTime(time);
    it.SetWhat(kLogWhatEvent);
    it.SetAction(kLogActionDatum);
    it.SetActionTime(pressurePa);
    it.SetActionParam(datumCm);
    return it;
}

} // namespace

TEST(SectionTOC, SectionsFromTheDatumItemsOfALog) {
    limnoro::test::IsolatedHome home;
    // Pressure becomes a water column through this global, which other code can change. At the
    // default density 9805 Pa is about 1 m, or 10000.
    MediumDensity = kDefaultMediumDensity;
    TKVFileLOG log;
    log.SetPath(home.path("L.LOG"));
    log.Init(32);
    TKVFileLOGItem other = datumItem(50, 0, 0);
    other.SetAction(66); // a datum action without values: not a section
    ASSERT_TRUE(log.AddItem(other));
    ASSERT_TRUE(log.AddItem(datumItem(100, 9805, 1234)));
    TKVFileLOGItem text;
    text.SetTime(120);
    text.SetWhat(kLogWhatText);
    ASSERT_TRUE(log.AddItem(text));
    ASSERT_TRUE(log.AddItem(datumItem(200, 19610, 0x80000001u)));
    ASSERT_TRUE(log.AddItem(datumItem(300, 0, 500)));

    TKVTOCSectionList toc;
    toc.FileLOG = &log;
    toc.Init();
    toc.ReadFromFile(32);
    // Five items went in; the one with action 66 and the text item give no section.
    ASSERT_EQ(toc.Count(), 3);
    EXPECT_EQ(toc.Item(0)->Time, 100u);
    EXPECT_DOUBLE_EQ(toc.Item(0)->ParamTOC, 123400);
    EXPECT_NEAR(toc.Item(0)->ParamPUS, 10000, 1);
    EXPECT_DOUBLE_EQ(toc.Item(1)->ParamTOC, 0); // datum with bit 31 set
    EXPECT_NEAR(toc.Item(1)->ParamPUS, 20000, 1);

    struct Case {
        uint32_t time;
        int index;
    };
    // A section reaches from its own time up to the next one's: 299 still belongs to the section
    // of 200, and the last has no end. Before the first there is none.
    for (const Case &c : {Case{99, -1}, Case{100, 0}, Case{150, 0}, Case{200, 1}, Case{299, 1}, Case{5000, 2}})
        EXPECT_EQ(toc.FindSection(c.time), c.index < 0 ? nullptr : toc.Item(c.index)) << c.time;
    EXPECT_EQ(toc.FindMax(), toc.Item(0));
    EXPECT_EQ(toc.FindMin(), toc.Item(1));

    // A rebuild replaces the list; a log without datum items gives none.
    TKVFileLOG empty;
    empty.SetPath(home.path("E.LOG"));
    empty.AddItem(text);
    toc.FileLOG = &empty;
    toc.ReadFromFile(32);
    EXPECT_EQ(toc.Count(), 0);
    EXPECT_EQ(toc.FindSection(1000), nullptr);
    EXPECT_EQ(toc.FindMax(), nullptr);
    EXPECT_EQ(toc.FindMin(), nullptr);
}

// Of equal datums the later one wins: 900 at times 20 and 30 gives item 2, 500 at 10 and 40 gives
// item 3.
TEST(SectionTOC, EqualDatumsPickTheSectionNearestTheEnd) {
    TKVTOCSectionList toc;
    toc.AddSection({10, 500, 0});
    toc.AddSection({20, 900, 0});
    toc.AddSection({30, 900, 0});
    toc.AddSection({40, 500, 0});
    EXPECT_EQ(toc.FindMax(), toc.Item(2));
    EXPECT_EQ(toc.FindMin(), toc.Item(3));
    TKVTOCSectionList zeros;
    zeros.AddSection({10, 0, 0});
    zeros.AddSection({20, 0, 0});
    EXPECT_EQ(zeros.FindMax(), zeros.Item(0)); // nothing beats the start value
}

TEST(SectionTOC, ListTextsInBothLanguages) {
    const kvplatform::TFormatSettings saved = kvplatform::FormatSettings();
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTOCSectionList toc;
    // Times count seconds from 01.01.1995, so a day and an hour give 02.01.1995, 01:00. The old
    // entry in lines must disappear.
    toc.AddSection({86400 + 3600, 123400, 15000});
    QStringList lines{QStringLiteral("old")};
    {
        devtest::Language en(kLangEnglish);
        toc.ListToStrings(lines);
        EXPECT_EQ(lines, QStringList{QStringLiteral("02.01.1995, 01:00:00 RWL=12.34m LoS=1.50m")});
    }
    devtest::Language de(kLangGerman);
    toc.ListToStrings(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("02.01.1995, 01:00:00 RWSp=12.34m PüS=1.50m")});
    kvplatform::SetFormatSettings(saved);
}
