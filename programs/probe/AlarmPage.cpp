/*
 * Turns a sensor's alarm settings into texts and puts them on that sensor's page. AlarmPageTexts
 * reads the device image and returns the texts, BuildAlarmPage creates the controls once, and
 * FillAlarmPage finds them again by name and writes the texts into them. The names made by
 * ControlName are the only link between building and filling, so a page must be built before it is
 * filled, with the same channel index.
 */
#include "programs/probe/AlarmPage.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/Draw.h"
#include "programs/probe/PageStrings.h"
#include "programs/probe/Strings.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace Probe {

namespace {

constexpr uint8_t kAlarmLowBit = 0x10;  // alarm status: low limit undershot
constexpr uint8_t kAlarmHighBit = 0x20; // alarm status: high limit exceeded

// The number of decimals is forced into 0 to 9, so an odd setting such as -1 still gives a whole
// number.
QString Fixed(double aValue, int aDecimals) { return QString::number(aValue, 'f', std::clamp(aDecimals, 0, 9)); }

// A limit in the alarm's unit, or scaled to the alias range of an analog input.
QString LimitText(const TSensor &s, int32_t aLimit, int aDecimals) {
    if (s.IsAI())
        return Fixed(s.BaseValToAnalogVal(aLimit, s.READ.ALIAS.dAliasMin, s.READ.ALIAS.dAliasMax), aDecimals) +
               QLatin1Char(' ') + s.READ.ALIAS.sAliasUnit;
    return Fixed(s.BaseValToUnitVal(s.READ.ALARM.iUnitID, aLimit), aDecimals) + QLatin1Char(' ') +
           UnitIDToSymbol(s.READ.ALARM.iUnitID);
}

// Converts into the alarm's unit, so AlarmPageTexts must have set iUnitID before this is called.
QString RepValueText(const TSensor &s, int aPrsDecimals) {
    return Strings::ReleaseBy() +
           Fixed(s.BaseValToUnitVal(s.READ.ALARM.iUnitID, s.READ.ALARM.iRepValue), aPrsDecimals) + QLatin1Char(' ') +
           UnitIDToSymbol(s.READ.ALARM.iUnitID);
}

} // namespace

