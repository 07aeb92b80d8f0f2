/*
 * Leads the user through a few pages to one recorded input or probe sensor and then to the look of
 * its curve. Showing the dialog resets it and fills the lists from Target; Next turns the selected
 * row into the group and index fields of Data, and done adds colour, line, dots and, for a probe
 * sensor, unit and mode. Back relies on the group that Next stored to find the page before the
 * last. Rows of inputs and sensors count recorded ones only, so they have to be mapped back to
 * indices.
 */
#include "views/KVSelectGraphDlgMDL.h"

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVPb_MDLV2.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVDialogButtons.h"
#include "views/KVGraphEditDlgMDL.h"
#include "views/KVGraphElemMDL.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace MDL {

namespace {

const TKVTextPairs kPairs{
    {"Grafiksensor auswählen", "Select graph sensor"},
    {"Sensortyp", "Sensor type"},
    {"&Analogsensor (AI)", "&Analog sensor (AI)"},
    {"&Digitalsensor (DI)", "&Digital sensor (DI)"},
    {"&Sonde (i8144)", "&Probe (i8144)"},
    {"Analogsensor (AI)", "Analog sensor (AI)"},
    {"Digitaleingang (DI)", "Digital input (DI)"},
    {"Parallele Sonde (i8144)", "Parallel probe (i8144)"},
    {"&Sonde", "&Probe"},
    {"S&ensoren", "S&ensors"},
    {"Serielle Sonde", "Serial probe"},
    {"Farbe", "Color"},
    {"Pi&xel", "Pi&xel"},
    {"P&unkte", "Do&ts"},
    {"&Kreise", "&Circles"},
    {"&Quadrate", "&Squares"},
    {"K&reuze +", "Cr&osses +"},
    {"Kreuze x", "Crosses x"},
    {"&Anzeige als", "Displ&ay as"},
    {"&Einheit", "&Unit"},
    {"&Zurück", "&Back"},
    {"&Weiter", "&Next"},
};

QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }

QGroupBox *Group(const char *title, QWidget *page) {
    auto *outer = new QVBoxLayout(page);
    auto *box = new QGroupBox(QString::fromUtf8(title), page);
    outer->addWidget(box);
    return box;
}

