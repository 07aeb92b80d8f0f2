/*
 * Runs one conversion per showing of a modal-style dialog, with a base class for the common course
 * and a subclass for each target format. SetDataBase stores the run's inputs; showEvent queues
 * FormShow, which resets the engine, lets the subclass's Prepare add the options and then starts
 * it. TimAction drives the engine step by step, and the callbacks set in Bind lead its end back to
 * done, as do the Cancel button and reject. The engine, MDL and the labels are shared between
 * these steps, so done stops the engine before the dialog closes.
 */
#include "programs/viewer_mdl/CnvMdlDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "platform/KVFormat.h"
#include "platform/KVShellLaunch.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

// The engines' timer, as designed: one step a second until the engine
// sets its own pace.
constexpr int kActionTimerMs = 1000;
// Pace of the label updates in the workbook dialog, independent of any pace the engine gives its
// own timer.
constexpr int kViewTimerMs = 1000;

QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }

} // namespace

QString ChosenTargetPathMDL(const QString &aChosen, const QString &aExt) {
    // An empty choice stays empty. Only the part after the last dot counts as extension: with
    // "txt", "data" becomes "data.txt", while "data.csv" and "run.1" stay as they are.
    if (aChosen.isEmpty() || !QFileInfo(aChosen).suffix().isEmpty())
        return aChosen;
    return aChosen + QLatin1Char('.') + aExt;
}

QString CnvPeriodLabelMDL(const TKVTarget_MDLV2 &t, int32_t aTime, TCnvLabelMDL aKind) {
    // The two open ends are tested before the general zero case, because 0 means "from the first
    // measurement" only as a start. As an end or as the current record, 0 gives an empty text.
    if (aKind == TCnvLabelMDL::From && aTime == 0)
        return L("erste Messung", "first measurement");
    if (aKind == TCnvLabelMDL::To && aTime == kCnvAllTo)
        return L("letzte Messung", "last measurement");
    if (aTime == 0)
        return QString();
    // Clears the sign bit, so the device time passed on lies between 0 and 2147483647 even for a
    // negative aTime; -1 becomes 2147483647.
    const uint32_t dev = uint32_t(aTime) & 0x7FFFFFFFu;
    const TDateTime dt = t.IsUTC() ? DevTimeUTCToLocal(dev) : DevTimeToDateTime(dev);
    // The minutes are nn here, as mm already stands for the month.
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:nn:ss"), dt);
}

TKVCnvMdlDlgForm::TKVCnvMdlDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    // MDL keeps a pointer to its sibling member, so the two must stay together in one dialog
    // object.
    MDL.FileDEV = &FileDEV;
    auto *outer = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // Addresses of the label members, so that one loop can create and store all four. The row
    // order here must match the titles set in showEvent.
    QLabel **values[4] = {&LabelFrom, &LabelTo, &LabelAct, &LabelDst};
    const char *names[4] = {"LabelFrom", "LabelTo", "LabelAct", "LabelDst"};
    for (int i = 0; i < 4; ++i) {
        fTitles[i] = new QLabel(this);
        *values[i] = new QLabel(this);
        (*values[i])->setObjectName(QString::fromLatin1(names[i]));
        (*values[i])->setMinimumWidth(320);
        g->addWidget(fTitles[i], i, 0);
        g->addWidget(*values[i], i, 1);
    }
    outer->addLayout(g);
    GaugeCnvFile = new QProgressBar(this);
    GaugeCnvFile->setObjectName(QStringLiteral("GaugeCnvFile"));
    GaugeCnvFile->setRange(0, 100);
    outer->addWidget(GaugeCnvFile);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // done is virtual, so a click also runs the subclass's own cleanup.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(kCnvResultCancel); });
    row->addWidget(BtnCancel);
    outer->addLayout(row);
    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    TimAction->setInterval(kActionTimerMs);
    connect(TimAction, &QTimer::timeout, this, [this] { Tick(); });
    OnChooseTarget = [this](const QString &proposed, const QString &title, const QStringList &filters) {
        QFileDialog dlg(this, title);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog's own question is off because overwriting is asked about through
        // OnWarnOverwrite. The dialog would also test the name before SelectDst has appended a
        // missing extension.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setNameFilters(filters);
        // Preselects the second filter, the converted data; value() gives an empty string instead
        // of failing if the list is shorter.
        dlg.selectNameFilter(filters.value(1));
        const QFileInfo fi(proposed);
        if (!proposed.isEmpty())
            dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    };
    OnWarnOverwrite = [this](const QString &p) {
        WarnOverwrite.DstPath = p;
        return WarnOverwrite.Execute();
    };
}

