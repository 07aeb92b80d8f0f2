// Logger conversions over damaged data files: a size that is no multiple of
// the record size (records of another configuration, a file cut inside a
// record) converts the whole records and says what it left over; and a
// probe-bus text column of width 0 stays empty.

#include "CnvMDLFixture.h"

#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvHpcMDL.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVCnvXlsMDL.h"
#include "conversion/KVXlsxWriter.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace cnvmdl;

namespace {

constexpr int kRecSize = 22; // the fixture's records

class CnvDamagedMDL : public RecordingMDLTest {
protected:
    QString DataPath() const { return root + "M/M123/005/DM123005.MDL"; }
    void WriteData(const QByteArray &aBytes) {
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(aBytes);
    }
    struct Result {
        int32_t status = -1;
        QString warning;
        int32_t records = 0; // whole records the engine counted
        int32_t written = 0; // records it converted
    };
    // Runs the text (0), Hydra (1) or xlsx (2) engine over the data file.
    Result Run(int aKind) {
        Result r;
        auto run = [&](TKVCnvBaseMDL &cnv, auto &&options) {
            Prepare(cnv);
            options();
            cnv.fOverwrite = true;
            r.status = cnv.RunToEnd();
            r.warning = cnv.fWarning;
            r.records = cnv.fNumOfRec;
        };
        if (aKind == 0) {
            TKVCnvTxtMDL cnv;
            run(cnv, [&] { KVOptCnvTxtMDL::SetDefaults(cnv.fOptions); });
            r.written = cnv.fIndexTXT;
        } else if (aKind == 1) {
            TKVCnvHpcMDL cnv;
            run(cnv, [&] { KVOptCnvHpcMDL::SetDefaults(cnv.fOptions); });
            r.written = cnv.fIndexTXT;
        } else {
            TKVXlsxWorkbook wb;
            wb.GetSheet(TKVCnvXlsMDL::DataSheetName());
            TKVCnvXlsMDL cnv;
            cnv.fExcel = &wb;
            run(cnv, [&] {
                KVOptCnvXlsMDL::SetDefaults(cnv.fOptions);
                cnv.fOptions.Path = out;
                cnv.fOptions.Header = false;
            });
            r.written = cnv.fEY - 3; // below the three heading rows
        }
        return r;
    }
};

TEST_F(CnvDamagedMDL, ASizeThatIsNoMultipleOfTheRecordIsNamedWithItsBytes) {
    const QByteArray good = ReadFile(DataPath());
    ASSERT_EQ(good.size() % kRecSize, 0);
    const int goodRecords = int(good.size() / kRecSize);
    // The same records in a layout two bytes shorter, as a recording of
    // another configuration leaves them under this device file.
    QByteArray shorter;
    for (int i = 0; i < goodRecords; ++i)
        shorter += good.mid(i * kRecSize, kRecSize - 2);
    struct Case {
        const char *what;
        QByteArray data;
        int tail; // bytes past the last whole record
    } const cases[] = {
        {"whole records", good, 0},
        {"records of another size", shorter, int(shorter.size() % kRecSize)},
        {"cut inside the last record", good.left(good.size() - 7), kRecSize - 7},
    };
    for (const Case &c : cases) {
        WriteData(c.data);
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + " / engine " + std::to_string(kind));
            const Result r = Run(kind);
            EXPECT_EQ(r.status, kCnvOK);
            EXPECT_EQ(r.records, int32_t(c.data.size() / kRecSize));
            EXPECT_GT(r.written, 0);
            if (c.tail == 0) {
                EXPECT_TRUE(r.warning.isEmpty()) << qPrintable(r.warning);
                continue;
            }
            EXPECT_TRUE(r.warning.contains(QString::number(c.tail) + " Bytes am Ende")) << qPrintable(r.warning);
            EXPECT_TRUE(r.warning.contains(QString::number(c.data.size()) + " Bytes")) << qPrintable(r.warning);
            EXPECT_TRUE(r.warning.contains(DataPath())) << qPrintable(r.warning);
        }
    }
    // The next run over whole records says nothing again; in English the
    // words are English.
    WriteData(good.left(good.size() - 1));
    CachedLanguage = kLangEnglish;
    EXPECT_TRUE(Run(0).warning.contains(QString::number(kRecSize - 1) + " bytes at the end not converted"));
    WriteData(good);
    EXPECT_TRUE(Run(0).warning.isEmpty());
}

TEST_F(CnvDamagedMDL, AProbeColumnOfWidthZeroIsEmpty) {
    struct Case {
        const char *what;
        int32_t prsMode;
    } const cases[] = {{"level over the sensor", 0}, {"datum, where one probe has no parameters", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKVCnvTxtMDL cnv;
        Prepare(cnv);
        KVOptCnvTxtMDL::SetDefaults(cnv.fOptions);
        TKVOptCnvTxtMDL &o = cnv.fOptions;
        o.Header = false;
        o.HeaderTop.clear();
        o.HeaderBtn.clear();
        o.FillChar = 0;
        o.SepChar = 59;
        o.PrsMode = c.prsMode;
        o.PrsLen = 0;
        o.TmpLen = 0;
        o.AILen = 0; // an analog input keeps its text at width 0
        cnv.fOverwrite = true;
        ASSERT_EQ(cnv.RunToEnd(), kCnvOK);
        // Columns: date, time; slot 0 level and temperature, slot 2 level
        // and conductivity; four analog inputs; two digital inputs.
        const QList<QByteArray> lines = ReadFile(cnv.fPathTXT).split('\n');
        ASSERT_GT(lines.size(), 2);
        const QList<QByteArray> f = lines[1].trimmed().split(';');
        ASSERT_EQ(f.size(), 2 + 4 + 4 + 2) << lines[1].toStdString();
        EXPECT_FALSE(f[1].isEmpty());
        for (int i : {2, 3, 4})
            EXPECT_TRUE(f[i].isEmpty()) << i << ": " << f[i].toStdString();
        EXPECT_FALSE(f[5].isEmpty()) << "conductivity keeps its width";
        for (int i = 6; i < 10; ++i)
            EXPECT_FALSE(f[i].isEmpty()) << i;
    }
}

} // namespace
