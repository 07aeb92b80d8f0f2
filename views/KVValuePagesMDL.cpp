/*
 * Builds the probe and input tabs and translates between list positions and the stored unit and
 * mode codes. Build creates the controls and leaves their pointers in the members, so it has to
 * run before the header's Set and Get, which use the unit boxes and the mode group unchecked. Both
 * templates take a non-null EditPrsLen as the sign that the other length controls and the input
 * tab exist too.
 */
#include "views/KVValuePagesMDL.h"

#include "base/KVSetOfPrb.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An entry's position is its button id in ModeBox and the index PrsModeToIndex and IndexToPrsMode
// work with, so reordering the texts changes which mode is stored.
const QStringList kPrsModes{"&Druck/Pegel ü. Sensor", "Abstich bzgl. &ROK", "Abstich bzgl. &GOK",
                            "Pegel über &Normal-Null"};

QSpinBox *NewSpin(int lo, int hi, const char *name) {
    auto *s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

QComboBox *NewUnitBox(int32_t aSensorID, const char *name) {
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    QStringList units;
    FillUnitList(aSensorID, units);
    box->addItems(units);
    return box;
}

QCheckBox *NewCheck(const char *text, const char *name) {
    auto *c = new QCheckBox(QString::fromUtf8(text));
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

// ---- probe and input values ------------------------------------------------

void TKVValuePagesMDL::Build(QTabWidget *aPages, bool aLengths, bool aWithDI) {
    auto *probes = new QWidget;
    auto *pl = new QVBoxLayout(probes);
    // Level and pressure sensors with their output mode, then the other
    // sensors of the probes, each group with its column headings.
    auto *levels = new QGroupBox(QStringLiteral("Pegel-/Drucksensoren"));
    levels->setObjectName(QStringLiteral("GroupPrsSensors"));
    auto *ll = new QVBoxLayout(levels);
    ll->addWidget(ModeBox());
    auto *others = new QGroupBox(QStringLiteral("Andere Sensoren in Sonden"));
    others->setObjectName(QStringLiteral("GroupOtherSensors"));
    auto *g = new QGridLayout;
    int row = 0;
    // Both lambdas capture g and row by reference, so they fill whichever grid g points to when
    // they are called.
    auto headings = [&] {
        g->addWidget(new QLabel(QStringLiteral("Einheit")), row, 1);
        if (aLengths) {
            g->addWidget(new QLabel(QStringLiteral("Länge")), row, 2);
            g->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), row, 3);
        }
        ++row;
    };
    headings();
    // box, len and prec refer to the member pointers themselves; without aLengths, len and prec
    // stay null.
    auto line = [&](const char *label, QComboBox *&box, int32_t id, const char *bn, QSpinBox *&len, QSpinBox *&prec,
                    const char *ln, const char *prn) {
        box = NewUnitBox(id, bn);
        auto *caption = new QLabel(QString::fromUtf8(label));
        caption->setBuddy(box);
        g->addWidget(caption, row, 0);
        g->addWidget(box, row, 1);
        if (aLengths) {
            len = NewSpin(0, 100, ln);
            prec = NewSpin(0, 100, prn);
            g->addWidget(len, row, 2);
            g->addWidget(prec, row, 3);
        }
        ++row;
    };
    // The number is the sensor id that selects the unit list. Set and Get pass the same id for
    // this box, so a change here has to be made there as well.
    line("Druck/Pegel", BoxPrsUnit, 16, "BoxPrsUnit", EditPrsLen, EditPrsPrec, "EditPrsLen", "EditPrsPrec");
    // This grid was created without a parent; adding it hands it and its widgets to the group box.
    ll->addLayout(g);
    pl->addWidget(levels);
    // From here the lambdas write into the second group; with row back at 0 the headings take row
    // 0 and Temperatur row 1.
    g = new QGridLayout(others);
    row = 0;
    headings();
    line("Temperatur", BoxTmpUnit, 48, "BoxTmpUnit", EditTmpLen, EditTmpPrec, "EditTmpLen", "EditTmpPrec");
    line("Leitfähigkeit", BoxCndUnit, 64, "BoxCndUnit", EditCndLen, EditCndPrec, "EditCndLen", "EditCndPrec");
    line("PH-Wert", BoxPhvUnit, 80, "BoxPhvUnit", EditPhvLen, EditPhvPrec, "EditPhvLen", "EditPhvPrec");
    line("Redox", BoxRdxUnit, 96, "BoxRdxUnit", EditRdxLen, EditRdxPrec, "EditRdxLen", "EditRdxPrec");
    pl->addWidget(others);
    pl->addStretch();
    aPages->addTab(probes, QStringLiteral("&Sonden"));
    // Without lengths the input controls stay null and aWithDI has no effect.
    if (!aLengths)
        return;
    auto *inputs = new QWidget;
    auto *il = new QVBoxLayout(inputs);
    auto *ai = new QGroupBox(QStringLiteral("Analogeingänge"));
    auto *al = new QFormLayout(ai);
    EditAILen = NewSpin(0, 100, "EditAILen");
    EditAIPrec = NewSpin(0, 100, "EditAIPrec");
    al->addRow(QStringLiteral("Länge"), EditAILen);
    al->addRow(QStringLiteral("Nachkommastellen"), EditAIPrec);
    il->addWidget(ai);
    auto *di = new QGroupBox(QStringLiteral("Digitaleingänge"));
    auto *dl = new QFormLayout(di);
    // Without the switch CheckDI stays null, and Get then leaves the record's DI as it was.
    if (aWithDI) {
        CheckDI = NewCheck("&Konvertierung durchführen", "CheckDI");
        dl->addRow(CheckDI);
    }
    CheckDIVal = NewCheck("Als &Digitalwert ausgeben (0/1)", "CheckDIVal");
    dl->addRow(CheckDIVal);
    EditDILen = NewSpin(0, 100, "EditDILen");
    dl->addRow(QStringLiteral("Länge"), EditDILen);
    il->addWidget(di);
    il->addStretch();
    aPages->addTab(inputs, QStringLiteral("&Eingänge"));
}

void TKVValuePagesMDL::SetUnit(QComboBox *b, int32_t id, int32_t unit) const {
    b->setCurrentIndex(UnitIDToUnitListIndex(id, unit));
}
int32_t TKVValuePagesMDL::GetUnit(const QComboBox *b, int32_t id) const {
    // A box with no selection reports -1, which the cast to uint8_t would turn into 255; the clamp
    // makes it entry 0.
    return UnitListIndexToUnitID(id, uint8_t(std::max(0, b->currentIndex())));
}
void TKVValuePagesMDL::SetMode(int32_t aMode) const {
    if (QAbstractButton *b = PrsMode->button(PrsModeToIndex(aMode)))
        b->setChecked(true);
}
// checkedId is -1 while no button is checked, which counts as entry 0 here.
int32_t TKVValuePagesMDL::Mode() const { return IndexToPrsMode(std::max(0, PrsMode->checkedId())); }

QWidget *TKVValuePagesMDL::ModeBox() {
    auto *box = new QGroupBox(QStringLiteral("Ausgabe als"));
    box->setObjectName(QStringLiteral("PrsModeBox"));
    auto *bl = new QVBoxLayout(box);
    PrsMode = new QButtonGroup(box);
    for (int i = 0; i < kPrsModes.size(); ++i) {
        auto *b = new QRadioButton(kPrsModes[i]);
        b->setObjectName(QStringLiteral("PrsMode") + QString::number(i));
        PrsMode->addButton(b, i);
        bl->addWidget(b);
    }
    return box;
}
