/*
 * Lets the user choose how measurement data is thinned out (kind of value, interval, period, time
 * offset) and keeps the choice in the registry. The caller puts the data period into fFrom and fTo
 * before showing the dialog; a show then sets the defaults, lays stored values over them and
 * enables the matching controls. On OK, done() checks the entries, saves them and leaves the
 * resulting period in fFrom and fTo, while Interval() reads its answer from the controls. Radio
 * button ids are also the stored values, so the order of the options is part of the registry
 * format.
 */
#include "programs/viewer_kdl/OptionsFilterDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVFilter.h"
#include "platform/KVRegistry.h"
#include "programs/viewer_kdl/Strings.h"
#include "views/KVDatePick.h"
#include "views/KVDialogButtons.h"
#include "views/KVPrintDlg.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Viewer::KDL {

namespace {

// The ampersand marks the Alt shortcut, so the key can change with the language: "&Mittelwerte"
// answers to Alt+M, "&Average values" to Alt+A.
const TKVTextPairs kPairs{
    {"Daten filtern", "Filter data"},
    {"Filter", "Filter"},
    {"M&inimalwerte", "M&inimum values"},
    {"&Mittelwerte", "&Average values"},
    {"Ma&ximalwerte", "Ma&ximum values"},
    {"Filterabstand", "Filter interval"},
    {"1 Minute", "1 minute"},
    {"5 Minuten", "5 minutes"},
    {"10 Minuten", "10 minutes"},
    {"15 Minuten", "15 minutes"},
    {"30 Minuten", "30 minutes"},
    {"1 Stunde", "1 hour"},
    {"2 Stunden", "2 hours"},
    {"6 Stunden", "6 hours"},
    {"12 Stunden", "12 hours"},
    {"24 Stunden", "24 hours"},
    {"1 Woche", "1 week"},
    {"A&nderer ...", "O&ther ..."},
    {"Alternativer &Filterabstand [Sek.]", "Alternative &filter interval [s]"},
    {"Zeitraum", "Period"},
    {"&Alle Daten", "&All data"},
    {"von &Zeitraum", "&Period"},
    {"von", "from"},
    {"bis", "to"},
    {"&Offset [Sekunden]", "&Offset [seconds]"},
    {"Einstellungen Datenfilter", "Data filter settings"},
};

// The position here becomes the button id, which is stored as FilterInterval and passed to
// FilterIntervalSeconds(). Reordering the entries would change the meaning of settings already
// saved.
const char *const kIntervals[] = {"1 Minute",  "5 Minuten", "10 Minuten", "15 Minuten", "30 Minuten", "1 Stunde",
                                  "2 Stunden", "6 Stunden", "12 Stunden", "24 Stunden", "1 Woche",    "A&nderer ..."};
// Position of "A&nderer ..." in kIntervals; it has to move along when an entry is put in before
// it.
constexpr int kSpecialIndex = 11;

// Builds a titled box of radio buttons and hands its button group back through g. The group is a
// child of the box and is deleted with it; the box has no parent until the caller puts it into a
// layout.
QGroupBox *Radios(const char *title, const QStringList &items, QButtonGroup *&g, int columns) {
    auto *box = new QGroupBox(QString::fromUtf8(title));
    auto *l = new QGridLayout(box);
    g = new QButtonGroup(box);
    // Rounds up so that a last, partly filled column still fits: 12 items in 2 columns give (12 +
    // 1) / 2 = 6 rows, and item 7 lands in row 1 of column 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i]);
        // These names start at Radio0 in each box, so a search by name has to begin at the box,
        // not at the dialog.
        b->setObjectName(QStringLiteral("Radio%1").arg(i));
        // The explicit id ties checkedId() to the list position; without it Qt would hand out
        // negative ids.
        g->addButton(b, i);
        l->addWidget(b, i % rows, i / rows);
    }
    return box;
}

} // namespace

