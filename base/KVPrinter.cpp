/*
 * Runs print jobs through a QPrinter and a QPainter, to a printer or a PDF file, in dots or in
 * scaled logical units. One printer choice is shared by the program and counted by a generation
 * number; an object adopts a newer choice when it reads the device data outside a job. BeginDoc
 * reads that data, opens the painter and sets the transform, and EndDoc or Abort closes the job
 * and brings the font back. A job that fails to start or finish leaves an error text and gets the
 * object a fresh QPrinter with the same settings. BeginPrintRun comes before the first job of a
 * run, because it restarts the file numbering.
 */
#include "base/KVPrinter.h"

#include "base/KVLocalization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kDefaultResolutionDpi = 300; // until the printer is first asked
// Logical units in one inch: at 25.4 mm to the inch, 254 makes a unit a tenth of a millimetre and
// 2540 a hundredth. The 1 for dots scales nothing, since dot scaling skips the conversions.
constexpr int kUnitsDot = 1;
constexpr int kUnitsMil = 1000;
constexpr int kUnitsMetric10 = 254;
constexpr int kUnitsMetric100 = 2540;
// A whole PDF file ends with its trailer and "%%EOF" within this many bytes.
constexpr qint64 kPdfTrailerBytes = 64;

// The program's printer choice and the run that uses it. Everything runs on
// the main thread.
struct TChoiceState {
    TKVPrinterChoice Choice;
    quint64 Generation = 0; // 0: nothing chosen yet
    int RunJobs = 0;        // jobs of this run written to the chosen file
    QStringList RunFiles;   // files the jobs of this run wrote
    bool RunFailureReported = false;
};

TChoiceState &ChoiceState() {
    static TChoiceState s;
    return s;
}
} // namespace

// Counts as a new choice even when the values are equal, so every object takes it again. The
// numbering restarts, but a failure already reported in this run stays reported until
// BeginPrintRun.
void TKVPrint::SetChosenPrinter(const TKVPrinterChoice &aChoice) {
    TChoiceState &s = ChoiceState();
    s.Choice = aChoice;
    ++s.Generation;
    s.RunJobs = 0;
    s.RunFiles.clear();
}

TKVPrinterChoice TKVPrint::ChosenPrinter() { return ChoiceState().Choice; }

// An output file name makes this a file choice even if the format is not PDF. The page size is
// flagged so that TakeChoice leaves the printer's own size alone when none is valid.
TKVPrinterChoice TKVPrint::ChoiceOf(const QPrinter &aPrinter) {
    TKVPrinterChoice c;
    if (aPrinter.outputFormat() == QPrinter::PdfFormat || !aPrinter.outputFileName().isEmpty())
        c.OutputFile = aPrinter.outputFileName();
    else
        c.PrinterName = aPrinter.printerName();
    c.PageSize = aPrinter.pageLayout().pageSize();
    c.HasPageSize = c.PageSize.isValid();
    return c;
}

// Without this call a second run with the same choice would go on counting: after two jobs its
// first file would be report-3.pdf instead of report.pdf.
void TKVPrint::BeginPrintRun() {
    TChoiceState &s = ChoiceState();
    s.RunJobs = 0;
    s.RunFiles.clear();
    s.RunFailureReported = false;
}

QStringList TKVPrint::RunFiles() { return ChoiceState().RunFiles; }

// Tests and sets in one step: the first caller in a run gets true and reports, later ones get
// false, so a run of many failing jobs shows one message.
bool TKVPrint::TakeStartFailureReport() {
    TChoiceState &s = ChoiceState();
    if (s.RunFailureReported)
        return false;
    s.RunFailureReported = true;
    return true;
}