TAlarmPageTexts AlarmPageTexts(TKVTarget &aTarget, int aChannel, int aDecimals, int aPrsDecimals) {
    TAlarmPageTexts t;
    TSensor *s = aTarget.Sen(aChannel);
    // A channel without a sensor gives the default texts: empty strings and all flags false.
    if (!s)
        return t;
    // This is a reference into the target, so the next line changes the device image itself. It
    // has to come first, because LimitText and RepValueText convert with this unit.
    TSensorAlarmSet &a = s->READ.ALARM;
    a.iUnitID = s->READ.OUTPUT.iUnitID;
    // The ampersand makes the channel number the shortcut key: channel 0 ends in " &1".
    t.Caption = (s->IsAI() ? SensorDisplayName(s->iSensorID, s->READ.ALIAS.sAlias) : SensorIDToName(s->iSensorID)) +
                QStringLiteral(" &") + QString::number(aChannel + 1);
    const bool isUTC = aTarget.IsUTC();

    // If both bits are set, as in status 0x30, the low limit is the one reported.
    if (a.Status & (kAlarmLowBit | kAlarmHighBit)) {
        t.ShowStatus = true;
        t.Status = (a.Status & kAlarmLowBit) ? Strings::LowerLimitUndershot() : Strings::UpperLimitExceeded();
        t.Status2 = Strings::On() + DevTimeText(a.StatusTime, isUTC);
        // How the alarm is released: 0 by hand, 1 after a time, 2 when a value is reached. The
        // same codes are read again below for the defined limits.
        switch (a.iRepMode) {
        case 0: t.BtnMode = Strings::ReleaseManual(); break;
        case 1:
            t.BtnMode = Strings::NextAlarmMessage();
            // The next message is due iRepTime after the alarm: 1000 and 600 give 1600. A negative
            // time counts as 0, since adding it unsigned would not give a sensible moment.
            t.BtnMode2 = Strings::On() + DevTimeText(a.StatusTime + uint32_t(std::max<int32_t>(a.iRepTime, 0)), isUTC);
            break;
        case 2:
            t.BtnMode = Strings::ReleaseBelowLimit();
            t.BtnMode2 = RepValueText(*s, aPrsDecimals);
            break;
        default: t.BtnMode = QStringLiteral("ERROR"); break;
        }
    }

    // High limit, low limit and present value share one mode, so the text is looked up once. An
    // undefined limit leaves its mode text empty.
    const QString modeText = ModeIDToLongText(a.iModeID, s->iSensorID);
    if (a.bIsHighDefined) {
        t.HighMode = modeText;
        t.High = LimitText(*s, a.iHigh, aDecimals);
    } else {
        t.High = Strings::NotDefined();
    }
    if (a.bIsLowDefined) {
        t.LowMode = modeText;
        t.Low = LimitText(*s, a.iLow, aDecimals);
    } else {
        t.Low = Strings::NotDefined();
    }

    t.ActualMode = modeText;
    // Tested before any conversion, because digits from kNoValueDigits upwards stand for no
    // measured value and would otherwise appear as a plausible number.
    if (s->iValueDig >= kNoValueDigits) {
        t.Actual = QStringLiteral("ERROR");
    } else if (s->IsAI()) {
        t.Actual =
            Fixed(s->DigitValToOutputVal(s->iValueDig, 0), aDecimals) + QLatin1Char(' ') + s->READ.ALIAS.sAliasUnit;
    } else {
        double v = s->DigitValToOutputVal(s->iValueDig, a.iModeID);
        // The angle is held in hundredths of a degree. 6000 gives 60 degrees with a cosine of 0.5,
        // so a value of 2.0 is shown as 4.0.
        const double angle = aTarget.READ.INFO.iAngle / 100.0;
        // The tube's inclination lengthens the water column along it; the
        // level above sea level is already a vertical height.
        if ((s->IsPrsSensor() || s->IsLevelSensor()) && a.iModeID != 4 && angle > 0)
            v /= std::cos(angle * M_PI / 180.0);
        t.Actual = Fixed(v, aDecimals) + QLatin1Char(' ') + UnitIDToSymbol(s->READ.OUTPUT.iUnitID);
    }

    t.AnyDefined = a.bIsLowDefined || a.bIsHighDefined;
    if (t.AnyDefined) {
        switch (a.iRepMode) {
        case 1: {
            int32_t count = 0, unit = 0;
            // Splits the waiting time into a count and a unit id, which are then written as number
            // and symbol.
            RepTimeToTimeUnit(a.iRepTime, count, unit);
            t.Mode3 = Strings::ReleaseAfterWaiting();
            t.Mode4 = Strings::Of() + QString::number(count) + QLatin1Char(' ') + UnitIDToSymbol(unit);
            break;
        }
        case 2:
            t.Mode3 = Strings::ReleaseBelowLimit();
            t.Mode4 = RepValueText(*s, aPrsDecimals);
            break;
        case 0: t.Mode3 = Strings::ReleaseManual(); break;
        default: break;
        }
        // One enabled limit is enough for the alarm to count as active; the button then offers the
        // opposite step.
        t.Enabled = a.bIsLowEnabled || a.bIsHighEnabled;
        t.Activate = t.Enabled ? Strings::AlarmActive() : Strings::AlarmNotActive();
        t.ActivateColor = t.Enabled ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
        t.BtnActivate = t.Enabled ? Strings::Deactivate() : Strings::Activate();
    } else {
        // Without a limit the state text stays empty, and only the button keeps a caption.
        t.BtnActivate = Strings::Activate();
    }
    return t;
}

QString AlarmPortOptionText(int aMode, int aPulseWidthMs) {
    // The pulse width matters for mode 0 only; any other mode ignores it.
    if (aMode != 0)
        return Strings::AlarmPortPermanent();
    return Strings::AlarmPortPulse().arg(aPulseWidthMs);
}

