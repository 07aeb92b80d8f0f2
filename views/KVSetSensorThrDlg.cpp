/*
 * Leads through four pages to set the alarm limits of one sensor: reference, limits, release and
 * summary. Prepare must run before each showing; it finds the sensor, loads its READ.ALARM into
 * the entries and chooses the first page. Next checks the current page, fills in the following one
 * and moves on, while Back only changes pages and buttons. Programme converts the entries to base
 * units, puts them into WRITE.ALARM and closes with mrOk. The flags for defined limits, the mode
 * and the unit are members shared by these steps; Policy decides layout, texts and the handling of
 * values that do not fit.
 */
#include "views/KVSetSensorThrDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "views/KVWizardPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace kvplatform;

namespace {

// Indexes into Notebook: they hold only while the constructor creates the pages in this order.
constexpr int kPageReference = 0, kPageLimits = 1, kPageRelease = 2, kPageSummary = 3;
constexpr int32_t kSecondsPerMinute = 60, kSecondsPerHour = 3600, kSecondsPerDay = 86400;
constexpr int kTimeMinutes = 0, kTimeHours = 1, kTimeDays = 2;
constexpr int kMaxShownDecimals = 9;
constexpr int kReleaseIndent = 24; // the release entries stand under their choice's text
constexpr int kEditWidth = 100;
const QColor kGreyLabel(0x80, 0x80, 0x80);

QRadioButton *Radio(QWidget *parent, const char *name) {
    auto *r = new QRadioButton(parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QLabel *Label(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

TKVEdit *NumberEdit(QWidget *parent, const char *name, TEditTypes aType = etFloat) {
    auto *e = new TKVEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetEditType(aType);
    e->SetEditAlign(etAlignRight);
    e->setFixedWidth(kEditWidth);
    return e;
}

void ColourLabels(std::initializer_list<QLabel *> labels, bool enabled) {
    for (QLabel *l : labels) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, enabled ? QColor(Qt::black) : kGreyLabel);
        l->setPalette(p);
    }
}

void SetText(QWidget *w, const TKVDlgText &t) {
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(t.Text());
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(t.Text());
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(t.Text());
}

} // namespace

// Builds the widgets of all four pages without text, then lets ApplyTexts fill them, and connects
// the signals last so that the setup does not run the handlers. Policy.GroupBoxPages chooses
// between two looks that fill the same members.
TKVSetSensorThrDlgForm::TKVSetSensorThrDlgForm(const TKVSetSensorThrPolicy &aPolicy, QWidget *owner)
    : TKVDialogForm(owner), Policy(aPolicy) {
    setObjectName(Policy.ObjectName);
    const bool grouped = Policy.GroupBoxPages;
    auto *outer = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);

    // A page: a titled group box or a page with a bold title line.
    const auto page = [&](const char *aName, QLayout *aBody) -> QWidget * {
        if (grouped) {
            auto *g = new QGroupBox(Notebook);
            g->setObjectName(QString::fromLatin1(aName));
            g->setLayout(aBody);
            Notebook->addWidget(g);
            fPageTitles << g;
            return g;
        }
        QVBoxLayout *b = nullptr;
        QWidget *p = AddWizardPage(Notebook, aName, "", b);
        fPageTitles << p->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        b->addLayout(aBody);
        return p;
    };

    auto *l0 = new QVBoxLayout;
    QWidget *p0 = page("PageReference", l0);
    RadioButtonLvl = Radio(p0, "RadioButtonLvl");
    RadioButtonROK = Radio(p0, "RadioButtonROK");
    RadioButtonGOK = Radio(p0, "RadioButtonGOK");
    RadioButtonNN = Radio(p0, "RadioButtonNN");
    for (QRadioButton *r : {RadioButtonLvl, RadioButtonROK, RadioButtonGOK, RadioButtonNN})
        l0->addWidget(r);
    l0->addStretch();

