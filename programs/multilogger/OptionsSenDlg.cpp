/*
 * Lets the user pick the display unit and decimals of a probe's sensors. Showing the list copies
 * the READ set of each listed sensor into its WRITE set; choosing an entry then hands that
 * sensor's READ values to a second dialog. On OK that dialog moves its widgets' state back into
 * its public fields, from which SettingsExecute fills the WRITE set and notifies the owner. List
 * rows double as indexes into the probe's SEN, so the list must keep the sensor order.
 */
#include "programs/multilogger/OptionsSenDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVDialogButtons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace MultiV2 {

namespace {

const TKVTextPairs kPairs{
    {"Anzeigeeinstellungen", "Display settings"},
    {"&Einstellungen", "&Settings"},
    {"Einstellungen", "Settings"},
    {"&Einheit", "&Unit"},
    {"&Nachkommastellen", "&Decimals"},
    {"Schließen", "Close"},
};

constexpr int kListWidth = 260;
constexpr int kListHeight = 160;
// Room a title bar takes beside its caption (icon and buttons).
constexpr int kTitleBarButtons = 140;

} // namespace

// The count is limited to the entries SEN really has, so a NumOfSen of 5 with 3 entries gives 3
// names and a negative one gives an empty list.
QStringList ProbeSensorNames(const TPbMDL &aProbe) {
    QStringList names;
    const int n = std::clamp(aProbe.NumOfSen, 0, int(aProbe.SEN.size()));
    for (int i = 0; i < n; ++i)
        names << SensorIDToName(aProbe.SEN[size_t(i)].SensorID);
    return names;
}

// Changes just these three fields; the rest of the WRITE set keeps what FormShow of the list
// dialog copied from READ. The length is the same whatever the number of decimals.
void WriteSensorDisplay(TSenMDLParam &aWrite, int32_t aUnitID, int32_t aPrec) {
    aWrite.iUnitID = aUnitID;
    aWrite.iPrec = aPrec;
    aWrite.iLen = kSenDisplayLen;
}

TOptionsSenDlgForm::TOptionsSenDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsSenDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    BoxUnit = new QComboBox(this);
    BoxUnit->setObjectName(QStringLiteral("BoxUnit"));
    BoxUnit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SpinPrec = new QSpinBox(this);
    SpinPrec->setObjectName(QStringLiteral("SpinPrec"));
    SpinPrec->setRange(0, kMaxSenPrec);
    f->addRow(QStringLiteral("&Einheit"), BoxUnit);
    f->addRow(QStringLiteral("&Nachkommastellen"), SpinPrec);
    outer->addLayout(f);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

// SensorID, UnitID and Prec must be set before the dialog is shown, since the title, the unit list
// and the start values are derived from them here.
void TOptionsSenDlgForm::FormShow() {
    TranslateForm(this);
    setWindowTitle(LangText(QStringLiteral("Einstellungen"), QStringLiteral("Settings")) + QLatin1Char(' ') +
                   SensorIDToName(SensorID));
    // Wide enough for the caption beside the title bar's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons);
    QStringList units;
    FillUnitList(SensorID, units);
    BoxUnit->clear();
    BoxUnit->addItems(units);
    // Needs the filled list: a combo box without items ignores an index. The index counts within
    // this sensor's own unit list, so it means nothing for another SensorID.
    BoxUnit->setCurrentIndex(UnitIDToUnitListIndex(SensorID, UnitID));
    // A stored 9 shows as 7, and OK then returns 7.
    SpinPrec->setValue(std::clamp(int(Prec), 0, kMaxSenPrec));
    BoxUnit->setFocus();
}

// A spontaneous event comes from the window system, for instance after restoring a minimized
// window; reloading then would overwrite what the user has entered.
void TOptionsSenDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TOptionsSenDlgForm::done(int r) {
    // On any other result the fields keep the values the caller put in.
    if (r == mrOk) {
        // currentIndex is -1 when nothing is selected; that becomes entry 0 instead of wrapping to
        // 255 in the cast.
        UnitID = UnitListIndexToUnitID(SensorID, uint8_t(std::max(0, BoxUnit->currentIndex())));
        Prec = SpinPrec->value();
    }
    TKVDialogForm::done(r);
}

// The target is held by reference, so it must outlive the dialog.
TOptionsSenSelectDlgForm::TOptionsSenSelectDlgForm(TKVTarget_MDLV2 &aTarget, int aSlot, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget), fSlot(aSlot) {
    setObjectName(QStringLiteral("OptionsSenSelectDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    ListSensors = new QListWidget(this);
    ListSensors->setObjectName(QStringLiteral("ListSensors"));
    ListSensors->setMinimumSize(kListWidth, kListHeight);
    BtnSettings = new QPushButton(QStringLiteral("&Einstellungen"), this);
    BtnSettings->setObjectName(QStringLiteral("BtnSettings"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(BtnSettings);
    buttons->addStretch(1);
    buttons->addWidget(AddResultButton(QString::fromUtf8("Schließen"), mrCancel, QStringLiteral("BtnClose")));
    row->addWidget(ListSensors, 1);
    row->addLayout(buttons);
    outer->addLayout(row);
    connect(BtnSettings, &QPushButton::clicked, this, [this] { SettingsExecute(ListSensors->currentRow()); });
    connect(ListSensors, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { SettingsExecute(ListSensors->row(it)); });
}

void TOptionsSenSelectDlgForm::FormShow() {
    TranslateForm(this);
    setWindowTitle(LangText(QStringLiteral("Anzeigeeinstellungen"), QStringLiteral("Display settings")));
    ListSensors->clear();
    if (fSlot < 0 || fSlot >= fTarget.NumPB())
        return;
    TPbMDL &p = fTarget.PB[size_t(fSlot)];
    ListSensors->addItems(ProbeSensorNames(p));
    // The list has no more rows than SEN has entries, so the index is in range. Showing the dialog
    // again drops WRITE values that were not taken over into READ.
    for (int i = 0; i < ListSensors->count(); ++i)
        p.SEN[size_t(i)].WRITE = p.SEN[size_t(i)].READ;
    if (ListSensors->count() > 0)
        ListSensors->setCurrentRow(0);
    BtnSettings->setEnabled(ListSensors->count() > 0);
}

void TOptionsSenSelectDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

bool TOptionsSenSelectDlgForm::SettingsExecute(int aItem) {
    if (fSlot < 0 || fSlot >= fTarget.NumPB())
        return false;
    TPbMDL &p = fTarget.PB[size_t(fSlot)];
    if (aItem < 0 || aItem >= std::min(p.NumOfSen, int(p.SEN.size())))
        return false;
    TSenMDL &s = p.SEN[size_t(aItem)];
    TOptionsSenDlgForm dlg(this);
    dlg.SensorID = s.SensorID;
    dlg.UnitID = s.READ.iUnitID;
    dlg.Prec = s.READ.iPrec;
    // With OnSenDialog set, its return value alone decides, and UnitID and Prec are taken as it
    // leaves them in dlg.
    const bool ok = OnSenDialog ? OnSenDialog(dlg) : dlg.ShowModal() == mrOk;
    if (!ok)
        return false;
    WriteSensorDisplay(s.WRITE, dlg.UnitID, dlg.Prec);
    // Called last, because the owner reads the WRITE set that was filled just before.
    if (OnSettingsOK)
        OnSettingsOK(fSlot, aItem);
    return true;
}

} // namespace MultiV2
