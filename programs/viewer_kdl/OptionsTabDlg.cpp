/*
 * Turns the measurement table options into a list of columns, and offers a two-page dialog for
 * editing those options. BuildTablePadList() works from an option record alone and needs no
 * dialog. In the dialog, Data is the record between registry and controls: a show fills it with
 * defaults, loads the registry and passes it to the controls through SetData(), while OK collects
 * the controls with GetData() and saves the record. Edits do not reach Data before that.
 */
#include "programs/viewer_kdl/OptionsTabDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPad.h"
#include "base/KVSetOfPrb.h"
#include "device/KVTarget.h"
#include "views/KVDialogButtons.h"
#include "views/KVOptionsCnvKdlDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Viewer::KDL {

namespace {

// The German texts repeat those given to the controls character for character, down to the blank
// at the end of the time format hint, so change both places together.
const TKVTextPairs kPairs{
    {"Einstellungen Messdaten-Tabelle", "Measurement table settings"},
    {"&Sensoren", "&Sensors"},
    {"Datensatz-&Nummer", "Record &number"},
    {"Pegel über &Normal-Null", "Level above &mean sea level"},
    {"&Temperatur", "&Temperature"},
    {"&Leitfähigkeit", "&Conductivity"},
    {"&PH-Wert", "&pH value"},
    {"&Redox", "&Redox"},
    {"Analog 0-&10V", "Analog 0-&10V"},
    {"Analog &0-20mA", "Analog &0-20mA"},
    {"Plexa-Werte", "Plexa values"},
    {"gültige Zeichen: d m y . / ,", "valid characters: d m y . / ,"},
    {"gültige Zeichen: h n s : . , ", "valid characters: h n s : . , "},
};

// The limits are those of uint8_t, the type GetData() casts to; a value of 256 would be stored as
// 0.
QSpinBox *Spin(const char *name) {
    auto *s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 255);
    return s;
}

// Fills the box with the units for one sensor id. The list position is what SetUnit() and
// GetUnit() convert, so the items must keep this order and both must be called with the same
// sensor id.
QComboBox *Units(int32_t sensor, const char *name) {
    auto *b = new QComboBox;
    b->setObjectName(QString::fromLatin1(name));
    QStringList l;
    FillUnitList(sensor, l);
    b->addItems(l);
    return b;
}

// As Units(), but for time units, whose positions are converted by TimeUnitToIndex() and
// TimeUnitListIndexToUnitID().
QComboBox *TimeUnits(const char *name) {
    auto *b = new QComboBox;
    b->setObjectName(QString::fromLatin1(name));
    QStringList l;
    FillTimeUnitList(l);
    b->addItems(l);
    return b;
}

void SetUnit(QComboBox *b, int32_t s, int32_t u) { b->setCurrentIndex(UnitIDToUnitListIndex(s, u)); }
// An empty selection has index -1; it is raised to 0, the first unit, as the cast would otherwise
// make it 255.
uint8_t GetUnit(const QComboBox *b, int32_t s) {
    return uint8_t(UnitListIndexToUnitID(s, uint8_t(std::max(0, b->currentIndex()))));
}

} // namespace

