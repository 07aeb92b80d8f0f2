/*
 * A three-page wizard that sets a fixed measurement interval with an optional start and stop.
 * FormShow presets the pages from the target or, failing a fixed interval there, from the
 * registry. BtnNextClick checks each page before it turns to the next; after the times page the
 * choices go into WRITE.CTRL[0], and the confirmation page is drawn from that entry rather than
 * from the controls. Target and IsAdmin must be set before Execute, since FormShow dereferences
 * the one and builds the unit list from the other.
 */
#include "programs/pellam/ControlDlg.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/RecordDlg.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Pellam {

namespace {
// These indexes must match the order in which the constructor adds the pages to Notebook.
constexpr int kPageCtrl = 0, kPageTimes = 1, kPageConfirm = 2;

QLabel *Bold(QWidget *parent, const QString &name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TKVPellamNG_ControlForm::TKVPellamNG_ControlForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("ControlForm"));
    setWindowTitle(LangText("Neuer Messtakt", "New measurement interval"));
    setFixedSize(520, 380);
    auto *outer = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);

    auto *p0 = new QWidget(Notebook);
    p0->setObjectName(QStringLiteral("Steuerung"));
    auto *l0 = new QVBoxLayout(p0);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(LangText("Messta&kt", "&Interval"), p0);
    EditDelta = new QSpinBox(p0);
    EditDelta->setObjectName(QStringLiteral("EditDelta"));
    // Zero and negative counts can be typed here; BtnNextClick refuses them with a message when
    // the user moves on.
    EditDelta->setRange(-99999, 99999999);
    EditDelta->setValue(10);
    label->setBuddy(EditDelta);
    row->addWidget(label);
    row->addWidget(EditDelta);
    GroupDeltaUnit = new QGroupBox(LangText("Einheit", "Unit"), p0);
    GroupDeltaUnit->setObjectName(QStringLiteral("GroupDeltaUnit"));
    // The group is still empty here. FormShow fills in the units, because they depend on the probe
    // and on the administrator flag.
    DeltaUnit = std::make_unique<TRadioChoice>(GroupDeltaUnit);
    row->addWidget(GroupDeltaUnit);
    row->addStretch();
    l0->addLayout(row);
    auto *note =
        new QLabel(LangText("Messtakte kleiner als 15 min. belasten die Batterie der Sonde  und sollten daher nur "
                            "für kurze Zeit eingestellt werden.",
                            "Intervals below 15 min. strain the probe's battery and should therefore only be set "
                            "for a short time."),
                   p0);
    note->setWordWrap(true);
    l0->addWidget(note);
    l0->addStretch();
    Notebook->addWidget(p0);

    auto *p1 = new QWidget(Notebook);
    p1->setObjectName(QStringLiteral("Zeiten"));
    auto *l1 = new QVBoxLayout(p1);
    const TTimeChoice start =
        MakeTimeChoice(p1, QStringLiteral("Start"), QStringLiteral("Now"), LangText("Start", "Start"),
                       LangText("&Sofort", "&Immediately"), LangText("S&tartzeit", "S&tart time"));
    const TTimeChoice stop =
        MakeTimeChoice(p1, QStringLiteral("Stop"), QStringLiteral("Never"), LangText("Stopp", "Stop"),
                       LangText("&Keine Zeitbegrenzung", "&No time limit"), LangText("St&opzeit", "St&op time"));
    // The members are plain copies of the pointers in the two structures. The widgets belong to
    // their group boxes, so the structures may go out of scope.
    GroupStart = start.Group;
    RadioStartNow = start.RadioFirst;
    RadioStartAt = start.RadioAt;
    EditStartDate = start.Date;
    EditStartTime = start.Time;
    GroupStop = stop.Group;
    RadioStopNever = stop.RadioFirst;
    RadioStopAt = stop.RadioAt;
    EditStopDate = stop.Date;
    EditStopTime = stop.Time;
    l1->addWidget(GroupStart);
    l1->addWidget(GroupStop);
    l1->addStretch();
    Notebook->addWidget(p1);

    auto *p2 = new QWidget(Notebook);
    p2->setObjectName(QStringLiteral("Confirmation"));
    auto *l2 = new QGridLayout(p2);
    LabelCtrl = Bold(p2, QStringLiteral("LabelCtrl"));
    LabelStart = Bold(p2, QStringLiteral("LabelStart"));
    LabelStop = Bold(p2, QStringLiteral("LabelStop"));
    LabelWrn = new QLabel(p2);
    LabelWrn->setObjectName(QStringLiteral("LabelWrn"));
    l2->addWidget(
        new QLabel(LangText("Bitte bestätigen Sie die neuen Einstellungen:", "Please confirm the new settings:"), p2),
        0, 0, 1, 2);
    l2->addWidget(new QLabel(LangText("Messtakt:", "Interval:"), p2), 1, 0);
    l2->addWidget(LabelCtrl, 1, 1);
    l2->addWidget(new QLabel(LangText("Start:", "Start:"), p2), 2, 0);
    l2->addWidget(LabelStart, 2, 1);
    l2->addWidget(new QLabel(LangText("Stopp:", "Stop:"), p2), 3, 0);
    l2->addWidget(LabelStop, 3, 1);
    l2->addWidget(LabelWrn, 4, 0, 1, 2);
    l2->setColumnStretch(1, 1);
    l2->setRowStretch(5, 1);
    Notebook->addWidget(p2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnPrev = new QPushButton(LangText("&Zurück", "&Back"), this);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnNext = new QPushButton(LangText("&Weiter", "Ne&xt"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setDefault(true);
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(LangText("Abbruch", "Cancel"), mrCancel, QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnPrev, BtnNext, BtnOK, BtnCancel})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
}

// The registry is written only after mrOk. The caller has to go by the returned result, because
// WRITE.CTRL[0] is already changed once the confirmation page has been reached.
int TKVPellamNG_ControlForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == mrOk)
        FormCloseOK();
    return r;
}