    auto *l1 = new QVBoxLayout;
    QWidget *p1 = page("PageLimits", l1);
    // Makes one limit's check box and group and hands the widgets back through the references, so
    // the upper and lower limit are laid out alike. The check box stands outside its group because
    // LimitToggled disables the group and the box must stay usable.
    const auto limitGroup = [&](const char *checkName, const char *groupName, const char *headName,
                                const char *modeName, const char *editName, const char *unitName, QCheckBox *&box,
                                QGroupBox *&group, QLabel *&headLabel, QLabel *&mode, TKVEdit *&edit, QLabel *&unit) {
        box = new QCheckBox(p1);
        box->setObjectName(QString::fromLatin1(checkName));
        group = new QGroupBox(p1);
        group->setObjectName(QString::fromLatin1(groupName));
        auto *g = new QGridLayout(group);
        headLabel = Label(group, headName);
        mode = Label(group, modeName);
        edit = NumberEdit(group, editName);
        unit = Label(group, unitName);
        g->addWidget(headLabel, 0, 0, 1, 3);
        g->addWidget(mode, 1, 0);
        g->addWidget(edit, 1, 1);
        g->addWidget(unit, 1, 2);
        g->setColumnStretch(0, 1);
        l1->addWidget(box);
        l1->addWidget(group);
    };
    limitGroup("CheckBoxHigh", "GroupHigh", "LabelHighGroup", "LabelModeHigh", "EditHigh", "LabelUnitHigh",
               CheckBoxHigh, GroupHigh, LabelHighGroup, LabelModeHigh, EditHigh, LabelUnitHigh);
    limitGroup("CheckBoxLow", "GroupLow", "LabelLowGroup", "LabelModeLow", "EditLow", "LabelUnitLow", CheckBoxLow,
               GroupLow, LabelLowGroup, LabelModeLow, EditLow, LabelUnitLow);
    l1->addStretch();

    auto *l2 = new QGridLayout;
    QWidget *p2 = page("PageRelease", l2);
    RadioRepReset = Radio(p2, "RadioRepReset");
    RadioRepTime = Radio(p2, "RadioRepTime");
    RadioRepValue = Radio(p2, "RadioRepValue");
    EditTimeDelta = NumberEdit(p2, "EditTimeDelta", etInteger);
    ComboTimeUnit = new QComboBox(p2);
    ComboTimeUnit->setObjectName(QStringLiteral("ComboTimeUnit"));
    ComboTimeUnit->addItems({QString(), QString(), QString()});
    EditDelta = NumberEdit(p2, "EditDelta");
    LabelWaitingTime = Label(p2, "LabelWaitingTime");
    LabelWaitingTime->setBuddy(EditTimeDelta);
    LabelDelta = Label(p2, "LabelDelta");
    LabelDelta->setBuddy(EditDelta);
    LabelDeltaUnit = Label(p2, "LabelDeltaUnit");
    // Columns: indent, label, entry, unit. Without a waiting time label the
    // waiting time stands right at the indent, as the hysteresis' label does.
    const bool waitLabel = !Policy.Texts.WaitingTime.IsEmpty();
    l2->addWidget(RadioRepReset, 0, 0, 1, 5);
    l2->addWidget(RadioRepTime, 1, 0, 1, 5);
    if (waitLabel) {
        l2->addWidget(LabelWaitingTime, 2, 1);
        l2->addWidget(EditTimeDelta, 2, 2);
        l2->addWidget(ComboTimeUnit, 2, 3);
    } else {
        // The label is in no layout here and would otherwise appear in the page's top left corner.
        LabelWaitingTime->hide();
        auto *timeRow = new QHBoxLayout;
        timeRow->addWidget(EditTimeDelta);
        timeRow->addWidget(ComboTimeUnit);
        timeRow->addStretch();
        l2->addLayout(timeRow, 2, 1, 1, 4);
    }
    l2->addWidget(RadioRepValue, 3, 0, 1, 5);
    if (waitLabel) {
        l2->addWidget(LabelDelta, 4, 1);
        l2->addWidget(EditDelta, 4, 2);
        l2->addWidget(LabelDeltaUnit, 4, 3);
    } else {
        auto *deltaRow = new QHBoxLayout;
        deltaRow->addWidget(LabelDelta);
        deltaRow->addWidget(EditDelta);
        deltaRow->addWidget(LabelDeltaUnit);
        deltaRow->addStretch();
        l2->addLayout(deltaRow, 4, 1, 1, 4);
    }
    l2->setColumnMinimumWidth(0, kReleaseIndent);
    l2->setColumnStretch(4, 1);
    l2->setRowStretch(5, 1);

