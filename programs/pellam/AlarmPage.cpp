/*
 * Turns the alarm state and limits of a probe's channels into the texts and the picture of the
 * alarm page. BuildAlarmPage creates the widgets once and gives them object names; AlarmSheetTexts
 * makes the texts for a channel, and FillAlarmSheet looks the widgets up by name to show them.
 * FillThresholdView passes the measured value and the limits to the picture. A name changed in
 * only one of these places raises no error, the widget just stays unfilled.
 */
#include "programs/pellam/AlarmPage.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/pellam/Strings.h"
#include "views/KVProbePage.h"
#include "views/KVThresholdView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Pellam {

namespace {

constexpr uint8_t kAlarmLowBit = 0x10;  // alarm state: lower limit undershot
constexpr uint8_t kAlarmHighBit = 0x20; // alarm state: upper limit exceeded
constexpr uint16_t kInWaterDigits = 4;

QString On() { return LangText("am ", "on "); }

} // namespace

// A channel without a sensor gives the default texts. A text left empty here is a rule for
// FillAlarmSheet as well: it hides the label.
TAlarmSheetTexts AlarmSheetTexts(TKVTarget &t, int aChannel, int aNumber) {
    TAlarmSheetTexts r;
    TSensor *s = t.Sen(aChannel);
    if (!s)
        return r;
    const TSensorAlarmSet &a = s->READ.ALARM;
    const bool utc = t.IsUTC();
    // The ampersand makes the digit the tab's shortcut, so aNumber 1 gives Alt+1. The name is
    // appended after arg has run, so a percent sign in it is not taken as a place marker.
    r.Caption = QStringLiteral("&%1-").arg(aNumber) + SensorIDToName(s->iSensorID);
    // The two bits are tested independently and share the one StatusTime, so with both set both
    // texts name the same time.
    if (a.Status & kAlarmLowBit)
        r.LowState = LangText("Unterer Grenzwert wurde unterschritten", "Lower limit was undershot") +
                     QLatin1Char(' ') + On() + DevTimeText(a.StatusTime, utc);
    if (a.Status & kAlarmHighBit)
        r.HighState = LangText("Oberer Grenzwert wurde überschritten", "Upper limit was exceeded") + QLatin1Char(' ') +
                      On() + DevTimeText(a.StatusTime, utc);
    r.AnyDefined = a.bIsLowDefined || a.bIsHighDefined;
    if (r.AnyDefined) {
        switch (a.iRepMode) {
        case 0: r.Release = LangText("Freigabe durch manuelle Aktivierung", "Release by manual activation"); break;
        case 1:
            r.Release = LangText("Automatische Freigabe nach Wartezeit", "Automatic release after waiting period");
            // The wait counts from the alarm's time: StatusTime 1000 and iRepTime 600 name 1600. A
            // negative wait is taken as 0, otherwise the named time would lie before the alarm
            // itself.
            if (a.Status & (kAlarmLowBit | kAlarmHighBit))
                r.NextAlarm = LangText("Nächste mögliche Alarmmeldung", "Next possible alarm message") +
                              QLatin1Char(' ') + On() +
                              DevTimeText(a.StatusTime + uint32_t(std::max<int32_t>(a.iRepTime, 0)), utc);
            break;
        case 2:
            r.Release = LangText("Automatische Freigabe nach Grenzwertunterschreitung",
                                 "Automatic release after falling below the limit");
            // iRepValue is kept in the base unit and is converted here to the sensor's output
            // unit, like the limits in FillThresholdView.
            r.Release2 = LangText(" um ", " by ") +
                         QString::number(s->BaseValToUnitVal(s->READ.OUTPUT.iUnitID, a.iRepValue), 'f',
                                         std::clamp<int>(s->READ.OUTPUT.iPrec, 0, 9)) +
                         QLatin1Char(' ') + UnitIDToSymbol(s->READ.OUTPUT.iUnitID);
            break;
        default: break;
        }
    }
    // An enable flag counts only when a limit is defined. The button offers the opposite of the
    // present state, so its text has to follow the same flag as the state text.
    r.Enabled = r.AnyDefined && (a.bIsLowEnabled || a.bIsHighEnabled);
    r.Active = r.Enabled ? Strings::AlarmActive() : Strings::AlarmNotActive();
    r.ActiveColor = r.Enabled ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
    r.BtnActivate = r.Enabled ? LangText("Dea&ktivieren", "Deac&tivate") : LangText("A&ktivieren", "A&ctivate");
    // The order matters: digits and error flag are looked at only after a reading, so before the
    // first one the sheet shows a dash and not ERROR.
    r.Value =
        !t.bValueRead ? QStringLiteral("-")
        : (s->iValueDig >= kNoValueDigits || s->bIsError)
            ? QStringLiteral("ERROR")
            : ProbePage::SensorValueText(t, aChannel, 0) + QLatin1Char(' ') + ProbePage::SensorUnitText(t, aChannel);
    return r;
}