// Puts the wizard back on its first page and presets all choices, so the same form can be executed
// again. The unit list has to be set before any index is selected in it.
void TKVPellamNG_ControlForm::FormShow() {
    fLong14 = Target->UseKVP10_14DayDelta();
    // The position in this list is the unit index that GetDelta evaluates. The seconds come last,
    // at position 4 with days and weeks in the list and at position 2 without them.
    QStringList units = {LangText("&Minuten", "&Minutes"), LangText("&Stunden", "&Hours")};
    if (fLong14)
        units << LangText("&Tage", "&Days") << LangText("W&ochen", "&Weeks");
    if (IsAdmin)
        units << LangText("S&ekunden (Admin)", "S&econds (Admin)");
    DeltaUnit->SetItems(units);
    // OK stays hidden until the times have been checked, so the wizard cannot be accepted from an
    // earlier page.
    BtnOK->hide();
    BtnNext->show();
    BtnPrev->setEnabled(false);
    Notebook->setCurrentIndex(kPageCtrl);
    EditDelta->setFocus();
    IsOldVersion = Target->MAIN.iVersion < kFirstVersionWithStop;
    // An active index beyond the table is clamped to the last entry.
    const TCtrl &active = Target->READ.CTRL[std::min<size_t>(Target->READ.iActiveCtrl, Target->READ.CTRL.size() - 1)];
    // Option 1 is a fixed interval, the only kind the first page can show. For other kinds the
    // interval last accepted on this PC is offered instead.
    if (active.iOptions == 1) {
        int32_t count = 0, unit = 0;
        // The unsigned interval is capped at the largest signed 32-bit value first, as a larger
        // one would turn negative in the conversion.
        DeltaToTimeUnit(int32_t(std::min<uint32_t>(active.DELTA, 0x7FFFFFFF)), count, unit);
        int index = 0;
        bool found = true;
        switch (unit) {
        case kUnitIdHours: index = 1; break;
        // Days and weeks have a place in the list only with the long intervals, and seconds only
        // for an administrator. Otherwise found becomes false and the index chosen here is
        // dropped.
        case kUnitIdDays:
            found = fLong14;
            index = 2;
            break;
        case kUnitIdWeeks:
            found = fLong14;
            index = 3;
            break;
        case kUnitIdSeconds:
            found = IsAdmin;
            index = fLong14 ? 4 : 2;
            break;
        default: index = 0; break;
        }
        // A unit that is not offered cannot be selected, so the page falls back to 1 minute.
        if (!found) {
            index = 0;
            count = 1;
        }
        EditDelta->setValue(count);
        DeltaUnit->SetIndex(index);
    } else {
        LoadFromRegistry();
    }
    GroupStop->setVisible(!IsOldVersion);
    const bool utc = Target->IsUTC();
    // The next full hour by the probe's clock: 7201 gives 10801 / 3600 = 3, thus 10800. A time
    // exactly on the hour moves on as well, 7200 to 10800.
    const uint32_t next = (Target->Time.iActual + 3600) / 3600 * 3600;
    RadioStartNow->setChecked(true);
    // SetPicker uses only the date and time members; the others just complete the structure. The
    // suggested stop lies one day after the suggested start.
    SetPicker({GroupStart, RadioStartNow, RadioStartAt, EditStartDate, EditStartTime}, DevTimeToPicker(next, utc));
    RadioStopNever->setChecked(true);
    SetPicker({GroupStop, RadioStopNever, RadioStopAt, EditStopDate, EditStopTime}, DevTimeToPicker(next + 86400, utc));
}

