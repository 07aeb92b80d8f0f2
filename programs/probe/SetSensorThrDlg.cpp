#include "programs/probe/SetSensorThrDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/WizardPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace Probe {

using namespace kvplatform;

namespace {

constexpr int kPageReference = 0, kPageLimits = 1, kPageRelease = 2, kPageSummary = 3;
constexpr int32_t kSecondsPerMinute = 60, kSecondsPerHour = 3600, kSecondsPerDay = 86400;
constexpr int kTimeMinutes = 0, kTimeHours = 1, kTimeDays = 2;
const QColor kGreyLabel(0x80, 0x80, 0x80);

const TKVTextPairs kPairs{
    {"Alarmfunktion", "Alarm function"},
    {"Pegel Bezugsgröße", "Level reference"},
    {"Pegel über Sensor", "Level over sensor"},
    {"Abstich bzgl. ROK", "Datum relative to ROK"},
    {"Abstich bzgl. GOK", "Datum relative to GOK"},
    {"Pegel über NormalNull", "Level above mean sea level"},
    {"Grenzwerte", "Limit values"},
    {"&Oberer Grenzwert", "&Upper limit"},
    {"&Unterer Grenzwert", "&Lower limit"},
    {"Alarm wird auslöst, wenn", "An alarm is triggered when"},
    {"Alarm wird ausgelöst, wenn", "An alarm is triggered when"},
    {"Freigabe", "Release"},
    {"&Jeden Alarm manuell wieder aktivieren", "&Re-activate every alarm manually"},
    {"&Automatische Freigabe nach Wartezeit", "&Automatic release after a waiting time"},
    {"A&utomatische Freigabe nach Messwertänderung", "Au&tomatic release after a change of the value"},
    {"&Hysterese (Abstand vom GW)", "&Hysteresis (distance from the limit)"},
    {"Minuten", "Minutes"},
    {"Stunden", "Hours"},
    {"Tage", "Days"},
    {"Zusammenfassung", "Summary"},
    {"Bitte bestätigen", "Please confirm"},
    {"&Grenzwertüberwachung aktivieren", "&Enable limit value monitoring"},
    {"&Programmieren", "&Program"},
    {"Abbruch", "Cancel"},
    {"&Zurück", "&Back"},
    {"&Weiter", "&Next"},
};

QString TextGreater() { return LangText(" größer als", " greater than"); }
QString TextLess() { return LangText(" kleiner als", " less than"); }
QString TextNotDefined() { return LangText("nicht definiert", "not defined"); }
QString TextUpperNotGreater() {
    return LangText(" Oberer Grenzwert muß größer als der untere Grenzwert sein",
                    " Upper limit must be greater than the lower limit");
}
QString TextNegativeLevel() {
    return LangText(" Bei Pegelmessung sind keine negativen Grenzwerte möglich",
                    " Negative limits are not possible for level measurement");
}
QString TextCancelQuestion() {
    return LangText("Programmierung der Alarmfunktion abbrechen ?", "Cancel programming of the alarm function?");
}

// A base-unit value as the probe stores it: rounded, within 32 bits.
int32_t RoundToStored(double aValue) {
    const double r = std::nearbyint(aValue);
    if (!std::isfinite(r))
        return 0;
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    return int32_t(std::clamp(r, lo, hi));
}

QRadioButton *Radio(QWidget *parent, const char *text, const char *name) {
    auto *r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QLabel *Label(QWidget *parent, const QString &text, const char *name) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

TKVEdit *FloatEdit(QWidget *parent, const char *name, TEditTypes aType = etFloat) {
    auto *e = new TKVEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetEditType(aType);
    e->SetEditAlign(etAlignRight);
    e->setFixedWidth(100);
    return e;
}

double FieldValue(const TKVEdit *e) { return e->ValueFloat(); }

void ColourLabels(std::initializer_list<QLabel *> labels, bool enabled) {
    for (QLabel *l : labels) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, enabled ? QColor(Qt::black) : kGreyLabel);
        l->setPalette(p);
    }
}

} // namespace

