#include "programs/viewer_mdl/OptionsGrpDlg.h"

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "views/KVDialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

const TKVTextPairs kPairs{
    {"Grafik Einstellungen", "Graph settings"},
    {"&Farbe", "&Color"},
    {"&Stärke", "Line &width"},
    {"&Werte anzeigen als", "&Display values as"},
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
    {"mit Linien &verbinden", "Connect with &lines"},
    {"&Große Symbole verwenden", "Use large &icons"},
};

constexpr int kWidths = 7;
constexpr int kLineOption = 1, kShownOption = 2, kBigOption = 4;

} // namespace

void FillLineWidthList(QListWidget *aList) {
    aList->clear();
    aList->setIconSize(QSize(90, 16));
    for (int i = 0; i < kWidths; ++i) {
        QPixmap pm(90, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, i + 1));
        p.drawLine(8, 8, 90 - 8, 8);
        p.end();
        auto *item = new QListWidgetItem(QIcon(pm), QString(), aList);
        item->setSizeHint(QSize(100, 18));
    }
}

TOptionsGrpDlgForm::TOptionsGrpDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsGrpDlgForm"));
    auto *outer = new QVBoxLayout(this);
    LabelSensor = new QLabel(this);
    LabelSensor->setObjectName(QStringLiteral("LabelSensor"));
    LabelMode = new QLabel(this);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    outer->addWidget(LabelSensor);
    outer->addWidget(LabelMode);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *colorLabel = new QLabel(QStringLiteral("&Farbe"));
    BtnColor = new TKVColorPickerButton(this);
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    colorLabel->setBuddy(BtnColor);
    left->addWidget(colorLabel);
    left->addWidget(BtnColor);
    auto *widthLabel = new QLabel(QString::fromUtf8("&Stärke"));
    ListWidth = new QListWidget(this);
    ListWidth->setObjectName(QStringLiteral("ListWidth"));
    FillLineWidthList(ListWidth);
    ListWidth->setFixedHeight(kWidths * 18 + 6);
    widthLabel->setBuddy(ListWidth);
    left->addWidget(widthLabel);
    left->addWidget(ListWidth);
    CheckLines = new QCheckBox(QStringLiteral("mit Linien &verbinden"), this);
    CheckLines->setObjectName(QStringLiteral("CheckLines"));
    CheckBig = new QCheckBox(QString::fromUtf8("&Große Symbole verwenden"), this);
    CheckBig->setObjectName(QStringLiteral("CheckBig"));
    left->addWidget(CheckLines);
    left->addWidget(CheckBig);
    left->addStretch();
    auto *dots = new QGroupBox(QStringLiteral("&Werte anzeigen als"), this);
    dots->setObjectName(QStringLiteral("GroupDots"));
    auto *dl = new QVBoxLayout(dots);
    GroupDots = new QButtonGroup(dots);
    const char *const names[10] = {"&1) Pixel",  "&2) Punkt",        "&3) Kreis",         "&4) Quadrat",
                                   "&5) Kreuz +", "&6) Kreuz X",     "&7) Dreieck oben",  "&8) Dreieck unten",
                                   "&9) Raute",  "&0) Fadenkreuz"};
    for (int i = 0; i < 10; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(names[i]));
        b->setObjectName(QStringLiteral("Dot%1").arg(i));
        GroupDots->addButton(b, i);
        dl->addWidget(b);
    }
    top->addLayout(left);
    top->addWidget(dots);
    outer->addLayout(top);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TOptionsGrpDlgForm::FormShow() {
    setWindowTitle(TranslateText(QStringLiteral("Grafik Einstellungen")));
    TranslateForm(this);
    BtnColor->SetSelectionColor(TColor(Data.iColor) & 0xFFFFFFu);
    ListWidth->setCurrentRow(std::clamp(int(Data.iLineID), 0, kWidths - 1));
    const int dot = Data.iDotID >= 2 && Data.iDotID <= 10 ? Data.iDotID - 1 : 0;
    GroupDots->button(dot)->setChecked(true);
    CheckLines->setChecked((Data.iOptions & kLineOption) != 0);
    CheckBig->setChecked((Data.iOptions & kBigOption) != 0);
}

void TOptionsGrpDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TOptionsGrpDlgForm::done(int r) {
    if (r == mrOk) {
        Data.iColor = int32_t(BtnColor->SelectionColor() & 0xFFFFFFu);
        Data.iLineID = std::max(0, ListWidth->currentRow());
        const int dot = std::max(0, GroupDots->checkedId());
        Data.iDotID = dot + 1;
        const bool lines = CheckLines->isChecked() || dot == 0;
        Data.iOptions = (Data.iOptions & kShownOption) | (lines ? kLineOption : 0) |
                        (CheckBig->isChecked() ? kBigOption : 0) | (Data.iOptions & ~(kLineOption | kShownOption | kBigOption));
    }
    TKVDialogForm::done(r);
}

} // namespace Viewer::MDL
