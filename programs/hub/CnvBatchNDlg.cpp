/*
 * Converts a list of recordings one after another without blocking the window. FormShow resets the
 * state and starts TimerNext; TimerNextTimer takes the next recording and starts one of two
 * engines. TimAction then drives that engine step by step until it calls back EngineOK,
 * EngineError or EngineCancel, which either start TimerNext again or end the batch through done.
 * BindEngines and SetDataBase must have run before the dialog is shown. IsMDLActive says which
 * engine the shared timer and callbacks belong to.
 */
#include "programs/hub/CnvBatchNDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ManagerNG {

namespace {
// Device type of the multi data logger (device letter "M").
constexpr uint8_t kTypeMDL = 58;
} // namespace

// Counts the finished recordings in full and the current one by its share: 2 done of 4 with the
// file at 50 gives (200 + 50) / 4 = 62.5, which rounds to the even 62 in the default rounding
// mode. An empty list gives 0 and avoids dividing by it.
int32_t CnvBatchPercent(int32_t aDone, int32_t aCount, int32_t aFilePercent) {
    if (aCount <= 0)
        return 0;
    const double file = std::clamp(aFilePercent, 0, 100);
    return std::clamp(int32_t(std::nearbyint((double(aDone) * 100.0 + file) / double(aCount))), 0, 100);
}

QString CnvBatchTimeText(int32_t aDevTime) {
    // Device time counts seconds from 1995-01-01 00:00 of the device's clock.
    const QDateTime base(QDate(1995, 1, 1), QTime(0, 0), Qt::UTC);
    // The cast reads the value as unsigned, so times past 2^31 seconds, in 2063 and later, do not
    // turn negative. UTC keeps daylight saving out of the sum: 86400 gives "02.01.1995, 00:00:00".
    return base.addSecs(uint32_t(aDevTime)).toString(QStringLiteral("dd.MM.yyyy, hh:mm:ss"));
}

// Cancelling is no fault and gets an information box, as does a finished batch that is clean. A
// finished batch that is not clean gives a warning, and a result other than these two, such as
// kCnvBatchError, an error.
TMsgDlgType CnvBatchEndBoxType(int aResult, bool aClean) {
    if (aResult == QDialog::Rejected || (aResult == QDialog::Accepted && aClean))
        return mtInformation;
    return aResult == QDialog::Accepted ? mtWarning : mtError;
}

