/*
 * Asks for the range of records to read and then runs that read on a probe link, showing its
 * progress. TReadOptionsDlgForm turns the probe's and the main file's record times into ReadFrom
 * and ReadTo; the fields of the same names in TReadDlgForm must hold the range before its Execute
 * copies them into ReadPB. From there ReadPB's callbacks drive the labels and the bar. Success,
 * failure, an unplugged probe and reject end in Finish, which stops the read before the dialog
 * closes.
 */
#include "views/KVReadDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "base/KVTrace.h"
#include "device/CommInt.h"
#include "device/KVProbeLink.h"
#include "device/KVTarget.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kReadCredit = 6;
constexpr int kSettleMs = 500; // the probe's line settles before and after a read

// Takes the local time, or its UTC date and time when utc is set, and hands DateTimeToDevTime a
// count of fractional days from 30 December 1899: 129600000 ms become 1.5.
uint32_t LocalToDevTime(const QDateTime &local, bool utc) {
    QDateTime d = local;
    if (utc) {
        const QDateTime u = local.toUTC();
        d = QDateTime(u.date(), u.time());
    }
    const qint64 ms = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(QDateTime(d.date(), d.time()));
    return DateTimeToDevTime(double(ms) / 86400000.0);
}

} // namespace

TReadDlgWording TReadDlgWording::Probe() {
    return {LangText("Zuletzt ausgelesen:", "Read last:"), LangText("noch keine Daten gelesen", "no data read yet"),
            LangText("&Auslesen", "&Read"), LangText("Geschwindigkeit:", "Speed:")};
}

TReadDlgWording TReadDlgWording::Pellam() {
    return {LangText("Ausgelesen bis:", "Read until:"), LangText("noch keine Daten ausgelesen", "no data read yet"),
            LangText("A&uslesen", "&Read"), LangText("Baudrate:", "Baud rate:")};
}

TReadOptionsDlgForm::TReadOptionsDlgForm(QWidget *owner, const TReadDlgWording &aWording)
    : TKVDialogForm(owner), fWording(aWording) {
    setObjectName(QStringLiteral("ReadOptionsDlgForm"));
    setWindowTitle(LangText("Daten auslesen", "Read data"));
    auto *outer = new QVBoxLayout(this);
    auto *info = new QGridLayout;
    LabelFirst = new QLabel(this);
    LabelLast = new QLabel(this);
    LabelAccess = new QLabel(this);
    info->addWidget(new QLabel(LangText("Erster Datensatz:", "First record:"), this), 0, 0);
    info->addWidget(LabelFirst, 0, 1);
    info->addWidget(new QLabel(LangText("Letzter Datensatz:", "Last record:"), this), 1, 0);
    info->addWidget(LabelLast, 1, 1);
    info->addWidget(new QLabel(fWording.LastRead, this), 2, 0);
    info->addWidget(LabelAccess, 2, 1);
    outer->addLayout(info);
    auto *group = new QGroupBox(LangText("Auslesen", "Read"), this);
    auto *g = new QGridLayout(group);
    RadioNew = new QRadioButton(LangText("&Neue Daten", "&New data"), group);
    RadioAll = new QRadioButton(LangText("&Alle Daten", "&All data"), group);
    RadioPeriod = new QRadioButton(LangText("&Zeitraum", "&Period"), group);
    auto *buttons = new QButtonGroup(this);
    buttons->addButton(RadioNew, 0);
    buttons->addButton(RadioAll, 1);
    buttons->addButton(RadioPeriod, 2);
    g->addWidget(RadioNew, 0, 0, 1, 2);
    g->addWidget(RadioAll, 1, 0, 1, 2);
    g->addWidget(RadioPeriod, 2, 0, 1, 2);
    EditFrom = new QDateTimeEdit(group);
    EditTo = new QDateTimeEdit(group);
    // Any change of a picker selects the period, or ComputeRange would ignore the edited time.
    // Execute has to block these signals while it fills the pickers, since that is no edit by the
    // user.
    for (QDateTimeEdit *e : {EditFrom, EditTo}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        e->setCalendarPopup(true);
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            RadioPeriod->setChecked(true);
            ColourPickers();
        });
    }
    g->addWidget(new QLabel(LangText("von", "from"), group), 3, 0);
    g->addWidget(EditFrom, 3, 1);
    g->addWidget(new QLabel(LangText("bis", "to"), group), 4, 0);
    g->addWidget(EditTo, 4, 1);
    outer->addWidget(group);
    // idClicked comes from the user's clicks only, not from setChecked; code that checks a radio
    // button has to call ColourPickers itself.
    connect(buttons, &QButtonGroup::idClicked, this, [this] { ColourPickers(); });
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ButtonOK = AddResultButton(fWording.ReadButton, mrOk, QStringLiteral("ButtonOK"));
    ButtonCancel = AddResultButton(LangText("Abbruch", "Cancel"), mrCancel, QStringLiteral("ButtonCancel"));
    ButtonOK->setDefault(true);
    row->addWidget(ButtonOK);
    row->addWidget(ButtonCancel);
    outer->addLayout(row);
}

