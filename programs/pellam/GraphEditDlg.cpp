/*
 * Edits the look of one graph curve held in Data: FormShow spreads its fields over the controls
 * and FormCloseOK gathers them again. Target and Data have to be set before FormShow, which also
 * looks up the sensor that FormCloseOK later relies on for the unit. Execute runs the whole
 * sequence; a caller with its own way of showing the dialog calls the two steps itself, the second
 * after OK only. Cancelling therefore leaves Data as it was.
 */
#include "programs/pellam/GraphEditDlg.h"

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/pellam/DlgTools.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Pellam {

namespace {
// Data.iLineID runs from 0 to 6 and is also the row in the list; the drawn width is one more, so 1
// to 7 pixels.
constexpr int kLineWidths = 7;
// Button ids run from 0 to 9, while Data.iDotID runs from 1 to 10.
constexpr int kDots = 10;

// Each width drawn as a black line i + 1 pixels wide, 8 pixels in from
// either side, 8 pixels below the top.
class TLineWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        p->save();
        if (o.state & QStyle::State_Selected)
            p->fillRect(o.rect, o.palette.highlight());
        else
            p->fillRect(o.rect, o.palette.base());
        // The width comes from the row alone, so the entries must stay in the order of the line
        // ids: row 0 gives 1 pixel, row 6 gives 7.
        const int w = i.row() + 1;
        // In an entry narrower than 16 pixels the width would turn negative, hence the lower limit
        // of 0.
        p->fillRect(QRect(o.rect.left() + 8, o.rect.top() + 8, std::max(0, o.rect.width() - 16), w), Qt::black);
        p->restore();
    }
    // 8 + 7 + 8 = 23 pixels, so even the widest line has the same space below it as above.
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 8 + kLineWidths + 8);
    }
};
} // namespace

TGraphEditDlgForm::TGraphEditDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("GraphEditDlg"));
    setWindowTitle(LangText("Grafik Einstellungen", "Graph settings"));
    auto *outer = new QVBoxLayout(this);
    auto *head = new QWidget(this);
    // A plain widget does not paint its palette's window colour unless auto fill is on; without it
    // the grey set below would not show.
    head->setAutoFillBackground(true);
    QPalette pal = head->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    head->setPalette(pal);
    auto *hl = new QVBoxLayout(head);
    LabelSensor = new QLabel(head);
    LabelSensor->setObjectName(QStringLiteral("LabelSensor"));
    QFont bold = LabelSensor->font();
    bold.setBold(true);
    LabelSensor->setFont(bold);
    LabelMode = new QLabel(head);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    hl->addWidget(LabelSensor);
    hl->addWidget(LabelMode);
    outer->addWidget(head);

    auto *grid = new QGridLayout;
    ColorPicker = new TKVColorPickerButton(this);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    ComboBoxWidth = new QComboBox(this);
    ComboBoxWidth->setObjectName(QStringLiteral("ComboBoxWidth"));
    for (int i = 0; i < kLineWidths; ++i)
        ComboBoxWidth->addItem(QString::number(i));
    // The combo box does not take ownership of a delegate, so it is passed as the parent too and
    // deletes it.
    ComboBoxWidth->setItemDelegate(new TLineWidthDelegate(ComboBoxWidth));
    ComboBoxPBUnit = new QComboBox(this);
    ComboBoxPBUnit->setObjectName(QStringLiteral("ComboBoxPBUnit"));
    AddFormRows(this, grid,
                {{"&Farbe", "&Color", ColorPicker},
                 {"&Stärke", "&Line width", ComboBoxWidth},
                 {"&Einheit", "&Unit", ComboBoxPBUnit}});
    outer->addLayout(grid);

    auto *dots = new QGroupBox(LangText("&Werte anzeigen als", "&Display values as"), this);
    auto *dl = new QGridLayout(dots);
    GroupDots = new QButtonGroup(dots);
    const char *const de[kDots] = {"&1) Pixel",   "&2) Punkt",     "&3) Kreis",        "&4) Quadrat",
                                   "&5) Kreuz +", "&6) Kreuz X",   "&7) Dreieck oben", "&8) Dreieck unten",
                                   "&9) Raute",   "&0) Fadenkreuz"};
    const char *const en[kDots] = {"&1) Pixel",   "&2) Dot",      "&3) Circle",      "&4) Square",
                                   "&5) Cross +", "&6) Cross X",  "&7) Triangle up", "&8) Triangle down",
                                   "&9) Diamond", "&0) Crosshair"};
    for (int i = 0; i < kDots; ++i) {
        auto *r = new QRadioButton(LangText(QString::fromUtf8(de[i]), QString::fromUtf8(en[i])), dots);
        r->setObjectName(QStringLiteral("Dot%1").arg(i));
        GroupDots->addButton(r, i);
        // Two columns of five, filled downwards: button 7 lands in row 2, column 1.
        dl->addWidget(r, i % 5, i / 5);
    }
    outer->addWidget(dots);
    CheckBoxLines = new QCheckBox(LangText("mit Linien &verbinden", "Connect with li&nes"), this);
    CheckBoxLines->setObjectName(QStringLiteral("CheckBoxLines"));
    CheckBoxBigSym = new QCheckBox(LangText("&Große Symbole verwenden", "Use lar&ge icons"), this);
    CheckBoxBigSym->setObjectName(QStringLiteral("CheckBoxBigSym"));
    CheckBoxAsDefault = new QCheckBox(
        LangText("&Als Standard für diesen Sensortyp speichern", "&Save as default for this sensor type"), this);
    CheckBoxAsDefault->setObjectName(QStringLiteral("CheckBoxAsDefault"));
    for (QCheckBox *c : {CheckBoxLines, CheckBoxBigSym, CheckBoxAsDefault})
        outer->addWidget(c);
    AddOkCancelRow(this, outer);
}