// Appends the columns in display order: record number and times, then the recorded sensors, then
// the log columns. Existing entries in aList are kept, so a caller who wants a fresh list has to
// clear it first. The list owns the new items, while the sensors still belong to aTarget and are
// handed over as plain pointers.
void BuildTablePadList(bool aIsAdmin, TKVTarget &aTarget, std::vector<std::unique_ptr<TKVPadListItem>> &aList,
                       const TKVOptTabKDL &r) {
    constexpr uint8_t kLeft = 0, kRight = 1;
    // The order of the calls to this helper is the order of the columns. Columns without a sensor
    // pass -1 as sensor channel and null for the sensor and its parameters.
    auto add = [&](uint8_t what, uint8_t unit, uint8_t mode, uint8_t len, uint8_t prec, uint8_t align,
                   const QString &fmt, int16_t senChn, int16_t recChn, TSensor *s, const TParamSet *p) {
        aList.push_back(
            std::make_unique<TKVPadListItem>(what, unit, mode, len, prec, align, fmt, senChn, recChn, s, p));
    };
    if (r.WithIndex)
        add(kColIndex, 0, 0, 6, 0, kRight, QString(), -1, -1, nullptr, nullptr);
    // The width is fixed at 10 whatever DateFormat holds, enough for a date such as 31.12.2024;
    // the time column likewise has 8, enough for 23:59:59.
    if (r.WithDate)
        add(kColDate, 0, 0, 10, 0, kLeft, r.DateFormat, -1, -1, nullptr, nullptr);
    if (r.WithTime)
        add(kColTime, 0, 0, 8, 0, kLeft, r.TimeFormat, -1, -1, nullptr, nullptr);
    // The two elapsed-time columns are numbers, so they carry a unit and decimals from the options
    // instead of a format text.
    if (r.WithTimeDiff)
        add(kColTimeDiff, r.TimeDiffUnit, 0, 8, r.TimeDiffPrec, kRight, QString(), -1, -1, nullptr, nullptr);
    if (r.WithTimeOffs)
        add(kColTimeOffs, r.TimeOffsUnit, 0, 8, r.TimeOffsPrec, kRight, QString(), -1, -1, nullptr, nullptr);
    // Counts recorded sensors only, while i counts all sensor places. If place 1 of 0, 1 and 2 is
    // not recorded, the columns get the pairs 0/0 and 2/1.
    int rec = 0;
    for (int i = 0; i < aTarget.iNumOfSen; ++i) {
        TSensor *s = aTarget.Sen(i);
        // An empty place or a sensor that is not recorded gives no column and must not advance
        // rec, or later sensors would get the wrong recorded channel.
        if (!s || !s->bIsRec)
            continue;
        // Administrators see the raw value directly before the converted one. Both columns
        // describe the same channel, so rec may advance only after the second.
        if (aIsAdmin)
            add(kColRaw, 0, 0, 4, 0, kRight, QString(), int16_t(i), int16_t(rec), s, nullptr);
        add(kColValue, GetColumnUnitID(s->iSensorID, r), 0, r.PLXLen, r.PLXPrec, kRight, QString(), int16_t(i),
            int16_t(rec), s, &s->READ.PARAM);
        ++rec;
    }
    // The log columns close the list and do not depend on any option.
    add(kColLogUser, 0, 0, 4, 0, kLeft, QString(), -1, 1, nullptr, nullptr);
    add(kColLogText, 0, 0, 20, 0, kLeft, QString(), -1, -1, nullptr, nullptr);
}

