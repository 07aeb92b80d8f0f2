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

const QStringList kPrsModes{"&Druck/Pegel ü. Sensor", "Abstich bzgl. &ROK", "Abstich bzgl. &GOK",
                            "Pegel über &Normal-Null"};
const QStringList kFileAuto{"Eindeutiger Name aus Sondendaten erzeugen", "Name der Aufzeichnung", "Name der Messtelle",
                            "Name des Messfelds/Projekt"};

// Range of the fill and separator codes: 31 stands for no character, 32
// for a blank, up to the last printable ASCII character.
constexpr int kCharCodeLowest = 31;
constexpr int kCharCodeHighest = 126;

QSpinBox *NewSpin(int lo, int hi, const char *name) {
    auto *s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

QCheckBox *NewCheck(const char *text, const char *name) {
    auto *c = new QCheckBox(QString::fromUtf8(text));
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox *Radios(const char *title, const QStringList &items, QButtonGroup *&g, const char *name) {
    auto *box = new QGroupBox(QString::fromUtf8(title));
    box->setObjectName(QString::fromLatin1(name));
    auto *bl = new QVBoxLayout(box);
    g = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i]);
        b->setObjectName(QString::fromLatin1(name) + QString::number(i));
        g->addButton(b, i);
        bl->addWidget(b);
    }
    return box;
}

QRegularExpressionValidator *MaskValidator(const QString &chars, QObject *parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[") + chars + QStringLiteral("]*")),
                                           parent);
}

void Check(QButtonGroup *g, int index) {
    if (QAbstractButton *b = g->button(index))
        b->setChecked(true);
}
int CheckedIndex(const QButtonGroup *g) { return std::max(0, g->checkedId()); }

QLineEdit *NewEdit(const char *name, int maxLen = 0) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    if (maxLen > 0)
        e->setMaxLength(maxLen);
    return e;
}

// Texts these dialogs word apart from the probe dialogs, whose form-text
// pairs take the same German texts: set after the form is translated.
void SetOwnTexts(TOptionsCnvKdlDlgBase &d, const char *aFileAutoGerman) {
    if (d.CheckBoxFileName)
        d.CheckBoxFileName->setText(
            LangText(QString::fromUtf8(aFileAutoGerman), QStringLiteral("Generate file name automatically")));
    if (auto *from = d.findChild<QGroupBox *>(QStringLiteral("GroupFileAuto")))
        from->setTitle(LangText(QStringLiteral("Dateiname erzeugen aus"), QStringLiteral("Generate file name from")));
}

// Record and controls move together: defaults and loads fill the controls,
// a save takes them first.
template <class D, class R> void Defaults(D &d, R &rec, void (*aDefaults)(R &)) {
    aDefaults(rec);
    d.SetData(rec);
}
template <class D, class R> void Load(D &d, R &rec, void (*aLoad)(kvplatform::TKVRootKey, const QString &, R &)) {
    aLoad(d.fKeyRoot, d.fKey, rec);
    d.SetData(rec);
}
template <class D, class R> void Save(D &d, R &rec, void (*aSave)(kvplatform::TKVRootKey, const QString &, const R &)) {
    d.GetData(rec);
    aSave(d.fKeyRoot, d.fKey, rec);
}

} // namespace

// ---- text ------------------------------------------------------------------