TCnvBatchNDlgForm::TCnvBatchNDlgForm(QWidget *aParent) : QDialog(aParent) {
    TimerNext = new QTimer(this);
    TimerNext->setObjectName(QStringLiteral("TimerNext"));
    TimerNext->setInterval(kCnvNextMs);
    // Single shot, so a recording begins only when the end of the one before has started the timer
    // again.
    TimerNext->setSingleShot(true);
    connect(TimerNext, &QTimer::timeout, this, [this] { TimerNextTimer(); });
    // Repeats, and is not started here: BindEngines hands it to the engines as their timer.
    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    connect(TimAction, &QTimer::timeout, this, [this] { TimActionTimer(); });

    // Makes a bold value label. Plain text matters because field and point names come from the
    // project and must not be read as markup.
    auto value = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto caption = [this] { return new QLabel(this); };
    fCapType = caption();
    fCapField = caption();
    fCapPoint = caption();
    fCapRec = caption();
    fCapFrom = caption();
    fCapTo = caption();
    fCapAct = caption();
    fCapDst = caption();
    fCapAll = caption();
    LabelType = value("LabelType");
    LabelMessfeld = value("LabelMessfeld");
    LabelMessstelle = value("LabelMessstelle");
    LabelAufzeichnung = value("LabelAufzeichnung");
    LabelFrom = value("LabelFrom");
    LabelTo = value("LabelTo");
    LabelAct = value("LabelAct");
    LabelDst = value("LabelDst");
    LabelDst->setWordWrap(true);
    // Takes the bold off again for the long path, and the next line reserves two text lines so
    // that a wrapping path does not move the rows below.
    LabelDst->setFont(font());
    LabelDst->setMinimumHeight(2 * LabelDst->fontMetrics().height());
    LabelDst->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto gauge = [this](const char *name) {
        auto *g = new QProgressBar(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setRange(0, 100);
        g->setValue(0);
        return g;
    };
    GaugeCnvAll = gauge("GaugeCnvAll");
    GaugeCnvFile = gauge("GaugeCnvFile");

    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Otherwise Enter would press this button, the only one in the dialog, and cancel the batch.
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });

    auto *grid = new QGridLayout;
    int row = 0;
    for (auto [cap, val] : {std::pair{fCapType, LabelType},
                            {fCapField, LabelMessfeld},
                            {fCapPoint, LabelMessstelle},
                            {fCapRec, LabelAufzeichnung},
                            {fCapFrom, LabelFrom},
                            {fCapTo, LabelTo},
                            {fCapAct, LabelAct},
                            {fCapDst, LabelDst}}) {
        grid->addWidget(cap, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(val, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);
    auto *btn = new QHBoxLayout;
    btn->addStretch();
    btn->addWidget(BtnCancel);
    btn->addStretch();
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addWidget(GaugeCnvFile);
    outer->addWidget(fCapAll);
    outer->addWidget(GaugeCnvAll);
    outer->addSpacing(6);
    outer->addLayout(btn);
    setMinimumSize(520, 330);
    Retranslate();
}

TCnvBatchNDlgForm::~TCnvBatchNDlgForm() = default;

void TCnvBatchNDlgForm::Retranslate() {
    setWindowTitle(LangText("Sammelkonvertierung", "Batch conversion"));
    fCapType->setText(LangText("Sonde/MDL", "Probe/MDL"));
    fCapField->setText(LangText("Messfeld", "Measurement field"));
    fCapPoint->setText(LangText("Messstelle", "Measurement point"));
    fCapRec->setText(LangText("Aufzeichnung", "Recording"));
    fCapFrom->setText(LangText("Konvertiere Messdaten von", "Convert measurement data from"));
    fCapTo->setText(LangText("bis", "to"));
    fCapAct->setText(LangText("Aktuell", "Current"));
    fCapDst->setText(LangText("Zieldatei", "Target file"));
    fCapAll->setText(LangText("Gesamtstatus", "Overall status"));
    BtnCancel->setText(LangText("Abbruch", "Cancel"));
}

// Connects both engines to the same timer and the same three callbacks. The callbacks ignore their
// arguments and go by IsMDLActive, so only one engine may run at a time. EngineMDL may be null,
// and each use has to allow for that.
void TCnvBatchNDlgForm::BindEngines() {
    auto bind = [this](TKVAction &e) {
        e.Timer = TimAction;
        e.Credit = 0;
        e.OnActionOK = [this](TKVAction *, int, int) { EngineOK(); };
        e.OnActionError = [this](TKVAction *, int, int) { EngineError(); };
        e.OnActionCancel = [this](TKVAction *, int, int) { EngineCancel(); };
    };
    bind(EngineKDL());
    EngineKDL().SetTarget(&KDL);
    if (TKVCnvBaseMDL *m = EngineMDL()) {
        bind(*m);
        m->SetTarget(&MDL);
    }
}

// Keeps the pointer and no copy of the list, so the caller's vector must stay alive and unchanged
// until the dialog has closed. With aAll the given limits are dropped for the open range from 0 to
// kCnvAllTo.
void TCnvBatchNDlgForm::SetDataBase(const std::vector<TRecordingItem> *aList, bool aAll, bool aOverwrite, bool aSkip,
                                    int32_t aFrom, int32_t aTo, bool aView) {
    fList = aList;
    fAll = aAll;
    fOverwrite = aOverwrite;
    fSkip = aSkip;
    fFrom = aAll ? 0 : aFrom;
    fTo = aAll ? kCnvAllTo : aTo;
    fView = aView;
}

// With the third of 4 recordings at 0 percent, fListIdx is 3, so 2 count as done and the result is
// 50. The lower bound covers the time before the first recording, when fListIdx is 0.
int32_t TCnvBatchNDlgForm::PercentOfAll(int32_t aFilePercent) const {
    // fListIdx counts the recording being converted already.
    return CnvBatchPercent(std::max(0, fListIdx - 1), fList ? int32_t(fList->size()) : 0, aFilePercent);
}

// Accepts each type, so with this version TimerNextTimer does not refuse a recording.
bool TCnvBatchNDlgForm::TakesType(uint8_t) const { return true; }

// The order of the two filters matters: SelectDst preselects the second, the one with the target
// extension.
QString TCnvBatchNDlgForm::TargetFilterText() const {
    return LangText("Alle Dateien (*.*);;Konvertierte Daten (*.", "All files (*.*);;Converted data (*.") + TargetExt() +
           ")";
}

void TCnvBatchNDlgForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Retranslate();
    // Started once the dialog is on the screen, so that a message or a
    // question opens over it.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed before this runs, and a window shown again, for instance
        // after being minimised, must not restart a running batch.
        if (isVisible() && !fRunning)
            FormShow();
    });
}