TOptionsTabDlgForm::TOptionsTabDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsTabDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Messdaten-Tabelle"));
    Pages = new QTabWidget;
    auto *dt = new QWidget;
    auto *g = new QGridLayout(dt);
    // Captions are read as UTF-8 because they can hold umlauts; the object names are plain ASCII.
    auto check = [](const char *t, const char *n) {
        auto *c = new QCheckBox(QString::fromUtf8(t));
        c->setObjectName(QString::fromLatin1(n));
        return c;
    };
    WithIndex = check("Datensatz-&Nummer", "WithIndex");
    WithDate = check("&Datum", "WithDate");
    WithTime = check("&Uhrzeit", "WithTime");
    WithTimeDiff = check("&Abstand zur vorherigen Messung", "WithTimeDiff");
    WithTimeOffs = check("&Zeitabstand zur ersten Messung", "WithTimeOffs");
    EditDateFormat = new QLineEdit;
    EditDateFormat->setObjectName(QStringLiteral("EditDateFormat"));
    EditDateFormat->setToolTip(QStringLiteral("gültige Zeichen: d m y . / ,"));
    EditTimeFormat = new QLineEdit;
    EditTimeFormat->setObjectName(QStringLiteral("EditTimeFormat"));
    EditTimeFormat->setToolTip(QStringLiteral("gültige Zeichen: h n s : . , "));
    BoxTimeDiffUnit = TimeUnits("BoxTimeDiffUnit");
    BoxTimeOffsUnit = TimeUnits("BoxTimeOffsUnit");
    EditTimeDiffPrec = Spin("EditTimeDiffPrec");
    EditTimeOffsPrec = Spin("EditTimeOffsPrec");
    g->addWidget(WithIndex, 0, 0);
    g->addWidget(WithDate, 1, 0);
    g->addWidget(EditDateFormat, 1, 1);
    g->addWidget(WithTime, 2, 0);
    g->addWidget(EditTimeFormat, 2, 1);
    g->addWidget(WithTimeDiff, 3, 0);
    g->addWidget(BoxTimeDiffUnit, 3, 1);
    g->addWidget(EditTimeDiffPrec, 3, 2);
    g->addWidget(WithTimeOffs, 4, 0);
    g->addWidget(BoxTimeOffsUnit, 4, 1);
    g->addWidget(EditTimeOffsPrec, 4, 2);
    // These captions belong to the unit and decimals columns of the two rows above them, not to a
    // row of their own.
    g->addWidget(new QLabel(QStringLiteral("Einheit")), 5, 1);
    g->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), 5, 2);
    // The empty row 6 takes up the spare height, which keeps the rows above together at the top.
    g->setRowStretch(6, 1);
    Pages->addTab(dt, QStringLiteral("&Datum/Uhrzeit"));

    auto *sen = new QWidget;
    auto *sl = new QVBoxLayout(sen);
    auto *mode = new QGroupBox(QStringLiteral("Ausgabe als"));
    auto *ml = new QVBoxLayout(mode);
    // The ids 0 to 3 are positions in the list below, not pressure modes. PrsModeToIndex() and
    // IndexToPrsMode() translate between the two, so a change of order here has to be matched
    // there.
    GroupPrsMode = new QButtonGroup(mode);
    const char *modes[] = {"&Druck/Pegel ü. Sensor", "Abstich bzgl. &ROK", "Abstich bzgl. &GOK",
                           "Pegel über &Normal-Null"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(modes[i]));
        GroupPrsMode->addButton(b, i);
        ml->addWidget(b);
    }
    sl->addWidget(mode);
    auto *vg = new QGridLayout;
    vg->addWidget(new QLabel(QStringLiteral("Einheit")), 0, 1);
    vg->addWidget(new QLabel(QStringLiteral("Länge")), 0, 2);
    vg->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), 0, 3);
    // Row 0 holds the headings. The counter is shared by all calls of the helper below, whose
    // eight lines fill rows 1 to 8.
    int row = 1;
    // Adds one line of the sensor table. len and prec are references to the member pointers, so
    // the call itself sets the fields that SetData() and GetData() use later. box is null for a
    // kind without a choice of unit.
    auto line = [&](const char *label, QComboBox *box, QSpinBox *&len, QSpinBox *&prec, const char *ln,
                    const char *pn) {
        len = Spin(ln);
        prec = Spin(pn);
        auto *caption = new QLabel(QString::fromUtf8(label));
        // Without a unit box the caption's shortcut leads to the length field, which is why that
        // field has to be created first.
        caption->setBuddy(box ? static_cast<QWidget *>(box) : len);
        vg->addWidget(caption, row, 0);
        if (box)
            vg->addWidget(box, row, 1);
        vg->addWidget(len, row, 2);
        // The row advances only after the last cell of the line has been placed.
        vg->addWidget(prec, row++, 3);
    };
    // Each number is a sensor id whose unit list fills the box. SetData() and GetData() repeat the
    // same numbers; if one differed, a list position would be converted with another sensor's
    // units.
    BoxPrsUnit = Units(16, "BoxPrsUnit");
    BoxTmpUnit = Units(48, "BoxTmpUnit");
    BoxCndUnit = Units(64, "BoxCndUnit");
    BoxPhvUnit = Units(80, "BoxPhvUnit");
    BoxRdxUnit = Units(96, "BoxRdxUnit");
    BoxADVUnit = Units(232, "BoxADVUnit");
    BoxADIUnit = Units(224, "BoxADIUnit");
    line("Druck/Pegel", BoxPrsUnit, EditPrsLen, EditPrsPrec, "EditPrsLen", "EditPrsPrec");
    line("&Temperatur", BoxTmpUnit, EditTmpLen, EditTmpPrec, "EditTmpLen", "EditTmpPrec");
    line("&Leitfähigkeit", BoxCndUnit, EditCndLen, EditCndPrec, "EditCndLen", "EditCndPrec");
    line("&PH-Wert", BoxPhvUnit, EditPhvLen, EditPhvPrec, "EditPhvLen", "EditPhvPrec");
    line("&Redox", BoxRdxUnit, EditRdxLen, EditRdxPrec, "EditRdxLen", "EditRdxPrec");
    line("Plexa-Werte", nullptr, EditPLXLen, EditPLXPrec, "EditPLXLen", "EditPLXPrec");
    line("Analog 0-&10V", BoxADVUnit, EditADVLen, EditADVPrec, "EditADVLen", "EditADVPrec");
    line("Analog &0-20mA", BoxADIUnit, EditADILen, EditADIPrec, "EditADILen", "EditADIPrec");
    sl->addLayout(vg);
    sl->addStretch();
    Pages->addTab(sen, QStringLiteral("&Sensoren"));

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Pages);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    // toggled also fires when setChecked() changes the state, so clicks and program changes are
    // both covered. WithIndex is left out because no other field depends on it.
    for (QCheckBox *c : {WithDate, WithTime, WithTimeDiff, WithTimeOffs})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateGroups(); });
}

