/*
 * Builds the settings dialog and carries the port and the validation flag between its widgets and
 * an option record. The caller fills it with SetData, runs Execute and takes the values with
 * GetData; the record is not touched in between, so leaving out GetData after a cancel discards
 * the input.
 */
#include "programs/hub/OptionsEnvDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/hub/OptionsEnv.h"
#include "programs/hub/Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerNG {

namespace {
const auto L = HubText;
} // namespace

TOptionsEnvDlgForm::TOptionsEnvDlgForm(QWidget *aOwner) : TKVDialogForm(aOwner) {
    setObjectName(QStringLiteral("OptionsEnvDlgForm"));
    setWindowTitle(L("Einstellungen", "Settings"));
    auto *outer = new QVBoxLayout(this);
    ComboBoxComPB = new QComboBox(this);
    ComboBoxComPB->setObjectName(QStringLiteral("ComboBoxComPB"));
    // The order of adding makes the list index equal to the stored number: COM1 is 0, COM16 is 15.
    for (int i = 1; i <= kNumOfComPorts; ++i)
        ComboBoxComPB->addItem(QStringLiteral("COM%1").arg(i));
    auto *label = new QLabel(L("&Sonden direkt angeschlossen an", "&Probes connected directly to"), this);
    // The buddy makes the label's shortcut letter move the focus to the port list.
    label->setBuddy(ComboBoxComPB);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(ComboBoxComPB);
    row->addStretch();
    outer->addLayout(row);
    CheckValidate = new QCheckBox(L("Dateien vor der Verwendung &prüfen", "&Validate files before use"), this);
    CheckValidate->setObjectName(QStringLiteral("CheckValidate"));
    outer->addWidget(CheckValidate);
    outer->addSpacing(8);
    outer->addLayout(HubOkCancelRow(this, BtnOK, BtnCancel));
}

void TOptionsEnvDlgForm::SetData(const TOptionsEnv &aOpt) {
    CheckValidate->setChecked(aOpt.bValidate);
    // A stored index outside COM1..COM16 shows no port; OK then keeps it.
    ComboBoxComPB->setCurrentIndex(aOpt.iComPortPB >= 0 && aOpt.iComPortPB < kNumOfComPorts ? aOpt.iComPortPB : -1);
}

void TOptionsEnvDlgForm::GetData(TOptionsEnv &aOpt) const {
    aOpt.bValidate = CheckValidate->isChecked();
    // With no port selected the index is -1; a record holding 20 therefore keeps 20 instead of
    // taking -1.
    if (ComboBoxComPB->currentIndex() >= 0)
        aOpt.iComPortPB = ComboBoxComPB->currentIndex();
}

int TOptionsEnvDlgForm::Execute() { return RunModal(this); }

} // namespace ManagerNG
