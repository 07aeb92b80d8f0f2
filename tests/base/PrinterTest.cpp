// Printer coordinate system: the arithmetic on its own, and real pages
// printed to PDF at two resolutions and rendered back with pdftoppm.

#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Checks how the print component places a page, opens and closes jobs and picks its output. Layout
// arithmetic is tested by giving made-up device data straight to ComputeLayout, while the other
// tests run BeginDoc and EndDoc on files in a temporary home, and one turns the resulting PDFs
// back into images and measures their dark pixels. The chosen printer, the print run and the
// interface language are shared by all components, so the tests that depend on them set them
// first. Scaling is set before the margins, because a later change of scaling converts the margins
// already there.
TKVPrintDeviceCaps a4(int dpi, int w, int h) {
    TKVPrintDeviceCaps c;
    c.LogPixelsX = c.LogPixelsY = dpi;
    c.PhysicalWidth = c.HorzRes = w;
    c.PhysicalHeight = c.VertRes = h;
    return c;
}

TEST(Printer, LayoutOfA4WithHalfInchMargins) {
    struct Case {
        int dpi, w, h;
        int printWidth, printHeight;
    } const cases[] = {
        {600, 4960, 7016, 1845, 2715}, // (4960 - 300 - 300 - 1) * 254 div 600
        {300, 2480, 3508, 1844, 2715},
        {1200, 9921, 14031, 1845, 2715},
        {2400, 19843, 28063, 1845, 2715},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dpi);
        // 127 units of 0.1 mm are 12.7 mm, which is dpi / 2 dots. The size is cut to whole units,
        // not rounded: at 300 dpi the width is (2480 - 150 - 150 - 1) * 254 / 300 = 1844.9, giving
        // 1844, so the 300 dpi row is one unit narrower than the others.
        const TKVPrintLayout l = TKVPrint::ComputeLayout(a4(c.dpi, c.w, c.h), pscMetric10, 127, 127, 127, 127);
        EXPECT_EQ(l.PrintWidth, c.printWidth);
        EXPECT_EQ(l.PrintHeight, c.printHeight);
        // Exact scale at every resolution: one unit is 0.1 mm on paper.
        EXPECT_DOUBLE_EQ(l.ScaleX, c.dpi / 254.0);
        EXPECT_DOUBLE_EQ(l.ScaleY, c.dpi / 254.0);
        // The origin is in device dots, so dividing by the dpi gives inches: 300 / 600 * 25.4 =
        // 12.7 mm.
        EXPECT_DOUBLE_EQ(l.OriginX / c.dpi * 25.4, 12.7);
    }
    // Here a unit is 0.01 mm, so 1270 is the same half inch and an inch holds 2540 units. The
    // scale falls below one dot per unit.
    const TKVPrintLayout mil = TKVPrint::ComputeLayout(a4(72, 595, 842), pscMetric100, 1270, 1270, 1270, 1270);
    EXPECT_DOUBLE_EQ(mil.ScaleX, 72.0 / 2540.0);
    const TKVPrintLayout dot = TKVPrint::ComputeLayout(a4(600, 4960, 7016), pscDot, 300, 300, 300, 300);
    // With dots as units nothing is converted: two margins of 300 and the one extra dot leave 4359
    // of 4960.
    EXPECT_EQ(dot.PrintWidth, 4960 - 601);
    EXPECT_EQ(dot.PrintHeight, 7016 - 601);
    EXPECT_DOUBLE_EQ(dot.ScaleX, 1.0);
}

TEST(Printer, DeviceCapsBeforeTheDocumentAreThoseOfTheNextJob) {
    limnoro::test::IsolatedHome home;
    TKVPrint p;
    p.SetScaling(pscMetric10);
    p.SetMarginLeft(127);
    p.SetMarginTop(127);
    p.SetMarginRight(127);
    p.SetMarginBottom(127);
    p.SetOutputFileName(home.path("next.pdf"));
    // Works out the printable height from the caps as they stand at the moment of the call, so it
    // can be asked before any document is open.
    auto height = [&] {
        return TKVPrint::ComputeLayout(p.DeviceCaps(), p.Scaling(), p.MarginLeft(), p.MarginTop(), p.MarginRight(),
                                       p.MarginBottom())
            .PrintHeight;
    };
    p.SetOrientation(poPortrait);
    const int portrait = height();
    p.SetOrientation(poLandscape);
    const int landscape = height();
    // Turning the page must already show in the caps while the component is closed. Otherwise a
    // page laid out beforehand would not fit the job that follows.
    EXPECT_GT(portrait, landscape);
    ASSERT_TRUE(p.BeginDoc());
    // Two units are 0.2 mm, the leeway between the height predicted and the one the open job
    // reports.
    EXPECT_NEAR(p.PrintHeight(), landscape, 2);
    p.EndDoc();
}