// Only enables or disables the fields. A disabled field keeps its value, and GetData() still reads
// it, so a format or unit survives while its column is switched off.
void TOptionsTabDlgForm::UpdateGroups() {
    EditDateFormat->setEnabled(WithDate->isChecked());
    EditTimeFormat->setEnabled(WithTime->isChecked());
    BoxTimeDiffUnit->setEnabled(WithTimeDiff->isChecked());
    EditTimeDiffPrec->setEnabled(WithTimeDiff->isChecked());
    BoxTimeOffsUnit->setEnabled(WithTimeOffs->isChecked());
    EditTimeOffsPrec->setEnabled(WithTimeOffs->isChecked());
}

// Copies the whole record into the controls without touching Data. It is the counterpart of
// GetData(), and a new option has to be added to both.
void TOptionsTabDlgForm::SetData(const TKVOptTabKDL &r) {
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
    SetUnit(BoxPrsUnit, 16, r.PrsUnit);
    // The index must lie within 0 to 3, the ids given in the constructor, because button() returns
    // null for any other.
    GroupPrsMode->button(PrsModeToIndex(r.PrsMode))->setChecked(true);
    EditPrsLen->setValue(r.PrsLen);
    EditPrsPrec->setValue(r.PrsPrec);
    SetUnit(BoxTmpUnit, 48, r.TmpUnit);
    EditTmpLen->setValue(r.TmpLen);
    EditTmpPrec->setValue(r.TmpPrec);
    SetUnit(BoxCndUnit, 64, r.CndUnit);
    EditCndLen->setValue(r.CndLen);
    EditCndPrec->setValue(r.CndPrec);
    SetUnit(BoxPhvUnit, 80, r.PhvUnit);
    EditPhvLen->setValue(r.PhvLen);
    EditPhvPrec->setValue(r.PhvPrec);
    SetUnit(BoxRdxUnit, 96, r.RdxUnit);
    EditRdxLen->setValue(r.RdxLen);
    EditRdxPrec->setValue(r.RdxPrec);
    SetUnit(BoxADIUnit, 224, r.ADIUnit);
    EditADILen->setValue(r.ADILen);
    EditADIPrec->setValue(r.ADIPrec);
    SetUnit(BoxADVUnit, 232, r.ADVUnit);
    EditADVLen->setValue(r.ADVLen);
    EditADVPrec->setValue(r.ADVPrec);
    EditPLXLen->setValue(r.PLXLen);
    EditPLXPrec->setValue(r.PLXPrec);
    // Needed although toggled is connected: a box that already has the wanted state emits nothing.
    // On a new dialog a false option would otherwise leave its fields enabled.
    UpdateGroups();
}

