/*
 * Holds two dialogs that schedule work for a logger. The first collects a control job through
 * TCtrlInputs, checks it in done and writes it into the target's WRITE.CTRL[0] only on acceptance.
 * The second leaves just a start time in its Start field. In both, done does the work before the
 * base class closes the dialog, and the optional callbacks of the first replace its message boxes
 * and clock.
 */
#include "programs/multilogger/ControlHPCDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/multilogger/DlgTools.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace MultiV2 {

bool CtrlNeedsReplaceQuestion(const TCtrlChoice &aChoice) { return aChoice.StartNow; }

// The target is kept as a reference and written to when the dialog is accepted, so it must outlive
// the dialog.
TControlHPCDlgForm::TControlHPCDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget) {
    setObjectName(QStringLiteral("ControlHPCDlgForm"));
    setWindowTitle(LangText("Neuer Steuerungsauftrag", "New control job"));
    auto *lay = new QVBoxLayout(this);
    Ctrl = new TCtrlInputs(false, this);
    lay->addWidget(Ctrl);
    lay->addLayout(OkCancelButtons(this));
}

void TControlHPCDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Only the first showing presets the inputs; showing the dialog again keeps what was entered.
    // Calling FormShow beforehand counts as that first time.
    if (!fFilled)
        FormShow();
}

void TControlHPCDlgForm::FormShow() {
    fFilled = true;
    // SetupPath must be set before the first showing, since it is handed on here, ahead of Preset.
    Ctrl->SetupPath = SetupPath;
    Ctrl->Preset(fTarget.TIME.Actual);
}

void TControlHPCDlgForm::done(int r) {
    if (r == QDialog::Accepted) {
        const TCtrlChoice c = Ctrl->Choice();
        // The choice goes into a local job first, so a failed check or a declined question leaves
        // the target untouched and the dialog open.
        TControlMDL job;
        WriteCtrlChoice(job, c);
        const QString err = CheckCtrlTimes(job, fTarget.READ, OnNow ? OnNow() : NowDevUTC());
        if (!err.isEmpty())
            return ReportDlgError(OnError, err);
        if (CtrlNeedsReplaceQuestion(c)) {
            const QString q = LangText("Die aktive Steuerung wird ersetzt und alle\r\nvorhandenen Aufträge in der "
                                       "Warteschlange\r\nwerden gelöscht.\r\n\r\nNeuen Auftrag speichern ?",
                                       "The active control will be replaced and all\r\nexisting tasks in the "
                                       "queue\r\nwill be deleted.\r\n\r\nSave new task?");
            // Any answer but Yes, including closing the box, returns to the dialog.
            if ((OnAsk ? OnAsk(q) : ShowMsgDlg(q, mtConfirmation, {mbYes, mbNo})) != mrYes)
                return;
        }
        // Both hurdles are passed, so the same choice now goes into the real target, and its table
        // is saved.
        WriteCtrlChoice(fTarget.WRITE.CTRL[0], c);
        Ctrl->Stored().Save(c.Table);
    }
    TKVDialogForm::done(r);
}

TStartDlgForm::TStartDlgForm(uint32_t aLoggerActual, QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("StartDlgForm"));
    setWindowTitle(LangText("Aufzeichnung fortsetzen", "Resume recording"));
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    RadioNow = new QRadioButton(LangText("&Sofort", "&Immediately"), this);
    RadioAt = new QRadioButton(LangText("S&tartzeit", "S&tart time"), this);
    EditStartDate = new QDateEdit(this);
    EditStartDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EditStartDate->setCalendarPopup(true);
    EditStartDate->setMinimumWidth(120);
    EditStartTime = new QTimeEdit(this);
    EditStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    g->addWidget(RadioNow, 0, 0);
    g->addWidget(RadioAt, 1, 0);
    g->addWidget(EditStartDate, 1, 1);
    g->addWidget(EditStartTime, 1, 2);
    lay->addLayout(g);
    lay->addLayout(OkCancelButtons(this));
    // The time fields get a proposal derived from the logger's clock even though they start
    // disabled, so choosing the start time option shows a usable value.
    const QDateTime s = DateTimeToQDateTime(NextHourShown(aLoggerActual));
    EditStartDate->setDate(s.date());
    EditStartTime->setTime(s.time());
    const auto upd = [this] {
        EditStartDate->setEnabled(RadioAt->isChecked());
        EditStartTime->setEnabled(RadioAt->isChecked());
    };
    connect(RadioAt, &QRadioButton::toggled, this, upd);
    RadioNow->setChecked(true);
    // RadioAt was never checked, so selecting RadioNow sends no toggled signal from it; this call
    // sets the first enabled state.
    upd();
}

void TStartDlgForm::done(int r) {
    // On cancel Start keeps its value, initially 0, which also means at once. A caller therefore
    // has to check the modal result first. A picked time is local and is converted to UTC device
    // time.
    if (r == QDialog::Accepted)
        Start = RadioNow->isChecked()
                    ? 0u
                    : LocalPickToDevUTC(QDateTimeToDateTime(EditStartDate->date(), EditStartTime->time()));
    TKVDialogForm::done(r);
}

} // namespace MultiV2
