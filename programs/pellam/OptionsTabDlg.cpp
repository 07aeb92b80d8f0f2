/*
 * Lets the user choose the time columns of the measurement table and turns that choice into column
 * descriptions. The controls themselves hold the state: there is no separate settings struct, so
 * loading, saving and OptionsToPad all work directly on the check boxes, unit boxes and digit
 * fields. Execute fills the controls from defaults and stored values, shows the dialog, then
 * either saves them or puts the stored state back. Because of that, OptionsToPad can be called
 * between openings and sees the last accepted choice.
 */
#include "programs/pellam/OptionsTabDlg.h"

#include "base/KVDecl.h"
#include "base/KVLocalization.h"
#include "base/KVPad.h"
#include "base/KVSetOfPrb.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsValDlg.h"
#include "views/KVGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Pellam {

namespace {
// Upper limit of both digit fields; QSpinBox clamps to it, so a stored 12 would load as 10.
constexpr int kMaxDigits = 10;
// Number of units kept in the unit boxes, matching the four unit codes 245 to 248 that start at
// kTimeUnitSeconds.
constexpr int kTimeUnits = 4;
constexpr uint8_t kColumnLen = 10;

// Suits plain ASCII object names and registry value names. Visible labels with umlauts go to
// LangText instead of through this helper.
QString N(const char *s) { return QString::fromLatin1(s); }
} // namespace

// Builds the controls from top to bottom in the order of the calls below, because both helper
// lambdas append to the same outer layout. Each unit row is indented under the check box it
// belongs to.
TOptionsTabDlgForm::TOptionsTabDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsTabDlg"));
    setWindowTitle(LangText("Einstellungen Messdaten-Tabelle", "Measurement data table settings"));
    auto *outer = new QVBoxLayout(this);
    const auto check = [this, outer](const char *name, const char *de, const char *en) {
        auto *c = new QCheckBox(LangText(de, en), this);
        c->setObjectName(N(name));
        outer->addWidget(c);
        return c;
    };
    const QStringList units = [] {
        QStringList l;
        FillTimeUnitList(l);
        // The list index is later added to kTimeUnitSeconds, so a fifth entry would give 249, past
        // the last code of the range.
        while (l.size() > kTimeUnits)
            l.removeLast();
        return l;
    }();
    // The box and digits parameters are references to the member pointers, so one call both
    // creates the two controls and sets the members.
    const auto unitRow = [this, outer, &units](const char *unitName, const char *de, const char *en,
                                               const char *digitsName, const char *dde, const char *den,
                                               QComboBox *&box, QSpinBox *&digits) {
        auto *row = new QGridLayout;
        row->setContentsMargins(24, 0, 0, 0);
        box = new QComboBox(this);
        box->setObjectName(N(unitName));
        box->addItems(units);
        digits = new QSpinBox(this);
        digits->setObjectName(N(digitsName));
        digits->setRange(0, kMaxDigits);
        digits->setSuffix(LangText(" Stellen", " digits"));
        auto *l1 = new QLabel(LangText(de, en), this);
        l1->setBuddy(box);
        auto *l2 = new QLabel(LangText(dde, den), this);
        l2->setBuddy(digits);
        row->addWidget(l1, 0, 0);
        row->addWidget(box, 0, 1);
        row->addWidget(l2, 1, 0);
        row->addWidget(digits, 1, 1);
        outer->addLayout(row);
    };
    InsIndex = check("InsIndex", "Datensatz-&Nummer", "Record &number");
    InsDate = check("InsDate", "&Datum", "&Date");
    InsTime = check("InsTime", "&Uhrzeit", "&Time");
    InsTimeDiff = check("InsTimeDiff", "&Abstand zur vorherigen Messung", "Interval since &previous measurement");
    // The two unit rows carry the same words but mark different shortcut letters, since each Alt
    // key has to stay unique within the dialog. Keep that in mind when changing a label in either
    // language.
    unitRow("UnitTimeDiff", "E&inheit", "Un&it", "DigitsTimeDiff", "Auflö&sung", "R&esolution", UnitTimeDiff,
            DigitsTimeDiff);
    InsTimeOffs = check("InsTimeOffs", "&Zeitabstand zur ersten Messung", "Ti&me since first measurement");
    unitRow("UnitTimeOffs", "&Einheit", "&Unit", "DigitsTimeOffs", "Au&flösung", "Res&olution", UnitTimeOffs,
            DigitsTimeOffs);
    AddOkCancelRow(this, outer);
    // Has to come after all controls exist. It also gives OptionsToPad a usable choice before the
    // dialog has ever been opened.
    SetDefaults();
}

// Sets every control that LoadFromRegistry may skip, so nothing of an earlier choice survives a
// reload. Unit index 0 is seconds and index 1 is minutes.
void TOptionsTabDlgForm::SetDefaults() {
    InsIndex->setChecked(false);
    InsDate->setChecked(true);
    InsTime->setChecked(true);
    InsTimeDiff->setChecked(false);
    UnitTimeDiff->setCurrentIndex(0);
    DigitsTimeDiff->setValue(0);
    InsTimeOffs->setChecked(false);
    UnitTimeOffs->setCurrentIndex(1);
    DigitsTimeOffs->setValue(2);
}

