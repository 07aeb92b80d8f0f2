/*
 * Edits the name, unit text, measuring range, decimals and datum display of one analog input. The
 * caller sets pSensor and bSaveAvailable and then calls Prepare, which fills the controls from the
 * sensor's READ set. When the dialog finishes with mrOk, Apply writes them to WRITE and in part to
 * READ. The sensor must therefore stay valid until the dialog has finished. The state of
 * CheckBoxSave is not used here and remains in the widget for the caller.
 */
#include "programs/probe/OptionsSenAIDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVSensor.h"
#include "programs/probe/SensorSettings.h"
#include "views/KVDialogButtons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Probe {

namespace {
// QLineEdit applies these lengths to setText too, so a longer stored text is already cut in
// Prepare, and Apply then writes the shortened one.
constexpr int kMaxAlias = 15;
constexpr int kMaxAliasUnit = 5;
constexpr int kMaxDecimals = 7;
const TKVTextPairs kPairs{
    {"Einstellungen", "Settings"},
    {"&Name", "&Name"},
    {"&Einheit", "&Unit"},
    {"Messbereich &von", "Measuring range &from"},
    {"&bis", "&to"},
    {"Nach&kommastellen", "&Decimals"},
    {"Als &Abstich anzeigen", "Show as d&atum"},
    {"Einstellungen in der &Sonde speichern", "Save the settings in the &probe"},
    {"Abbruch", "Cancel"},
};

// Both range limits are built here so that they accept and align numbers alike.
TKVEdit *RangeEdit(QWidget *parent, const char *name) {
    auto *e = new TKVEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetEditType(etFloat);
    e->SetEditAlign(etAlignRight);
    return e;
}
} // namespace

TOptionsSenAIDlgForm::TOptionsSenAIDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsSenAIDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditAlias = new QLineEdit(this);
    EditAlias->setObjectName(QStringLiteral("EditAlias"));
    EditAlias->setMaxLength(kMaxAlias);
    EditAliasUnit = new QLineEdit(this);
    EditAliasUnit->setObjectName(QStringLiteral("EditAliasUnit"));
    EditAliasUnit->setMaxLength(kMaxAliasUnit);
    EditRangeMin = RangeEdit(this, "EditRangeMin");
    EditRangeMax = RangeEdit(this, "EditRangeMax");
    EditComma = new QSpinBox(this);
    EditComma->setObjectName(QStringLiteral("EditComma"));
    EditComma->setRange(0, kMaxDecimals);
    form->addRow(QStringLiteral("&Name"), EditAlias);
    form->addRow(QStringLiteral("&Einheit"), EditAliasUnit);
    form->addRow(QStringLiteral("Messbereich &von"), EditRangeMin);
    form->addRow(QStringLiteral("&bis"), EditRangeMax);
    form->addRow(QStringLiteral("Nach&kommastellen"), EditComma);
    outer->addLayout(form);
    CheckBoxAbstich = new QCheckBox(QStringLiteral("Als &Abstich anzeigen"), this);
    CheckBoxAbstich->setObjectName(QStringLiteral("CheckBoxAbstich"));
    CheckBoxSave = new QCheckBox(QStringLiteral("Einstellungen in der &Sonde speichern"), this);
    CheckBoxSave->setObjectName(QStringLiteral("CheckBoxSave"));
    outer->addWidget(CheckBoxAbstich);
    outer->addWidget(CheckBoxSave);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel));
    setMinimumWidth(320);
    // Connected to clicked, which setChecked does not emit; that is why Prepare calls
    // AbstichClicked itself.
    connect(CheckBoxAbstich, &QCheckBox::clicked, this, [this] { AbstichClicked(); });
    connect(this, &QDialog::finished, this, [this](int r) {
        if (r == mrOk)
            Apply();
    });
}

void TOptionsSenAIDlgForm::Prepare() {
    TranslateForm(this);
    if (!pSensor)
        return;
    const TSensorData &r = pSensor->READ;
    setWindowTitle(LangText("Einstellungen", "Settings") + QLatin1Char(' ') +
                   SensorDisplayName(pSensor->iSensorID, r.ALIAS.sAlias));
    EditAlias->setText(r.ALIAS.sAlias);
    EditAliasUnit->setText(r.ALIAS.sAliasUnit);
    EditRangeMin->SetFloat(r.ALIAS.dAliasMin);
    EditRangeMax->SetFloat(r.ALIAS.dAliasMax);
    EditComma->setValue(r.OUTPUT.iPrec);
    CheckBoxAbstich->setChecked(pSensor->IsAI_asAbstich());
    // Must follow the unit text set above, because it replaces that text with m when the box is
    // checked.
    AbstichClicked();
    CheckBoxSave->setVisible(bSaveAvailable);
    // Saving is preselected whenever it is offered; a hidden box is unchecked.
    CheckBoxSave->setChecked(bSaveAvailable);
    // The save box may just have been shown or hidden, which changes the height needed.
    adjustSize();
}

// A datum is shown in metres, so the unit is set to m and locked. Unchecking brings back the unit
// from READ and not the last typed text: after typing bar, checking and unchecking, the sensor's
// own unit stands there again.
void TOptionsSenAIDlgForm::AbstichClicked() {
    if (CheckBoxAbstich->isChecked()) {
        EditAliasUnit->setText(QStringLiteral("m"));
        EditAliasUnit->setEnabled(false);
    } else {
        EditAliasUnit->setEnabled(true);
        if (pSensor)
            EditAliasUnit->setText(pSensor->READ.ALIAS.sAliasUnit);
    }
}

void TOptionsSenAIDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    EditComma->setFocus();
}

void TOptionsSenAIDlgForm::Apply() {
    if (!pSensor)
        return;
    TSensorData &r = pSensor->READ, &w = pSensor->WRITE;
    w.ALIAS.sAlias = EditAlias->text();
    r.ALIAS.sAlias = w.ALIAS.sAlias;
    // The unit text and the range go to WRITE alone, while name, decimals and datum flag reach
    // READ as well and so take effect at once.
    w.ALIAS.sAliasUnit = EditAliasUnit->text();
    for (TSensorData *d : {&r, &w}) {
        d->OUTPUT.iPrec = uint8_t(EditComma->value());
        d->OUTPUT.bIsAbstich = CheckBoxAbstich->isChecked();
    }
    // The output unit cannot be edited here, so WRITE takes the current one instead of keeping an
    // older value.
    w.OUTPUT.iUnitID = r.OUTPUT.iUnitID;
    w.ALIAS.bIsChanged = true;
    w.ALIAS.dAliasMin = EditRangeMin->ValueFloat();
    w.ALIAS.dAliasMax = EditRangeMax->ValueFloat();
    // The integer limits are derived from the floating-point limits stored just above, so this
    // order must stay.
    w.ALIAS.iAliasMin = RoundedBaseValue(kUnitScale1000, w.ALIAS.dAliasMin);
    w.ALIAS.iAliasMax = RoundedBaseValue(kUnitScale1000, w.ALIAS.dAliasMax);
}

} // namespace Probe
