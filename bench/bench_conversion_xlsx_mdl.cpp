// The xlsx engine of logger recordings plus SaveToFile over 1,000,000
// records of 20 analog inputs, against libxlsxwriter in constant-memory mode
// writing the same cells (three heading rows, date and time texts, 20
// numbers per row) at the same Deflate level, reading the data file block
// by block as the engine does. Each side runs in a child process of its own
// (time and own peak memory); the sides alternate round by round, the first
// round cold (both inputs dropped from the page cache before each side).
// Prints both sides' figures, the time ratio of each round (min / median /
// max; goal: at most 1.0) and the peak memory of each (goal: at most twice
// the reference's). Without libxlsxwriter only the engine runs.
//
//   bench_conversion_xlsx_mdl [--rounds=N]   (default 5)
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "bench/BenchChild.h"
#include "bench/BenchRecordingMDL.h"
#include "conversion/KVCnvXlsMDL.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#ifdef LIMNORO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 20;
constexpr int kRecSize = 4 + 2 * kChannels;
// libxlsxwriter's Deflate level (zlib's default).
constexpr int kDeflateLevel = 6;

struct Recording {
    QTemporaryDir dir;
    QString root, out, devName;
};

Recording &TheRecording() {
    static Recording r;
    static bool made = false;
    if (made)
        return r;
    made = true;
    r.root = r.dir.path() + "/data/";
    r.out = r.dir.path() + "/out/";
    QDir().mkpath(r.out);
    r.devName = bench::WriteLoggerRecording(r.root, kChannels, kRecords, 10000, 1, true);
    return r;
}

void RunEngine() {
    Recording &r = TheRecording();
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTarget_MDLV2 target;
    TKVXlsxWorkbook wb;
    wb.CompressionLevel = kDeflateLevel;
    wb.GetSheet(TKVCnvXlsMDL::DataSheetName());
    TKVCnvXlsMDL e;
    KVOptCnvXlsMDL::SetDefaults(e.fOptions);
    e.fOptions.Header = false;
    e.fOptions.Path = r.out;
    e.fOverwrite = true;
    e.fRootDTA = r.root;
    e.fNameDEV = r.devName;
    e.fExcel = &wb;
    e.SetTarget(&target);
    e.Start();
    while (e.Step()) {}
    if (e.fStatus == 0)
        wb.SaveToFile(e.fPathXLS);
}

#ifdef LIMNORO_HAVE_XLSXWRITER
// The same cells: the value of an input is its digits / 1000 V.
void RunReference() {
    Recording &r = TheRecording();
    QFile in(RecPathOfFileName(r.root, ToMDLFileName(r.devName)));
    in.open(QIODevice::ReadOnly);
    constexpr int kBlockRecords = 4096;
    QByteArray data;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = r.dir.path().toLocal8Bit();
    options.tmpdir = const_cast<char *>(tmp.constData());
    const QByteArray path = (r.out + "reference.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Daten");
    worksheet_write_string(ws, 0, 0, "Datum", nullptr);
    worksheet_write_string(ws, 0, 1, "Uhrzeit", nullptr);
    for (int c = 0; c < kChannels; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c + 2),
                               QStringLiteral("ANALOG-IN [%1]").arg(c + 1).toUtf8().constData(), nullptr);
    for (int c = 0; c < kChannels; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c + 2), QStringLiteral("Kanal %1").arg(c + 1).toUtf8().constData(),
                               nullptr);
    for (int c = 0; c < kChannels; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c + 2), "[V]", nullptr);
    char date[16], time[16];
    for (int i = 0; i < kRecords; ++i) {
        if (i % kBlockRecords == 0)
            data = in.read(qint64(kBlockRecords) * kRecSize);
        const uint8_t *p =
            reinterpret_cast<const uint8_t *>(data.constData()) + qsizetype(i % kBlockRecords) * kRecSize;
        uint32_t t;
        std::memcpy(&t, p, 4);
        const kvplatform::TDecodedDateTime d = kvplatform::DecodeDateTime(DevTimeToDateTime(t));
        std::snprintf(date, sizeof date, "%02d.%02d.%02d", d.Day, d.Month, d.Year % 100);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", d.Hour, d.Minute, d.Second);
        const lxw_row_t row = lxw_row_t(i + 3);
        worksheet_write_string(ws, row, 0, date, nullptr);
        worksheet_write_string(ws, row, 1, time, nullptr);
        for (int c = 0; c < kChannels; ++c) {
            uint16_t raw;
            std::memcpy(&raw, p + 4 + 2 * c, 2);
            worksheet_write_number(ws, row, lxw_col_t(c + 2), raw / 1000.0, nullptr);
        }
    }
    workbook_close(wb);
}
#endif

} // namespace

int main(int argc, char **argv) {
    const int rounds = bench::Rounds(argc, argv, 5);
    Recording &r = TheRecording();
    std::printf("logger xlsx of %d records x %d inputs, %d rounds, sides alternating (round 1 cold)\n", kRecords,
                kChannels, rounds);
    bench::PrintLoad();
    bench::Side engine{"MDL xlsx engine + save", RunEngine, {}, {}};
#ifdef LIMNORO_HAVE_XLSXWRITER
    bench::Side reference{"libxlsxwriter, constant memory", RunReference, {}, {}};
    std::vector<bench::Side *> sides{&engine, &reference};
#else
    std::vector<bench::Side *> sides{&engine};
#endif
    const QString data = RecPathOfFileName(r.root, ToMDLFileName(r.devName));
    const QString dev = DevPathOfFileName(r.root, r.devName);
    bench::Alternate(sides, rounds, [&](int round) {
        if (round == 0)
            for (const QString &f : {data, dev})
                bench::DropFromCache(f);
    });
    std::printf("\n");
    for (const bench::Side *s : sides)
        bench::PrintSide(*s);
#ifdef LIMNORO_HAVE_XLSXWRITER
    bench::PrintGoal("time, engine / libxlsxwriter", bench::RoundRatios(engine, reference), 1.0);
    bench::PrintGoal("peak memory, engine / libxlsxwriter", bench::RoundPeakRatios(engine, reference), 2.0);
#else
    std::printf("no libxlsxwriter on this machine: the engine's figures alone\n");
    bench::Failed("built without libxlsxwriter (libxlsxwriter-dev): no reference, no ratio");
#endif
    bench::PrintLoad();
    return bench::Finish();
}
