/*
 * Leads the user through a small wizard that picks one sensor of the logger and its display
 * options. The first page chooses the group, the next lists its inputs or probe slots, and the
 * last holds the options. Next and Back move between the pages, while the choice gathers in
 * Fields, whose Sensor points into the target. OK is offered on the options page, where done() has
 * the group's panel store its settings into Fields before the dialog closes.
 */
#include "programs/multilogger/SelectSensorDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/EditSenDlg.h"
#include "views/KVDialogButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {

// The German side repeats the texts given to the widgets below, including the '&' of the shortcut,
// so the two have to be changed together.
const TKVTextPairs kPairs{
    {"Sensor auswählen", "Select sensor"},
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
};

// Appends a page with a titled group box and hands the box back for its contents. The page index
// follows from the order of these calls, which therefore must agree with the pg constants. The
// stack takes ownership of the page.
QWidget *Page(QStackedWidget *pages, const char *title, QGroupBox **box = nullptr) {
    auto *p = new QWidget;
    auto *outer = new QVBoxLayout(p);
    auto *g = new QGroupBox(QString::fromUtf8(title), p);
    outer->addWidget(g);
    if (box)
        *box = g;
    pages->addWidget(p);
    return p;
}

QListWidget *List(const char *name) {
    auto *l = new QListWidget;
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// "[n] text" with the input counted from 1.
QString InputEntry(int i, const TSenMDL &s) { return QString::asprintf("[%d] ", i + 1) + s.GetSensorStr(); }

} // namespace

// Creates the pages and buttons but no list entries; FormShow fills those from the target, which
// is held by reference and must outlive the dialog.
TSelectSensorDlgForm::TSelectSensorDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget) {
    setObjectName(QStringLiteral("SelectSensorDlgForm"));
    auto *outer = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages);

    QGroupBox *box = nullptr;
    Page(Pages, "Sensortyp", &box);
    auto *gl = new QVBoxLayout(box);
    auto radio = [&](const char *text, const char *name) {
        auto *r = new QRadioButton(QString::fromUtf8(text), box);
        r->setObjectName(QString::fromLatin1(name));
        gl->addWidget(r);
        return r;
    };
    RadioAI = radio("&Analogsensor (AI)", "RadioAI");
    RadioDI = radio("&Digitalsensor (DI)", "RadioDI");
    RadioPB = radio("&Sonde (i8144)", "RadioPB");
    gl->addStretch();

    auto listPage = [&](const char *title, const char *name) {
        QGroupBox *g = nullptr;
        Page(Pages, title, &g);
        QListWidget *l = List(name);
        (new QVBoxLayout(g))->addWidget(l);
        return l;
    };
    // Back() gets from an options page to its list by subtracting 1 from the index, so each
    // options page has to be created directly after its list page.
    auto optionsPage = [&](int32_t group, const char *title, const char *name) {
        QGroupBox *g = nullptr;
        Page(Pages, title, &g);
        auto *o = new TSenOptionsPanel(group, g);
        o->setObjectName(QString::fromLatin1(name));
        (new QVBoxLayout(g))->addWidget(o);
        return o;
    };
    ListAI = listPage("Analogsensor (AI)", "ListAI");
    OptionsAI = optionsPage(kGroupAI, "Analogsensor (AI)", "OptionsAI");
    ListDI = listPage("Digitaleingang (DI)", "ListDI");
    OptionsDI = optionsPage(kGroupDI, "Digitaleingang (DI)", "OptionsDI");

    Page(Pages, "Parallele Sonde (i8144)", &box);
    auto *pl = new QGridLayout(box);
    ListPB = List("ListPB");
    ListSen = List("ListSen");
    auto *lp = new QLabel(QStringLiteral("&Sonde"), box);
    // The buddy makes the label's shortcut move the focus to the list.
    lp->setBuddy(ListPB);
    auto *ls = new QLabel(QStringLiteral("S&ensoren"), box);
    ls->setBuddy(ListSen);
    pl->addWidget(lp, 0, 0);
    pl->addWidget(ListPB, 1, 0);
    pl->addWidget(ls, 2, 0);
    pl->addWidget(ListSen, 3, 0);
    // Clearing and filling a list also changes its current row. fFilling suppresses the handler
    // meanwhile, so that it does not act on a half-filled list.
    connect(ListPB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!fFilling)
            SelectSlot(row);
    });
    connect(ListSen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!fFilling)
            SelectSensor(row);
    });
    OptionsPB = optionsPage(kGroupPB, "Parallele Sonde (i8144)", "OptionsPB");
    Page(Pages, "Serielle Sonde");
    Page(Pages, "Serielle Sonde");

    outer->addLayout(WizardButtonRow(this, BtnBack, BtnNext, BtnOK, BtnCancel));
    connect(BtnBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { Next(); });
}