TKVCnvMdlDlgForm::~TKVCnvMdlDlgForm() = default;

void TKVCnvMdlDlgForm::SetDataBase(const QString &aNameDEV, const QString &aRootDTA, int32_t aFrom, int32_t aTo,
                                   bool aOnline, kvplatform::TKVRootKey aKeyRoot, const QString &aKey) {
    fNameDEV = aNameDEV;
    fRootDTA = aRootDTA;
    fFrom = aFrom;
    fTo = aTo;
    fOnline = aOnline;
    fKeyRoot = aKeyRoot;
    fKey = aKey;
}

// Called from the subclass constructors, since Engine() is still pure virtual while the base is
// being constructed. The callbacks go through the virtual EngineOK and EngineEnd, which lets the
// workbook dialog save before it closes.
void TKVCnvMdlDlgForm::Bind(TKVCnvBaseMDL &e) {
    e.Timer = TimAction;
    e.Credit = 0;
    e.Enabled = false;
    e.SetTarget(&MDL);
    e.OnActionOK = [this](TKVAction *, int, int) { EngineOK(); };
    e.OnActionError = [this](TKVAction *, int, int) { EngineEnd(kCnvResultError); };
    e.OnActionCancel = [this](TKVAction *, int, int) { EngineEnd(kCnvResultCancel); };
}

// aPath is the proposal on entry and the chosen target on return. After Cancel the result is false
// and aPath is unchanged.
bool TKVCnvMdlDlgForm::SelectDst(QString &aPath) {
    const QString ext = Extension();
    const QStringList filters{L("Alle Dateien (*.*)", "All files (*.*)"),
                              L("Konvertierte Daten (*.", "Converted data (*.") + ext + QStringLiteral(")")};
    const QString chosen = OnChooseTarget(aPath, L("Zieldatei", "Target file"), filters);
    if (chosen.isEmpty())
        return false;
    aPath = ChosenTargetPathMDL(chosen, ext);
    return true;
}

void TKVCnvMdlDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Texts are set at each showing rather than in the constructor, where the subclass's Caption()
    // could not be reached yet.
    setWindowTitle(Caption());
    WidenToTitle(this);
    const QString titles[4] = {L("von", "from"), L("bis", "to"), L("Aktuell", "Current"), L("Ziel", "Target")};
    for (int i = 0; i < 4; ++i)
        fTitles[i]->setText(titles[i] + QLatin1Char(':'));
    BtnCancel->setText(L("Abbruch", "Cancel"));
    GaugeCnvFile->setValue(0);
    LabelAct->clear();
    // Started once the dialog is on the screen, so that a question of the
    // engine opens over it.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed before this queued call runs, and a second show event
        // during a run must not start the engine again.
        if (isVisible() && !fRunning)
            FormShow();
    });
}

// Puts the engine back to a fresh state, so one dialog can be shown repeatedly. The common inputs
// are set before Prepare, and Start comes last because it needs both. If Prepare returns false,
// the dialog stays open without a run until it is closed.
void TKVCnvMdlDlgForm::FormShow() {
    fRunning = true;
    LabelDst->clear();
    TKVCnvBaseMDL &e = Engine();
    e.fWrnOverwrite = [this](const QString &p) { return int32_t(OnWarnOverwrite(p)); };
    e.fSelectDst = [this](QString &p) { return SelectDst(p); };
    e.fNameDEV = fNameDEV;
    e.fRootDTA = fRootDTA;
    e.fWrn = true;
    e.fFrom = fFrom;
    e.fTo = fTo;
    // True only if both ends are open; a start of 0 with a definite end is still a limited period.
    e.fAll = fFrom == 0 && fTo == kCnvAllTo;
    e.fStatus = 0;
    e.fPathTXT.clear();
    e.fActual = 0;
    ShowPeriod(false);
    if (Prepare())
        e.Start();
}

