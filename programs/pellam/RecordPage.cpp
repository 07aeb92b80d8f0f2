/*
 * Turns the device image of a probe into pairs of label name and text, and puts such pairs on the
 * labels of the recording page. RecordPageTexts and LocationValueTexts gather the pairs without
 * touching a widget, BuildRecordPage creates the labels, and FillLabels joins the two. The object
 * name is the sole link between them, so a name changed on one side must be changed on the other.
 * The page has to be built before it is filled, because a name without a label is skipped without
 * notice.
 */
#include "programs/pellam/RecordPage.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/pellam/Strings.h"
#include "views/KVGroundWater.h"
#include "views/KVProbePage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Pellam {

namespace {

constexpr uint16_t kNoActiveCtrl = 255;
constexpr uint16_t kInWaterDigits = 4; // raw digits above this: the probe hangs in water

QString NotDefined() { return LangText("nicht definiert", "not defined"); }

// The active control entry: an interval, a measurement table, an event or
// manual measurements (the entry's kind is its option byte).
QString ControlText(const TCtrl &c, bool aIsAdmin) {
    // A kind outside 1 to 4 gives an empty text, so the label goes blank instead of showing a
    // wrong interval.
    switch (c.iOptions) {
    case 1: {
        const QString d = SecondsToDurationStr(int32_t(c.DELTA));
        // Administrators also get the raw seconds in brackets, so a DELTA of 3600 is shown as its
        // duration text followed by [3600].
        return aIsAdmin ? QStringLiteral("%1 [%2]").arg(d).arg(c.DELTA) : d;
    }
    case 2: return LangText("Messtabelle [", "Measurement table [") + c.TABLE.Name + QLatin1Char(']');
    case 3:
        return LangText("Ereignis: Änderungen > %1 %2", "Event: changes > %1 %2")
            .arg(c.EVENT.DeltaVal)
            .arg(UnitIDToSymbol(c.EVENT.iUnitID));
    case 4: return LangText("manuell", "manual");
    default: return QString();
    }
}

// Whether a height exists is decided by the flag and not by the number, so a defined height of 0
// is shown as "0.00 m".
QString Height(bool aDefined, double aMetres) { return aDefined ? QString::asprintf("%.2f m", aMetres) : NotDefined(); }

} // namespace

