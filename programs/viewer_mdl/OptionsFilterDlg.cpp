/*
 * Lets the user choose how logger data is thinned out and hands the choice back through widgets
 * and the fields fFrom and fTo. The caller sets fKey and the two times before showing the dialog;
 * showEvent then applies defaults, overlays stored settings and refreshes the enabled state. On
 * OK, done checks the period, copies it to the fields and stores everything, in that order,
 * because SaveToRegistry reads the times from the fields and not from the pickers. Interval and
 * FilterType translate the checked buttons into values for the caller.
 */
#include "programs/viewer_mdl/OptionsFilterDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "views/KVDatePick.h"
#include "views/KVDialogButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

// The German side repeats the captions used below character for character, ampersands included, so
// a changed caption has to be changed in both places. Within this list the accelerator letters
// differ from each other in either language.
const TKVTextPairs kPairs{
    {"Datenfilterung durchführen", "Perform data filtering"},
    {"Daten filtern", "Filter data"},
    {"Filtertyp", "Filter type"},
    {"M&inimalwerte", "M&inimum values"},
    {"&Mittelwerte", "&Mean values"},
    {"Ma&ximalwerte", "Ma&ximum values"},
    {"Filterabstand", "Filter interval"},
    {"Alternativer &Filterabstand [Sek.]", "Alternative &filter interval [sec.]"},
    {"&Offset [Sekunden]", "&Offset [seconds]"},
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
    {"A&nderer ...", "Ot&her ..."},
};

// The position is at once the button id, the stored FilterInterval value and the index into
// kIntervalSeconds. Reordering entries would therefore give settings already saved another
// meaning.
const char *const kIntervalNames[kFilterIntervalCount] = {"1 Minute",   "5 Minuten",  "10 Minuten", "15 Minuten",
                                                          "30 Minuten", "1 Stunde",   "2 Stunden",  "6 Stunden",
                                                          "12 Stunden", "24 Stunden", "1 Woche",    "A&nderer ..."};
// One entry shorter than the names, because the last choice takes its seconds from EditInterval.
const int32_t kIntervalSeconds[kFilterIntervalCount - 1] = {60,   300,   600,   900,   1800,  3600,
                                                            7200, 21600, 43200, 86400, 604800};

QString T(const char *de) { return TranslateText(QString::fromUtf8(de)); }

} // namespace

// Index 3 gives 900 seconds. Index 11, and also -1 when no button is checked, falls outside the
// table range and gives aOther.
int32_t FilterIntervalSeconds(int aIndex, int32_t aOther) {
    if (aIndex >= 0 && aIndex < kFilterOtherInterval)
        return kIntervalSeconds[aIndex];
    return aOther;
}