// Presets the interval last accepted. A missing key, a missing value or a registry exception
// leaves the defaults of 1 and the first unit, so opening the dialog does not fail on it.
void TKVPellamNG_ControlForm::LoadFromRegistry() {
    int delta = 1, unit = 0;
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
        if (reg.OpenKeyReadOnly(QString::fromLatin1(kPellamKey))) {
            if (reg.ValueExists(QStringLiteral("CtrlDelta")))
                delta = reg.ReadInteger(QStringLiteral("CtrlDelta"));
            if (reg.ValueExists(QStringLiteral("CtrlDeltaUnit")))
                unit = reg.ReadInteger(QStringLiteral("CtrlDeltaUnit"));
        }
    } catch (const kvplatform::ERegistryException &) {}
    EditDelta->setValue(delta);
    // The stored index may come from a longer list, such as an administrator's, so one outside the
    // present list selects the minutes.
    DeltaUnit->SetIndex(unit >= 0 && unit < DeltaUnit->Count() ? unit : 0);
}

// Creates the key if needed. A registry exception is swallowed: the values are only a preset for
// the next opening, and the new interval does not depend on them.
void TKVPellamNG_ControlForm::SaveToRegistry() const {
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kPellamKey), true)) {
            reg.WriteInteger(QStringLiteral("CtrlDelta"), EditDelta->value());
            reg.WriteInteger(QStringLiteral("CtrlDeltaUnit"), DeltaUnit->Index());
        }
    } catch (const kvplatform::ERegistryException &) {}
}

// The interval in seconds. An entry of 30 at position 2 is 30 days with the long intervals, 30 *
// 86400 = 2592000, but 30 seconds without them, where index 4 selects the factor 1. The 64-bit
// result lets the range checks see large entries undistorted.
int64_t TKVPellamNG_ControlForm::GetDelta() const {
    const int index = DeltaUnit->Index();
    // Without the 14-day interval the admin seconds follow the hours.
    const int unit = (!fLong14 && index >= 2) ? 4 : index;
    return CountTimesUnit(EditDelta->value(), unit);
}

