/*
 * Builds the three logger-data option dialogs out of page pieces from their base classes and moves
 * settings between an option record and the controls. Each constructor creates the controls, which
 * must exist before a record is put into them. Defaults and loads fill the record first and then
 * the controls through SetData; a save runs the other way, GetData first and the registry after
 * it. AfterShow puts in the texts these dialogs word for themselves and, in the Excel dialog,
 * draws a sample table that follows the date and time settings.
 */
#include "views/KVOptionsCnvMdlDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "base/KVTime.h"
#include "platform/KVFormat.h"
#include "views/KVDatePick.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Texts of these dialogs the probe dialogs do not have.
const TKVTextPairs kPairs{
    {"&Eingänge", "&Inputs"},
    {"Einstellungen Textformat Konvertierung (MDL-Daten)", "Text format conversion settings (MDL data)"},
    {"Einstellungen für Hydra Textformat Konvertierung (MDL-Daten)",
     "Hydra text format conversion settings (MDL data)"},
    {"Einstellungen Excel Konvertierung (MDL-Daten)", "Excel conversion settings (MDL data)"},
    {"Analogeingänge", "Analog inputs"},
    {"Digitaleingänge", "Digital inputs"},
    {"Als &Digitalwert ausgeben (0/1)", "Output as &digital value (0/1)"},
    {"&Konvertierung durchführen", "Perform &conversion"},
    // The page keeps its accelerator; its date check box, which would share
    // it, takes another letter.
    {"Datu&m", "Dat&e"},
    {"Automatischen &Kopftext ausgeben", "Output automatic &header text"},
    {"Ersatzte&xt bei Fehlwerten", "Replacement te&xt for missing values"},
    {"Tre&nnzeichen (ASCII-Wert)", "Sepa&rator (ASCII value)"},
    {"Kopftext &unten", "Header text &bottom"},
    {"Abstand zur &vorherigen Messung", "Interval since pre&vious measurement"},
    {"Pegel-/Drucksensoren", "Level/pressure sensors"},
    {"Andere Sensoren in Sonden", "Other sensors in probes"},
    {"Ascii Code eingeben (31=kein Zeichen, 32=Leerzeichen)", "Enter the ASCII code (31 = no character, 32 = blank)"},
};

// Texts these dialogs word apart from the probe dialogs, whose form-text
// pairs take the same German texts: set after the form is translated.
void SetOwnTexts(TOptionsCnvKdlDlgBase &d, const char *aFileAutoGerman) {
    // The pointer is null unless the dialog made the switch. The German text is a parameter
    // because the Hydra dialog abbreviates it; the English is the same for all three.
    if (d.CheckBoxFileName)
        d.CheckBoxFileName->setText(
            LangText(QString::fromUtf8(aFileAutoGerman), QStringLiteral("Generate file name automatically")));
    // Found by object name, so a dialog without this group, such as Hydra, is passed over.
    if (auto *from = d.findChild<QGroupBox *>(QStringLiteral("GroupFileAuto")))
        from->setTitle(LangText(QStringLiteral("Dateiname erzeugen aus"), QStringLiteral("Generate file name from")));
}

// Record and controls move together: defaults and loads fill the controls,
// a save takes them first.
template <class D, class R> void Defaults(D &d, R &rec, void (*aDefaults)(R &)) {
    // The record is overwritten before the controls, so entries not yet saved are lost.
    aDefaults(rec);
    d.SetData(rec);
}
template <class D, class R> void Load(D &d, R &rec, void (*aLoad)(kvplatform::TKVRootKey, const QString &, R &)) {
    // fKeyRoot and fKey are read at this moment, so the caller has to set them before the load.
    aLoad(d.fKeyRoot, d.fKey, rec);
    d.SetData(rec);
}
template <class D, class R> void Save(D &d, R &rec, void (*aSave)(kvplatform::TKVRootKey, const QString &, const R &)) {
    // GetData writes into the dialog's own record, so fields without a control go back to the
    // registry as they stand there.
    d.GetData(rec);
    aSave(d.fKeyRoot, d.fKey, rec);
}

} // namespace

// ---- text ------------------------------------------------------------------

namespace {
// Designated initializers have to keep the member order of TKVTxtCnvWording. DateChars leaves out
// the blank and the letters h, n and s, which the Excel dialog's date mask accepts.
const TKVTxtCnvWording kTxtMdlWording{.ErrText = "Ersatzte&xt bei Fehlwerten",
                                      .Separator = "Tre&nnzeichen (ASCII-Wert)",
                                      .HeaderBottom = "Kopftext &unten",
                                      .Date = "Datu&m",
                                      .TimeDiff = "Abstand zur &vorherigen Messung",
                                      .DateChars = "./:,cdegmy",
                                      .IndexFirst = true,
                                      .CodeTips = true};
} // namespace

