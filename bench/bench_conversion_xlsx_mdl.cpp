// The xlsx engine of logger recordings plus SaveToFile over 200,000 records
// of 20 analog inputs, against libxlsxwriter in constant-memory mode
// writing the same cells (three heading rows, date and time texts, 20
// numbers per row) at the same Deflate level. Each side runs in a child
// process of its own (time and own peak memory), alternately, cold and
// warm. Prints both times, their ratio (goal: at most 1.0) and the peak
// memory of each (goal: at most twice the reference's). Without
// libxlsxwriter only the engine runs.
#include "bench/BenchChild.h"
#include "bench/BenchRecordingMDL.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "conversion/KVCnvXlsMDL.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#ifdef LIMNORO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

constexpr int kRecords = 200000;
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
    while (e.Step()) {
    }
    if (e.fStatus == 0)
        wb.SaveToFile(e.fPathXLS);
}

#ifdef LIMNORO_HAVE_XLSXWRITER
// The same cells: the value of an input is its digits / 1000 V.
void RunReference() {
    Recording &r = TheRecording();
    QFile in(RecPathOfFileName(r.root, ToMDLFileName(r.devName)));
    in.open(QIODevice::ReadOnly);
    const QByteArray data = in.readAll();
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
        worksheet_write_string(ws, 0, lxw_col_t(c + 2), QStringLiteral("ANALOG-IN [%1]").arg(c + 1).toUtf8().constData(),
                               nullptr);
    for (int c = 0; c < kChannels; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c + 2), QStringLiteral("Kanal %1").arg(c + 1).toUtf8().constData(),
                               nullptr);
    for (int c = 0; c < kChannels; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c + 2), "[V]", nullptr);
    char date[16], time[16];
    for (int i = 0; i < kRecords; ++i) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(data.constData()) + qsizetype(i) * kRecSize;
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

using bench::InChild;
using bench::Measured;

Measured gEngine[2], gReference[2];

void BM_XlsEngineMDLvsLibXlsxWriter(benchmark::State &state) {
    TheRecording();
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            gEngine[round] = InChild(RunEngine);
#ifdef LIMNORO_HAVE_XLSXWRITER
            gReference[round] = InChild(RunReference);
#endif
        }
        state.SetIterationTime(gEngine[1].seconds);
    }
    state.counters["engine_peak_MiB"] = double(gEngine[1].peakKiB) / 1024.0;
    state.counters["reference_peak_MiB"] = double(gReference[1].peakKiB) / 1024.0;
}
BENCHMARK(BM_XlsEngineMDLvsLibXlsxWriter)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char *names[2] = {"cold", "warm"};
    for (int round = 0; round < 2; ++round) {
        if (gReference[round].seconds > 0)
            std::printf("%s: MDL xlsx engine + save %.3f s (peak %.1f MiB), libxlsxwriter constant memory %.3f s "
                        "(peak %.1f MiB): time ratio %.2f (goal <= 1.0), memory ratio %.2f (goal <= 2)\n",
                        names[round], gEngine[round].seconds, gEngine[round].peakKiB / 1024.0,
                        gReference[round].seconds, gReference[round].peakKiB / 1024.0,
                        gEngine[round].seconds / gReference[round].seconds,
                        double(gEngine[round].peakKiB) / double(gReference[round].peakKiB));
        else
            std::printf("%s: MDL xlsx engine + save %.3f s (peak %.1f MiB); no libxlsxwriter run to compare\n",
                        names[round], gEngine[round].seconds, gEngine[round].peakKiB / 1024.0);
    }
    return 0;
}
