#include "programs/pellam/SetSensorThrDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Pellam {

namespace {
constexpr int kPageRef = 0, kPageLimits = 1, kPageRelease = 2, kPageSummary = 3;
constexpr int32_t kSenTemp = 48, kSenLevel = 32;
constexpr int kFactor[] = {60, 3600, 86400};

QDoubleSpinBox *FloatEdit(QWidget *parent, const QString &name) {
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(name);
    e->setDecimals(4);
    e->setRange(-1e12, 1e12);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

QLabel *Named(QWidget *parent, const QString &name, const QString &text = QString()) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QGroupBox *LimitGroup(QWidget *parent, const QString &name, const QString &head, QLabel *&mode, QDoubleSpinBox *&edit,
                      QLabel *&unit, const QString &editName, const QString &unitName, const QString &modeName) {
    auto *g = new QGroupBox(parent);
    g->setObjectName(name);
    auto *grid = new QGridLayout(g);
    grid->addWidget(Named(g, name + QStringLiteral("Head"), head), 0, 0, 1, 3);
    mode = Named(g, modeName);
    edit = FloatEdit(g, editName);
    unit = Named(g, unitName);
    grid->addWidget(mode, 1, 0);
    grid->addWidget(edit, 1, 1);
    grid->addWidget(unit, 1, 2);
    grid->setColumnStretch(0, 1);
    return g;
}
} // namespace

TSetSensorThrDlgForm::TSetSensorThrDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("SetSensorThrDlg"));
    setFixedSize(540, 400);
    auto *outer = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);

    auto *p0 = new QGroupBox(LangText("Pegel Bezugsgröße", "Level reference"), Notebook);
    p0->setObjectName(QStringLiteral("PageRef"));
    auto *l0 = new QVBoxLayout(p0);
    RadioButtonLvl = new QRadioButton(LangText("Pegel über Sensor", "Level over sensor"), p0);
    RadioButtonROK = new QRadioButton(LangText("Abstich bzgl. ROK", "Datum relative to ROK"), p0);
    RadioButtonGOK = new QRadioButton(LangText("Abstich bzgl. GOK", "Datum relative to GOK"), p0);
    RadioButtonNN = new QRadioButton(LangText("Pegel über NormalNull", "Level above mean sea level"), p0);
    RadioButtonLvl->setObjectName(QStringLiteral("RadioButtonLvl"));
    RadioButtonROK->setObjectName(QStringLiteral("RadioButtonROK"));
    RadioButtonGOK->setObjectName(QStringLiteral("RadioButtonGOK"));
    RadioButtonNN->setObjectName(QStringLiteral("RadioButtonNN"));
    for (QRadioButton *r : {RadioButtonLvl, RadioButtonROK, RadioButtonGOK, RadioButtonNN})
        l0->addWidget(r);
    l0->addStretch();
    Notebook->addWidget(p0);

    auto *p1 = new QGroupBox(LangText("Grenzwerte", "Limit values"), Notebook);
    p1->setObjectName(QStringLiteral("PageLimits"));
    auto *l1 = new QVBoxLayout(p1);
    CheckBoxHigh = new QCheckBox(LangText("&Oberer Grenzwert", "&Upper limit value"), p1);
    CheckBoxHigh->setObjectName(QStringLiteral("CheckBoxHigh"));
    GroupHigh =
        LimitGroup(p1, QStringLiteral("GroupHigh"), LangText("Alarm wird ausgelöst, wenn", "Alarm is triggered if"),
                   LabelModeHigh, EditHigh, LabelUnitHigh, QStringLiteral("EditHigh"), QStringLiteral("LabelUnitHigh"),
                   QStringLiteral("LabelModeHigh"));
    CheckBoxLow = new QCheckBox(LangText("&Unterer Grenzwert", "&Lower limit value"), p1);
    CheckBoxLow->setObjectName(QStringLiteral("CheckBoxLow"));
    GroupLow =
        LimitGroup(p1, QStringLiteral("GroupLow"), LangText("Alarm wird ausgelöst, wenn", "Alarm is triggered if"),
                   LabelModeLow, EditLow, LabelUnitLow, QStringLiteral("EditLow"), QStringLiteral("LabelUnitLow"),
                   QStringLiteral("LabelModeLow"));
    l1->addWidget(CheckBoxHigh);
    l1->addWidget(GroupHigh);
    l1->addWidget(CheckBoxLow);
    l1->addWidget(GroupLow);
    l1->addStretch();
    Notebook->addWidget(p1);
    connect(CheckBoxHigh, &QCheckBox::toggled, this, [this] { LimitToggled(); });
    connect(CheckBoxLow, &QCheckBox::toggled, this, [this] { LimitToggled(); });

    auto *p2 = new QGroupBox(LangText("Freigabe", "Release"), Notebook);
    p2->setObjectName(QStringLiteral("PageRelease"));
    auto *l2 = new QGridLayout(p2);
    RadioRepReset =
        new QRadioButton(LangText("&Jeden Alarm manuell wieder aktivieren", "&Re-enable every alarm manually"), p2);
    RadioRepReset->setObjectName(QStringLiteral("RadioRepReset"));
    RadioRepTime = new QRadioButton(
        LangText("&Automatische Freigabe nach Wartezeit", "&Automatic release after waiting time"), p2);
    RadioRepTime->setObjectName(QStringLiteral("RadioRepTime"));
    RadioRepValue = new QRadioButton(
        LangText("A&utomatische Freigabe nach Messwertänderung", "Automatic release after &change in measured value"),
        p2);
    RadioRepValue->setObjectName(QStringLiteral("RadioRepValue"));
    EditTimeDelta = new QSpinBox(p2);
    EditTimeDelta->setObjectName(QStringLiteral("EditTimeDelta"));
    EditTimeDelta->setRange(0, 99999);
    ComboTimeUnit = new QComboBox(p2);
    ComboTimeUnit->setObjectName(QStringLiteral("ComboTimeUnit"));
    ComboTimeUnit->addItems({LangText("Minuten", "Minutes"), LangText("Stunden", "Hours"), LangText("Tage", "Days")});
    EditDelta = FloatEdit(p2, QStringLiteral("EditDelta"));
    LabelDeltaUnit = Named(p2, QStringLiteral("LabelDeltaUnit"));
    l2->addWidget(RadioRepReset, 0, 0, 1, 4);
    l2->addWidget(RadioRepTime, 1, 0, 1, 4);
    auto *waitLabel = new QLabel(LangText("Wartez&eit", "&Waiting time"), p2);
    waitLabel->setBuddy(EditTimeDelta);
    l2->addWidget(waitLabel, 2, 1);
    l2->addWidget(EditTimeDelta, 2, 2);
    l2->addWidget(ComboTimeUnit, 2, 3);
    l2->addWidget(RadioRepValue, 3, 0, 1, 4);
    auto *hystLabel = new QLabel(LangText("&Hysterese (Abstand vom GW)", "&Hysteresis (distance from limit)"), p2);
    hystLabel->setBuddy(EditDelta);
    l2->addWidget(hystLabel, 4, 1);
    l2->addWidget(EditDelta, 4, 2);
    l2->addWidget(LabelDeltaUnit, 4, 3);
    l2->setColumnMinimumWidth(0, 20);
    l2->setRowStretch(5, 1);
    Notebook->addWidget(p2);
    for (QRadioButton *r : {RadioRepReset, RadioRepTime, RadioRepValue})
        connect(r, &QRadioButton::toggled, this, [this] { RepToggled(); });

    auto *p3 = new QGroupBox(LangText("Zusammenfassung", "Summary"), Notebook);
    p3->setObjectName(QStringLiteral("PageSummary"));
    auto *l3 = new QGridLayout(p3);
    l3->addWidget(new QLabel(LangText("Bitte bestätigen", "Please confirm"), p3), 0, 0, 1, 3);
    LabelThrHighMode = Named(p3, QStringLiteral("LabelThrHighMode"));
    LabelThrHigh = Named(p3, QStringLiteral("LabelThrHigh"));
    LabelThrLowMode = Named(p3, QStringLiteral("LabelThrLowMode"));
    LabelThrLow = Named(p3, QStringLiteral("LabelThrLow"));
    LabelThrRepeatMode = Named(p3, QStringLiteral("LabelThrRepeatMode"));
    l3->addWidget(new QLabel(LangText("Oberer Grenzwert:", "Upper limit value:"), p3), 1, 0);
    l3->addWidget(LabelThrHighMode, 1, 1);
    l3->addWidget(LabelThrHigh, 1, 2);
    l3->addWidget(new QLabel(LangText("Unterer Grenzwert:", "Lower limit value:"), p3), 2, 0);
    l3->addWidget(LabelThrLowMode, 2, 1);
    l3->addWidget(LabelThrLow, 2, 2);
    l3->addWidget(LabelThrRepeatMode, 3, 0, 1, 3);
    CheckBoxActivate =
        new QCheckBox(LangText("&Grenzwertüberwachung aktivieren", "&Enable limit value monitoring"), p3);
    CheckBoxActivate->setObjectName(QStringLiteral("CheckBoxActivate"));
    l3->addWidget(CheckBoxActivate, 4, 0, 1, 3);
    BtnOK = new QPushButton(LangText("&Programmieren", "&Program"), p3);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    l3->addWidget(BtnOK, 5, 2, Qt::AlignRight);
    l3->setRowStretch(6, 1);
    Notebook->addWidget(p3);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });

    const TWizardButtons buttons =
        AddWizardButtons(this, outer, LangText("&Zurück", "&Back"), LangText("&Weiter", "&Next"));
    BtnCancel = buttons.Cancel;
    BtnPrev = buttons.Prev;
    BtnNext = buttons.Next;
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
}

