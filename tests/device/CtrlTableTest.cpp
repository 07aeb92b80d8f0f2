/*
 * Checks a table of count/delta entries in four uses: totals, its JSON file, a list filled from a
 * folder, and the fixed-size form for a device. Files come from the table's own writer or are
 * small JSON texts written by hand, and are read back and compared with what was put in. Each test
 * that touches files works below an IsolatedHome of its own. Indexes out of range are tolerated
 * and oversized tables are cut, while a file without a top-level object or a MAP key is refused
 * with an error text.
 */
#include "DeviceTestUtil.h"
#include "device/KVCtrl.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

TEST(CtrlTable, TimesAndCountsOfTheEntries) {
    TKVCtrlTable t;
    t.AddItem({10, 60});
    t.AddItem({5, 3600});
    EXPECT_EQ(t.GetNumOfItems(), 2);
    EXPECT_EQ(t.GetItemTime(0), 600u);
    // An entry lasts count times delta: 10 * 60 = 600 and 5 * 3600 = 18000. An index outside the
    // table gives 0.
    EXPECT_EQ(t.GetItemTime(1), 18000u);
    EXPECT_EQ(t.GetItemTime(2), 0u);
    EXPECT_EQ(t.GetItemTime(-1), 0u);
    // The argument is a number of leading entries, not an index: 1 takes the first entry, 2 gives
    // 600 + 18000 = 18600, and 9 is limited to the two present.
    EXPECT_EQ(t.GetTimeSum(0), 0u);
    EXPECT_EQ(t.GetTimeSum(1), 600u);
    EXPECT_EQ(t.GetTimeSum(2), 18600u);
    EXPECT_EQ(t.GetTimeSum(9), 18600u);
    EXPECT_EQ(t.GetCountSum(2), 15u);

    t.InsertItem(0, {1, 1});
    // An index past the end appends: after the insert at 0 there are three entries, so {2, 2}
    // lands at index 3.
    t.InsertItem(9, {2, 2});
    t.DeleteItem(7);
    t.DeleteItem(-1);
    TKVCtrlTableItem it;
    ASSERT_TRUE(t.GetItem(0, it));
    EXPECT_EQ(it, (TKVCtrlTableItem{1, 1}));
    ASSERT_TRUE(t.GetItem(3, it));
    EXPECT_EQ(it, (TKVCtrlTableItem{2, 2}));
    EXPECT_FALSE(t.GetItem(4, it));
    t.DeleteItem(0);
    EXPECT_EQ(t.GetNumOfItems(), 3);
    t.sName = QStringLiteral("x");
    t.ui8Options = 3;
    t.Clear();
    EXPECT_TRUE(t.sName.isEmpty());
    EXPECT_EQ(t.ui8Options, 0);
    EXPECT_EQ(t.GetNumOfItems(), 3); // the entries remain
}

TEST(CtrlTable, JsonFileRoundTrip) {
    limnoro::test::IsolatedHome home;
    TKVCtrlTable t;
    t.sName = QStringLiteral("Pumpversuch");
    t.sNameLong = QStringLiteral("Absenkung \"Süd\" \\ 1");
    t.ui8Options = 5;
    t.AddItem({60, 1});
    t.AddItem({43200, 1209600});
    const QString path = home.path("a.kvxtab.json");
    ASSERT_TRUE(t.WriteToJSONFile(path)) << t.LastError().toStdString();

    // Keys in the order the file format gives, indented.
    const QByteArray text = devtest::readAll(path);
    // The order is checked in the raw text because a parsed QJsonObject no longer keeps it. The
    // closing quote in the search for sName stops it from matching the start of sNameLong.
    EXPECT_LT(text.indexOf("\"sName\""), text.indexOf("\"sNameLong\""));
    EXPECT_LT(text.indexOf("\"sNameLong\""), text.indexOf("\"MAP\""));
    EXPECT_LT(text.indexOf("\"ui32Count\""), text.indexOf("\"ui32Delta\""));
    EXPECT_TRUE(text.contains("\n    \"MAP\""));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.object(), t.CreateJSONDocument());

    TKVCtrlTable back;
    ASSERT_TRUE(back.ReadFromJSONFile(path));
    EXPECT_EQ(back.sName, t.sName);
    EXPECT_EQ(back.sNameLong, t.sNameLong);
    EXPECT_EQ(back.Items, t.Items);
    EXPECT_EQ(back.ui8Options, 0); // not stored in the file
    EXPECT_TRUE(back.sFileName.isEmpty());

    TKVCtrlTable empty;
    const QString emptyPath = home.path("e.kvxtab.json");
    ASSERT_TRUE(empty.WriteToJSONFile(emptyPath));
    // back still holds the two entries read before, so a count of 0 shows that a read replaces the
    // entries.
    ASSERT_TRUE(back.ReadFromJSONFile(emptyPath));
    EXPECT_EQ(back.GetNumOfItems(), 0);
}