QListWidget *List(const char *name) {
    auto *l = new QListWidget;
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// The order of the addWidget calls on Pages gives the page numbers, which must agree with the
// constants from pgGroup to pgOptions used in Next and Back. Captions are set in German here;
// FormShow calls TranslateForm on each showing.
TSelectGraphDlgForm::TSelectGraphDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("SelectGraphDlgForm"));
    auto *outer = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages);
    // 0: the sensor kind
    auto *p0 = new QWidget;
    auto *g0 = new QVBoxLayout(Group("Sensortyp", p0));
    auto radio = [&](const char *text, const char *name) {
        auto *r = new QRadioButton(QString::fromUtf8(text));
        r->setObjectName(QString::fromLatin1(name));
        g0->addWidget(r);
        return r;
    };
    RadioAI = radio("&Analogsensor (AI)", "RadioAI");
    RadioDI = radio("&Digitalsensor (DI)", "RadioDI");
    RadioPB = radio("&Sonde (i8144)", "RadioPB");
    Pages->addWidget(p0);
    // 1 and 2: the inputs
    auto *p1 = new QWidget;
    ListAI = List("ListAI");
    (new QVBoxLayout(Group("Analogsensor (AI)", p1)))->addWidget(ListAI);
    Pages->addWidget(p1);
    auto *p2 = new QWidget;
    ListDI = List("ListDI");
    (new QVBoxLayout(Group("Digitaleingang (DI)", p2)))->addWidget(ListDI);
    Pages->addWidget(p2);
    // 3: a probe and its sensor
    auto *p3 = new QWidget;
    auto *g3 = new QGridLayout(Group("Parallele Sonde (i8144)", p3));
    ListPB = List("ListPB");
    ListSen = List("ListSen");
    auto *lp = new QLabel(QStringLiteral("&Sonde"));
    lp->setBuddy(ListPB);
    auto *ls = new QLabel(QStringLiteral("S&ensoren"));
    ls->setBuddy(ListSen);
    g3->addWidget(lp, 0, 0);
    g3->addWidget(ls, 0, 1);
    g3->addWidget(ListPB, 1, 0);
    g3->addWidget(ListSen, 1, 1);
    connect(ListPB, &QListWidget::itemClicked, this, [this] { FillSensors(); });
    Pages->addWidget(p3);
    // 4: serial probes, which no button leads to
    auto *p4 = new QWidget;
    Group("Serielle Sonde", p4);
    Pages->addWidget(p4);
    // 5: the look of the curve
    auto *p5 = new QWidget;
    auto *g5 = new QGridLayout(p5);
    auto *lc = new QLabel(QStringLiteral("Farbe"));
    BtnColor = new TKVColorPickerButton(p5);
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    g5->addWidget(lc, 0, 0);
    g5->addWidget(BtnColor, 1, 0);
    auto *lw = new QLabel(QString::fromUtf8("&Stärke"));
    ListWidth = List("ListWidth");
    FillLineWidthList(ListWidth);
    lw->setBuddy(ListWidth);
    g5->addWidget(lw, 2, 0);
    g5->addWidget(ListWidth, 3, 0);
    CheckLines = new QCheckBox(QStringLiteral("mit Linien &verbinden"));
    CheckLines->setObjectName(QStringLiteral("CheckLines"));
    g5->addWidget(CheckLines, 4, 0);
    auto *dots = new QGroupBox(QStringLiteral("&Werte anzeigen als"));
    dots->setObjectName(QStringLiteral("GroupDots"));
    auto *dl = new QVBoxLayout(dots);
    GroupDots = new QButtonGroup(dots);
    // The position in this array becomes the button's id, and done derives iDotID from that id, so
    // the order here must not change on its own.
    const char *const names[6] = {"Pi&xel", "P&unkte", "&Kreise", "&Quadrate", "K&reuze +", "Kreuze x"};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(names[i]));
        b->setObjectName(QStringLiteral("Dot%1").arg(i));
        GroupDots->addButton(b, i);
        dl->addWidget(b);
    }
    g5->addWidget(dots, 0, 1, 5, 1);
    LabelMode = new QLabel(QStringLiteral("&Anzeige als"));
    BoxMode = new QComboBox;
    BoxMode->setObjectName(QStringLiteral("BoxMode"));
    LabelMode->setBuddy(BoxMode);
    LabelUnit = new QLabel(QStringLiteral("&Einheit"));
    BoxUnit = new QComboBox;
    BoxUnit->setObjectName(QStringLiteral("BoxUnit"));
    LabelUnit->setBuddy(BoxUnit);
    g5->addWidget(LabelMode, 5, 0);
    g5->addWidget(BoxMode, 5, 1);
    g5->addWidget(LabelUnit, 6, 0);
    g5->addWidget(BoxUnit, 6, 1);
    Pages->addWidget(p5);

    outer->addLayout(WizardButtonRow(this, BtnBack, BtnNext, BtnOK, BtnCancel));
    BtnNext->setDefault(true);
    connect(BtnBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { Next(); });
    setMinimumSize(420, 360);
}

