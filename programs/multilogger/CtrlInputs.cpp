/*
 * Turns the user's choice of interval or table, start and end into a control job in UTC device
 * time, and keeps choices in the registry between uses. Preset lists the tables, loads the stored
 * values and fills the controls; Choice reads the controls back, WriteCtrlChoice converts that
 * into a job, and CheckCtrlTimes judges the job's times. The combo box and TableList hold the
 * tables in the same order, so a combo index is also a table index. SetupPath has to be set before
 * Preset, or the table list stays empty.
 */
#include "programs/multilogger/CtrlInputs.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTimeZone.h"
#include "platform/KVRegistry.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/OptionsEnv.h"
#include "views/KVMesTableManagerDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace MultiV2 {

using namespace kvplatform;

// The shift to UTC comes first, because the device conversion takes the value as it is and knows
// no time zone here.
uint32_t LocalPickToDevUTC(TDateTime aLocal) { return DateTimeToDevTime(LocalToUTCDateTime(aLocal)); }

// Adding a whole hour before rounding down moves on even from an exact hour: 7200 and 7201 both
// give 10800. The rounding is done in UTC, before the shift to local time.
TDateTime NextHourShown(uint32_t aActual) { return DevTimeUTCToLocal((aActual + 3600u) / 3600u * 3600u); }

// Rounded in UTC like the hour, so the local value shown need not be midnight: with local time two
// hours ahead of UTC the picker shows 02:00.
TDateTime NextDayShown(uint32_t aActual) { return DevTimeUTCToLocal((aActual + 86400u) / 86400u * 86400u); }

// Starts from the UTC clock, so the result compares directly with the Start and Stop that
// WriteCtrlChoice writes.
uint32_t NowDevUTC() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return DateTimeToDevTime(QDateTimeToDateTime(now.date(), now.time()));
}

// Expects a choice as TCtrlInputs::Choice returns it. The table branch needs both the Table flag
// and a table pointer; without the pointer the job is written as an interval job.
void WriteCtrlChoice(TControlMDL &c, const TCtrlChoice &a) {
    if (!a.Table || !a.pTable) {
        static constexpr uint32_t kFactor[] = {1, 60, 3600};
        // The interval is stored in seconds: 5 with unit 1 gives 300. A unit outside 0..2 counts
        // as hours, and the largest input, 3600 hours, is 12960000 and fits 32 bits.
        c.DELTA = uint32_t(a.Delta) * kFactor[a.DeltaUnit >= 0 && a.DeltaUnit <= 2 ? a.DeltaUnit : 2];
        c.iOptions = 1;
    } else {
        // Start from an empty table, so that no entries of an earlier job remain in c when the new
        // table is converted into it.
        c.TABLE = TCtrlTab{};
        a.pTable->ConvertToTableKDL(c.TABLE);
        c.Name = a.pTable->sName;
        // Set after the conversion, so the user's repeat choice stands whatever the conversion put
        // there.
        c.TABLE.iOptions = a.Repeat ? 1u : 0u;
        c.iOptions = 2;
    }
    c.Start = a.StartNow ? 0u : LocalPickToDevUTC(a.StartLocal);
    c.Stop = a.StopNever ? kCtrlStopNever : LocalPickToDevUTC(a.StopLocal);
}

// Runs on a job already filled by WriteCtrlChoice, with all times in UTC device seconds. The first
// rule broken decides the message.
QString CheckCtrlTimes(const TControlMDL &c, const TRecordMDL &aRead, uint32_t aNow) {
    if (c.Start != 0) {
        // A start equal to the current time is refused as well. The signed test catches values
        // from 2147483648 upwards, which turn negative as int32_t.
        if (aNow >= c.Start || int32_t(c.Start) < 0)
            return LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!");
    }
    // An immediate start is 0, so any later stop passes here; equal start and stop are refused
    // because the job would have no duration.
    if (c.Stop <= c.Start)
        return LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!");
    // Compares with the last job already in the image. Its index is iNumOfCtrl - 1, so the count
    // is first checked to be above 0 and within CTRL. An immediate start skips this test.
    if (aRead.iNumOfCtrl > 0 && c.Start != 0 && aRead.iNumOfCtrl <= int32_t(aRead.CTRL.size()) &&
        aRead.CTRL[size_t(aRead.iNumOfCtrl - 1)].Start >= c.Start && aRead.iActiveCtrl >= 0)
        return LangText("Startzeit liegt vor bereits programmierter Startzeit !",
                        "Start time is before an already programmed start time!");
    return QString();
}