// Job 2 of out/report.pdf becomes out/report-2.pdf, while job 1 keeps the plain name. The folder
// is split off first, so a dot in a folder name is not taken for an extension. Without a slash the
// index is -1 and the folder part is empty.
QString TKVPrint::NumberedJobFile(const QString &aFile, int aJob) {
    if (aJob <= 1 || aFile.isEmpty())
        return aFile;
    const qsizetype slash = aFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = aFile.left(slash + 1), name = aFile.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString number = QLatin1Char('-') + QString::number(aJob);
    // No dot, or only a leading one: the number goes to the end, so .profile becomes .profile-2.
    if (dot <= 0)
        return folder + name + number;
    return folder + name.left(dot) + number + name.mid(dot);
}

// Marks the current choice as seen, so an explicit setting is not replaced by it later. A choice
// made afterwards has a new generation and wins again. The file also stops taking job numbers.
void TKVPrint::ChoiceOverridden() {
    fChoiceSeen = ChoiceState().Generation;
    fFileFromChoice = false;
}

// Works once per generation and not inside an open job, whose painter is bound to the present
// output.
void TKVPrint::TakeChoice() {
    const TChoiceState &s = ChoiceState();
    if (PrintOpened || fChoiceSeen == s.Generation)
        return;
    fChoiceSeen = s.Generation;
    const TKVPrinterChoice &c = s.Choice;
    if (c.HasPageSize) {
        // The orientation belongs to the document, not to the choice, so it is read before the
        // page size changes and set again after.
        const QPageLayout::Orientation o = Printer()->pageLayout().orientation();
        Printer()->setPageSize(c.PageSize);
        Printer()->setPageOrientation(o);
    }
    if (c.ToFile()) {
        // The format is set explicitly, so a file name without the .pdf suffix is written as PDF
        // too.
        Printer()->setOutputFormat(QPrinter::PdfFormat);
        Printer()->setOutputFileName(c.OutputFile);
        fFileFromChoice = true;
        fToFile = true;
    } else {
        Printer()->setOutputFileName(QString());
        Printer()->setOutputFormat(QPrinter::NativeFormat);
        // Keeps the name that was asked for, since the QPrinter may end up with another one. An
        // empty name in the choice stands for the system's default printer.
        fPrinterWanted = c.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : c.PrinterName;
        Printer()->setPrinterName(*fPrinterWanted);
        fFileFromChoice = false;
        fToFile = false;
    }
    // Margins and offsets are counted from the edge of the sheet, so full page must hold after
    // each switch of output.
    Printer()->setFullPage(true);
}

QString TKVPrint::DescribeStartFailure() const {
    const QString file = Printer()->outputFileName();
    // Without the asked printer the system's printer quietly becomes a PDF
    // file without a name: the user asked for a printer, so name that.
    if (fToFile) {
        QString why;
        if (file.isEmpty())
            why = LangText(QStringLiteral("Es ist keine Datei angegeben."), QStringLiteral("No file is given."));
        else if (!QFileInfo(file).absoluteDir().exists())
            why = LangText(QStringLiteral("Der Ordner existiert nicht."), QStringLiteral("The folder does not exist."));
        else
            why = LangText(QStringLiteral("Die Datei kann nicht geschrieben werden."),
                           QStringLiteral("The file cannot be written."));
        return LangText(QStringLiteral("Der Druck in die Datei %1 konnte nicht gestartet werden."),
                        QStringLiteral("Printing to the file %1 could not be started."))
                   .arg(QDir::toNativeSeparators(file)) +
               QStringLiteral("\r\n") + why;
    }
    const QString name = PrinterWanted();
    const QString toFile = LangText(QStringLiteral("Unter \"Drucker ändern\" kann in eine PDF-Datei gedruckt werden."),
                                    QStringLiteral("\"Change printer\" can print to a PDF file instead."));
    if (name.isEmpty())
        return LangText(QStringLiteral("Der Druck konnte nicht gestartet werden: kein Drucker eingerichtet."),
                        QStringLiteral("Printing could not be started: no printer set up.")) +
               QStringLiteral("\r\n") + toFile;
    QString text = LangText(QStringLiteral("Der Druck auf dem Drucker %1 konnte nicht gestartet werden."),
                            QStringLiteral("Printing on the printer %1 could not be started."))
                       .arg(name);
    // The PDF hint is added when the printer is missing. A printer that is set up but fails to
    // start gets the plain sentence.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        text += QStringLiteral("\r\n") +
                LangText(QStringLiteral("Der Drucker ist nicht eingerichtet."),
                         QStringLiteral("The printer is not set up.")) +
                QStringLiteral("\r\n") + toFile;
    return text;
}