    auto *l3 = new QGridLayout;
    QWidget *p3 = page("PageSummary", l3);
    LabelConfirm = Label(p3, "LabelConfirm");
    LabelSummaryHigh = Label(p3, "LabelSummaryHigh");
    LabelSummaryLow = Label(p3, "LabelSummaryLow");
    LabelThrHighMode = Label(p3, "LabelThrHighMode");
    LabelThrHigh = Label(p3, "LabelThrHigh");
    LabelThrLowMode = Label(p3, "LabelThrLowMode");
    LabelThrLow = Label(p3, "LabelThrLow");
    LabelThrRepeatMode = Label(p3, "LabelThrRepeatMode");
    CheckBoxActivate = new QCheckBox(p3);
    CheckBoxActivate->setObjectName(QStringLiteral("CheckBoxActivate"));
    BtnOK = new QPushButton(p3);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    // Columns: the limit's name (where the programs name it), its quantity
    // and comparison, its value.
    const int named = Policy.Texts.SummaryUpper.IsEmpty() ? 0 : 1;
    // Used both as a flag and as a column shift: with 1 the quantity is in column 1, the value in
    // column 2 and wide rows span 3 columns; with 0 these are columns 0 and 1 and a span of 2.
    if (named) {
        l3->addWidget(LabelSummaryHigh, 1, 0);
        l3->addWidget(LabelSummaryLow, 2, 0);
    } else {
        LabelSummaryHigh->hide();
        LabelSummaryLow->hide();
    }
    l3->addWidget(LabelConfirm, 0, 0, 1, 2 + named);
    l3->addWidget(LabelThrHighMode, 1, named);
    l3->addWidget(LabelThrHigh, 1, named + 1);
    l3->addWidget(LabelThrLowMode, 2, named);
    l3->addWidget(LabelThrLow, 2, named + 1);
    l3->addWidget(LabelThrRepeatMode, 3, 0, 1, 2 + named);
    if (!grouped)
        l3->setRowMinimumHeight(4, 8);
    l3->addWidget(CheckBoxActivate, 5, 0, 1, 2 + named);
    if (grouped)
        l3->addWidget(BtnOK, 6, 1 + named, Qt::AlignRight);
    else
        l3->addWidget(BtnOK, 6, 0, 1, 2 + named, Qt::AlignLeft);
    l3->setRowStretch(7, 1);