// A handler replaces the message box entirely, so a caller that sets one gets the text without a
// modal box opening.
void ReportDlgError(const std::function<void(const QString &)> &aHandler, const QString &aText) {
    if (aHandler)
        aHandler(aText);
    else
        ShowMsgDlg(aText, mtError, {mbOK});
}

void TCtrlRegistry::Load(int aNumTables) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kRegKeyMulti)))
        return;
    // A missing value leaves v alone, so the defaults of the struct remain in force.
    const auto readInt = [&reg](const char *n, int &v) {
        if (reg.ValueExists(QString::fromLatin1(n)))
            v = reg.ReadInteger(QString::fromLatin1(n));
    };
    readInt("CtrlDelta", Delta);
    readInt("CtrlDeltaUnit", DeltaUnit);
    // Read into a copy, so that a stored index beyond the present tables does not replace
    // TableIndex. With 3 tables, 0..2 are taken over and 3 is ignored.
    int idx = TableIndex;
    readInt("CtrlTableIndex", idx);
    if (idx >= 0 && idx < aNumTables)
        TableIndex = idx;
    if (reg.ValueExists(QStringLiteral("CtrlTableRepeat")))
        Repeat = reg.ReadBool(QStringLiteral("CtrlTableRepeat"));
    // Brings a stored number into the range of EditDelta: 0 becomes 1 and 5000 becomes 3600.
    Delta = std::clamp(Delta, 1, 3600);
}

// Failing to store is not an error for the caller: both a key that does not open and an exception
// end the call quietly.
void TCtrlRegistry::Save(bool aIsTable) const {
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (!reg.OpenKey(QString::fromLatin1(kRegKeyMulti), true))
            return;
        reg.WriteInteger(QStringLiteral("CtrlDelta"), Delta);
        reg.WriteInteger(QStringLiteral("CtrlDeltaUnit"), DeltaUnit);
        reg.WriteInteger(QStringLiteral("CtrlTableIndex"), TableIndex);
        reg.WriteBool(QStringLiteral("CtrlTableRepeat"), Repeat);
        reg.WriteBool(QStringLiteral("CtrlIsDelta"), !aIsTable);
        reg.WriteBool(QStringLiteral("CtrlIsTable"), aIsTable);
    } catch (const std::exception &) {
        // A registry that cannot be written keeps the old choices.
    }
}

