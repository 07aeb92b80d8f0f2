#include "programs/probe/RecordWrnDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVValue.h"
#include "device/KVTarget.h"
#include "programs/probe/ControlDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Probe {

namespace {

const TKVTextPairs kPairs{
    {"Neue Aufzeichnung", "New recording"},
    {"Daten der Messstelle", "Measurement point data"},
    {"Messfeld", "Measurement field"},
    {"Messstelle", "Measurement point"},
    {"ROK", "TOC"},
    {"GOK", "GND"},
    {"Dichte", "Density"},
    {"Neigung", "Inclination"},
    {"Aufzeichnung", "Recording"},
    {"Startzeit", "Start time"},
    {"Stopzeit", "Stop time"},
    {"Speicherung", "Storage"},
    {"Name", "Name"},
    {"Sensoren", "Sensors"},
    {"Kompatibel zu V7x", "Compatible with V7x"},
    {"&Programmieren", "&Program"},
    {"&Daten ändern", "&Change data"},
    {"Abbruch", "Cancel"},
};

constexpr int32_t kUnitMetre = 36;

QString HeightText(int32_t aValue, uint8_t aUnit) {
    if (aUnit == 0)
        return LangText("nicht definiert", "not defined");
    return QString::asprintf("%.2f m", ValFromBaseUnit(kUnitMetre, ValToBaseUnit(aUnit, aValue)));
}

} // namespace

TRecordSummary RecordSummary(const TKVTarget &t) {
    TRecordSummary s;
    const TTargetData &w = t.WRITE;
    const TCtrl &c = w.CTRL[0];
    const bool utc = (w.iOptions & 0x04u) != 0;
    s.ShowLocation = !t.IsPlexa();
    s.TSName = w.INFO.sTSName;
    s.MPName = w.INFO.sMPName;
    s.ROK = HeightText(w.INFO.iROK, w.INFO.iROKUnit);
    s.GOK = HeightText(w.INFO.iGOK, w.INFO.iGOKUnit);
    s.Density = QString::asprintf("%.2f kg/m3", w.INFO.iMediaDensity / 1000.0);
    s.Angle = QString::asprintf("%.2f ", w.INFO.dAngle) + LangText("Grad", "degrees");
    s.AngleRed = w.INFO.iAngle != 0;
    s.Control = CtrlKindText(c, LangText("Messtabelle [", "Measurement table ["),
                             LangText("Ereignis: %1...%2s", "Event: %1...%2s"));
    s.Start = c.Start == 0 ? LangText("sofort", "immediately") : CtrlTimeText(c.Start, utc);
    s.Stop = c.Stop == kCtrlOpenEnd ? LangText("unbegrenzt", "unlimited") : CtrlTimeText(c.Stop, utc);
    s.Storage = (w.iOptions & 0x01u) ? LangText("Ringspeicher", "Ring buffer") : QStringLiteral("Standard");
    s.Name = w.sName;
    for (int i = 0; i < t.iNumOfSen && i < kMaxSensors; ++i)
        if (const TSensor *sen = t.Sen(i))
            s.Sensors.emplace_back(SensorIDToName(sen->iSensorID), (w.MASK[size_t(i / 32)] >> (i % 32)) & 1u);
    s.ShowLF20 = t.FindCndSensor() >= 0;
    s.LF20 = (w.iOptions & 0x02u) ? LangText("LF Referenz-Temp. 20C", "Conductivity ref. temp. 20C")
                                  : LangText("LF Referenz-Temp. 25C", "Conductivity ref. temp. 25C");
    s.V7x = (w.iOptions & 0x04u) ? LangText("NEIN", "NO") : LangText("JA", "YES");
    return s;
}

