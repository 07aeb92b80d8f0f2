/*
 * Edits the column settings of the measurement table through a record, Data, that sits between
 * registry and widgets. Loading fills Data and then the widgets with SetData; saving runs the
 * other way, with GetData first. The first tab is built here, while Values handles its own part of
 * the same record. Each showing starts from defaults overlaid with the stored settings, and only
 * OK writes them back.
 */
#include "programs/viewer_mdl/OptionsTabDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "views/KVDialogButtons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

const TKVTextPairs kPairs{
    {"Einstellungen Messdaten-Tabelle", "Measurement data table settings"},
    {"Datensatz-&Nummer", "Record &number"},
    {"gültige Zeichen: d m y . / ,", "valid characters: d m y . / ,"},
    {"gültige Zeichen: h n s : . , ", "valid characters: h n s : . , "},
    // The page keeps its accelerator; its date check box, which would share
    // it, takes another letter.
    {"Datu&m", "Dat&e"},
};

QString T(const char *de) { return TranslateText(QString::fromUtf8(de)); }

} // namespace

TOptionsTabDlgForm::TOptionsTabDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsTabDlgForm"));
    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    outer->addWidget(Pages);
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    // Adds a check box in column 0 and ties it to UpdateGroups. Unlike clicked, toggled also fires
    // when code changes the state. UpdateGroups uses widgets of all rows, so no box may be checked
    // before the constructor has created them.
    auto check = [&](const char *text, const char *name, int row) {
        auto *c = new QCheckBox(QString::fromUtf8(text));
        c->setObjectName(QString::fromLatin1(name));
        g->addWidget(c, row, 0);
        connect(c, &QCheckBox::toggled, this, [this] { UpdateGroups(); });
        return c;
    };
    WithIndex = check("Datensatz-&Nummer", "WithIndex", 0);
    WithDate = check("Datu&m", "WithDate", 1);
    EditDateFormat = new QLineEdit;
    EditDateFormat->setObjectName(QStringLiteral("EditDateFormat"));
    EditDateFormat->setToolTip(QString::fromUtf8("gültige Zeichen: d m y . / ,"));
    g->addWidget(EditDateFormat, 1, 1, 1, 2);
    WithTime = check("&Uhrzeit", "WithTime", 2);
    EditTimeFormat = new QLineEdit;
    EditTimeFormat->setObjectName(QStringLiteral("EditTimeFormat"));
    EditTimeFormat->setToolTip(QString::fromUtf8("gültige Zeichen: h n s : . , "));
    g->addWidget(EditTimeFormat, 2, 1, 1, 2);
    // Both unit boxes take the same list, so a list index means the same unit in either of them.
    QStringList timeUnits;
    FillTimeUnitList(timeUnits);
    // Builds a row of check box, unit and decimals, and stores the three widgets in the members
    // passed by reference.
    auto timeRow = [&](const char *text, const char *name, int row, QCheckBox *&c, QComboBox *&unit, QSpinBox *&prec,
                       const char *un, const char *pn) {
        c = check(text, name, row);
        unit = new QComboBox;
        unit->setObjectName(QString::fromLatin1(un));
        unit->addItems(timeUnits);
        prec = new QSpinBox;
        prec->setObjectName(QString::fromLatin1(pn));
        // setValue clamps to this range, so a record with 12 decimals shows 10, and GetData then
        // returns 10.
        prec->setRange(0, 10);
        g->addWidget(unit, row, 1);
        g->addWidget(prec, row, 2);
    };
    timeRow("&Abstand zur vorherigen Messung", "WithTimeDiff", 3, WithTimeDiff, BoxTimeDiffUnit, EditTimeDiffPrec,
            "BoxTimeDiffUnit", "EditTimeDiffPrec");
    timeRow("&Zeitabstand zur ersten Messung", "WithTimeOffs", 4, WithTimeOffs, BoxTimeOffsUnit, EditTimeOffsPrec,
            "BoxTimeOffsUnit", "EditTimeOffsPrec");
    g->addWidget(new QLabel(QStringLiteral("Einheit")), 5, 1);
    g->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), 5, 2);
    g->setRowStretch(6, 1);
    Pages->addTab(page, QStringLiteral("&Datum/Uhrzeit"));
    Values.Build(Pages, true, false);
    // The buttons are needed only for building the row, so they are not kept as members.
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    setMinimumWidth(520);
}

