/*
 * Edits the column choice of the measurement data table and keeps it in the user's registry. Each
 * showing started by the program resets Options to defaults, loads the registry over them and puts
 * the result into the widgets; OK goes the opposite way, from widgets to Options to registry.
 * SetData and GetData are the two halves of that exchange and must cover the same fields. Options
 * changes on showing and on OK, so a cancelled dialog leaves it as it was loaded.
 */
#include "programs/multilogger/OptionsTabDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "programs/multilogger/OptionsEnv.h"
#include "views/KVDialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {

const TKVTextPairs kPairs{
    {"Einstellungen Messdatentabelle", "Measurement data table settings"},
    {"Spalten", "Columns"},
    {"&Datensatznummer", "&Record number"},
    {"D&atum", "D&ate"},
    {"&Uhrzeit", "&Time"},
    {"&Intervall zur vorherigen Messung", "&Interval since the previous measurement"},
    {"&Zeit seit der ersten Messung", "Time since the &first measurement"},
    {"Einheit", "Unit"},
    {"Nachkommastellen", "Decimals"},
};

// Upper limit of both decimals fields; the spin boxes enforce it for typed and for loaded values.
constexpr int kMaxDigits = 9;

} // namespace

// Builds the widgets without data; they get their values in FormShow. RegistryPath starts as the
// program's key and can be replaced before the dialog is shown.
TOptionsTabDlgForm::TOptionsTabDlgForm(QWidget *owner)
    : TKVDialogForm(owner), RegistryPath(QString::fromLatin1(kRegKeyMulti)) {
    setObjectName(QStringLiteral("OptionsTabDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Spalten"), this);
    auto *g = new QGridLayout(box);
    auto check = [&](const char *text, const char *name) {
        auto *c = new QCheckBox(QString::fromUtf8(text), box);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CheckIndex = check("&Datensatznummer", "CheckIndex");
    CheckDate = check("D&atum", "CheckDate");
    CheckTime = check("&Uhrzeit", "CheckTime");
    CheckTimeDiff = check("&Intervall zur vorherigen Messung", "CheckTimeDiff");
    CheckTimeOffs = check("&Zeit seit der ersten Messung", "CheckTimeOffs");
    QStringList units;
    // Filled once and used for both combo boxes. The position in this list is itself the unit
    // number kept in TTableOptions, so reordering the list would change the meaning of stored
    // settings.
    FillTimeUnitList(units);
    auto combo = [&](const char *name) {
        auto *c = new QComboBox(box);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(units);
        return c;
    };
    BoxUnitTimeDiff = combo("BoxUnitTimeDiff");
    BoxUnitTimeOffs = combo("BoxUnitTimeOffs");
    auto spin = [&](const char *name) {
        auto *s = new QSpinBox(box);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, kMaxDigits);
        return s;
    };
    SpinDigitsTimeDiff = spin("SpinDigitsTimeDiff");
    SpinDigitsTimeOffs = spin("SpinDigitsTimeOffs");
    g->addWidget(new QLabel(QStringLiteral("Einheit"), box), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), box), 0, 2);
    g->addWidget(CheckIndex, 1, 0);
    g->addWidget(CheckDate, 2, 0);
    g->addWidget(CheckTime, 3, 0);
    g->addWidget(CheckTimeDiff, 4, 0);
    g->addWidget(BoxUnitTimeDiff, 4, 1);
    g->addWidget(SpinDigitsTimeDiff, 4, 2);
    g->addWidget(CheckTimeOffs, 5, 0);
    g->addWidget(BoxUnitTimeOffs, 5, 1);
    g->addWidget(SpinDigitsTimeOffs, 5, 2);
    outer->addWidget(box);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

// Puts the options into the widgets and bounds what a registry value could hold: a unit number
// past the end selects the last unit, a negative one the first. The spin boxes limit the decimals
// themselves, so 12 shows as 9.
void TOptionsTabDlgForm::SetData(const TTableOptions &o) {
    CheckIndex->setChecked(o.InsIndex);
    CheckDate->setChecked(o.InsDate);
    CheckTime->setChecked(o.InsTime);
    CheckTimeDiff->setChecked(o.InsTimeDiff);
    CheckTimeOffs->setChecked(o.InsTimeOffs);
    BoxUnitTimeDiff->setCurrentIndex(std::clamp(int(o.UnitOfTimeDiff), 0, BoxUnitTimeDiff->count() - 1));
    BoxUnitTimeOffs->setCurrentIndex(std::clamp(int(o.UnitOfTimeOffs), 0, BoxUnitTimeOffs->count() - 1));
    SpinDigitsTimeDiff->setValue(o.DigitsOfTimeDiff);
    SpinDigitsTimeOffs->setValue(o.DigitsOfTimeOffs);
}

void TOptionsTabDlgForm::GetData(TTableOptions &o) const {
    o.InsIndex = CheckIndex->isChecked();
    o.InsDate = CheckDate->isChecked();
    o.InsTime = CheckTime->isChecked();
    o.InsTimeDiff = CheckTimeDiff->isChecked();
    o.InsTimeOffs = CheckTimeOffs->isChecked();
    // A combo box without a selection reports -1, which is stored as unit 0.
    o.UnitOfTimeDiff = std::max(0, BoxUnitTimeDiff->currentIndex());
    o.UnitOfTimeOffs = std::max(0, BoxUnitTimeOffs->currentIndex());
    o.DigitsOfTimeDiff = SpinDigitsTimeDiff->value();
    o.DigitsOfTimeOffs = SpinDigitsTimeOffs->value();
}

void TOptionsTabDlgForm::FormShow() {
    setWindowTitle(TranslateText(QStringLiteral("Einstellungen Messdatentabelle")));
    TranslateForm(this);
    // The defaults come first, so that a value the load leaves untouched starts from its default
    // and not from an earlier showing.
    Options.SetDefaults();
    Options.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, RegistryPath);
    SetData(Options);
}

// Loads only when the program shows the dialog. Show events of the window system, such as
// restoring a minimized window, must not replace unsaved entries with registry values.
void TOptionsTabDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// Saving comes before closing: when it throws, the message is shown and the base class is not
// called, so the dialog stays open with the entries for another try or a cancel. Options already
// holds the new values at that point.
void TOptionsTabDlgForm::done(int r) {
    if (r == mrOk) {
        GetData(Options);
        try {
            Options.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, RegistryPath);
        } catch (const std::exception &e) {
            ShowMsgDlg(QString::fromLocal8Bit(e.what()), mtError, {mbOK});
            return;
        }
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