// Brings the dialog back to its first page. Without a Target the counts are 0, the lists stay
// empty and the three radio buttons are disabled.
void TSelectGraphDlgForm::FormShow() {
    setWindowTitle(L("Grafiksensor auswählen", "Select graph sensor"));
    TranslateForm(this);
    Pages->setCurrentIndex(pgGroup);
    TKVTarget_MDLV2 *t = Target;
    const int nAI = t ? t->NumAI() : 0, nDI = t ? t->NumDI() : 0, nPB = t ? t->NumPB() : 0;
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is off while
    // the three are cleared.
    for (QRadioButton *r : {RadioAI, RadioDI, RadioPB}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // The first kind that has inputs gets checked: with 0 analog inputs, 3 digital ones and 1
    // probe that is RadioDI. With none at all it is RadioPB, and FillSensors then disables Next on
    // the probe page.
    RadioAI->setEnabled(nAI > 0);
    RadioDI->setEnabled(nDI > 0);
    RadioPB->setEnabled(nPB > 0);
    (nAI > 0 ? RadioAI : nDI > 0 ? RadioDI : RadioPB)->setChecked(true);
    ListAI->clear();
    ListDI->clear();
    ListPB->clear();
    if (t) {
        // Only recorded inputs are listed, but under their own number: with inputs 0 and 2
        // recorded, rows 0 and 1 read (1) and (3). The row is therefore not the input's index.
        for (int i = 0; i < nAI; ++i)
            if (t->AI[size_t(i)].IsRec)
                ListAI->addItem(QString::asprintf("(%d) ", i + 1) + t->AI[size_t(i)].GetSensorStr());
        for (int i = 0; i < nDI; ++i)
            if (t->DI[size_t(i)].IsRec)
                ListDI->addItem(QString::asprintf("(%d) ", i + 1) + t->DI[size_t(i)].GetSensorStr());
        // Probes are listed without a filter, so here the row is the slot; FillSensors and Next
        // use it as such.
        for (int s = 0; s < nPB; ++s)
            ListPB->addItem(t->GetFullNameOfPBi8144(s));
    }
    ListPB->setCurrentRow(0);
    FillSensors();
    BtnBack->setVisible(true);
    BtnBack->setEnabled(false);
    BtnNext->setVisible(true);
    BtnNext->setEnabled(true);
    BtnOK->setVisible(false);
    BtnOK->setEnabled(false);
    ListWidth->setCurrentRow(0);
    if (!GroupDots->checkedButton())
        GroupDots->button(0)->setChecked(true);
}

// Lists the recorded sensors of the selected probe; the clamp keeps the index below kMaxSenPerPB
// whatever NumOfSen holds. Next walks the same loop with the same filter to find the sensor of a
// row, so both must be changed together.
void TSelectGraphDlgForm::FillSensors() {
    ListSen->clear();
    const int slot = ListPB->currentRow();
    if (Target && slot >= 0 && slot < Target->NumPB()) {
        const TPbMDL &pb = Target->PB[size_t(slot)];
        for (int j = 0; j < std::clamp(pb.NumOfSen, 0, kMaxSenPerPB); ++j)
            if (pb.SEN[size_t(j)].IsRec)
                ListSen->addItem(SensorIDToName(pb.SEN[size_t(j)].SensorID));
    }
    ListSen->setCurrentRow(ListSen->count() > 0 ? 0 : -1);
    if (Pages->currentIndex() == pgPB)
        BtnNext->setEnabled(ListSen->count() > 0);
}

void TSelectGraphDlgForm::ShowOptions(bool aProbe) {
    BtnNext->setVisible(false);
    BtnOK->setVisible(true);
    BtnOK->setEnabled(true);
    BtnOK->setDefault(true);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelMode, BoxMode, LabelUnit, BoxUnit})
        w->setVisible(aProbe);
    Pages->setCurrentIndex(pgOptions);
}