// Calls the base class's builder pieces in the order the page shows them. SetShared and GetShared
// use the controls of all these pieces without a null check, so none may be dropped.
TOptionsCnvTxtMdlDlgForm::TOptionsCnvTxtMdlDlgForm(QWidget *owner) : TOptionsCnvTxtDlgBase(kTxtMdlWording, owner) {
    setObjectName(QStringLiteral("OptionsCnvTxtMdlDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Textformat Konvertierung (MDL-Daten)"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    l->addWidget(AlignmentBox());
    l->addWidget(HeaderBox("Automatischen &Kopftext ausgeben"));
    l->addLayout(CharRows());
    AddFileNameChoice(l);
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    l->addStretch();

    // AddPage points l at the new page's layout; whatever is added from here on no longer lands on
    // the first page.
    AddPage(QStringLiteral("&Texte"), l);
    AddMemos(l);
    AddDateTimePage();
    Values.Build(Pages, true, true);
    setMinimumWidth(560);
}

void TOptionsCnvTxtMdlDlgForm::AfterShow() {
    SetOwnTexts(*this, "Dateiname automatisch erzeugen");
    // The base version still has to run: it sets the enabled states and the two character panels
    // from the controls.
    TOptionsCnvTxtDlgBase::AfterShow();
}

void TOptionsCnvTxtMdlDlgForm::SetDefaults() { Defaults(*this, Data, KVOptCnvTxtMDL::SetDefaults); }
void TOptionsCnvTxtMdlDlgForm::LoadFromRegistry() { Load(*this, Data, KVOptCnvTxtMDL::LoadFromRegistry); }
void TOptionsCnvTxtMdlDlgForm::SaveToRegistry() { Save(*this, Data, KVOptCnvTxtMDL::SaveToRegistry); }

void TOptionsCnvTxtMdlDlgForm::SetData(const TKVOptCnvTxtMDL &r) {
    SetShared(r);
    Values.Set(r);
    // Needed besides the toggled signals, which fire only on a change: if WithDate is already
    // unchecked and the record says false, no signal comes and the date mask would keep its old
    // enabled state.
    UpdateGroups();
}

void TOptionsCnvTxtMdlDlgForm::GetData(TKVOptCnvTxtMDL &r) const {
    GetShared(r);
    Values.Get(r);
}

// ---- Hydra -----------------------------------------------------------------

TOptionsCnvHpcMdlDlgForm::TOptionsCnvHpcMdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvHpcMdlDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen für Hydra Textformat Konvertierung (MDL-Daten)"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    CheckBoxFileName = NewCheck("Dateiname autom. erzeugen", "CheckBoxFileName");
    l->addWidget(CheckBoxFileName);
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    // The position of an entry is what gets converted to a mode, so this list and PrsModeToIndex
    // must keep the same order.
    l->addWidget(ModeGroup(PrsModeItems(), PrsMode, "PrsMode"));
    l->addStretch();
    setMinimumWidth(460);
}

void TOptionsCnvHpcMdlDlgForm::AfterShow() { SetOwnTexts(*this, "Dateiname autom. erzeugen"); }

void TOptionsCnvHpcMdlDlgForm::SetDefaults() { Defaults(*this, fData, KVOptCnvHpcMDL::SetDefaults); }
void TOptionsCnvHpcMdlDlgForm::LoadFromRegistry() { Load(*this, fData, KVOptCnvHpcMDL::LoadFromRegistry); }
void TOptionsCnvHpcMdlDlgForm::SaveToRegistry() { Save(*this, fData, KVOptCnvHpcMDL::SaveToRegistry); }
void TOptionsCnvHpcMdlDlgForm::SetData(const TKVOptCnvHpcMDL &r) {
    CheckBoxFileName->setChecked(r.FileAuto);
    EditPath->setText(r.Path);
    // Mode 3, for example, is the third entry and checks button 2; GetData turns 2 back into 3.
    SetChecked(PrsMode, PrsModeToIndex(r.PrsMode));
}
void TOptionsCnvHpcMdlDlgForm::GetData(TKVOptCnvHpcMDL &r) const {
    r.FileAuto = CheckBoxFileName->isChecked();
    r.Path = EditPath->text();
    r.PrsMode = IndexToPrsMode(Checked(PrsMode));
}

// ---- Excel -----------------------------------------------------------------

TOptionsCnvXlsMdlDlgForm::TOptionsCnvXlsMdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvXlsMdlDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Excel Konvertierung (MDL-Daten)"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    CheckBoxHeader = NewCheck("Automatische &Infoseite erzeugen", "CheckBoxHeader");
    l->addWidget(CheckBoxHeader);
    CheckBoxFileName = NewCheck("Dateiname automatisch erzeugen", "CheckBoxFileName");
    l->addWidget(CheckBoxFileName);
    l->addWidget(RadioBox("Dateiname erzeugen aus", FileAutoItems(), GroupFileAuto, "GroupFileAuto"));
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    auto *form = new QFormLayout;
    EditErrText = NewEdit("EditErrText", 6);
    // Worded as in the text dialog, whose pair gives the design's English.
    form->addRow(QString::fromUtf8("Ersatzte&xt bei Fehlwerten"), EditErrText);
    auto *dt = new QGridLayout;
    WithDate = NewCheck("&Datum", "WithDate");
    EditDateMask = NewEdit("EditDateMask");
    // Takes the time letters h, n and s as well, so one date column can also show the time.
    SetMask(EditDateMask, QStringLiteral(" ,./:dmyhns"));
    WithTime = NewCheck("&Uhrzeit", "WithTime");
    EditTimeMask = NewEdit("EditTimeMask");
    SetMask(EditTimeMask, QStringLiteral(" ,./:hns"));
    dt->addWidget(WithDate, 0, 0);
    dt->addWidget(EditDateMask, 0, 1);
    dt->addWidget(WithTime, 1, 0);
    dt->addWidget(EditTimeMask, 1, 1);
    l->addLayout(form);
    l->addLayout(dt);
    auto *res = new QGroupBox(QStringLiteral("Ergebnis"));
    auto *rl = new QVBoxLayout(res);
    // Eight columns hold the row number, up to two for date and time and four sample values, which
    // makes seven; the last stays blank.
    GridDemo = new QTableWidget(10, 8);
    GridDemo->setObjectName(QStringLiteral("GridDemo"));
    GridDemo->horizontalHeader()->hide();
    GridDemo->verticalHeader()->hide();
    GridDemo->verticalHeader()->setDefaultSectionSize(16);
    GridDemo->setColumnWidth(0, 24);
    GridDemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette gp = GridDemo->palette();
    gp.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    GridDemo->setPalette(gp);
    // Ten rows of 16 pixels plus 6 make 166; adjust this together with the row count or the row
    // height.
    GridDemo->setMinimumHeight(10 * 16 + 6);
    rl->addWidget(GridDemo);
    l->addWidget(res);
    // Only a holder for the pointers: it ends with the constructor, so the controls this dialog
    // needs are copied out of it below.
    TKVValuePagesMDL units;
    units.Build(Pages, false, false);
    PrsMode = units.PrsMode;
    BoxPrsUnit = units.BoxPrsUnit;
    BoxTmpUnit = units.BoxTmpUnit;
    BoxCndUnit = units.BoxCndUnit;
    BoxPhvUnit = units.BoxPhvUnit;
    BoxRdxUnit = units.BoxRdxUnit;
    // Connected once the grid and all four inputs exist, because DrawDemo reads every one of them.
    // These redraws pass no time, so they start from the current time even after a call with a
    // fixed one.
    connect(WithDate, &QCheckBox::toggled, this, [this] { DrawDemo(); });
    connect(WithTime, &QCheckBox::toggled, this, [this] { DrawDemo(); });
    connect(EditDateMask, &QLineEdit::textChanged, this, [this] { DrawDemo(); });
    connect(EditTimeMask, &QLineEdit::textChanged, this, [this] { DrawDemo(); });
    setMinimumWidth(620);
}

