/*
 * Checks the option records of the export converters against the registry. Each record is a plain
 * struct whose companion class fills it with SetDefaults, stores it with SaveToRegistry and fills
 * it again with LoadFromRegistry, so the tests follow values from default to key and back. Besides
 * the round trip they pin the stored value names, their order and kind, the handling of the export
 * folder, and the error for a value of the wrong kind. Every test creates an IsolatedHome before
 * it touches a key or a path, because the records and the reader ValueNames share
 * HKEY_CURRENT_USER and nothing else.
 */
#include "base/KVEnv.h"
#include "conversion/KVOptCnvAqiKDL.h"
#include "conversion/KVOptCnvHpcKDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvUsrKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

// Returns the value names in the order the registry lists them, which the order checks below rely
// on. A key that cannot be opened gives one marker entry instead of an empty list, so a test can
// tell a missing key from a key without values.
QStringList ValueNames(const QString &key) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(key))
        return {"<no key>"};
    return reg.GetValueNames();
}

TEST(OptCnv, KeysAndDefaults) {
    IsolatedHome home;
    EXPECT_EQ(kOptCnvTxtKDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL");
    EXPECT_EQ(kOptCnvAqiKDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL");
    EXPECT_EQ(kOptCnvHpcKDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\KDL");
    EXPECT_EQ(kOptCnvXlsKDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\KDL");
    EXPECT_EQ(kOptCnvUsrKDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL");

    TKVOptCnvTxtKDL t;
    // Overwritten first, so that the 32 expected below can only come from SetDefaults.
    t.SepChar = 0;
    KVOptCnvTxtKDL::SetDefaults(t);
    // Loading falls back to this same folder, and its trailing slash is part of the value because
    // a stored folder without one is rewritten on load.
    EXPECT_EQ(t.Path, DefaultExportPath());
    EXPECT_TRUE(t.Path.endsWith("/Kelvara/Export/"));
    EXPECT_EQ(t.SepChar, 32);
    EXPECT_EQ(t.DateFormat, "dd.mm.yy");
    EXPECT_EQ(t.HeaderTop, "#Kelvara Messdatenexport");
    EXPECT_EQ(t.HeaderBtn, "#Daten");
    // Comparing tuples keeps a group of settings in one check; the order on both sides must match.
    EXPECT_EQ(std::tuple(t.PrsUnit, t.PrsMode, t.PrsLen, t.PrsPrec), std::tuple(36, 0, 6, 2));
    EXPECT_EQ(std::tuple(t.CndUnit, t.CndLen, t.CndPrec), std::tuple(67, 6, 0));
    EXPECT_EQ(std::tuple(t.ADIUnit, t.ADVUnit, t.TDiffUnit, t.TOffsUnit), std::tuple(153, 148, 245, 245));
    // Grouped flags: the first check fails if one of them is off, the second if one of them is on.
    EXPECT_TRUE(t.Header && t.FileAuto && t.WithDate && t.WithTime);
    EXPECT_FALSE(t.Overwrite || t.WithIndex || t.WithTDiff || t.WithTOffs || t.TOCSection);

    TKVOptCnvXlsKDL x;
    KVOptCnvXlsKDL::SetDefaults(x);
    // Here the date format carries the time as well, while WithTime is off, unlike the text record
    // above, where both parts are on and the date format holds only the date.
    EXPECT_EQ(x.DateFormat, "dd.mm.yy hh:nn:ss");
    EXPECT_TRUE(x.WithDate);
    EXPECT_FALSE(x.WithTime);
    EXPECT_EQ(x.ErrText, "NV");

    TKVOptCnvUsrKDL u;
    KVOptCnvUsrKDL::SetDefaults(u);
    EXPECT_EQ(std::tuple(u.NameOptions, u.NameInput, u.Extension), std::tuple(3, 1, QString("TXT")));

    TKVOptCnvHpcKDL h;
    KVOptCnvHpcKDL::SetDefaults(h);
    EXPECT_TRUE(h.FileAuto);
    EXPECT_EQ(h.PrsMode, 0);
    TKVOptCnvAqiKDL a;
    KVOptCnvAqiKDL::SetDefaults(a);
    EXPECT_EQ(a.Path, DefaultExportPath());
}

TEST(OptCnv, SaveWritesEveryFieldAsItsKindInOrderAndLoadReadsItBack) {
    IsolatedHome home;
    // The folder exists and ends in a slash, so loading has no reason to correct it and the stored
    // path can be compared unchanged.
    const QString folder = home.path("out/");
    QDir().mkpath(folder);
    TKVOptCnvTxtKDL t;
    KVOptCnvTxtKDL::SetDefaults(t);
    // The fields changed from here on get values other than their defaults. A load that skipped
    // one would leave the default in place and fail the comparison below; SepChar, for example,
    // would read 32 instead of 9.
    t.SepChar = 9;
    t.PrsMode = 1; // not offered by the dialogs, kept as stored
    t.Header = false;
    t.Footer = "#Ende";
    // Non-ASCII letters check that text survives the round trip through the registry.
    t.ErrText = QString::fromUtf8("n.v. äö");
    t.Path = folder;
    KVOptCnvTxtKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvTxtKDLKey, t);

    const QStringList names = ValueNames(kOptCnvTxtKDLKey);
    // Stops the test on a wrong count, since the slices and last() below need a filled list.
    ASSERT_EQ(names.size(), 53);
    // Samples from the start, middle and end of the list; the complete order is compared in
    // TextRecordsKeepTheirStoredNamesAndReadEarlierSettings.
    EXPECT_EQ(names.mid(0, 4), (QStringList{"WithDate", "WithTime", "DateFormat", "TimeFormat"}));
    EXPECT_EQ(names.mid(35, 4), (QStringList{"AILen", "AIPrec", "AIMode", "AlignIndex"}));
    EXPECT_EQ(names.last(), "IndexLen");
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kOptCnvTxtKDLKey));
        // A bool has no kind of its own in the registry: it is a DWord, here 0 for false. The
        // separator character is stored as a number too, not as text.
        EXPECT_EQ(reg.GetDataType("Header"), TRegDataType::DWord);
        EXPECT_EQ(reg.ReadInteger("Header"), 0);
        EXPECT_EQ(reg.GetDataType("SepChar"), TRegDataType::DWord);
        EXPECT_EQ(reg.GetDataType("Path"), TRegDataType::String);
    }

    TKVOptCnvTxtKDL back;
    // Defaults go in first and loading overwrites them, the same order of calls as in the tests
    // below that load into a prepared record.
    KVOptCnvTxtKDL::SetDefaults(back);
    KVOptCnvTxtKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvTxtKDLKey, back);
    EXPECT_EQ(back.SepChar, 9);
    EXPECT_EQ(back.PrsMode, 1);
    EXPECT_FALSE(back.Header);
    EXPECT_EQ(back.Footer, "#Ende");
    EXPECT_EQ(back.ErrText, t.ErrText);
    EXPECT_EQ(back.Path, folder);

    // The other records write their fields in declaration order.
    TKVOptCnvXlsKDL x;
    KVOptCnvXlsKDL::SetDefaults(x);
    x.Path = folder;
    x.WithTime = true;
    KVOptCnvXlsKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvXlsKDLKey, x);
    EXPECT_EQ(ValueNames(kOptCnvXlsKDLKey),
              (QStringList{"Header",   "FileAuto",   "FileAutoIdx", "Overwrite", "Path",    "ErrText",   "WithDate",
                           "WithTime", "DateFormat", "TimeFormat",  "PrsUnit",   "PrsMode", "TmpUnit",   "CndUnit",
                           "PhvUnit",  "RdxUnit",    "ADIUnit",     "ADVUnit",   "AIMode",  "TOCSection"}));
    TKVOptCnvXlsKDL xb;
    KVOptCnvXlsKDL::SetDefaults(xb);
    KVOptCnvXlsKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvXlsKDLKey, xb);
    // The default is false, so true must have come from the stored value.
    EXPECT_TRUE(xb.WithTime);

    TKVOptCnvUsrKDL u;
    KVOptCnvUsrKDL::SetDefaults(u);
    u.Path = folder;
    KVOptCnvUsrKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvUsrKDLKey, u);
    EXPECT_EQ(ValueNames(kOptCnvUsrKDLKey),
              (QStringList{"NameOptions", "NameInput", "Path", "Extension", "Overwrite", "TOCSection"}));
    TKVOptCnvHpcKDL h;
    KVOptCnvHpcKDL::SetDefaults(h);
    h.Path = folder;
    KVOptCnvHpcKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvHpcKDLKey, h);
    EXPECT_EQ(ValueNames(kOptCnvHpcKDLKey),
              (QStringList{"FileAuto", "Overwrite", "Path", "TOCSection", "AIMode", "PrsMode"}));
}