// The resolution needs a value from the start because FromDeviceX and FromDeviceY divide by it,
// possibly before ReadDeviceCaps has run.
TKVPrint::TKVPrint(QObject *owner) : QObject(owner) { caps_.LogPixelsX = caps_.LogPixelsY = kDefaultResolutionDpi; }

// The answer is cached even when it is empty, so a system without a default printer is not asked
// again on each call.
QString TKVPrint::PrinterWanted() const {
    // Asking the print system for its default printer takes longer than
    // the rest of a window's start: it is asked when a job needs it.
    if (!fPrinterWanted)
        fPrinterWanted = QPrinterInfo::defaultPrinterName();
    return *fPrinterWanted;
}

// Created on first use, even from const getters, so constructing the object does not touch the
// print system.
QPrinter *TKVPrint::Printer() const {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Paint on the whole sheet; the printer's unprintable border is
        // reported as the minimum margins.
        printer_->setFullPage(true);
    }
    return printer_.get();
}

// An open job is aborted, not finished. This must happen while the printer still exists, because
// an active painter may not outlive its paint device.
TKVPrint::~TKVPrint() {
    if (PrintOpened)
        Abort();
}

int TKVPrint::UnitsPerInch(TScaling s) {
    switch (s) {
    case pscDot: return kUnitsDot;
    case pscMil: return kUnitsMil;
    case pscMetric10: return kUnitsMetric10;
    case pscMetric100: return kUnitsMetric100;
    }
    return kUnitsDot;
}

// Outside dot scaling both resolutions must be non-zero, as they are divisors. Example: 2480 dots
// wide at 300 dpi, tenths of a millimetre, margins of 100 left and right. Each margin is 100 * 300
// / 254 = 118 dots, which leaves 2480 - 118 - 118 - 1 = 2243 dots or 1899 units. ScaleX is about
// 1.181 and OriginX about 118.11, the margin in dots without truncation.
TKVPrintLayout TKVPrint::ComputeLayout(const TKVPrintDeviceCaps &c, TScaling scaling, int mL, int mT, int mR, int mB) {
    TKVPrintLayout l;
    const qint64 k = UnitsPerInch(scaling);
    if (scaling == pscDot) {
        l.PrintWidth = c.PhysicalWidth - mL - mR - 1;
        l.PrintHeight = c.PhysicalHeight - mT - mB - 1;
        l.OriginX = c.PhysicalOffsetX;
        l.OriginY = c.PhysicalOffsetY;
        return l;
    }
    auto toDev = [k](qint64 v, qint64 dpi) { return v * dpi / k; };
    l.PrintWidth = int((c.PhysicalWidth - toDev(mL, c.LogPixelsX) - toDev(mR, c.LogPixelsX) - 1) * k / c.LogPixelsX);
    l.PrintHeight = int((c.PhysicalHeight - toDev(mT, c.LogPixelsY) - toDev(mB, c.LogPixelsY) - 1) * k / c.LogPixelsY);
    l.ScaleX = double(c.LogPixelsX) / double(k);
    l.ScaleY = double(c.LogPixelsY) / double(k);
    l.OriginX = mL * l.ScaleX;
    l.OriginY = mT * l.ScaleY;
    return l;
}

