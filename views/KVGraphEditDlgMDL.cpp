/*
 * Builds the edit dialog for one graph element of a logger and moves the element in and out of its
 * controls. The constructor creates the controls once, with German texts. Showing the dialog runs
 * FormShow, which translates those texts and loads Data, and closing it with mrOk runs TakeData,
 * so any other result leaves Data as it was. Target and Data must be set before the dialog is
 * shown. Rows and button ids double as stored values (the point style shifted by one), so
 * reordering items would change what saved elements mean.
 */
#include "views/KVGraphEditDlgMDL.h"

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVDialogButtons.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVGraphElemMDL.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace MDL {

namespace {

// The left texts repeat the literals the constructor gives the controls, so a text changed there
// must be changed here too. Within each language the letters after the ampersands differ, which
// keeps every Alt key unique in the dialog.
const TKVTextPairs kPairs{
    {"Grafikelement bearbeiten", "Edit graph element"},
    {"Grafik Einstellungen", "Graph settings"},
    {"&Farbe", "&Color"},
    {"&Stärke", "Line &width"},
    {"&Werte anzeigen als", "&Display values as"},
    {"mit Linien &verbinden", "Connect with &lines"},
    {"&Große Symbole verwenden", "Use large &icons"}, // "&l" is "Connect with &lines"
    {"&Einheit", "&Unit"},
    {"&Anzeige als", "Displ&ay as"},
};

// The point styles are named as in the probe viewer's dialog.
static_assert(kGraphDots == kPointStyles);
// The bool exists only so that the lambda runs during static initialisation, which adds the pairs
// before a dialog is built.
const bool kDotPairs = [] {
    for (const auto &dot : kNumberedPointStyles)
        AddTextPair(QString::fromUtf8(dot[0]), QString::fromUtf8(dot[1]));
    return true;
}();

constexpr int kItemHeight = 18;

} // namespace

// Rows carry no text, only a picture, and the row number itself is the line id that TakeData
// stores. Clearing first lets the function be called again on a filled list.
void FillLineWidthList(QListWidget *aList) {
    aList->clear();
    constexpr int w = 90;
    aList->setIconSize(QSize(w, 16));
    for (int i = 0; i < kGraphLineWidths; ++i) {
        QPixmap pm(w, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, i + 1));
        p.drawLine(8, 8, w - 8, 8);
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        // Passing the list as parent both appends the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(QIcon(pm), QString(), aList);
        item->setSizeHint(QSize(w + 10, kItemHeight));
    }
    // Seven rows of 18 pixels plus 6 give 132.
    aList->setFixedHeight(kGraphLineWidths * kItemHeight + 6);
}

TGraphEditDlgForm::TGraphEditDlgForm(QWidget *owner, const TGraphEditDlgOptions &aOptions)
    : TKVDialogForm(owner), Options(aOptions) {
    setObjectName(QStringLiteral("GraphEditDlgForm"));
    auto *outer = new QVBoxLayout(this);
    LabelSensor = new QLabel(this);
    LabelSensor->setObjectName(QStringLiteral("LabelSensor"));
    LabelMode = new QLabel(this);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    if (Options.HeadFromTarget) {
        // The sensor's and probe's names come from the logger: no markup.
        LabelSensor->setTextFormat(Qt::PlainText);
        QFont bold = LabelSensor->font();
        bold.setBold(true);
        LabelSensor->setFont(bold);
        LabelMode->setTextFormat(Qt::PlainText);
    }
    outer->addWidget(LabelSensor);
    outer->addWidget(LabelMode);
    auto *top = new QHBoxLayout;
    auto *left = new QGridLayout;
    auto *colorLabel = new QLabel(QStringLiteral("&Farbe"));
    BtnColor = new TKVColorPickerButton(this);
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    colorLabel->setBuddy(BtnColor);
    left->addWidget(colorLabel, 0, 0);
    left->addWidget(BtnColor, 1, 0);
    auto *widthLabel = new QLabel(QString::fromUtf8("&Stärke"));
    ListWidth = new QListWidget(this);
    ListWidth->setObjectName(QStringLiteral("ListWidth"));
    FillLineWidthList(ListWidth);
    widthLabel->setBuddy(ListWidth);
    left->addWidget(widthLabel, 2, 0);
    left->addWidget(ListWidth, 3, 0);
    CheckLines = new QCheckBox(QStringLiteral("mit Linien &verbinden"), this);
    CheckLines->setObjectName(QStringLiteral("CheckLines"));
    CheckBig = new QCheckBox(QString::fromUtf8("&Große Symbole verwenden"), this);
    CheckBig->setObjectName(QStringLiteral("CheckBig"));
    left->addWidget(CheckLines, 4, 0);
    left->addWidget(CheckBig, 5, 0);
    auto *unitLabel = new QLabel(QStringLiteral("&Einheit"));
    BoxUnit = new QComboBox(this);
    BoxUnit->setObjectName(QStringLiteral("BoxUnit"));
    unitLabel->setBuddy(BoxUnit);
    auto *modeLabel = new QLabel(QStringLiteral("&Anzeige als"));
    BoxMode = new QComboBox(this);
    BoxMode->setObjectName(QStringLiteral("BoxMode"));
    modeLabel->setBuddy(BoxMode);
    left->addWidget(unitLabel, 6, 0);
    left->addWidget(BoxUnit, 7, 0);
    left->addWidget(modeLabel, 8, 0);
    left->addWidget(BoxMode, 9, 0);
    // The boxes are hidden rather than left out, so FormShow and TakeData can use their pointers
    // without a null check.
    if (!Options.UnitAndMode)
        for (QWidget *w : std::initializer_list<QWidget *>{unitLabel, BoxUnit, modeLabel, BoxMode})
            w->hide();
    left->setRowStretch(10, 1);
    auto *dots = new QGroupBox(QStringLiteral("&Werte anzeigen als"), this);
    dots->setObjectName(QStringLiteral("GroupDots"));
    auto *dl = new QVBoxLayout(dots);
    // The ids 0..9 given below are the index into kNumberedPointStyles and one less than iDotID.
    GroupDots = new QButtonGroup(dots);
    for (int i = 0; i < kGraphDots; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(kNumberedPointStyles[i][0]));
        b->setObjectName(QStringLiteral("Dot%1").arg(i));
        GroupDots->addButton(b, i);
        dl->addWidget(b);
    }
    dl->addStretch();
    top->addLayout(left);
    top->addWidget(dots);
    // outer already belongs to the dialog, so only this call gives the labels and other widgets
    // created without a parent their owner.
    outer->addLayout(top);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

