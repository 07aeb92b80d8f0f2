/*
 * Edits the display settings of a single curve. The caller fills Data and Sensor before showing
 * the dialog; FormShow() copies them into the controls, and done() writes the controls back to
 * Data on OK only, so cancelling leaves Data as it was. Nothing is stored permanently here:
 * CheckDefault merely holds the user's wish, and done() does not act on it.
 */
#include "programs/viewer_kdl/OptionsGrpDlg.h"

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "views/KVDialogButtons.h"
#include "base/KVSetOfPrb.h"
#include "device/KVSensor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Viewer::KDL {

namespace {

// The digits are Alt shortcuts that stay the same in both languages; the tenth point style uses 0.
const TKVTextPairs kPairs{
    {"Grafik Einstellungen", "Graph settings"},
    {"&Farbe", "&Colour"},
    {"&Stärke", "&Width"},
    {"&Werte anzeigen als", "&Show values as"},
    {"&1) Pixel", "&1) Pixel"},
    {"&2) Punkt", "&2) Dot"},
    {"&3) Kreis", "&3) Circle"},
    {"&4) Quadrat", "&4) Square"},
    {"&5) Kreuz +", "&5) Cross +"},
    {"&6) Kreuz X", "&6) Cross X"},
    {"&7) Dreieck oben", "&7) Triangle up"},
    {"&8) Dreieck unten", "&8) Triangle down"},
    {"&9) Raute", "&9) Diamond"},
    {"&0) Fadenkreuz", "&0) Crosshair"},
    {"mit Linien &verbinden", "&connect with lines"},
    {"&Große Symbole verwenden", "use &big symbols"},
    {"&Einheit", "&Unit"},
    {"&Als Standard für diesen Sensortyp speichern", "&Save as default for this sensor type"},
    {"Standardfarben", "Standard colours"},
    {"weitere Farben", "more colours"},
};

} // namespace