TOptionsFilterDlgForm::TOptionsFilterDlgForm(QWidget *owner) : TKVDialogForm(owner), fKey(kViewerKDLKey) {
    setObjectName(QStringLiteral("OptionsFilterDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Datenfilter"));
    QStringList intervals;
    for (const char *i : kIntervals)
        intervals << QString::fromUtf8(i);
    auto *filter = Radios("Filter", {"M&inimalwerte", "&Mittelwerte", "Ma&ximalwerte"}, FilterGroup, 1);
    filter->setObjectName(QStringLiteral("FilterGroup"));
    auto *interval = Radios("Filterabstand", intervals, IntervalGroup, 2);
    interval->setObjectName(QStringLiteral("IntervalGroup"));
    GroupSpecial = new QGroupBox(QStringLiteral("Alternativer &Filterabstand [Sek.]"));
    auto *sl = new QHBoxLayout(GroupSpecial);
    EditInterval = new QSpinBox;
    EditInterval->setObjectName(QStringLiteral("EditInterval"));
    // A QSpinBox ends at 99 by default, which would cut the default of 3600. Zero and negative
    // entries are possible here and are dealt with in done() and Interval().
    EditInterval->setRange(-2147483647, 2147483647);
    sl->addWidget(EditInterval);
    auto *range = Radios("Zeitraum", {"&Alle Daten", "von &Zeitraum"}, RGroup, 2);
    range->setObjectName(QStringLiteral("RGroup"));
    GroupPeriod = new QGroupBox;
    auto *pl = new QGridLayout(GroupPeriod);
    EditFromDate = NewDatePicker("EditFromDate");
    EditFromTime = NewTimePicker("EditFromTime");
    EditToDate = NewDatePicker("EditToDate");
    EditToTime = NewTimePicker("EditToTime");
    pl->addWidget(new QLabel(QStringLiteral("von")), 0, 0);
    pl->addWidget(EditFromDate, 0, 1);
    pl->addWidget(EditFromTime, 0, 2);
    pl->addWidget(new QLabel(QStringLiteral("bis")), 1, 0);
    pl->addWidget(EditToDate, 1, 1);
    pl->addWidget(EditToTime, 1, 2);
    EditTOffs = new QSpinBox;
    EditTOffs->setObjectName(QStringLiteral("EditTOffs"));
    // Negative offsets are allowed, so the range reaches below zero as well.
    EditTOffs->setRange(-2147483647, 2147483647);
    auto *offs = new QHBoxLayout;
    auto *offsLabel = new QLabel(QStringLiteral("&Offset [Sekunden]"));
    offsLabel->setBuddy(EditTOffs);
    offs->addWidget(offsLabel);
    offs->addWidget(EditTOffs);
    offs->addStretch();

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(filter);
    top->addWidget(interval, 1);
    outer->addLayout(top);
    outer->addWidget(GroupSpecial);
    outer->addWidget(range);
    outer->addWidget(GroupPeriod);
    outer->addLayout(offs);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel, QStringLiteral("Daten filtern")));
    // idClicked is not emitted by setChecked(), so code that selects buttons itself must call
    // UpdateGroups() afterwards, as showEvent() does.
    connect(IntervalGroup, &QButtonGroup::idClicked, this, [this] { UpdateGroups(); });
    connect(RGroup, &QButtonGroup::idClicked, this, [this] { UpdateGroups(); });
}

void TOptionsFilterDlgForm::SetPickers(uint32_t aFrom, uint32_t aTo) {
    ShowInPickers(DevTimeToDateTime(aFrom), EditFromDate, EditFromTime);
    ShowInPickers(DevTimeToDateTime(aTo), EditToDate, EditToTime);
}

uint32_t TOptionsFilterDlgForm::PickerTime(QDateEdit *d, QTimeEdit *t) const {
    return DateTimeToDevTime(FromPickers(d, t));
}

// Sets the state that remains when the registry key cannot be opened: first option in each group,
// 3600 seconds (one hour) and the period given by the caller.
void TOptionsFilterDlgForm::SetDefaults() {
    EditTOffs->setValue(0);
    EditInterval->setValue(3600);
    IntervalGroup->button(0)->setChecked(true);
    RGroup->button(0)->setChecked(true);
    FilterGroup->button(0)->setChecked(true);
    SetPickers(fFrom, fTo);
}