// Returns the modal result, and on anything but OK does not touch Data.
int TGraphEditDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == mrOk)
        FormCloseOK();
    return r;
}

void TGraphEditDlgForm::FormShow() {
    ColorPicker->SetSelectionColor(TColor(uint32_t(Data.iColor)));
    // Ids outside the list are shown as the nearest entry, for example 9 as row 6, and OK then
    // stores that row.
    ComboBoxWidth->setCurrentIndex(std::clamp<int>(Data.iLineID, 0, kLineWidths - 1));
    // Dot 4 checks button 3. An id outside 1 to 10 falls back to button 0, so that one button is
    // always checked.
    GroupDots->button(Data.iDotID >= 1 && Data.iDotID <= kDots ? Data.iDotID - 1 : 0)->setChecked(true);
    CheckBoxLines->setChecked(Data.iOptions & 0x01);
    CheckBoxBigSym->setChecked(Data.iOptions & 0x04);
    // Looked up afresh each time, because Data may now belong to another sensor. It is null
    // without a target, and the unit then stays unchanged on OK.
    Sensor = Target ? Target->Sen(Data.iSensorIdx) : nullptr;
    sSensor.clear();
    sMode.clear();
    if (Sensor) {
        sSensor = SensorIDToName(Sensor->iSensorID);
        sMode = ModeIDToShortText(Data.iModeID, Sensor->iSensorID);
        ComboBoxPBUnit->clear();
        // These sensors get no choice of unit: the list stays empty and disabled, and FormCloseOK
        // leaves iUnitID alone.
        if (Sensor->IsAI() || Sensor->IsDI()) {
            ComboBoxPBUnit->setEnabled(false);
        } else {
            ComboBoxPBUnit->setEnabled(true);
            QStringList units;
            FillUnitList(Sensor->iSensorID, units);
            ComboBoxPBUnit->addItems(units);
            // A unit missing from the sensor's list selects the first entry, which OK then stores.
            const int i = UnitIDToUnitListIndex(Sensor->iSensorID, Data.iUnitID);
            ComboBoxPBUnit->setCurrentIndex(i >= 0 && i < ComboBoxPBUnit->count() ? i : 0);
        }
    }
    LabelSensor->setText(sSensor);
    LabelMode->setText(sMode);
    // The tick is never carried over from the last curve. It is not part of Data, so the caller
    // has to read the check box.
    CheckBoxAsDefault->setChecked(false);
}

void TGraphEditDlgForm::FormCloseOK() {
    Data.iColor = int32_t(ColorPicker->SelectionColor());
    // With nothing selected the index is -1; it is raised to 0, since the cast to a byte would
    // make it 255.
    Data.iLineID = uint8_t(std::max(0, ComboBoxWidth->currentIndex()));
    const int dot = std::max(0, GroupDots->checkedId());
    // Back from button id to dot id: button 3 is stored as 4.
    Data.iDotID = uint8_t(dot + 1);
    // Single pixels are only readable joined up.
    if (CheckBoxLines->isChecked() || dot == 0)
        Data.iOptions |= 0x01;
    else
        Data.iOptions &= ~0x01;
    // Only bits 0x01 and 0x04 are set or cleared here; the other option bits keep their values.
    if (CheckBoxBigSym->isChecked())
        Data.iOptions |= 0x04;
    else
        Data.iOptions &= ~0x04;
    // The same condition as in FormShow: the index means something only if the list was filled for
    // this sensor.
    if (Sensor && !Sensor->IsAI() && !Sensor->IsDI())
        Data.iUnitID =
            uint8_t(UnitListIndexToUnitID(Sensor->iSensorID, uint8_t(std::max(0, ComboBoxPBUnit->currentIndex()))));
}

} // namespace Pellam