// Acts as the gate between the pages: a refused entry brings up a message and leaves the page
// where it is.
void TKVPellamNG_ControlForm::BtnNextClick() {
    switch (Notebook->currentIndex()) {
    case kPageCtrl: {
        BtnPrev->setEnabled(true);
        const int64_t delta = GetDelta();
        // An interval of nothing would have the probe measure without pause:
        // refused for everybody; administrators may go down to one second.
        if (EditDelta->value() <= 0 || delta < 60) {
            // Only an administrator has seconds in the list, so a positive count below one minute,
            // such as 30 seconds, gets through here. Without seconds the smallest positive entry
            // is already 1 minute, and only zero or a negative count is refused.
            if (IsAdmin && EditDelta->value() > 0)
                Notebook->setCurrentIndex(kPageTimes);
            else if (IsAdmin)
                Say(OnMessage,
                    LangText("Der Messtakt muss mindestens 1 Sekunde betragen",
                             "The measurement interval must be at least 1 second"),
                    mtError, {mbOK});
            else
                Say(OnMessage,
                    LangText("Der Messtakt muss mindestens 1 Minute betragen",
                             "The measurement interval must be at least 1 minute"),
                    mtError, {mbOK});
        } else if (fLong14 && delta > kMaxInterval14d) {
            Say(OnMessage, LangText("Der grösste Messtakt beträgt 14 Tage", "The largest time interval is 14 days"),
                mtError, {mbOK});
        } else if (fLong14 || delta <= kMaxInterval12h) {
            // With the long intervals the upper limit was tested just before; without them the
            // 12-hour limit applies here.
            Notebook->setCurrentIndex(kPageTimes);
        } else {
            Say(OnMessage, LangText("Der grösste Messtakt beträgt 12 Stunden", "The largest time interval is 12 hours"),
                mtError, {mbOK});
        }
        break;
    }
    case kPageTimes:
        if (TimeIsValid()) {
            BtnNext->hide();
            BtnOK->show();
            BtnOK->setDefault(true);
            // SaveToKDL must come before DrawConfirmData, which reads the entry it writes.
            SaveToKDL();
            Notebook->setCurrentIndex(kPageConfirm);
            DrawConfirmData();
        }
        break;
    default: Notebook->setCurrentIndex(std::min(Notebook->currentIndex() + 1, kPageConfirm)); break;
    }
}

// Going back from the confirmation hides OK again, so the times must pass TimeIsValid once more.
// On the first page neither branch applies.
void TKVPellamNG_ControlForm::BtnPrevClick() {
    if (Notebook->currentIndex() == kPageTimes) {
        Notebook->setCurrentIndex(kPageCtrl);
        BtnPrev->setEnabled(false);
    } else if (Notebook->currentIndex() == kPageConfirm) {
        BtnOK->hide();
        BtnNext->show();
        Notebook->setCurrentIndex(kPageTimes);
    }
}

namespace {
QString NoSuchTime() {
    return LangText("Diese Uhrzeit gibt es wegen der Umstellung auf Sommerzeit nicht !",
                    "This local time does not exist because of the change to daylight saving time!");
}
} // namespace

