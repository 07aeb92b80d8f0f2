#pragma once
// TKVPrint: prints graphs and tables in physical units. Between BeginDoc and
// EndDoc the canvas is a coordinate system in the chosen unit whose origin is
// the top-left corner inside the margins; PrintWidth x PrintHeight is the
// usable area. Works with any installed printer and with a PDF file.

#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QStringList>

#include <memory>
#include <optional>

class QPainter;
class QPrinter;

enum TScaling { pscDot, pscMil, pscMetric10, pscMetric100 };
enum TPrinterOrientation { poPortrait, poLandscape };

// What the print job's device reports, in device pixels and pixels per inch.
struct TKVPrintDeviceCaps {
    int LogPixelsX = 300, LogPixelsY = 300;
    int PhysicalWidth = 0, PhysicalHeight = 0; // paper size
    int HorzRes = 0, VertRes = 0;              // printable area
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0;
};

// The page's coordinate system for one scaling, margins and device.
struct TKVPrintLayout {
    int PrintWidth = 0, PrintHeight = 0; // in the unit of the scaling
    double ScaleX = 1, ScaleY = 1;       // device pixels per unit
    double OriginX = 0, OriginY = 0;     // logical (0, 0) in device pixels from the paper corner
};

// The printer the user picked in the system's print set-up. The platform
// has one printer for the whole program: every print component takes the
// latest pick at its next job, unless the program set a printer or a file on
// that component since.
struct TKVPrinterChoice {
    QString PrinterName; // an installed printer; empty: the system's default one
    QString OutputFile;  // a PDF file instead of a printer
    bool HasPageSize = false;
    QPageSize PageSize;
    bool ToFile() const { return !OutputFile.isEmpty(); }
};

class TKVPrint : public QObject {
public:
    explicit TKVPrint(QObject *owner = nullptr);
    ~TKVPrint() override;

    // Units per inch: 1 (dots), 1000 (mil), 254 (0.1 mm), 2540 (0.01 mm).
    static int UnitsPerInch(TScaling s);
    // The coordinate system BeginDoc sets up. The scale is the exact ratio of
    // resolution to unit, so a page looks the same at every resolution.
    static TKVPrintLayout ComputeLayout(const TKVPrintDeviceCaps &caps, TScaling scaling, int marginLeft, int marginTop,
                                        int marginRight, int marginBottom);

    TScaling Scaling() const { return fScaling; }
    void SetScaling(TScaling s);
    int MarginLeft() const { return fMarginLeft; }
    int MarginTop() const { return fMarginTop; }
    int MarginRight() const { return fMarginRight; }
    int MarginBottom() const { return fMarginBottom; }
    void SetMarginLeft(int v) { fMarginLeft = v; }
    void SetMarginTop(int v) { fMarginTop = v; }
    void SetMarginRight(int v) { fMarginRight = v; }
    void SetMarginBottom(int v) { fMarginBottom = v; }
    int PrintWidth() const { return fPrintWidth; }
    int PrintHeight() const { return fPrintHeight; }
    int MinMarginLeft() const;
    int MinMarginTop() const;
    int MinMarginRight() const;
    int MinMarginBottom() const;
    int XResolution() const { return caps_.LogPixelsX; }
    int YResolution() const { return caps_.LogPixelsY; }
    const TKVPrintDeviceCaps &DeviceCaps() const { return caps_; }

    // The canvas font, with its size in points as the caller set it.
    QFont Font() const { return fFont; }
    void SetFont(const QFont &f);
    void SetFontSize(int fontSize);
    void SelectFont(const QFont &aFont);