void TCnvBatchNDlgForm::message(const QString &aText) {
    if (OnMessage)
        OnMessage(aText);
    else
        ShowMsgDlg(aText, mtError, {mbOK});
}

// Begins a batch. It clears everything the previous one left, since the same dialog can be shown
// again, and hands range and callbacks to both engines before the first recording is taken.
void TCnvBatchNDlgForm::FormShow() {
    fRunning = true;
    fListIdx = 0;
    GaugeCnvAll->setValue(0);
    GaugeCnvFile->setValue(0);
    fSkipped.clear();
    fRefused.clear();
    fWritten.clear();
    fWarnings.clear();
    // An "All" answer holds for one batch only.
    fAllKDL = fAllMDL = false;
    if (fAll) {
        fFrom = 0;
        fTo = kCnvAllTo;
    }
    LoadOptions();
    LabelDst->clear();
    LabelAct->clear();
    IsMDLActive = false;
    // The converters always ask here when a target exists; WrnOverwrite
    // answers for the overwrite setting and "All".
    auto setUp = [this](auto &e, bool mdl) {
        e.fRootDTA = fRootDTA;
        e.fFrom = fFrom;
        e.fTo = fTo;
        e.fAll = fAll;
        e.fOverwrite = false;
        e.fWrn = true;
        // The engine's kind is captured by value because the callback outlives setUp; it selects
        // which "All" answer applies.
        e.fWrnOverwrite = [this, mdl](const QString &p) { return WrnOverwrite(mdl, p); };
        e.fSelectDst = [this](QString &p) { return SelectDst(p); };
    };
    setUp(EngineKDL(), false);
    EngineKDL().fUseFDL = false;
    if (TKVCnvBaseMDL *m = EngineMDL())
        setUp(*m, true);
    LabelFrom->setText(fFrom == 0 ? LangText("erste Messung", "first measurement") : CnvBatchTimeText(fFrom));
    LabelTo->setText(fTo == kCnvAllTo ? LangText("letzte Messung", "last measurement") : CnvBatchTimeText(fTo));
    // Checked before the timer starts, since TimerNextTimer uses fList without a null check.
    if (!fList || fList->empty()) {
        message(LangText("Die Liste ist leer.", "The list is empty."));
        done(kCnvBatchError);
        return;
    }
    TimerNext->start();
}

// Names the recording in work for messages and lists. fListIdx is already one past it, hence the
// -1; before the first recording the name is empty.
QString TCnvBatchNDlgForm::CurrentName() const {
    if (!fList || fListIdx <= 0 || fListIdx > int32_t(fList->size()))
        return QString();
    const TRecordingItem &it = (*fList)[size_t(fListIdx - 1)];
    return it.FieldName + " / " + it.PointName + " / " + it.RecName + " (" + it.FileName + ")";
}

void TCnvBatchNDlgForm::TimerNextTimer() {
    TimerNext->stop();
    // A tick that arrives after done must not start another recording.
    if (!fRunning)
        return;
    if (fListIdx >= int32_t(fList->size())) {
        // A batch that wrote no file at all has failed, however each of its
        // recordings was passed over.
        done(fWritten.isEmpty() ? kCnvBatchError : QDialog::Accepted);
        return;
    }
    const TRecordingItem &it = (*fList)[size_t(fListIdx)];
    uint8_t type = 0;
    uint16_t serial = 0, rec = 0;
    DevFileNameToIds(it.FileName, type, serial, rec);
    LabelType->setText(TypeIDToModelCode(type) + " [" + QString::number(serial) + "]");
    LabelMessfeld->setText(it.FieldName);
    LabelMessstelle->setText(it.PointName);
    LabelAufzeichnung->setText(it.RecName);
    GaugeCnvFile->setValue(0);
    // Moved on before anything can fail, so that each way back through TimerNext reaches the next
    // recording instead of repeating this one. From here on CurrentName names it.
    fListIdx += 1;
    // Without an MDL engine a recording of that type is treated like the others and goes to the
    // KDL engine if TakesType accepts it.
    const bool mdl = type == kTypeMDL && EngineMDL();
    // A refused type does not end the batch, unlike a failed conversion: it is noted as skipped
    // or, after a message, as refused, and the next recording follows.
    if (!mdl && !TakesType(type)) {
        if (fSkip)
            fSkipped << CurrentName();
        else {
            message(RefusedTypeText());
            fRefused << CurrentName();
        }
        TimerNext->start();
        return;
    }
    // Set before BeforeStart and Start, because the engine callbacks and the action timer pick
    // their engine by it.
    IsMDLActive = mdl;
    if (!BeforeStart(mdl))
        return; // BeforeStart has ended the recording
    if (mdl) {
        EngineMDL()->fNameDEV = it.FileName;
        EngineMDL()->Start();
    } else {
        EngineKDL().fNameDEV = it.FileName;
        EngineKDL().Start();
    }
}