// Compares the times in UTC whatever clock the probe runs on, so a change of the local offset
// between start and stop does not distort their order. A start of 0 stands for immediately, and
// kCtrlOpenEnd for no stop.
bool TKVPellamNG_ControlForm::TimeIsValid() {
    uint32_t start = 0, stop = kCtrlOpenEnd;
    if (RadioStartAt->isChecked()) {
        const auto t = PickedToDevTime(EditStartDate->date(), EditStartTime->time(), true);
        if (!t) {
            Say(OnMessage, NoSuchTime(), mtError, {mbOK});
            return false;
        }
        start = *t;
    }
    // Probes without a stop time have the stop group hidden, so nothing in it is examined.
    if (IsOldVersion)
        return true;
    if (RadioStopAt->isChecked()) {
        const auto t = PickedToDevTime(EditStopDate->date(), EditStopTime->time(), true);
        if (!t) {
            Say(OnMessage, NoSuchTime(), mtError, {mbOK});
            return false;
        }
        stop = *t;
    }
    // A start in the current second counts as past too. The immediate start is exempt through its
    // value 0.
    if (start != 0 && NowAsDevTime(true) >= start) {
        Say(OnMessage, LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!"), mtError,
            {mbOK});
        return false;
    }
    // A stop equal to the start is refused as well, as it would leave no recording time.
    if (start < stop)
        return true;
    Say(OnMessage, LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!"), mtError, {mbOK});
    return false;
}

// Fills entry 0 with a fixed interval, option 1. The narrowing to 32 bits relies on the first page
// having already refused intervals beyond the limit.
void TKVPellamNG_ControlForm::SaveToKDL() {
    TCtrl &c = Target->WRITE.CTRL[0];
    c.Priority = 0;
    c.DELTA = uint32_t(GetDelta());
    c.iOptions = 1;
    c.Stop = kCtrlOpenEnd;
    SaveTimeToKDL();
}

// Here the times follow the probe's own clock, UTC or local, unlike the comparison in TimeIsValid.
// That check has already refused local times that do not exist; should a conversion still give
// nothing, the start becomes immediate and the stop open.
bool TKVPellamNG_ControlForm::SaveTimeToKDL() {
    TCtrl &c = Target->WRITE.CTRL[0];
    const bool utc = Target->IsUTC();
    c.Start =
        RadioStartNow->isChecked() ? 0 : PickedToDevTime(EditStartDate->date(), EditStartTime->time(), utc).value_or(0);
    c.Stop = kCtrlOpenEnd;
    if (!IsOldVersion && RadioStopAt->isChecked())
        c.Stop = PickedToDevTime(EditStopDate->date(), EditStopTime->time(), utc).value_or(kCtrlOpenEnd);
    return true;
}

// Shows what was stored, not what was typed, so the user confirms the values in the programming
// data. SaveToKDL sets option 1, which makes the first case the one this wizard reaches.
void TKVPellamNG_ControlForm::DrawConfirmData() {
    const TCtrl &c = Target->WRITE.CTRL[0];
    switch (c.iOptions) {
    case 1: LabelCtrl->setText(SecondsToDurationStr(int32_t(c.DELTA))); break;
    case 2: LabelCtrl->setText(LangText("Tabelle [", "Table [") + c.TABLE.Name + QLatin1Char(']')); break;
    case 3:
        LabelCtrl->setText(
            LangText("Ereignis: >%1 %2", "Event: >%1 %2").arg(c.EVENT.DeltaVal).arg(UnitIDToSymbol(c.EVENT.iUnitID)));
        break;
    case 4: LabelCtrl->setText(LangText("manuell", "manual")); break;
    default: LabelCtrl->clear(); break;
    }
    // The stored times are in the probe's clock, so the same flag as in SaveTimeToKDL is needed to
    // show the local time that was picked.
    const bool utc = Target->IsUTC();
    LabelStart->setText(c.Start == 0 ? LangText("sofort", "immediately") : DevTimeConfirmText(c.Start, utc));
    LabelStop->setText(c.Stop == kCtrlOpenEnd ? LangText("unbegrenzt", "unlimited") : DevTimeConfirmText(c.Stop, utc));
    LabelWrn->setText(
        c.Start != 0
            ? LangText("Hinweis: Die aktuelle Aufzeichnung wird bis zum Erreichen\r\nder neuen Startzeit pausiert.",
                       "Note: The current recording will be paused\r\nuntil the new start time is reached.")
            : QString());
}

// The interval has been in the entry since the confirmation page was opened; only the times are
// written again.
void TKVPellamNG_ControlForm::FormCloseOK() {
    SaveTimeToKDL();
    SaveToRegistry();
}

} // namespace Pellam
