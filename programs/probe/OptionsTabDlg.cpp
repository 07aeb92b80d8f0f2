/*
 * Lets the user choose which time columns lead the measurement table. The widgets are the only
 * store of the choice: showing the dialog resets them to defaults and lays the registry values
 * over them, OK writes them back, and OptionsToPad reads them directly to append column items.
 * Before the first showing they hold the constructor's defaults, so a caller that wants the saved
 * choice without opening the dialog has to call LoadFromRegistry first.
 */
#include "programs/probe/OptionsTabDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPad.h"
#include "base/KVRegValues.h"
#include "base/KVSetOfPrb.h"
#include "platform/KVRegistry.h"
#include "programs/probe/OptionsEnv.h"
#include "views/KVDialogButtons.h"
#include "views/KVGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Probe {

using namespace kvplatform;

namespace {

// The German texts match the captions set in the constructor letter for letter, including the
// place of the ampersand. Change both together.
const TKVTextPairs kPairs{
    {"Tabellenoptionen", "Table options"},
    {"Datensatz-&Nummer", "Record &number"},
    {"&Datum", "&Date"},
    {"&Uhrzeit", "&Time"},
    {"Zeit seit der &vorigen Messung", "Time since the &previous measurement"},
    {"Zeit seit der &ersten Messung", "Time since the &first measurement"},
    {"Einheit", "Unit"},
    {"Nachkommastellen", "Decimals"},
};

// Passed as the align argument of the pad items: date and time go left, the numeric columns right.
constexpr uint8_t kAlignLeft = 0, kAlignRight = 1;

QCheckBox *Check(QWidget *parent, const char *caption, const char *name) {
    auto *c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox *TimeUnits(QWidget *parent, const char *name) {
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    QStringList l;
    FillTimeUnitList(l);
    b->addItems(l);
    return b;
}

QSpinBox *Digits(QWidget *parent, const char *name) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // This range also bounds what LoadFromRegistry can set, and it keeps the value within the
    // uint8_t that OptionsToPad casts it to.
    s->setRange(0, 9);
    return s;
}

} // namespace

TOptionsTabDlgForm::TOptionsTabDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsTabDlgForm"));
    setWindowTitle(QStringLiteral("Tabellenoptionen"));
    InsIndex = Check(this, "Datensatz-&Nummer", "InsIndex");
    InsDate = Check(this, "&Datum", "InsDate");
    InsTime = Check(this, "&Uhrzeit", "InsTime");
    InsTimeDiff = Check(this, "Zeit seit der &vorigen Messung", "InsTimeDiff");
    InsTimeOffs = Check(this, "Zeit seit der &ersten Messung", "InsTimeOffs");
    UnitTimeDiff = TimeUnits(this, "UnitTimeDiff");
    UnitTimeOffs = TimeUnits(this, "UnitTimeOffs");
    DigitsTimeDiff = Digits(this, "DigitsTimeDiff");
    DigitsTimeOffs = Digits(this, "DigitsTimeOffs");

    // Row 3 holds only the headings of the unit and decimals columns. The row for the time since
    // the first measurement stands above the one since the previous, the same order in which
    // OptionsToPad appends them.
    auto *grid = new QGridLayout;
    grid->addWidget(InsIndex, 0, 0);
    grid->addWidget(InsDate, 1, 0);
    grid->addWidget(InsTime, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Einheit"), this), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), this), 3, 2);
    grid->addWidget(InsTimeOffs, 4, 0);
    grid->addWidget(UnitTimeOffs, 4, 1);
    grid->addWidget(DigitsTimeOffs, 4, 2);
    grid->addWidget(InsTimeDiff, 5, 0);
    grid->addWidget(UnitTimeDiff, 5, 1);
    grid->addWidget(DigitsTimeDiff, 5, 2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    SetDefaults();
}

// Needs the unit lists already filled, because selecting position 1 in an empty combo box selects
// nothing. With position 1 (minutes) and two decimals, 90 seconds since the first measurement come
// out as 1.50.
void TOptionsTabDlgForm::SetDefaults() {
    InsIndex->setChecked(false);
    InsDate->setChecked(true);
    InsTime->setChecked(true);
    InsTimeDiff->setChecked(false);
    InsTimeOffs->setChecked(false);
    UnitTimeDiff->setCurrentIndex(0);
    UnitTimeOffs->setCurrentIndex(1);
    DigitsTimeDiff->setValue(0);
    DigitsTimeOffs->setValue(2);
}

// Does not reset anything itself: without the program key, or for a value absent from it, a
// control keeps its present state. Call SetDefaults first where older states must not shine
// through.
void TOptionsTabDlgForm::LoadFromRegistry() {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kProbeKey)))
        return;
    const std::pair<const char *, QCheckBox *> checks[] = {{"TableDTAInsIndex", InsIndex},
                                                           {"TableDTAInsDate", InsDate},
                                                           {"TableDTAInsTime", InsTime},
                                                           {"TableDTAInsTimeDiff", InsTimeDiff},
                                                           {"TableDTAInsTimeOffs", InsTimeOffs}};
    for (const auto &[name, box] : checks) {
        bool on = box->isChecked();
        ReadRegBool(reg, name, on);
        box->setChecked(on);
    }
    // A list position outside 0..3 selects no unit; such a value is ignored.
    for (const auto &[name, list] : {std::pair<const char *, QComboBox *>{"TableDTAUnitOfTimeDiff", UnitTimeDiff},
                                     {"TableDTAUnitOfTimeOffs", UnitTimeOffs}}) {
        // Starting from the present position makes an absent value select the same entry again.
        int32_t p = list->currentIndex();
        ReadRegInt(reg, name, p);
        if (p >= 0 && p < list->count())
            list->setCurrentIndex(p);
    }
    for (const auto &[name, edit] : {std::pair<const char *, QSpinBox *>{"TableDTADigitsOfTimeDiff", DigitsTimeDiff},
                                     {"TableDTADigitsOfTimeOffs", DigitsTimeOffs}}) {
        int32_t d = edit->value();
        ReadRegInt(reg, name, d);
        // The spin box clamps to its range, so a stored 12 becomes 9 and a stored -1 becomes 0.
        edit->setValue(d);
    }
}

