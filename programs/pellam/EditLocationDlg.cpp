/*
 * Shows the name and the two heights stored in a probe's data and lets the user change the
 * heights. Target has to be set before FormShow, which fills the labels from READ.INFO and then
 * starts WRITE.INFO as a copy of it. The buttons and the two Apply methods take separate routes to
 * the same place: both pass the bundle from Heights to the shared height functions, with true for
 * ROK and false for GOK. READ.INFO itself is not changed here.
 */
#include "programs/pellam/EditLocationDlg.h"

#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Pellam {

TEditLocationDlgForm::TEditLocationDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("EditLocationDlg"));
    setWindowTitle(LangText("Daten der Messstelle", "Measurement point data"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(LangText("Diese Sonde ist mit folgenden Daten\r\n programmiert:",
                                         "This probe is programmed with the\r\n following data:"),
                                this));
    auto *grid = new QGridLayout;
    LabelMes = new QLabel(this);
    LabelMes->setObjectName(QStringLiteral("LabelMes"));
    LabelActROK = new QLabel(this);
    LabelActROK->setObjectName(QStringLiteral("LabelActROK"));
    LabelActGOK = new QLabel(this);
    LabelActGOK->setObjectName(QStringLiteral("LabelActGOK"));
    for (QLabel *l : {LabelMes, LabelActROK, LabelActGOK}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    BtnROKInput = new QPushButton(LangText("&ROK ändern", "Change &ROK"), this);
    BtnROKInput->setObjectName(QStringLiteral("BtnROKInput"));
    BtnGOKInput = new QPushButton(LangText("&GOK ändern", "Change &GOK"), this);
    BtnGOKInput->setObjectName(QStringLiteral("BtnGOKInput"));
    grid->addWidget(new QLabel(LangText("Name der Messstelle", "Name of the measurement point"), this), 0, 0);
    grid->addWidget(LabelMes, 0, 1, 1, 2);
    grid->addWidget(new QLabel(LangText("Höhe ROK über NN.:", "Height TOC above MSL:"), this), 1, 0);
    grid->addWidget(LabelActROK, 1, 1);
    grid->addWidget(BtnROKInput, 1, 2);
    grid->addWidget(new QLabel(LangText("Höhe GOK über NN.:", "Height GL above MSL:"), this), 2, 0);
    grid->addWidget(LabelActGOK, 2, 1);
    grid->addWidget(BtnGOKInput, 2, 2);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    auto *ask = new QLabel(
        LangText("Bitte geben Sie die Höhen über NN. ein.", "Please enter the heights above mean sea level."), this);
    outer->addWidget(ask);
    AddOkCancelRow(this, outer);
    setMinimumWidth(420);
    // The buttons call the public click methods, so a direct call to those does the same as a
    // click.
    connect(BtnROKInput, &QPushButton::clicked, this, [this] { BtnROKInputClick(); });
    connect(BtnGOKInput, &QPushButton::clicked, this, [this] { BtnGOKInputClick(); });
}

// Built anew on each call, so it follows the current Target, which must not be null. It points at
// the WRITE record, not at the values read.
THeightRow TEditLocationDlgForm::Heights() { return {&Target->WRITE.INFO, LabelActROK, LabelActGOK, BtnGOKInput}; }

void TEditLocationDlgForm::FormShow() {
    const TInfo &r = Target->READ.INFO;
    LabelMes->setText(r.sMPName);
    LabelActGOK->setText(HeightLabel(r.iGOK, r.iGOKUnit));
    LabelActROK->setText(HeightLabel(r.iROK, r.iROKUnit));
    // GOK can be changed only once ROK has a unit; unit 0 leaves the button grey.
    BtnGOKInput->setEnabled(r.iROKUnit != 0);
    // The whole record is copied, so fields this dialog does not offer keep the values that were
    // read.
    Target->WRITE.INFO = r;
}

void TEditLocationDlgForm::BtnROKInputClick() { EnterHeight(this, Heights(), true, OnHeightDialog, OnMessage); }
void TEditLocationDlgForm::BtnGOKInputClick() { EnterHeight(this, Heights(), false, OnHeightDialog, OnMessage); }
bool TEditLocationDlgForm::ApplyROK(double aMetres) { return ApplyHeight(Heights(), true, aMetres, OnMessage); }
bool TEditLocationDlgForm::ApplyGOK(double aMetres) { return ApplyHeight(Heights(), false, aMetres, OnMessage); }

} // namespace Pellam