// The product is formed in 64 bits so large coordinates do not overflow. Division cuts off the
// fraction, so a round trip can lose a unit: at 300 dpi, 100 tenths of a millimetre give 118 dots,
// and 118 dots give 99.
int TKVPrint::ToDeviceX(int v) const { return fScaling == pscDot ? v : int(qint64(v) * caps_.LogPixelsX / k); }
int TKVPrint::ToDeviceY(int v) const { return fScaling == pscDot ? v : int(qint64(v) * caps_.LogPixelsY / k); }
int TKVPrint::FromDeviceX(int v) const { return fScaling == pscDot ? v : int(qint64(v) * k / caps_.LogPixelsX); }
int TKVPrint::FromDeviceY(int v) const { return fScaling == pscDot ? v : int(qint64(v) * k / caps_.LogPixelsY); }

// The margins keep their physical size across the change by way of device dots. Ignored during a
// job, whose transform was built from the old unit.
void TKVPrint::SetScaling(TScaling s) {
    if (PrintOpened)
        return;
    // All four must be converted before fScaling and k change, as the conversions read both. At
    // 300 dpi a left margin of 100 tenths of a millimetre becomes 118 dots and then 393 mil.
    const int l = ToDeviceX(fMarginLeft), r = ToDeviceX(fMarginRight);
    const int t = ToDeviceY(fMarginTop), b = ToDeviceY(fMarginBottom);
    fScaling = s;
    k = UnitsPerInch(s);
    fMarginLeft = FromDeviceX(l);
    fMarginRight = FromDeviceX(r);
    fMarginTop = FromDeviceY(t);
    fMarginBottom = FromDeviceY(b);
}

int TKVPrint::MinMarginLeft() const { return FromDeviceX(caps_.PhysicalOffsetX); }
int TKVPrint::MinMarginTop() const { return FromDeviceY(caps_.PhysicalOffsetY); }
// The right border is not stored but follows from the rest: a sheet of 2480 dots with 2380
// printable and 50 on the left leaves 50 on the right.
int TKVPrint::MinMarginRight() const {
    return FromDeviceX(caps_.PhysicalWidth - caps_.HorzRes - caps_.PhysicalOffsetX);
}
int TKVPrint::MinMarginBottom() const {
    return FromDeviceY(caps_.PhysicalHeight - caps_.VertRes - caps_.PhysicalOffsetY);
}

void TKVPrint::ReadDeviceCaps() {
    // A pending choice comes first, since it decides which printer and page size the values below
    // describe.
    TakeChoice();
    const int dpi = Printer()->resolution();
    caps_.LogPixelsX = caps_.LogPixelsY = dpi > 0 ? dpi : kDefaultResolutionDpi;
    const QRectF paper = Printer()->paperRect(QPrinter::DevicePixel);
    caps_.PhysicalWidth = int(std::lround(paper.width()));
    caps_.PhysicalHeight = int(std::lround(paper.height()));
    // The printer's unprintable border, in the page layout's unit.
    const QMarginsF minMm = Printer()->pageLayout().minimumMargins();
    const QPageLayout::Unit unit = Printer()->pageLayout().units();
    // Turns a border into dots: 12 points at 300 dpi are 12 / 72 * 300 = 50. The horizontal
    // resolution also serves top and bottom, because both were set to the same value above. It
    // must be set before this is called.
    auto toPx = [&](double v) {
        double inches = 0;
        switch (unit) {
        case QPageLayout::Millimeter: inches = v / 25.4; break;
        case QPageLayout::Point: inches = v / 72.0; break;
        case QPageLayout::Inch: inches = v; break;
        case QPageLayout::Pica: inches = v / 6.0; break;
        case QPageLayout::Didot: inches = v * 0.376 / 25.4; break;
        case QPageLayout::Cicero: inches = v * 4.512 / 25.4; break;
        }
        return int(std::lround(inches * caps_.LogPixelsX));
    };
    caps_.PhysicalOffsetX = toPx(minMm.left());
    caps_.PhysicalOffsetY = toPx(minMm.top());
    caps_.HorzRes = caps_.PhysicalWidth - caps_.PhysicalOffsetX - toPx(minMm.right());
    caps_.VertRes = caps_.PhysicalHeight - caps_.PhysicalOffsetY - toPx(minMm.bottom());
}