// Loading from an absent key leaves the record as SetDefaults made it. The key exists afterwards
// but holds no values, so looking at the options does not freeze the present defaults into the
// registry.
TEST(OptCnv, LoadingFromAMissingKeyCreatesItAndWritesNothing) {
    IsolatedHome home;
    TKVOptCnvAqiKDL a;
    KVOptCnvAqiKDL::SetDefaults(a);
    KVOptCnvAqiKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvAqiKDLKey, a);
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    EXPECT_TRUE(reg.KeyExists(kOptCnvAqiKDLKey));
    // An empty list also proves that the key could be opened, because ValueNames would otherwise
    // return its marker entry.
    EXPECT_TRUE(ValueNames(kOptCnvAqiKDLKey).isEmpty());
    EXPECT_EQ(a.Path, DefaultExportPath());
    EXPECT_TRUE(a.FileAuto);
}

TEST(OptCnv, StoredFolderIsMadeUsableAndWrittenBack) {
    IsolatedHome home;
    // A plain file named "file" stands where a folder would be needed, so "file/below/" cannot be
    // created.
    QFile blocker(home.path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        QString stored;
        QString loaded;
    } cases[] = {
        {home.path("exists"), home.path("exists/")},          // trailing "/" added
        {home.path("new/folder/"), home.path("new/folder/")}, // made when missing: unchanged
        {home.path("file/below/"), DefaultExportPath()},      // cannot be made: the default
    };
    // Only the first case's folder is made in advance; the second has to be accepted although it
    // is missing when the load starts.
    QDir().mkpath(home.path("exists"));
    for (const auto &c : cases) {
        // Stays open while LoadFromRegistry works on the same key, so the checks after the load
        // see what it wrote.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kOptCnvHpcKDLKey, true));
        reg.WriteString("Path", c.stored);
        // A value other than the default 0, which must survive both the load and a possible
        // write-back.
        reg.WriteInteger("PrsMode", 3);
        TKVOptCnvHpcKDL h;
        KVOptCnvHpcKDL::SetDefaults(h);
        KVOptCnvHpcKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvHpcKDLKey, h);
        EXPECT_EQ(h.Path, c.loaded) << c.stored.toStdString();
        EXPECT_EQ(h.PrsMode, 3);
        EXPECT_EQ(reg.ReadString("Path"), c.loaded);
        // written back as a whole record only when the folder changed
        EXPECT_EQ(reg.ValueExists("AIMode"), c.loaded != c.stored) << c.stored.toStdString();
        // The key is shared by the cases. Removing the four values that only a write-back adds
        // leaves just Path and PrsMode, which the next pass overwrites; otherwise an AIMode left
        // by the first case would make the second look written back.
        reg.DeleteValue("AIMode");
        reg.DeleteValue("FileAuto");
        reg.DeleteValue("Overwrite");
        reg.DeleteValue("TOCSection");
    }
}

