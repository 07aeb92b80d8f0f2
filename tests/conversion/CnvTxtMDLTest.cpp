// Option records, column lists and the text and Hydra engines of logger
// recordings, over the fixture recording of tests/fixtures/mdl/project.

#include "CnvMDLFixture.h"

#include "base/KVEnv.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvHpcMDL.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVOptCnvHpcMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "platform/KVRegistry.h"
#include "tests/mdl/MdlFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument type, so it must stand in Qt's
// namespace, which these macros open when Qt is built with one. Failures then show the text and
// not raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace cnvmdl;
using namespace kvplatform;

namespace {

// ---------------------------------------------------------------- options

TEST(OptCnvMDL, KeysAndDefaults) {
    limnoro::test::IsolatedHome home;
    EXPECT_EQ(kOptCnvTxtMDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\MDL");
    EXPECT_EQ(kOptCnvHpcMDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\MDL");
    EXPECT_EQ(kOptCnvXlsMDLKey, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\MDL");
    TKVOptCnvTxtMDL t;
    // Values other than the defaults are put in first, which proves that SetDefaults sets them
    // itself and does not rely on a fresh record.
    t.SepChar = 0;
    t.ErrText = "x";
    KVOptCnvTxtMDL::SetDefaults(t);
    EXPECT_EQ(t.Path, DefaultExportPath());
    // Comparing tuples checks several fields in one expectation; the two values 32 are the blank
    // as separator and as fill character.
    EXPECT_EQ(std::tuple(t.AlignIndex, t.SepChar, t.FillChar, t.IndexLen, t.FileAutoIdx), std::tuple(0, 32, 32, 4, 0));
    EXPECT_EQ(std::tuple(t.ErrText, t.DateFormat, t.TimeFormat),
              std::tuple(QString("NV"), QString("dd.mm.yy"), QString("hh:nn:ss")));
    EXPECT_EQ(std::tuple(t.TDiffUnit, t.TOffsUnit, t.TDiffLen, t.TOffsLen, t.TDiffPrec, t.TOffsPrec),
              std::tuple(245, 245, 4, 4, 0, 0));
    EXPECT_EQ(std::tuple(t.PrsUnit, t.PrsMode, t.PrsLen, t.PrsPrec), std::tuple(36, 0, 6, 2));
    EXPECT_EQ(std::tuple(t.TmpUnit, t.CndUnit, t.CndPrec, t.PhvUnit, t.RdxUnit), std::tuple(51, 67, 0, 83, 145));
    EXPECT_EQ(std::tuple(t.AILen, t.AIPrec, t.DILen), std::tuple(6, 2, 6));
    EXPECT_TRUE(t.Header && t.FileAuto && t.WithDate && t.WithTime && t.DI);
    EXPECT_FALSE(t.Overwrite || t.WithIndex || t.WithTDiff || t.WithTOffs || t.DIVal);
    EXPECT_EQ(t.HeaderTop, "#Kelvara Messdatenexport");
    EXPECT_EQ(t.HeaderBtn, "#Daten");
    EXPECT_TRUE(t.Footer.isEmpty());

    TKVOptCnvHpcMDL h;
    // As above, a value that differs beforehand shows that the defaults really reset it to 0.
    h.PrsMode = 3;
    KVOptCnvHpcMDL::SetDefaults(h);
    EXPECT_TRUE(h.FileAuto);
    EXPECT_FALSE(h.Overwrite);
    EXPECT_EQ(h.PrsMode, 0);
    EXPECT_EQ(h.Path, DefaultExportPath());

    TKVOptCnvXlsMDL x;
    KVOptCnvXlsMDL::SetDefaults(x);
    EXPECT_TRUE(x.Header && x.FileAuto && x.WithDate && x.WithTime);
    EXPECT_EQ(std::tuple(x.ErrText, x.DateFormat, x.TimeFormat),
              std::tuple(QString("NV"), QString("dd.mm.yy"), QString("hh:nn:ss")));
    EXPECT_EQ(std::tuple(x.PrsUnit, x.PrsMode, x.TmpUnit, x.CndUnit, x.PhvUnit, x.RdxUnit),
              std::tuple(36, 0, 51, 67, 83, 145));
}

// Stored values a reader meets: each case writes some values, loads over
// the defaults and checks what changed.
TEST(OptCnvMDL, LoadKeepsDefaultsOfAbsentValuesAndMendsThePath) {
    limnoro::test::IsolatedHome home;
    const QString usable = home.path("exports/");
    QDir().mkpath(usable);
    // An ordinary file that serves as an obstacle: a path below it, "afile/gone/", can neither
    // exist nor be created as a folder.
    QFile file(home.path("afile"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // store fills the key before loading, check looks at the loaded record, and pathWrittenBack
    // tells whether loading is expected to save the record again.
    struct Case {
        const char *name;
        std::function<void(TKVRegistry &)> store;
        std::function<void(const TKVOptCnvTxtMDL &)> check;
        bool pathWrittenBack;
    };
    const std::vector<Case> cases = {
        {"only ErrText", [](TKVRegistry &r) { r.WriteString("ErrText", "---"); },
         [](const TKVOptCnvTxtMDL &o) {
             // A second default record is the reference, so the check holds whatever the defaults
             // are, and only ErrText may differ.
             TKVOptCnvTxtMDL d;
             KVOptCnvTxtMDL::SetDefaults(d);
             EXPECT_EQ(o.ErrText, "---");
             d.ErrText = "---";
             EXPECT_EQ(std::tuple(o.SepChar, o.DI, o.Header, o.HeaderTop, o.Path),
                       std::tuple(d.SepChar, d.DI, d.Header, d.HeaderTop, d.Path));
         },
         false},
        {"DI 0 with a width",
         [](TKVRegistry &r) {
             // A switched-off column keeps its stored width: the 9 is loaded although DI is 0.
             r.WriteInteger("DI", 0);
             r.WriteInteger("DILen", 9);
         },
         [](const TKVOptCnvTxtMDL &o) {
             EXPECT_FALSE(o.DI);
             EXPECT_EQ(o.DILen, 9);
         },
         false},
        {"usable path kept",
         [usable](TKVRegistry &r) {
             r.WriteString("Path", usable);
             r.WriteInteger("AlignIndex", 1);
         },
         [usable](const TKVOptCnvTxtMDL &o) {
             EXPECT_EQ(o.Path, usable);
             EXPECT_EQ(o.AlignIndex, 1);
         },
         false},
        {"unusable path replaced", [&home](TKVRegistry &r) { r.WriteString("Path", home.path("afile/gone/")); },
         [](const TKVOptCnvTxtMDL &o) { EXPECT_EQ(o.Path, DefaultExportPath()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block closes this registry object before the options are loaded through another
            // one.
            TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
            // Values of the case before would otherwise remain under the key and be loaded here,
            // although the case means them to be absent.
            reg.DeleteKey(kOptCnvTxtMDLKey);
            ASSERT_TRUE(reg.OpenKey(kOptCnvTxtMDLKey, true));
            c.store(reg);
        }
        TKVOptCnvTxtMDL o;
        // Loading leaves a field alone when its value is absent, so the record must hold the
        // defaults beforehand.
        KVOptCnvTxtMDL::SetDefaults(o);
        KVOptCnvTxtMDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvTxtMDLKey, o);
        c.check(o);
        // Footer serves as the witness below: no case stores it, so it can exist only if loading
        // wrote the whole record back.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kOptCnvTxtMDLKey));
        // a mended path is written back at once, with the whole record
        EXPECT_EQ(reg.ValueExists("Footer"), c.pathWrittenBack);
        if (c.pathWrittenBack) {
            EXPECT_EQ(reg.ReadString("Path"), o.Path);
        }
    }
}

TEST(OptCnvMDL, SaveAndLoadRoundTrip) {
    limnoro::test::IsolatedHome home;
    // The folder has to exist, because loading replaces an unusable path by the default and the
    // round trip would then fail.
    const QString usable = home.path("exports/");
    QDir().mkpath(usable);
    TKVOptCnvHpcMDL h;
    KVOptCnvHpcMDL::SetDefaults(h);
    // Each value set here differs from its default, so one that was not saved or not loaded would
    // come back as the default and be noticed.
    h.FileAuto = false;
    h.Overwrite = true;
    h.Path = usable;
    h.PrsMode = 4;
    KVOptCnvHpcMDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvHpcMDLKey, h);
    // A separate record filled with defaults receives the values, so a match with the saved ones
    // can only come from the registry.
    TKVOptCnvHpcMDL h2;
    KVOptCnvHpcMDL::SetDefaults(h2);
    KVOptCnvHpcMDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvHpcMDLKey, h2);
    EXPECT_EQ(std::tuple(h2.FileAuto, h2.Overwrite, h2.Path, h2.PrsMode), std::tuple(false, true, usable, 4));

    TKVOptCnvXlsMDL x;
    KVOptCnvXlsMDL::SetDefaults(x);
    x.Header = false;
    x.FileAutoIdx = 2;
    x.Path = usable;
    x.RdxUnit = 146;
    x.TimeFormat = "hh:nn";
    KVOptCnvXlsMDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvXlsMDLKey, x);
    TKVOptCnvXlsMDL x2;
    KVOptCnvXlsMDL::SetDefaults(x2);
    KVOptCnvXlsMDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvXlsMDLKey, x2);
    EXPECT_EQ(std::tuple(x2.Header, x2.FileAutoIdx, x2.RdxUnit, x2.TimeFormat),
              std::tuple(false, 2, 146, QString("hh:nn")));

    TKVOptCnvTxtMDL t;
    KVOptCnvTxtMDL::SetDefaults(t);
    t.Path = usable;
    t.RdxLen = 8;
    t.Footer = "#Ende";
    // Zero is a real setting here and must come back as 0, not be taken for an absent value and
    // left at the default 32.
    t.FillChar = 0;
    KVOptCnvTxtMDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvTxtMDLKey, t);
    TKVOptCnvTxtMDL t2;
    KVOptCnvTxtMDL::SetDefaults(t2);
    KVOptCnvTxtMDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvTxtMDLKey, t2);
    EXPECT_EQ(std::tuple(t2.RdxLen, t2.Footer, t2.FillChar), std::tuple(8, QString("#Ende"), 0));
}

// ---------------------------------------------------------------- column lists

class PadMDL : public ::testing::Test {
protected:
    void SetUp() override { mdlfix::FillLogger(target); }
    TKVTarget_MDLV2 target;
};

// The plain fields of a column in a form that can be compared and printed. The tables below fill
// it by position, so a new or moved field has to be carried through Cols, PrintTo and every
// expected row. Format text, sensor pointer and decimal sign are not in it and are checked
// separately.
struct Col {
    int32_t What, Group, GroupIdx, GroupSubIdx, RecIdx, ModeID, UnitID, Len, Prec;
    TStrAlignment Align;
    int32_t SenTypeIdx;
    bool operator==(const Col &) const = default;
};

std::vector<Col> Cols(const TKVCnvPad_MDLV2 &p) {
    std::vector<Col> v;
    // Only the first NumOfItem entries count as columns; whatever stands behind them in the array
    // is not seen by this comparison.
    for (int i = 0; i < p.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = p.Items[size_t(i)];
        v.push_back({it.What, it.Group, it.GroupIdx, it.GroupSubIdx, it.RecIdx, it.ModeID, it.UnitID, it.Len, it.Prec,
                     it.Alignment, it.SenTypeIdx});
    }
    return v;
}

// Prints the fields in the order of the expected rows, so a differing row can be laid beside its
// table. The alignment appears as its number.
void PrintTo(const Col &c, std::ostream *os) {
    *os << "{" << c.What << "," << c.Group << "," << c.GroupIdx << "," << c.GroupSubIdx << "," << c.RecIdx << ","
        << c.ModeID << "," << c.UnitID << "," << c.Len << "," << c.Prec << "," << int(c.Align) << "," << c.SenTypeIdx
        << "}";
}

// The order of the columns is not that of the record: probes come first, then analog and digital
// inputs, while RecIdx counts digital values from 0, analog ones from 2 and probe sensors from 6.
// RecIdx is thus what ties a column to its value. The pressure mode 2 appears only in the two
// pressure columns, and the other columns keep mode 0.
TEST_F(PadMDL, TextColumnsFollowTheRecordLayout) {
    TKVOptCnvTxtMDL o;
    KVOptCnvTxtMDL::SetDefaults(o);
    o.WithIndex = o.WithTDiff = o.WithTOffs = true;
    o.AlignIndex = 1;
    o.PrsMode = 2;
    TKVCnvPad_MDLV2 pad;
    KVOptCnvTxtMDL::OptionsToPad(target, pad, o);
    // DI 2 is not recorded: two DI values, so the analog values start at 2;
    // the probe sensors follow the four analog inputs.
    const std::vector<Col> expected = {
        {16, 0, 0, 0, 0, 0, 0, 4, 0, saRight, 0},   {32, 0, 0, 0, 0, 0, 0, 0, 0, saNone, 0},
        {33, 0, 0, 0, 0, 0, 0, 0, 0, saNone, 0},    {35, 0, 0, 0, 0, 0, 245, 4, 0, saRight, 0},
        {34, 0, 0, 0, 0, 0, 245, 4, 0, saRight, 0}, {48, 4, 0, 0, 6, 2, 36, 6, 2, saRight, 0},
        {48, 4, 0, 1, 7, 0, 51, 6, 2, saRight, 0},  {48, 4, 2, 0, 8, 2, 36, 6, 2, saRight, 0},
        {48, 4, 2, 1, 9, 0, 67, 6, 0, saRight, 0},  {48, 1, 0, 0, 2, 0, 0, 6, 2, saRight, 0},
        {48, 1, 1, 0, 3, 0, 0, 6, 2, saRight, 0},   {48, 1, 2, 0, 4, 0, 0, 6, 2, saRight, 0},
        {48, 1, 3, 0, 5, 0, 0, 6, 2, saRight, 0},   {48, 2, 0, 0, 0, 0, 0, 6, 0, saRight, 0},
        {48, 2, 1, 0, 1, 0, 0, 6, 0, saRight, 0},
    };
    EXPECT_EQ(Cols(pad), expected);
    // Items refer to the sensors of the target by address, so a column list is only usable while
    // that target exists. Five leading columns come before the first probe sensor, hence index 5.
    EXPECT_EQ(pad.Items[5].Sensor, &target.PB[0].SEN[0]);
    EXPECT_EQ(pad.Items[14].Sensor, &target.DI[1]);

    // left alignment with AlignIndex 0; no DI columns with DI off; a probe
    // that is not recorded contributes nothing although its sensors exist
    o.AlignIndex = 0;
    o.DI = false;
    // A width for a column that is switched off must not bring the column back.
    o.DILen = 9;
    target.READ.iMaskPB = 0b001;
    target.AssignRecStatusToSen();
    KVOptCnvTxtMDL::OptionsToPad(target, pad, o);
    // Of the 15 columns before, the two sensors of the third probe and the two digital inputs are
    // gone: 5 leading ones, 2 of the first probe and 4 analog inputs remain.
    ASSERT_EQ(pad.NumOfItem, 11);
    // Date and time, codes 32 and 33, carry no alignment, so they are left out of the check.
    for (int i = 0; i < pad.NumOfItem; ++i)
        if (pad.Items[size_t(i)].What != 32 && pad.Items[size_t(i)].What != 33) {
            EXPECT_EQ(pad.Items[size_t(i)].Alignment, saLeft) << i;
        }
    EXPECT_EQ(pad.Items[10].Group, kGroupAI);
}

TEST_F(PadMDL, EveryBuildStartsFromFreshItems) {
    // A list reused for another logger keeps nothing of the one before.
    TKVCnvPad_MDLV2 pad;
    // Fills every item of the array with values that no build would produce together, so anything
    // not reset will show.
    for (TKVCnvPadItemMDL &it : pad.Items) {
        it.What = 99, it.Group = 7, it.ModeID = 4, it.UnitID = 77, it.Len = 3, it.Prec = 9;
        it.FormatStr = "stale", it.Sensor = &target.AI[0], it.SenTypeIdx = 5, it.Dot = ',';
    }
    // The old count is far above that of the new list; a build that appended to it instead of
    // starting at 0 would differ from the fresh one.
    pad.NumOfItem = 136;
    TKVOptCnvTxtMDL t;
    KVOptCnvTxtMDL::SetDefaults(t);
    KVOptCnvTxtMDL::OptionsToPad(target, pad, t);
    TKVCnvPad_MDLV2 fresh;
    KVOptCnvTxtMDL::OptionsToPad(target, fresh, t);
    EXPECT_EQ(Cols(pad), Cols(fresh));
    // This loop covers the whole array and not just the columns in use, since Cols stops at
    // NumOfItem and would miss leftovers behind it.
    for (int i = 0; i < kMaxPadItemsMDL; ++i) {
        EXPECT_EQ(pad.Items[size_t(i)].FormatStr, fresh.Items[size_t(i)].FormatStr) << i;
        EXPECT_EQ(pad.Items[size_t(i)].Sensor, fresh.Items[size_t(i)].Sensor) << i;
        EXPECT_TRUE(pad.Items[size_t(i)].Dot.isNull()) << i;
    }
    // Makes sure that the loop did not merely compare empty strings. With the index column off by
    // default, the date is the first column.
    EXPECT_EQ(pad.Items[0].FormatStr, "dd.mm.yy");
}

// Both lists come from the same logger but differ in content. The Hydra list starts with a single
// time column, has no digital inputs and gives every column the width 10. The workbook list has
// date and time, no alignment, and follows the order of the record, so RecIdx rises from 0 to 9.
TEST_F(PadMDL, HydraAndWorkbookColumns) {
    // a second pressure probe and a redox sensor for the running counts
    target.PB[2].SEN[1].SensorID = 96;
    TKVOptCnvHpcMDL h;
    KVOptCnvHpcMDL::SetDefaults(h);
    h.PrsMode = 3;
    TKVCnvPad_MDLV2 pad;
    KVOptCnvHpcMDL::OptionsToPad(target, pad, h);
    // The last number of a row counts sensors of the same kind across all probes: the pressure
    // sensors get 1 and 2, the temperature and the redox sensor 1 each, and the analog inputs 1 to
    // 4. The redox column has no decimals, unlike the other measured values with three.
    const std::vector<Col> hydra = {
        {34, 0, -1, -1, -1, 0, 246, 10, 3, saRight, 0}, {48, 4, 0, 0, 6, 3, 36, 10, 3, saRight, 1},
        {48, 4, 0, 1, 7, 0, 51, 10, 3, saRight, 1},     {48, 4, 2, 0, 8, 3, 36, 10, 3, saRight, 2},
        {48, 4, 2, 1, 9, 0, 145, 10, 0, saRight, 1},    {48, 1, 0, 0, 2, 0, 0, 10, 3, saRight, 1},
        {48, 1, 1, 0, 3, 0, 0, 10, 3, saRight, 2},      {48, 1, 2, 0, 4, 0, 0, 10, 3, saRight, 3},
        {48, 1, 3, 0, 5, 0, 0, 10, 3, saRight, 4},
    };
    EXPECT_EQ(Cols(pad), hydra);

    TKVOptCnvXlsMDL x;
    KVOptCnvXlsMDL::SetDefaults(x);
    x.PrsMode = 2;
    x.PrsUnit = 33;
    // An analog input with its own unit, length and precision passes them to its workbook column,
    // here 150, 8 and 3, while the others stay at length 6 and precision 2.
    target.AI[1].READ.iUnitID = 150;
    target.AI[1].READ.iLen = 8;
    target.AI[1].READ.iPrec = 3;
    // The pad still holds the Hydra columns, so this call also shows that a list can be rebuilt
    // for another kind of output.
    KVOptCnvXlsMDL::OptionsToPad(target, pad, x);
    const std::vector<Col> xls = {
        {32, 0, 0, 0, 0, 0, 0, 0, 0, saNone, 0},  {33, 0, 0, 0, 0, 0, 0, 0, 0, saNone, 0},
        {48, 2, 0, 0, 0, 0, 0, 0, 0, saNone, 0},  {48, 2, 1, 0, 1, 0, 0, 0, 0, saNone, 0},
        {48, 1, 0, 0, 2, 0, 0, 6, 2, saNone, 0},  {48, 1, 1, 0, 3, 0, 150, 8, 3, saNone, 0},
        {48, 1, 2, 0, 4, 0, 0, 6, 2, saNone, 0},  {48, 1, 3, 0, 5, 0, 0, 6, 2, saNone, 0},
        {48, 4, 0, 0, 6, 2, 33, 6, 2, saNone, 0}, {48, 4, 0, 1, 7, 0, 51, 6, 2, saNone, 0},
        {48, 4, 2, 0, 8, 2, 33, 6, 2, saNone, 0}, {48, 4, 2, 1, 9, 0, 145, 6, 2, saNone, 0},
    };
    EXPECT_EQ(Cols(pad), xls);
}

// ---------------------------------------------------------------- text engine

using CnvTxtMDL = RecordingMDLTest;

TEST_F(CnvTxtMDL, GoldenTables) {
    struct Case {
        const char *golden;
        // Applied on top of the defaults, so a case names only its differences, and an empty
        // function means the defaults themselves.
        std::function<void(TKVOptCnvTxtMDL &)> options;
        int32_t from, to;
    };
    // Start and interval of the recording, from which the periods are built: 5 * h and 14 * h fall
    // on record times, while 60 to 120 seconds after a record lie between two of them and select
    // nothing.
    const uint32_t s = mdlfix::kStart, h = mdlfix::kInterval;
    const std::vector<Case> cases = {
        {"txt_default_all.TXT", [](TKVOptCnvTxtMDL &) {}, 0, kCnvAllTo},
        {"txt_variant_all.TXT",
         [](TKVOptCnvTxtMDL &o) {
             o.AlignIndex = 1;
             o.FillChar = 0;
             o.SepChar = 59;
             o.DIVal = true;
             o.WithIndex = o.WithTDiff = o.WithTOffs = true;
             o.TOffsUnit = 246;
             o.TOffsPrec = 1;
             o.PrsMode = 2;
             o.Footer = "#Ende";
         },
         0, kCnvAllTo},
        {"txt_variant_fill.TXT",
         [](TKVOptCnvTxtMDL &o) {
             o.AlignIndex = 1;
             o.FillChar = '_';
             o.WithIndex = o.WithTDiff = true;
             o.PrsMode = 3;
             o.PrsUnit = 33;
             o.PrsLen = 4;
             o.ErrText = "FEHLT";
             o.DateFormat = "yyyy-mm-dd";
         },
         0, kCnvAllTo},
        {"txt_default_period.TXT", [](TKVOptCnvTxtMDL &) {}, int32_t(s + 5 * h), int32_t(s + 14 * h)},
        {"txt_default_empty_period.TXT", [](TKVOptCnvTxtMDL &) {}, int32_t(s + 5 * h + 60), int32_t(s + 5 * h + 120)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        // A new engine for each case keeps options and state of one table out of the next.
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        // Must follow SetDefaults, which would otherwise undo the changes of the case.
        c.options(cnv.fOptions);
        cnv.fFrom = c.from;
        cnv.fTo = c.to;
        // Prepare leaves fAll set, so a case with a period of its own has to clear it.
        cnv.fAll = c.from == 0 && c.to == kCnvAllTo;
        // All cases write to the same file name, so the target of the case before must be replaced
        // without a question.
        cnv.fOverwrite = true;
        int ok = 0;
        cnv.OnActionOK = [&](TKVAction *, int, int) { ++ok; };
        ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(cnv.fPathTXT, out + "DM123005.TXT");
        EXPECT_EQ(cnv.PercentOfFile(), 100);
        ExpectGolden(ReadFile(cnv.fPathTXT), c.golden);
    }
}

// A run keeps the data file it opened: a file put in its place while the
// steps go on changes nothing of the run.
TEST_F(CnvTxtMDL, ARunReadsTheDataFileItOpenedToTheEnd) {
    const QString data = RecPathOfFileName(root, ToMDLFileName(DevName()));
    const QByteArray records = ReadFile(data);
    QByteArray big;
    // At least six chunks, so that the writing takes several steps and the file can be exchanged
    // between them.
    while (big.size() < 6 * kCnvChunkBytes)
        big += records;
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write(data, big);
    // The lambda returns the table, so it can use only EXPECT macros; ASSERT needs a function
    // without a result.
    auto run = [&](bool aReplace) {
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        cnv.fOverwrite = true;
        int ok = 0;
        cnv.OnActionOK = [&](TKVAction *, int, int) { ++ok; };
        cnv.Start();
        bool replaced = false;
        while (cnv.Step())
            if (aReplace && !replaced && cnv.Action == 4 && cnv.fIndexDTA > 0) {
                EXPECT_LT(cnv.fIndexDTA, cnv.fNumOfRec);
                // The new file is written beside the old one and renamed over it. Writing to the
                // data path directly would truncate the file the run is reading, which is a
                // different situation. std::rename is used because QFile::rename refuses to
                // replace an existing file.
                write(data + ".new", records);
                EXPECT_EQ(
                    std::rename(QFile::encodeName(data + ".new").constData(), QFile::encodeName(data).constData()), 0);
                replaced = true;
            }
        EXPECT_EQ(ok, 1);
        // Without this check the test would also pass if the run ended before the exchange had
        // taken place.
        EXPECT_EQ(replaced, aReplace);
        return ReadFile(cnv.fPathTXT);
    };
    // The undisturbed run comes first and gives the table that the disturbed one has to match.
    const QByteArray whole = run(false);
    write(data, big);
    EXPECT_EQ(run(true), whole);
}

TEST_F(CnvTxtMDL, LinesOfSingleRecords) {
    TKVCnvTxtMDL cnv;
    Prepare(cnv);
    KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
    cnv.fOptions.WithTDiff = cnv.fOptions.WithTOffs = true;
    cnv.fOptions.FillChar = 0;
    cnv.fOptions.SepChar = 59;
    cnv.fOverwrite = true;
    ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
    // Splitting at the line feed leaves the carriage return at the end of each line, which is why
    // the texts searched for below end with "\r".
    const QList<QByteArray> lines = ReadFile(cnv.fPathTXT).split('\n');
    // indexOf gives -1 for a missing line, which the added 1 turns into 0, so the assertion below
    // catches a file without the data mark.
    const qsizetype data = lines.indexOf("#Daten\r") + 1;
    ASSERT_GT(data, 0);
    // the first line's difference and offset are both 0
    // (line numbers and times are filled with blanks even without a fill
    // character)
    EXPECT_TRUE(lines[data].startsWith("01.06.98;00:00:00;0   ;0   ;4.62;")) << lines[data].toStdString();
    // DI 0 "an"/"aus" stands unfilled although DILen is 6
    EXPECT_TRUE(lines[data + 2].endsWith(";an;zu\r")) << lines[data + 2].toStdString();
    // the marker record (bit 31) is never written: 24 hourly records + 2
    qsizetype count = 0;
    // The piece after the last line end is empty and must not be counted as a record.
    for (qsizetype i = data; i < lines.size(); ++i)
        count += lines[i].isEmpty() ? 0 : 1;
    EXPECT_EQ(count, 26);
    // The engine's own line counter has to agree with the lines found in the file.
    EXPECT_EQ(cnv.fIndexTXT, 26);
}

TEST_F(CnvTxtMDL, TargetNames) {
    // idx selects the source of the name: 0 the recording itself, 1 to 3 the three texts name, mp
    // and ts. With 0 the extension is in capitals, with the others in small letters.
    struct Case {
        int32_t idx;
        QString name, mp, ts, expected;
    };
    // Slashes and backslashes become "_", so "A/B\C" gives "A_B_C". A name of just ".." cannot be
    // a file name, and the name of the recording takes its place.
    const std::vector<Case> cases = {
        {0, "MESSUNG 5", "PEGEL 3", "FELD", "DM123005.TXT"},
        {1, "MESSUNG 5", "PEGEL 3", "FELD", "MESSUNG 5.txt"},
        {2, "MESSUNG 5", "PEGEL 3", "FELD", "PEGEL 3.txt"},
        {3, "MESSUNG 5", "PEGEL 3", "FELD", "FELD.txt"},
        // names from the logger never leave the target folder
        {1, "../../ETC", "", "", ".._.._ETC.txt"},
        {2, "", "..", "", "DM123005.txt"},
        {3, "", "", "A/B\\C", "A_B_C.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // the names stand in the device file of the copy
        mdlfix::FillLogger(target);
        target.READ.Name = c.name;
        target.READ.MP_Name = c.mp;
        target.READ.TS_Name = c.ts;
        // The changed names are saved before the engine starts.
        ASSERT_TRUE(target.SaveToFile(DevPathOfFileName(root, DevName())));
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        cnv.fOptions.FileAutoIdx = c.idx;
        cnv.fOverwrite = true;
        ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
        EXPECT_EQ(cnv.fNameTXT, c.expected);
        // absolutePath() has no slash at the end but out does, so one is added before comparing.
        EXPECT_EQ(QFileInfo(cnv.fPathTXT).absolutePath() + "/", out);
        EXPECT_TRUE(QFileInfo::exists(cnv.fPathTXT));
    }
}

// Failures by their code; none of them leaves a file in the target folder,
// and an existing target stays as it was.
TEST_F(CnvTxtMDL, FailuresKeepTheExistingTarget) {
    // damage receives the paths of the device file and the data file in the copy and spoils one of
    // them; code is the result expected from the run.
    struct Case {
        const char *name;
        std::function<void(const QString &dev, const QString &dat)> damage;
        int32_t code;
    };
    // Patches the record size at byte 8 of the device file, low byte first: 5000 is 0x1388 and is
    // written as 0x88, 0x13. ReadWrite leaves the other bytes as they are, whereas WriteOnly would
    // empty the file.
    auto setRecSize = [](const QString &dev, uint16_t size) {
        QFile f(dev);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(8);
        const char b[2] = {char(size & 0xFF), char(size >> 8)};
        f.write(b, 2);
    };
    // Sizes are chosen against the 22 bytes of a record in this recording: 24 does not match the
    // channels, and a data file of 21 bytes is one short of a single record, so it counts as
    // empty.
    const std::vector<Case> cases = {
        {"no DEV file", [](const QString &dev, const QString &) { QFile::remove(dev); }, kCnvErrDEVUnreadable},
        {"damaged DEV file", [](const QString &dev, const QString &) { QFile(dev).resize(100); }, kCnvErrDEVUnreadable},
        {"record size 0", [&](const QString &dev, const QString &) { setRecSize(dev, 0); }, kCnvErrRecordSize},
        {"record size not the channels'", [&](const QString &dev, const QString &) { setRecSize(dev, 24); },
         kCnvErrRecordSize},
        {"record size above 4096", [&](const QString &dev, const QString &) { setRecSize(dev, 5000); },
         kCnvErrRecordSize},
        {"no data file", [](const QString &, const QString &dat) { QFile::remove(dat); }, kCnvErrNoDataFile},
        {"empty data file", [](const QString &, const QString &dat) { QFile(dat).resize(0); }, kCnvErrDataEmpty},
        {"shorter than a record", [](const QString &, const QString &dat) { QFile(dat).resize(21); }, kCnvErrDataEmpty},
        {"data file a folder",
         [](const QString &, const QString &dat) {
             // The file has to go before a folder can take its name. The path then exists but
             // cannot be read, which gives a different code from a missing file.
             QFile::remove(dat);
             QDir().mkpath(dat);
         },
         kCnvErrScanFailed},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its copy, so the next one needs a new folder with an intact recording.
        root = home.path(QString("data%1/").arg(++run));
        CopyProject(root);
        // The output folder is shared by the cases and is emptied here, so the listing at the end
        // shows only what this run left.
        for (const QString &f : QDir(out).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(out + f);
        const QString dev = DevPathOfFileName(root, DevName());
        const QString dat = RecPathOfFileName(root, ToMDLFileName(DevName()));
        c.damage(dev, dat);
        QFile old(out + "DM123005.TXT");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old target");
        old.close();
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        // Overwriting is allowed so that no question stops the run, and the old target survives
        // only because the failed run does not replace it.
        cnv.fOverwrite = true;
        int errors = 0, oks = 0;
        cnv.OnActionError = [&](TKVAction *, int, int) { ++errors; };
        cnv.OnActionOK = [&](TKVAction *, int, int) { ++oks; };
        EXPECT_EQ(cnv.RunToEnd(), c.code);
        // One error and no OK: a failed run ends once, and with the right callback.
        EXPECT_EQ(std::pair(errors, oks), std::pair(1, 0));
        EXPECT_FALSE(KVCnvDecl::CnvErrorToStr(c.code).isEmpty());
        EXPECT_EQ(ReadFile(out + "DM123005.TXT"), "old target");
        // Hidden files are listed too, so a temporary file left beside the old target would be
        // found.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"DM123005.TXT"});
    }
}

TEST_F(CnvTxtMDL, OverwriteQuestionAndCancel) {
    // The answers and choices are scripts for the two callbacks, and written stays null for the
    // cancelled cases, where no new table exists.
    struct Case {
        const char *name;
        bool fileAuto;
        std::vector<int32_t> answers;
        std::vector<bool> selects; // results of fSelectDst, in order
        int32_t result;            // 0 OK, -1 cancelled
        const char *written;       // name in out/ that holds the new table
    };
    const std::vector<Case> cases = {
        {"yes", true, {kMrYes}, {}, 0, "DM123005.TXT"},
        {"all clears the question", true, {kMrAll}, {}, 0, "DM123005.TXT"},
        {"no, then another name", true, {kMrNo}, {true}, 0, "OTHER.TXT"},
        {"no, then no name", true, {kMrNo}, {false}, -1, nullptr},
        {"cancel", true, {2}, {}, -1, nullptr},
        {"chosen target declined", false, {}, {false}, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : QDir(out).entryList(QDir::Files))
            QFile::remove(out + f);
        QFile old(out + "DM123005.TXT");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old target");
        old.close();
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        cnv.fOptions.FileAuto = c.fileAuto;
        size_t asked = 0, selected = 0;
        // at() throws when the engine asks more often than scripted, so an extra question cannot
        // pass unnoticed.
        cnv.fWrnOverwrite = [&](const QString &) { return c.answers.at(asked++); };
        cnv.fSelectDst = [&](QString &path) {
            const bool r = c.selects.at(selected++);
            // The path is set even when the choice is declined. The engine must then ignore it,
            // which the listing for the cancelled cases confirms.
            path = out + "OTHER.TXT";
            return r;
        };
        int cancels = 0;
        cnv.OnActionCancel = [&](TKVAction *, int, int) { ++cancels; };
        cnv.RunToEnd();
        // Together with at() this demands the exact number of calls: no scripted answer may be
        // left over.
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(selected, c.selects.size());
        if (c.result < 0) {
            // Cancelling is reported once, and the old target is still the only file in the
            // folder.
            EXPECT_EQ(cancels, 1);
            EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"DM123005.TXT"});
            EXPECT_EQ(ReadFile(out + "DM123005.TXT"), "old target");
        } else {
            EXPECT_EQ(cnv.fStatus, 0);
            EXPECT_TRUE(ReadFile(out + c.written).startsWith("#Kelvara Messdatenexport\r\n"));
        }
        // The answer "all" holds for later conversions too, because fWrn stays cleared in the
        // engine after the run.
        if (std::string(c.name) == "all clears the question") {
            EXPECT_FALSE(cnv.fWrn);
        }
    }
}

TEST_F(CnvTxtMDL, StepsOneBlockPerTick) {
    // 4096 / 22 = 186 records per block: 28 records need one block, a
    // longer file one block per 186 records.
    const QString dat = RecPathOfFileName(root, ToMDLFileName(DevName()));
    QByteArray records;
    for (int i = 0; i < 400; ++i) {
        // Ten records of the fixture are used in turn, from index 1 to 10, and only their times
        // are replaced.
        QByteArray r = mdlfix::DataRecords()[1 + size_t(i % 10)];
        const uint32_t t = mdlfix::kStart + uint32_t(i) * 60;
        // The first four bytes of a record are its time, low byte first. One minute between
        // records keeps the times rising through all 400.
        for (int b = 0; b < 4; ++b)
            r[b] = char((t >> (8 * b)) & 0xFF);
        records += r;
    }
    QFile f(dat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(records);
    f.close();
    TKVCnvTxtMDL cnv;
    Prepare(cnv);
    KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
    cnv.fOverwrite = true;
    cnv.Start();
    std::vector<int32_t> percents;
    // The percentage is noted after each step that leaves the engine in step 4. The first value
    // comes before any block, then follow 186 / 400 and 372 / 400; the last 28 records finish the
    // step, so 100 is not seen here.
    while (cnv.Step())
        if (cnv.Action == 4)
            percents.push_back(cnv.PercentOfFile());
    EXPECT_EQ(cnv.fStatus, 0);
    // 186 records of 22 bytes take 4092 of the 4096 bytes; the 4 left over are too few for another
    // record, so a block always holds whole ones.
    EXPECT_EQ(cnv.fMaxInBuf, 186);
    // 46.5 % rounds to the even 46
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 46, 93}));
    EXPECT_EQ(cnv.fIndexTXT, 400);
    EXPECT_EQ(cnv.fBytes, 400 * 22);
}