int TSetSensorThrDlgForm::Execute() {
    FormShow();
    return ShowModal();
}

void TSetSensorThrDlgForm::SetUnitLabels() {
    const QString sym = UnitIDToSymbol(iAlarmUnitID);
    LabelUnitHigh->setText(sym);
    LabelUnitLow->setText(sym);
    LabelDeltaUnit->setText(sym);
}

void TSetSensorThrDlgForm::LimitToggled() {
    bIsHighDefined = CheckBoxHigh->isChecked();
    bIsLowDefined = CheckBoxLow->isChecked();
    GroupHigh->setEnabled(bIsHighDefined);
    GroupLow->setEnabled(bIsLowDefined);
    if (Notebook->currentIndex() == kPageLimits)
        BtnNext->setEnabled(bIsHighDefined || bIsLowDefined);
}

void TSetSensorThrDlgForm::RepToggled() {
    EditTimeDelta->setEnabled(RadioRepTime->isChecked());
    ComboTimeUnit->setEnabled(RadioRepTime->isChecked());
    EditDelta->setEnabled(RadioRepValue->isChecked());
}

void TSetSensorThrDlgForm::FormShow() {
    setWindowTitle(LangText("Alarmfunktion", "Alarm function") + QLatin1Char(' ') + SensorIDToName(iSenID));
    bIsLowDefined = bIsHighDefined = false;
    EditHigh->setValue(0);
    EditLow->setValue(0);
    EditTimeDelta->setValue(0);
    ComboTimeUnit->setCurrentIndex(0);
    EditDelta->setValue(0);
    CheckBoxActivate->setChecked(true);
    Notebook->setCurrentIndex(kPageRef);
    BtnPrev->setEnabled(false);
    RadioRepReset->setChecked(true);
    GetFromKDL();
    const QSignalBlocker bh(CheckBoxHigh), bl(CheckBoxLow);
    CheckBoxHigh->setChecked(bIsHighDefined);
    CheckBoxLow->setChecked(bIsLowDefined);
    GroupHigh->setEnabled(bIsHighDefined);
    GroupLow->setEnabled(bIsLowDefined);
    RepToggled();
    if (iSenID == kSenTemp) {
        Notebook->setCurrentIndex(kPageLimits);
        LabelModeHigh->setText(SensorIDToName(kSenTemp) + LangText(" größer als", " greater than"));
        LabelModeLow->setText(SensorIDToName(kSenTemp) + LangText(" kleiner als", " less than"));
        BtnNext->setEnabled(bIsHighDefined || bIsLowDefined);
        SetUnitLabels();
    } else {
        RadioButtonLvl->setEnabled(true);
        RadioButtonLvl->setChecked(true);
        const bool toc = Target->IsTOCDefined();
        RadioButtonROK->setEnabled(toc);
        RadioButtonNN->setEnabled(toc && Target->IsROKDefined());
        RadioButtonGOK->setEnabled(toc && Target->IsROKDefined() && Target->IsGOKDefined());
        BtnNext->setEnabled(true);
    }
}

