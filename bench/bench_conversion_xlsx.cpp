// The xlsx workbook writer filling and saving 1,000,000 rows of a date text
// and eight numbers, against libxlsxwriter in constant-memory mode writing
// the same cells, and the same recording converted by the Excel engine
// through the spreadsheet object model.
//
// Deflate levels: libxlsxwriter always compresses at zlib's default, level
// 6, so the ratio compares our writer at level 6 too. Our writer's own level
// (1, TKVXlsxWorkbook::kDefaultCompressionLevel) and the Excel engine, which
// uses it, are printed beside it.
//
// Each side runs in a child process of its own (peak memory is its own),
// the sides alternate round by round in one run; the first round is the cold
// one. Goals: time at most 1.0 x and peak memory at most 2 x the reference;
// the Excel engine's peak memory at most 3 x the reference's.
// Without libxlsxwriter only our sides run.
//
//   bench_conversion_xlsx [--rounds=N]
#include "base/KVLocalization.h"
#include "bench/BenchChild.h"
#include "bench/BenchRecording.h"
#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "conversion/KVXlsxExcel.h"
#include "conversion/KVXlsxWriter.h"
#include "platform/KVZip.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#ifdef LIMNORO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

constexpr int kRows = 1000000;
constexpr int kChannels = 8;
constexpr int kReferenceLevel = 6; // zlib's default, the one libxlsxwriter uses

bench::ScratchDir *gDir = nullptr;