TLabelTexts RecordPageTexts(TKVTarget &t, bool aIsAdmin) {
    TLabelTexts r;
    // The empty list makes FillLabels change nothing, so the labels keep the texts they had
    // before.
    if (t.STATUS.iRecStatus < 2)
        return r;
    const bool utc = t.IsUTC();
    // Bit 0 of the status flags decides whether the first and last record times are shown; without
    // it both labels are blanked, whatever the time fields hold.
    const bool hasData = (t.STATUS.iFlags & 0x01) != 0;
    const auto add = [&r](const char *name, const QString &text) { r.emplace_back(QString::fromLatin1(name), text); };
    add("LabelRecUser", WordToUserID(t.READ.iUser));
    // This fills a caption, not a value: the same count of free records is described as a ring
    // buffer's size or as remaining space, depending on bit 0 of the options.
    add("LabelRecFree", (t.READ.iOptions & 0x01) ? LangText("Ringspeichergröße", "Ring buffer size")
                                                 : LangText("maximal noch frei", "maximum still free"));
    add("LabelRecNumOfRec", QString::number(t.READ.iNumOfRec));
    add("LabelRecFreeOfRec", QString::number(t.READ.iFreeOfRec));
    add("LabelRecTimeFirst", hasData ? DevTimeText(t.Time.iFirst, utc) : QString());
    add("LabelRecTimeLast", hasData ? DevTimeText(t.Time.iLast, utc) : QString());
    const int status = t.STATUS.iRecStatus;
    // Stays empty for status 2 and 3, and for 4 and 5 while iNext is 0. A status above 5 reads
    // "not defined", even if iNext holds a time.
    QString next;
    if ((status == 4 || status == 5) && t.Time.iNext != 0)
        next = DevTimeText(t.Time.iNext, utc);
    else if (status > 5)
        next = NotDefined();
    add("LabelRecNext", next);
    add("LabelRecUTC", (t.READ.iOptions & 0x04) ? LangText("Systemzeit ist UTC", "System time is UTC")
                                                : LangText("Systemzeit ist Ortszeit", "System time is local time"));
    // The control entry the probe names as active; an index outside its
    // entries names none.
    t.CalculateCtrlTimes();
    // With no active entry these three stay empty but are still added below, which blanks their
    // labels instead of leaving the texts of an earlier entry.
    QString control, stop, start;
    const int active = t.READ.iActiveCtrl;
    // The index comes from the device, so it is checked against both the reported number of
    // entries and the array's capacity before it is used. With 3 entries reported, index 2 is
    // accepted and index 3 is not.
    if (active != kNoActiveCtrl && active < std::min<int>(t.READ.iNumOfCtrl, kMaxCtrl)) {
        const TCtrl &c = t.READ.CTRL[size_t(active)];
        control = ControlText(c, aIsAdmin);
        // Two stop values mean no end. They are tested on the raw Stop field, while the printed
        // times come from StopIs and StartIs, so the CalculateCtrlTimes call has to stay ahead of
        // this block.
        stop = (c.Stop == kCtrlOpenEnd || c.Stop == 0xFFFFFFFFu) ? LangText("unbegrenzt", "unlimited")
                                                                 : DevTimeText(c.StopIs, utc);
        start = DevTimeText(c.StartIs, utc);
    }
    add("LabelRecControl", control);
    add("LabelRecControlTime", stop);
    add("LabelRecStart", start);

    add("LabelRecNameRec", t.READ.sName);
    // Lists the sensors that take part in the recording, one name per line; an index for which Sen
    // gives no sensor is passed over.
    QStringList sensors;
    for (int i = 0; i < t.iNumOfSen && i < kMaxSensors; ++i)
        if (const TSensor *s = t.Sen(i); s && s->bIsRec)
            sensors << SensorIDToName(s->iSensorID);
    add("LabelRecSenMask", sensors.join(QLatin1Char('\n')));
    add("LabelTSName", t.READ.INFO.sTSName);
    add("LabelMPName", t.READ.INFO.sMPName);
    // Null when there is no pressure sensor. The test of prs below then yields "not defined"
    // before its parameters are read. For a stored 123400, dividing by 10000 gives 12.34 m.
    const TSensor *prs = t.ExistPrsSensor() ? t.Sen(t.GetPrsSensor()) : nullptr;
    // The calculation set's parameters are kept in tenths of a millimetre.
    add("LabelRecTOC", t.IsTOCDefined() && prs
                           ? LangText("definiert mit RWSp=%1m bei PüS=%2m", "defined with RWL=%1m at LoS=%2m")
                                 .arg(prs->READ.PARAM.dParamONEbase / 10000.0, 0, 'f', 2)
                                 .arg(prs->READ.PARAM.dParamTWObase / 10000.0, 0, 'f', 2)
                           : NotDefined());
    // Heights in the level's base unit, tenths of a millimetre.
    add("LabelRecROK", Height(t.IsROKDefined(), t.READ.INFO.dROKInBaseUnit / 10000.0));
    add("LabelRecGOK", Height(t.IsGOKDefined(), t.READ.INFO.dGOKInBaseUnit / 10000.0));
    return r;
}

TLabelTexts LocationValueTexts(TKVTarget &t) {
    TLabelTexts r;
    // Stops at two sensors because the page has just two value labels. The number in the name is
    // the sensor index, so if sensor 0 is absent, sensor 1 still goes to LOCATION_VAL_1.
    for (int i = 0; i < t.iNumOfSen && i < 2; ++i)
        if (const TSensor *s = t.Sen(i))
            r.emplace_back(QStringLiteral("LOCATION_VAL_%1").arg(i),
                           SensorIDToName(s->iSensorID) + QStringLiteral(": ") +
                               ProbePage::SensorValueText(t, i, s->READ.OUTPUT.iModeID) + QLatin1Char(' ') +
                               ProbePage::SensorUnitText(t, i));
    return r;
}

