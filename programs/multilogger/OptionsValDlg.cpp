/*
 * Edits the default display unit and decimals for four kinds of measured value and keeps them in
 * the user's registry. The kind number k ties everything together: it indexes the registry names,
 * the sensor ids, the captions, the widgets and the arrays of TValueDefaults, so all of them must
 * keep the same order. Showing sets defaults, loads the registry over them and fills the widgets;
 * OK reads the widgets and saves before the dialog closes.
 */
#include "programs/multilogger/OptionsValDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "programs/multilogger/OptionsEnv.h"
#include "views/KVDialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace MultiV2 {

using namespace kvplatform;

namespace {

const TKVTextPairs kPairs{
    {"Vorgaben für Sensoreinstellungen", "Defaults for sensor settings"},
    {"Einheit", "Unit"},
    {"Nachkommastellen", "Decimals"},
    {"&Druck / Pegel", "&Pressure / level"},
    {"&Temperatur", "&Temperature"},
    {"&Leitfähigkeit", "&Conductivity"},
    {"p&H-Wert", "p&H value"},
};

// Registry names and the sensor id whose unit list a kind offers.
constexpr const char *kUnitNames[kValueKinds] = {"ViewUnitPrs", "ViewUnitTmp", "ViewUnitCnd", "ViewUnitPhv"};
constexpr const char *kCommaNames[kValueKinds] = {"ViewCommaPrs", "ViewCommaTmp", "ViewCommaCnd", "ViewCommaPhv"};
// Combo boxes work with list positions, the registry with unit ids. These sensor ids select the
// unit list used to convert between the two, so SetData and GetData must both use them.
constexpr int32_t kSensorOfKind[kValueKinds] = {16, 48, 64, 80};
constexpr const char *kCaptions[kValueKinds] = {"&Druck / Pegel", "&Temperatur", "&Leitfähigkeit", "p&H-Wert"};
constexpr int kMaxComma = 7;

// Leaves v alone when the value is absent or is not a DWORD, so the caller's default survives an
// entry of another type.
void Read(const TKVRegistry &reg, const char *name, int32_t &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == TRegDataType::DWord)
        v = reg.ReadInteger(n);
}

} // namespace

// A key that cannot be opened is not an error: all values stay as they were, which on a first
// start are the defaults.
void TValueDefaults::LoadFromRegistry(TKVRootKey aRoot, const QString &aPath) {
    TKVRegistry reg(aRoot, KEY_READ);
    if (!reg.OpenKeyReadOnly(aPath))
        return;
    for (int k = 0; k < kValueKinds; ++k) {
        Read(reg, kUnitNames[k], ViewUnit[size_t(k)]);
        Read(reg, kCommaNames[k], ViewComma[size_t(k)]);
    }
}

// Creates the key when it does not exist. The values are written one after the other, so an
// exception part way leaves the earlier ones saved.
void TValueDefaults::SaveToRegistry(TKVRootKey aRoot, const QString &aPath) const {
    TKVRegistry reg(aRoot, KEY_ALL_ACCESS);
    if (!reg.OpenKey(aPath, true))
        throw ERegistryException("the program key cannot be opened");
    for (int k = 0; k < kValueKinds; ++k) {
        reg.WriteInteger(QString::fromLatin1(kUnitNames[k]), ViewUnit[size_t(k)]);
        reg.WriteInteger(QString::fromLatin1(kCommaNames[k]), ViewComma[size_t(k)]);
    }
}

TOptionsValDlgForm::TOptionsValDlgForm(QWidget *owner)
    : TKVDialogForm(owner), RegistryPath(QString::fromLatin1(kRegKeyMulti)) {
    setObjectName(QStringLiteral("OptionsValDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Einheit"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), this), 0, 2);
    for (int k = 0; k < kValueKinds; ++k) {
        auto *l = new QLabel(QString::fromUtf8(kCaptions[k]), this);
        BoxUnit[size_t(k)] = new QComboBox(this);
        BoxUnit[size_t(k)]->setObjectName(QStringLiteral("BoxUnit%1").arg(k));
        // Makes the letter marked by & in the label move the focus to the combo box, as a label
        // takes no focus itself.
        l->setBuddy(BoxUnit[size_t(k)]);
        SpinComma[size_t(k)] = new QSpinBox(this);
        SpinComma[size_t(k)]->setObjectName(QStringLiteral("SpinComma%1").arg(k));
        SpinComma[size_t(k)]->setRange(0, kMaxComma);
        g->addWidget(l, k + 1, 0);
        g->addWidget(BoxUnit[size_t(k)], k + 1, 1);
        g->addWidget(SpinComma[size_t(k)], k + 1, 2);
    }
    outer->addLayout(g);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TOptionsValDlgForm::SetData(const TValueDefaults &v) {
    for (int k = 0; k < kValueKinds; ++k) {
        QStringList units;
        FillUnitList(kSensorOfKind[k], units);
        // SetData runs at every showing; without clearing, the units would be appended again each
        // time.
        BoxUnit[size_t(k)]->clear();
        BoxUnit[size_t(k)]->addItems(units);
        BoxUnit[size_t(k)]->setCurrentIndex(UnitIDToUnitListIndex(kSensorOfKind[k], v.ViewUnit[size_t(k)]));
        // The spin box limits the value to 0..7, so a stored 9 shows as 7 and is saved as 7 on OK.
        SpinComma[size_t(k)]->setValue(v.ViewComma[size_t(k)]);
    }
}

void TOptionsValDlgForm::GetData(TValueDefaults &v) const {
    for (int k = 0; k < kValueKinds; ++k) {
        // Without a selection the index is -1, which is raised to 0 before the cast to an unsigned
        // byte.
        v.ViewUnit[size_t(k)] =
            UnitListIndexToUnitID(kSensorOfKind[k], uint8_t(std::max(0, BoxUnit[size_t(k)]->currentIndex())));
        v.ViewComma[size_t(k)] = SpinComma[size_t(k)]->value();
    }
}

void TOptionsValDlgForm::FormShow() {
    setWindowTitle(TranslateText(QString::fromUtf8("Vorgaben für Sensoreinstellungen")));
    TranslateForm(this);
    // The defaults must precede the load, as Read skips missing values and they would otherwise
    // keep the state of an earlier showing.
    Values.SetDefaults();
    Values.LoadFromRegistry(HKEY_CURRENT_USER, RegistryPath);
    SetData(Values);
    BoxUnit[vkPrs]->setFocus();
}

// Window system events, such as restoring a minimized window, do not reload, so unsaved entries
// survive them.
void TOptionsValDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TOptionsValDlgForm::done(int r) {
    if (r == mrOk) {
        GetData(Values);
        // After a failed save the dialog stays open, because the return leaves out the base class
        // call that would close it.
        try {
            Values.SaveToRegistry(HKEY_CURRENT_USER, RegistryPath);
        } catch (const std::exception &e) {
            ShowMsgDlg(QString::fromLocal8Bit(e.what()), mtError, {mbOK});
            return;
        }
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
