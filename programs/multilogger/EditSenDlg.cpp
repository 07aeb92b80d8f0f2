/*
 * Edits title, colours and display settings of one sensor page element through a panel whose
 * controls depend on the channel group. The caller fills Fields and shows the dialog; showEvent
 * runs FormShow, which loads Fields into the panel, and done stores the panel back into Fields on
 * OK. The probe sensor path also needs the logger image, from which SetProbeLists builds the unit
 * and mode lists. Store relies on the sensor ID that SetProbeLists remembered, so the lists have
 * to be set first.
 */
#include "programs/multilogger/EditSenDlg.h"

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/OptionsInputDlg.h"
#include "programs/multilogger/Strings.h"
#include "views/KVDialogButtons.h"
#include "views/KVGraphElemMDL.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace MultiV2 {

namespace {

// The German texts repeat those the panel's constructor and FormShow set, including the & of the
// shortcut letters. Change both places together.
const TKVTextPairs kPairs{
    {"Anzeigeelement bearbeiten", "Edit display item"},
    {"&Titel", "&Title"},
    {"&Nachkommastellen", "&Decimals"},
    {"&Einheit", "&Unit"},
    {"&Modus", "&Mode"},
    {"Farben", "Colors"},
    {"HG Sensor/Daten", "BG sensor/data"},
    {"VG Sensor/Daten", "FG sensor/data"},
    {"HG Messwert", "BG measured value"},
    {"VG Messwert", "FG measured value"},
    {"HG Titel", "BG title"},
    {"VG Titel", "FG title"},
};

// German and English, so that a label is wide enough for either language
// whichever the dialog was laid out in first.
const char *const kColorLabels[kPanelColors][2] = {{"HG Sensor/Daten", "BG sensor/data"},
                                                   {"VG Sensor/Daten", "FG sensor/data"},
                                                   {"HG Messwert", "BG measured value"},
                                                   {"VG Messwert", "FG measured value"},
                                                   {"HG Titel", "BG title"},
                                                   {"VG Titel", "FG title"}};

// Pointers to members let the six separate fields be reached by index. The order has to match the
// rows of kColorLabels, since the same index picks label, button and field.
constexpr uint32_t TSensorDlgFields::*kColorFields[kPanelColors] = {
    &TSensorDlgFields::SelectedCol1, &TSensorDlgFields::SelectedCol2, &TSensorDlgFields::SelectedCol3,
    &TSensorDlgFields::SelectedCol4, &TSensorDlgFields::SelectedCol5, &TSensorDlgFields::SelectedCol6};

// Colours are stored as 0x00BBGGRR; the picker may hand out flag bits of
// its own (system colours), which the desktop has no room for.
constexpr uint32_t kRGBMask = 0x00FFFFFFu;

// Created without a parent; the layout it is added to gives it one.
QLabel *InfoLabel(const char *name) {
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(260);
    return l;
}

} // namespace

// An index out of range is clamped rather than refused: -1 reaches the first colour and 6 the
// last. The reference lets Store write through it.
uint32_t &PanelColor(TSensorDlgFields &f, int n) { return f.*kColorFields[std::clamp(n, 0, kPanelColors - 1)]; }
uint32_t PanelColor(const TSensorDlgFields &f, int n) { return f.*kColorFields[std::clamp(n, 0, kPanelColors - 1)]; }

// The position in the list carries the meaning, so each missing ability ends the list instead of
// leaving a gap. A slot that can do ROK but not GOK gives two entries, items 0 and 1, even if it
// could do NN.
QStringList SensorModeTexts(const TKVTarget_MDLV2 &t, int32_t aSlot, int32_t aSensor) {
    QStringList modes;
    if (aSlot < 0 || aSlot >= t.NumPB())
        return modes;
    const TPbMDL &pb = t.PB[size_t(aSlot)];
    const TSenMDL *s = pb.Sen(aSensor);
    if (!s || !s->IsPrsSensor())
        return modes;
    modes << TxtLevelOverSensor();
    if (!pb.CanDoROK(aSensor))
        return modes;
    modes << TxtDatumAboveROK();
    if (!pb.CanDoGOK(aSensor))
        return modes;
    modes << TxtDatumAboveGOK();
    if (pb.CanDoNN(aSensor))
        modes << TxtLevelAboveMSL();
    return modes;
}