TOptionsCnvTxtMdlDlgForm::TOptionsCnvTxtMdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvTxtMdlDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Textformat Konvertierung (MDL-Daten)"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    l->addWidget(Radios("Ausrichtung", {"&Linksbündig", "&Rechtsbündig"}, GroupELAlign, "GroupELAlign"));
    CheckBoxHeader = NewCheck("Automatischen &Kopftext ausgeben", "CheckBoxHeader");
    l->addWidget(CheckBoxHeader);
    auto *chars = new QFormLayout;
    EditErrText = NewEdit("EditErrText", 6);
    chars->addRow(QString::fromUtf8("Ersatzte&xt bei Fehlwerten"), EditErrText);
    auto charRow = [&](const char *label, QSpinBox *&spin, QLabel *&panel, const char *name, const char *pname) {
        spin = NewSpin(kCharCodeLowest, kCharCodeHighest, name);
        spin->setToolTip(QStringLiteral("Ascii Code eingeben (31=kein Zeichen, 32=Leerzeichen)"));
        panel = new QLabel;
        panel->setObjectName(QString::fromLatin1(pname));
        panel->setFrameShape(QFrame::Panel);
        panel->setMinimumWidth(60);
        auto *r = new QHBoxLayout;
        r->addWidget(spin);
        r->addWidget(panel);
        r->addStretch();
        auto *caption = new QLabel(QString::fromUtf8(label));
        caption->setBuddy(spin);
        chars->addRow(caption, r);
        connect(spin, &QSpinBox::valueChanged, panel, [panel](int v) { panel->setText(CharCodeText(v)); });
    };
    charRow("Tre&nnzeichen (ASCII-Wert)", EditSep, PanelSep, "EditSep", "PanelSep");
    charRow("&Füllzeichen (ASCII-Wert)", EditFill, PanelFill, "EditFill", "PanelFill");
    l->addLayout(chars);
    CheckBoxFileName = NewCheck("Dateiname automatisch erzeugen", "CheckBoxFileName");
    l->addWidget(CheckBoxFileName);
    l->addWidget(Radios("Dateiname erzeugen aus", kFileAuto, GroupFileAuto, "GroupFileAuto"));
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    l->addStretch();

    AddPage(QStringLiteral("&Texte"), l);
    auto memo = [&](const char *label, QPlainTextEdit *&m, const char *name) {
        auto *caption = new QLabel(QString::fromUtf8(label));
        m = new QPlainTextEdit;
        m->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(m);
        l->addWidget(caption);
        l->addWidget(m);
    };
    memo("&Kopftext oben", MemoHeaderTop, "MemoHeaderTop");
    memo("Kopftext &unten", MemoHeaderBtn, "MemoHeaderBtn");
    memo("&Fusstext", MemoFooter, "MemoFooter");

    AddPage(QStringLiteral("&Datum/Uhrzeit"), l);
    auto *dt = new QGridLayout;
    int row = 0;
    auto check = [&](const char *text, const char *name) {
        QCheckBox *c = NewCheck(text, name);
        dt->addWidget(c, row, 0);
        return c;
    };
    WithIndex = check("Datensatz-&Nr", "WithIndex");
    EditIndexLen = NewSpin(0, 100, "EditIndexLen");
    dt->addWidget(EditIndexLen, row++, 1);
    WithDate = check("Datu&m", "WithDate");
    EditDateMask = NewEdit("EditDateMask");
    // The letters of the date format (c, e, g for the era forms of the
    // converters' date formatting) and its separators; no blank.
    EditDateMask->setValidator(MaskValidator(QStringLiteral("./:,cdegmy"), EditDateMask));
    dt->addWidget(EditDateMask, row++, 1, 1, 3);
    WithTime = check("&Uhrzeit", "WithTime");
    EditTimeMask = NewEdit("EditTimeMask");
    EditTimeMask->setValidator(MaskValidator(QStringLiteral(",./:hns"), EditTimeMask));
    dt->addWidget(EditTimeMask, row++, 1, 1, 3);
    QStringList timeUnits;
    FillTimeUnitList(timeUnits);
    auto timeRow = [&](const char *text, const char *name, QCheckBox *&c, QSpinBox *&len, QSpinBox *&prec,
                       QComboBox *&unit, const char *ln, const char *pn, const char *un) {
        c = check(text, name);
        len = NewSpin(0, 100, ln);
        prec = NewSpin(0, 100, pn);
        unit = new QComboBox;
        unit->setObjectName(QString::fromLatin1(un));
        unit->addItems(timeUnits);
        dt->addWidget(len, row, 1);
        dt->addWidget(prec, row, 2);
        dt->addWidget(unit, row++, 3);
    };
    timeRow("&Zeitabstand zur ersten Messung", "WithTOffs", WithTOffs, EditTOffsLen, EditTOffsPrec, UnitTOffs,
            "EditTOffsLen", "EditTOffsPrec", "UnitTOffs");
    timeRow("Abstand zur &vorherigen Messung", "WithTDiff", WithTDiff, EditTDiffLen, EditTDiffPrec, UnitTDiff,
            "EditTDiffLen", "EditTDiffPrec", "UnitTDiff");
    dt->addWidget(new QLabel(QStringLiteral("Länge")), row, 1);
    dt->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), row, 2);
    l->addLayout(dt);
    l->addStretch();
    for (QCheckBox *c : {WithDate, WithTime, WithIndex, WithTOffs, WithTDiff})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateGroups(); });
    Values.Build(Pages, true, true);
    setMinimumWidth(560);
}