// The cells of a row: a date text in column 1, then eight values.
QString DateText(int row) {
    return QStringLiteral("%1.01.24 %2:%3:00")
        .arg(row % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(row / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(row % 60, 2, 10, QLatin1Char('0'));
}
double Value(int row, int channel) { return ((row * 7 + channel * 1310) % 1000) * 0.01; }

void RunOurs(int level, const QString &name) {
    // The rows stream to a temporary file in the scratch folder.
    qputenv("TMPDIR", QFile::encodeName(gDir->path()));
    TKVXlsxWorkbook wb;
    wb.CompressionLevel = level;
    TKVXlsxSheet *sheet = wb.GetSheet(QStringLiteral("Daten"));
    TKVXlsxCells &cells = sheet->Cells();
    for (int r = 0; r < kRows; ++r) {
        cells.SetItem(r + 1, 1, DateText(r));
        for (int c = 0; c < kChannels; ++c)
            cells.SetItem(r + 1, c + 2, Value(r, c));
    }
    wb.SaveToFile(gDir->filePath(name));
}

#ifdef LIMNORO_HAVE_XLSXWRITER
void RunReference() {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = gDir->path().toLocal8Bit();
    options.tmpdir = const_cast<char *>(tmp.constData());
    const QByteArray path = gDir->filePath("reference.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Daten");
    for (int r = 0; r < kRows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, DateText(r).toUtf8().constData(), nullptr);
        for (int c = 0; c < kChannels; ++c)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c + 1), Value(r, c), nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        ::_exit(1);
}
#endif

// What the batch dialog does around the Excel engine.
void RunExcelEngine(const bench::Recording &rec) {
    qputenv("TMPDIR", QFile::encodeName(gDir->path()));
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    auto app = CreateExcelApplication();
    app->SheetsInNewWorkbook = 2;
    auto book = app->AddWorkbook();
    book->Sheets(1).SetName(QStringLiteral("Info"));
    book->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
    TKVTarget target;
    TKVCnvXlsKDL e;
    KVOptCnvXlsKDL::SetDefaults(e.fOptions);
    e.fOptions.Path = gDir->path() + QLatin1Char('/');
    e.fOptions.Overwrite = true;
    e.fRootDTA = rec.root;
    e.fNameDEV = bench::kRecDevName;
    e.SetTarget(&target);
    e.fExcel = app.get();
    if (e.RunToEnd() != 0)
        ::_exit(1);
    book->SaveCopyAs(gDir->filePath("engine.xlsx"));
    book->Close();
    app->Quit();
}

// Cells and rows of a workbook's data sheet, to see that both sides wrote
// the same cells.
std::pair<qsizetype, qsizetype> CellsAndRows(const QString &path, const QString &entry) {
    try {
        const QByteArray x = kvplatform::TKVZipReader(path).Read(entry);
        return {x.count("<c "), x.count("<row ")};
    } catch (const std::exception &) {
        return {-1, -1};
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::ScratchDir dir;
    gDir = &dir;
    const int rounds = bench::Rounds(argc, argv);
    const bench::Recording rec = bench::MakeRecording(dir.path() + "/data/", kRows);
    std::printf("%d rows x (1 date text + %d numbers), %d rounds, sides alternating\n", kRows, kChannels, rounds);
    bench::PrintLoad();

    bench::Side ours{"xlsx writer, Deflate level 6", [] { RunOurs(kReferenceLevel, "ours6.xlsx"); }, {}};
    bench::Side ownLevel{"xlsx writer, Deflate level 1 (own)",
                         [] { RunOurs(TKVXlsxWorkbook::kDefaultCompressionLevel, "ours1.xlsx"); },
                         {}};
    bench::Side engine{"Excel engine, Deflate level 1 (own)", [&rec] { RunExcelEngine(rec); }, {}};
    std::vector<bench::Side *> sides{&ours};
#ifdef LIMNORO_HAVE_XLSXWRITER
    bench::Side reference{"libxlsxwriter constant memory, lvl 6", RunReference, {}};
    sides.push_back(&reference);
#endif
    sides.push_back(&ownLevel);
    sides.push_back(&engine);
    bench::Alternate(sides, rounds);

    std::printf("\n");
    for (const bench::Side *s : sides)
        bench::PrintSide(*s);
    const auto [oursCells, oursRows] = CellsAndRows(dir.filePath("ours6.xlsx"), "xl/worksheets/sheet1.xml");
    std::printf("file sizes: level 6 %.1f MiB, level 1 %.1f MiB",
                QFileInfo(dir.filePath("ours6.xlsx")).size() / 1048576.0,
                QFileInfo(dir.filePath("ours1.xlsx")).size() / 1048576.0);
#ifdef LIMNORO_HAVE_XLSXWRITER
    std::printf(", reference %.1f MiB\n", QFileInfo(dir.filePath("reference.xlsx")).size() / 1048576.0);
    const auto [refCells, refRows] = CellsAndRows(dir.filePath("reference.xlsx"), "xl/worksheets/sheet1.xml");
    std::printf("cells / rows written: ours %lld / %lld, reference %lld / %lld: %s\n", (long long)oursCells,
                (long long)oursRows, (long long)refCells, (long long)refRows,
                oursCells == refCells && oursRows == refRows ? "same" : "DIFFERENT");
    if (oursCells != refCells || oursRows != refRows || oursCells <= 0)
        bench::Failed("the workbooks hold different cells");
    bench::PrintGoal("time, level 6 / reference", bench::RoundRatios(ours, reference), 1.0);
    if (const auto r = bench::RoundRatios(ours, reference); !r.empty())
        std::printf("%-44s %6.3f  (round 1, for information)\n", "  cold round", r.front());
    bench::PrintGoal("peak memory, level 6 / reference", bench::RoundPeakRatios(ours, reference), 2.0);
    bench::PrintGoal("peak memory, Excel engine / reference", bench::RoundPeakRatios(engine, reference), 3.0);
    std::printf("(for information) time, level 1 vs reference (warm): %.2f\n", ownLevel.Warm() / reference.Warm());
#else
    std::printf("\ncells / rows written: %lld / %lld; no libxlsxwriter to compare\n", (long long)oursCells,
                (long long)oursRows);
    bench::Failed("built without libxlsxwriter (libxlsxwriter-dev): no reference, no ratio");
#endif
    bench::PrintLoad();
    return bench::Finish();
}
