/*
 * Edits how one curve of a graph is drawn: colour, line width, point style, options and unit. The
 * caller sets Data and Sensor before showing the dialog; FormShow loads them into the controls,
 * and TakeData writes the controls back into Data only when the dialog ends with OK. Wording and
 * header style come from a function that is called again at every show, so one dialog serves
 * several programs and follows a language change. List positions stand for stored numbers, so the
 * order of widths and point styles is part of the data format.
 */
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
const QColor kHeaderSilver(0xC0, 0xC0, 0xC0);

// A width item: a black line as wide as the pen of that width index.
QIcon WidthSample(int aIndex) {
    QPixmap pm(kWidthItemWidth, kWidthItemHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Index 0 gives a line of 1 pixel and index 3 one of 4. The flat cap keeps thick lines from
    // growing longer than thin ones.
    p.setPen(QPen(Qt::black, aIndex + 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(8, kWidthItemHeight / 2, kWidthItemWidth - 8, kWidthItemHeight / 2);
    return QIcon(pm);
}

// Chooses the language at the moment of the call; the result does not change with a later switch.
QString Pick(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

} // namespace

// Row i labels radio button i and so stands for iDotID i + 1; reordering rows would put the wrong
// name on a stored style. The "&" makes the digit the shortcut key, with 0 for the tenth.
const char *const kNumberedPointStyles[kPointStyles][2] = {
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
};

// Builds the texts anew at each call, so they are in the current language. The rows of kDots must
// keep the same order as kNumberedPointStyles.
TGraphEditDlgWording TGraphEditDlgWording::Probe() {
    static const char *const kDots[kPointStyles][2] = {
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
    TGraphEditDlgWording w;
    w.Title = Pick("Grafik bearbeiten", "Edit graph");
    w.Sensor = Pick("Sensor:", "Sensor:");
    w.Mode = Pick("Modus:", "Mode:");
    w.Colour = Pick("&Farbe:", "&Colour:");
    w.Width = Pick("Linien&breite:", "Line &width:");
    w.Unit = Pick("&Einheit:", "&Unit:");
    w.Dots = Pick("&Punktdarstellung", "&Point style");
    for (int i = 0; i < kPointStyles; ++i)
        w.DotNames[i] = Pick(kDots[i][0], kDots[i][1]);
    w.Lines = Pick("Punkte mit &Linien verbinden", "Connect the points with &lines");
    w.BigSymbols = Pick("&Große Symbole", "&Big symbols");
    w.AsDefault = Pick("&Als Standard für diesen Sensortyp speichern", "&Save as default for this sensor type");
    return w;
}

// Sensor and Mode stay empty, because ApplyWording hides those two captions when SilverHeader is
// set.
TGraphEditDlgWording TGraphEditDlgWording::Viewer() {
    TGraphEditDlgWording w;
    w.Title = Pick("Grafik Einstellungen", "Graph settings");
    w.Colour = Pick("&Farbe", "&Colour");
    w.Width = Pick("&Stärke", "&Width");
    w.Unit = Pick("&Einheit", "&Unit");
    w.Dots = Pick("&Werte anzeigen als", "Show &values as");
    for (int i = 0; i < kPointStyles; ++i)
        w.DotNames[i] = Pick(kNumberedPointStyles[i][0], kNumberedPointStyles[i][1]);
    w.Lines = Pick("mit Linien &verbinden", "connect with &lines");
    w.BigSymbols = Pick("&Große Symbole verwenden", "use &big symbols");
    w.AsDefault = Pick("&Als Standard für diesen Sensortyp speichern", "&Save as default for this sensor type");
    w.SilverHeader = true;
    return w;
}

// Keeps the function rather than its result, so that ApplyWording can fetch the texts again; a
// null pointer selects the Probe wording.
TGraphEditDlgForm::TGraphEditDlgForm(QWidget *owner, TGraphEditDlgWording (*aWording)())
    : TKVDialogForm(owner), fWording(aWording ? aWording : &TGraphEditDlgWording::Probe) {
    setObjectName(QStringLiteral("GraphEditDlgForm"));
    auto *outer = new QVBoxLayout(this);

    PanelHeader = new QWidget(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    auto *head = new QFormLayout(PanelHeader);
    LabelSensor = new QLabel(PanelHeader);
    LabelSensor->setObjectName(QStringLiteral("LabelSensor"));
    LabelMode = new QLabel(PanelHeader);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    for (QLabel *l : {LabelSensor, LabelMode}) {
        // Names are shown literally, even if they contain characters that Qt would take for
        // markup.
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    fCaptionSensor = new QLabel(PanelHeader);
    fCaptionMode = new QLabel(PanelHeader);
    head->addRow(fCaptionSensor, LabelSensor);
    head->addRow(fCaptionMode, LabelMode);
    outer->addWidget(PanelHeader);

    auto *look = new QFormLayout;
    ColorPicker = new TKVColorPickerButton(this);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    ComboBoxWidth = new QComboBox(this);
    ComboBoxWidth->setObjectName(QStringLiteral("ComboBoxWidth"));
    ComboBoxWidth->setIconSize(QSize(kWidthItemWidth, kWidthItemHeight));
    // The items carry only a picture, and their position is the width index stored in iLineID.
    for (int i = 0; i < kLineWidths; ++i)
        ComboBoxWidth->addItem(WidthSample(i), QString());
    ComboBoxPBUnit = new QComboBox(this);
    ComboBoxPBUnit->setObjectName(QStringLiteral("ComboBoxPBUnit"));
    fCaptionColour = new QLabel(this);
    fCaptionWidth = new QLabel(this);
    fCaptionUnit = new QLabel(this);
    // As buddies, the captions' shortcut keys move the focus to the control beside them.
    fCaptionColour->setBuddy(ColorPicker);
    fCaptionWidth->setBuddy(ComboBoxWidth);
    fCaptionUnit->setBuddy(ComboBoxPBUnit);
    look->addRow(fCaptionColour, ColorPicker);
    look->addRow(fCaptionWidth, ComboBoxWidth);
    look->addRow(fCaptionUnit, ComboBoxPBUnit);
    outer->addLayout(look);

    GroupDots = new QGroupBox(this);
    GroupDots->setObjectName(QStringLiteral("GroupDots"));
    auto *dots = new QGridLayout(GroupDots);
    for (int i = 0; i < kPointStyles; ++i) {
        // Sharing GroupDots as parent makes the buttons exclude one another.
        Dots[i] = new QRadioButton(GroupDots);
        Dots[i]->setObjectName(QStringLiteral("Dot%1").arg(i + 1));
        // Fills column by column, five to a column: index 7 lands in row 2 of column 1, counted
        // from 0.
        dots->addWidget(Dots[i], i % 5, i / 5);
    }
    outer->addWidget(GroupDots);

    CheckBoxLines = new QCheckBox(this);
    CheckBoxLines->setObjectName(QStringLiteral("CheckBoxLines"));
    CheckBoxBigSym = new QCheckBox(this);
    CheckBoxBigSym->setObjectName(QStringLiteral("CheckBoxBigSym"));
    CheckBoxAsDefault = new QCheckBox(this);
    CheckBoxAsDefault->setObjectName(QStringLiteral("CheckBoxAsDefault"));
    for (QCheckBox *c : {CheckBoxLines, CheckBoxBigSym, CheckBoxAsDefault})
        outer->addWidget(c);
    // Needed only as targets for the reference parameters; the row works without further
    // connections here, since OK and Cancel end in done().
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    ApplyWording();
}

void TGraphEditDlgForm::ApplyWording() {
    const TGraphEditDlgWording w = fWording();
    setWindowTitle(w.Title);
    fCaptionSensor->setText(w.Sensor);
    fCaptionMode->setText(w.Mode);
    fCaptionSensor->setVisible(!w.SilverHeader);
    fCaptionMode->setVisible(!w.SilverHeader);
    PanelHeader->setAutoFillBackground(w.SilverHeader);
    if (w.SilverHeader) {
        QPalette pal = PanelHeader->palette();
        pal.setColor(QPalette::Window, kHeaderSilver);
        pal.setColor(QPalette::WindowText, Qt::black);
        PanelHeader->setPalette(pal);
    } else {
        // Removes the silver colours again if the wording no longer asks for them.
        PanelHeader->setPalette(QPalette());
    }
    fCaptionColour->setText(w.Colour);
    fCaptionWidth->setText(w.Width);
    fCaptionUnit->setText(w.Unit);
    GroupDots->setTitle(w.Dots);
    for (int i = 0; i < kPointStyles; ++i)
        Dots[i]->setText(w.DotNames[i]);
    CheckBoxLines->setText(w.Lines);
    CheckBoxBigSym->setText(w.BigSymbols);
    CheckBoxAsDefault->setText(w.AsDefault);
}

void TGraphEditDlgForm::showEvent(QShowEvent *e) {
    // Both calls precede the base class, so the dialog appears with its texts and values already
    // in place.
    ApplyWording();
    FormShow();
    TKVDialogForm::showEvent(e);
}

void TGraphEditDlgForm::FormShow() {
    ColorPicker->SetSelectionColor(TColor(Data.iColor));
    // A width index beyond the list selects the thinnest line instead of leaving the box empty.
    ComboBoxWidth->setCurrentIndex(Data.iLineID < kLineWidths ? Data.iLineID : 0);
    // iDotID counts from 1 and the buttons from 0: style 8 checks Dots[7]. Values outside the
    // range, such as 0 or 11, select the first button.
    const int dot = (Data.iDotID >= 1 && Data.iDotID <= kPointStyles) ? Data.iDotID - 1 : 0;
    Dots[dot]->setChecked(true);
    CheckBoxLines->setChecked(Data.iOptions & kOptLines);
    CheckBoxBigSym->setChecked(Data.iOptions & kOptBigSymbols);
    // Without a sensor the ID is 0, which still goes into the mode text, while the name is
    // replaced by a fixed text.
    const uint8_t id = Sensor ? Sensor->iSensorID : 0;
    sSensor = Sensor ? SensorIDToName(id) : LangText("unbekannter Sensor", "unknown sensor");
    sMode = ModeIDToShortText(Data.iModeID, id);
    // Emptied first, since the dialog can be shown again for another sensor; with a fixed unit it
    // stays empty and disabled.
    ComboBoxPBUnit->clear();
    // Analog and digital inputs keep the unit of their alias.
    const bool fixedUnit = !Sensor || Sensor->IsAI() || Sensor->IsDI();
    ComboBoxPBUnit->setEnabled(!fixedUnit);
    if (!fixedUnit) {
        QStringList units;
        FillUnitList(id, units);
        ComboBoxPBUnit->addItems(units);
        // The position is looked up with the same sensor ID that filled the list, and TakeData
        // converts it back in the same way.
        ComboBoxPBUnit->setCurrentIndex(UnitIDToUnitListIndex(id, Data.iUnitID));
    }
    LabelSensor->setText(sSensor);
    LabelMode->setText(sMode.isEmpty() ? QStringLiteral("-") : sMode);
    // Must be chosen afresh at each show, so that a tick from an earlier curve does not carry
    // over.
    CheckBoxAsDefault->setChecked(false);
}

int TGraphEditDlgForm::SelectedDot() const {
    for (int i = 0; i < kPointStyles; ++i)
        if (Dots[i]->isChecked())
            return i;
    return 0;
}

void TGraphEditDlgForm::TakeData() {
    // Keeps the lower 24 bits and drops anything the picker holds in the top byte.
    Data.iColor = int32_t(ColorPicker->SelectionColor() & 0xFFFFFF);
    // An empty selection is index -1, which would become 255 in a uint8_t; it is stored as 0.
    Data.iLineID = uint8_t(std::max(0, ComboBoxWidth->currentIndex()));
    const int dot = SelectedDot();
    Data.iDotID = uint8_t(dot + 1);
    // Single pixels alone would hardly show: the pixel style always draws lines.
    const bool lines = CheckBoxLines->isChecked() || dot == 0;
    // Changes only its own bit and leaves the others alone: options 0x07 without lines become
    // 0x06.
    Data.iOptions = lines ? (Data.iOptions | kOptLines) : (Data.iOptions & ~kOptLines);
    Data.iOptions = CheckBoxBigSym->isChecked() ? (Data.iOptions | kOptBigSymbols) : (Data.iOptions & ~kOptBigSymbols);
    // For analog and digital inputs, a missing sensor or an empty selection, the stored unit stays
    // as it was.
    if (Sensor && !Sensor->IsAI() && !Sensor->IsDI() && ComboBoxPBUnit->currentIndex() >= 0)
        Data.iUnitID = uint8_t(UnitListIndexToUnitID(Sensor->iSensorID, uint8_t(ComboBoxPBUnit->currentIndex())));
}

void TGraphEditDlgForm::done(int r) {
    // The controls are read before the base class closes the dialog; with any other result Data
    // keeps its old values.
    if (r == mrOk)
        TakeData();
    TKVDialogForm::done(r);
}