// Gauge and target are read before the step and so show the state the previous one left; the
// period labels are read after it.
void TKVCnvMdlDlgForm::Tick() {
    TKVCnvBaseMDL &e = Engine();
    GaugeCnvFile->setValue(e.PercentOfFile());
    LabelDst->setText(TargetPath());
    e.ExeHandler(kEvTimer);
    ShowPeriod(true);
}

void TKVCnvMdlDlgForm::ShowPeriod(bool aWithActual) {
    TKVCnvBaseMDL &e = Engine();
    // Until a record is counted the labels show the period asked for, afterwards the limits the
    // engine reports.
    const bool running = aWithActual && e.fNumOfRec > 0;
    LabelFrom->setText(CnvPeriodLabelMDL(MDL, running ? e.fFromIs : fFrom, TCnvLabelMDL::From));
    LabelTo->setText(CnvPeriodLabelMDL(MDL, running ? e.fToIs : fTo, TCnvLabelMDL::To));
    if (aWithActual)
        LabelAct->setText(CnvPeriodLabelMDL(MDL, e.fActual, TCnvLabelMDL::Actual));
}

// Common end of a run, whatever the result. Clearing fRunning allows the next showing to start a
// new one.
void TKVCnvMdlDlgForm::done(int r) {
    Engine().Stop();
    TimAction->stop();
    fRunning = false;
    TKVDialogForm::done(r);
}

// ---- text ------------------------------------------------------------------

TKVCnvToTxtMDLForm::TKVCnvToTxtMDLForm(QWidget *owner) : TKVCnvMdlDlgForm(owner) {
    setObjectName(QStringLiteral("CnvToTxtMDLForm"));
    Bind(CnvTxtMDL);
}

QString TKVCnvToTxtMDLForm::Caption() const { return L("Konvertierung in Textformat", "Conversion to text format"); }