// A list page is left only with a valid selection. Group and indices are written to Data here
// already, so they stay changed even if the dialog is cancelled afterwards.
void TSelectGraphDlgForm::Next() {
    switch (Pages->currentIndex()) {
    case pgGroup:
        BtnBack->setEnabled(true);
        if (RadioAI->isChecked()) {
            ListAI->setCurrentRow(0);
            // The kind is enabled by the number of inputs, recorded or not; if none is recorded
            // the list is empty and Next has to be off.
            BtnNext->setEnabled(ListAI->count() > 0);
            Pages->setCurrentIndex(pgAI);
        } else if (RadioDI->isChecked()) {
            ListDI->setCurrentRow(0);
            BtnNext->setEnabled(ListDI->count() > 0);
            Pages->setCurrentIndex(pgDI);
        } else {
            ListPB->setCurrentRow(0);
            // The page has to be current before FillSensors runs, as that sets the state of Next
            // only on this page.
            Pages->setCurrentIndex(pgPB);
            FillSensors();
        }
        break;
    case pgAI:
    case pgDI: {
        const bool ai = Pages->currentIndex() == pgAI;
        const int n = (ai ? ListAI : ListDI)->currentRow();
        if (!Target || n < 0)
            return;
        Data.iGroup = ai ? kGroupAI : kGroupDI;
        Data.iGroupIdx = ai ? Target->FindNextRecAI(n) : Target->FindNextRecDI(n);
        // Unit, mode and sub index of an input are not chosen here: they keep
        // what the dialog's previous use left (the graph shows an input
        // without them).
        ShowOptions(false);
        break;
    }
    case pgPB: {
        const int slot = ListPB->currentRow(), n = ListSen->currentRow();
        if (!Target || slot < 0 || slot >= Target->NumPB() || n < 0)
            return;
        const TPbMDL &pb = Target->PB[size_t(slot)];
        // The n-th recorded sensor of the probe.
        int sub = -1;
        // With sensors 0, 2 and 3 recorded and row 1 selected, j = 0 raises seen to 1, j = 1 is
        // skipped without counting, and j = 2 matches, so sub becomes 2.
        for (int j = 0, seen = 0; j < std::clamp(pb.NumOfSen, 0, kMaxSenPerPB); ++j)
            if (pb.SEN[size_t(j)].IsRec && seen++ == n) {
                sub = j;
                break;
            }
        if (sub < 0)
            return;
        Data.iGroup = kGroupPB;
        Data.iGroupIdx = slot;
        Data.iGroupSubIdx = sub;
        const TSenMDL &s = pb.SEN[size_t(sub)];
        QStringList units;
        FillUnitList(s.SensorID, units);
        BoxUnit->clear();
        BoxUnit->addItems(units);
        // The units depend on the sensor type, and the sensor's default is preselected; done turns
        // the box's index back into a unit ID with the same SensorID.
        BoxUnit->setCurrentIndex(UnitIDToUnitListIndex(s.SensorID, s.GetDefaultViewUnit()));
        BoxMode->clear();
        BoxMode->addItems(GraphModeTexts(*Target, slot, sub));
        // Without modes to choose from, the box is disabled and its index stays -1; done then
        // stores mode 0.
        BoxMode->setEnabled(BoxMode->count() > 0);
        BoxMode->setCurrentIndex(0);
        ShowOptions(true);
        break;
    }
    default: break;
    }
}

// A list page leads back to the first page, where Next is turned on again because an empty list
// may have turned it off. From the last page Data.iGroup tells which list to show; a row was
// selected there, so Next can be enabled at once.
void TSelectGraphDlgForm::Back() {
    const int page = Pages->currentIndex();
    if (page >= pgAI && page <= pgSerial) {
        Pages->setCurrentIndex(pgGroup);
        BtnBack->setEnabled(false);
        BtnNext->setEnabled(true);
    } else if (page == pgOptions) {
        BtnBack->setEnabled(true);
        BtnOK->setVisible(false);
        BtnNext->setVisible(true);
        BtnNext->setEnabled(true);
        Pages->setCurrentIndex(Data.iGroup == kGroupAI ? pgAI : Data.iGroup == kGroupDI ? pgDI : pgPB);
    }
}

// Spontaneous events come from the window system, as when a minimized window is restored; a reset
// then would throw the user back to the first page.
void TSelectGraphDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// Results other than mrOk pass straight through and leave the look stored in Data alone. An OK on
// an earlier page is dropped and the dialog stays open, since the choice is not complete.
void TSelectGraphDlgForm::done(int r) {
    if (r == mrOk) {
        if (Pages->currentIndex() != pgOptions)
            return; // OK only on the last page
        Data.iColor = int32_t(BtnColor->SelectionColor() & 0xFFFFFFu);
        Data.iLineID = std::max(0, ListWidth->currentRow()) + 1;
        const int dot = std::max(0, GroupDots->checkedId());
        // Ids 0 to 5 become 1 to 6; no checked button gives -1, which counts as 0.
        Data.iDotID = dot >= 1 && dot <= 5 ? dot + 1 : 1;
        Data.iOptions = (CheckLines->isChecked() || dot == 0 ? 1 : 0) | 2;
        if (Data.iGroup == kGroupPB) {
            const TSenMDL *s = Target ? Target->GetSensorByGroup(kGroupPB, Data.iGroupIdx, Data.iGroupSubIdx) : nullptr;
            Data.iUnitID = s ? UnitListIndexToUnitID(s->SensorID, uint8_t(std::max(0, BoxUnit->currentIndex()))) : 0;
            Data.iModeID = BoxMode->count() > 0 ? GraphModeOfItem(BoxMode->currentIndex()) : 0;
        }
    }
    TKVDialogForm::done(r);
}

} // namespace MDL