// A string is not converted to a number, even when its text would parse: "3" in an integer field
// raises ERegistryException instead of being read as 3.
TEST(OptCnv, AValueOfTheWrongKindThrows) {
    IsolatedHome home;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(kOptCnvUsrKDLKey, true));
    reg.WriteString("NameOptions", "3");
    TKVOptCnvUsrKDL u;
    KVOptCnvUsrKDL::SetDefaults(u);
    EXPECT_THROW(KVOptCnvUsrKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvUsrKDLKey, u), ERegistryException);
}

} // namespace

// The two text-table records share their common fields through one base;
// their stored settings must read as before: the same value names in the
// same order, each filling its own field. Settings as an earlier run stored
// them (every value different from its default) are loaded, saved again and
// must come out unchanged.
TEST(OptCnv, TextRecordsKeepTheirStoredNamesAndReadEarlierSettings) {
    IsolatedHome home;
    const QString folder = home.path("earlier/");
    QDir().mkpath(folder);
    // These two lists decide how the loops below read, change and write a value. A name found in
    // neither is treated as an integer, so a new bool or text field must be entered here as well
    // as in the expected names.
    const QStringList bools{"WithDate", "WithTime",  "WithTDiff", "WithTOffs", "TOCSection", "Header",
                            "FileAuto", "Overwrite", "WithIndex", "DI",        "DIVal"};
    const QStringList texts{"DateFormat", "TimeFormat", "Path",      "Extension",
                            "ErrText",    "HeaderTop",  "HeaderBtn", "Footer"};
    // The two records have different types and companion classes. The callbacks hide that, so one
    // loop can run the same steps for both.
    struct Case {
        const char *name;
        QString key;
        QStringList names; // as stored, in order
        std::function<void(const QString &)> saveDefaults, loadAndSave;
        std::function<void(const QString &)> checkFields; // a few fields of each record kind after loading
    };
    const Case cases[] = {
        {"probe data", kOptCnvTxtKDLKey,
         QString("WithDate WithTime DateFormat TimeFormat WithTDiff WithTOffs TDiffUnit TOffsUnit TDiffLen TOffsLen "
                 "TDiffPrec TOffsPrec PrsUnit PrsMode PrsLen PrsPrec TOCSection TmpUnit TmpLen TmpPrec CndUnit CndLen "
                 "CndPrec PhvUnit PhvLen PhvPrec RdxUnit RdxLen RdxPrec ADIUnit ADILen ADIPrec ADVUnit ADVLen ADVPrec "
                 "AILen AIPrec AIMode AlignIndex Header FileAuto FileAutoIdx Overwrite Path Extension ErrText SepChar "
                 "FillChar HeaderTop HeaderBtn Footer WithIndex IndexLen")
             .split(' '),
         [](const QString &key) {
             TKVOptCnvTxtKDL r;
             KVOptCnvTxtKDL::SetDefaults(r);
             KVOptCnvTxtKDL::SaveToRegistry(HKEY_CURRENT_USER, key, r);
         },
         [](const QString &key) {
             TKVOptCnvTxtKDL r;
             KVOptCnvTxtKDL::SetDefaults(r);
             KVOptCnvTxtKDL::LoadFromRegistry(HKEY_CURRENT_USER, key, r);
             KVOptCnvTxtKDL::SaveToRegistry(HKEY_CURRENT_USER, key, r);
         },
         [](const QString &key) {
             // No SetDefaults here: the values checked must come from the registry. This catches
             // two names exchanged in both saving and loading, which a comparison of stored values
             // alone would pass.
             TKVOptCnvTxtKDL r;
             KVOptCnvTxtKDL::LoadFromRegistry(HKEY_CURRENT_USER, key, r);
             EXPECT_TRUE(r.TOCSection);
             // The loop adds 1000 to integers, appends "x" to texts and flips bools: AIMode 0
             // becomes 1000, "TXT" becomes "TXTx", the space 32 becomes 1032 and WithDate turns
             // false.
             EXPECT_EQ(r.AIMode, 1000);
             EXPECT_EQ(r.Extension, "TXTx");
             EXPECT_EQ(r.SepChar, 1032);
             EXPECT_FALSE(r.WithDate);
         }},
        {"logger data", kOptCnvTxtMDLKey,
         QString("AlignIndex Header FileAuto FileAutoIdx Overwrite Path SepChar FillChar ErrText WithIndex IndexLen "
                 "WithDate WithTime DateFormat TimeFormat WithTDiff WithTOffs TDiffUnit TOffsUnit TDiffLen TOffsLen "
                 "TDiffPrec TOffsPrec PrsUnit PrsMode PrsLen PrsPrec TmpUnit TmpLen TmpPrec CndUnit CndLen CndPrec "
                 "PhvUnit PhvLen PhvPrec RdxUnit RdxLen RdxPrec AILen AIPrec DI DILen DIVal HeaderTop HeaderBtn "
                 "Footer")
             .split(' '),
         [](const QString &key) {
             TKVOptCnvTxtMDL r;
             KVOptCnvTxtMDL::SetDefaults(r);
             KVOptCnvTxtMDL::SaveToRegistry(HKEY_CURRENT_USER, key, r);
         },
         [](const QString &key) {
             TKVOptCnvTxtMDL r;
             KVOptCnvTxtMDL::SetDefaults(r);
             KVOptCnvTxtMDL::LoadFromRegistry(HKEY_CURRENT_USER, key, r);
             KVOptCnvTxtMDL::SaveToRegistry(HKEY_CURRENT_USER, key, r);
         },
         [](const QString &key) {
             TKVOptCnvTxtMDL r;
             KVOptCnvTxtMDL::LoadFromRegistry(HKEY_CURRENT_USER, key, r);
             // The same shifts for this record: DI was on and DIVal off by default, and DILen 1006
             // is a default of 6 plus 1000.
             EXPECT_FALSE(r.DI);
             EXPECT_EQ(r.DILen, 1006);
             EXPECT_TRUE(r.DIVal);
             EXPECT_EQ(r.HeaderBtn, "#Datenx");
             EXPECT_EQ(r.SepChar, 1032);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Creates the key with its complete set of values, which the block below then reads and
        // changes in place.
        c.saveDefaults(c.key);
        ASSERT_EQ(ValueNames(c.key), c.names);
        // An earlier run's settings: every value moved off its default.
        QMap<QString, QVariant> earlier;
        {
            TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
            ASSERT_TRUE(reg.OpenKey(c.key, false));
            for (const QString &n : c.names) {
                // Tested before the text list, which contains Path too. A folder with an "x"
                // appended would lack the trailing slash, and loading would rewrite it; an
                // existing folder comes back as stored.
                if (n == "Path")
                    earlier[n] = folder;
                else if (bools.contains(n))
                    earlier[n] = !reg.ReadBool(n);
                else if (texts.contains(n))
                    earlier[n] = reg.ReadString(n) + "x";
                else
                    earlier[n] = reg.ReadInteger(n) + 1000;
            }
            for (const QString &n : c.names) {
                if (bools.contains(n))
                    reg.WriteBool(n, earlier[n].toBool());
                else if (texts.contains(n))
                    reg.WriteString(n, earlier[n].toString());
                else
                    reg.WriteInteger(n, earlier[n].toInt());
            }
        }
        // Loads into a record full of defaults and saves it over the same key. A field that
        // loading misses would write its default back and show up as a difference below.
        c.loadAndSave(c.key);
        EXPECT_EQ(ValueNames(c.key), c.names);
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        ASSERT_TRUE(reg.OpenKeyReadOnly(c.key));
        for (const QString &n : c.names) {
            // Adds the value name to a failure, since the comparison alone would show only two
            // values.
            SCOPED_TRACE(n.toStdString());
            if (bools.contains(n))
                EXPECT_EQ(reg.ReadBool(n), earlier[n].toBool());
            else if (texts.contains(n))
                EXPECT_EQ(reg.ReadString(n), earlier[n].toString());
            else
                EXPECT_EQ(reg.ReadInteger(n), earlier[n].toInt());
        }
        // Runs last, when the key is known to hold the shifted settings.
        c.checkFields(c.key);
    }
}