namespace {
// Defaults are set before loading, so the record holds usable values if the registry read fails.
// Only a registry error is caught and logged; other exceptions pass through.
template <class R>
bool LoadOptions(R &aRec, void (*aDefaults)(R &), void (*aLoad)(kvplatform::TKVRootKey, const QString &, R &),
                 kvplatform::TKVRootKey aRoot, const QString &aKey) {
    aDefaults(aRec);
    try {
        aLoad(aRoot, aKey, aRec);
    } catch (const kvplatform::ERegistryException &e) {
        qWarning("conversion options: %s", e.what());
    }
    return true;
}
// "out" becomes "out/". An empty path stays empty, as a lone slash would name the root directory.
QString WithSlash(QString p) {
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

bool TKVCnvToTxtMDLForm::Prepare() {
    LoadOptions(fOptions, KVOptCnvTxtMDL::SetDefaults, KVOptCnvTxtMDL::LoadFromRegistry, fKeyRoot, fKey);
    fOptions.Path = WithSlash(fOptions.Path);
    // An online run forces both switches on, whatever was stored. This must precede the assignment
    // below, which hands the options to the engine.
    if (fOnline)
        fOptions.FileAuto = fOptions.Overwrite = true;
    CnvTxtMDL.fOptions = fOptions;
    CnvTxtMDL.fRootTXT = fOptions.Path;
    return true;
}

// ---- Hydra -----------------------------------------------------------------

TKVCnvToHpcMdlDlgForm::TKVCnvToHpcMdlDlgForm(QWidget *owner) : TKVCnvMdlDlgForm(owner) {
    setObjectName(QStringLiteral("CnvToHpcMdlDlgForm"));
    Bind(CnvHpcMDL);
}

QString TKVCnvToHpcMdlDlgForm::Caption() const {
    return L("Konvertierung in Hydra Textformat", "Conversion to Hydra text format");
}

bool TKVCnvToHpcMdlDlgForm::Prepare() {
    // Options are read again for each run, so changes made in the registry between two showings
    // take effect.
    LoadOptions(fOptions, KVOptCnvHpcMDL::SetDefaults, KVOptCnvHpcMDL::LoadFromRegistry, fKeyRoot, fKey);
    fOptions.Path = WithSlash(fOptions.Path);
    if (fOnline)
        fOptions.FileAuto = fOptions.Overwrite = true;
    CnvHpcMDL.fOptions = fOptions;
    CnvHpcMDL.fRootTXT = fOptions.Path;
    return true;
}

// ---- Excel -----------------------------------------------------------------

TKVCnvToXlsMdlDlgForm::TKVCnvToXlsMdlDlgForm(QWidget *owner) : TKVCnvMdlDlgForm(owner) {
    setObjectName(QStringLiteral("CnvToXlsMdlDlgForm"));
    Bind(CnvXlsMDL);
    ViewTimer = new QTimer(this);
    ViewTimer->setObjectName(QStringLiteral("ViewTimer"));
    ViewTimer->setInterval(kViewTimerMs);
    connect(ViewTimer, &QTimer::timeout, this, [this] {
        GaugeCnvFile->setValue(CnvXlsMDL.PercentOfFile());
        LabelDst->setText(CnvXlsMDL.fPathXLS);
        LabelAct->setText(CnvPeriodLabelMDL(MDL, CnvXlsMDL.fActual, TCnvLabelMDL::Actual));
    });
    // TimAction only steps the engine; the labels follow ViewTimer.
    disconnect(TimAction, &QTimer::timeout, this, nullptr);
    connect(TimAction, &QTimer::timeout, this, [this] { CnvXlsMDL.ExeHandler(kEvTimer); });
    // A failed launch is only logged; the workbook is saved by then and the result stays OK.
    OnOpenDocument = [](const QString &p) {
        const kvplatform::TKVLaunchResult r = kvplatform::ShellOpenDocument(p);
        if (!r.Ok)
            qWarning("open %s: %s", qPrintable(p), qPrintable(r.Error));
    };
}

QString TKVCnvToXlsMdlDlgForm::Caption() const {
    return L("Konvertierung in Excel-Format", "Conversion to Excel format");
}

bool TKVCnvToXlsMdlDlgForm::Prepare() {
    LoadOptions(fOptions, KVOptCnvXlsMDL::SetDefaults, KVOptCnvXlsMDL::LoadFromRegistry, fKeyRoot, fKey);
    if (fOnline)
        fOptions.FileAuto = fOptions.Overwrite = true;
    // Each run gets a new workbook. The dialog owns it and the engine only borrows the raw pointer
    // set below, until done clears it.
    fWorkbook = std::make_unique<TKVXlsxWorkbook>();
    if (fOptions.Header)
        fWorkbook->GetSheet(QStringLiteral("Info"));
    fWorkbook->GetSheet(TKVCnvXlsMDL::DataSheetName());
    CnvXlsMDL.fOptions = fOptions;
    CnvXlsMDL.fExcel = fWorkbook.get();
    // FormShow clears only fPathTXT; this engine's target is fPathXLS, and an old one would
    // otherwise show up in the label.
    CnvXlsMDL.fPathXLS.clear();
    ViewTimer->start();
    return true;
}

// Saves before calling done, because done frees the workbook. A failed save turns the result into
// an error, and the document is opened only after a successful save and when viewing was asked
// for.
void TKVCnvToXlsMdlDlgForm::EngineOK() {
    int result = kCnvResultOK;
    const QString path = CnvXlsMDL.fPathXLS;
    try {
        fWorkbook->SaveToFile(path);
    } catch (const std::exception &e) {
        qWarning("workbook %s: %s", qPrintable(path), e.what());
        result = kCnvResultError;
    }
    if (result == kCnvResultOK && fView && OnOpenDocument)
        OnOpenDocument(path);
    done(result);
}

// The order matters: timer and engine are stopped first, then the engine's borrowed pointer is
// cleared, and only then is the workbook freed. On Cancel or error it is thus dropped unsaved.
void TKVCnvToXlsMdlDlgForm::done(int r) {
    ViewTimer->stop();
    Engine().Stop();
    CnvXlsMDL.fExcel = nullptr;
    fWorkbook.reset();
    TKVCnvMdlDlgForm::done(r);
}

} // namespace Viewer::MDL