void TOptionsFilterDlgForm::LoadFromRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    // Read-only access is tried when full access fails; if that fails too, the controls keep what
    // SetDefaults() gave them.
    if (!reg.OpenKey(fKey, true) && !reg.OpenKeyReadOnly(fKey))
        return;
    // Leaves v untouched when the value does not exist, so the initial values below act as the
    // defaults.
    auto get = [&](const char *name, int32_t &v) {
        if (reg.ValueExists(QString::fromLatin1(name)))
            v = reg.ReadInteger(QString::fromLatin1(name));
    };
    int32_t type = 0, interval = 0, range = 0, offs = 0, special = 3600;
    // Device times are unsigned, registry integers signed. The casts keep the bits: 0x80000000 is
    // stored as -2147483648 and turns back into the same time on loading.
    int32_t from = int32_t(fFrom), to = int32_t(fTo);
    get("FilterType", type);
    get("FilterInterval", interval);
    get("FilterRange", range);
    get("FilterTOffs", offs);
    get("FilterSpecial", special);
    get("FilterFrom", from);
    get("FilterTo", to);
    // button() returns null for an id that is not in the group, so a stored number out of range
    // leaves the default choice in place.
    if (QAbstractButton *b = FilterGroup->button(type))
        b->setChecked(true);
    if (QAbstractButton *b = IntervalGroup->button(interval))
        b->setChecked(true);
    if (QAbstractButton *b = RGroup->button(range))
        b->setChecked(true);
    EditTOffs->setValue(offs);
    EditInterval->setValue(special);
    // A stored period takes the place of the one the caller passed in.
    fFrom = uint32_t(from);
    fTo = uint32_t(to);
    SetPickers(fFrom, fTo);
}

void TOptionsFilterDlgForm::SaveToRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(fKey, true))
        return;
    // checkedId() is -1 when no button is checked; that is stored as 0, the first option.
    reg.WriteInteger(QStringLiteral("FilterType"), std::max(0, FilterGroup->checkedId()));
    reg.WriteInteger(QStringLiteral("FilterInterval"), std::max(0, IntervalGroup->checkedId()));
    reg.WriteInteger(QStringLiteral("FilterRange"), std::max(0, RGroup->checkedId()));
    reg.WriteInteger(QStringLiteral("FilterTOffs"), EditTOffs->value());
    reg.WriteInteger(QStringLiteral("FilterSpecial"), EditInterval->value());
    // Takes the fields, not the pickers, so done() must have copied the pickers over first if a
    // period was chosen.
    reg.WriteInteger(QStringLiteral("FilterFrom"), int32_t(fFrom));
    reg.WriteInteger(QStringLiteral("FilterTo"), int32_t(fTo));
}

// Negative entries are raised to 0 before the cast; -1 would otherwise become 4294967295 seconds.
uint32_t TOptionsFilterDlgForm::Interval() const {
    return FilterIntervalSeconds(IntervalGroup->checkedId(), uint32_t(std::max(0, EditInterval->value())));
}

void TOptionsFilterDlgForm::UpdateGroups() {
    const bool period = RGroup->checkedId() == 1;
    GroupPeriod->setEnabled(period);
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        MarkEditable(w, period);
    const bool special = IntervalGroup->checkedId() == kSpecialIndex;
    GroupSpecial->setEnabled(special);
    MarkEditable(EditInterval, special);
}

void TOptionsFilterDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Reloading then would discard what the user has entered.
    if (!e->spontaneous()) {
        TranslateForm(this);
        SetDefaults();
        LoadFromRegistry();
        UpdateGroups();
    }
    TKVDialogForm::showEvent(e);
}

// Returning without calling the base class keeps the dialog open for a correction. Any result
// other than mrOk skips the checks and the saving.
void TOptionsFilterDlgForm::done(int r) {
    if (r == mrOk) {
        if (IntervalGroup->checkedId() == kSpecialIndex && EditInterval->value() <= 0) {
            ShowMsgDlg(Strings::InvalidInterval(), mtError, {mbOK});
            return;
        }
        if (RGroup->checkedId() == 1) {
            fFrom = PickerTime(EditFromDate, EditFromTime);
            fTo = PickerTime(EditToDate, EditToTime);
            // Equal times are refused too, since the period would be empty.
            if (fFrom >= fTo) {
                ShowMsgDlg(Strings::InvalidPeriod(), mtError, {mbOK});
                return;
            }
        }
        // Must come before the limits for all data are set below; otherwise they would overwrite
        // the stored period, which is meant to reappear next time.
        SaveToRegistry();
        if (RGroup->checkedId() != 1) {
            fFrom = kFilterAllFrom;
            fTo = kFilterAllTo;
        }
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::KDL