// Only mode 0 is the pulse; the other modes ignore aPulseWidthMs.
QString AlarmPortOptionText(int aMode, int aPulseWidthMs) {
    if (aMode != 0)
        return LangText("Dauerhaft gesetzt während des Alarmzustands", "Permanently set during alarm state");
    return LangText("Impuls mit Pulsdauer %1 ms", "Pulse with pulse duration %1 ms").arg(aPulseWidthMs);
}

// A channel at or above iNumOfSen counts as no alarm. The enable flags are not asked, so a status
// bit still set counts even when the alarm has been deactivated.
bool SensorAlarmActive(const TKVTarget &t, int aChannel) {
    const TSensor *s = aChannel < t.iNumOfSen ? t.Sen(aChannel) : nullptr;
    return s && (s->READ.ALARM.Status & (kAlarmLowBit | kAlarmHighBit));
}

bool AnyAlarmActive(const TKVTarget &t) {
    for (int i = 0; i < t.iNumOfSen && i < kMaxSensors; ++i)
        if (SensorAlarmActive(t, i))
            return true;
    return false;
}

void FillThresholdView(TKVThresholdView &v, TKVTarget &t, int aChannel) {
    TSensor *s = t.Sen(aChannel);
    v.fExistPrs = s != nullptr;
    if (!s)
        return;
    // Digits from kNoValueDigits on stand for no value. Only the error flag changes then; the view
    // keeps its other fields from the last fill, and the next good value clears the flag.
    if (s->iValueDig >= kNoValueDigits) {
        v.fIsError = true;
        v.update();
        return;
    }
    // The picture is a well: a temperature sheet shows its texts only.
    const bool level = ProbePage::IsPressureRow(s->iSensorID);
    v.setVisible(level);
    // The mode selects the reference of the result: 0 is the plain value, and 2, 3 and 4 fill the
    // ROK, GOK and NN fields below.
    const auto val = [s](uint8_t mode) { return s->DigitValToOutputVal(s->iValueDig, mode); };
    v.fIsError = false;
    // With a datum, a value of 5 and a val(2) of 3 give a maximum of 8; without one, a range of 10
    // gives 15. iDigitsMax is capped at kNoValueDigits - 1, so that the full range is not itself
    // read as the mark for no value.
    v.fIsTOCDefined = level && t.IsTOCDefined();
    // The maximum as the well picture takes it: the casing top with a
    // datum, else half as much again as the sensor's range.
    v.fMaxValue =
        v.fIsTOCDefined
            ? val(0) + val(2)
            : 1.5 * s->DigitValToOutputVal(uint16_t(std::min<uint32_t>(s->iDigitsMax, kNoValueDigits - 1)), 0);
    v.fUnitID = s->READ.OUTPUT.iUnitID;
    v.fComma = s->READ.OUTPUT.iPrec;
    v.fIsROKDefined = level && t.IsROKDefined();
    v.fIsGOKDefined = level && t.IsGOKDefined();
    v.fROK = int(t.READ.INFO.dROKInBaseUnit);
    v.fGOK = int(t.READ.INFO.dGOKInBaseUnit);
    v.fValue = val(0);
    v.fAbstichROK = level ? val(2) : 0;
    v.fAbstichGOK = level ? val(3) : 0;
    v.fValueNN = level ? val(4) : 0;
    // Up to 4 digits a level sensor counts as dry, 5 is the first value in water. Other sensors
    // are always reported as in water.
    v.fIsInWater = !level || s->iValueDig > kInWaterDigits;
    const TSensorAlarmSet &a = s->READ.ALARM;
    v.fIsLowDefined = a.bIsLowDefined;
    v.fIsHighDefined = a.bIsHighDefined;
    v.fIsLowEnabled = a.bIsLowEnabled;
    v.fIsHighEnabled = a.bIsHighEnabled;
    const double low = s->BaseValToUnitVal(s->READ.OUTPUT.iUnitID, a.iLow);
    const double high = s->BaseValToUnitVal(s->READ.OUTPUT.iUnitID, a.iHigh);
    // The switch fills one pair only, so all eight limits are cleared first; otherwise the pair of
    // an earlier mode would remain. With mode 3 and limits 2 and 6, fThrLowGOK is 2, fThrHighGOK
    // is 6 and the rest stay 0.
    v.fThrLow = v.fThrHigh = v.fThrLowROK = v.fThrHighROK = v.fThrLowGOK = v.fThrHighGOK = v.fThrLowNN = v.fThrHighNN =
        0;
    switch (a.iModeID) {
    case 2:
        v.fThrLowROK = low;
        v.fThrHighROK = high;
        break;
    case 3:
        v.fThrLowGOK = low;
        v.fThrHighGOK = high;
        break;
    case 4:
        v.fThrLowNN = low;
        v.fThrHighNN = high;
        break;
    default:
        v.fThrLow = low;
        v.fThrHigh = high;
        break;
    }
    v.fThrMode = a.iModeID;
    v.update();
}