void TSetSensorThrDlgForm::GetFromKDL() {
    const TSensor *s = Target->Sen(iSenIndex);
    if (!s)
        return;
    const TSensorAlarmSet &a = s->READ.ALARM;
    iAlarmUnitID = s->READ.OUTPUT.iUnitID;
    iAlarmModeID = a.iModeID;
    iRepMode = a.iRepMode;
    bIsLowDefined = a.bIsLowDefined;
    EditLow->setValue(bIsLowDefined ? ValFromBaseUnit(iAlarmUnitID, a.iLow) : 0.0);
    bIsHighDefined = a.bIsHighDefined;
    EditHigh->setValue(bIsHighDefined ? ValFromBaseUnit(iAlarmUnitID, a.iHigh) : 0.0);
    if (a.iRepTime % 86400 == 0) {
        EditTimeDelta->setValue(a.iRepTime / 86400);
        ComboTimeUnit->setCurrentIndex(2);
    } else if (a.iRepTime % 3600 != 0) {
        EditTimeDelta->setValue(a.iRepTime / 60);
        ComboTimeUnit->setCurrentIndex(0);
    } else {
        EditTimeDelta->setValue(a.iRepTime / 3600);
        ComboTimeUnit->setCurrentIndex(1);
    }
    EditDelta->setValue(ValFromBaseUnit(iAlarmUnitID, a.iRepValue));
    (iRepMode == 0 ? RadioRepReset : iRepMode == 1 ? RadioRepTime : RadioRepValue)->setChecked(true);
}