TRecordWrnDlgForm::TRecordWrnDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("RecordWrnDlgForm"));
    setWindowTitle(QStringLiteral("Neue Aufzeichnung"));
    GroupLocation = new QGroupBox(QStringLiteral("Daten der Messstelle"));
    GroupLocation->setObjectName(QStringLiteral("GroupLocation"));
    auto *loc = new QFormLayout(GroupLocation);
    LabelTSName = BoldLabel("LabelTSName");
    LabelMPName = BoldLabel("LabelMPName");
    LabelROK = BoldLabel("LabelROK");
    LabelGOK = BoldLabel("LabelGOK");
    LabelDens = BoldLabel("LabelDens");
    LabelAngle = BoldLabel("LabelAngle");
    loc->addRow(QStringLiteral("Messfeld"), LabelTSName);
    loc->addRow(QStringLiteral("Messstelle"), LabelMPName);
    loc->addRow(QStringLiteral("ROK"), LabelROK);
    loc->addRow(QStringLiteral("GOK"), LabelGOK);
    loc->addRow(QStringLiteral("Dichte"), LabelDens);
    loc->addRow(QStringLiteral("Neigung"), LabelAngle);

    auto *rec = new QGroupBox(QStringLiteral("Aufzeichnung"));
    rec->setObjectName(QStringLiteral("GroupRecording"));
    auto *form = new QFormLayout(rec);
    LabelCtrl = BoldLabel("LabelCtrl");
    LabelStart = BoldLabel("LabelStart");
    LabelStop = BoldLabel("LabelStop");
    LabelStorage = BoldLabel("LabelStorage");
    LabelName = BoldLabel("LabelName");
    LabelLF20 = BoldLabel("LabelLF20");
    LabelV7x = BoldLabel("LabelV7x");
    ListChn = new QListWidget;
    ListChn->setObjectName(QStringLiteral("ListChn"));
    ListChn->setEnabled(false);
    ListChn->setMaximumHeight(110);
    form->addRow(QStringLiteral("Name"), LabelName);
    form->addRow(QStringLiteral("Steuerung"), LabelCtrl);
    form->addRow(QStringLiteral("Startzeit"), LabelStart);
    form->addRow(QStringLiteral("Stopzeit"), LabelStop);
    form->addRow(QStringLiteral("Speicherung"), LabelStorage);
    form->addRow(QStringLiteral("Sensoren"), ListChn);
    form->addRow(QString(), LabelLF20);
    form->addRow(QStringLiteral("Kompatibel zu V7x"), LabelV7x);

    BtnOK = AddResultButton(QStringLiteral("&Programmieren"), mrOk, QStringLiteral("BtnOK"));
    BtnChange = AddResultButton(QString::fromUtf8("&Daten ändern"), mrNo, QStringLiteral("BtnChange"));
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BtnOK, BtnChange, BtnCancel})
        buttons->addWidget(b);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(GroupLocation);
    outer->addWidget(rec);
    outer->addLayout(buttons);
    TranslateForm(this);
}

void TRecordWrnDlgForm::Fill() {
    if (!Target)
        return;
    const TRecordSummary s = RecordSummary(*Target);
    GroupLocation->setVisible(s.ShowLocation);
    LabelTSName->setText(s.TSName);
    LabelMPName->setText(s.MPName);
    LabelROK->setText(s.ROK);
    LabelGOK->setText(s.GOK);
    LabelDens->setText(s.Density);
    LabelAngle->setText(s.Angle);
    QPalette p = LabelAngle->palette();
    p.setColor(QPalette::WindowText, s.AngleRed ? Qt::red : palette().color(QPalette::WindowText));
    LabelAngle->setPalette(p);
    LabelCtrl->setText(s.Control);
    LabelStart->setText(s.Start);
    LabelStop->setText(s.Stop);
    LabelStorage->setText(s.Storage);
    LabelName->setText(s.Name);
    ListChn->clear();
    for (const auto &[name, on] : s.Sensors) {
        auto *item = new QListWidgetItem(name, ListChn);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    LabelLF20->setVisible(s.ShowLF20);
    LabelLF20->setText(s.LF20);
    LabelV7x->setText(s.V7x);
}

void TRecordWrnDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous()) {
        TranslateForm(this);
        Fill();
    }
    TKVDialogForm::showEvent(e);
}

} // namespace Probe