// aRecordDialog changes only captions and their shortcut letters; the controls and their behaviour
// are the same in both dialogs. The date, time and selection values are left to Preset.
TCtrlInputs::TCtrlInputs(bool aRecordDialog, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CtrlInputs"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *ctrl = new QGroupBox(LangText("Steuerung", "Control"), this);
    auto *cg = new QGridLayout(ctrl);
    RadioDelta = new QRadioButton(LangText("&Fester Messtakt", "&Fixed interval"), ctrl);
    EditDelta = new QSpinBox(ctrl);
    EditDelta->setRange(1, 3600);
    // The unit buttons need a parent of their own. Qt makes radio buttons with the same parent
    // exclude each other, so directly in ctrl they would compete with RadioDelta and RadioTable.
    auto *units = new QWidget(ctrl);
    auto *ul = new QHBoxLayout(units);
    ul->setContentsMargins(0, 0, 0, 0);
    RadioSec = new QRadioButton(LangText("Sek.", "sec."), units);
    RadioMin = new QRadioButton(LangText("Min.", "min."), units);
    RadioHrs = new QRadioButton(LangText("Std.", "hrs."), units);
    for (QRadioButton *r : {RadioSec, RadioMin, RadioHrs})
        ul->addWidget(r);
    RadioTable = new QRadioButton(LangText("&Tabelle", "&Table"), ctrl);
    ComboBoxTable = new QComboBox(ctrl);
    ComboBoxTable->setMinimumWidth(260);
    TableRepeat = new QCheckBox(LangText("Nach Ablauf &wiederholen", "Repeat &when finished"), ctrl);
    BtnTables =
        new QPushButton(aRecordDialog ? LangText("Mana&ger", "Mana&ger") : LangText("M&anager", "M&anager"), ctrl);
    cg->addWidget(RadioDelta, 0, 0);
    cg->addWidget(EditDelta, 0, 1);
    cg->addWidget(units, 0, 2);
    cg->addWidget(RadioTable, 1, 0);
    cg->addWidget(ComboBoxTable, 1, 1, 1, 2);
    cg->addWidget(TableRepeat, 2, 1, 1, 2);
    cg->addWidget(BtnTables, 1, 3);
    auto *kind = new QButtonGroup(this);
    kind->addButton(RadioDelta);
    kind->addButton(RadioTable);
    lay->addWidget(ctrl);

    // Builds one date and time row and hands the two editors out through the pointer references,
    // so the same code fills the start and the stop members.
    const auto pickers = [this](QDateEdit *&d, QTimeEdit *&t, QWidget *owner) {
        auto *w = new QWidget(owner);
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        d = new QDateEdit(w);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
        t = new QTimeEdit(w);
        t->setMinimumWidth(90);
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        row->addWidget(d);
        row->addWidget(t);
        return w;
    };
    auto *start = new QGroupBox(
        aRecordDialog ? LangText("Start", "Start") : LangText("Auftrag gültig ab", "Job valid from"), this);
    // Start and stop buttons sit in separate group boxes, which makes each pair exclusive on its
    // own without a button group.
    auto *sg = new QGridLayout(start);
    RadioStartNow = new QRadioButton(
        aRecordDialog ? LangText("S&ofort", "&Immediately") : LangText("&Sofort", "&Immediately"), start);
    RadioStartAt = new QRadioButton(
        aRecordDialog ? LangText("Sta&rtzeit", "Sta&rt time") : LangText("Start&zeit", "Start &time"), start);
    sg->addWidget(RadioStartNow, 0, 0);
    sg->addWidget(RadioStartAt, 1, 0);
    sg->addWidget(pickers(EditStartDate, EditStartTime, start), 1, 1);
    auto *stop = new QGroupBox(
        aRecordDialog ? LangText("Ende", "End") : LangText("Auftrag gültig bis", "Job valid until"), this);
    auto *pg = new QGridLayout(stop);
    RadioStopNever = new QRadioButton(LangText("&Keine Zeitbegrenzung", "&No time limit"), stop);
    RadioStopAt = new QRadioButton(
        aRecordDialog ? LangText("Stop&zeit", "Stop ti&me") : LangText("Sto&pzeit", "Sto&p time"), stop);
    pg->addWidget(RadioStopNever, 0, 0);
    pg->addWidget(RadioStopAt, 1, 0);
    pg->addWidget(pickers(EditStopDate, EditStopTime, stop), 1, 1);
    auto *times = new QHBoxLayout;
    times->addWidget(start);
    times->addWidget(stop);
    lay->addLayout(times);

    // toggled also fires when code changes a button, and for both buttons of a pair. Running
    // UpdateEnabled twice does no harm, since it only derives the enabled states from the checked
    // ones.
    for (QRadioButton *r : {RadioDelta, RadioTable, RadioStartNow, RadioStartAt, RadioStopNever, RadioStopAt})
        connect(r, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    // The manager runs modally on the same directory. The list is read again however the dialog
    // was closed, and the selection goes back to the first table.
    connect(BtnTables, &QPushButton::clicked, this, [this] {
        TMesTableManagerDlgForm dlg(window());
        dlg.SetupPath = SetupPath;
        dlg.exec();
        ReloadTables();
    });
}

// Rebuilds list and combo box together, because Choice uses the combo index to find the table. A
// pTable from an earlier Choice must not be used after this call.
void TCtrlInputs::ReloadTables() {
    TableList.Clear();
    if (!SetupPath.isEmpty())
        TableList.ReadFromDirectory(SetupPath);
    ComboBoxTable->clear();
    for (const auto &t : TableList.Tables)
        ComboBoxTable->addItem(t->sName + QStringLiteral(",  ") + t->sNameLong);
    // -1 means no selection; Choice then leaves pTable null.
    ComboBoxTable->setCurrentIndex(ComboBoxTable->count() > 0 ? 0 : -1);
}

void TCtrlInputs::Preset(uint32_t aLoggerActual) {
    // The tables come first, because Load checks the stored index against their number.
    ReloadTables();
    TCtrlRegistry r;
    r.Load(ComboBoxTable->count());
    EditDelta->setValue(r.Delta);
    (r.DeltaUnit == 0 ? RadioSec : r.DeltaUnit == 1 ? RadioMin : RadioHrs)->setChecked(true);
    TableRepeat->setChecked(r.Repeat);
    RadioDelta->setChecked(true);
    RadioStartNow->setChecked(true);
    RadioStopNever->setChecked(true);
    const QDateTime s = DateTimeToQDateTime(NextHourShown(aLoggerActual));
    const QDateTime e = DateTimeToQDateTime(NextDayShown(aLoggerActual));
    EditStartDate->setDate(s.date());
    EditStartTime->setTime(s.time());
    EditStopDate->setDate(e.date());
    EditStopTime->setTime(e.time());
    // Called explicitly, since toggled is not sent for a button that already had the wanted state.
    UpdateEnabled();
}

// Disabled controls keep their values, so switching between interval and table, or between the
// start and stop options, loses no input.
void TCtrlInputs::UpdateEnabled() {
    const bool table = RadioTable->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{EditDelta, RadioSec, RadioMin, RadioHrs})
        w->setEnabled(!table);
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBoxTable, TableRepeat, BtnTables})
        w->setEnabled(table);
    EditStartDate->setEnabled(RadioStartAt->isChecked());
    EditStartTime->setEnabled(RadioStartAt->isChecked());
    EditStopDate->setEnabled(RadioStopAt->isChecked());
    EditStopTime->setEnabled(RadioStopAt->isChecked());
}