void TOptionsCnvTxtMdlDlgForm::UpdateGroups() {
    EditDateMask->setEnabled(WithDate->isChecked());
    EditTimeMask->setEnabled(WithTime->isChecked());
    EditIndexLen->setEnabled(WithIndex->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{EditTOffsLen, EditTOffsPrec, UnitTOffs})
        w->setEnabled(WithTOffs->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{EditTDiffLen, EditTDiffPrec, UnitTDiff})
        w->setEnabled(WithTDiff->isChecked());
}

void TOptionsCnvTxtMdlDlgForm::AfterShow() {
    SetOwnTexts(*this, "Dateiname automatisch erzeugen");
    UpdateGroups();
    PanelSep->setText(CharCodeText(EditSep->value()));
    PanelFill->setText(CharCodeText(EditFill->value()));
}

void TOptionsCnvTxtMdlDlgForm::SetDefaults() { Defaults(*this, Data, KVOptCnvTxtMDL::SetDefaults); }
void TOptionsCnvTxtMdlDlgForm::LoadFromRegistry() { Load(*this, Data, KVOptCnvTxtMDL::LoadFromRegistry); }
void TOptionsCnvTxtMdlDlgForm::SaveToRegistry() { Save(*this, Data, KVOptCnvTxtMDL::SaveToRegistry); }

void TOptionsCnvTxtMdlDlgForm::SetData(const TKVOptCnvTxtMDL &r) {
    auto lf = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    Check(GroupELAlign, r.AlignIndex == 0 ? 0 : 1);
    CheckBoxHeader->setChecked(r.Header);
    CheckBoxFileName->setChecked(r.FileAuto);
    Check(GroupFileAuto, r.FileAutoIdx >= 0 && r.FileAutoIdx <= 3 ? r.FileAutoIdx : 0);
    EditPath->setText(r.Path);
    EditErrText->setText(r.ErrText);
    EditSep->setValue(r.SepChar);
    EditFill->setValue(r.FillChar);
    PanelSep->setText(CharCodeText(r.SepChar));
    PanelFill->setText(CharCodeText(r.FillChar));
    MemoHeaderTop->setPlainText(lf(r.HeaderTop));
    MemoHeaderBtn->setPlainText(lf(r.HeaderBtn));
    MemoFooter->setPlainText(lf(r.Footer));
    WithIndex->setChecked(r.WithIndex);
    EditIndexLen->setValue(r.IndexLen);
    WithDate->setChecked(r.WithDate);
    WithTime->setChecked(r.WithTime);
    EditDateMask->setText(r.DateFormat);
    EditTimeMask->setText(r.TimeFormat);
    WithTDiff->setChecked(r.WithTDiff);
    EditTDiffLen->setValue(r.TDiffLen);
    EditTDiffPrec->setValue(r.TDiffPrec);
    UnitTDiff->setCurrentIndex(TimeUnitToIndex(r.TDiffUnit));
    WithTOffs->setChecked(r.WithTOffs);
    EditTOffsLen->setValue(r.TOffsLen);
    EditTOffsPrec->setValue(r.TOffsPrec);
    UnitTOffs->setCurrentIndex(TimeUnitToIndex(r.TOffsUnit));
    Values.Set(r);
    UpdateGroups();
}