TEST(Printer, ScalingConvertsMarginsOnlyWhileClosed) {
    TKVPrint p;
    p.SetMarginLeft(300);
    p.SetMarginTop(300);
    p.SetScaling(pscMetric10);
    // 300 dots are one inch, which reads 254, then 2540, then 1000 as the unit goes from 0.1 mm to
    // 0.01 mm to a thousandth of an inch. The margin keeps its length on paper.
    EXPECT_EQ(p.MarginLeft(), 254); // 300 dots at the default 300 dpi
    EXPECT_EQ(p.MarginTop(), 254);
    p.SetScaling(pscMetric100);
    EXPECT_EQ(p.MarginLeft(), 2540);
    p.SetScaling(pscMil);
    EXPECT_EQ(p.MarginLeft(), 1000);

    limnoro::test::IsolatedHome home;
    p.SetOutputFileName(home.path("open.pdf"));
    ASSERT_TRUE(p.BeginDoc());
    // Ignored while a document is open, so the coordinates of a page being drawn keep their
    // meaning.
    p.SetScaling(pscDot);
    EXPECT_EQ(p.Scaling(), pscMil);
    EXPECT_EQ(p.PageNumber(), 1);
    p.NewPage();
    EXPECT_EQ(p.PageNumber(), 2);
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    p.NewPage(); // ignored outside a document
    EXPECT_EQ(p.PageNumber(), 0);
}

TEST(Printer, FontSizeDropsTheSignAndIsRestoredAtEnd) {
    TKVPrint p;
    p.SetFontSize(-10);
    EXPECT_EQ(p.Font().pointSize(), 10);
    QFont f("DejaVu Sans Mono");
    f.setPointSize(14);
    f.setBold(true);
    limnoro::test::IsolatedHome home;
    p.SetScaling(pscMetric10);
    p.SetOutputFileName(home.path("font.pdf"));
    ASSERT_TRUE(p.BeginDoc());
    // Chosen inside the document, this font lasts only until EndDoc, after which the font set
    // before BeginDoc is back.
    p.SelectFont(f);
    EXPECT_EQ(p.Font().pointSize(), 14);
    EXPECT_TRUE(p.Font().bold());
    // On the canvas the size is in units of 0.1 mm: 14 pt = 4.94 mm.
    const QFont onCanvas = p.Canvas()->font();
    // Points times dpi / 72 give the height in canvas units, here 14 * 254 / 72 = 49.39. At 300
    // dpi the canvas font is therefore about 11.85 pt, not 14, because the canvas scale enlarges
    // it again.
    EXPECT_NEAR(onCanvas.pointSizeF() * p.YResolution() / 72.0, 14 * 254 / 72.0, 0.01);
    p.EndDoc();
    EXPECT_EQ(p.Font().pointSize(), 10);
    EXPECT_FALSE(p.Font().bold());
}