void TOptionsCnvXlsMdlDlgForm::AfterShow() {
    SetOwnTexts(*this, "Dateiname automatisch erzeugen");
    CheckBoxHeader->setText(
        LangText(QStringLiteral("Automatische &Infoseite erzeugen"), QStringLiteral("Create automatic &info page")));
    // Drawn here in any case: setting a control to the value it already has sends no signal, and
    // the grid could otherwise still be empty.
    DrawDemo();
}

// Saves first, so the record already holds the controls' values when the caller sees mrOk. Going
// through the base accept() instead would bring the folder question back.
void TOptionsCnvXlsMdlDlgForm::accept() {
    SaveToRegistry();
    TKVDialogForm::done(mrOk);
}

void TOptionsCnvXlsMdlDlgForm::DrawDemo(uint32_t aNow) {
    // Because 0 means now, device time 0 itself cannot be previewed.
    const uint32_t now = aNow ? aNow : NowDevTime();
    // Rounds down to a multiple of 60: 125 becomes 120, and the ten rows then run from 120 to 660.
    const uint32_t t0 = now - now % 60;
    // An unticked part gets no column at all, and the values move left; a ticked part with an
    // empty mask keeps its column, left blank.
    QStringList masks;
    if (WithDate->isChecked())
        masks << EditDateMask->text();
    if (WithTime->isChecked())
        masks << EditTimeMask->text();
    // Fixed samples; the chosen units and the level mode do not change them.
    static const double kValues[] = {1.25, 12.5, 512, 7.02};
    for (int r = 0; r < GridDemo->rowCount(); ++r) {
        auto set = [&](int c, const QString &text) {
            // A cell has no item until the first draw; later draws reuse it. The table takes
            // ownership in setItem.
            QTableWidgetItem *it = GridDemo->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                GridDemo->setItem(r, c, it);
            }
            it->setText(text);
        };
        set(0, QString::number(r + 1));
        const double dt = DevTimeToDateTime(t0 + 60u * uint32_t(r));
        int c = 1;
        for (const QString &m : masks)
            set(c++, m.isEmpty() ? QString() : kvplatform::FormatDateTime(m, dt));
        // QString::number writes a point whatever the locale, so the comma is put in by hand: 12.5
        // gives 12,50.
        for (double v : kValues)
            set(c++, QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
        // Clears what an earlier, wider draw left behind. With date and time the last value, 7,02,
        // stands in column 6; with only one of them the values end in column 5.
        while (c < GridDemo->columnCount())
            set(c++, QString());
    }
    // Runs after the cells are filled, as the widths come from their contents. Column 0 keeps its
    // fixed 24 pixels.
    for (int c = 1; c < GridDemo->columnCount(); ++c)
        GridDemo->resizeColumnToContents(c);
}