void TOptionsCnvTxtMdlDlgForm::GetData(TKVOptCnvTxtMDL &r) const {
    auto crlf = [](const QPlainTextEdit *m) {
        return m->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    };
    r.AlignIndex = CheckedIndex(GroupELAlign);
    r.Header = CheckBoxHeader->isChecked();
    r.FileAuto = CheckBoxFileName->isChecked();
    r.FileAutoIdx = CheckedIndex(GroupFileAuto);
    r.Path = EditPath->text();
    r.ErrText = EditErrText->text();
    r.SepChar = EditSep->value();
    r.FillChar = EditFill->value();
    r.HeaderTop = crlf(MemoHeaderTop);
    r.HeaderBtn = crlf(MemoHeaderBtn);
    r.Footer = crlf(MemoFooter);
    r.WithIndex = WithIndex->isChecked();
    r.IndexLen = EditIndexLen->value();
    r.WithDate = WithDate->isChecked();
    r.WithTime = WithTime->isChecked();
    r.DateFormat = EditDateMask->text();
    r.TimeFormat = EditTimeMask->text();
    r.WithTDiff = WithTDiff->isChecked();
    r.TDiffLen = EditTDiffLen->value();
    r.TDiffPrec = EditTDiffPrec->value();
    r.TDiffUnit = TimeUnitListIndexToUnitID(std::max(0, UnitTDiff->currentIndex()));
    r.WithTOffs = WithTOffs->isChecked();
    r.TOffsLen = EditTOffsLen->value();
    r.TOffsPrec = EditTOffsPrec->value();
    r.TOffsUnit = TimeUnitListIndexToUnitID(std::max(0, UnitTOffs->currentIndex()));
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
    l->addWidget(Radios("Ausgabe als", kPrsModes, PrsMode, "PrsMode"));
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
    Check(PrsMode, PrsModeToIndex(r.PrsMode));
}
void TOptionsCnvHpcMdlDlgForm::GetData(TKVOptCnvHpcMDL &r) const {
    r.FileAuto = CheckBoxFileName->isChecked();
    r.Path = EditPath->text();
    r.PrsMode = IndexToPrsMode(CheckedIndex(PrsMode));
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
    l->addWidget(Radios("Dateiname erzeugen aus", kFileAuto, GroupFileAuto, "GroupFileAuto"));
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    auto *form = new QFormLayout;
    EditErrText = NewEdit("EditErrText", 6);
    // Worded as in the text dialog, whose pair gives the design's English.
    form->addRow(QString::fromUtf8("Ersatzte&xt bei Fehlwerten"), EditErrText);
    auto *dt = new QGridLayout;
    WithDate = NewCheck("&Datum", "WithDate");
    EditDateMask = NewEdit("EditDateMask");
    EditDateMask->setValidator(MaskValidator(QStringLiteral(" ,./:dmyhns"), EditDateMask));
    WithTime = NewCheck("&Uhrzeit", "WithTime");
    EditTimeMask = NewEdit("EditTimeMask");
    EditTimeMask->setValidator(MaskValidator(QStringLiteral(" ,./:hns"), EditTimeMask));
    dt->addWidget(WithDate, 0, 0);
    dt->addWidget(EditDateMask, 0, 1);
    dt->addWidget(WithTime, 1, 0);
    dt->addWidget(EditTimeMask, 1, 1);
    l->addLayout(form);
    l->addLayout(dt);
    auto *res = new QGroupBox(QStringLiteral("Ergebnis"));
    auto *rl = new QVBoxLayout(res);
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
    GridDemo->setMinimumHeight(10 * 16 + 6);
    rl->addWidget(GridDemo);
    l->addWidget(res);
    TKVValuePagesMDL units;
    units.Build(Pages, false, false);
    PrsMode = units.PrsMode;
    BoxPrsUnit = units.BoxPrsUnit;
    BoxTmpUnit = units.BoxTmpUnit;
    BoxCndUnit = units.BoxCndUnit;
    BoxPhvUnit = units.BoxPhvUnit;
    BoxRdxUnit = units.BoxRdxUnit;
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
    DrawDemo();
}

