/*
 * Lets the user prepare a normalisation zero or a pressure datum for the sensors of one target.
 * Prepare copies the READ set of each sensor into fWrite; list row, fWrite index and sensor index
 * are the same number, so the later steps go by row. SelectLine enables the button that suits the
 * current row, and Normalise and Datum change that row's copy. When the dialog finishes with mrOk,
 * Commit hands the copies to the sensors.
 */
#include "programs/probe/ModeSenSelectDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditREL.h"
#include "base/KVEditTOC.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVValue.h"
#include "base/KVWarnTOC.h"
#include "device/KVTarget.h"
#include "programs/probe/SensorSettings.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Probe {

namespace {
// The German texts are the strings the constructor gives the widgets, ampersands included, so
// change both places together.
const TKVTextPairs kPairs{
    {"Sensor Normierung", "Sensor normalization"},
    {"&Normierung", "&Normalization"},
    {"&Abstich", "&Datum"},
    {"Abbruch", "Cancel"},
};
} // namespace

TModeSenSelectDlgForm::TModeSenSelectDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("ModeSenSelectDlgForm"));
    setWindowTitle(QStringLiteral("Sensor Normierung"));
    auto *outer = new QHBoxLayout(this);
    ListOfSen = new QListWidget(this);
    ListOfSen->setObjectName(QStringLiteral("ListOfSen"));
    ListOfSen->setMinimumSize(220, 150);
    outer->addWidget(ListOfSen, 1);
    auto *col = new QVBoxLayout;
    BtnRel = new QPushButton(QStringLiteral("&Normierung"), this);
    BtnRel->setObjectName(QStringLiteral("BtnRel"));
    BtnTOC = new QPushButton(QStringLiteral("&Abstich"), this);
    BtnTOC->setObjectName(QStringLiteral("BtnTOC"));
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    col->addWidget(BtnRel);
    col->addWidget(BtnTOC);
    col->addStretch();
    col->addWidget(BtnOK);
    col->addWidget(BtnCancel);
    outer->addLayout(col);
    connect(ListOfSen, &QListWidget::currentRowChanged, this, [this](int r) { SelectLine(r); });
    connect(BtnRel, &QPushButton::clicked, this, [this] { Normalise(); });
    connect(BtnTOC, &QPushButton::clicked, this, [this] { Datum(); });
    connect(this, &QDialog::finished, this, [this](int r) {
        if (r == mrOk)
            Commit();
    });
}

void TModeSenSelectDlgForm::Prepare() {
    TranslateForm(this);
    ListOfSen->clear();
    fWrite.clear();
    if (!pTarget)
        return;
    for (int i = 0; i < pTarget->iNumOfSen; ++i) {
        const TSensor *s = pTarget->Sen(i);
        // Stopping instead of skipping keeps row, copy and sensor index equal; a skipped entry
        // would shift the ones after it.
        if (!s)
            break;
        ListOfSen->addItem(SensorIDToName(s->iSensorID));
        TSensorData w = s->READ;
        // READ may carry set flags. Cleared here, they mark just what is entered in this dialog.
        w.ALIAS.bIsChanged = false;
        w.CALC.bIsChanged = false;
        fWrite.push_back(w);
    }
    if (ListOfSen->count() > 0)
        ListOfSen->setCurrentRow(0);
    // For an empty list the row is -1, and this call then disables both buttons.
    SelectLine(ListOfSen->currentRow());
}

void TModeSenSelectDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    ListOfSen->setFocus();
}

// At most one button is enabled. With GetPrsSensor() at 1, row 1 enables BtnTOC, rows 0 and 2
// enable BtnRel, and row -1 enables neither.
void TModeSenSelectDlgForm::SelectLine(int aRow) {
    const bool any = aRow >= 0 && size_t(aRow) < fWrite.size();
    const bool prs = any && pTarget && aRow == pTarget->GetPrsSensor();
    BtnTOC->setEnabled(prs);
    BtnRel->setEnabled(any && !prs);
}

void TModeSenSelectDlgForm::Normalise() {
    const int row = ListOfSen->currentRow();
    const TSensor *s = pTarget ? pTarget->Sen(row) : nullptr;
    // A row of -1 becomes a huge size_t and fails the size check.
    if (!s || size_t(row) >= fWrite.size())
        return;
    TSensorData &w = fWrite[size_t(row)];
    const uint8_t out = s->READ.OUTPUT.iUnitID;
    // The start value comes from PARAM, while the result goes to CALC, so a second call starts
    // from the parameter again and not from the last entry.
    double zero = s->BaseValToUnitVal(out, w.PARAM.dParamONEbase);
    const bool ok = OnEditREL ? OnEditREL(s->iSensorID, out, s->IsAI(), s->READ.ALIAS.sAliasUnit, zero)
                              : TKVEditREL().Execute(s->iSensorID, out, s->IsAI(), s->READ.ALIAS.sAliasUnit, zero);
    if (!ok)
        return;
    // The zero stands in the output unit here, also for an analog input.
    w.CALC.iParam[0] = RoundedBaseValue(out, zero);
    // Slot 0 holds the zero with its base unit. Slot 1 is cleared because the copy of READ may
    // still hold values there.
    w.CALC.iUnitID[0] = uint8_t(BaseUnitIDOf(out));
    w.CALC.iUnitID[1] = 0;
    w.CALC.iParam[1] = 0;
    w.CALC.bIsChanged = true;
}

void TModeSenSelectDlgForm::Datum() {
    const int row = ListOfSen->currentRow();
    if (!pTarget || row != pTarget->GetPrsSensor() || size_t(row) >= fWrite.size())
        return;
    // The warning comes before the input. Refusing either one returns before the copy is touched,
    // so no change is marked.
    if (!(OnWarnTOC ? OnWarnTOC() : TKVWarnTOC().Execute()))
        return;
    double metres = 0;
    if (OnEditTOC) {
        if (!OnEditTOC(metres))
            return;
    } else {
        TKVEditTOC toc;
        if (!toc.Execute())
            return;
        metres = toc.Value;
    }
    TSensorData &w = fWrite[size_t(row)];
    SetPressureDatum(w, metres);
    w.CALC.bIsChanged = true;
}

void TModeSenSelectDlgForm::Commit() {
    if (!pTarget)
        return;
    for (size_t i = 0; i < fWrite.size(); ++i)
        if (TSensor *s = pTarget->Sen(int(i))) {
            // WRITE is replaced for unedited sensors too, with cleared flags. READ takes over
            // PARAM alone, so its other values stay current.
            s->WRITE = fWrite[i];
            s->READ.PARAM = fWrite[i].PARAM;
        }
    // A second Commit then writes nothing until Prepare has filled the copies again.
    fWrite.clear();
}

} // namespace Probe