// Reads every control, including disabled ones; the flags Table, StartNow and StopNever tell which
// values count. pTable is borrowed from TableList, so this widget has to outlive the use of the
// choice.
TCtrlChoice TCtrlInputs::Choice() const {
    TCtrlChoice c;
    c.Table = RadioTable->isChecked();
    c.Delta = EditDelta->value();
    c.DeltaUnit = RadioSec->isChecked() ? 0 : RadioMin->isChecked() ? 1 : 2;
    const int idx = ComboBoxTable->currentIndex();
    if (idx >= 0 && idx < int(TableList.Tables.size()))
        c.pTable = TableList.Tables[size_t(idx)].get();
    c.Repeat = TableRepeat->isChecked();
    c.StartNow = RadioStartNow->isChecked();
    c.StartLocal = QDateTimeToDateTime(EditStartDate->date(), EditStartTime->time());
    c.StopNever = RadioStopNever->isChecked();
    c.StopLocal = QDateTimeToDateTime(EditStopDate->date(), EditStopTime->time());
    return c;
}

TCtrlRegistry TCtrlInputs::Stored() const {
    TCtrlRegistry r;
    const TCtrlChoice c = Choice();
    r.Delta = c.Delta;
    r.DeltaUnit = c.DeltaUnit;
    // An empty combo box reports -1, which is stored as 0.
    r.TableIndex = std::max(0, ComboBoxTable->currentIndex());
    r.Repeat = c.Repeat;
    return r;
}

} // namespace MultiV2