void TReadOptionsDlgForm::ColourPickers() {
    const QString style = RadioPeriod->isChecked() ? QStringLiteral("background: #FFFF80;") : QString();
    EditFrom->setStyleSheet(style);
    EditTo->setStyleSheet(style);
}

// First, Last, IsUTC, MainReady and MainLast must be set before the call. The range is computed
// only on OK; after a cancel ReadFrom and ReadTo keep their earlier values.
int TReadOptionsDlgForm::Execute() {
    EditFrom->blockSignals(true);
    EditTo->blockSignals(true);
    EditFrom->setDateTime(DevTimeToLocalDateTime(First, IsUTC));
    EditTo->setDateTime(DevTimeToLocalDateTime(Last, IsUTC));
    EditFrom->blockSignals(false);
    EditTo->blockSignals(false);
    RadioNew->setChecked(true);
    ColourPickers();
    LabelFirst->setText(DevTimeText(First, IsUTC));
    LabelLast->setText(DevTimeText(Last, IsUTC));
    if (MainReady) {
        LabelAccess->setStyleSheet(QString());
        LabelAccess->setText(DevTimeText(MainLast, IsUTC));
    } else {
        LabelAccess->setStyleSheet(QStringLiteral("color: red;"));
        LabelAccess->setText(fWording.NoDataYet);
    }
    const int r = ShowModal();
    if (r == mrOk)
        ComputeRange();
    return r;
}

// New data start one step after the main file's last record: MainLast 5000 gives ReadFrom 5001, so
// that record is not asked for again. Without main data there is nothing to continue from, and the
// choice falls through to the range of all data, First to kOpenEnd.
void TReadOptionsDlgForm::ComputeRange() {
    if (RadioPeriod->isChecked()) {
        ReadFrom = LocalToDevTime(EditFrom->dateTime(), IsUTC);
        ReadTo = LocalToDevTime(EditTo->dateTime(), IsUTC);
    } else if (RadioNew->isChecked() && MainReady) {
        ReadFrom = MainLast + 1;
        ReadTo = kOpenEnd;
    } else {
        ReadFrom = First;
        ReadTo = kOpenEnd;
    }
}

// Hands over no link to own, so fOwnLink stays null; Execute and Finish test it to decide about
// the identity and the closing of the port.
TReadDlgForm::TReadDlgForm(TKVTarget &aTarget, TKVProbeLink &aLink, QWidget *owner, const TReadDlgWording &aWording)
    : TReadDlgForm(aTarget, nullptr, &aLink, owner, aWording) {}

TReadDlgForm::TReadDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner, const TReadDlgWording &aWording)
    : TReadDlgForm(aTarget, std::make_unique<TKVProbeLink>(aTrace), nullptr, owner, aWording) {}