void TOptionsCnvXlsMdlDlgForm::SetDefaults() { Defaults(*this, Data, KVOptCnvXlsMDL::SetDefaults); }
void TOptionsCnvXlsMdlDlgForm::LoadFromRegistry() { Load(*this, Data, KVOptCnvXlsMDL::LoadFromRegistry); }
void TOptionsCnvXlsMdlDlgForm::SaveToRegistry() { Save(*this, Data, KVOptCnvXlsMDL::SaveToRegistry); }

void TOptionsCnvXlsMdlDlgForm::SetData(const TKVOptCnvXlsMDL &r) {
    CheckBoxHeader->setChecked(r.Header);
    CheckBoxFileName->setChecked(r.FileAuto);
    // A stored index outside 0 to 3 checks the first button, and the next save writes 0.
    SetChecked(GroupFileAuto, r.FileAutoIdx >= 0 && r.FileAutoIdx <= 3 ? r.FileAutoIdx : 0);
    EditPath->setText(r.Path);
    EditErrText->setText(r.ErrText);
    WithDate->setChecked(r.WithDate);
    WithTime->setChecked(r.WithTime);
    EditDateMask->setText(r.DateFormat);
    EditTimeMask->setText(r.TimeFormat);
    SetChecked(PrsMode, PrsModeToIndex(r.PrsMode));
    // The index counts within the unit list of the given sensor id, so each box needs the same id
    // here and in GetData.
    auto unit = [](QComboBox *b, int32_t id, int32_t u) { b->setCurrentIndex(UnitIDToUnitListIndex(id, u)); };
    unit(BoxPrsUnit, 16, r.PrsUnit);
    unit(BoxTmpUnit, 48, r.TmpUnit);
    unit(BoxCndUnit, 64, r.CndUnit);
    unit(BoxPhvUnit, 80, r.PhvUnit);
    unit(BoxRdxUnit, 96, r.RdxUnit);
}

void TOptionsCnvXlsMdlDlgForm::GetData(TKVOptCnvXlsMDL &r) const {
    r.Header = CheckBoxHeader->isChecked();
    r.FileAuto = CheckBoxFileName->isChecked();
    r.FileAutoIdx = Checked(GroupFileAuto);
    r.Path = EditPath->text();
    r.ErrText = EditErrText->text();
    r.WithDate = WithDate->isChecked();
    r.WithTime = WithTime->isChecked();
    r.DateFormat = EditDateMask->text();
    r.TimeFormat = EditTimeMask->text();
    r.PrsMode = IndexToPrsMode(Checked(PrsMode));
    auto unit = [](const QComboBox *b, int32_t id) {
        // A combo box without a selection reports -1, which the cast would turn into 255; it is
        // read as entry 0 instead.
        return UnitListIndexToUnitID(id, uint8_t(std::max(0, b->currentIndex())));
    };
    r.PrsUnit = unit(BoxPrsUnit, 16);
    r.TmpUnit = unit(BoxTmpUnit, 48);
    r.CndUnit = unit(BoxCndUnit, 64);
    r.PhvUnit = unit(BoxPhvUnit, 80);
    r.RdxUnit = unit(BoxRdxUnit, 96);
}