namespace {

// Channel 0 and "LabelThrHigh" give "SN0LabelThrHigh". The channel in front keeps the names of
// several pages apart.
QString ControlName(int aChannel, const char *aName) {
    return QStringLiteral("SN%1").arg(aChannel) + QString::fromLatin1(aName);
}

QLabel *PageLabel(QWidget *aParent, int aChannel, const char *aName, bool aBold = false) {
    auto *l = new QLabel(aParent);
    l->setObjectName(ControlName(aChannel, aName));
    // The texts can hold an alias or a unit from the device, which must appear as written and not
    // be read as markup.
    l->setTextFormat(Qt::PlainText);
    if (aBold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QFrame *PagePanel(QWidget *aParent, int aChannel, const char *aName) {
    auto *f = new QFrame(aParent);
    f->setObjectName(ControlName(aChannel, aName));
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

// Creates the controls with their fixed captions; the changing texts stay empty until
// FillAlarmPage. A control renamed or left out here must also be changed in kAlarmPageControls and
// in FillAlarmPage, or filling returns false.
void BuildAlarmPage(QWidget *aPage, int i) {
    auto *page = new QVBoxLayout(aPage);

    QLabel *header = PageLabel(aPage, i, "LabelThrHeader", true);
    header->setText(Strings::NoAlarmDefined());
    page->addWidget(header);

    // The alarm that was set off: shown on yellow as the value panels show it.
    QFrame *status = PagePanel(aPage, i, "PanelThrStatus");
    // QLabel is itself a QFrame, so the rule names the panel by its object name; without that it
    // would apply to the labels inside as well.
    status->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFF00; }").arg(status->objectName()));
    auto *sl = new QGridLayout(status);
    sl->addWidget(PageLabel(status, i, "LabelThrStatus", true), 0, 0);
    sl->addWidget(PageLabel(status, i, "LabelThrStatus2"), 0, 1);
    sl->addWidget(PageLabel(status, i, "LabelThrBtnMode"), 1, 0);
    sl->addWidget(PageLabel(status, i, "LabelThrBtnMode2"), 1, 1);
    sl->setColumnStretch(1, 1);
    page->addWidget(status);

    QFrame *limits = PagePanel(aPage, i, "PanelThrHeader");
    auto *ll = new QGridLayout(limits);
    const std::pair<QString, std::pair<const char *, const char *>> rows[] = {
        {Strings::UpperLimit(), {"LabelThrHighMode", "LabelThrHigh"}},
        {Strings::LowerLimit(), {"LabelThrLowMode", "LabelThrLow"}},
        {Strings::ActualValue(), {"LabelThrActualMode", "LabelThrActual"}},
    };
    int r = 0;
    for (const auto &[caption, names] : rows) {
        ll->addWidget(new QLabel(caption, limits), r, 0);
        ll->addWidget(PageLabel(limits, i, names.first), r, 1);
        ll->addWidget(PageLabel(limits, i, names.second, true), r, 2);
        ++r;
    }
    // The row counter goes on from the loop, which puts the release line in row 3 below the two
    // limits and the present value.
    ll->addWidget(new QLabel(Strings::Release(), limits), r, 0);
    ll->addWidget(PageLabel(limits, i, "LabelThrMode3"), r, 1);
    ll->addWidget(PageLabel(limits, i, "LabelThrMode4"), r, 2);
    ll->setColumnStretch(2, 1);
    page->addWidget(limits);

    QFrame *activate = PagePanel(aPage, i, "PanelThrActivate");
    auto *al = new QHBoxLayout(activate);
    auto *state = new QLabel(activate);
    state->setObjectName(ControlName(i, "LabelThrActivate"));
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);
    al->addWidget(state, 1);
    auto *btn = new QPushButton(Strings::Activate(), activate);
    btn->setObjectName(ControlName(i, "BtnThrActivate"));
    al->addWidget(btn);
    page->addWidget(activate);

    QFrame *erase = PagePanel(aPage, i, "PanelThrErase");
    auto *el = new QHBoxLayout(erase);
    // The captions of these two buttons do not change, so FillAlarmPage neither looks for them nor
    // touches them.
    auto *set = new QPushButton(Strings::SetAlarmLimits(), erase);
    set->setObjectName(ControlName(i, "BtnThrSet"));
    auto *del = new QPushButton(Strings::EraseAlarmLimits(), erase);
    del->setObjectName(ControlName(i, "BtnThrErase"));
    el->addWidget(set);
    el->addWidget(del);
    el->addStretch(1);
    page->addWidget(erase);
    page->addStretch(1);
}

bool FillAlarmPage(QWidget *aPage, int i, const TAlarmPageTexts &t) {
    // All listed controls are checked before the first text is set, so a false result leaves the
    // page unchanged. The direct findChild calls below rely on this check and on BuildAlarmPage
    // having made the controls with the expected types.
    for (const char *name : kAlarmPageControls)
        if (!aPage->findChild<QWidget *>(ControlName(i, name)))
            return false;
    const auto label = [&](const char *name) { return aPage->findChild<QLabel *>(ControlName(i, name)); };
    const auto set = [&](const char *name, const QString &text) {
        if (QLabel *l = label(name))
            l->setText(text);
    };
    aPage->findChild<QWidget *>(ControlName(i, "PanelThrStatus"))->setVisible(t.ShowStatus);
    // While the panel is hidden its labels keep their old texts; they are written again before it
    // is next seen.
    if (t.ShowStatus) {
        set("LabelThrStatus", t.Status);
        set("LabelThrStatus2", t.Status2);
        set("LabelThrBtnMode", t.BtnMode);
        set("LabelThrBtnMode2", t.BtnMode2);
    }
    set("LabelThrHighMode", t.HighMode);
    set("LabelThrHigh", t.High);
    set("LabelThrLowMode", t.LowMode);
    set("LabelThrLow", t.Low);
    set("LabelThrActualMode", t.ActualMode);
    set("LabelThrActual", t.Actual);
    set("LabelThrMode3", t.Mode3);
    set("LabelThrMode4", t.Mode4);
    // The header says that no alarm is defined, so it shows exactly when neither limit is.
    label("LabelThrHeader")->setVisible(!t.AnyDefined);
    if (QLabel *state = aPage->findChild<QLabel *>(ControlName(i, "LabelThrActivate"))) {
        state->setText(t.Activate);
        QPalette p = state->palette();
        p.setColor(QPalette::WindowText, t.ActivateColor);
        state->setPalette(p);
    }
    aPage->findChild<QPushButton *>(ControlName(i, "BtnThrActivate"))->setText(t.BtnActivate);
    return true;
}

} // namespace Probe