// Drives the active engine by one step per tick. Gauge and target path are refreshed before the
// step, the overall gauge and the times after it.
void TCnvBatchNDlgForm::TimActionTimer() {
    int32_t from = 0, to = kCnvAllTo, act = 0, file = 0;
    if (IsMDLActive) {
        TKVCnvBaseMDL *m = EngineMDL();
        GaugeCnvFile->setValue(m->PercentOfFile());
        LabelDst->setText(TargetPathMDL());
        // May call EngineOK, EngineError or EngineCancel before it returns, and so may even end
        // the batch. The values are copied out of the engine afterwards.
        m->ExeHandler(kEvTimer);
        from = m->fFromIs;
        to = m->fToIs;
        act = m->fActual;
        file = m->PercentOfFile();
    } else {
        TKVCnvBaseKDL &k = EngineKDL();
        GaugeCnvFile->setValue(k.PercentOfFile());
        LabelDst->setText(TargetPathKDL());
        k.ExeHandler(kEvTimer);
        from = k.fFromIs;
        to = k.fToIs;
        act = k.fActual;
        file = k.PercentOfFile();
    }
    // The step has closed the dialog through done, so the display is left alone.
    if (!fRunning)
        return;
    // Taken after the step: before its first step a converter still reports
    // where its previous recording ended.
    GaugeCnvAll->setValue(PercentOfAll(file));
    LabelFrom->setText(from == 0 ? LangText("erste Messung", "first measurement") : CnvBatchTimeText(from));
    LabelTo->setText(to == kCnvAllTo ? LangText("letzte Messung", "last measurement") : CnvBatchTimeText(to));
    // An actual time of 0 means that there is none to show yet.
    LabelAct->setText(act == 0 ? QString() : CnvBatchTimeText(act));
}

QString TCnvBatchNDlgForm::TargetPathKDL() { return EngineKDL().fPathTXT; }

QString TCnvBatchNDlgForm::TargetPathMDL() { return EngineMDL() ? EngineMDL()->fPathTXT : QString(); }

// Ends a recording that could not be converted. With the skip setting it is noted and the batch
// goes on; without it the text is shown and the whole batch ends as an error, leaving the rest of
// the list unconverted.
void TCnvBatchNDlgForm::RecordingFailed(const QString &aText) {
    Release();
    if (fSkip) {
        fSkipped << CurrentName();
        TimerNext->start();
        return;
    }
    message(aText);
    done(kCnvBatchError);
}

void TCnvBatchNDlgForm::EngineOK() {
    const bool mdl = IsMDLActive;
    const QString path = mdl ? TargetPathMDL() : TargetPathKDL();
    LabelDst->setText(path);
    // A failure here ends the batch even with the skip setting, and the recording is not listed as
    // written.
    if (!AfterOK(mdl)) {
        Release();
        done(kCnvBatchError);
        return;
    }
    // The converter's warning is read before Release: it names what the
    // file leaves out, and the user must learn of it.
    const QString warning = mdl ? EngineMDL()->fWarning : EngineKDL().fWarning;
    if (!warning.isEmpty())
        fWarnings << CurrentName() + "\n" + warning;
    Release();
    // Remembered for two uses: WrnOverwrite protects the files of this batch by it, and an empty
    // list at the end makes the batch a failure.
    fWritten << path;
    GaugeCnvFile->setValue(100);
    // Counts the current recording in full: for the third of 4 this is (200 + 100) / 4 = 75.
    GaugeCnvAll->setValue(PercentOfAll(100));
    if (fView && ViewsResult() && OnOpenInEditor)
        OnOpenInEditor(path);
    TimerNext->start();
}