QFont TKVPrint::DeviceFont() const {
    QFont f = fFont;
    if (fScaling != pscDot && PrintOpened) {
        // A point size is turned into logical units through the device's
        // resolution; dividing by resolution/unit gives the true height in
        // the scaled system.
        const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
        // 10 points at 300 dpi in tenths of a millimetre become 10 * 254 / 300 = 8.47. The device
        // turns that into about 35.3 units, which is 3.53 mm or 10 points on paper. A font sized
        // in pixels has no point size and counts as 10.
        f.setPointSizeF(pt * k / caps_.LogPixelsY);
    }
    return f;
}

// Outside a job there is no painter to tell; BeginDoc calls this again once one is open.
void TKVPrint::ApplyFont() {
    if (PrintOpened && painter_)
        painter_->setFont(DeviceFont());
}

// A font set during a job lasts until its end, when RestoreFont brings back the one from before
// BeginDoc.
void TKVPrint::SetFont(const QFont &f) {
    fFont = f;
    ApplyFont();
}

void TKVPrint::SetFontSize(int fontSize) {
    // The sign is dropped, so -12 means 12 points. Zero keeps the present size.
    const int size = std::abs(fontSize);
    if (size > 0)
        fFont.setPointSize(size);
    ApplyFont();
}

void TKVPrint::SelectFont(const QFont &aFont) {
    fFont.setFamily(aFont.family());
    fFont.setFixedPitch(aFont.fixedPitch());
    fFont.setStyleHint(aFont.styleHint());
    fFont.setBold(aFont.bold());
    fFont.setItalic(aFont.italic());
    fFont.setUnderline(aFont.underline());
    fFont.setStrikeOut(aFont.strikeOut());
    // The size goes last because SetFontSize also hands the finished font to an open job.
    // Attributes not copied above, such as letter spacing, keep their present value.
    SetFontSize(aFont.pointSize() > 0 ? aFont.pointSize() : int(std::lround(aFont.pointSizeF())));
}

int TKVPrint::Copies() const {
    const int n = Printer()->copyCount();
    return n > 0 ? n : 1;
}
void TKVPrint::ApplyCopies(int n) {
    if (n > 0)
        Printer()->setCopyCount(n);
}
QString TKVPrint::Title() const { return Printer()->docName(); }
void TKVPrint::SetTitle(const QString &t) { Printer()->setDocName(t); }

QStringList TKVPrint::Printers() const { return QPrinterInfo::availablePrinterNames(); }
QStringList TKVPrint::Fonts() const { return QFontDatabase::families(); }

// Gives -1 for file output and also when the printer's name is not in the list of available ones.
int TKVPrint::CurrentPrinter() const {
    if (Printer()->outputFormat() != QPrinter::NativeFormat)
        return -1;
    return int(Printers().indexOf(Printer()->printerName()));
}

void TKVPrint::SetCurrentPrinter(int index) {
    const QStringList names = Printers();
    if (PrintOpened || index < 0 || index >= names.size())
        return;
    // Has to come before ReadDeviceCaps, which would otherwise take a pending choice and undo the
    // selection made here.
    ChoiceOverridden();
    fToFile = false;
    fPrinterWanted = names[index];
    Printer()->setOutputFileName(QString());
    Printer()->setOutputFormat(QPrinter::NativeFormat);
    Printer()->setPrinterName(names[index]);
    Printer()->setFullPage(true);
    ReadDeviceCaps();
}

TPrinterOrientation TKVPrint::Orientation() const {
    return Printer()->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}