void TOptionsCnvXlsMdlDlgForm::accept() {
    SaveToRegistry();
    TKVDialogForm::done(mrOk);
}

void TOptionsCnvXlsMdlDlgForm::DrawDemo(uint32_t aNow) {
    const uint32_t now = aNow ? aNow : NowDevTime();
    const uint32_t t0 = now - now % 60;
    QStringList masks;
    if (WithDate->isChecked())
        masks << EditDateMask->text();
    if (WithTime->isChecked())
        masks << EditTimeMask->text();
    static const double kValues[] = {1.25, 12.5, 512, 7.02};
    for (int r = 0; r < GridDemo->rowCount(); ++r) {
        auto set = [&](int c, const QString &text) {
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
        for (double v : kValues)
            set(c++, QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
        while (c < GridDemo->columnCount())
            set(c++, QString());
    }
    for (int c = 1; c < GridDemo->columnCount(); ++c)
        GridDemo->resizeColumnToContents(c);
}

void TOptionsCnvXlsMdlDlgForm::SetDefaults() { Defaults(*this, Data, KVOptCnvXlsMDL::SetDefaults); }
void TOptionsCnvXlsMdlDlgForm::LoadFromRegistry() { Load(*this, Data, KVOptCnvXlsMDL::LoadFromRegistry); }
void TOptionsCnvXlsMdlDlgForm::SaveToRegistry() { Save(*this, Data, KVOptCnvXlsMDL::SaveToRegistry); }

void TOptionsCnvXlsMdlDlgForm::SetData(const TKVOptCnvXlsMDL &r) {
    CheckBoxHeader->setChecked(r.Header);
    CheckBoxFileName->setChecked(r.FileAuto);
    Check(GroupFileAuto, r.FileAutoIdx >= 0 && r.FileAutoIdx <= 3 ? r.FileAutoIdx : 0);
    EditPath->setText(r.Path);
    EditErrText->setText(r.ErrText);
    WithDate->setChecked(r.WithDate);
    WithTime->setChecked(r.WithTime);
    EditDateMask->setText(r.DateFormat);
    EditTimeMask->setText(r.TimeFormat);
    Check(PrsMode, PrsModeToIndex(r.PrsMode));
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
    r.FileAutoIdx = CheckedIndex(GroupFileAuto);
    r.Path = EditPath->text();
    r.ErrText = EditErrText->text();
    r.WithDate = WithDate->isChecked();
    r.WithTime = WithTime->isChecked();
    r.DateFormat = EditDateMask->text();
    r.TimeFormat = EditTimeMask->text();
    r.PrsMode = IndexToPrsMode(CheckedIndex(PrsMode));
    auto unit = [](const QComboBox *b, int32_t id) {
        return UnitListIndexToUnitID(id, uint8_t(std::max(0, b->currentIndex())));
    };
    r.PrsUnit = unit(BoxPrsUnit, 16);
    r.TmpUnit = unit(BoxTmpUnit, 48);
    r.CndUnit = unit(BoxCndUnit, 64);
    r.PhvUnit = unit(BoxPhvUnit, 80);
    r.RdxUnit = unit(BoxRdxUnit, 96);
}