TOptionsGrpDlgForm::TOptionsGrpDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsGrpDlgForm"));
    setWindowTitle(QStringLiteral("Grafik Einstellungen"));
    LabelHeader = new QLabel;
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    // Shows the sensor name literally; by default a QLabel would interpret text that looks like
    // markup.
    LabelHeader->setTextFormat(Qt::PlainText);
    // A label does not paint its palette's Window colour unless this is on, so the grey below
    // would not show.
    LabelHeader->setAutoFillBackground(true);
    QPalette hp = LabelHeader->palette();
    hp.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    LabelHeader->setPalette(hp);
    QFont hf = LabelHeader->font();
    hf.setBold(true);
    LabelHeader->setFont(hf);
    BtnColor = new TKVColorPickerButton;
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    BtnColor->SetDefaultText(QStringLiteral("Standardfarben"));
    BtnColor->SetCustomText(QStringLiteral("weitere Farben"));
    ListWidth = new QListWidget;
    ListWidth->setObjectName(QStringLiteral("ListWidth"));
    // The row number is the iLineID value, and the picture shows it as a line one pixel wider: row
    // 0 draws 1 pixel, row 6 draws 7. The items carry no text because the sample says it all.
    for (int i = 0; i < 7; ++i) {
        QPixmap pm(80, 16);
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, i + 1));
        p.drawLine(8, 8, 72, 8);
        ListWidth->addItem(new QListWidgetItem(QIcon(pm), QString()));
    }
    ListWidth->setIconSize(QSize(80, 16));
    ListWidth->setMaximumWidth(110);
    auto *dots = new QGroupBox(QStringLiteral("&Werte anzeigen als"));
    auto *dl = new QGridLayout(dots);
    GroupDots = new QButtonGroup(dots);
    // The order is fixed by Data: the position is the button id, and iDotID is that id plus 1.
    // Position 0 must stay the pixel style, as done() treats it specially.
    const char *names[] = {"&1) Pixel", "&2) Punkt", "&3) Kreis", "&4) Quadrat", "&5) Kreuz +",
                           "&6) Kreuz X", "&7) Dreieck oben", "&8) Dreieck unten", "&9) Raute", "&0) Fadenkreuz"};
    for (int i = 0; i < 10; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(names[i]));
        GroupDots->addButton(b, i);
        // Fills two columns of five from top to bottom, so id 7 stands in row 2 of the second
        // column.
        dl->addWidget(b, i % 5, i / 5);
    }
    CheckLines = new QCheckBox(QStringLiteral("mit Linien &verbinden"));
    CheckBig = new QCheckBox(QStringLiteral("&Große Symbole verwenden"));
    BoxUnit = new QComboBox;
    BoxUnit->setObjectName(QStringLiteral("BoxUnit"));
    CheckDefault = new QCheckBox(QStringLiteral("&Als Standard für diesen Sensortyp speichern"));
    CheckDefault->setObjectName(QStringLiteral("CheckDefault"));

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(LabelHeader);
    auto *mid = new QGridLayout;
    auto *colourLabel = new QLabel(QStringLiteral("&Farbe"));
    colourLabel->setBuddy(BtnColor);
    auto *widthLabel = new QLabel(QStringLiteral("&Stärke"));
    widthLabel->setBuddy(ListWidth);
    auto *unitLabel = new QLabel(QStringLiteral("&Einheit"));
    unitLabel->setBuddy(BoxUnit);
    mid->addWidget(colourLabel, 0, 0);
    mid->addWidget(BtnColor, 1, 0);
    mid->addWidget(widthLabel, 2, 0);
    mid->addWidget(ListWidth, 3, 0);
    // Spans four rows to stand beside both the colour button and the width list.
    mid->addWidget(dots, 0, 1, 4, 1);
    outer->addLayout(mid);
    outer->addWidget(CheckLines);
    outer->addWidget(CheckBig);
    auto *unitRow = new QHBoxLayout;
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(BoxUnit, 1);
    outer->addLayout(unitRow);
    outer->addWidget(CheckDefault);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TOptionsGrpDlgForm::FormShow() {
    BtnColor->SetSelectionColor(TColor(Data.iColor));
    // A line id above 6 selects the last row, and pressing OK then stores 6 in its place.
    ListWidth->setCurrentRow(std::min<int>(Data.iLineID, 6));
    // Ids 1 to 10 map to buttons 0 to 9, so 3 selects the circle. Anything else falls back to the
    // pixel style, which also keeps button() from returning null.
    GroupDots->button(Data.iDotID >= 1 && Data.iDotID <= 10 ? Data.iDotID - 1 : 0)->setChecked(true);
    // Bit 0 of iOptions joins the points with lines and bit 2 selects big symbols. Bit 1 has no
    // control here and is carried through by done().
    CheckLines->setChecked(Data.iOptions & 1);
    CheckBig->setChecked(Data.iOptions & 4);
    sSensor = Sensor ? SensorIDToName(Sensor->iSensorID) : QString();
    sMode = Sensor ? ModeIDToShortText(Data.iModeID, Sensor->iSensorID) : QString();
    LabelHeader->setText(sSensor + QStringLiteral(" - ") + sMode);
    BoxUnit->clear();
    // The unit can be changed only with a sensor that is neither IsAI() nor IsDI(). Otherwise the
    // box stays empty and disabled.
    const bool fixedUnit = !Sensor || Sensor->IsAI() || Sensor->IsDI();
    BoxUnit->setEnabled(!fixedUnit);
    if (!fixedUnit) {
        QStringList units;
        FillUnitList(Sensor->iSensorID, units);
        BoxUnit->addItems(units);
        BoxUnit->setCurrentIndex(UnitIDToUnitListIndex(Sensor->iSensorID, Data.iUnitID));
    }
    // Cleared on each fresh show, so a tick from an earlier use of the same dialog does not carry
    // over.
    CheckDefault->setChecked(false);
}

void TOptionsGrpDlgForm::showEvent(QShowEvent *e) {
    // Only a show requested by the program reloads the controls; restoring a minimised window must
    // not undo the user's edits.
    if (!e->spontaneous()) {
        TranslateForm(this);
        FormShow();
    }
    TKVDialogForm::showEvent(e);
}

void TOptionsGrpDlgForm::done(int r) {
    if (r == mrOk) {
        // Keeps the lower 24 bits, so the stored colour has no high byte.
        Data.iColor = int32_t(BtnColor->SelectionColor() & 0xFFFFFF);
        // currentRow() is -1 without a selection, which becomes the thinnest line instead of
        // wrapping to 255.
        Data.iLineID = uint8_t(std::max(0, ListWidth->currentRow()));
        const int dot = std::max(0, GroupDots->checkedId());
        Data.iDotID = uint8_t(dot + 1);
        // Starts from the one bit the dialog does not show. With iOptions 7, the circle style and
        // both boxes cleared, the result is 2.
        int opt = Data.iOptions & 2;
        if (CheckLines->isChecked() || dot == 0) // the pixel style always joins its points
            opt |= 1;
        if (CheckBig->isChecked())
            opt |= 4;
        Data.iOptions = opt;
        // Repeats the condition from FormShow(). Without it the empty unit box would give index 0
        // and replace the curve's unit with the first in the list.
        if (Sensor && !Sensor->IsAI() && !Sensor->IsDI())
            Data.iUnitID = uint8_t(UnitListIndexToUnitID(Sensor->iSensorID, uint8_t(std::max(0, BoxUnit->currentIndex()))));
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::KDL