TEST(CtrlTable, ReaderAcceptsWhatItCanAndRefusesTheRest) {
    limnoro::test::IsolatedHome home;
    struct Case {
        const char *what;
        const char *json;
        bool ok;
        int items;
    };
    // A missing MAP refuses the file, but a MAP of the wrong type counts as empty. Bad elements
    // are dropped without failing the read: of the six below only {6, 7} has both numbers as
    // non-negative integers.
    const Case cases[] = {
        {"empty MAP", R"({"MAP": []})", true, 0},
        {"names missing", R"({"MAP": [{"ui32Count": 3, "ui32Delta": 4}]})", true, 1},
        {"MAP missing", R"({"sName": "x"})", false, 0},
        {"MAP not an array", R"({"MAP": 7})", true, 0},
        {"bad elements skipped",
         R"({"MAP": [1, {"ui32Count": 2}, {"ui32Count": -1, "ui32Delta": 5}, {"ui32Count": 2.5, "ui32Delta": 1},
                     {"ui32Count": "2", "ui32Delta": 1}, {"ui32Count": 6, "ui32Delta": 7}]})",
         true, 1},
        {"not JSON", "{\"MAP\": [", false, 0},
        {"JSON array", "[1, 2]", false, 0},
    };
    for (const auto &c : cases) {
        const QString path = home.path("t.kvxtab.json");
        devtest::writeAll(path, c.json);
        TKVCtrlTable t;
        t.AddItem({1, 1});
        EXPECT_EQ(t.ReadFromJSONFile(path), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(t.GetNumOfItems(), c.items) << c.what;
        else
            EXPECT_FALSE(t.LastError().isEmpty()) << c.what;
    }
    TKVCtrlTable t;
    EXPECT_FALSE(t.ReadFromJSONFile(home.path("missing.kvxtab.json")));
}

TEST(CtrlTable, ListOfAFolder) {
    limnoro::test::IsolatedHome home;
    const QString dir = home.path("setup/");
    QDir().mkpath(dir);
    devtest::writeAll(dir + "b.kvxtab.json", R"({"sName": "B", "MAP": []})");
    devtest::writeAll(dir + "a.KVXTAB.JSON", R"({"sName": "A", "MAP": [{"ui32Count": 1, "ui32Delta": 2}]})");
    // Refused by the reader for want of MAP. With d.json ending differently and e.kvxtab.json
    // being a folder, only a and b are left.
    devtest::writeAll(dir + "c.kvxtab.json", R"({"sName": "C"})");
    devtest::writeAll(dir + "d.json", R"({"sName": "D", "MAP": []})");
    QDir().mkpath(dir + "e.kvxtab.json");
    TKVCtrlTableList list;
    list.ReadFromDirectory(dir);
    ASSERT_EQ(list.Tables.size(), 2u);
    // a comes before b although b was written first, and its upper-case ending is accepted.
    // sFileName is the bare name without the folder.
    EXPECT_EQ(list.Tables[0]->sName, QStringLiteral("A"));
    EXPECT_EQ(list.Tables[0]->sFileName, QStringLiteral("a.KVXTAB.JSON"));
    EXPECT_EQ(list.Tables[1]->sFileName, QStringLiteral("b.kvxtab.json"));
    list.ReadFromDirectory(dir); // not cleared first
    EXPECT_EQ(list.Tables.size(), 4u);
    list.Clear();
    EXPECT_TRUE(list.Tables.empty());
}

TEST(CtrlTable, DeviceForm) {
    TKVCtrlTable t;
    t.sName = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    t.sNameLong = QString(60, QChar('L'));
    t.ui8Options = 2;
    for (uint32_t i = 0; i < 20; ++i)
        t.AddItem({i + 1, 10 * (i + 1)});
    TCtrlTab tab;
    tab.Item[0] = {99, 99};
    t.ConvertToTableKDL(tab);
    // Each part is cut to its room: 16 of 20 letters, 48 of 60, and 16 of 20 entries. The last
    // entry kept comes from i = 15, so its delta is 10 * 16 = 160.
    EXPECT_EQ(tab.Name, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(tab.NameLong, QString(48, QChar('L')));
    EXPECT_EQ(tab.iOptions, 2u);
    EXPECT_EQ(tab.NumOfItem, 16);
    EXPECT_EQ(tab.Item[0].count, 1u);
    EXPECT_EQ(tab.Item[15].count, 16u);
    EXPECT_EQ(tab.Item[15].delta, 160u);

    TKVCtrlTable small;
    small.AddItem({5, 6});
    small.ConvertToTableKDL(tab);
    EXPECT_EQ(tab.NumOfItem, 1);
    EXPECT_EQ(tab.Item[1].count, 0u); // nothing left of the earlier table
}