void TKVPrint::SetOrientation(TPrinterOrientation o) {
    if (PrintOpened)
        return;
    TakeChoice();
    Printer()->setPageOrientation(o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Turning the page swaps its sides, so 2480 by 3508 dots become 3508 by 2480 and the stored
    // sizes must be read anew.
    ReadDeviceCaps();
}

void TKVPrint::SetOutputFileName(const QString &path) {
    if (PrintOpened)
        return;
    // As in SetCurrentPrinter, this keeps ReadDeviceCaps from replacing the path with a pending
    // choice. The path is used as given, without job numbers, so two jobs in a row write to the
    // same file.
    ChoiceOverridden();
    Printer()->setOutputFileName(path);
    fToFile = !path.isEmpty();
    if (fToFile)
        Printer()->setOutputFormat(QPrinter::PdfFormat);
    Printer()->setFullPage(true);
    ReadDeviceCaps();
}

// The stored device values follow at the next ReadDeviceCaps, at the latest in BeginDoc.
void TKVPrint::SetResolution(int dpi) {
    if (!PrintOpened && dpi > 0)
        Printer()->setResolution(dpi);
}

// A second call while a job is open returns true and goes on with that job.
bool TKVPrint::BeginDoc() {
    if (PrintOpened)
        return true;
    // Must run first: it may adopt a new choice, and so decides whether the file is numbered, and
    // it supplies the sizes for the layout.
    ReadDeviceCaps();
    // The chosen file gets the run's next job number.
    const int job = fFileFromChoice ? ChoiceState().RunJobs + 1 : 0;
    // Built from the name in the choice, not from the printer's present one, or the third job
    // would become report-2-3.pdf.
    if (fFileFromChoice)
        Printer()->setOutputFileName(NumberedJobFile(ChoiceState().Choice.OutputFile, job));
    painter_ = std::make_unique<QPainter>();
    fAborted = false;
    if (!painter_->begin(Printer())) {
        painter_.reset();
        fStartError = DescribeStartFailure();
        fJobError = fStartError;
        ++fFailedStarts;
        RenewPrinter();
        return false;
    }
    fStartError.clear();
    fEndError.clear();
    // The number is taken only once the painter has started, so a failed start leaves it for the
    // next job.
    if (fFileFromChoice)
        ChoiceState().RunJobs = job;
    PrintOpened = true;
    fPageNumber = 1;
    const TKVPrintLayout l = ComputeLayout(caps_, fScaling, fMarginLeft, fMarginTop, fMarginRight, fMarginBottom);
    fPrintWidth = l.PrintWidth;
    fPrintHeight = l.PrintHeight;
    painter_->resetTransform();
    // Translate comes before scale because the origin is in dots. The other way round, an origin
    // of 118.11 would be scaled by 1.181 and land near 139.5.
    painter_->translate(l.OriginX, l.OriginY);
    painter_->scale(l.ScaleX, l.ScaleY);
    // The unscaled font is kept for the end of the job. ApplyFont needs PrintOpened to be set
    // already, as DeviceFont scales only inside a job.
    FontBackup = std::make_unique<QFont>(fFont);
    ApplyFont();
    return true;
}

// Besides the font this resets the job state. EndDoc and Abort both rely on it to clear
// PrintOpened.
void TKVPrint::RestoreFont() {
    if (FontBackup) {
        fFont = *FontBackup;
        FontBackup.reset();
    }
    PrintOpened = false;
}

// A complete PDF has its end marker in the last bytes, so only those are read: from byte 936 in a
// file of 1000 bytes, from the start in a file of 64 or fewer. A file that cannot be opened counts
// as incomplete.
bool TKVPrint::IsCompleteDocument(const QString &aFile) {
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > kPdfTrailerBytes)
        f.seek(f.size() - kPdfTrailerBytes);
    return f.read(kPdfTrailerBytes).contains("%%EOF");
}