// Translation comes first, so the head and list texts written afterwards stay as they are set
// here.
void TGraphEditDlgForm::FormShow() {
    setWindowTitle(TranslateText(QString::fromUtf8(Options.Title)));
    TranslateForm(this);
    BtnColor->SetSelectionColor(TColor(Data.iColor) & 0xFFFFFFu);
    // Line ids outside the rows go to the nearest one: 7 selects row 6, and OK then stores 6.
    ListWidth->setCurrentRow(std::clamp(int(Data.iLineID), 0, kGraphLineWidths - 1));
    // Style 4 checks button 3, while 0 or 11 falls back to button 0.
    const int dot = Data.iDotID >= 1 && Data.iDotID <= kGraphDots ? Data.iDotID - 1 : 0;
    GroupDots->button(dot)->setChecked(true);
    CheckLines->setChecked((Data.iOptions & kGraphOptLines) != 0);
    CheckBig->setChecked((Data.iOptions & kGraphOptBigSymbols) != 0);
    BoxUnit->clear();
    BoxMode->clear();
    // This uses the Logger style, which checks group and indexes only, so an odd symbol or width
    // does not hide the sensor. Without Target there is no sensor, and the unit and mode boxes
    // stay empty and disabled.
    const TSenMDL *s = Target ? GraphElementSensor(*Target, Data) : nullptr;
    if (Options.HeadFromTarget) {
        LabelSensor->clear();
        LabelMode->clear();
        if (s && Target) {
            LabelSensor->setText(GraphElementListText(*Target, Data));
            LabelMode->setText(GraphElementSensorText(*Target, Data));
        }
    }
    const bool probe = Options.UnitAndMode && s && Data.iGroup == kGroupPB;
    BoxUnit->setEnabled(probe);
    if (probe) {
        QStringList units;
        FillUnitList(s->SensorID, units);
        BoxUnit->addItems(units);
        BoxUnit->setCurrentIndex(UnitIDToUnitListIndex(s->SensorID, Data.iUnitID));
        BoxMode->addItems(GraphModeTexts(*Target, Data.iGroupIdx, Data.iGroupSubIdx));
        // The stored mode may no longer be offered. Mode 4 wants item 3, but with two modes in the
        // list item 1 is chosen, and an empty list gives -1, no selection.
        BoxMode->setCurrentIndex(std::min(GraphItemOfMode(Data.iModeID), BoxMode->count() - 1));
    }
    BoxMode->setEnabled(BoxMode->count() > 0);
}

void TGraphEditDlgForm::TakeData() {
    Data.iColor = int32_t(BtnColor->SelectionColor() & 0xFFFFFFu);
    Data.iLineID = std::max(0, ListWidth->currentRow());
    // checkedId is -1 when no button is checked, which becomes the first style.
    const int dot = std::max(0, GroupDots->checkedId());
    Data.iDotID = dot + 1;
    // The first point style turns the lines on whatever the check box says. With iOptions 6, that
    // style and both boxes off, the result is 3: the visible bit 2 survives, big symbols go and
    // lines are set.
    const bool lines = CheckLines->isChecked() || dot == 0;
    Data.iOptions = (Data.iOptions & ~(kGraphOptLines | kGraphOptBigSymbols)) | (lines ? kGraphOptLines : 0) |
                    (CheckBig->isChecked() ? kGraphOptBigSymbols : 0);
    const TSenMDL *s = Target && Options.UnitAndMode ? GraphElementSensor(*Target, Data) : nullptr;
    // An empty box means there was nothing to choose, so its field keeps the old value. A probe
    // sensor that is no level sensor thus keeps its mode id.
    if (s && Data.iGroup == kGroupPB) {
        if (BoxUnit->count() > 0)
            Data.iUnitID = UnitListIndexToUnitID(s->SensorID, uint8_t(std::max(0, BoxUnit->currentIndex())));
        if (BoxMode->count() > 0)
            Data.iModeID = GraphModeOfItem(BoxMode->currentIndex());
    }
}

// A spontaneous show comes from the window system, as when a minimised window is restored.
// Reloading Data then would throw away what the user has already changed.
void TGraphEditDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// Data is filled before the base class ends the dialog, so code that reacts to the end already
// finds the new values.
void TGraphEditDlgForm::done(int r) {
    if (r == mrOk)
        TakeData();
    TKVDialogForm::done(r);
}

} // namespace MDL