QRect darkBox(const QImage &img, const QRect &area) {
    // The box starts inside out, so the first dark pixel sets all four sides, and r still being -1
    // at the end means that none was found.
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    // Clipped to the image, since pixel() must not be asked for points outside it.
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    // The corners are inclusive pixels. An empty result is a null rectangle, which callers test
    // with isNull().
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// Prints the test page at `dpi` and renders it back at 100 dpi.
QImage printAndRender(const limnoro::test::IsolatedHome &home, int dpi) {
    const QString pdf = home.path(QString("page%1.pdf").arg(dpi));
    TKVPrint p;
    p.SetScaling(pscMetric10);
    p.SetMarginLeft(127);
    p.SetMarginTop(127);
    p.SetMarginRight(127);
    p.SetMarginBottom(127);
    p.SetOutputFileName(pdf);
    p.SetResolution(dpi);
    p.SetTitle("page");
    QFont f("DejaVu Sans Mono");
    f.setPointSize(12);
    p.SetFont(f);
    EXPECT_TRUE(p.BeginDoc());
    EXPECT_EQ(p.XResolution(), dpi);
    QPainter *c = p.Canvas();
    c->setPen(QPen(Qt::black, 5));
    // The frame follows the edge of the printable area, so in the rendered image it shows where
    // the margins ended up.
    c->drawRect(0, 0, p.PrintWidth(), p.PrintHeight());
    c->fillRect(200, 300, 100, 100, Qt::black); // 10 mm square at (20 mm, 30 mm)
    // The anchor is 50 mm and 150 mm from the printable corner, so 62.7 mm and 162.7 mm from the
    // paper's edge. The third argument turns the text by 90 degrees.
    p.DCTextOut(500, 1500, 90, 0, "Level [m]"); // a vertical axis label
    p.DCTextOut(800, 1500, 0, 0, "Level [m]");  // the same, horizontal
    p.EndDoc();
    EXPECT_GT(QFile(pdf).size(), 0);
    const QString png = home.path(QString("page%1").arg(dpi));
    // With -singlefile the tool adds just ".png" to the given name, without a page number. If it
    // writes nothing, the image loaded below is null, which the caller checks.
    QProcess::execute("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, png});
    return QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
}

TEST(Printer, PageLooksTheSameAt300And1200Dpi) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm not installed";
    limnoro::test::IsolatedHome home;
    const QImage low = printAndRender(home, 300);
    const QImage high = printAndRender(home, 1200);
    ASSERT_FALSE(low.isNull());
    ASSERT_EQ(low.size(), high.size());
    // About 3.94 pixels per millimetre, so the 12.7 mm margin is 50 pixels wide.
    const double pxPerMm = 100 / 25.4;
    for (const QImage *img : {&low, &high}) {
        const QRect frame = darkBox(*img, img->rect());
        EXPECT_NEAR(frame.left(), 12.7 * pxPerMm, 1.5);
        EXPECT_NEAR(frame.top(), 12.7 * pxPerMm, 1.5);
        // The right edge also depends on PrintWidth, which is cut to whole units, so it gets more
        // leeway than the left.
        EXPECT_NEAR(img->width() - 1 - frame.right(), 12.7 * pxPerMm, 2.5);
        // The search area holds the square, which spans 32.7 to 42.7 mm across and 42.7 to 52.7 mm
        // down, but stays clear of the frame and both labels.
        const QRect square = darkBox(
            *img, QRect(QPoint(int(25 * pxPerMm), int(35 * pxPerMm)), QPoint(int(55 * pxPerMm), int(60 * pxPerMm))));
        EXPECT_NEAR(square.left(), 32.7 * pxPerMm, 1.5);
        EXPECT_NEAR(square.top(), 42.7 * pxPerMm, 1.5);
        EXPECT_NEAR(square.width(), 10 * pxPerMm, 1.5);
        // The turned label stands upright, ending at its anchor point.
        const QRect label = darkBox(
            *img, QRect(QPoint(int(60 * pxPerMm), int(120 * pxPerMm)), QPoint(int(75 * pxPerMm), int(165 * pxPerMm))));
        ASSERT_FALSE(label.isNull());
        EXPECT_GT(label.height(), 3 * label.width());
        // The anchor lies at 162.7 * 3.94 = 640.6 pixels, and the turned text runs upwards from
        // it.
        EXPECT_LE(label.bottom(), 162.7 * pxPerMm + 1);
        EXPECT_GE(label.bottom(), 162.7 * pxPerMm - 6); // the first glyph's side bearing
        EXPECT_NEAR(label.left(), 62.7 * pxPerMm, 3);
        const QRect flat = darkBox(
            *img, QRect(QPoint(int(90 * pxPerMm), int(160 * pxPerMm)), QPoint(int(150 * pxPerMm), int(175 * pxPerMm))));
        ASSERT_FALSE(flat.isNull());
        // Turning must only swap width and height; a stretched font or unequal scales would break
        // this.
        EXPECT_NEAR(flat.width(), label.height(), 2);
        EXPECT_NEAR(flat.height(), label.width(), 2);
    }
    // Whole page: the two resolutions differ by no more than anti-aliasing.
    int differing = 0;
    // Counts the pixels that are dark in one image and light in the other; shades on the same side
    // of 128 count as equal.
    for (int y = 0; y < low.height(); ++y)
        for (int x = 0; x < low.width(); ++x)
            differing += (qGray(low.pixel(x, y)) < 128) != (qGray(high.pixel(x, y)) < 128);
    EXPECT_LT(differing, 400);
}

} // namespace