// Puts the wizard back to its first page and reads the inputs anew, so a dialog that is shown
// again starts from the current state of the target.
void TSelectSensorDlgForm::FormShow() {
    TranslateForm(this);
    setWindowTitle(LangText(QString::fromUtf8("Sensor auswählen"), QStringLiteral("Select sensor")));
    const int nAI = fTarget.NumAI(), nDI = fTarget.NumDI(), nPB = fTarget.NumPB();
    RadioAI->setEnabled(nAI > 0);
    RadioDI->setEnabled(nDI > 0);
    RadioPB->setEnabled(nPB > 0);
    (nAI > 0 ? RadioAI : nDI > 0 ? RadioDI : RadioPB)->setChecked(true);

    fFilling = true;
    ListAI->clear();
    for (int i = 0; i < nAI; ++i)
        ListAI->addItem(InputEntry(i, fTarget.AI[size_t(i)]));
    ListDI->clear();
    for (int i = 0; i < nDI; ++i)
        ListDI->addItem(InputEntry(i, fTarget.DI[size_t(i)]));
    ListPB->clear();
    for (int s = 0; s < nPB; ++s)
        ListPB->addItem(fTarget.GetFullNameOfPBi8144(s));
    fFilling = false;
    Fields.Sensor = nullptr;
    // The page is switched before the slot is selected, because SelectSlot changes the Next button
    // while the probe list is showing.
    Pages->setCurrentIndex(pgGroup);
    ListPB->setCurrentRow(nPB > 0 ? 0 : -1);
    // Called directly as well, since the list sends no signal when its row stays the same: without
    // slots it remains at -1 and the sensor list would not be cleared.
    SelectSlot(ListPB->currentRow());
    // The slot's first sensor becomes the sensor only once the probe group
    // is chosen.
    Fields.Sensor = nullptr;

    BtnBack->setEnabled(false);
    BtnNext->setVisible(true);
    BtnNext->setEnabled(true);
    BtnNext->setDefault(true);
    BtnOK->setVisible(false);
}

// A spontaneous event comes from the window system, for example when a minimised window is
// restored. Filling again then would throw the user back to the first page.
void TSelectSensorDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// Lists the sensors of a slot and makes the first one current. A slot outside the range leaves the
// list empty and Fields.Sensor null.
void TSelectSensorDlgForm::SelectSlot(int aSlot) {
    fFilling = true;
    ListSen->clear();
    const TPbMDL *pb = aSlot >= 0 && aSlot < fTarget.NumPB() ? &fTarget.PB[size_t(aSlot)] : nullptr;
    for (int j = 0; pb && j < kMaxSenPerPB; ++j)
        if (const TSenMDL *s = pb->Sen(j))
            ListSen->addItem(SensorIDToName(s->SensorID));
    fFilling = false;
    ListSen->setCurrentRow(ListSen->count() > 0 ? 0 : -1);
    SelectSensor(ListSen->currentRow());
    // On the group page Next must stay usable whatever the probe list holds, so the button follows
    // the sensor just on the probe page.
    if (Pages->currentIndex() == pgPBList)
        BtnNext->setEnabled(Fields.Sensor != nullptr);
}

// Fields.Sensor is a pointer into the target and not a copy, so it holds as long as the target's
// probe data stays in place.
void TSelectSensorDlgForm::SelectSensor(int aSensor) {
    const int slot = ListPB->currentRow();
    Fields.Sensor = slot >= 0 && slot < fTarget.NumPB() ? fTarget.PB[size_t(slot)].Sen(aSensor) : nullptr;
}

// Depends on Fields.SelectedGroup, which Next() sets on leaving the first page; a call before that
// may give the wrong panel.
TSenOptionsPanel *TSelectSensorDlgForm::OptionsOfGroup() const {
    switch (Fields.SelectedGroup) {
    case kGroupAI: return OptionsAI;
    case kGroupDI: return OptionsDI;
    default: return OptionsPB;
    }
}

// With aCanGoOn false the page is shown with Next disabled, as for a group with nothing to pick.
// Also restores the buttons after an options page, where OK had taken the place of Next.
void TSelectSensorDlgForm::ShowListPage(int aPage, bool aCanGoOn) {
    Pages->setCurrentIndex(aPage);
    BtnBack->setEnabled(true);
    BtnOK->setVisible(false);
    BtnNext->setVisible(true);
    BtnNext->setEnabled(aCanGoOn);
    BtnNext->setDefault(true);
}

// Back is left as it is: the list page before has already enabled it.
void TSelectSensorDlgForm::ShowOptionsPage(int aPage) {
    Pages->setCurrentIndex(aPage);
    BtnNext->setVisible(false);
    BtnOK->setVisible(true);
    BtnOK->setDefault(true);
}