    int Copies() const;
    void ApplyCopies(int n);
    QString Title() const;
    void SetTitle(const QString &t);
    int CurrentPrinter() const;
    void SetCurrentPrinter(int index);
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation o);
    QStringList Printers() const;
    QStringList Fonts() const;
    int PageNumber() const { return PrintOpened ? fPageNumber : 0; }
    bool Printing() const { return PrintOpened; }
    bool Aborted() const { return fAborted; }

    // Sends the job to a PDF file instead of a printer; empty goes back to
    // the selected printer.
    void SetOutputFileName(const QString &path);
    // Resolution of the next job in pixels per inch (0 keeps the device's).
    void SetResolution(int dpi);
    // The printer, made when first needed: making one loads the system's
    // print support, which a program that never prints need not wait for.
    QPrinter *Printer() const;

    // ---- the program's printer choice
    static void SetChosenPrinter(const TKVPrinterChoice &aChoice);
    static TKVPrinterChoice ChosenPrinter();
    // What a printer configured by the system's set-up dialog is set to.
    static TKVPrinterChoice ChoiceOf(const QPrinter &aPrinter);
    // A print run begins (the print options were confirmed). When a run
    // sends several jobs to the chosen file, the first writes that file and
    // the next ones the same name with "-2", "-3", ... before the extension,
    // so no job overwrites another.
    static void BeginPrintRun();
    // True for the first failed job of a run, so that one run reports a
    // printer that cannot start once, not once per job.
    static bool TakeStartFailureReport();
    // The files the jobs of the current run wrote to the chosen file's
    // name and its numbered neighbours, in order.
    static QStringList RunFiles();
    // The file of the n-th job (from 1) of a run to aFile.
    static QString NumberedJobFile(const QString &aFile, int aJob);

    // Starts the job; false when the printer or file cannot be opened, with
    // the reason in StartError.
    bool BeginDoc();
    // Why the last BeginDoc failed, in the current language, naming the
    // printer or the file; empty after a start.
    QString StartError() const { return fStartError; }
    // Failed starts so far (a caller compares before and after a job).
    int FailedStarts() const { return fFailedStarts; }
    // Ends the job; false when its file was not written completely (a full
    // disk, a device that takes nothing), with the reason in EndError.
    bool EndDoc();
    QString EndError() const { return fEndError; }
    // Jobs that failed to start or to be written, and why the last one did.
    int FailedJobs() const { return fFailedStarts + fFailedEnds; }
    QString JobError() const { return fJobError; }
    void Abort();
    void NewPage();
    // The canvas while a document is open, else null.
    QPainter *Canvas() const { return PrintOpened ? painter_.get() : nullptr; }
    // Writes text with its top-left at (AX, AY), turned AAngle degrees
    // counter-clockwise, in the canvas font's face at its size. ASize is not used.
    void DCTextOut(int AX, int AY, int AAngle, int ASize, const QString &ATxt);

private:
    void ReadDeviceCaps();
    int ToDeviceX(int v) const;
    int ToDeviceY(int v) const;
    int FromDeviceX(int v) const;
    int FromDeviceY(int v) const;
    QFont DeviceFont() const;
    void ApplyFont();
    void RestoreFont();
    // Takes the program's printer choice when it is newer than what this
    // component was last set to.
    void TakeChoice();
    // Marks the choice as seen: a printer or file set on this component wins.
    void ChoiceOverridden();
    QString DescribeStartFailure() const;
    // A printer whose start failed stays busy and takes no new file or
    // printer, one whose file failed writes nothing more: the job's settings
    // move to a fresh one.
    void RenewPrinter();
    // Whether the finished job's file holds a whole document.
    static bool IsCompleteDocument(const QString &aFile);

    TScaling fScaling = pscDot;
    int fMarginLeft = 0, fMarginTop = 0, fMarginRight = 0, fMarginBottom = 0;
    int fPrintWidth = 0, fPrintHeight = 0;
    int k = 1;
    TKVPrintDeviceCaps caps_;
    QFont fFont;
    std::unique_ptr<QFont> FontBackup;
    bool PrintOpened = false;
    bool fAborted = false;
    int fPageNumber = 0;
    quint64 fChoiceSeen = 0;
    bool fFileFromChoice = false; // the output file is the program's chosen one
    bool fToFile = false;         // the job was meant for a file, not a printer
    // The printer the job was meant for; empty: none set up. Until a job
    // chooses one, the system's default printer, asked when first needed.
    mutable std::optional<QString> fPrinterWanted;
    QString PrinterWanted() const;
    QString fStartError, fEndError, fJobError;
    int fFailedStarts = 0, fFailedEnds = 0;
    mutable std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
};
