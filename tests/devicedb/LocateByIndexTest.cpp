// Positioning a device-database table by its "Index" field.

#include "devicedb/KVDbsLocate.h"
#include "devicedb/KVDbsModule.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Checks that LocateByIndex returns the record number of the row whose Index matches, leaves the
// table on that row, and returns -1 when there is none. The helper posts rows without setting
// Index, so the test first collects the values the table assigned and then searches for exactly
// those.
void appendAP(TKVDbsModul &db, int com, const QString &info) {
    TClientDataSet *ap = db.APDataSet;
    ap->Append();
    ap->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
    ap->FieldByName("AccessTypeStr")->SetAsString("USB");
    ap->FieldByName("AccessCOMPort")->SetAsInteger(com);
    ap->FieldByName("Information")->SetAsString(info);
    ap->FieldByName("bScheduler")->SetAsBoolean(false);
    ap->Post();
}

} // namespace

TEST(LocateByIndex, FindsEachRecordByItsIndexAndReportsMissOnes) {
    limnoro::test::IsolatedHome home;
    const QString setup = home.path("setup/");
    QDir().mkpath(setup);
    TKVDbsModul db;
    db.LoadFromFile(setup);
    appendAP(db, 2, "second");
    appendAP(db, 3, "third");
    TClientDataSet *ap = db.APDataSet;

    // The indexes the table gave its records, with their record numbers.
    std::vector<std::pair<int, int>> indexes;
    for (ap->First(); !ap->Eof(); ap->Next())
        indexes.emplace_back(ap->FieldByName("Index")->AsInteger(), ap->RecNo());
    // Two rows were appended, so the third is the default one that loading an empty folder
    // creates.
    ASSERT_EQ(indexes.size(), 3u);

    for (const auto &[index, recNo] : indexes) {
        SCOPED_TRACE(index);
        EXPECT_EQ(LocateByIndex(*ap, index), recNo);
        EXPECT_EQ(ap->FieldByName("Index")->AsInteger(), index);
    }
    // Search from the last record again starts at the first.
    ap->Last();
    EXPECT_EQ(LocateByIndex(*ap, indexes.front().first), indexes.front().second);

    // One above the largest Index is sure to be absent: with 1, 2 and 3 it would be 4.
    int missing = 0;
    for (const auto &p : indexes)
        missing = std::max(missing, p.first + 1);
    EXPECT_EQ(LocateByIndex(*ap, missing), -1);
    EXPECT_TRUE(ap->Eof());
    EXPECT_EQ(LocateByIndex(*ap, -5), -1);

    db.CloseTables();
    // On closed tables even an Index that was found before must give -1.
    EXPECT_EQ(LocateByIndex(*ap, indexes.front().first), -1);
}