// Reads the controls into r, including those that are disabled. The casts of the spin box values
// lose nothing, since Spin() limits them to 0 to 255.
void TOptionsTabDlgForm::GetData(TKVOptTabKDL &r) const {
    r.WithIndex = WithIndex->isChecked();
    r.WithDate = WithDate->isChecked();
    r.WithTime = WithTime->isChecked();
    r.DateFormat = EditDateFormat->text();
    r.TimeFormat = EditTimeFormat->text();
    r.WithTimeDiff = WithTimeDiff->isChecked();
    r.WithTimeOffs = WithTimeOffs->isChecked();
    // A box without a selection reports -1, which counts as the first time unit.
    r.TimeDiffUnit = uint8_t(TimeUnitListIndexToUnitID(std::max(0, BoxTimeDiffUnit->currentIndex())));
    r.TimeOffsUnit = uint8_t(TimeUnitListIndexToUnitID(std::max(0, BoxTimeOffsUnit->currentIndex())));
    r.TimeDiffPrec = uint8_t(EditTimeDiffPrec->value());
    r.TimeOffsPrec = uint8_t(EditTimeOffsPrec->value());
    r.PrsUnit = GetUnit(BoxPrsUnit, 16);
    // With no button checked, checkedId() is -1 and the first output mode is taken.
    r.PrsMode = uint8_t(IndexToPrsMode(std::max(0, GroupPrsMode->checkedId())));
    r.PrsLen = uint8_t(EditPrsLen->value());
    r.PrsPrec = uint8_t(EditPrsPrec->value());
    r.TmpUnit = GetUnit(BoxTmpUnit, 48);
    r.TmpLen = uint8_t(EditTmpLen->value());
    r.TmpPrec = uint8_t(EditTmpPrec->value());
    r.CndUnit = GetUnit(BoxCndUnit, 64);
    r.CndLen = uint8_t(EditCndLen->value());
    r.CndPrec = uint8_t(EditCndPrec->value());
    r.PhvUnit = GetUnit(BoxPhvUnit, 80);
    r.PhvLen = uint8_t(EditPhvLen->value());
    r.PhvPrec = uint8_t(EditPhvPrec->value());
    r.RdxUnit = GetUnit(BoxRdxUnit, 96);
    r.RdxLen = uint8_t(EditRdxLen->value());
    r.RdxPrec = uint8_t(EditRdxPrec->value());
    r.ADIUnit = GetUnit(BoxADIUnit, 224);
    r.ADILen = uint8_t(EditADILen->value());
    r.ADIPrec = uint8_t(EditADIPrec->value());
    r.ADVUnit = GetUnit(BoxADVUnit, 232);
    r.ADVLen = uint8_t(EditADVLen->value());
    r.ADVPrec = uint8_t(EditADVPrec->value());
    r.PLXLen = uint8_t(EditPLXLen->value());
    r.PLXPrec = uint8_t(EditPLXPrec->value());
}

// Discards what Data held and shows the defaults; the registry is not written.
void TOptionsTabDlgForm::SetDefaults() {
    KVOptTabKDL::SetDefaults(Data);
    SetData(Data);
}

// Loads into Data and then refreshes all controls from it, so unsaved edits in the controls are
// lost.
void TOptionsTabDlgForm::LoadFromRegistry() {
    KVOptTabKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabKDLKey, Data);
    SetData(Data);
}

void TOptionsTabDlgForm::SaveToRegistry() {
    // Has to come first, because until then Data still holds the state from the last load and not
    // the user's edits.
    GetData(Data);
    KVOptTabKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabKDLKey, Data);
}

void TOptionsTabDlgForm::showEvent(QShowEvent *e) {
    // Skips shows caused by the window system, such as restoring a minimised window, which would
    // otherwise replace the user's edits with the stored options.
    if (!e->spontaneous()) {
        TranslateForm(this);
        // Runs before the registry is read, so loading starts from a complete record and not from
        // what an earlier show left in Data.
        SetDefaults();
        LoadFromRegistry();
        // The tab widget remembers its page when the dialog is hidden, so a reused dialog is put
        // back to the date and time page.
        Pages->setCurrentIndex(0);
    }
    TKVDialogForm::showEvent(e);
}

// Saves before the base class ends the dialog. With any other result neither Data nor the registry
// is changed.
void TOptionsTabDlgForm::done(int r) {
    if (r == mrOk)
        SaveToRegistry();
    TKVDialogForm::done(r);
}

} // namespace Viewer::KDL