// The heap link moves into fOwnLink after Link refers to it; its address stays.
TReadDlgForm::TReadDlgForm(TKVTarget &aTarget, std::unique_ptr<TKVProbeLink> aOwnLink, TKVProbeLink *aLink,
                           QWidget *owner, const TReadDlgWording &aWording)
    : TKVDialogForm(owner), Link(aLink ? *aLink : *aOwnLink), fOwnLink(std::move(aOwnLink)), fTarget(aTarget),
      fTrace(Link.Trace) {
    setObjectName(QStringLiteral("ReadDlgForm"));
    setWindowTitle(LangText("Daten auslesen", "Reading data"));
    setMinimumWidth(380);
    auto *outer = new QVBoxLayout(this);
    LabelFirst =
        new QLabel(LangText("Datensatz wird gesucht,\r\nbitte warten ..", "Searching for record,\r\nplease wait ..")
                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                   this);
    outer->addWidget(LabelFirst);
    auto *grid = new QGridLayout;
    LabelFrom = new QLabel(this);
    LabelTo = new QLabel(this);
    LabelCount = new QLabel(QStringLiteral("0"), this);
    LabelActTime = new QLabel(this);
    LabelBaud = new QLabel(this);
    grid->addWidget(new QLabel(LangText("Von:", "From:"), this), 0, 0);
    grid->addWidget(LabelFrom, 0, 1);
    grid->addWidget(new QLabel(LangText("Bis:", "To:"), this), 1, 0);
    grid->addWidget(LabelTo, 1, 1);
    grid->addWidget(new QLabel(LangText("Datensätze:", "Records:"), this), 2, 0);
    grid->addWidget(LabelCount, 2, 1);
    grid->addWidget(new QLabel(LangText("Aktuell:", "Current:"), this), 3, 0);
    grid->addWidget(LabelActTime, 3, 1);
    grid->addWidget(new QLabel(aWording.Speed, this), 4, 0);
    grid->addWidget(LabelBaud, 4, 1);
    outer->addLayout(grid);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 100);
    outer->addWidget(Bar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ButtonCancel = AddResultButton(LangText("Abbruch", "Cancel"), mrCancel, QStringLiteral("ButtonCancel"));
    row->addWidget(ButtonCancel);
    outer->addLayout(row);

    Link.Attach(ReadPB, kReadCredit);
    ReadPB.LimnTarget = &aTarget;
    // An unplugged probe answers no more: the read ends at once with what
    // came, rather than after every retry has timed out. The port closes
    // once its event has returned; the window's own handler is back when
    // the dialog is gone.
    fPrevDeviceRemoved = Link.ComPB.OnDeviceRemoved;
    Link.ComPB.OnDeviceRemoved = [this](TCustomComm *) {
        if (fTrace)
            fTrace->TraceIt(1, svINFO, QStringLiteral("ReadPB device removed"));
        ReadPB.Enabled = false;
        ReadPB.Stop();
        QTimer::singleShot(0, this, [this] { Finish(mrCancel); });
    };
    // Sets the bar to where ActTime lies between start and end: from 1000 to 3000, an ActTime of
    // 1500 gives 25 percent. An empty or reversed range, or one starting at or after the last
    // record, stays at 0, which also rules out a zero divisor.
    ReadPB.OnActionAgain = [this](TKVAction *, int, int) {
        LabelFirst->hide();
        LabelCount->setText(QString::number(ReadPB.Count));
        LabelActTime->setText(DevTimeText(ReadPB.ActTime, IsUTC));
        // An open end is replaced by the target's last record time; measured against kOpenEnd
        // itself, the bar would not be full at the last record.
        const uint32_t end = ReadTo == kOpenEnd ? fTarget.Time.iLast : ReadTo;
        const uint32_t start = ReadFrom;
        int percent = 0;
        if (start < fTarget.Time.iLast && end > start)
            percent = int(std::lround(100.0 * (double(ReadPB.ActTime) - start) / (double(end) - start)));
        // For an ActTime before start the subtraction in double gives a negative share rather than
        // a wrapped unsigned one, and the clamp makes it 0.
        Bar->setValue(std::clamp(percent, 0, 100));
    };
    ReadPB.OnActionOK = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(6, svINFO, QStringLiteral("ReadPB OK"));
        Finish(mrOk);
    };
    // A failed read gives the same result as a cancelled one; the caller cannot tell them apart by
    // it.
    ReadPB.OnActionError = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svINFO, QStringLiteral("ReadPB action failed"));
        Finish(mrCancel);
    };
    ReadPB.OnActionReset = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svINFO, QStringLiteral("ReadPB RESET"));
    };
    ReadPB.OnBaudChanged = [this](TKVAction *, TBaudrate b) {
        LabelBaud->setText(QStringLiteral("%1 Bd").arg(BaudrateToBps(b)));
    };
}