bool TKVPrint::EndDoc() {
    if (!PrintOpened)
        return true;
    // The PDF engine reports no write error of its own: a file that lacks
    // its end was not written whole.
    const bool ended = painter_->end();
    painter_.reset();
    RestoreFont();
    const QString file = fToFile ? Printer()->outputFileName() : QString();
    // On a printer there is no file to inspect, so the painter's result alone decides. Only files
    // that came from the shared choice are listed for the run.
    if (ended && (file.isEmpty() || IsCompleteDocument(file))) {
        if (fFileFromChoice)
            ChoiceState().RunFiles << file;
        return true;
    }
    if (!file.isEmpty())
        fEndError =
            LangText(QStringLiteral("Der Druck in die Datei %1 konnte nicht abgeschlossen werden."),
                     QStringLiteral("Printing to the file %1 could not be finished."))
                .arg(QDir::toNativeSeparators(file)) +
            QStringLiteral("\r\n") +
            LangText(QStringLiteral("Die Datei wurde nicht vollständig geschrieben (ist der Datenträger voll?)."),
                     QStringLiteral("The file was not written completely (is the disk full?)."));
    else
        fEndError = LangText(QStringLiteral("Der Druck auf dem Drucker %1 konnte nicht abgeschlossen werden."),
                             QStringLiteral("Printing on the printer %1 could not be finished."))
                        .arg(PrinterWanted());
    // Holds the latest failure of either kind. BeginDoc clears the start and end texts on success
    // but not this one.
    fJobError = fEndError;
    ++fFailedEnds;
    // A job that wrote nothing whole takes no number: the next job of the
    // run tries the same file again instead of one beside it.
    if (fFileFromChoice && ChoiceState().RunJobs > 0)
        --ChoiceState().RunJobs;
    // The PDF engine keeps the write failure and would write nothing to
    // the next file either.
    RenewPrinter();
    return false;
}

// Both callers release the painter first, since the old printer is destroyed here. Only the
// settings copied below survive, so any further printer setting has to be added here or it is lost
// after a failed job.
void TKVPrint::RenewPrinter() {
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (fToFile) {
        fresh->setOutputFormat(QPrinter::PdfFormat);
        fresh->setOutputFileName(Printer()->outputFileName());
    } else if (const QString wanted = PrinterWanted(); !wanted.isEmpty()) {
        fresh->setPrinterName(wanted);
    }
    // Copied after the output is chosen, so the old page layout has the last word over what the
    // selected printer brings with it.
    fresh->setPageLayout(Printer()->pageLayout());
    fresh->setResolution(Printer()->resolution());
    fresh->setCopyCount(Printer()->copyCount());
    fresh->setDocName(Printer()->docName());
    fresh->setFullPage(true);
    printer_ = std::move(fresh);
}

void TKVPrint::Abort() {
    if (!PrintOpened)
        return;
    // The printer is aborted before the painter ends, because ending the painter first would
    // complete the job normally.
    Printer()->abort();
    painter_->end();
    painter_.reset();
    fAborted = true;
    RestoreFont();
}

void TKVPrint::NewPage() {
    if (!PrintOpened)
        return;
    // The page number moves on only if the printer really started a page.
    if (Printer()->newPage())
        ++fPageNumber;
}

void TKVPrint::DCTextOut(int AX, int AY, int AAngle, int, const QString &ATxt) {
    if (!PrintOpened)
        return;
    // Takes family and size from the current font but prints it plain; save and restore keep this
    // from affecting later drawing.
    QFont f = DeviceFont();
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    painter_->save();
    painter_->setFont(f);
    // Moving to the point before rotating makes the text turn about (AX, AY). An angle of 90 runs
    // up the page.
    painter_->translate(AX, AY);
    painter_->rotate(-AAngle); // the angle counts counter-clockwise on the page
    // drawText places the baseline, so the ascent is added to make (AX, AY) the top left corner of
    // the text.
    painter_->drawText(QPointF(0, painter_->fontMetrics().ascent()), ATxt);
    painter_->restore();
}