// Members a group does not use stay nullptr, and SetProbeLists, Store and FormShow test for that
// or for the group. Texts are set in German here; FormShow translates them.
TSenOptionsPanel::TSenOptionsPanel(int32_t aGroup, QWidget *parent) : QWidget(parent), Group(aGroup) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *info = new QGroupBox(QStringLiteral("Sensor"), this);
    info->setObjectName(QStringLiteral("GroupSensor"));
    auto *il = new QVBoxLayout(info);
    if (Group == kGroupPB) {
        LabelSlot = InfoLabel("LabelSlot");
        il->addWidget(LabelSlot);
    }
    LabelSensor = InfoLabel("LabelSensor");
    il->addWidget(LabelSensor);
    outer->addWidget(info);

    auto *form = new QFormLayout;
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    EditTitle->setMaxLength(kMaxPanelTitleLen);
    // With a text that has a &, QFormLayout makes the field the label's buddy, so the shortcut
    // moves the focus to it.
    form->addRow(QStringLiteral("&Titel"), EditTitle);
    if (Group == kGroupAI || Group == kGroupPB) {
        SpinPrec = new QSpinBox(this);
        SpinPrec->setObjectName(QStringLiteral("SpinPrec"));
        SpinPrec->setRange(0, kMaxInputComma);
        form->addRow(QStringLiteral("&Nachkommastellen"), SpinPrec);
    }
    if (Group == kGroupPB) {
        BoxUnit = new QComboBox(this);
        BoxUnit->setObjectName(QStringLiteral("BoxUnit"));
        form->addRow(QStringLiteral("&Einheit"), BoxUnit);
        BoxMode = new QComboBox(this);
        BoxMode->setObjectName(QStringLiteral("BoxMode"));
        BoxMode->setMinimumWidth(160);
        form->addRow(QStringLiteral("&Modus"), BoxMode);
    }
    outer->addLayout(form);

    auto *colors = new QGroupBox(QStringLiteral("Farben"), this);
    colors->setObjectName(QStringLiteral("GroupColors"));
    auto *grid = new QGridLayout(colors);
    for (int i = 0; i < kPanelColors; ++i) {
        auto *b = new TKVColorPickerButton(colors);
        b->setObjectName(QStringLiteral("BtnColor%1").arg(i + 1));
        b->setMinimumWidth(50);
        BtnColor[size_t(i)] = b;
        // Background and text colour of one area side by side.
        const int row = i / 2, col = (i % 2) * 2;
        auto *label = new QLabel(QString::fromUtf8(kColorLabels[i][0]), colors);
        const QFontMetrics fm = label->fontMetrics();
        label->setMinimumWidth(
            std::max(fm.horizontalAdvance(label->text()), fm.horizontalAdvance(QString::fromUtf8(kColorLabels[i][1]))));
        // Each colour takes two columns. Index 3 gives row 1 and column 2, so its label is in
        // column 2 and its button in column 3.
        grid->addWidget(label, row, col);
        grid->addWidget(b, row, col + 1);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    outer->addWidget(colors);
    outer->addStretch(1);
}

void TSenOptionsPanel::SetColors(const TSensorDlgFields &f) {
    for (int i = 0; i < kPanelColors; ++i)
        BtnColor[size_t(i)]->SetSelectionColor(PanelColor(f, i));
}

// Fills both lists anew for one probe sensor; on a panel of another group it does nothing.
void TSenOptionsPanel::SetProbeLists(const TKVTarget_MDLV2 &t, int32_t aSlot, int32_t aSensor, int32_t aUnitID,
                                     int32_t aModeID) {
    if (!BoxUnit || !BoxMode)
        return;
    // A slot outside the image gives no sensor. The ID then becomes 0, and the mode list is empty
    // and disabled.
    const TSenMDL *s = aSlot >= 0 && aSlot < t.NumPB() ? t.PB[size_t(aSlot)].Sen(aSensor) : nullptr;
    // Remembered for Store, which needs the same sensor to turn the list position back into a unit
    // ID.
    fSensorID = s ? s->SensorID : 0;
    QStringList units;
    FillUnitList(fSensorID, units);
    BoxUnit->clear();
    BoxUnit->addItems(units);
    BoxUnit->setEnabled(!units.isEmpty());
    BoxUnit->setCurrentIndex(units.isEmpty() ? -1 : UnitIDToUnitListIndex(fSensorID, aUnitID));
    const QStringList modes = SensorModeTexts(t, aSlot, aSensor);
    BoxMode->clear();
    BoxMode->addItems(modes);
    BoxMode->setEnabled(!modes.isEmpty());
    const int item = MDL::GraphItemOfMode(aModeID);
    // A mode the slot cannot give now falls back to the first entry. Mode 4 is item 3; with only
    // two entries, item 0 is chosen, and OK then stores the mode of that item.
    BoxMode->setCurrentIndex(modes.isEmpty() ? -1 : item < modes.size() ? item : 0);
}

