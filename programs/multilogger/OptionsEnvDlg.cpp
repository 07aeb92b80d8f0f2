/*
 * Builds the two-page settings dialog and carries part of a TOptionsEnv record through its
 * widgets. The caller passes the record in with SetData, shows the dialog and fetches the result
 * with GetData. The widgets are the only storage in between, so nothing reaches the record until
 * GetData runs, and the caller has to decide by the dialog's result whether to call it. The packet
 * size is checked when the dialog is about to close with OK.
 */
#include "programs/multilogger/OptionsEnvDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/Strings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace MultiV2 {

// Both limits belong to the range: 128 and 65535 pass, 127 and 65536 do not.
bool PacketSizeValid(int aSize) { return aSize >= kMinXLPktsize && aSize <= kMaxXLPktsize; }

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    setWindowTitle(LangText("Einstellungen", "Settings"));
    auto *lay = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    auto *opt = new QWidget;
    auto *ol = new QVBoxLayout(opt);
    // Sets the object name along with the text, so a box can be found by a name that does not
    // change with the language.
    const auto check = [](QWidget *parent, const char *name, const QString &text) {
        auto *c = new QCheckBox(text, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CheckStartMax =
        check(opt, "CheckStartMax", LangText("Mit &maximiertem Fenster starten", "&Start with maximized window"));
    CheckAutoRead = check(opt, "CheckAutoRead",
                          LangText("Gespeicherte Daten &automatisch auslesen", "&Read stored data automatically"));
    CheckUseXL = check(opt, "CheckUseXL",
                       LangText("&XL-Pakete verwenden (ab Firmware 2.10)", "Use &XL packets (from firmware 2.10)"));
    EditPktsize = new QSpinBox(opt);
    EditPktsize->setObjectName(QStringLiteral("EditPktsize"));
    // Wider than accepted, so that OK can refuse an entry with its message.
    EditPktsize->setRange(0, 99999);
    auto *row = new QFormLayout;
    row->addRow(LangText("Maximale &Paketgröße", "Maximum &packet size"), EditPktsize);
    for (QWidget *w : {static_cast<QWidget *>(CheckStartMax), static_cast<QWidget *>(CheckAutoRead),
                       static_cast<QWidget *>(CheckUseXL)})
        ol->addWidget(w);
    ol->addLayout(row);
    ol->addStretch(1);
    auto *cnv = new QWidget;
    auto *cl = new QVBoxLayout(cnv);
    CheckAutoConvert =
        check(cnv, "CheckAutoConvert",
              LangText("Daten beim Auslesen &automatisch konvertieren", "&Automatically convert data when reading"));
    auto *target = new QGroupBox(LangText("Zielformat", "Target format"), cnv);
    auto *tl = new QVBoxLayout(target);
    // These are independent check boxes, so both formats can be ticked together, or neither.
    CheckCnvTxt = check(target, "CheckCnvTxt", LangText("&Standard-Textformat", "&Standard text format"));
    CheckCnvHpc = check(target, "CheckCnvHpc", LangText("&Hydra-Textformat", "&Hydra text format"));
    tl->addWidget(CheckCnvTxt);
    tl->addWidget(CheckCnvHpc);
    cl->addWidget(CheckAutoConvert);
    cl->addWidget(target);
    cl->addStretch(1);
    // The order of the tabs matters: showEvent and done select index 0 and rely on it being the
    // page with EditPktsize.
    Pages->addTab(opt, LangText("&Optionen", "&Options"));
    Pages->addTab(cnv, LangText("&Konvertierung", "&Conversion"));
    lay->addWidget(Pages, 1);
    lay->addLayout(OkCancelButtons(this));
}

void TOptionsEnvDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    Pages->setCurrentIndex(0);
}

// The spin box clamps what it is given to its own range: a stored packet size of 200000 appears as
// 99999, which OK then refuses.
void TOptionsEnvDlgForm::SetData(const TOptionsEnv &o) {
    CheckStartMax->setChecked(o.bStartMax);
    CheckAutoRead->setChecked(o.bAutoRead);
    CheckUseXL->setChecked(o.bUseXL);
    EditPktsize->setValue(o.iXLPktsize);
    CheckAutoConvert->setChecked(o.bAutoConvert);
    CheckCnvTxt->setChecked(o.bCnvTxt);
    CheckCnvHpc->setChecked(o.bCnvHpc);
}

// Only the seven options shown here are written. Target address, port, id and type, bShowInfo, the
// HPC modes and the user's data keep what the record holds, so pass the record being edited and
// not a fresh one.
void TOptionsEnvDlgForm::GetData(TOptionsEnv &o) const {
    o.bStartMax = CheckStartMax->isChecked();
    o.bAutoRead = CheckAutoRead->isChecked();
    o.bUseXL = CheckUseXL->isChecked();
    o.iXLPktsize = EditPktsize->value();
    o.bAutoConvert = CheckAutoConvert->isChecked();
    o.bCnvTxt = CheckCnvTxt->isChecked();
    o.bCnvHpc = CheckCnvHpc->isChecked();
}

void TOptionsEnvDlgForm::done(int r) {
    // Only OK is checked; Cancel closes even with a bad size in the box. The size has to be valid
    // even when CheckUseXL is not ticked.
    if (r == QDialog::Accepted && !PacketSizeValid(EditPktsize->value())) {
        if (OnError)
            OnError(TxtInvalidPacketSize());
        else
            ShowMsgDlg(TxtInvalidPacketSize(), mtError, {mbOK});
        // The user may have pressed OK on the conversion page, so the page with the faulty entry
        // comes forward before it gets the focus. Returning without the base call keeps the dialog
        // open.
        Pages->setCurrentIndex(0);
        EditPktsize->setFocus();
        return;
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