TOptionsFilterDlgForm::TOptionsFilterDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsFilterDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    // Builds one titled group of radio buttons and stores the new button group in the member
    // passed by reference. Button ids count from 0 in list order, and object names are the group
    // name plus that id, such as IntervalGroup0.
    auto radios = [&](QVBoxLayout *into, const char *title, std::initializer_list<const char *> items, QButtonGroup *&g,
                      const char *name, int columns) {
        auto *box = new QGroupBox(QString::fromUtf8(title), this);
        box->setObjectName(QString::fromLatin1(name));
        auto *gl = new QGridLayout(box);
        g = new QButtonGroup(box);
        int i = 0;
        for (const char *item : items) {
            auto *b = new QRadioButton(QString::fromUtf8(item));
            b->setObjectName(QString::fromLatin1(name) + QString::number(i));
            g->addButton(b, i);
            // Fills column by column, with the row count rounded up. Twelve items in two columns
            // give (12 + 1) / 2 = 6 rows, so item 7 lands in row 1 of column 1.
            gl->addWidget(b, i % ((int(items.size()) + columns - 1) / columns),
                          i / ((int(items.size()) + columns - 1) / columns));
            ++i;
        }
        into->addWidget(box);
    };
    radios(left, "Filtertyp", {"M&inimalwerte", "&Mittelwerte", "Ma&ximalwerte"}, FilterGroup, "FilterGroup", 1);
    auto *intervalBox = new QVBoxLayout;
    radios(intervalBox, "Filterabstand",
           {kIntervalNames[0], kIntervalNames[1], kIntervalNames[2], kIntervalNames[3], kIntervalNames[4],
            kIntervalNames[5], kIntervalNames[6], kIntervalNames[7], kIntervalNames[8], kIntervalNames[9],
            kIntervalNames[10], kIntervalNames[11]},
           IntervalGroup, "IntervalGroup", 2);
    left->addLayout(intervalBox);
    GroupSpecial = new QGroupBox(this);
    GroupSpecial->setObjectName(QStringLiteral("GroupSpecial"));
    auto *sl = new QGridLayout(GroupSpecial);
    EditInterval = new QSpinBox;
    EditInterval->setObjectName(QStringLiteral("EditInterval"));
    // The range leaves out only the lowest int32 value; setValue clamps a stored number to these
    // limits.
    EditInterval->setRange(-2147483647, 2147483647);
    auto *il = new QLabel(QStringLiteral("Alternativer &Filterabstand [Sek.]"));
    il->setBuddy(EditInterval);
    sl->addWidget(il, 0, 0);
    sl->addWidget(EditInterval, 0, 1);
    EditTOffs = new QSpinBox;
    EditTOffs->setObjectName(QStringLiteral("EditTOffs"));
    EditTOffs->setRange(-2147483647, 2147483647);
    EditTOffs->setToolTip(LangText(QStringLiteral("Dieser Zeitabstand wird zur Zeit jedes neuen Datensatzes addiert."),
                                   QStringLiteral("This time interval is added to the time of each new record.")));
    auto *ol = new QLabel(QStringLiteral("&Offset [Sekunden]"));
    ol->setBuddy(EditTOffs);
    sl->addWidget(ol, 1, 0);
    sl->addWidget(EditTOffs, 1, 1);
    left->addWidget(GroupSpecial);
    auto *right = new QVBoxLayout;
    // Has to come before the connection to Period.RGroup below, since that pointer is null until
    // Build has run.
    Period.Build(this, right);
    right->addStretch();
    top->addLayout(left);
    top->addLayout(right);
    outer->addLayout(top);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel, QStringLiteral("Daten filtern")));
    connect(IntervalGroup, &QButtonGroup::idClicked, this, [this] { UpdateGroups(); });
    connect(Period.RGroup, &QButtonGroup::idClicked, this, [this] { UpdateGroups(); });
    // done calls this without testing it, so a replacement must be callable; an empty
    // std::function would throw.
    OnInvalidPeriod = [](const QString &m) { ShowMsgDlg(m, mtError, {mbOK}); };
}

// Brings the enabled state in line with the checked buttons. The connections react only to clicks,
// so code that checks a button itself has to call this afterwards, as showEvent does.
void TOptionsFilterDlgForm::UpdateGroups() {
    const bool special = IntervalGroup->checkedId() == kFilterOtherInterval;
    EditInterval->setEnabled(special);
    MarkEditable(EditInterval, special);
    Period.Update();
}

// The spin box counts only while the last entry is checked or nothing is; its value is otherwise
// kept but ignored.
int32_t TOptionsFilterDlgForm::Interval() const {
    return FilterIntervalSeconds(IntervalGroup->checkedId(), EditInterval->value());
}
// checkedId gives -1 when no button is checked, which becomes 0, the first type.
int32_t TOptionsFilterDlgForm::FilterType() const { return std::max(0, FilterGroup->checkedId()); }

// Puts each control into a known state, so that settings absent from the registry have a value to
// fall back on. The pickers show the times the caller left in fFrom and fTo.
void TOptionsFilterDlgForm::SetDefaults() {
    EditTOffs->setValue(0);
    EditInterval->setValue(3600);
    FilterGroup->button(0)->setChecked(true);
    IntervalGroup->button(0)->setChecked(true);
    Period.SetPeriod(false);
    Period.SetPickers(fFrom, fTo);
}