namespace {

QLabel *ValueLabel(QWidget *aParent, const char *aName) {
    auto *l = new QLabel(aParent);
    l->setObjectName(QString::fromLatin1(aName));
    // Names read from the probe end up in these labels; plain text keeps Qt from interpreting
    // markup-like characters in them.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

void BuildRecordPage(QWidget *aPage) {
    auto *page = new QHBoxLayout(aPage);
    auto *left = new QVBoxLayout;
    auto *water = new TKVGroundWater(aPage);
    water->setObjectName(QStringLiteral("Water"));
    water->setMinimumSize(320, 420);
    left->addWidget(water, 1);
    QLabel *panel = ValueLabel(aPage, "PanelWater");
    panel->setAlignment(Qt::AlignCenter);
    left->addWidget(panel);
    page->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *rec = new QGroupBox(LangText("Aufzeichnung", "Recording"), aPage);
    rec->setObjectName(QStringLiteral("GroupRec"));
    auto *rl = new QFormLayout(rec);
    // The value label gets the group box as parent and its name here, which is what lets
    // FillLabels find it later.
    const auto row = [](QFormLayout *l, QWidget *parent, const QString &caption, const char *name) {
        l->addRow(caption, ValueLabel(parent, name));
    };
    row(rl, rec, LangText("Benutzer:", "User:"), "LabelRecUser");
    // RecordPageTexts has no entry for this label or for LabelRecSystime, so filling the page from
    // its list leaves both unchanged.
    row(rl, rec, LangText("Status:", "Status:"), "LabelRecStatus");
    row(rl, rec, LangText("Systemzeit:", "System time:"), "LabelRecSystime");
    // The empty caption leaves the value alone in its row, since its text is a complete statement.
    row(rl, rec, QString(), "LabelRecUTC");
    row(rl, rec, LangText("Anzahl Messwerte:", "Number of records:"), "LabelRecNumOfRec");
    // The caption of the free records names the kind of memory.
    QLabel *free = new QLabel(rec);
    // This label is itself a caption. It is named so that its text can follow the device, and it
    // stays blank until the first fill.
    free->setObjectName(QStringLiteral("LabelRecFree"));
    rl->addRow(free, ValueLabel(rec, "LabelRecFreeOfRec"));
    row(rl, rec, LangText("Erster Messwert:", "First record:"), "LabelRecTimeFirst");
    row(rl, rec, LangText("Letzter Messwert:", "Last record:"), "LabelRecTimeLast");
    row(rl, rec, LangText("Nächste Messung:", "Next measurement:"), "LabelRecNext");
    row(rl, rec, LangText("Messtakt:", "Measurement interval:"), "LabelRecControl");
    row(rl, rec, LangText("Laufzeit bis:", "Runtime until:"), "LabelRecControlTime");
    row(rl, rec, LangText("Startzeit:", "Start time:"), "LabelRecStart");
    right->addWidget(rec);

    auto *mp = new QGroupBox(LangText("Messstelle", "Measuring point"), aPage);
    mp->setObjectName(QStringLiteral("GroupMP"));
    auto *ml = new QFormLayout(mp);
    row(ml, mp, LangText("Aufzeichnung:", "Recording:"), "LabelRecNameRec");
    row(ml, mp, LangText("Sensoren:", "Sensors:"), "LabelRecSenMask");
    row(ml, mp, LangText("Messfeld:", "Site:"), "LabelTSName");
    row(ml, mp, LangText("Messstelle:", "Measuring point:"), "LabelMPName");
    row(ml, mp, LangText("Abstich:", "Datum:"), "LabelRecTOC");
    row(ml, mp, LangText("ROK:", "Top of casing:"), "LabelRecROK");
    row(ml, mp, LangText("GOK:", "Ground level:"), "LabelRecGOK");
    right->addWidget(mp);

    auto *val = new QGroupBox(LangText("Aktuelle Messwerte", "Current values"), aPage);
    val->setObjectName(QStringLiteral("GroupValue"));
    auto *vl = new QVBoxLayout(val);
    // These names must match the ones LocationValueTexts composes from the sensor index.
    for (const char *name : {"LOCATION_VAL_0", "LOCATION_VAL_1"})
        vl->addWidget(ValueLabel(val, name));
    right->addWidget(val);
    right->addStretch(1);
    page->addLayout(right, 1);
}

void FillLabels(QWidget *aPage, const TLabelTexts &aTexts) {
    // The search descends through nested widgets, so labels inside the group boxes are found from
    // the page. It takes one match per name, so names must be unique within the page.
    for (const auto &[name, text] : aTexts)
        if (auto *l = aPage->findChild<QLabel *>(name))
            l->setText(text);
}

} // namespace Pellam