// Throws when the key cannot be opened, so call it through something that catches this, as done
// does with RegistryRefusal. The value names must stay equal to those in LoadFromRegistry.
void TOptionsTabDlgForm::SaveToRegistry() const {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kProbeKey), true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("TableDTAInsIndex"), InsIndex->isChecked());
    reg.WriteBool(QStringLiteral("TableDTAInsDate"), InsDate->isChecked());
    reg.WriteBool(QStringLiteral("TableDTAInsTime"), InsTime->isChecked());
    reg.WriteBool(QStringLiteral("TableDTAInsTimeDiff"), InsTimeDiff->isChecked());
    reg.WriteBool(QStringLiteral("TableDTAInsTimeOffs"), InsTimeOffs->isChecked());
    // A combo box without a selection reports -1, which is stored as position 0.
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeDiff"), std::max(0, UnitTimeDiff->currentIndex()));
    reg.WriteInteger(QStringLiteral("TableDTAUnitOfTimeOffs"), std::max(0, UnitTimeOffs->currentIndex()));
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeDiff"), DigitsTimeDiff->value());
    reg.WriteInteger(QStringLiteral("TableDTADigitsOfTimeOffs"), DigitsTimeOffs->value());
}

// The order of the calls to add is the order of the columns. Items are appended and the list is
// not cleared, so the caller decides what stands before them. With the defaults the result is date
// and time; for an administrator it is seconds, date and time.
void TOptionsTabDlgForm::OptionsToPad(bool aIsAdmin, std::vector<std::unique_ptr<TKVPadListItem>> &aPadList) const {
    auto add = [&](uint8_t what, uint8_t unit, uint8_t prec, uint8_t align, const QString &format) {
        aPadList.push_back(
            std::make_unique<TKVPadListItem>(what, unit, 0, 10, prec, align, format, -1, -1, nullptr, nullptr));
    };
    if (InsIndex->isChecked())
        add(kColRow, 0, 0, kAlignRight, QString());
    if (aIsAdmin)
        add(kColSeconds, 0, 0, kAlignRight, QString());
    if (InsDate->isChecked())
        add(kColDate, 0, 0, kAlignLeft, QStringLiteral("dd.mm.yyyy"));
    // In this notation nn stands for the minutes, since mm is the month.
    if (InsTime->isChecked())
        add(kColTime, 0, 0, kAlignLeft, QStringLiteral("hh:nn:ss"));
    if (InsTimeOffs->isChecked())
        add(kColSinceFirst, uint8_t(TimeUnitListIndexToUnitID(std::max(0, UnitTimeOffs->currentIndex()))),
            uint8_t(DigitsTimeOffs->value()), kAlignRight, QString());
    if (InsTimeDiff->isChecked())
        add(kColSincePrev, uint8_t(TimeUnitListIndexToUnitID(std::max(0, UnitTimeDiff->currentIndex()))),
            uint8_t(DigitsTimeDiff->value()), kAlignRight, QString());
}

void TOptionsTabDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading then would discard what the user has edited so far.
    if (!e->spontaneous()) {
        TranslateForm(this);
        // Must come before loading, or values absent from the registry would keep the edits of an
        // earlier, cancelled showing.
        SetDefaults();
        LoadFromRegistry();
        InsIndex->setFocus();
    }
    TKVDialogForm::showEvent(e);
}

// Only OK saves. The base class's done runs even if the registry refused the values, so the caller
// has to look at SaveError afterwards.
void TOptionsTabDlgForm::done(int r) {
    if (r == mrOk) {
        SaveError = RegistryRefusal([this] { SaveToRegistry(); });
    }
    TKVDialogForm::done(r);
}

} // namespace Probe