void TSetSensorThrDlgForm::BtnNextClick() {
    const auto modeText = [this] {
        return iSenID == kSenTemp ? SensorIDToName(kSenTemp) : ModeIDToLongText(iAlarmModeID, iSenID);
    };
    switch (Notebook->currentIndex()) {
    case kPageRef:
        Notebook->setCurrentIndex(kPageLimits);
        iAlarmModeID = RadioButtonROK->isChecked()   ? 2
                       : RadioButtonGOK->isChecked() ? 3
                       : RadioButtonNN->isChecked()  ? 4
                                                     : 0;
        LabelModeHigh->setText(ModeIDToLongText(iAlarmModeID, iSenID) + LangText(" größer als", " greater than"));
        LabelModeLow->setText(ModeIDToLongText(iAlarmModeID, iSenID) + LangText(" kleiner als", " less than"));
        BtnNext->setEnabled(bIsHighDefined || bIsLowDefined);
        BtnPrev->setEnabled(true);
        SetUnitLabels();
        break;
    case kPageLimits: {
        const double low = EditLow->value(), high = EditHigh->value();
        if (bIsLowDefined && bIsHighDefined && low >= high) {
            Say(OnMessage,
                LangText(" Oberer Grenzwert muß größer als der untere Grenzwert sein",
                         " Upper limit must be greater than the lower limit"),
                mtError, {mbOK});
            return;
        }
        if (iSenID == kSenLevel && ((bIsLowDefined && low < 0) || (bIsHighDefined && high < 0))) {
            Say(OnMessage,
                LangText(" Bei Pegelmessung sind keine negativen Grenzwerte möglich",
                         " Negative limits are not possible for level measurement"),
                mtError, {mbOK});
            return;
        }
        if ((bIsLowDefined && !BaseValueToField(ValToBaseUnit(iAlarmUnitID, low))) ||
            (bIsHighDefined && !BaseValueToField(ValToBaseUnit(iAlarmUnitID, high)))) {
            Say(OnMessage, HeightOutOfRangeText(), mtError, {mbOK});
            return;
        }
        Notebook->setCurrentIndex(kPageRelease);
        BtnPrev->setEnabled(true);
        LabelThrHighMode->setText(modeText());
        LabelThrLowMode->setText(modeText());
        const QString sym = QLatin1Char(' ') + UnitIDToSymbol(iAlarmUnitID);
        const QString none = LangText("nicht definiert", "not defined");
        LabelThrHigh->setText(bIsHighDefined ? QLocale().toString(high, 'f', std::clamp(iComma, 0, 10)) + sym : none);
        LabelThrLow->setText(bIsLowDefined ? QLocale().toString(low, 'f', std::clamp(iComma, 0, 10)) + sym : none);
        (iRepMode == 0 ? RadioRepReset : iRepMode == 1 ? RadioRepTime : RadioRepValue)->setChecked(true);
        break;
    }
    case kPageRelease:
        if (RadioRepValue->isChecked() && !BaseValueToField(ValToBaseUnit(iAlarmUnitID, EditDelta->value()))) {
            Say(OnMessage, HeightOutOfRangeText(), mtError, {mbOK});
            return;
        }
        Notebook->setCurrentIndex(kPageSummary);
        BtnNext->setEnabled(false);
        LabelThrRepeatMode->setText(
            RadioRepReset->isChecked() ? LangText("Freigabe durch manuelle Aktivierung", "Release by manual activation")
            : RadioRepTime->isChecked()
                ? LangText("Automatische Freigabe nach Wartezeit", "Automatic release after waiting period")
                : LangText("Automatische Freigabe nach Grenzwert-", "Automatic release after falling below the limit"));
        break;
    default: break;
    }
}