// Carries out the step that leaves the current page: takes over its selection into Fields,
// prepares the next page and shows it. If nothing valid is selected on a list page, it returns and
// the page stays.
void TSelectSensorDlgForm::Next() {
    switch (Pages->currentIndex()) {
    case pgGroup:
        Fields.SelectedGroup = RadioAI->isChecked() ? kGroupAI : RadioDI->isChecked() ? kGroupDI : kGroupPB;
        // The group has to be stored first, because OptionsOfGroup() picks the panel by it.
        OptionsOfGroup()->SetColors(Fields);
        if (Fields.SelectedGroup == kGroupAI) {
            ListAI->setCurrentRow(ListAI->count() > 0 ? 0 : -1);
            ShowListPage(pgAIList, ListAI->count() > 0);
        } else if (Fields.SelectedGroup == kGroupDI) {
            ListDI->setCurrentRow(ListDI->count() > 0 ? 0 : -1);
            ShowListPage(pgDIList, ListDI->count() > 0);
        } else {
            // Row 0 may or may not be a change, so the signal cannot be relied on. It is
            // suppressed and SelectSlot is called once by hand, before the Next button is set from
            // Fields.Sensor.
            fFilling = true;
            ListPB->setCurrentRow(ListPB->count() > 0 ? 0 : -1);
            fFilling = false;
            SelectSlot(ListPB->currentRow());
            ShowListPage(pgPBList, Fields.Sensor != nullptr);
        }
        break;
    case pgAIList:
    case pgDIList: {
        const bool ai = Pages->currentIndex() == pgAIList;
        const int i = (ai ? ListAI : ListDI)->currentRow();
        if (i < 0 || i >= (ai ? fTarget.NumAI() : fTarget.NumDI()))
            return;
        TSenMDL &s = ai ? fTarget.AI[size_t(i)] : fTarget.DI[size_t(i)];
        // The index counts from 0, while the list shows the same input from 1: the entry "[3]" is
        // stored as 2.
        Fields.SelectedIdx = i;
        Fields.Sensor = &s;
        TSenOptionsPanel *o = ai ? OptionsAI : OptionsDI;
        if (ai) {
            o->LabelSensor->setText(s.GetSensorStr() + QStringLiteral(" [") + s.GetUnitStr() + QStringLiteral("]"));
            o->SpinPrec->setValue(s.GetDefaultViewPrec());
        } else {
            // A digital input shows its two state names in the brackets where an analog one shows
            // its unit, and its precision field is not set.
            o->LabelSensor->setText(s.GetSensorStr() + QStringLiteral(" [") + s.READ.sAliasOFF + QStringLiteral("/") +
                                    s.READ.sAliasON + QStringLiteral("]"));
        }
        o->EditTitle->setText(Fields.SelectedTitle);
        ShowOptionsPage(ai ? pgAIOptions : pgDIOptions);
        break;
    }
    case pgPBList: {
        const int slot = ListPB->currentRow(), sub = ListSen->currentRow();
        if (!Fields.Sensor)
            return;
        // For a probe two numbers identify the sensor: the slot goes into SelectedIdx and the row
        // in the sensor list into SelectedSubIdx.
        Fields.SelectedIdx = slot;
        Fields.SelectedSubIdx = sub;
        const TSenMDL &s = *Fields.Sensor;
        OptionsPB->LabelSlot->setText(fTarget.GetFullNameOfPBi8144(slot));
        OptionsPB->LabelSensor->setText(SensorIDToName(s.SensorID));
        OptionsPB->SpinPrec->setValue(s.GetDefaultViewPrec());
        OptionsPB->EditTitle->setText(Fields.SelectedTitle);
        OptionsPB->SetProbeLists(fTarget, slot, sub, s.GetDefaultViewUnit(), 0);
        ShowOptionsPage(pgPBOptions);
        break;
    }
    default: break;
    }
}

// Does not undo what Next() wrote to Fields; going forward again overwrites it.
void TSelectSensorDlgForm::Back() {
    switch (Pages->currentIndex()) {
    case pgAIList:
    case pgDIList:
    case pgPBList:
    case pgSerialList:
        Pages->setCurrentIndex(pgGroup);
        BtnBack->setEnabled(false);
        BtnNext->setEnabled(true);
        break;
    case pgAIOptions:
    case pgDIOptions:
    case pgPBOptions:
    // An options page is reached only with a valid selection on the list before it, so Next can be
    // enabled without a new check.
    case pgSerialOptions: ShowListPage(Pages->currentIndex() - 1, true); break;
    default: break;
    }
}

// OK counts only on an options page; elsewhere, for instance through a key press, it is ignored
// and the dialog stays open. After a cancel Fields may hold part of a choice, so the caller has to
// go by the dialog result.
void TSelectSensorDlgForm::done(int r) {
    if (r == mrOk) {
        const int page = Pages->currentIndex();
        if (page != pgAIOptions && page != pgDIOptions && page != pgPBOptions)
            return;
        OptionsOfGroup()->Store(Fields);
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