// Overwrites only those controls whose value is present, and leaves the others as they are. Called
// alone it therefore mixes stored values with whatever the controls show; FormShow calls
// SetDefaults first.
void TOptionsTabDlgForm::LoadFromRegistry() {
    using namespace kvplatform;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPellamKey), true))
        return;
    // The type check keeps a value of the same name but another type from being read as a number.
    const auto has = [&reg](const char *name) {
        return reg.ValueExists(N(name)) && reg.GetDataType(N(name)) == TRegDataType::DWord;
    };
    for (auto [box, name] : {std::pair{InsIndex, "TableDTAInsIndex"},
                             {InsDate, "TableDTAInsDate"},
                             {InsTime, "TableDTAInsTime"},
                             {InsTimeDiff, "TableDTAInsTimeDiff"},
                             {InsTimeOffs, "TableDTAInsTimeOffs"}})
        if (has(name))
            box->setChecked(reg.ReadBool(N(name)));
    // A stored index outside the list keeps the default.
    for (auto [box, name] :
         {std::pair{UnitTimeDiff, "TableDTAUnitOfTimeDiff"}, {UnitTimeOffs, "TableDTAUnitOfTimeOffs"}})
        if (has(name) && reg.ReadInteger(N(name)) >= 0 && reg.ReadInteger(N(name)) < box->count())
            box->setCurrentIndex(reg.ReadInteger(N(name)));
    // No range check is needed here, because the spin box limits the value to 0 to kMaxDigits
    // itself.
    for (auto [edit, name] :
         {std::pair{DigitsTimeDiff, "TableDTADigitsOfTimeDiff"}, {DigitsTimeOffs, "TableDTADigitsOfTimeOffs"}})
        if (has(name))
            edit->setValue(reg.ReadInteger(N(name)));
}

// The value names must stay identical to those in LoadFromRegistry. Units are stored as list
// positions, not as unit codes, so reordering the unit list would change the meaning of values
// already stored.
void TOptionsTabDlgForm::SaveToRegistry() const {
    using namespace kvplatform;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPellamKey), true))
        return;
    reg.WriteBool(N("TableDTAInsIndex"), InsIndex->isChecked());
    reg.WriteBool(N("TableDTAInsDate"), InsDate->isChecked());
    reg.WriteBool(N("TableDTAInsTime"), InsTime->isChecked());
    reg.WriteBool(N("TableDTAInsTimeDiff"), InsTimeDiff->isChecked());
    reg.WriteInteger(N("TableDTAUnitOfTimeDiff"), UnitTimeDiff->currentIndex());
    reg.WriteInteger(N("TableDTADigitsOfTimeDiff"), DigitsTimeDiff->value());
    reg.WriteBool(N("TableDTAInsTimeOffs"), InsTimeOffs->isChecked());
    reg.WriteInteger(N("TableDTAUnitOfTimeOffs"), UnitTimeOffs->currentIndex());
    reg.WriteInteger(N("TableDTADigitsOfTimeOffs"), DigitsTimeOffs->value());
}

void TOptionsTabDlgForm::FormShow() {
    SetDefaults();
    LoadFromRegistry();
}

// Result 1 is the OK button of AddOkCancelRow. With any other result the controls are reloaded,
// which discards the edits; otherwise OptionsToPad would still pick up the cancelled choice.
int TOptionsTabDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == 1)
        SaveToRegistry();
    else
        FormShow();
    return r;
}

// The order of the calls is the column order. It differs from the dialog, where the interval to
// the previous record comes before the time since the first.
void TOptionsTabDlgForm::OptionsToPad(bool AIsAdmin, std::vector<std::unique_ptr<TKVPadListItem>> &APadList) const {
    const auto add = [&APadList](uint8_t what, const QString &format, TStrAlignment align, int prec, int unit) {
        APadList.push_back(std::make_unique<TKVPadListItem>(what, uint8_t(unit), 0, kColumnLen, uint8_t(prec),
                                                            uint8_t(align), format, -1, -1, nullptr, nullptr));
    };
    if (InsIndex->isChecked())
        add(kColRow, QString(), saLeft, 0, 0);
    if (AIsAdmin)
        add(kColSeconds, QString(), saLeft, 0, 0);
    if (InsDate->isChecked())
        add(kColDate, QStringLiteral("dd.mm.yyyy"), saNone, 0, 0);
    if (InsTime->isChecked())
        add(kColTime, QStringLiteral("hh:nn:ss"), saNone, 0, 0);
    // The unit code is the base plus the list position: the default index 1 gives 245 + 1 = 246,
    // minutes. The highest, 248, still fits the uint8_t cast in the lambda above.
    if (InsTimeOffs->isChecked())
        add(kColSinceFirst, QString(), saLeft, DigitsTimeOffs->value(),
            kTimeUnitSeconds + UnitTimeOffs->currentIndex());
    if (InsTimeDiff->isChecked())
        add(kColSincePrev, QString(), saLeft, DigitsTimeDiff->value(), kTimeUnitSeconds + UnitTimeDiff->currentIndex());
}

} // namespace Pellam
