/*
 * Asks the user to confirm the PC's clock before it is passed on to the data logger, and shows
 * local time, time zone and UTC while the question is open. The constructor builds the widgets and
 * prepares the timer, but leaves the three value labels empty. showEvent fills them and starts the
 * timer, whose ticks go through ShowTimes once a second.
 */
#include "base/KVWarnSystimeDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdlib>

namespace {
constexpr int kClientWidth = 365;
constexpr int kClientHeight = 254;
constexpr int kIconSize = 32;
constexpr int kRefreshMs = 1000;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

QString TextCaption() { return LangText("Achtung", "Warning"); }
QString TextInfo() {
    return LangText("Bei der Programmierung wird die Uhr des Datenloggers an die Systemzeit dieses PC´s angeglichen",
                    "When programming, the clock of the data logger is synchronized with the system time of this PC");
}
QString TextLocalTime() { return LangText("Lokale Zeit", "Local time"); }
QString TextTimeZone() { return LangText("Zeitzone", "Time zone"); }
QString TextUTC() { return LangText("Universal Time (UTC)", "Universal Time (UTC)"); }
QString TextQuestion() { return LangText("Sind diese Angaben richtig ?", "Are these values correct?"); }
QString TextHint() {
    // The desktop's settings take the place of the Windows control panel here.
    return LangText("Die Systemzeit des PC´s kann ggf. in den Systemeinstellungen geändert werden.",
                    "The system time of the PC can be changed in the system settings if necessary.");
}
QString TextYes() { return LangText("&Ja", "&Yes"); }
QString TextNo() { return LangText("&Nein", "&No"); }
QString TextCancel() { return LangText("Abbruch", "Cancel"); }
} // namespace

// The sign is chosen from the offset itself and the digits from its absolute value, so that -1800
// gives "UTC - 0:30" and keeps its sign although the hours are 0. 20700 gives 5 hours and 2700 /
// 60 = 45 minutes, thus "UTC + 5:45". Seconds below a full minute are dropped.
QString UtcOffsetText(int offsetSeconds) {
    if (offsetSeconds == 0)
        return QStringLiteral("UTC");
    const int total = std::abs(offsetSeconds);
    const int hours = total / kSecondsPerHour;
    const int minutes = (total % kSecondsPerHour) / kSecondsPerMinute;
    QString text = (offsetSeconds > 0 ? QStringLiteral("UTC + ") : QStringLiteral("UTC - ")) + QString::number(hours);
    // Padded to two digits, so that five minutes read ":05".
    if (minutes != 0)
        text += QStringLiteral(":%1").arg(minutes, 2, 10, QChar(u'0'));
    return text;
}

// Date and time are in a fixed order with a 24-hour clock, independent of the desktop's locale.
QString SystimeText(const QDateTime &t) { return t.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")); }

TKVWarnSystimeDlgForm::TKVWarnSystimeDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVWarnSystimeDlgForm"));
    // No caption buttons: the question is answered with the buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(TextCaption());
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    top->addWidget(IconLabel(QStyle::SP_MessageBoxWarning, kIconSize, this), 0, Qt::AlignTop);
    top->addSpacing(10);
    LabelInfo = new QLabel(TextInfo(), this);
    LabelInfo->setWordWrap(true);
    top->addWidget(LabelInfo, 1);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    LabelLocalTime = new QLabel(group);
    LabelLocalTime->setObjectName(QStringLiteral("LabelLocalTime"));
    LabelZone = new QLabel(group);
    LabelZone->setObjectName(QStringLiteral("LabelZone"));
    LabelUTC = new QLabel(group);
    LabelUTC->setObjectName(QStringLiteral("LabelUTC"));
    grid->addWidget(new QLabel(TextLocalTime(), group), 0, 0);
    grid->addWidget(LabelLocalTime, 0, 1);
    grid->addWidget(new QLabel(TextTimeZone(), group), 1, 0);
    grid->addWidget(LabelZone, 1, 1);
    grid->addWidget(new QLabel(TextUTC(), group), 2, 0);
    grid->addWidget(LabelUTC, 2, 1);
    // The value column takes the spare width, so the captions stay narrow beside it.
    grid->setColumnStretch(1, 1);
    outer->addWidget(group);

    auto *row = new QHBoxLayout;
    LabelQuestion = new QLabel(TextQuestion(), this);
    row->addWidget(LabelQuestion, 1);
    BtnYes = AddResultButton(TextYes(), mrYes, QStringLiteral("BtnYes"));
    BtnYes->setDefault(true);
    // No carries the same result as Cancel, so the caller cannot tell the two apart and needs to
    // test for Yes alone.
    BtnNo = AddResultButton(TextNo(), mrCancel, QStringLiteral("BtnNo"));
    BtnCancel = AddResultButton(TextCancel(), mrCancel, QStringLiteral("BtnCancel"));
    row->addWidget(BtnYes);
    row->addWidget(BtnNo);
    row->addWidget(BtnCancel);
    outer->addLayout(row);

    LabelHint = new QLabel(TextHint(), this);
    LabelHint->setWordWrap(true);
    outer->addWidget(LabelHint);
    setMinimumSize(kClientWidth, kClientHeight);

    // Only prepared here; the timer starts in showEvent, so a form that is built but not shown
    // does not tick.
    Timer.setInterval(kRefreshMs);
    connect(&Timer, &QTimer::timeout, this, [this] { ShowTimes(QDateTime::currentDateTime(), false); });
}

// Both lines come from the one instant passed in, so they cannot differ by a second. The zone's
// offset is taken for that instant and therefore includes daylight saving time. The ticks pass
// false for withZone and leave the zone line as it was when the form was shown.
void TKVWarnSystimeDlgForm::ShowTimes(const QDateTime &now, bool withZone) {
    LabelLocalTime->setText(SystimeText(now));
    LabelUTC->setText(SystimeText(now.toUTC()));
    if (withZone)
        LabelZone->setText(UtcOffsetText(QTimeZone::systemTimeZone().offsetFromUtc(now)));
}

void TKVWarnSystimeDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Filled at once, as the first tick comes a full second after the start and the labels would
    // be blank until then.
    ShowTimes(QDateTime::currentDateTime(), true);
    Timer.start();
    BtnYes->setFocus();
}