TSetSensorThrDlgForm::TSetSensorThrDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("SetSensorThrDlgForm"));
    setWindowTitle(QStringLiteral("Alarmfunktion"));
    auto *outer = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);

    QVBoxLayout *b = nullptr;
    QWidget *p0 = AddWizardPage(Notebook, "PageReference", "Pegel Bezugsgröße", b);
    RadioButtonLvl = Radio(p0, "Pegel über Sensor", "RadioButtonLvl");
    RadioButtonROK = Radio(p0, "Abstich bzgl. ROK", "RadioButtonROK");
    RadioButtonGOK = Radio(p0, "Abstich bzgl. GOK", "RadioButtonGOK");
    RadioButtonNN = Radio(p0, "Pegel über NormalNull", "RadioButtonNN");
    for (QRadioButton *r : {RadioButtonLvl, RadioButtonROK, RadioButtonGOK, RadioButtonNN})
        b->addWidget(r);
    b->addStretch();

    QWidget *p1 = AddWizardPage(Notebook, "PageLimits", "Grenzwerte", b);
    const auto limitGroup = [&](const char *check, const char *checkName, const char *groupName, const char *head,
                                const char *headName, const char *modeName, const char *editName, const char *unitName,
                                QCheckBox *&box, QGroupBox *&group, QLabel *&headLabel, QLabel *&mode, TKVEdit *&edit,
                                QLabel *&unit) {
        box = new QCheckBox(QString::fromUtf8(check), p1);
        box->setObjectName(QString::fromLatin1(checkName));
        group = new QGroupBox(p1);
        group->setObjectName(QString::fromLatin1(groupName));
        auto *g = new QGridLayout(group);
        headLabel = Label(group, QString::fromUtf8(head), headName);
        mode = Label(group, QString(), modeName);
        edit = FloatEdit(group, editName);
        unit = Label(group, QString(), unitName);
        g->addWidget(headLabel, 0, 0, 1, 3);
        g->addWidget(mode, 1, 0);
        g->addWidget(edit, 1, 1);
        g->addWidget(unit, 1, 2);
        g->setColumnStretch(0, 1);
        b->addWidget(box);
        b->addWidget(group);
    };
    limitGroup("&Oberer Grenzwert", "CheckBoxHigh", "GroupHigh", "Alarm wird auslöst, wenn", "LabelHighGroup",
               "LabelModeHigh", "EditHigh", "LabelUnitHigh", CheckBoxHigh, GroupHigh, LabelHighGroup, LabelModeHigh,
               EditHigh, LabelUnitHigh);
    limitGroup("&Unterer Grenzwert", "CheckBoxLow", "GroupLow", "Alarm wird ausgelöst, wenn", "LabelLowGroup",
               "LabelModeLow", "EditLow", "LabelUnitLow", CheckBoxLow, GroupLow, LabelLowGroup, LabelModeLow, EditLow,
               LabelUnitLow);
    b->addStretch();

    QWidget *p2 = AddWizardPage(Notebook, "PageRelease", "Freigabe", b);
    RadioRepReset = Radio(p2, "&Jeden Alarm manuell wieder aktivieren", "RadioRepReset");
    RadioRepTime = Radio(p2, "&Automatische Freigabe nach Wartezeit", "RadioRepTime");
    RadioRepValue = Radio(p2, "A&utomatische Freigabe nach Messwertänderung", "RadioRepValue");
    EditTimeDelta = FloatEdit(p2, "EditTimeDelta", etInteger);
    ComboTimeUnit = new QComboBox(p2);
    ComboTimeUnit->setObjectName(QStringLiteral("ComboTimeUnit"));
    ComboTimeUnit->addItems({QStringLiteral("Minuten"), QStringLiteral("Stunden"), QStringLiteral("Tage")});
    EditDelta = FloatEdit(p2, "EditDelta");
    LabelDelta = Label(p2, QStringLiteral("&Hysterese (Abstand vom GW)"), "LabelDelta");
    LabelDelta->setBuddy(EditDelta);
    LabelDeltaUnit = Label(p2, QString(), "LabelDeltaUnit");
    b->addWidget(RadioRepReset);
    b->addWidget(RadioRepTime);
    auto *timeRow = new QHBoxLayout;
    timeRow->addSpacing(24);
    timeRow->addWidget(EditTimeDelta);
    timeRow->addWidget(ComboTimeUnit);
    timeRow->addStretch();
    b->addLayout(timeRow);
    b->addWidget(RadioRepValue);
    auto *deltaRow = new QHBoxLayout;
    deltaRow->addSpacing(24);
    deltaRow->addWidget(LabelDelta);
    deltaRow->addWidget(EditDelta);
    deltaRow->addWidget(LabelDeltaUnit);
    deltaRow->addStretch();
    b->addLayout(deltaRow);
    b->addStretch();

    QWidget *p3 = AddWizardPage(Notebook, "PageSummary", "Zusammenfassung", b);
    LabelConfirm = Label(p3, QStringLiteral("Bitte bestätigen"), "LabelConfirm");
    auto *grid = new QGridLayout;
    LabelThrHighMode = Label(p3, QString(), "LabelThrHighMode");
    LabelThrHigh = Label(p3, QString(), "LabelThrHigh");
    LabelThrLowMode = Label(p3, QString(), "LabelThrLowMode");
    LabelThrLow = Label(p3, QString(), "LabelThrLow");
    LabelThrRepeatMode = Label(p3, QString(), "LabelThrRepeatMode");
    grid->addWidget(LabelThrHighMode, 0, 0);
    grid->addWidget(LabelThrHigh, 0, 1);
    grid->addWidget(LabelThrLowMode, 1, 0);
    grid->addWidget(LabelThrLow, 1, 1);
    grid->addWidget(LabelThrRepeatMode, 2, 0, 1, 2);
    CheckBoxActivate = new QCheckBox(QStringLiteral("&Grenzwertüberwachung aktivieren"), p3);
    CheckBoxActivate->setObjectName(QStringLiteral("CheckBoxActivate"));
    BtnOK = new QPushButton(QStringLiteral("&Programmieren"), p3);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    b->addWidget(LabelConfirm);
    b->addLayout(grid);
    b->addSpacing(8);
    b->addWidget(CheckBoxActivate);
    b->addWidget(BtnOK, 0, Qt::AlignLeft);
    b->addStretch();

    auto *row = new QHBoxLayout;
    BtnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnPrev = new QPushButton(QStringLiteral("&Zurück"), this);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnNext = new QPushButton(QStringLiteral("&Weiter"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    row->addWidget(BtnCancel);
    row->addStretch();
    row->addWidget(BtnPrev);
    row->addWidget(BtnNext);
    outer->addLayout(row);
    setMinimumSize(460, 340);

    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { Back(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { Programme(); });
    connect(CheckBoxHigh, &QCheckBox::toggled, this, [this] { LimitToggled(); });
    connect(CheckBoxLow, &QCheckBox::toggled, this, [this] { LimitToggled(); });
    for (QRadioButton *r : {RadioRepReset, RadioRepTime, RadioRepValue})
        connect(r, &QRadioButton::toggled, this, [this] { RepModeToggled(); });
}

int TSetSensorThrDlgForm::Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

bool TSetSensorThrDlgForm::StartsOnLimits(uint8_t aSensorID) {
    switch (aSensorID) {
    case kSenTemperature:
    case kSenConductivity:
    case kSenPH:
    case kSenRedox:
    case kSenAI_0_20mA:
    case kSenAI_4_20mA:
    case kSenAI_0_10V: return true;
    default: return false;
    }
}

QString TSetSensorThrDlgForm::LimitRefusal(uint8_t aSensorID, bool aLowDefined, double aLow, bool aHighDefined,
                                           double aHigh) {
    if (aLowDefined && aHighDefined && aLow >= aHigh)
        return TextUpperNotGreater();
    if (aSensorID == kSenLevel && ((aLowDefined && aLow < 0) || (aHighDefined && aHigh < 0)))
        return TextNegativeLevel();
    return QString();
}

int TSetSensorThrDlgForm::Page() const { return Notebook->currentIndex(); }

void TSetSensorThrDlgForm::SetPage(int aPage) {
    Notebook->setCurrentIndex(aPage);
    if (aPage == kPageReference)
        BtnPrev->setEnabled(false);
}

void TSetSensorThrDlgForm::SetDefaults() {
    bIsLowDefined = bIsHighDefined = false;
    EditLow->SetFloat(0);
    EditHigh->SetFloat(0);
    EditTimeDelta->SetInteger(0);
    ComboTimeUnit->setCurrentIndex(kTimeMinutes);
    EditDelta->SetFloat(0);
    CheckBoxActivate->setChecked(true);
}

QString TSetSensorThrDlgForm::LimitUnitText() const {
    if (pSensor && pSensor->IsAI() && pSensor->IsAliasUnit())
        return pSensor->READ.ALIAS.sAliasUnit;
    return UnitIDToSymbol(iThrUnitID);
}

double TSetSensorThrDlgForm::ToBase(double aValue) const {
    if (pSensor->IsAI())
        return pSensor->AnalogValToBaseVal(aValue, pSensor->READ.ALIAS.dAliasMin, pSensor->READ.ALIAS.dAliasMax);
    return pSensor->SensorValToBaseVal(iThrUnitID, aValue);
}

// The inverse of ToBase, so that limits read back show as they were entered
// (an analog input's limits are stored through its alias scaling).
double TSetSensorThrDlgForm::FromBase(double aValue) const {
    if (pSensor->IsAI())
        return pSensor->BaseValToAnalogVal(aValue, pSensor->READ.ALIAS.dAliasMin, pSensor->READ.ALIAS.dAliasMax);
    return pSensor->BaseValToUnitVal(iThrUnitID, aValue);
}

void TSetSensorThrDlgForm::SetReleaseRadio() {
    (iRepMode == 0 ? RadioRepReset : iRepMode == 1 ? RadioRepTime : RadioRepValue)->setChecked(true);
    RepModeToggled();
}

void TSetSensorThrDlgForm::GetFromKDL(int aChn) {
    TSensor *s = pTarget ? pTarget->Sen(aChn) : pSensor;
    if (!s)
        return;
    pSensor = s;
    const TSensorAlarmSet &a = s->READ.ALARM;
    iThrUnitID = a.iUnitID;
    iThrModeID = a.iModeID;
    iRepMode = a.iRepMode;
    bIsLowDefined = a.bIsLowDefined;
    bIsHighDefined = a.bIsHighDefined;
    EditLow->SetFloat(bIsLowDefined ? FromBase(a.iLow) : 0.0);
    EditHigh->SetFloat(bIsHighDefined ? FromBase(a.iHigh) : 0.0);
    GroupLow->setEnabled(bIsLowDefined);
    GroupHigh->setEnabled(bIsHighDefined);
    if (a.iRepTime % kSecondsPerDay == 0) {
        EditTimeDelta->SetInteger(a.iRepTime / kSecondsPerDay);
        ComboTimeUnit->setCurrentIndex(kTimeDays);
    } else if (a.iRepTime % kSecondsPerHour != 0) {
        EditTimeDelta->SetInteger(a.iRepTime / kSecondsPerMinute);
        ComboTimeUnit->setCurrentIndex(kTimeMinutes);
    } else {
        EditTimeDelta->SetInteger(a.iRepTime / kSecondsPerHour);
        ComboTimeUnit->setCurrentIndex(kTimeHours);
    }
    EditDelta->SetFloat(ValFromBaseUnit(a.iUnitID, a.iRepValue));
    SetReleaseRadio();
}

void TSetSensorThrDlgForm::ShowLimitsPage(const QString &aModeText) {
    LabelModeHigh->setText(aModeText + TextGreater());
    LabelModeLow->setText(aModeText + TextLess());
    {
        const QSignalBlocker bh(CheckBoxHigh), bl(CheckBoxLow);
        CheckBoxHigh->setChecked(bIsHighDefined);
        CheckBoxLow->setChecked(bIsLowDefined);
    }
    LimitToggled();
    const QString unit = LimitUnitText();
    for (QLabel *l : {LabelUnitHigh, LabelUnitLow, LabelDeltaUnit})
        l->setText(unit);
    SetPage(kPageLimits);
}

void TSetSensorThrDlgForm::Prepare() {
    TranslateForm(this);
    if (!pSensor && pTarget)
        pSensor = pTarget->Sen(iSenIndex);
    if (!pSensor)
        return;
    const QString name = pSensor->IsAI() ? SensorDisplayName(pSensor->iSensorID, pSensor->READ.ALIAS.sAlias)
                                         : SensorIDToName(pSensor->iSensorID);
    setWindowTitle(LangText("Alarmfunktion", "Alarm function") + QLatin1Char(' ') + name);
    SetDefaults();
    SetPage(kPageReference);
    RadioRepReset->setChecked(true);
    GetFromKDL(iSenIndex);
    if (StartsOnLimits(pSensor->iSensorID)) {
        ShowLimitsPage(SensorIDToName(pSensor->iSensorID));
        BtnPrev->setEnabled(false);
        return;
    }
    RadioButtonLvl->setEnabled(true);
    RadioButtonLvl->setChecked(true);
    const bool toc = pTarget && pTarget->IsTOCDefined();
    const bool rok = toc && pTarget->IsROKDefined();
    RadioButtonROK->setEnabled(toc);
    RadioButtonNN->setEnabled(rok);
    RadioButtonGOK->setEnabled(rok && pTarget->IsGOKDefined());
    BtnNext->setEnabled(true);
    BtnPrev->setEnabled(false);
}

void TSetSensorThrDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    Notebook->currentWidget()->setFocus();
}

void TSetSensorThrDlgForm::LimitToggled() {
    bIsHighDefined = CheckBoxHigh->isChecked();
    bIsLowDefined = CheckBoxLow->isChecked();
    if (Page() == kPageLimits || Page() == kPageReference)
        BtnNext->setEnabled(bIsHighDefined || bIsLowDefined);
    GroupHigh->setEnabled(bIsHighDefined);
    GroupLow->setEnabled(bIsLowDefined);
    ColourLabels({LabelHighGroup, LabelModeHigh, LabelUnitHigh}, bIsHighDefined);
    ColourLabels({LabelLowGroup, LabelModeLow, LabelUnitLow}, bIsLowDefined);
}

void TSetSensorThrDlgForm::RepModeToggled() {
    const bool time = RadioRepTime->isChecked();
    const bool value = RadioRepValue->isChecked();
    EditTimeDelta->setEnabled(time);
    ComboTimeUnit->setEnabled(time);
    EditDelta->setEnabled(value);
    LabelDelta->setEnabled(value);
}

void TSetSensorThrDlgForm::Next() {
    if (!pSensor)
        return;
    switch (Page()) {
    case kPageReference:
        iThrModeID = RadioButtonROK->isChecked()   ? 2
                     : RadioButtonGOK->isChecked() ? 3
                     : RadioButtonNN->isChecked()  ? 4
                                                   : 0;
        ShowLimitsPage(ModeIDToLongText(iThrModeID, pSensor->iSensorID));
        BtnPrev->setEnabled(true);
        break;
    case kPageLimits: {
        const QString refusal =
            LimitRefusal(pSensor->iSensorID, bIsLowDefined, FieldValue(EditLow), bIsHighDefined, FieldValue(EditHigh));
        if (!refusal.isEmpty()) {
            Ask(refusal, mtError, {mbOK});
            return;
        }
        const QString mode = pSensor->iSensorID == kSenTemperature ? SensorIDToName(pSensor->iSensorID)
                                                                   : ModeIDToLongText(iThrModeID, pSensor->iSensorID);
        LabelThrHighMode->setText(mode + TextGreater());
        LabelThrLowMode->setText(mode + TextLess());
        QString unit = UnitIDToSymbol(iThrUnitID);
        if (pSensor->IsAI())
            unit = pSensor->IsAliasUnit() ? pSensor->READ.ALIAS.sAliasUnit : UnitIDToSymbol(pSensor->iSensorUnitID);
        const auto limit = [&](bool defined, const TKVEdit *e) {
            return defined ? QString::number(FieldValue(e), 'f', std::clamp(iComma, 0, 9)) + QLatin1Char(' ') + unit
                           : TextNotDefined();
        };
        LabelThrHigh->setText(limit(bIsHighDefined, EditHigh));
        LabelThrLow->setText(limit(bIsLowDefined, EditLow));
        SetReleaseRadio();
        SetPage(kPageRelease);
        BtnPrev->setEnabled(true);
        break;
    }
    case kPageRelease:
        LabelThrRepeatMode->setText(
            RadioRepReset->isChecked() ? LangText("Freigabe durch manuelle Aktivierung", "Release by manual activation")
            : RadioRepTime->isChecked()
                ? LangText("Nächste mögliche Alarmmeldung", "Next possible alarm message")
                : LangText("Automatische Freigabe nach Grenzwert-", "Automatic release after falling below the limit"));
        SetPage(kPageSummary);
        BtnNext->setEnabled(false);
        break;
    default: break;
    }
}

void TSetSensorThrDlgForm::Back() {
    switch (Page()) {
    case kPageLimits:
        SetPage(kPageReference);
        BtnNext->setEnabled(true);
        break;
    case kPageRelease:
        SetPage(kPageLimits);
        BtnNext->setEnabled(true);
        BtnPrev->setEnabled(!(pSensor && StartsOnLimits(pSensor->iSensorID)));
        break;
    case kPageSummary:
        SetPage(kPageRelease);
        BtnNext->setEnabled(true);
        break;
    default: break;
    }
}

int32_t TSetSensorThrDlgForm::CalcDeltaTime() const {
    const int64_t n = EditTimeDelta->ValueInteger();
    const int64_t f = ComboTimeUnit->currentIndex() == kTimeDays    ? kSecondsPerDay
                      : ComboTimeUnit->currentIndex() == kTimeHours ? kSecondsPerHour
                                                                    : kSecondsPerMinute;
    return int32_t(
        std::clamp<int64_t>(n * f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TSetSensorThrDlgForm::SaveToKDL(int aChn) {
    TSensor *s = pTarget ? pTarget->Sen(aChn) : pSensor;
    if (!s)
        return;
    pSensor = s;
    TSensorAlarmSet &w = s->WRITE.ALARM;
    w.iOptions = 0;
    w.bIsLowDefined = bIsLowDefined;
    w.iLow = bIsLowDefined ? RoundToStored(ToBase(FieldValue(EditLow))) : 0;
    if (bIsLowDefined)
        w.iOptions = 1;
    w.bIsHighDefined = bIsHighDefined;
    w.iHigh = bIsHighDefined ? RoundToStored(ToBase(FieldValue(EditHigh))) : 0;
    if (bIsHighDefined)
        w.iOptions |= 2;
    w.iModeID = iThrModeID;
    w.bIsLowEnabled = w.bIsHighEnabled = CheckBoxActivate->isChecked();
    if (RadioRepTime->isChecked()) {
        w.iRepMode = 1;
        w.iRepTime = CalcDeltaTime();
        w.iRepValue = 0;
    } else if (RadioRepValue->isChecked()) {
        w.iRepMode = 2;
        w.iRepTime = 0;
        w.iRepValue = RoundToStored(ToBase(FieldValue(EditDelta)));
    } else {
        w.iRepMode = 0;
        w.iRepTime = 0;
        w.iRepValue = 0;
    }
}

void TSetSensorThrDlgForm::SaveToRegistry() {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (reg.OpenKey(QString::fromLatin1(kProbeKey), true))
        reg.WriteBool(QStringLiteral("AlarmActivateAfterProg"), CheckBoxActivate->isChecked());
}

void TSetSensorThrDlgForm::Programme() {
    SaveToKDL(iSenIndex);
    // A setting that cannot be stored does not stop the programming.
    try {
        SaveToRegistry();
    } catch (const std::exception &) {}
    bActivate = CheckBoxActivate->isChecked();
    done(mrOk);
}

void TSetSensorThrDlgForm::reject() {
    if (Ask(TextCancelQuestion(), mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes)
        TKVDialogForm::reject();
}

} // namespace Probe