// A field can be edited only while its column is switched on; a disabled field keeps its content,
// and GetData still reads it. The record number has no dependent field.
void TOptionsTabDlgForm::UpdateGroups() {
    EditDateFormat->setEnabled(WithDate->isChecked());
    EditTimeFormat->setEnabled(WithTime->isChecked());
    BoxTimeDiffUnit->setEnabled(WithTimeDiff->isChecked());
    EditTimeDiffPrec->setEnabled(WithTimeDiff->isChecked());
    BoxTimeOffsUnit->setEnabled(WithTimeOffs->isChecked());
    EditTimeOffsPrec->setEnabled(WithTimeOffs->isChecked());
}

// Copies the record into the widgets without changing Data, unless r is Data itself, as in the
// calls below.
void TOptionsTabDlgForm::SetData(const TKVOptTab_MDLV2 &r) {
    WithIndex->setChecked(r.WithIndex);
    WithDate->setChecked(r.WithDate);
    WithTime->setChecked(r.WithTime);
    EditDateFormat->setText(r.DateFormat);
    EditTimeFormat->setText(r.TimeFormat);
    WithTimeDiff->setChecked(r.WithTimeDiff);
    WithTimeOffs->setChecked(r.WithTimeOffs);
    BoxTimeDiffUnit->setCurrentIndex(TimeUnitToIndex(r.TimeDiffUnit));
    BoxTimeOffsUnit->setCurrentIndex(TimeUnitToIndex(r.TimeOffsUnit));
    EditTimeDiffPrec->setValue(r.TimeDiffPrec);
    EditTimeOffsPrec->setValue(r.TimeOffsPrec);
    Values.Set(r);
    // toggled fires only on a change. If a box was unchecked and stays so, no signal comes, and
    // this call sets the fields' state.
    UpdateGroups();
}

// Overwrites the members that have a widget here or in Values; anything else in r keeps its
// earlier content. Callers therefore pass a filled record.
void TOptionsTabDlgForm::GetData(TKVOptTab_MDLV2 &r) const {
    r.WithIndex = WithIndex->isChecked();
    r.WithDate = WithDate->isChecked();
    r.WithTime = WithTime->isChecked();
    r.DateFormat = EditDateFormat->text();
    r.TimeFormat = EditTimeFormat->text();
    r.WithTimeDiff = WithTimeDiff->isChecked();
    r.WithTimeOffs = WithTimeOffs->isChecked();
    // A combo box without a selection reports -1; the first list entry is used then.
    r.TimeDiffUnit = TimeUnitListIndexToUnitID(std::max(0, BoxTimeDiffUnit->currentIndex()));
    r.TimeOffsUnit = TimeUnitListIndexToUnitID(std::max(0, BoxTimeOffsUnit->currentIndex()));
    r.TimeDiffPrec = EditTimeDiffPrec->value();
    r.TimeOffsPrec = EditTimeOffsPrec->value();
    Values.Get(r);
}

// Resets Data as well as the widgets, so a following load starts from the default record.
void TOptionsTabDlgForm::SetDefaults() {
    KVOptTab_MDLV2::SetDefaults(Data);
    SetData(Data);
}

void TOptionsTabDlgForm::LoadFromRegistry() {
    KVOptTab_MDLV2::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, Data);
    SetData(Data);
}

// Collects the widgets into Data first; otherwise the values from the last load would be written
// again.
void TOptionsTabDlgForm::SaveToRegistry() {
    GetData(Data);
    KVOptTab_MDLV2::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, Data);
}

void TOptionsTabDlgForm::showEvent(QShowEvent *e) {
    // Only a show requested by the program resets the form. One from the window system, such as
    // after minimising, leaves unsaved input alone.
    if (!e->spontaneous()) {
        setWindowTitle(T("Einstellungen Messdaten-Tabelle"));
        TranslateForm(this);
        // Must precede loading, which works on the same Data record.
        SetDefaults();
        LoadFromRegistry();
        Pages->setCurrentIndex(0);
    }
    TKVDialogForm::showEvent(e);
}

// Any result other than OK leaves the registry untouched, and Data keeps the record from before
// the edits.
void TOptionsTabDlgForm::done(int r) {
    if (r == mrOk)
        SaveToRegistry();
    TKVDialogForm::done(r);
}

} // namespace Viewer::MDL