void TSetSensorThrDlgForm::BtnPrevClick() {
    switch (Notebook->currentIndex()) {
    case kPageLimits:
        if (iSenID == kSenTemp)
            return;
        Notebook->setCurrentIndex(kPageRef);
        BtnPrev->setEnabled(false);
        BtnNext->setEnabled(true);
        break;
    case kPageRelease:
        Notebook->setCurrentIndex(kPageLimits);
        BtnPrev->setEnabled(iSenID != kSenTemp);
        BtnNext->setEnabled(true);
        break;
    case kPageSummary:
        Notebook->setCurrentIndex(kPageRelease);
        BtnNext->setEnabled(true);
        break;
    default: BtnPrev->setEnabled(false); break;
    }
}

bool TSetSensorThrDlgForm::SaveToKDL() {
    TSensor *s = Target->Sen(iSenIndex);
    if (!s)
        return false;
    const auto low = BaseValueToField(ValToBaseUnit(iAlarmUnitID, EditLow->value()));
    const auto high = BaseValueToField(ValToBaseUnit(iAlarmUnitID, EditHigh->value()));
    const auto hyst = BaseValueToField(ValToBaseUnit(iAlarmUnitID, EditDelta->value()));
    if ((bIsLowDefined && !low) || (bIsHighDefined && !high) || (RadioRepValue->isChecked() && !hyst)) {
        Say(OnMessage, HeightOutOfRangeText(), mtError, {mbOK});
        return false;
    }
    TSensorAlarmSet &a = s->WRITE.ALARM;
    a.iOptions = 0;
    a.bIsLowDefined = bIsLowDefined;
    a.iLow = bIsLowDefined ? *low : 0;
    if (bIsLowDefined)
        a.iOptions |= 0x01;
    a.bIsHighDefined = bIsHighDefined;
    a.iHigh = bIsHighDefined ? *high : 0;
    if (bIsHighDefined)
        a.iOptions |= 0x02;
    a.iModeID = uint8_t(iAlarmModeID);
    a.iUnitID = uint8_t(iAlarmUnitID);
    a.bIsLowEnabled = a.bIsHighEnabled = CheckBoxActivate->isChecked();
    if (RadioRepReset->isChecked()) {
        a.iRepMode = 0;
        a.iRepTime = 0;
        a.iRepValue = 0;
    } else if (RadioRepTime->isChecked()) {
        a.iRepMode = 1;
        a.iRepTime = EditTimeDelta->value() * kFactor[std::clamp(ComboTimeUnit->currentIndex(), 0, 2)];
        a.iRepValue = 0;
    } else {
        a.iRepMode = 2;
        a.iRepTime = 0;
        a.iRepValue = *hyst;
    }
    return true;
}

void TSetSensorThrDlgForm::BtnOKClick() {
    if (!SaveToKDL())
        return;
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kPellamKey), true))
            reg.WriteBool(QStringLiteral("AlarmActivateAfterProg"), CheckBoxActivate->isChecked());
    } catch (const kvplatform::ERegistryException &) {}
    bActivate = CheckBoxActivate->isChecked();
    done(mrOk);
}

void TSetSensorThrDlgForm::reject() {
    if (Say(OnMessage,
            LangText("Programmierung der Alarmfunktion abbrechen ?", "Cancel programming of the alarm function?"),
            mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes)
        done(mrCancel);
}

} // namespace Pellam