namespace {

// Plain text is forced because QLabel otherwise guesses the format and could take a text with
// angle brackets for markup.
QLabel *NamedLabel(QWidget *aParent, const char *aName, bool aBold) {
    auto *l = new QLabel(aParent);
    l->setObjectName(QString::fromLatin1(aName));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (aBold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Both sheets get the same object names inside, so a lookup has to start at the sheet; from the
// page it would find just one of the two.
void BuildSheet(QWidget *aSheet) {
    auto *layout = new QHBoxLayout(aSheet);
    auto *view = new TKVThresholdView(aSheet);
    view->setObjectName(QStringLiteral("ThresholdView"));
    view->ApplyDesignColours();
    view->setMinimumSize(300, 400);
    layout->addWidget(view, 1);
    auto *right = new QVBoxLayout;
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(LangText("Aktueller Wert:", "Present value:"), aSheet), 0, 0);
    grid->addWidget(NamedLabel(aSheet, "LabelAlarmValue", true), 0, 1);
    grid->setColumnStretch(1, 1);
    right->addLayout(grid);
    for (const char *name : {"LabelAlarmLow", "LabelAlarmHigh"}) {
        QLabel *l = NamedLabel(aSheet, name, true);
        l->setStyleSheet(QStringLiteral("color: red;"));
        right->addWidget(l);
    }
    for (const char *name : {"LabelAlarmRelease", "LabelAlarmRelease2", "LabelAlarmNext"})
        right->addWidget(NamedLabel(aSheet, name, false));
    auto *act = new QHBoxLayout;
    act->addWidget(NamedLabel(aSheet, "LabelAlarmActive", true), 1);
    // Created without a text, which FillAlarmSheet sets from the alarm's state.
    auto *btn = new QPushButton(aSheet);
    btn->setObjectName(QStringLiteral("BtnAlarmActivate"));
    act->addWidget(btn);
    right->addLayout(act);
    auto *cmds = new QHBoxLayout;
    auto *erase = new QPushButton(LangText("Alarm &zurücksetzen", "&Reset alarm"), aSheet);
    erase->setObjectName(QStringLiteral("BtnAlarmErase"));
    cmds->addWidget(erase);
    auto *set = new QPushButton(LangText("&Programmieren ...", "&Program ..."), aSheet);
    set->setObjectName(QStringLiteral("BtnAlarmSet"));
    cmds->addWidget(set);
    cmds->addStretch(1);
    right->addLayout(cmds);
    right->addStretch(1);
    layout->addLayout(right, 1);
}

} // namespace

// The page must not have a layout yet, since Qt does not replace an existing one.
void BuildAlarmPage(QWidget *aPage) {
    auto *page = new QVBoxLayout(aPage);
    QLabel *status = NamedLabel(aPage, "PanelAlarmStatus", true);
    status->setText(LangText("Alarmfunktion: Grenzwert wurde überschritten oder unterschritten",
                             "Alarm function: limit exceeded or undershot"));
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(QStringLiteral("background: #FFFF00; color: red; padding: 6px;"));
    // The text is fixed, so showing or hiding the label is all that is needed later.
    status->hide();
    page->addWidget(status);
    auto *port = new QHBoxLayout;
    port->addWidget(new QLabel(LangText("Alarmausgang:", "Alarm output:"), aPage));
    port->addWidget(NamedLabel(aPage, "LabelAlarmPortOption", true), 1);
    auto *portBtn = new QPushButton(LangText("Alarmausgang &einstellen ...", "Alarm &output settings ..."), aPage);
    portBtn->setObjectName(QStringLiteral("BtnAlarmPortOptions"));
    port->addWidget(portBtn);
    page->addLayout(port);
    auto *sheets = new QTabWidget(aPage);
    sheets->setObjectName(QStringLiteral("PagesAlarm"));
    for (const char *name : {"TabSheetAlarmPrs", "TabSheetAlarmTmp"}) {
        // No parent is given because addTab hands the sheet to the tab widget, which then owns it.
        auto *sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        BuildSheet(sheet);
        sheets->addTab(sheet, QString());
    }
    page->addWidget(sheets, 1);
}

void FillAlarmSheet(QWidget *aSheet, const TAlarmSheetTexts &t) {
    // Skips a label that is not found and hides one whose text is empty, so it takes no room in
    // the column.
    const auto set = [aSheet](const char *name, const QString &text) {
        if (auto *l = aSheet->findChild<QLabel *>(QString::fromLatin1(name))) {
            l->setText(text);
            l->setVisible(!text.isEmpty());
        }
    };
    set("LabelAlarmValue", t.Value);
    set("LabelAlarmLow", t.LowState);
    set("LabelAlarmHigh", t.HighState);
    set("LabelAlarmRelease", t.Release);
    set("LabelAlarmRelease2", t.Release2);
    set("LabelAlarmNext", t.NextAlarm);
    set("LabelAlarmActive", t.Active);
    if (auto *l = aSheet->findChild<QLabel *>(QStringLiteral("LabelAlarmActive"))) {
        QPalette p = l->palette();
        // The colour goes through the palette, as this label, unlike the two red ones, has no
        // style sheet to override it.
        p.setColor(QPalette::WindowText, t.ActiveColor);
        l->setPalette(p);
    }
    if (auto *b = aSheet->findChild<QPushButton *>(QStringLiteral("BtnAlarmActivate")))
        b->setText(t.BtnActivate);
    // A sheet's parent is the stack inside QTabWidget, and only that one's parent is the tab
    // widget, hence two steps up. For a sheet that is not in a tab widget the cast gives null and
    // the caption is dropped.
    if (auto *sheets =
            qobject_cast<QTabWidget *>(aSheet->parentWidget() ? aSheet->parentWidget()->parentWidget() : nullptr))
        sheets->setTabText(sheets->indexOf(aSheet), t.Caption);
}

} // namespace Pellam
