/*
 * Lists the sensors of a target and opens the settings dialog that fits the chosen one. Prepare
 * copies whole sensors into fWork, Options edits one of these copies through fAIDlg or fSenDlg,
 * and Commit carries the copies to the target when the dialog finishes with mrOk. List row, index
 * in fWork and IsFirst, and sensor index are the same number, so the list must not be sorted. The
 * two inner dialogs are passed in and reused, so Options loads them anew on each call.
 */
#include "programs/probe/OptionsSenSelectDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVTarget.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Probe {

namespace {
// Compared with >=, so higher states count as recording too.
constexpr int kRecStatusRecording = 4;
const TKVTextPairs kPairs{
    {"Sensoreinstellungen", "Sensor settings"},
    {"&Einstellungen ...", "&Settings ..."},
    {"Einstellungen in der &Sonde speichern", "Save the settings in the &probe"},
    {"Abbruch", "Cancel"},
};
} // namespace

// An analog input shows its alias, or without one its name and a number counted from 1: index 2
// gives the name followed by 3. Other sensors show their name even if they have an alias.
QString SensorListLine(const TSensor &aSensor, int aIndex) {
    if (!aSensor.IsAI())
        return SensorIDToName(aSensor.iSensorID);
    if (!aSensor.READ.ALIAS.sAlias.isEmpty())
        return aSensor.READ.ALIAS.sAlias;
    return SensorIDToName(aSensor.iSensorID) + QLatin1Char(' ') + QString::number(aIndex + 1);
}

// Options uses both inner dialogs without a null check, so both must exist for as long as this
// dialog can be used.
TOptionsSenSelectDlgForm::TOptionsSenSelectDlgForm(TOptionsSenDlgForm *aSenDlg, TOptionsSenAIDlgForm *aAIDlg,
                                                   QWidget *owner)
    : TKVDialogForm(owner), fSenDlg(aSenDlg), fAIDlg(aAIDlg) {
    setObjectName(QStringLiteral("OptionsSenSelectDlgForm"));
    setWindowTitle(QStringLiteral("Sensoreinstellungen"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ListOfSen = new QListWidget(this);
    ListOfSen->setObjectName(QStringLiteral("ListOfSen"));
    ListOfSen->setMinimumSize(220, 140);
    top->addWidget(ListOfSen, 1);
    auto *col = new QVBoxLayout;
    BtnOptions = new QPushButton(QStringLiteral("&Einstellungen ..."), this);
    BtnOptions->setObjectName(QStringLiteral("BtnOptions"));
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    col->addWidget(BtnOptions);
    col->addStretch();
    col->addWidget(BtnOK);
    col->addWidget(BtnCancel);
    top->addLayout(col);
    outer->addLayout(top);
    CheckSave = new QCheckBox(QStringLiteral("Einstellungen in der &Sonde speichern"), this);
    CheckSave->setObjectName(QStringLiteral("CheckSave"));
    outer->addWidget(CheckSave);
    connect(BtnOptions, &QPushButton::clicked, this, [this] { Options(); });
    connect(ListOfSen, &QListWidget::itemDoubleClicked, this, [this] { Options(); });
    connect(this, &QDialog::finished, this, [this](int r) {
        if (r == mrOk)
            Commit();
    });
}

void TOptionsSenSelectDlgForm::Prepare() {
    TranslateForm(this);
    ListOfSen->clear();
    fWork.clear();
    IsFirst.clear();
    if (!pTarget)
        return;
    for (int i = 0; i < pTarget->iNumOfSen; ++i) {
        const TSensor *s = pTarget->Sen(i);
        if (!s)
            break;
        TSensor w = *s;
        // Commit copies WRITE back for unedited sensors as well. Starting from READ with cleared
        // flags ensures that these carry no pending change.
        w.WRITE = w.READ;
        w.WRITE.ALIAS.bIsChanged = false;
        w.WRITE.CALC.bIsChanged = false;
        fWork.push_back(w);
        IsFirst.push_back(true);
        ListOfSen->addItem(SensorListLine(w, i));
    }
    const bool recording = pTarget->STATUS.iRecStatus >= kRecStatusRecording;
    CheckSave->setVisible(recording);
    CheckSave->setChecked(recording);
    if (ListOfSen->count() > 0)
        ListOfSen->setCurrentRow(0);
    adjustSize();
}

void TOptionsSenSelectDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    ListOfSen->setFocus();
}

void TOptionsSenSelectDlgForm::Options() {
    const int row = ListOfSen->currentRow();
    if (row < 0 || size_t(row) >= fWork.size())
        return;
    // The analog dialog keeps the address of this element, so fWork must not grow or be cleared
    // while it runs.
    TSensor &s = fWork[size_t(row)];
    const auto run = [this](QDialog &d) {
        // The cast holds because run is called with the two inner dialogs alone, and both derive
        // from TKVDialogForm.
        return OnSensorDialog ? OnSensorDialog(d) : static_cast<TKVDialogForm &>(d).ShowModal() == mrOk;
    };
    if (s.IsAI()) {
        fAIDlg->pSensor = &s;
        // The inner dialogs do not offer saving; CheckSave of this dialog stands for all sensors.
        fAIDlg->bSaveAvailable = false;
        fAIDlg->Prepare();
        const bool ok = run(*fAIDlg);
        if (ok && OnSensorDialog)
            fAIDlg->Apply(); // a replaced runner does not close the dialog with OK
        // Reset before the result is checked, so that after a cancel too the dialog keeps no
        // pointer into fWork.
        fAIDlg->pSensor = nullptr;
        if (!ok)
            return;
    } else {
        fSenDlg->fSensorID = s.iSensorID;
        fSenDlg->fUnitID = s.READ.OUTPUT.iUnitID;
        fSenDlg->bSaveAvailable = false;
        // Set here because Prepare of this dialog fills the unit list but not these two controls.
        fSenDlg->EditAlias->setText(s.READ.ALIAS.sAlias);
        fSenDlg->EditComma->setValue(s.READ.OUTPUT.iPrec);
        fSenDlg->Prepare();
        if (!run(*fSenDlg))
            return;
        if (OnSensorDialog)
            fSenDlg->TakeUnit();
        // The results go into the copy's WRITE set, and its READ set stays as it was, unlike for
        // an analog input, where Apply changes both.
        s.WRITE.OUTPUT.iUnitID = fSenDlg->fUnitID;
        s.WRITE.OUTPUT.iPrec = uint8_t(fSenDlg->EditComma->value());
        s.WRITE.ALIAS.sAlias = fSenDlg->EditAlias->text();
        s.WRITE.ALIAS.bIsChanged = true;
    }
    // Reached after OK only, so a row that was cancelled keeps true.
    IsFirst[size_t(row)] = false;
    // The alias of an analog input may have changed, and its line shows it.
    ListOfSen->item(row)->setText(SensorListLine(s, row));
}

void TOptionsSenSelectDlgForm::Commit() {
    if (!pTarget)
        return;
    for (size_t i = 0; i < fWork.size(); ++i)
        if (TSensor *s = pTarget->Sen(int(i))) {
            // Only what the dialogs edit: polling went on meanwhile.
            s->READ.ALIAS = fWork[i].READ.ALIAS;
            s->READ.OUTPUT = fWork[i].READ.OUTPUT;
            s->WRITE = fWork[i].WRITE;
        }
    // With the copies gone, another Commit changes nothing until Prepare has run again.
    fWork.clear();
}

} // namespace Probe
