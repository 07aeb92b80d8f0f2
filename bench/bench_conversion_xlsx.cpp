// The xlsx workbook writer filling and saving 1,000,000 rows of a date text
// and eight numbers, against libxlsxwriter in constant-memory mode writing
// the same cells. Each side runs in a child process of its own so that its
// peak memory is its own. Prints both times, their ratio (goal: at most 1.0)
// and the peak memory of each. Without libxlsxwriter only our writer runs.
#include "bench/BenchChild.h"
#include "conversion/KVXlsxWriter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef LIMNORO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

constexpr int kRows = 1000000;
constexpr int kChannels = 8;

QTemporaryDir &Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The cells of a row: a date text in column 1, then eight values.
QString DateText(int row) {
    return QStringLiteral("%1.01.24 %2:%3:00")
        .arg(row % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(row / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(row % 60, 2, 10, QLatin1Char('0'));
}
double Value(int row, int channel) { return ((row * 7 + channel * 1310) % 1000) * 0.01; }

void RunOurs() {
    TKVXlsxWorkbook wb;
    TKVXlsxSheet *sheet = wb.GetSheet(QStringLiteral("Daten"));
    TKVXlsxCells &cells = sheet->Cells();
    for (int r = 0; r < kRows; ++r) {
        cells.SetItem(r + 1, 1, DateText(r));
        for (int c = 0; c < kChannels; ++c)
            cells.SetItem(r + 1, c + 2, Value(r, c));
    }
    wb.SaveToFile(Dir().filePath("ours.xlsx"));
}

#ifdef LIMNORO_HAVE_XLSXWRITER
void RunReference() {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = Dir().path().toLocal8Bit();
    options.tmpdir = const_cast<char *>(tmp.constData());
    const QByteArray path = Dir().filePath("reference.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Daten");
    for (int r = 0; r < kRows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, DateText(r).toUtf8().constData(), nullptr);
        for (int c = 0; c < kChannels; ++c)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c + 1), Value(r, c), nullptr);
    }
    workbook_close(wb);
}
#endif

using bench::InChild;
using bench::Measured;

Measured gOurs, gReference;

void BM_XlsxWriter(benchmark::State &state) {
    for (auto _ : state) {
        gOurs = InChild(RunOurs);
        state.SetIterationTime(gOurs.seconds);
    }
    state.counters["peak_MiB"] = double(gOurs.peakKiB) / 1024.0;
}
BENCHMARK(BM_XlsxWriter)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef LIMNORO_HAVE_XLSXWRITER
void BM_LibXlsxWriterConstantMemory(benchmark::State &state) {
    for (auto _ : state) {
        gReference = InChild(RunReference);
        state.SetIterationTime(gReference.seconds);
    }
    state.counters["peak_MiB"] = double(gReference.peakKiB) / 1024.0;
}
BENCHMARK(BM_LibXlsxWriterConstantMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gOurs.seconds > 0 && gReference.seconds > 0)
        std::printf("xlsx writer %.3f s (peak %.1f MiB), libxlsxwriter constant memory %.3f s (peak %.1f MiB): "
                    "ratio %.2f (goal <= 1.0)\n",
                    gOurs.seconds, gOurs.peakKiB / 1024.0, gReference.seconds, gReference.peakKiB / 1024.0,
                    gOurs.seconds / gReference.seconds);
    else if (gOurs.seconds > 0)
        std::printf("xlsx writer %.3f s (peak %.1f MiB); no libxlsxwriter run to compare\n", gOurs.seconds,
                    gOurs.peakKiB / 1024.0);
    return 0;
}