void TCnvBatchNDlgForm::EngineError() {
    // Read before RecordingFailed, which calls Release first.
    const QString status = IsMDLActive ? EngineMDL()->StatusText() : EngineKDL().StatusText();
    RecordingFailed(LangText("Fehler bei Datenkonvertierung :", "Error during data conversion:") + "\n\n" + status);
}

// A cancelled recording cancels the whole batch, whatever the skip setting says.
void TCnvBatchNDlgForm::EngineCancel() {
    Release();
    done(QDialog::Rejected);
}

// Decides whether an existing target may be replaced. It agrees without asking after an "All"
// answer, or when the name was made automatically and an overwrite setting is on. A file written
// earlier in this batch is asked for in any case, as two recordings with the same target would
// otherwise replace each other unnoticed.
int32_t TCnvBatchNDlgForm::WrnOverwrite(bool aMdl, const QString &aPath) {
    // A reference, so that "All" is kept per engine: agreeing for KDL files does not cover MDL
    // files.
    bool &all = aMdl ? fAllMDL : fAllKDL;
    const bool ownFile = fWritten.contains(aPath);
    if (!ownFile && (all || (AutoNamed(aMdl) && (fOverwrite || OverwriteOption(aMdl)))))
        return kMrYes;
    int32_t answer;
    if (OnAskOverwrite)
        answer = OnAskOverwrite(aPath);
    else {
        WarnOverwrite.DstPath = aPath;
        answer = WarnOverwrite.Execute();
    }
    if (answer == kMrAll) {
        all = true;
        return kMrYes; // the converter keeps asking, so that a file of this batch is still asked for
    }
    return answer;
}

QFileDialog *TCnvBatchNDlgForm::SaveDialog() {
    // Made when a target is first chosen: the hub builds its conversion
    // dialogs at start, and a file dialog costs more than its window.
    if (!SaveDlg)
        SaveDlg = NewTargetSaveDialog(this);
    return SaveDlg;
}

// Takes the suggested path in aPath and replaces it with the chosen one. On false aPath is
// unchanged, and nothing was selected.
bool TCnvBatchNDlgForm::SelectDst(QString &aPath) {
    if (OnSelectDst)
        return OnSelectDst(aPath);
    // Called for its effect: it makes sure SaveDlg exists before the lines below use it.
    SaveDialog();
    SaveDlg->setWindowTitle(LangText("Zieldatei", "Target file"));
    const QStringList filters = TargetFilterText().split(QStringLiteral(";;"));
    SaveDlg->setNameFilters(filters);
    if (filters.size() > 1)
        SaveDlg->selectNameFilter(filters[1]);
    const QFileInfo fi(aPath);
    SaveDlg->setDirectory(fi.absolutePath());
    SaveDlg->selectFile(fi.fileName());
    if (SaveDlg->exec() != QDialog::Accepted || SaveDlg->selectedFiles().isEmpty())
        return false;
    // The user's spelling is kept; only a missing extension is added.
    QString chosen = SaveDlg->selectedFiles().first();
    // "result" gets the target extension, while "result.old" keeps its own. A name such as "run.1"
    // also counts as having one.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += "." + TargetExt();
    aPath = chosen;
    return true;
}

// Stops the timers first, so that no further tick drives an engine while it is being stopped. Both
// engines are treated alike, whichever was active.
void TCnvBatchNDlgForm::StopAll() {
    TimerNext->stop();
    TimAction->stop();
    EngineKDL().Stop();
    EngineKDL().RemoveTemp();
    if (TKVCnvBaseMDL *m = EngineMDL()) {
        m->Stop();
        m->RemoveTemp();
    }
}

// The single way out of the dialog, for success, error and cancelling. Release may already have
// run for the last recording, as in EngineCancel, so it has to bear a second call. Clearing
// fRunning lets the next showing start a new batch.
void TCnvBatchNDlgForm::done(int r) {
    // Nothing of the batch may run once it is closed, and a workbook is only
    // freed when no converter fills it any more.
    StopAll();
    Release();
    fRunning = false;
    QDialog::done(r);
}

// Escape, the window's close button and the cancel button arrive here, so closing the window in
// the middle of a conversion also stops the engines.
void TCnvBatchNDlgForm::reject() { done(QDialog::Rejected); }

} // namespace ManagerNG