TEST_F(CnvTxtMDL, PeriodTextsOfAnOpenEnd) {
    TKVCnvTxtMDL cnv;
    Prepare(cnv);
    KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
    // Only the start is given. fTo keeps kCnvAllTo from Prepare, and with fAll off this is a
    // period with an open end, for which the header must still show a date.
    cnv.fFrom = int32_t(mdlfix::kStart);
    cnv.fAll = false;
    cnv.fOverwrite = true;
    ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
    const QByteArray text = ReadFile(cnv.fPathTXT);
    EXPECT_NE(text.indexOf("Daten von       : 01.12.2026, 00:00:00\r\n"), -1);
    EXPECT_NE(text.indexOf("Daten bis       : 19.01.2063, 03:14:07\r\n"), -1);
    EXPECT_EQ(cnv.ExeFrom(), int32_t(mdlfix::kStart));
    EXPECT_EQ(cnv.ExeTo(), int32_t(mdlfix::kFutureTime));
}

// ---------------------------------------------------------------- Hydra engine

using CnvHpcMDL = RecordingMDLTest;

TEST_F(CnvHpcMDL, GoldenFiles) {
    // The pressure mode varies along with the period, so the three files cover all data, a part
    // with another mode, and a table without data lines.
    struct Case {
        const char *golden;
        int32_t prsMode, from, to;
    };
    const uint32_t s = mdlfix::kStart, h = mdlfix::kInterval;
    const std::vector<Case> cases = {
        {"hyd_all.HYD", 0, 0, kCnvAllTo},
        {"hyd_datum_period.HYD", 2, int32_t(s + 5 * h), int32_t(s + 14 * h)},
        {"hyd_empty_period.HYD", 0, int32_t(s + 5 * h + 60), int32_t(s + 5 * h + 120)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        TKVCnvHpcMDL cnv;
        Prepare(cnv);
        KVOptCnvHpcMDL::SetDefaults(cnv.fOptions);
        cnv.fOptions.PrsMode = c.prsMode;
        cnv.fFrom = c.from;
        cnv.fTo = c.to;
        cnv.fAll = c.from == 0 && c.to == kCnvAllTo;
        cnv.fOverwrite = true;
        ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
        // Prepare sets no extension, so "HYD" comes from the engine itself.
        EXPECT_EQ(cnv.fNameTXT, "DM123005.HYD");
        const QByteArray text = ReadFile(cnv.fPathTXT);
        ExpectGolden(text, c.golden);
        // every line after the keywords has fields of 10 characters
        const QList<QByteArray> lines = text.split('\n');
        const qsizetype names = lines.indexOf("#MESSPARAMETER:\r") + 1;
        const qsizetype data = lines.indexOf("#DATEN:\r") + 1;
        ASSERT_GT(names, 0);
        // Comparing each data line with the line of names checks the fixed width without knowing
        // the number of columns. Both still end with a carriage return, so it does not affect the
        // result.
        for (qsizetype i = data; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) {
                EXPECT_EQ(lines[i].size(), lines[names].size()) << i;
            }
        EXPECT_EQ(lines[names + 2].size(), lines[names].size()); // the unit line
    }
}

TEST_F(CnvHpcMDL, FieldsOfSingleValues) {
    struct Case {
        double value;
        const char *field;
    };
    // Three decimals, right-aligned in ten characters. 1234567.891 would need eleven, so its last
    // digit is cut off without rounding, while 99999.9999 is rounded to 100000.000 first and then
    // fits exactly.
    const std::vector<Case> cases = {
        {1.5, "     1.500"},         {0, "     0.000"},          {-12.25, "   -12.250"},
        {1234567.891, "1234567.89"}, {99999.9999, "100000.000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KVCnvMDL::HydraField(KVCnvMDL::HydraNumber(c.value)).toStdString(), c.field) << c.value;
    // Text is cut in the same way: with its quotes this one has 12 characters, and the first ten
    // no longer include the closing quote.
    EXPECT_EQ(KVCnvMDL::HydraField("\"abcdefghij\"").toStdString(), "\"abcdefghi");
    EXPECT_EQ(KVCnvMDL::HydraField("\"DR1\"").toStdString(), "     \"DR1\"");
}

TEST_F(CnvHpcMDL, NamesOfSeveralProbes) {
    // two pressure sensors, one temperature and one redox sensor, and a
    // logger with nothing but its digital inputs
    mdlfix::FillLogger(target);
    // Turns the second sensor of the third probe into a redox sensor, so its column is named RDX1,
    // while the pressure sensors are numbered on across the probes as DR1 and DR2.
    target.PB[2].SEN[1].Init(8, 96, 145, 50000, -2000, 2000, kGroupPB, 2, 1, -1);
    // Names longer than a field are shortened inside the quotes: eight letters and two quotes fill
    // the ten characters, so "Durchflussmenge" becomes "Durchflu" and keeps its closing quote.
    target.AI[0].READ.sAlias = "Durchflussmenge";
    target.AI[0].READ.sAliasUnit = "Kubikmeter";
    ASSERT_TRUE(target.SaveToFile(DevPathOfFileName(root, DevName())));
    TKVCnvHpcMDL cnv;
    Prepare(cnv);
    KVOptCnvHpcMDL::SetDefaults(cnv.fOptions);
    cnv.fOverwrite = true;
    ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
    const QList<QByteArray> lines = ReadFile(cnv.fPathTXT).split('\n');
    const qsizetype names = lines.indexOf("#MESSPARAMETER:\r") + 1;
    EXPECT_EQ(lines[names].toStdString(), "    \"Zeit\"     \"DR1\"      \"T1\"     \"DR2\"    \"RDX1\"\"Durchflu\"   "
                                          "\"Druck\"\"Batterie\"\"Temp. au\"\r");
    // Windows-1252: the alias unit's degree sign is one byte
    EXPECT_EQ(
        lines[names + 2].toStdString(),
        "     \"min\"       \"m\"       \"C\"       \"m\"      \"mV\"\"Kubikmet\"     \"bar\"       \"V\"      \"\xB0"
        "C\"\r");

    // Without analog inputs and probes a record is 4 bytes of time and 2 bytes for the digital
    // values. The size has to be changed together with the masks, since a size that does not match
    // the channels ends the run with an error.
    target.READ.iMaskAI = 0;
    target.READ.iMaskPB = 0;
    target.READ.iRecSizeWithT = 6;
    ASSERT_TRUE(target.SaveToFile(DevPathOfFileName(root, DevName())));
    // The first six bytes of three full records are enough, because the time and the digital
    // values stand at the front.
    QByteArray records;
    for (int i = 0; i < 3; ++i)
        records += mdlfix::DataRecords()[1 + size_t(i)].left(6);
    QFile f(RecPathOfFileName(root, ToMDLFileName(DevName())));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(records);
    f.close();
    TKVCnvHpcMDL only;
    Prepare(only);
    KVOptCnvHpcMDL::SetDefaults(only.fOptions);
    only.fOverwrite = true;
    ASSERT_EQ(only.RunToEnd(), kCnvOK);
    const QByteArray text = ReadFile(only.fPathTXT);
    // Digital inputs get no column in this format, so each line holds just the time in minutes
    // since the first record.
    EXPECT_TRUE(text.endsWith("#DATEN:\r\n     0.000\r\n    60.000\r\n   120.000\r\n")) << text.toStdString();
}

} // namespace