// Writes only what the group offers, so fields such as the slot and sensor index come through
// unchanged.
void TSenOptionsPanel::Store(TSensorDlgFields &f) const {
    for (int i = 0; i < kPanelColors; ++i)
        PanelColor(f, i) = BtnColor[size_t(i)]->SelectionColor() & kRGBMask;
    f.SelectedTitle = EditTitle->text();
    if (SpinPrec)
        f.SelectedPrec = SpinPrec->value();
    if (Group == kGroupPB) {
        // An empty combo box reports -1, which is raised to 0 before the lookup.
        f.SelectedUnitID = UnitListIndexToUnitID(fSensorID, uint8_t(std::max(0, BoxUnit->currentIndex())));
        f.SelectedMode = MDL::GraphModeOfItem(std::max(0, BoxMode->currentIndex()));
    }
}

// Protected, so a dialog is made through one of the derived classes, which fix the group. The
// target is kept as a plain pointer and is not owned.
TEditSenDlgForm::TEditSenDlgForm(int32_t aGroup, TKVTarget_MDLV2 *aTarget, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget) {
    auto *outer = new QVBoxLayout(this);
    Options = new TSenOptionsPanel(aGroup, this);
    Options->setObjectName(QStringLiteral("Options"));
    outer->addWidget(Options);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

TEditSenAIDlgForm::TEditSenAIDlgForm(QWidget *owner) : TEditSenDlgForm(kGroupAI, nullptr, owner) {
    setObjectName(QStringLiteral("EditSenAIDlgForm"));
}

TEditSenDIDlgForm::TEditSenDIDlgForm(QWidget *owner) : TEditSenDlgForm(kGroupDI, nullptr, owner) {
    setObjectName(QStringLiteral("EditSenDIDlgForm"));
}

// Taken by reference, so a probe dialog cannot be made without an image. The image has to live as
// long as the dialog.
TEditSenPBDlgForm::TEditSenPBDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner)
    : TEditSenDlgForm(kGroupPB, &aTarget, owner) {
    setObjectName(QStringLiteral("EditSenPBDlgForm"));
}

void TEditSenDlgForm::FormShow() {
    // Translation runs before the sensor's own texts, title and lists are filled in, so these are
    // set last and stay as given.
    TranslateForm(this);
    setWindowTitle(LangText(QStringLiteral("Anzeigeelement bearbeiten"), QStringLiteral("Edit display item")));
    // Decided anew at each showing; done uses it to tell whether the controls hold values of the
    // present Fields.
    fShown = Fields.Sensor != nullptr;
    if (!fShown)
        return;
    Options->LabelSensor->setText(SensorIDToName(Fields.Sensor->SensorID));
    Options->EditTitle->setText(Fields.SelectedTitle);
    Options->SetColors(Fields);
    if (Options->SpinPrec)
        Options->SpinPrec->setValue(Fields.SelectedPrec);
    if (Options->Group == kGroupPB && fTarget) {
        // For a probe sensor SelectedIdx is the slot and SelectedSubIdx the sensor within it.
        Options->LabelSlot->setText(fTarget->GetFullNameOfPBi8144(Fields.SelectedIdx));
        Options->SetProbeLists(*fTarget, Fields.SelectedIdx, Fields.SelectedSubIdx, Fields.SelectedUnitID,
                               Fields.SelectedMode);
    }
}

void TEditSenDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading Fields again then would overwrite what the user has typed.
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// Stores before the base class closes the dialog, so the caller finds the new values in Fields
// once it returns. Any result other than OK leaves Fields as they were.
void TEditSenDlgForm::done(int r) {
    // Without a sensor nothing was shown, so there is nothing to take over.
    if (r == mrOk && fShown)
        Options->Store(Fields);
    TKVDialogForm::done(r);
}

} // namespace MultiV2