// Overlays the stored settings on the current state; a missing key or value changes nothing. If a
// read throws, the values handled before it stay applied, and the exception goes to the caller.
void TOptionsFilterDlgForm::LoadFromRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKeyReadOnly(fKey))
        return;
    auto value = [&](const char *name, auto apply) {
        const QString n = QString::fromLatin1(name);
        if (reg.ValueExists(n))
            apply(reg.ReadInteger(n));
    };
    value("FilterType", [&](int32_t v) {
        // An id without a button, such as 12 for the interval, yields null and leaves the earlier
        // choice checked.
        if (QAbstractButton *b = FilterGroup->button(v))
            b->setChecked(true);
    });
    value("FilterInterval", [&](int32_t v) {
        if (QAbstractButton *b = IntervalGroup->button(v))
            b->setChecked(true);
    });
    value("FilterRange", [&](int32_t v) { Period.SetPeriod(v == 1); });
    value("FilterTOffs", [&](int32_t v) { EditTOffs->setValue(v); });
    value("FilterSpecial", [&](int32_t v) { EditInterval->setValue(v); });
    // The times go only into the fields here; showEvent passes them to the pickers after loading.
    value("FilterFrom", [&](int32_t v) { fFrom = uint32_t(v); });
    value("FilterTo", [&](int32_t v) { fTo = uint32_t(v); });
}

// Stores the widgets' state plus fFrom and fTo, so a newly chosen period must be in the fields
// before the call.
void TOptionsFilterDlgForm::SaveToRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(fKey, true))
        return;
    reg.WriteInteger(QStringLiteral("FilterType"), FilterType());
    reg.WriteInteger(QStringLiteral("FilterInterval"), std::max(0, IntervalGroup->checkedId()));
    reg.WriteInteger(QStringLiteral("FilterRange"), Period.IsPeriod() ? 1 : 0);
    reg.WriteInteger(QStringLiteral("FilterTOffs"), EditTOffs->value());
    reg.WriteInteger(QStringLiteral("FilterSpecial"), EditInterval->value());
    // The registry value is signed. The cast back to uint32_t in LoadFromRegistry restores times
    // above 2147483647 too.
    reg.WriteInteger(QStringLiteral("FilterFrom"), int32_t(fFrom));
    reg.WriteInteger(QStringLiteral("FilterTo"), int32_t(fTo));
}

void TOptionsFilterDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Skipping them keeps what the user has entered so far.
    if (!e->spontaneous()) {
        setWindowTitle(T("Datenfilterung durchführen"));
        TranslateForm(this);
        SetDefaults();
        try {
            LoadFromRegistry();
        } catch (const kvplatform::ERegistryException &) {
            // a damaged setting keeps the defaults
        }
        // Repeated after SetDefaults because loading may have replaced fFrom and fTo.
        Period.SetPickers(fFrom, fTo);
        UpdateGroups();
    }
    TKVDialogForm::showEvent(e);
}

// Closes the dialog, unless OK was pressed with a period whose start is not before its end. Equal
// times are rejected as well.
void TOptionsFilterDlgForm::done(int r) {
    if (r == mrOk && Period.IsPeriod()) {
        const uint32_t from = Period.From(), to = Period.To();
        if (from >= to) {
            OnInvalidPeriod(InvalidPeriodText());
            // Returning without the base call keeps the dialog open for correction.
            return;
        }
        fFrom = from;
        fTo = to;
    }
    // With all data chosen, the fields still hold the times from showing the dialog, so those are
    // stored and can reappear in the pickers next time. Resetting the fields before this step
    // would lose them.
    if (r == mrOk) {
        try {
            SaveToRegistry();
        } catch (const kvplatform::ERegistryException &e) {
            // A failed save is only logged; the choice still takes effect for this run.
            qWarning("filter options: %s", e.what());
        }
    }
    // Sets the output fields for each result code, not just OK. All data is expressed as 0 to
    // kPeriodAllTo.
    if (Period.IsPeriod()) {
        fFrom = Period.From();
        fTo = Period.To();
    } else {
        fFrom = 0;
        fTo = kPeriodAllTo;
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::MDL