// The printer the set-up chose reaches every print component at its next
// job; a printer or file set on a component afterwards wins for it; the
// jobs of one run to the chosen file do not overwrite each other.
TEST(Printer, TheChosenFileReachesEveryComponentAndNumbersTheJobsOfARun) {
    limnoro::test::IsolatedHome home;
    auto job = [](TKVPrint &p) {
        if (!p.BeginDoc())
            return false;
        p.Canvas()->drawLine(0, 0, 10, 10);
        p.EndDoc();
        return true;
    };
    TKVPrint early; // made before the choice
    TKVPrinterChoice c;
    c.OutputFile = home.path("Druck.pdf");
    TKVPrint::SetChosenPrinter(c);
    TKVPrint::BeginPrintRun();
    TKVPrint late;
    // Both components draw on one job count for the run, so the order early, late, early gives the
    // plain name, then -2, then -3.
    ASSERT_TRUE(job(early));
    ASSERT_TRUE(job(late));
    ASSERT_TRUE(job(early));
    EXPECT_EQ(early.StartError(), QString());
    for (const char *f : {"Druck.pdf", "Druck-2.pdf", "Druck-3.pdf"})
        EXPECT_TRUE(QFile(home.path(f)).size() > 0) << f;
    // A new run starts with the chosen name again.
    QFile::remove(home.path("Druck.pdf"));
    TKVPrint::BeginPrintRun();
    ASSERT_TRUE(job(late));
    EXPECT_TRUE(QFile::exists(home.path("Druck.pdf")));
    EXPECT_FALSE(QFile::exists(home.path("Druck-4.pdf")));
    // A file set on the component wins until the next choice.
    late.SetOutputFileName(home.path("eigen.pdf"));
    ASSERT_TRUE(job(late));
    EXPECT_TRUE(QFile::exists(home.path("eigen.pdf")));
    c.OutputFile = home.path("neu.pdf");
    TKVPrint::SetChosenPrinter(c);
    // No new run was begun here, yet the file gets its plain name: a new choice replaces the
    // component's own file and is not numbered after the earlier jobs.
    ASSERT_TRUE(job(late));
    EXPECT_TRUE(QFile::exists(home.path("neu.pdf")));

    struct Case {
        const char *file;
        int job;
        const char *is;
    } const names[] = {
        {"/a/b.pdf", 1, "/a/b.pdf"}, {"/a/b.pdf", 2, "/a/b-2.pdf"}, {"/a.d/b.c.pdf", 3, "/a.d/b.c-3.pdf"},
        {"/a.d/b", 2, "/a.d/b-2"},   {"b.pdf", 12, "b-12.pdf"},     {"/a/.pdf", 2, "/a/.pdf-2"}};
    // The number goes before the last dot of the file name. Dots in folder names do not count, and
    // neither does a dot that begins the name, so "/a/.pdf" becomes "/a/.pdf-2".
    for (const Case &n : names)
        EXPECT_EQ(TKVPrint::NumberedJobFile(n.file, n.job), n.is) << n.file;
}

TEST(Printer, AJobThatCannotStartSaysWhyInEitherLanguage) {
    limnoro::test::IsolatedHome home;
    const int saved = CachedLanguage;
    const QString missing = home.path("fehlt/a.pdf");
    struct Case {
        int lang;
        const char *says;
    } const cases[] = {
        {kLangGerman, "Der Druck in die Datei %1 konnte nicht gestartet werden.\r\nDer Ordner existiert nicht."},
        {kLangEnglish, "Printing to the file %1 could not be started.\r\nThe folder does not exist."},
    };
    TKVPrint p;
    for (const Case &c : cases) {
        // The language is switched before the failing start, since the message is put together in
        // the language current at that moment.
        CachedLanguage = c.lang;
        p.SetOutputFileName(missing);
        const int before = p.FailedStarts();
        EXPECT_FALSE(p.BeginDoc());
        EXPECT_FALSE(p.Printing());
        // Failed starts add up over the component's life, so the test compares with the count
        // taken just before.
        EXPECT_EQ(p.FailedStarts(), before + 1);
        EXPECT_EQ(p.StartError(), QString::fromUtf8(c.says).arg(missing));
    }
    p.SetOutputFileName(home.path("da.pdf"));
    EXPECT_TRUE(p.BeginDoc());
    // A successful start clears the message left by the failed one.
    EXPECT_TRUE(p.StartError().isEmpty());
    p.EndDoc();
    // A run reports its first failed start only.
    TKVPrint::BeginPrintRun();
    // The first call in a run takes the report and gets true, later ones get false, and
    // BeginPrintRun makes it available again.
    EXPECT_TRUE(TKVPrint::TakeStartFailureReport());
    EXPECT_FALSE(TKVPrint::TakeStartFailureReport());
    TKVPrint::BeginPrintRun();
    EXPECT_TRUE(TKVPrint::TakeStartFailureReport());
    CachedLanguage = saved;
}