    auto *row = new QHBoxLayout;
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnPrev = new QPushButton(this);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnNext = new QPushButton(this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    if (grouped) {
        // "Abbruch", back and next at the bottom right, next the default.
        row->addStretch();
        row->addWidget(BtnCancel);
        BtnNext->setDefault(true);
    } else {
        row->addWidget(BtnCancel);
        row->addStretch();
    }
    row->addWidget(BtnPrev);
    row->addWidget(BtnNext);
    outer->addLayout(row);
    if (Policy.FixedSize)
        setFixedSize(Policy.MinimumWidth, Policy.MinimumHeight);
    else
        setMinimumSize(Policy.MinimumWidth, Policy.MinimumHeight);
    ApplyTexts();

    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { Back(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { Programme(); });
    connect(CheckBoxHigh, &QCheckBox::toggled, this, [this] { LimitToggled(); });
    connect(CheckBoxLow, &QCheckBox::toggled, this, [this] { LimitToggled(); });
    for (QRadioButton *r : {RadioRepReset, RadioRepTime, RadioRepValue})
        connect(r, &QRadioButton::toggled, this, [this] { RepModeToggled(); });
}

// The texts in the language of the moment; each showing takes them anew, so
// the wizard follows a change of the language.
void TKVSetSensorThrDlgForm::ApplyTexts() {
    const TKVSetSensorThrTexts &t = Policy.Texts;
    // Prepare adds the sensor's name to this title and therefore calls ApplyTexts first.
    setWindowTitle(t.Caption.Text());
    const TKVDlgText *titles[] = {&t.PageReference, &t.PageLimits, &t.PageRelease, &t.PageSummary};
    for (int i = 0; i < fPageTitles.size(); ++i)
        SetText(fPageTitles[i], *titles[i]);
    const std::pair<QWidget *, const TKVDlgText *> texts[] = {
        {RadioButtonLvl, &t.Level},
        {RadioButtonROK, &t.ROK},
        {RadioButtonGOK, &t.GOK},
        {RadioButtonNN, &t.NN},
        {CheckBoxHigh, &t.UpperLimit},
        {CheckBoxLow, &t.LowerLimit},
        {LabelHighGroup, &t.UpperHead},
        {LabelLowGroup, &t.LowerHead},
        {RadioRepReset, &t.ReleaseManual},
        {RadioRepTime, &t.ReleaseTime},
        {RadioRepValue, &t.ReleaseValue},
        {LabelWaitingTime, &t.WaitingTime},
        {LabelDelta, &t.Hysteresis},
        {LabelConfirm, &t.Confirm},
        {LabelSummaryHigh, &t.SummaryUpper},
        {LabelSummaryLow, &t.SummaryLower},
        {CheckBoxActivate, &t.Activate},
        {BtnOK, &t.Programme},
        {BtnCancel, &t.Cancel},
        {BtnPrev, &t.Back},
        {BtnNext, &t.Next},
    };
    for (const auto &[w, text] : texts)
        SetText(w, *text);
    const TKVDlgText *units[] = {&t.Minutes, &t.Hours, &t.Days};
    for (int i = 0; i < 3; ++i)
        ComboTimeUnit->setItemText(i, units[i]->Text());
}

int TKVSetSensorThrDlgForm::Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

// Sensors listed here have no reference to choose: Prepare opens the wizard on the limits page,
// and Back does not go past it. Any other id, 0 included, begins on the reference page.
bool TKVSetSensorThrDlgForm::StartsOnLimits(uint8_t aSensorID) {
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

// Returns the text to show, or an empty string when the limits are acceptable. Limits that are not
// defined take no part. Equal limits are refused too: 5 and 5 fail, 5 and 5.1 pass. Only a level
// must not be negative, and the comparison of the limits is reported first, so a low of -2 with a
// high of -3 gives the message about the order.
QString TKVSetSensorThrDlgForm::LimitRefusal(uint8_t aSensorID, bool aLowDefined, double aLow, bool aHighDefined,
                                             double aHigh) {
    const TKVSetSensorThrTexts t;
    if (aLowDefined && aHighDefined && aLow >= aHigh)
        return t.UpperNotGreater.Text();
    if (aSensorID == kSenLevel && ((aLowDefined && aLow < 0) || (aHighDefined && aHigh < 0)))
        return t.NegativeLevel.Text();
    return QString();
}

int TKVSetSensorThrDlgForm::Page() const { return Notebook->currentIndex(); }

void TKVSetSensorThrDlgForm::SetPage(int aPage) {
    Notebook->setCurrentIndex(aPage);
    if (aPage == kPageReference)
        BtnPrev->setEnabled(false);
}

// iSenID overrides the sensor's own id when it is from 1 to 255. A value such as 0 or 300 falls
// back to the sensor, and without a sensor the result is 0.
uint8_t TKVSetSensorThrDlgForm::SensorID() const {
    if (iSenID > 0 && iSenID <= 0xFF)
        return uint8_t(iSenID);
    return pSensor ? pSensor->iSensorID : 0;
}

// Clears what the last use left before GetFromKDL reads the sensor. The activate box is not part
// of what is read, so it starts checked each time.
void TKVSetSensorThrDlgForm::SetDefaults() {
    bIsLowDefined = bIsHighDefined = false;
    EditLow->SetFloat(0);
    EditHigh->SetFloat(0);
    EditTimeDelta->SetInteger(0);
    ComboTimeUnit->setCurrentIndex(kTimeMinutes);
    EditDelta->SetFloat(0);
    CheckBoxActivate->setChecked(true);
}

QString TKVSetSensorThrDlgForm::LimitUnitText() const {
    if (pSensor && pSensor->IsAI() && pSensor->IsAliasUnit())
        return pSensor->READ.ALIAS.sAliasUnit;
    return UnitIDToSymbol(iThrUnitID);
}

// Needs pSensor; callers check it first. An analog input is scaled between its alias minimum and
// maximum, other sensors are converted from iThrUnitID.
double TKVSetSensorThrDlgForm::ToBase(double aValue) const {
    if (pSensor->IsAI())
        return pSensor->AnalogValToBaseVal(aValue, pSensor->READ.ALIAS.dAliasMin, pSensor->READ.ALIAS.dAliasMax);
    return pSensor->SensorValToBaseVal(iThrUnitID, aValue);
}

// The inverse of ToBase, so that limits read back show as they were entered
// (an analog input's limits are stored through its alias scaling).
double TKVSetSensorThrDlgForm::FromBase(double aValue) const {
    if (pSensor->IsAI())
        return pSensor->BaseValToAnalogVal(aValue, pSensor->READ.ALIAS.dAliasMin, pSensor->READ.ALIAS.dAliasMax);
    return pSensor->BaseValToUnitVal(iThrUnitID, aValue);
}

// A base-unit value as the probe stores it: rounded, within 32 bits. Beyond
// the field it is refused or kept at the field's end, as the policy says.
std::optional<int32_t> TKVSetSensorThrDlgForm::Stored(double aValue) const {
    // Halves go to the even neighbour in the default rounding mode: 12.5 is stored as 12 and 13.5
    // as 14.
    const double r = std::nearbyint(ToBase(aValue));
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    // Must come before the range check: a NaN compares false with both ends and would reach the
    // integer conversion, which is undefined for it.
    if (!std::isfinite(r))
        return Policy.RefuseUnstorable ? std::nullopt : std::optional<int32_t>(0);
    if (r < lo || r > hi) {
        if (Policy.RefuseUnstorable)
            return std::nullopt;
        return int32_t(std::clamp(r, lo, hi));
    }
    return int32_t(r);
}

// False, with the refusal shown, for a used entry the probe cannot store.
bool TKVSetSensorThrDlgForm::Storable(bool aUsed, double aValue) {
    // The test asks whether there is a result, not what it is, so a stored 0 passes. An unused
    // entry is accepted whatever it holds.
    if (!aUsed || Stored(aValue))
        return true;
    Ask(Policy.Texts.OutOfRange.Text(), mtError, {mbOK});
    return false;
}

QString TKVSetSensorThrDlgForm::SummaryNumber(double aValue) const {
    // Keeps the decimals from 0 to 9: with iComma 2 the value 12.5 gets two decimals, and a
    // negative iComma shows whole numbers. QString::number writes a point, QLocale the separator
    // of the default locale.
    const int decimals = std::clamp(iComma, 0, kMaxShownDecimals);
    return Policy.LocaleNumbers ? QLocale().toString(aValue, 'f', decimals) : QString::number(aValue, 'f', decimals);
}

void TKVSetSensorThrDlgForm::SetReleaseRadio() {
    (iRepMode == 0 ? RadioRepReset : iRepMode == 1 ? RadioRepTime : RadioRepValue)->setChecked(true);
    // Called by hand because setChecked emits nothing when the button is already checked, and the
    // entries would keep their old enabled state.
    RepModeToggled();
}

// With a target the sensor is fetched by channel, otherwise the one already set is used; without
// either nothing changes. The sensor's stored alarm set then replaces the wizard's flags, mode,
// unit and entries.
void TKVSetSensorThrDlgForm::GetFromKDL(int aChn) {
    TSensor *s = pTarget ? pTarget->Sen(aChn) : pSensor;
    if (!s)
        return;
    pSensor = s;
    const TSensorAlarmSet &a = s->READ.ALARM;
    // Set before the limits are read, since FromBase converts into this unit.
    iThrUnitID = Policy.UnitFromOutput ? s->READ.OUTPUT.iUnitID : a.iUnitID;
    iThrModeID = a.iModeID;
    iRepMode = a.iRepMode;
    bIsLowDefined = a.bIsLowDefined;
    bIsHighDefined = a.bIsHighDefined;
    EditLow->SetFloat(bIsLowDefined ? FromBase(a.iLow) : 0.0);
    EditHigh->SetFloat(bIsHighDefined ? FromBase(a.iHigh) : 0.0);
    GroupLow->setEnabled(bIsLowDefined);
    GroupHigh->setEnabled(bIsHighDefined);
    // Shows the largest unit that divides the time evenly. Days are tested first because whole
    // days are also whole hours: 172800 gives 2 days, 7200 gives 2 hours, 5400 gives 90 minutes. A
    // time of 0 reads as 0 days.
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
    EditDelta->SetFloat(ValFromBaseUnit(iThrUnitID, a.iRepValue));
    SetReleaseRadio();
}

// Used by Prepare for sensors without a reference and by Next after the reference page. The page
// is switched last, so LimitToggled still sees the page that was open before.
void TKVSetSensorThrDlgForm::ShowLimitsPage(const QString &aModeText) {
    LabelModeHigh->setText(aModeText + Policy.Texts.Greater.Text());
    LabelModeLow->setText(aModeText + Policy.Texts.Less.Text());
    {
        // The signals are held back because the first setChecked would run LimitToggled, which
        // copies both boxes into the flags: with both limits defined and both boxes still clear,
        // ticking the upper one would reset bIsLowDefined before the lower box is set.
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

// Order matters: texts first, then the defaults, then the values read from the sensor on top of
// them, and last the choice of the first page. Without a sensor it stops after the texts, and Next
// does nothing then.
void TKVSetSensorThrDlgForm::Prepare() {
    ApplyTexts();
    if (pTarget)
        pSensor = pTarget->Sen(iSenIndex);
    if (!pSensor)
        return;
    const uint8_t id = SensorID();
    const QString name = pSensor->IsAI() ? SensorDisplayName(id, pSensor->READ.ALIAS.sAlias) : SensorIDToName(id);
    setWindowTitle(Policy.Texts.Caption.Text() + QLatin1Char(' ') + name);
    SetDefaults();
    SetPage(kPageReference);
    RadioRepReset->setChecked(true);
    GetFromKDL(iSenIndex);
    if (StartsOnLimits(id)) {
        ShowLimitsPage(SensorIDToName(id));
        BtnPrev->setEnabled(false);
        return;
    }
    RadioButtonLvl->setEnabled(true);
    RadioButtonLvl->setChecked(true);
    // The references build on one another: ROK needs TOC, NN needs TOC and ROK, and GOK needs both
    // of these and its own value. Without a target just the level can be chosen.
    const bool toc = pTarget && pTarget->IsTOCDefined();
    const bool rok = toc && pTarget->IsROKDefined();
    RadioButtonROK->setEnabled(toc);
    RadioButtonNN->setEnabled(rok);
    RadioButtonGOK->setEnabled(rok && pTarget->IsGOKDefined());
    // An earlier use may have ended on the summary page, where Next is disabled.
    BtnNext->setEnabled(true);
    BtnPrev->setEnabled(false);
}

void TKVSetSensorThrDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    Notebook->currentWidget()->setFocus();
}

// Copies the boxes into the flags that Next and SaveToKDL go by, then adapts the page to them. An
// entry that is switched off keeps its number but is ignored.
void TKVSetSensorThrDlgForm::LimitToggled() {
    bIsHighDefined = CheckBoxHigh->isChecked();
    bIsLowDefined = CheckBoxLow->isChecked();
    // At least one limit is needed to go on. The reference page is included because ShowLimitsPage
    // calls this before it switches pages.
    if (Page() == kPageLimits || Page() == kPageReference)
        BtnNext->setEnabled(bIsHighDefined || bIsLowDefined);
    GroupHigh->setEnabled(bIsHighDefined);
    GroupLow->setEnabled(bIsLowDefined);
    if (!Policy.GroupBoxPages) {
        ColourLabels({LabelHighGroup, LabelModeHigh, LabelUnitHigh}, bIsHighDefined);
        ColourLabels({LabelLowGroup, LabelModeLow, LabelUnitLow}, bIsLowDefined);
    }
}

void TKVSetSensorThrDlgForm::RepModeToggled() {
    const bool time = RadioRepTime->isChecked();
    const bool value = RadioRepValue->isChecked();
    EditTimeDelta->setEnabled(time);
    ComboTimeUnit->setEnabled(time);
    EditDelta->setEnabled(value);
    LabelDelta->setEnabled(value);
}

// Each page is checked before it is left: a refused entry returns early, with a message shown, and
// the page stays. Programme, not Next, ends the wizard, so the summary page has no case here.
void TKVSetSensorThrDlgForm::Next() {
    if (!pSensor)
        return;
    const TKVSetSensorThrTexts &t = Policy.Texts;
    const uint8_t id = SensorID();
    switch (Page()) {
    case kPageReference:
        // Mode numbers: 0 for the level, 2 for ROK, 3 for GOK and 4 for NN. The choice replaces
        // the mode read from the sensor.
        iThrModeID = RadioButtonROK->isChecked()   ? 2
                     : RadioButtonGOK->isChecked() ? 3
                     : RadioButtonNN->isChecked()  ? 4
                                                   : 0;
        ShowLimitsPage(ModeIDToLongText(iThrModeID, id));
        BtnPrev->setEnabled(true);
        break;
    case kPageLimits: {
        const double low = EditLow->ValueFloat(), high = EditHigh->ValueFloat();
        const QString refusal = LimitRefusal(id, bIsLowDefined, low, bIsHighDefined, high);
        if (!refusal.isEmpty()) {
            Ask(refusal, mtError, {mbOK});
            return;
        }
        if (!Storable(bIsLowDefined, low) || !Storable(bIsHighDefined, high))
            return;
        const QString mode = id == kSenTemperature ? SensorIDToName(id) : ModeIDToLongText(iThrModeID, id);
        // Where the summary names each limit, its comparison goes without
        // saying.
        const bool named = !t.SummaryUpper.IsEmpty();
        LabelThrHighMode->setText(named ? mode : mode + t.Greater.Text());
        LabelThrLowMode->setText(named ? mode : mode + t.Less.Text());
        QString unit = UnitIDToSymbol(iThrUnitID);
        if (pSensor->IsAI())
            unit = pSensor->IsAliasUnit() ? pSensor->READ.ALIAS.sAliasUnit : UnitIDToSymbol(pSensor->iSensorUnitID);
        const auto limit = [&](bool defined, double value) {
            return defined ? SummaryNumber(value) + QLatin1Char(' ') + unit : t.NotDefined.Text();
        };
        LabelThrHigh->setText(limit(bIsHighDefined, high));
        LabelThrLow->setText(limit(bIsLowDefined, low));
        SetReleaseRadio();
        SetPage(kPageRelease);
        // Sensors that start on the limits page arrive here with Back disabled.
        BtnPrev->setEnabled(true);
        break;
    }
    case kPageRelease:
        if (!Storable(RadioRepValue->isChecked(), EditDelta->ValueFloat()))
            return;
        LabelThrRepeatMode->setText(RadioRepReset->isChecked()  ? t.SummaryManual.Text()
                                    : RadioRepTime->isChecked() ? t.SummaryTime.Text()
                                                                : t.SummaryValue.Text());
        SetPage(kPageSummary);
        BtnNext->setEnabled(false);
        break;
    default: break;
    }
}

void TKVSetSensorThrDlgForm::Back() {
    const bool limitsFirst = pSensor && StartsOnLimits(SensorID());
    switch (Page()) {
    case kPageLimits:
        if (limitsFirst)
            return;
        SetPage(kPageReference);
        BtnNext->setEnabled(true);
        break;
    case kPageRelease:
        SetPage(kPageLimits);
        // The release page is reached only with at least one limit defined, so Next can be enabled
        // without asking the boxes again.
        BtnNext->setEnabled(true);
        BtnPrev->setEnabled(!limitsFirst);
        break;
    case kPageSummary:
        SetPage(kPageRelease);
        BtnNext->setEnabled(true);
        break;
    default: break;
    }
}

// Gives the waiting time in seconds: 3 with hours selected is 10800. The product is formed in 64
// bits and then cut to the 32-bit range, so 30000 days, 2592000000 seconds, become 2147483647.
int32_t TKVSetSensorThrDlgForm::CalcDeltaTime() const {
    const int64_t n = EditTimeDelta->ValueInteger();
    const int64_t f = ComboTimeUnit->currentIndex() == kTimeDays    ? kSecondsPerDay
                      : ComboTimeUnit->currentIndex() == kTimeHours ? kSecondsPerHour
                                                                    : kSecondsPerMinute;
    return int32_t(
        std::clamp<int64_t>(n * f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Converts and checks everything before the first write, so a refusal leaves WRITE.ALARM as it
// was. READ is not touched.
bool TKVSetSensorThrDlgForm::SaveToKDL(int aChn) {
    TSensor *s = pTarget ? pTarget->Sen(aChn) : pSensor;
    if (!s)
        return false;
    pSensor = s;
    const bool byValue = RadioRepValue->isChecked();
    const std::optional<int32_t> low = Stored(EditLow->ValueFloat());
    const std::optional<int32_t> high = Stored(EditHigh->ValueFloat());
    const std::optional<int32_t> hyst = Stored(EditDelta->ValueFloat());
    // A limit not in use, or a hysteresis without release by value, does not block even when its
    // entry cannot be stored.
    if ((bIsLowDefined && !low) || (bIsHighDefined && !high) || (byValue && !hyst)) {
        Ask(Policy.Texts.OutOfRange.Text(), mtError, {mbOK});
        return false;
    }
    TSensorAlarmSet &w = s->WRITE.ALARM;
    // Built up as bits: 1 for the lower limit, 2 for the upper, so both together give 3.
    w.iOptions = 0;
    w.bIsLowDefined = bIsLowDefined;
    w.iLow = bIsLowDefined ? *low : 0;
    if (bIsLowDefined)
        w.iOptions = 1;
    w.bIsHighDefined = bIsHighDefined;
    w.iHigh = bIsHighDefined ? *high : 0;
    if (bIsHighDefined)
        w.iOptions |= 2;
    w.iModeID = iThrModeID;
    // Where the unit was read from the alarm set itself, WRITE keeps the unit it already has.
    if (Policy.UnitFromOutput)
        w.iUnitID = iThrUnitID;
    w.bIsLowEnabled = w.bIsHighEnabled = CheckBoxActivate->isChecked();
    // Only the value that belongs to the chosen release is written and the others are set to 0, so
    // nothing from an earlier setting remains.
    if (RadioRepTime->isChecked()) {
        w.iRepMode = 1;
        w.iRepTime = CalcDeltaTime();
        w.iRepValue = 0;
    } else if (byValue) {
        w.iRepMode = 2;
        w.iRepTime = 0;
        w.iRepValue = *hyst;
    } else {
        w.iRepMode = 0;
        w.iRepTime = 0;
        w.iRepValue = 0;
    }
    return true;
}

void TKVSetSensorThrDlgForm::SaveToRegistry() {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (reg.OpenKey(QString::fromLatin1(Policy.ProgramKey), true))
        reg.WriteBool(QStringLiteral("AlarmActivateAfterProg"), CheckBoxActivate->isChecked());
}

// A refusal from SaveToKDL leaves the wizard open on the summary page. After a success bActivate
// holds the choice for the caller to read, and done closes without the question that reject asks.
void TKVSetSensorThrDlgForm::Programme() {
    if (!SaveToKDL(iSenIndex))
        return;
    // A setting that cannot be stored does not stop the programming.
    try {
        SaveToRegistry();
    } catch (const std::exception &) {}
    bActivate = CheckBoxActivate->isChecked();
    done(mrOk);
}

// Only Yes closes the wizard; No and Cancel both leave it open with its entries.
void TKVSetSensorThrDlgForm::reject() {
    if (Ask(Policy.Texts.CancelQuestion.Text(), mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes)
        TKVDialogForm::reject();
}
