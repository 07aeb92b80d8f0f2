/*
 * Shows the progress of an import that runs in steps on the dialog's own thread. showEvent hands
 * the caller's settings to InsNewFiles and queues its start; each timeout of TimAction then
 * refreshes the labels and runs one step. The import reports its end through three callbacks,
 * which close the dialog with the matching result. running_ is set from showing until the end and
 * guards against a second start.
 */
#include "programs/handheld/InsertDlg.h"

#include "base/KVLocalization.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

namespace Android {

namespace {
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}
// Serves both as the labels' least width and as the limit for shortening, so a long path does not
// widen the dialog.
constexpr int kValueWidth = 320;
} // namespace

TInsertDlgForm::TInsertDlgForm(QWidget *aParent) : TKVDialogForm(aParent) {
    setObjectName(QStringLiteral("InsertDlgForm"));
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    CapHeading = label("CapHeading");
    CapName = label("CapName");
    CapProject = label("CapProject");
    CapPoint = label("CapPoint");
    CapFile = label("CapFile");
    LabelRecName = label("LabelRecName");
    LabelProject = label("LabelProject");
    LabelName = label("LabelName");
    LabelDst = label("LabelDst");
    LabelWait = label("LabelWait");
    QFont bold = CapHeading->font();
    bold.setBold(true);
    CapHeading->setFont(bold);
    LabelWait->setFont(bold);
    LabelWait->setCursor(Qt::WaitCursor);
    for (QLabel *l : {LabelRecName, LabelProject, LabelName, LabelDst})
        l->setMinimumWidth(kValueWidth);
    grid->addWidget(CapHeading, 0, 0, 1, 2);
    grid->addWidget(CapName, 1, 0);
    grid->addWidget(LabelRecName, 1, 1);
    grid->addWidget(CapProject, 2, 0);
    grid->addWidget(LabelProject, 2, 1);
    grid->addWidget(CapPoint, 3, 0);
    grid->addWidget(LabelName, 3, 1);
    grid->addWidget(CapFile, 4, 0);
    grid->addWidget(LabelDst, 4, 1);
    grid->addWidget(LabelWait, 5, 0, 1, 2, Qt::AlignCenter);

    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    // Each start gives one timeout, so the timer has to be started again for every further step.
    // InsNewFiles gets the pointer for that below.
    TimAction->setSingleShot(true);
    InsNewFiles.Timer = TimAction;
    // The import fills the same two targets that TimActionTimer reads for the labels.
    InsNewFiles.fTarget = &KDL;
    InsNewFiles.fTargetMDL = &MDL;
    InsNewFiles.Credit = 0;
    connect(TimAction, &QTimer::timeout, this, [this] { TimActionTimer(); });
    InsNewFiles.OnActionOK = [this](TKVAction *, int, int) { done(mrOk); };
    InsNewFiles.OnActionCancel = [this](TKVAction *, int, int) { done(mrCancel); };
    InsNewFiles.OnActionError = [this](TKVAction *, int, int) {
        running_ = false;
        // Without an error text no box appears, but the dialog still ends with mrNo.
        if (!InsNewFiles.fLastError.isEmpty()) {
            if (OnMessage)
                OnMessage(InsNewFiles.fLastError, mtError);
            else
                ShowMsgDlg(InsNewFiles.fLastError, mtError, {mbOK});
        }
        done(mrNo);
    };
    Translate();
}

// Stopped here while the timer and both targets still exist; the timer, a child object, is deleted
// only later by the base class.
TInsertDlgForm::~TInsertDlgForm() { InsNewFiles.Stop(); }

void TInsertDlgForm::Translate() {
    setWindowTitle(QStringLiteral("LimnoroNG.Android - Import"));
    CapHeading->setText(L("von Aufzeichnung", "from recording"));
    CapName->setText(QStringLiteral("Name"));
    CapProject->setText(L("Messfeld", "Measurement field"));
    CapPoint->setText(L("Messstelle", "Measurement point"));
    CapFile->setText(L("Datei", "File"));
    // Also wipes the values of an earlier import, since showEvent calls this before each new one.
    for (QLabel *l : {LabelRecName, LabelProject, LabelName, LabelDst})
        l->setText(L("unbekannt", "unknown"));
    LabelWait->setText(L("Bitte warten ..", "Please wait .."));
}

void TInsertDlgForm::showEvent(QShowEvent *aEvent) {
    TKVDialogForm::showEvent(aEvent);
    // A further show event during an import must not start it again or reset the labels.
    if (running_)
        return;
    Translate();
    // Copied at this point, so the caller has to set these fields before showing the dialog; later
    // changes do not reach the running import.
    InsNewFiles.fRootSrc = fRootSrc;
    InsNewFiles.fRootDst = fRootDst;
    InsNewFiles.fErase = fErase;
    InsNewFiles.fLOGToDTA = fLOGToDTA;
    InsNewFiles.fCopy = fCopy;
    InsNewFiles.fValidate = fValidate;
    InsNewFiles.fWithLOG = true;
    InsNewFiles.fLOGPath = QStringLiteral("IMPORT.LOG");
    running_ = true;
    // Started from the event loop: an import that ends at once must not end
    // the dialog before its modal loop runs.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed while the start was still queued; done clears the flag,
        // and nothing is started then.
        if (running_)
            InsNewFiles.Start();
    });
}

// The labels show the state before the step.
void TInsertDlgForm::TimActionTimer() {
    SetActiveFile(InsNewFiles.fPathActive);
    // The second letter of the file name decides: "AM01.DEV" takes its labels from MDL, "AB01.DEV"
    // from KDL. An empty path gives no letter and so KDL.
    const bool logger = QFileInfo(InsNewFiles.fPathSrcDEV).fileName().mid(1, 1).toUpper() == QLatin1String("M");
    LabelProject->setText(logger ? MDL.READ.TS_Name : KDL.READ.INFO.sTSName);
    LabelName->setText(logger ? MDL.READ.MP_Name : KDL.READ.INFO.sMPName);
    LabelRecName->setText(logger ? MDL.READ.Name : KDL.READ.INFO.sName);
    // Comes last because this step may end the import and close the dialog through a callback.
    InsNewFiles.ExeHandler(kEvTimer);
}

void TInsertDlgForm::SetActiveFile(const QString &aPath) {
    const QString native = QDir::toNativeSeparators(aPath);
    // The tooltip keeps the full path, which the shortened label text may no longer show.
    LabelDst->setToolTip(native);
    LabelDst->setText(LabelDst->fontMetrics().elidedText(native, Qt::ElideMiddle, kValueWidth));
}

// Closing the dialog in any way stops a running import.
void TInsertDlgForm::done(int aResult) {
    // Cleared first, so that a start still waiting in the event loop is dropped. The callbacks of
    // InsNewFiles lead here too, so Stop may run from inside one of its own calls.
    running_ = false;
    InsNewFiles.Stop();
    TimAction->stop();
    TKVDialogForm::done(aResult);
}

} // namespace Android