// A job that cannot start names the printer it was meant for and leaves the
// component free for the next choice; a job whose file is not written whole
// says so instead of passing for printed.
TEST(Printer, AFailedJobSaysWhyAndTheNextChoiceStillPrints) {
    limnoro::test::IsolatedHome home;
    const int saved = CachedLanguage;
    CachedLanguage = kLangEnglish;
    // Hands on the result of EndDoc as well, because a job can start properly and still fail when
    // its file is finished.
    auto job = [](TKVPrint &p) {
        if (!p.BeginDoc())
            return false;
        p.Canvas()->drawLine(0, 0, 10, 10);
        return p.EndDoc();
    };
    const QString toFile = "\r\n\"Change printer\" can print to a PDF file instead.";
    struct Case {
        QString printer;
        QString says;
    };
    std::vector<Case> cases = {
        {"Nirgendwo-43",
         "Printing on the printer Nirgendwo-43 could not be started.\r\nThe printer is not set up." + toFile}};
    // An empty printer name only fails on a machine without printers, so this case is added only
    // there.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        cases.push_back({QString(), "Printing could not be started: no printer set up." + toFile});
    TKVPrint p;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.says));
        TKVPrinterChoice printer;
        printer.PrinterName = c.printer;
        TKVPrint::SetChosenPrinter(printer);
        TKVPrint::BeginPrintRun();
        const int failed = p.FailedJobs();
        EXPECT_FALSE(job(p));
        EXPECT_FALSE(p.Printing());
        EXPECT_EQ(p.StartError(), c.says);
        // JobError gives the start error when the job never began and the end error when it broke
        // off later.
        EXPECT_EQ(p.JobError(), c.says);
        EXPECT_EQ(p.FailedJobs(), failed + 1);
        // The next choice, a file, prints on the same component.
        TKVPrinterChoice file;
        file.OutputFile = home.path(QString("nachher%1.pdf").arg(++n));
        TKVPrint::SetChosenPrinter(file);
        TKVPrint::BeginPrintRun();
        ASSERT_TRUE(job(p)) << qPrintable(p.JobError());
        QFile out(file.OutputFile);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_TRUE(out.readAll().startsWith("%PDF"));
        // Only the file of the present run is listed, as BeginPrintRun starts the list afresh.
        EXPECT_EQ(TKVPrint::RunFiles(), QStringList{file.OutputFile});
    }
    // A device that takes nothing: the start succeeds, the end says so.
    p.SetOutputFileName("/dev/full");
    // On Linux this device can be opened, but every write to it fails as if the disk were full.
    // The fault thus shows only when the file is finished, not in BeginDoc.
    const int failed = p.FailedJobs();
    EXPECT_FALSE(job(p));
    EXPECT_EQ(p.FailedJobs(), failed + 1);
    EXPECT_EQ(p.EndError(), "Printing to the file /dev/full could not be finished.\r\n"
                            "The file was not written completely (is the disk full?).");
    EXPECT_EQ(p.JobError(), p.EndError());
    CachedLanguage = kLangGerman;
    EXPECT_FALSE(job(p));
    EXPECT_TRUE(p.EndError().startsWith("Der Druck in die Datei /dev/full konnte nicht abgeschlossen werden.\r\n"));
    p.SetOutputFileName(home.path("wieder.pdf"));
    EXPECT_TRUE(job(p)) << qPrintable(p.JobError());
    // The two failed jobs on the full device count; the good one after them does not.
    EXPECT_EQ(p.FailedJobs(), failed + 2);
    CachedLanguage = saved;
}
