#include "views/KVGraphEditDlg.h"

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "device/KVSensor.h"
#include "views/KVDialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kOptLines = 0x01;
constexpr int kOptBigSymbols = 0x04;
constexpr int kWidthItemWidth = 96;
constexpr int kWidthItemHeight = 16;

// Point styles in the order of their ids 1..10.
const char *const kDotNames[kPointStyles][2] = {
    {"Pixel", "Pixel"},
    {"Punkt", "Dot"},
    {"Kreis", "Circle"},
    {"Quadrat", "Square"},
    {"Kreuz", "Upright cross"},
    {"Diagonales Kreuz", "Diagonal cross"},
    {"Dreieck nach oben", "Triangle up"},
    {"Dreieck nach unten", "Triangle down"},
    {"Raute", "Diamond"},
    {"Fadenkreuz", "Crosshair"},
};

// A width item: a black line as wide as the pen of that width index.
QIcon WidthSample(int aIndex)
{
    QPixmap pm(kWidthItemWidth, kWidthItemHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, aIndex + 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(8, kWidthItemHeight / 2, kWidthItemWidth - 8, kWidthItemHeight / 2);
    return QIcon(pm);
}

} // namespace

TGraphEditDlgForm::TGraphEditDlgForm(QWidget *owner) : TKVDialogForm(owner)
{
    setObjectName(QStringLiteral("GraphEditDlgForm"));
    setWindowTitle(LangText("Grafik bearbeiten", "Edit graph"));
    auto *outer = new QVBoxLayout(this);

    auto *head = new QFormLayout;
    LabelSensor = new QLabel(this);
    LabelSensor->setObjectName(QStringLiteral("LabelSensor"));
    LabelMode = new QLabel(this);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    for (QLabel *l : {LabelSensor, LabelMode}) {
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    head->addRow(LangText("Sensor:", "Sensor:"), LabelSensor);
    head->addRow(LangText("Modus:", "Mode:"), LabelMode);
    outer->addLayout(head);

    auto *look = new QFormLayout;
    ColorPicker = new TKVColorPickerButton(this);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    look->addRow(LangText("&Farbe:", "&Colour:"), ColorPicker);
    ComboBoxWidth = new QComboBox(this);
    ComboBoxWidth->setObjectName(QStringLiteral("ComboBoxWidth"));
    ComboBoxWidth->setIconSize(QSize(kWidthItemWidth, kWidthItemHeight));
    for (int i = 0; i < kLineWidths; ++i)
        ComboBoxWidth->addItem(WidthSample(i), QString());
    look->addRow(LangText("Linien&breite:", "Line &width:"), ComboBoxWidth);
    ComboBoxPBUnit = new QComboBox(this);
    ComboBoxPBUnit->setObjectName(QStringLiteral("ComboBoxPBUnit"));
    look->addRow(LangText("&Einheit:", "&Unit:"), ComboBoxPBUnit);
    outer->addLayout(look);

    GroupDots = new QGroupBox(LangText("&Punktdarstellung", "&Point style"), this);
    GroupDots->setObjectName(QStringLiteral("GroupDots"));
    auto *dots = new QGridLayout(GroupDots);
    for (int i = 0; i < kPointStyles; ++i) {
        Dots[i] = new QRadioButton(LangText(QString::fromUtf8(kDotNames[i][0]), QString::fromUtf8(kDotNames[i][1])), GroupDots);
        Dots[i]->setObjectName(QStringLiteral("Dot%1").arg(i + 1));
        dots->addWidget(Dots[i], i % 5, i / 5);
    }
    outer->addWidget(GroupDots);

    CheckBoxLines = new QCheckBox(LangText("Punkte mit &Linien verbinden", "Connect the points with &lines"), this);
    CheckBoxLines->setObjectName(QStringLiteral("CheckBoxLines"));
    CheckBoxBigSym = new QCheckBox(LangText("&Große Symbole", "&Big symbols"), this);
    CheckBoxBigSym->setObjectName(QStringLiteral("CheckBoxBigSym"));
    CheckBoxAsDefault = new QCheckBox(LangText("&Als Standard für diesen Sensortyp speichern",
                                               "&Save as default for this sensor type"),
                                      this);
    CheckBoxAsDefault->setObjectName(QStringLiteral("CheckBoxAsDefault"));
    for (QCheckBox *c : {CheckBoxLines, CheckBoxBigSym, CheckBoxAsDefault})
        outer->addWidget(c);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TGraphEditDlgForm::showEvent(QShowEvent *e)
{
    FormShow();
    TKVDialogForm::showEvent(e);
}

void TGraphEditDlgForm::FormShow()
{
    ColorPicker->SetSelectionColor(TColor(Data.iColor));
    ComboBoxWidth->setCurrentIndex(Data.iLineID < kLineWidths ? Data.iLineID : 0);
    const int dot = (Data.iDotID >= 1 && Data.iDotID <= kPointStyles) ? Data.iDotID - 1 : 0;
    Dots[dot]->setChecked(true);
    CheckBoxLines->setChecked(Data.iOptions & kOptLines);
    CheckBoxBigSym->setChecked(Data.iOptions & kOptBigSymbols);
    const uint8_t id = Sensor ? Sensor->iSensorID : 0;
    sSensor = Sensor ? SensorIDToName(id) : LangText("unbekannter Sensor", "unknown sensor");
    sMode = ModeIDToShortText(Data.iModeID, id);
    ComboBoxPBUnit->clear();
    // Analog and digital inputs keep the unit of their alias.
    const bool fixedUnit = !Sensor || Sensor->IsAI() || Sensor->IsDI();
    ComboBoxPBUnit->setEnabled(!fixedUnit);
    if (!fixedUnit) {
        QStringList units;
        FillUnitList(id, units);
        ComboBoxPBUnit->addItems(units);
        ComboBoxPBUnit->setCurrentIndex(UnitIDToUnitListIndex(id, Data.iUnitID));
    }
    LabelSensor->setText(sSensor);
    LabelMode->setText(sMode.isEmpty() ? QStringLiteral("-") : sMode);
    CheckBoxAsDefault->setChecked(false);
}

int TGraphEditDlgForm::SelectedDot() const
{
    for (int i = 0; i < kPointStyles; ++i)
        if (Dots[i]->isChecked())
            return i;
    return 0;
}

void TGraphEditDlgForm::TakeData()
{
    Data.iColor = int32_t(ColorPicker->SelectionColor() & 0xFFFFFF);
    Data.iLineID = uint8_t(std::max(0, ComboBoxWidth->currentIndex()));
    const int dot = SelectedDot();
    Data.iDotID = uint8_t(dot + 1);
    // Single pixels alone would hardly show: the pixel style always draws lines.
    const bool lines = CheckBoxLines->isChecked() || dot == 0;
    Data.iOptions = lines ? (Data.iOptions | kOptLines) : (Data.iOptions & ~kOptLines);
    Data.iOptions = CheckBoxBigSym->isChecked() ? (Data.iOptions | kOptBigSymbols) : (Data.iOptions & ~kOptBigSymbols);
    if (Sensor && !Sensor->IsAI() && !Sensor->IsDI() && ComboBoxPBUnit->currentIndex() >= 0)
        Data.iUnitID = uint8_t(UnitListIndexToUnitID(Sensor->iSensorID, uint8_t(ComboBoxPBUnit->currentIndex())));
}

void TGraphEditDlgForm::done(int r)
{
    if (r == mrOk)
        TakeData();
    TKVDialogForm::done(r);
}