// Detach has to run here in the body: fOwnLink is declared after ReadPB and so is destroyed before
// it. A borrowed link needs its former handler back, as the one set by the constructor would call
// into a destroyed dialog.
TReadDlgForm::~TReadDlgForm() {
    ReadPB.Stop();
    Link.ComPB.OnDeviceRemoved = fPrevDeviceRemoved;
    Link.Detach(ReadPB);
}

// ReadFrom, ReadTo, First and IsUTC must be set before the call. If the port cannot be opened, the
// user gets a message and the result is mrCancel without the dialog having been shown.
int TReadDlgForm::Execute(const QString &aPortName, const TKVPkt &aIdentity) {
    if (fOwnLink) {
        Link.SPkt.CheckID = Link.RPkt.CheckID = aIdentity.CheckID;
        Link.SPkt.SerialID = Link.RPkt.SerialID = aIdentity.SerialID;
        Link.SPkt.TypeID = Link.RPkt.TypeID = aIdentity.TypeID;
    }
    try {
        Link.OpenIfClosed(aPortName);
    } catch (const ECommError &) {
        ShowMsgDlg(LangText("Die Schnittstelle kann nicht initialisiert werden", "Interface cannot be initialized"),
                   mtError, {mbOK});
        return mrCancel;
    }
    LabelBaud->setText(QStringLiteral("%1 Bd").arg(BaudrateToBps(Link.ComPB.BaudRate())));
    ReadPB.StartTime = ReadFrom;
    ReadPB.StopTime = ReadTo;
    ReadPB.RegisterAccess = true;
    LabelFrom->setText(DevTimeText(ReadFrom ? ReadFrom : First, IsUTC));
    LabelTo->setText(ReadTo == kOpenEnd ? LangText("letzter Datensatz", "last record") : DevTimeText(ReadTo, IsUTC));
    Bar->setValue(0);
    LabelCount->setText(QStringLiteral("0"));
    LabelActTime->clear();
    LabelFirst->show();
    // Armed before ShowModal, which returns only when the dialog is closed. After a cancel within
    // the 500 ms the dialog is hidden, and the test keeps the read from starting on a port that
    // may be closed again.
    QTimer::singleShot(kSettleMs, this, [this] {
        if (isVisible())
            ReadPB.Start();
    });
    return ShowModal();
}

// Common way out of the read. The action is stopped first because an own port is closed next; done
// then ends the modal loop, and aResult becomes the result of Execute.
void TReadDlgForm::Finish(int aResult) {
    ReadPB.Enabled = false;
    ReadPB.Stop();
    // The window's port stays open for the window; only a port of the
    // dialog's own is closed with it.
    if (fOwnLink)
        Link.ComPB.Close();
    done(aResult);
}

// Escape and the window's close box arrive here in Qt; the inherited reject would close the dialog
// without stopping ReadPB.
void TReadDlgForm::reject() { Finish(mrCancel); }
