/*
 * Settings dialogs for converting recordings to AquaInfo, Hydra text, a user-defined text format,
 * a text table and Excel. Each dialog keeps its options in a record, Data, and moves them between
 * that record, the controls and the registry. Showing a dialog fills the controls from the
 * defaults and then from the registry; OK checks the output directory, reads the controls back
 * into the record and stores it. The base class builds the common widgets and runs this sequence,
 * while the derived forms add their pages and a SetData/GetData pair that must cover the same
 * fields. Captions are written in German and translated when the dialog is shown.
 */
#include "views/KVOptionsCnvKdlDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "base/KVTime.h"
#include "platform/KVFormat.h"
#include "views/KVDatePick.h"
#include "views/KVDialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Form texts of the dialogs (German design texts and their English pairs).
const TKVTextPairs kPairs{
    {"&Allgemein", "&General"},
    {"&Sonden", "&Probes"},
    {"&Plexa", "&Plexa"},
    {"&Texte", "&Texts"},
    {"&Datum/Uhrzeit", "&Date/Time"},
    {"Dateiname autom. erzeugen", "Create file name automatically"},
    {"Dateiname automatisch erzeugen", "Create file name automatically"},
    {"&Verzeichnis für Ausgabe", "Output &directory"},
    {"&Verzeichnis", "&Directory"},
    {"Abstichwerte abschnittsweise berechnen", "Calculate datum values section by section"},
    {"Ausgabe als", "Output as"},
    {"&Druck/Pegel ü. Sensor", "&Pressure/level above sensor"},
    {"Abstich bzgl. &ROK", "Datum relative to &ROK"},
    {"Abstich bzgl. &GOK", "Datum relative to &GOK"},
    {"Pegel über &Normal-Null", "Level above &mean sea level"},
    {"End&wert", "Final &value"},
    {"Endwert &normiert", "&Normalized final value"},
    {"A&bstich bzgl. ROK", "Datum relative to R&OK"},
    {"A&I-Wert", "A&I value"},
    {"Name", "Name"},
    {"= Name der A&ufzeichnung", "= Name of the rec&ording"},
    {"= Name der &Messtelle", "= Name of the &measuring point"},
    {"= Name des Mess&feldes", "= Name of the measuring &field"},
    {"Automatisch", "Automatic"},
    {"Eingabe", "Input"},
    {"vor &Ausführung eingeben", "enter &before execution"},
    {"V&orgabe verwenden", "use &default"},
    {"Vorgaben", "Defaults"},
    {"&Endung", "&Extension"},
    {"Ausrichtung", "Alignment"},
    {"&Linksbündig", "&Left-aligned"},
    {"&Rechtsbündig", "&Right-aligned"},
    {"Ersa&tztext bei Fehlwerten", "Subs&titute text for missing values"},
    {"&Trennzeichen (ASCII-Wert)", "&Separator (ASCII value)"},
    {"&Füllzeichen (ASCII-Wert)", "&Fill character (ASCII value)"},
    {"Dateiname erzeugen aus", "Create file name from"},
    {"Eindeutiger Name aus Sondendaten erzeugen", "Unique name from probe data"},
    {"Name der Aufzeichnung", "Name of the recording"},
    {"Name der Messtelle", "Name of the measuring point"},
    {"Name des Messfelds/Projekt", "Name of the measuring field/project"},
    {"&Kopftext oben", "&Header text top"},
    {"&Kopftext unten", "Header text &bottom"},
    {"&Fusstext", "&Footer text"},
    {"&Automatischen Kopftext ausgeben", "Write &automatic header"},
    {"Automatische &Infoseite erzeugen", "Create automatic &info sheet"},
    {"&Datum", "&Date"},
    {"&Uhrzeit", "&Time"},
    {"Datensatz-&Nr", "Record &no."},
    {"&Zeitabstand zur ersten Messung", "Time since &first measurement"},
    {"&Abstand zur vorherigen Messung", "Time since &previous measurement"},
    {"Länge", "Length"},
    {"Nachkommastellen", "Decimals"},
    {"Einheit", "Unit"},
    {"Druck/Pegel", "Pressure/level"},
    {"Temperatur", "Temperature"},
    {"Leitfähigkeit", "Conductivity"},
    {"PH-Wert", "pH value"},
    {"Redox", "Redox"},
    {"Analog 0-20mA", "Analog 0-20mA"},
    {"Analog 0-10V", "Analog 0-10V"},
    {"Endwerte", "Final values"},
    {"Ergebnis", "Result"},
    {"Zielverzeichnis", "Target directory"},
    {"Einstellungen Textformat Konvertierung (Sonden/Plexa-Daten)",
     "Text format conversion settings (probe/Plexa data)"},
    {"Einstellungen AquaInfo Konvertierung (Sonden-Daten)", "AquaInfo conversion settings (probe data)"},
    {"Einstellungen für Hydra Textformat Konvertierung (Sonden-Daten)",
     "Hydra text format conversion settings (probe data)"},
    {"Einstellungen Konvertierung in eigenes Textformat", "Custom text format conversion settings"},
    {"Einstellungen Excel Konvertierung (Sonden-Daten)", "Excel conversion settings (probe data)"},
};

// The literals hold umlauts as UTF-8, so they are decoded explicitly before the lookup.
QString T(const char *german) { return TranslateText(QString::fromUtf8(german)); }

// The position in this list is the radio button id that PrsModeToIndex and IndexToPrsMode work
// with. Reordering or inserting an entry changes which stored mode a button stands for, so both
// functions must follow.
const QStringList kPrsModes{"&Druck/Pegel ü. Sensor", "Abstich bzgl. &ROK", "Abstich bzgl. &GOK",
                            "Pegel über &Normal-Null"};
// The order is tied to AIModeToIndex and IndexToAIMode in the same way; the last entry, index 3,
// is stored as mode 5.
const QStringList kAIModes{"End&wert", "Endwert &normiert", "A&bstich bzgl. ROK", "A&I-Wert"};
// Here no mapping is applied: the position itself is stored as FileAutoIdx, so the order of the
// entries is part of the saved format.
const QStringList kFileAuto{"Eindeutiger Name aus Sondendaten erzeugen", "Name der Aufzeichnung", "Name der Messtelle",
                            "Name des Messfelds/Projekt"};

} // namespace

// Stored modes 2, 3 and 4 belong to buttons 1, 2 and 3; any other value selects button 0. A stored
// 3 gives index 2, the GOK entry, and IndexToPrsMode turns it back into 3. A stored 1 shows button
// 0 and is therefore written back as 0 on the next save.
int32_t PrsModeToIndex(int32_t m) { return m == 2 ? 1 : m == 3 ? 2 : m == 4 ? 3 : 0; }
// Inverse of PrsModeToIndex for the ids 0 to 3; an unknown index gives mode 0.
int32_t IndexToPrsMode(int32_t i) { return i == 1 ? 2 : i == 2 ? 3 : i == 3 ? 4 : 0; }
// The stored codes have a gap: 0, 1 and 2 equal their button index, but button 3 is mode 5. Modes
// 3 and 4 have no button and fall back to index 0.
int32_t AIModeToIndex(int32_t m) { return m == 1 ? 1 : m == 2 ? 2 : m == 5 ? 3 : 0; }
// Inverse of AIModeToIndex: index 3 becomes mode 5, and anything outside 1 to 3 becomes 0.
int32_t IndexToAIMode(int32_t i) { return i == 1 ? 1 : i == 2 ? 2 : i == 3 ? 5 : 0; }

// Gives a readable form of a character code. The printable ASCII range 33 to 126 yields the
// character itself, for example 59 gives a semicolon.
QString CharCodeText(int32_t c) {
    // A space would be invisible as a label, so it gets a word. This test has to stand before the
    // range test, which lets 32 through.
    if (c == 32)
        return LangText(QStringLiteral("Leer"), QStringLiteral("Empty"));
    // Control characters, negative codes and everything above 126 have no character to show here.
    if (c < 32 || c > 126)
        return LangText(QStringLiteral("kein"), QStringLiteral("none"));
    return QString(QChar(c));
}

// ---- base ---------------------------------------------------------------------

namespace {

// Record and controls move together: defaults and loads fill the controls,
// a save takes them first.
template <class D, class R> void RecordDefaults(D &d, void (*aDefaults)(R &)) {
    // The record is filled first and then shown, so Data and the controls agree afterwards. R is
    // deduced from the function passed in, which must take exactly the type of the dialog's Data.
    aDefaults(d.Data);
    d.SetData(d.Data);
}
// Loads into the existing Data instead of a fresh record. Since showEvent runs SetDefaults first,
// a field that the loader leaves alone keeps its default. fKeyRoot and fKey have to be set before
// the dialog is shown.
template <class D, class R> void RecordLoad(D &d, void (*aLoad)(kvplatform::TKVRootKey, const QString &, R &)) {
    aLoad(d.fKeyRoot, d.fKey, d.Data);
    d.SetData(d.Data);
}
// The controls are read before writing, otherwise the values from the last load would be stored
// again. GetData assigns into the existing Data, so a field it does not assign keeps the value it
// had.
template <class D, class R> void RecordSave(D &d, void (*aSave)(kvplatform::TKVRootKey, const QString &, const R &)) {
    d.GetData(d.Data);
    aSave(d.fKeyRoot, d.fKey, d.Data);
}

} // namespace

// Creates what the dialogs have in common: the tab widget, the path edit with its browse button,
// and the OK/Cancel row. EditPath and BtnPath are not placed in a layout yet; the derived form
// does that when it builds its pages.
TOptionsCnvKdlDlgBase::TOptionsCnvKdlDlgBase(QWidget *owner) : TKVDialogForm(owner) {
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    EditPath = new QLineEdit(this);
    EditPath->setObjectName(QStringLiteral("EditPath"));
    BtnPath = new QPushButton(QStringLiteral("..."), this);
    BtnPath->setObjectName(QStringLiteral("BtnPath"));
    // Push buttons in a Qt dialog are auto-default; without this, pressing Enter could open the
    // folder chooser instead of confirming the dialog.
    BtnPath->setAutoDefault(false);
    // The chooser is kept in a member and the click handler calls it through that member, so
    // assigning another function replaces the system dialog without touching the handler.
    ChooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, T("Zielverzeichnis"), start);
    };
    // The text in the edit serves as start folder. A cancelled chooser returns an empty string,
    // and then the path stays as it was.
    connect(BtnPath, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFolder(EditPath->text());
        if (!chosen.isEmpty()) {
            QString p = chosen;
            EditPath->setText(IncludeBackslash(p));
        }
    });
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Pages);
    QHBoxLayout *buttons = OkCancelRow(this, BtnOK, BtnCancel);
    // Removes any connection from OK to this dialog that the button row may have set up, so that
    // one click runs accept() once and cannot close the dialog past the directory check.
    disconnect(BtnOK, nullptr, this, nullptr);
    connect(BtnOK, &QPushButton::clicked, this, [this] { accept(); });
    outer->addLayout(buttons);
}

// Appends a tab and points layout at the new page's layout. Callers reuse one variable for all
// pages, so a page must be finished before the next AddPage; widgets added later land on the new
// page. The tab order is the order of the calls.
QWidget *TOptionsCnvKdlDlgBase::AddPage(const QString &caption, QVBoxLayout *&layout) {
    auto *page = new QWidget;
    layout = new QVBoxLayout(page);
    Pages->addTab(page, caption);
    return page;
}

// Moves the one EditPath and the one BtnPath into a titled box; the layout makes the box their new
// parent. A dialog can place them only once, so a form uses either this method or its own row.
QWidget *TOptionsCnvKdlDlgBase::PathRow(const QString &label) {
    auto *box = new QGroupBox(label);
    auto *row = new QHBoxLayout(box);
    row->addWidget(EditPath, 1);
    row->addWidget(BtnPath);
    return box;
}

// Creates the check box and remembers it in CheckBoxTOCSection, which the SetData and GetData
// methods use without a null test. Each form must therefore call this once while building its
// pages.
QCheckBox *TOptionsCnvKdlDlgBase::TOCSectionBox() {
    CheckBoxTOCSection = new QCheckBox(QStringLiteral("Abstichwerte abschnittsweise berechnen"));
    CheckBoxTOCSection->setObjectName(QStringLiteral("CheckBoxTOCSection"));
    return CheckBoxTOCSection;
}

QGroupBox *TOptionsCnvKdlDlgBase::ModeGroup(const QStringList &items, QButtonGroup *&group, const char *name) {
    return RadioBox("Ausgabe als", items, group, name);
}

// Builds a titled box of radio buttons whose group ids are the list positions, counted from 0.
// SetChecked and Checked rely on these ids. The box owns the group, and the caller's pointer is
// set through aGroup. Object names are the given name plus the index, for example AIMode0 to
// AIMode3 for four entries.
QGroupBox *TOptionsCnvKdlDlgBase::RadioBox(const char *aTitle, const QStringList &aItems, QButtonGroup *&aGroup,
                                           const char *aName) {
    auto *box = new QGroupBox(QString::fromUtf8(aTitle));
    box->setObjectName(QString::fromLatin1(aName));
    auto *l = new QVBoxLayout(box);
    aGroup = new QButtonGroup(box);
    for (int i = 0; i < aItems.size(); ++i) {
        auto *b = new QRadioButton(aItems[i]);
        b->setObjectName(QString::fromLatin1(aName) + QString::number(i));
        aGroup->addButton(b, i);
        l->addWidget(b);
    }
    return box;
}

QCheckBox *TOptionsCnvKdlDlgBase::NewCheck(const char *aText, const char *aName) {
    auto *c = new QCheckBox(QString::fromUtf8(aText));
    c->setObjectName(QString::fromLatin1(aName));
    return c;
}

// A length of 0 or less means no limit of its own, which leaves the Qt default in place.
QLineEdit *TOptionsCnvKdlDlgBase::NewEdit(const char *aName, int aMaxLen) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(aName));
    if (aMaxLen > 0)
        e->setMaxLength(aMaxLen);
    return e;
}

// Limits typing to the given characters; an empty text is accepted too. The characters go
// unescaped into a regular expression class, so a closing bracket, a backslash, a leading caret or
// a hyphen between two characters would change the meaning. The edit owns the validator.
void TOptionsCnvKdlDlgBase::SetMask(QLineEdit *aEdit, const QString &aChars) {
    aEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[") + aChars + QStringLiteral("]*")), aEdit));
}

QStringList TOptionsCnvKdlDlgBase::FileAutoItems() { return kFileAuto; }
QStringList TOptionsCnvKdlDlgBase::PrsModeItems() { return kPrsModes; }

// The entries come from FillUnitList in its order, and the position is later translated to a unit
// id. SetUnit and GetUnit must be called with the same sensor id as here, or the position is
// looked up in another sensor's list.
QComboBox *TOptionsCnvKdlDlgBase::UnitBox(int32_t ASensorID, const char *name) {
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    QStringList units;
    FillUnitList(ASensorID, units);
    box->addItems(units);
    return box;
}

// Both limits are inclusive. Qt clamps a value set from outside the range, so with 0 to 100 a
// stored 120 is shown as 100 and saved as 100.
QSpinBox *TOptionsCnvKdlDlgBase::Spin(int lo, int hi, const char *name) {
    auto *s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

// The record stores unit ids while the box knows positions, so the id is converted with the
// sensor's list. GetUnit goes the opposite way.
void TOptionsCnvKdlDlgBase::SetUnit(QComboBox *box, int32_t id, int32_t unit) {
    box->setCurrentIndex(UnitIDToUnitListIndex(id, unit));
}
int32_t TOptionsCnvKdlDlgBase::GetUnit(const QComboBox *box, int32_t id) {
    // A box without a selection reports -1, which is raised to 0 so that the cast to an unsigned
    // byte does not turn it into 255.
    return UnitListIndexToUnitID(id, uint8_t(std::max(0, box->currentIndex())));
}
void TOptionsCnvKdlDlgBase::SetChecked(QButtonGroup *g, int index) {
    // An id without a button gives a null pointer; the current selection then stays as it is.
    if (QAbstractButton *b = g->button(index))
        b->setChecked(true);
}
// The group reports -1 when no button is checked. That is read as the first entry, so callers
// always get an index they can map.
int TOptionsCnvKdlDlgBase::Checked(const QButtonGroup *g) { return std::max(0, g->checkedId()); }

// Prepares the dialog each time the program shows it. Filling happens here and not in the
// constructor because the methods called belong to the derived form, which does not exist yet
// while the base is being constructed.
void TOptionsCnvKdlDlgBase::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for example after restoring a minimised
    // window. Reloading then would throw away what the user has entered so far.
    if (!e->spontaneous()) {
        // Translation has to come before WidenToTitle, because the width needed depends on the
        // title in the current language.
        TranslateForm(this);
        // The settings dialogs' titles name format and data; the window
        // manager would cut them at the pages' width.
        WidenToTitle(this);
        // Not every form creates this box: the user-defined format has none, so the pointer is
        // tested. fOnline has to be set before the dialog is shown to have an effect.
        if (CheckBoxFileName)
            CheckBoxFileName->setVisible(!fOnline);
        // Defaults first, registry second: the other way round the defaults would overwrite the
        // stored settings. Because both run at each show, entries left over from a cancelled
        // session are replaced.
        SetDefaults();
        LoadFromRegistry();
        Pages->setCurrentIndex(0);
        // Runs after the controls hold their loaded values, so a form can derive further display
        // state from them.
        AfterShow();
    }
    TKVDialogForm::showEvent(e);
}

// Closes the dialog only when the output directory exists or could be created. On every other way
// out it returns early: nothing is stored and the dialog stays open with the user's entries.
void TOptionsCnvKdlDlgBase::accept() {
    const QString path = EditPath->text();
    if (!QFileInfo(path).isDir()) {
        // The path is put in capitals for the message alone; the directory is created with the
        // spelling that was entered.
        const QString q =
            LangText(QStringLiteral("Das Verzeichnis"), QStringLiteral("The directory")) + QStringLiteral("\r\n") +
            path.toUpper() + QStringLiteral("\r\n") +
            LangText(QStringLiteral("existiert nicht !"), QStringLiteral("does not exist!")) + QStringLiteral("\r\n") +
            LangText(QStringLiteral("Verzeichnis neu anlegen ?"), QStringLiteral("Create the directory?"));
        // No, Cancel and closing the message all lead back to the dialog, where the path can be
        // corrected.
        if (ShowMsgDlg(q, mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
            return;
        // mkpath also creates missing parent directories. An empty path skips the attempt and goes
        // straight to the error message.
        if (path.isEmpty() || !QDir().mkpath(path)) {
            ShowMsgDlg(LangText(QStringLiteral("Das Verzeichnis kann nicht angelegt werden: "),
                                QStringLiteral("The directory cannot be created: ")) +
                           path,
                       mtError, {mbOK});
            return;
        }
    }
    // Stored before the dialog closes, so code that continues after the mrOk result can already
    // read the new settings.
    SaveToRegistry();
    TKVDialogForm::done(mrOk);
}

// ---- AquaInfo and Hydra text ----------------------------------------------------

void TOptionsCnvKdlDlgBase::BuildFilePages(QButtonGroup *&aAIMode, QButtonGroup **aPrsMode) {
    // Builds the three pages that the AquaInfo and Hydra forms share. The group pointers are
    // members of the derived form and are filled through the parameters. A null aPrsMode leaves
    // out the pressure mode box, which is how the AquaInfo form calls it.
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    CheckBoxFileName = new QCheckBox(QStringLiteral("Dateiname autom. erzeugen"));
    CheckBoxFileName->setObjectName(QStringLiteral("CheckBoxFileName"));
    l->addWidget(CheckBoxFileName);
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis für Ausgabe")));
    l->addStretch();
    AddPage(QStringLiteral("&Sonden"), l);
    if (aPrsMode)
        l->addWidget(ModeGroup(kPrsModes, *aPrsMode, "PrsMode"));
    l->addWidget(TOCSectionBox());
    l->addStretch();
    AddPage(QStringLiteral("&Plexa"), l);
    l->addWidget(ModeGroup(kAIModes, aAIMode, "AIMode"));
    l->addStretch();
    setMinimumWidth(460);
}

namespace {

// The fields the AquaInfo and Hydra records share.
template <class R> void SetFileFields(TOptionsCnvKdlDlgBase &d, QButtonGroup *ai, const R &r) {
    // A template, since the two record types are only alike in these field names. The conversion
    // yields an index from 0 to 3 for any stored mode, so a button is found even for an unknown
    // one.
    d.CheckBoxFileName->setChecked(r.FileAuto);
    d.EditPath->setText(r.Path);
    d.CheckBoxTOCSection->setChecked(r.TOCSection);
    if (QAbstractButton *b = ai->button(AIModeToIndex(r.AIMode)))
        b->setChecked(true);
}

// Counterpart of SetFileFields; a field added to one has to be added to the other, or it would be
// shown but not saved.
template <class R> void GetFileFields(const TOptionsCnvKdlDlgBase &d, const QButtonGroup *ai, R &r) {
    r.FileAuto = d.CheckBoxFileName->isChecked();
    r.Path = d.EditPath->text();
    r.TOCSection = d.CheckBoxTOCSection->isChecked();
    // With the fourth button checked the id is 3 and mode 5 is stored; with none checked, -1 is
    // raised to 0.
    r.AIMode = IndexToAIMode(std::max(0, ai->checkedId()));
}

} // namespace

TOptionsCnvAqiKdlDlgForm::TOptionsCnvAqiKdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvAqiDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen AquaInfo Konvertierung (Sonden-Daten)"));
    // The null pointer leaves out the pressure mode box, and the record functions below
    // accordingly handle no PrsMode.
    BuildFilePages(AIMode, nullptr);
}

// The base class calls these three: defaults and loading from showEvent, saving from accept. The
// Record helpers keep Data and the controls in step.
void TOptionsCnvAqiKdlDlgForm::SetDefaults() { RecordDefaults(*this, KVOptCnvAqiKDL::SetDefaults); }
void TOptionsCnvAqiKdlDlgForm::LoadFromRegistry() { RecordLoad(*this, KVOptCnvAqiKDL::LoadFromRegistry); }
void TOptionsCnvAqiKdlDlgForm::SaveToRegistry() { RecordSave(*this, KVOptCnvAqiKDL::SaveToRegistry); }
void TOptionsCnvAqiKdlDlgForm::SetData(const TKVOptCnvAqiKDL &r) { SetFileFields(*this, AIMode, r); }
void TOptionsCnvAqiKdlDlgForm::GetData(TKVOptCnvAqiKDL &r) const { GetFileFields(*this, AIMode, r); }

// ---- Hydra text -----------------------------------------------------------------

TOptionsCnvHpcKdlDlgForm::TOptionsCnvHpcKdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvHpcDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen für Hydra Textformat Konvertierung (Sonden-Daten)"));
    BuildFilePages(AIMode, &PrsMode);
}

void TOptionsCnvHpcKdlDlgForm::SetDefaults() { RecordDefaults(*this, KVOptCnvHpcKDL::SetDefaults); }
void TOptionsCnvHpcKdlDlgForm::LoadFromRegistry() { RecordLoad(*this, KVOptCnvHpcKDL::LoadFromRegistry); }
void TOptionsCnvHpcKdlDlgForm::SaveToRegistry() { RecordSave(*this, KVOptCnvHpcKDL::SaveToRegistry); }
// Adds the pressure mode to the fields shared with AquaInfo.
void TOptionsCnvHpcKdlDlgForm::SetData(const TKVOptCnvHpcKDL &r) {
    SetFileFields(*this, AIMode, r);
    SetChecked(PrsMode, PrsModeToIndex(r.PrsMode));
}
void TOptionsCnvHpcKdlDlgForm::GetData(TKVOptCnvHpcKDL &r) const {
    GetFileFields(*this, AIMode, r);
    r.PrsMode = IndexToPrsMode(Checked(PrsMode));
}

// ---- user-defined format ---------------------------------------------------------

TOptionsCnvUsrKdlDlgForm::TOptionsCnvUsrKdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    setObjectName(QStringLiteral("OptionsCnvUsrDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Konvertierung in eigenes Textformat"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    // Adds a radio box to the page that l points to at the time of the call. As in RadioBox, the
    // button ids are the list positions, which SetData and GetData use.
    auto radios = [&](const char *title, const QStringList &items, QButtonGroup *&g, const char *name) {
        auto *box = new QGroupBox(QString::fromUtf8(title));
        box->setObjectName(QString::fromLatin1(name));
        auto *bl = new QVBoxLayout(box);
        g = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto *b = new QRadioButton(items[i]);
            g->addButton(b, i);
            bl->addWidget(b);
        }
        l->addWidget(box);
    };
    // The position is stored directly as NameOptions, 0 to 3, so the order of these texts must not
    // change.
    radios("Name", {"= Name der A&ufzeichnung", "= Name der &Messtelle", "= Name des Mess&feldes", "Automatisch"},
           RadioName, "RadioName");
    radios("Eingabe", {"vor &Ausführung eingeben", "V&orgabe verwenden"}, RadioInput, "RadioInput");
    auto *defaults = new QGroupBox(QStringLiteral("Vorgaben"));
    auto *form = new QFormLayout(defaults);
    EditAsciiExt = new QLineEdit;
    EditAsciiExt->setObjectName(QStringLiteral("EditAsciiExt"));
    // Also applies to text set by the program: a stored extension of four characters such as
    // "text" is cut to "tex" and would be saved that way.
    EditAsciiExt->setMaxLength(3);
    form->addRow(QStringLiteral("&Endung"), EditAsciiExt);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(EditPath, 1);
    pathRow->addWidget(BtnPath);
    // A form row whose field is a layout gets no buddy by itself. The label is therefore made by
    // hand and tied to EditPath so that its shortcut key reaches the edit.
    auto *pathLabel = new QLabel(QStringLiteral("&Verzeichnis"));
    pathLabel->setBuddy(EditPath);
    form->addRow(pathLabel, pathRow);
    l->addWidget(defaults);
    l->addWidget(TOCSectionBox());
    l->addStretch();
    setMinimumWidth(460);
}

void TOptionsCnvUsrKdlDlgForm::SetDefaults() { RecordDefaults(*this, KVOptCnvUsrKDL::SetDefaults); }
void TOptionsCnvUsrKdlDlgForm::LoadFromRegistry() { RecordLoad(*this, KVOptCnvUsrKDL::LoadFromRegistry); }
void TOptionsCnvUsrKdlDlgForm::SaveToRegistry() { RecordSave(*this, KVOptCnvUsrKDL::SaveToRegistry); }
void TOptionsCnvUsrKdlDlgForm::SetData(const TKVOptCnvUsrKDL &r) {
    // A stored value outside 0 to 3 would find no button and leave an older selection standing. It
    // is shown as 3, the automatic name, instead.
    SetChecked(RadioName, r.NameOptions >= 0 && r.NameOptions <= 3 ? r.NameOptions : 3);
    // Any value other than 0 counts as using the default, so a stored 5 is saved back as 1.
    SetChecked(RadioInput, r.NameInput == 0 ? 0 : 1);
    EditAsciiExt->setText(r.Extension);
    EditPath->setText(r.Path);
    CheckBoxTOCSection->setChecked(r.TOCSection);
}
// Reads back the fields SetData shows. The ids need no conversion because the list positions are
// the stored values.
void TOptionsCnvUsrKdlDlgForm::GetData(TKVOptCnvUsrKDL &r) const {
    r.NameOptions = Checked(RadioName);
    r.NameInput = Checked(RadioInput);
    r.Extension = EditAsciiExt->text();
    r.Path = EditPath->text();
    r.TOCSection = CheckBoxTOCSection->isChecked();
}

// ---- text table -------------------------------------------------------------------

namespace {
// Labels and switches in which this dialog differs from others built on the same text base class.
// The German labels are spelled exactly like their entries in the text pairs, including the
// position of the ampersand.
const TKVTxtCnvWording kTxtKdlWording{.ErrText = "Ersa&tztext bei Fehlwerten",
                                      .Separator = "&Trennzeichen (ASCII-Wert)",
                                      .HeaderBottom = "&Kopftext unten",
                                      .Date = "&Datum",
                                      .TimeDiff = "&Abstand zur vorherigen Messung",
                                      .DateChars = " ./:cdegmy",
                                      .IndexFirst = false,
                                      .CodeTips = false};
} // namespace

TOptionsCnvTxtKdlDlgForm::TOptionsCnvTxtKdlDlgForm(QWidget *owner) : TOptionsCnvTxtDlgBase(kTxtKdlWording, owner) {
    // The order of the calls fixes the tabs and the order of the widgets on them. Common parts
    // come from helpers of the base class; the extension, the probe page and the Plexa page are
    // built here.
    setObjectName(QStringLiteral("OptionsCnvTxtDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Textformat Konvertierung (Sonden/Plexa-Daten)"));
    QVBoxLayout *l;
    // General
    AddPage(QStringLiteral("&Allgemein"), l);
    l->addWidget(AlignmentBox());
    l->addLayout(CharRows());
    AddFileNameChoice(l);
    auto *defaults = new QGroupBox(QStringLiteral("Vorgaben"));
    auto *form = new QFormLayout(defaults);
    EditAsciiExt = new QLineEdit;
    EditAsciiExt->setObjectName(QStringLiteral("EditAsciiExt"));
    EditAsciiExt->setMaxLength(3);
    form->addRow(QStringLiteral("&Endung"), EditAsciiExt);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(EditPath, 1);
    pathRow->addWidget(BtnPath);
    auto *pathLabel = new QLabel(QStringLiteral("&Verzeichnis"));
    pathLabel->setBuddy(EditPath);
    form->addRow(pathLabel, pathRow);
    l->addWidget(defaults);
    l->addStretch();
    // Texts
    AddPage(QStringLiteral("&Texte"), l);
    AddMemos(l);
    l->addWidget(HeaderBox("&Automatischen Kopftext ausgeben"));
    AddDateTimePage();
    // Probes
    auto valueGrid = [&](QVBoxLayout *into) {
        auto *g = new QGridLayout;
        g->addWidget(new QLabel(QStringLiteral("Einheit")), 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Länge")), 0, 2);
        g->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), 0, 3);
        into->addLayout(g);
        return g;
    };
    // Next free grid row, shared by all calls of valueRow through the capture by reference. It
    // starts at 1 to stay below the headings.
    int vr = 1;
    // Adds one line with label, unit, length and decimals. The spin box pointers are references to
    // the form's members, so the call creates the controls and stores them at once. The unit box
    // is passed by value and must already exist.
    auto valueRow = [&](QGridLayout *g, const char *label, QComboBox *box, QSpinBox *&len, QSpinBox *&prec,
                        const char *ln, const char *pn) {
        g->addWidget(new QLabel(QString::fromUtf8(label)), vr, 0);
        // A null box leaves the unit column empty for values that have no unit to choose.
        if (box)
            g->addWidget(box, vr, 1);
        len = Spin(0, 100, ln);
        prec = Spin(0, 100, pn);
        g->addWidget(len, vr, 2);
        // Advances the row only after the last widget is placed, so that the whole line lands in
        // one row.
        g->addWidget(prec, vr++, 3);
    };
    AddPage(QStringLiteral("&Sonden"), l);
    l->addWidget(ModeGroup(kPrsModes, PrsMode, "PrsMode"));
    QGridLayout *pg = valueGrid(l);
    // The sensor ids used here are repeated in SetData and GetData and must stay the same in all
    // three places.
    BoxPrsUnit = UnitBox(16, "BoxPrsUnit");
    BoxTmpUnit = UnitBox(48, "BoxTmpUnit");
    BoxCndUnit = UnitBox(64, "BoxCndUnit");
    BoxPhvUnit = UnitBox(80, "BoxPhvUnit");
    BoxRdxUnit = UnitBox(96, "BoxRdxUnit");
    valueRow(pg, "Druck/Pegel", BoxPrsUnit, EditPrsLen, EditPrsPrec, "EditPrsLen", "EditPrsPrec");
    valueRow(pg, "Temperatur", BoxTmpUnit, EditTmpLen, EditTmpPrec, "EditTmpLen", "EditTmpPrec");
    valueRow(pg, "Leitfähigkeit", BoxCndUnit, EditCndLen, EditCndPrec, "EditCndLen", "EditCndPrec");
    valueRow(pg, "PH-Wert", BoxPhvUnit, EditPhvLen, EditPhvPrec, "EditPhvLen", "EditPhvPrec");
    valueRow(pg, "Redox", BoxRdxUnit, EditRdxLen, EditRdxPrec, "EditRdxLen", "EditRdxPrec");
    l->addWidget(TOCSectionBox());
    l->addStretch();
    // Plexa
    AddPage(QStringLiteral("&Plexa"), l);
    QGridLayout *xg = valueGrid(l);
    // The Plexa page has its own grid. After the five probe rows the counter stands at 6, so it
    // has to go back to the first row below the headings.
    vr = 1;
    BoxADIUnit = UnitBox(224, "BoxADIUnit");
    BoxAdvUnit = UnitBox(232, "BoxAdvUnit");
    valueRow(xg, "Analog 0-20mA", BoxADIUnit, EditADILen, EditADIPrec, "EditADILen", "EditADIPrec");
    valueRow(xg, "Analog 0-10V", BoxAdvUnit, EditADVLen, EditADVPrec, "EditADVLen", "EditADVPrec");
    // The final values have only a length and a number of decimals.
    valueRow(xg, "Endwerte", nullptr, EditAILen, EditAIPrec, "EditAILen", "EditAIPrec");
    l->addWidget(ModeGroup(kAIModes, AIMode, "AIMode"));
    l->addStretch();
    setMinimumWidth(560);
}

void TOptionsCnvTxtKdlDlgForm::SetDefaults() { RecordDefaults(*this, KVOptCnvTxtKDL::SetDefaults); }
void TOptionsCnvTxtKdlDlgForm::LoadFromRegistry() { RecordLoad(*this, KVOptCnvTxtKDL::LoadFromRegistry); }
void TOptionsCnvTxtKdlDlgForm::SaveToRegistry() { RecordSave(*this, KVOptCnvTxtKDL::SaveToRegistry); }

// Fills the controls of the base class through SetShared and those of this form directly. Lengths
// and decimals outside 0 to 100 are clamped by the spin boxes.
void TOptionsCnvTxtKdlDlgForm::SetData(const TKVOptCnvTxtKDL &r) {
    SetShared(r);
    EditAsciiExt->setText(r.Extension);
    SetChecked(PrsMode, PrsModeToIndex(r.PrsMode));
    SetUnit(BoxPrsUnit, 16, r.PrsUnit);
    EditPrsLen->setValue(r.PrsLen);
    EditPrsPrec->setValue(r.PrsPrec);
    CheckBoxTOCSection->setChecked(r.TOCSection);
    SetUnit(BoxTmpUnit, 48, r.TmpUnit);
    EditTmpLen->setValue(r.TmpLen);
    EditTmpPrec->setValue(r.TmpPrec);
    SetUnit(BoxCndUnit, 64, r.CndUnit);
    EditCndLen->setValue(r.CndLen);
    EditCndPrec->setValue(r.CndPrec);
    SetUnit(BoxPhvUnit, 80, r.PhvUnit);
    EditPhvLen->setValue(r.PhvLen);
    EditPhvPrec->setValue(r.PhvPrec);
    SetUnit(BoxRdxUnit, 96, r.RdxUnit);
    EditRdxLen->setValue(r.RdxLen);
    EditRdxPrec->setValue(r.RdxPrec);
    SetUnit(BoxADIUnit, 224, r.ADIUnit);
    EditADILen->setValue(r.ADILen);
    EditADIPrec->setValue(r.ADIPrec);
    SetUnit(BoxAdvUnit, 232, r.ADVUnit);
    EditADVLen->setValue(r.ADVLen);
    EditADVPrec->setValue(r.ADVPrec);
    EditAILen->setValue(r.AILen);
    EditAIPrec->setValue(r.AIPrec);
    SetChecked(AIMode, AIModeToIndex(r.AIMode));
    // Called last, once all controls have their new values.
    UpdateGroups();
}

// Reads back what SetData has shown, with the same sensor id for each unit box. The shared
// controls go through GetShared, so a field belongs either there or here.
void TOptionsCnvTxtKdlDlgForm::GetData(TKVOptCnvTxtKDL &r) const {
    GetShared(r);
    r.Extension = EditAsciiExt->text();
    r.PrsMode = IndexToPrsMode(Checked(PrsMode));
    r.PrsUnit = GetUnit(BoxPrsUnit, 16);
    r.PrsLen = EditPrsLen->value();
    r.PrsPrec = EditPrsPrec->value();
    r.TOCSection = CheckBoxTOCSection->isChecked();
    r.TmpUnit = GetUnit(BoxTmpUnit, 48);
    r.TmpLen = EditTmpLen->value();
    r.TmpPrec = EditTmpPrec->value();
    r.CndUnit = GetUnit(BoxCndUnit, 64);
    r.CndLen = EditCndLen->value();
    r.CndPrec = EditCndPrec->value();
    r.PhvUnit = GetUnit(BoxPhvUnit, 80);
    r.PhvLen = EditPhvLen->value();
    r.PhvPrec = EditPhvPrec->value();
    r.RdxUnit = GetUnit(BoxRdxUnit, 96);
    r.RdxLen = EditRdxLen->value();
    r.RdxPrec = EditRdxPrec->value();
    r.ADIUnit = GetUnit(BoxADIUnit, 224);
    r.ADILen = EditADILen->value();
    r.ADIPrec = EditADIPrec->value();
    r.ADVUnit = GetUnit(BoxAdvUnit, 232);
    r.ADVLen = EditADVLen->value();
    r.ADVPrec = EditADVPrec->value();
    r.AILen = EditAILen->value();
    r.AIPrec = EditAIPrec->value();
    r.AIMode = IndexToAIMode(Checked(AIMode));
}

// ---- Excel ---------------------------------------------------------------------------

TOptionsCnvXlsKdlDlgForm::TOptionsCnvXlsKdlDlgForm(QWidget *owner) : TOptionsCnvKdlDlgBase(owner) {
    // This form builds its pages itself instead of using BuildFilePages. In addition to the
    // options it has a preview table on the date/time page, which DrawDemo fills from the two
    // check boxes and masks.
    setObjectName(QStringLiteral("OptionsCnvXlsDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen Excel Konvertierung (Sonden-Daten)"));
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Allgemein"), l);
    l->addWidget(PathRow(QStringLiteral("&Verzeichnis")));
    auto *form = new QFormLayout;
    EditErrText = new QLineEdit;
    EditErrText->setObjectName(QStringLiteral("EditErrText"));
    // A longer stored text is cut to six characters when it is shown, and saved in that form.
    EditErrText->setMaxLength(6);
    form->addRow(QString::fromUtf8("Ersa&tztext bei Fehlwerten"), EditErrText);
    l->addLayout(form);
    CheckBoxFileName = new QCheckBox(QStringLiteral("Dateiname automatisch erzeugen"));
    CheckBoxFileName->setObjectName(QStringLiteral("CheckBoxFileName"));
    l->addWidget(CheckBoxFileName);
    CheckBoxHeader = new QCheckBox(QStringLiteral("Automatische &Infoseite erzeugen"));
    CheckBoxHeader->setObjectName(QStringLiteral("CheckBoxHeader"));
    l->addWidget(CheckBoxHeader);
    auto *fa = new QGroupBox(QStringLiteral("Dateiname erzeugen aus"));
    fa->setObjectName(QStringLiteral("GroupFileAuto"));
    auto *fal = new QVBoxLayout(fa);
    GroupFileAuto = new QButtonGroup(fa);
    for (int i = 0; i < kFileAuto.size(); ++i) {
        auto *b = new QRadioButton(kFileAuto[i]);
        // The id is the list position and is stored unchanged as FileAutoIdx.
        GroupFileAuto->addButton(b, i);
        fal->addWidget(b);
    }
    l->addWidget(fa);
    l->addStretch();

    AddPage(QStringLiteral("&Datum/Uhrzeit"), l);
    auto *dt = new QGridLayout;
    WithDate = new QCheckBox(QStringLiteral("&Datum"));
    WithDate->setObjectName(QStringLiteral("WithDate"));
    EditDateMask = new QLineEdit;
    EditDateMask->setObjectName(QStringLiteral("EditDateMask"));
    // The date mask also admits the letters h, n and s, so it can contain a time of day as well.
    // The time mask below allows only those three: "hh:nn:ss" can be typed, while "hh:mm" is
    // refused at the first m.
    SetMask(EditDateMask, QStringLiteral(" ,./:cdegmyhns"));
    WithTime = new QCheckBox(QStringLiteral("&Uhrzeit"));
    WithTime->setObjectName(QStringLiteral("WithTime"));
    EditTimeMask = new QLineEdit;
    EditTimeMask->setObjectName(QStringLiteral("EditTimeMask"));
    SetMask(EditTimeMask, QStringLiteral(" ,./:hns"));
    dt->addWidget(WithDate, 0, 0);
    dt->addWidget(EditDateMask, 0, 1);
    dt->addWidget(WithTime, 1, 0);
    dt->addWidget(EditTimeMask, 1, 1);
    l->addLayout(dt);
    auto *res = new QGroupBox(QStringLiteral("Ergebnis"));
    auto *rl = new QVBoxLayout(res);
    // Column 0 holds the row number, which leaves nine columns for date, time and sample values.
    // DrawDemo loops over the same fixed size of 10 by 10.
    GridDemo = new QTableWidget(10, 10);
    GridDemo->setObjectName(QStringLiteral("GridDemo"));
    GridDemo->horizontalHeader()->hide();
    GridDemo->verticalHeader()->hide();
    GridDemo->verticalHeader()->setDefaultSectionSize(16);
    GridDemo->setColumnWidth(0, 24);
    GridDemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette gp = GridDemo->palette();
    gp.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    GridDemo->setPalette(gp);
    // Ten rows of 16 pixels plus 6 to spare, 166 in all, so the complete preview is visible
    // without scrolling.
    GridDemo->setMinimumHeight(10 * 16 + 6);
    rl->addWidget(GridDemo);
    l->addWidget(res);

    AddPage(QStringLiteral("&Sonden"), l);
    l->addWidget(ModeGroup(kPrsModes, PrsMode, "PrsMode"));
    auto *ug = new QFormLayout;
    // As in the text table form, these sensor ids must match those in SetData and GetData.
    BoxPrsUnit = UnitBox(16, "BoxPrsUnit");
    BoxTmpUnit = UnitBox(48, "BoxTmpUnit");
    BoxCndUnit = UnitBox(64, "BoxCndUnit");
    BoxPhvUnit = UnitBox(80, "BoxPhvUnit");
    BoxRdxUnit = UnitBox(96, "BoxRdxUnit");
    ug->addRow(QStringLiteral("Druck/Pegel"), BoxPrsUnit);
    ug->addRow(QStringLiteral("Temperatur"), BoxTmpUnit);
    ug->addRow(QStringLiteral("Leitfähigkeit"), BoxCndUnit);
    ug->addRow(QStringLiteral("PH-Wert"), BoxPhvUnit);
    ug->addRow(QStringLiteral("Redox"), BoxRdxUnit);
    l->addLayout(ug);
    l->addWidget(TOCSectionBox());
    l->addStretch();
    AddPage(QStringLiteral("&Plexa"), l);
    auto *xg = new QFormLayout;
    BoxADIUnit = UnitBox(224, "BoxADIUnit");
    BoxAdvUnit = UnitBox(232, "BoxAdvUnit");
    xg->addRow(QStringLiteral("Analog 0-20mA"), BoxADIUnit);
    xg->addRow(QStringLiteral("Analog 0-10V"), BoxAdvUnit);
    l->addLayout(xg);
    l->addWidget(ModeGroup(kAIModes, AIMode, "AIMode"));
    l->addStretch();

    // Connected after all controls exist, because DrawDemo reads the check boxes, the masks and
    // the table. The signals also fire when SetData changes a value, so the preview follows loaded
    // settings; setting a value that is already there triggers nothing.
    connect(WithDate, &QCheckBox::toggled, this, [this] { DrawDemo(); });
    connect(WithTime, &QCheckBox::toggled, this, [this] { DrawDemo(); });
    connect(EditDateMask, &QLineEdit::textChanged, this, [this] { DrawDemo(); });
    connect(EditTimeMask, &QLineEdit::textChanged, this, [this] { DrawDemo(); });
    for (QComboBox *b : {BoxPrsUnit, BoxTmpUnit, BoxCndUnit, BoxPhvUnit, BoxRdxUnit, BoxADIUnit, BoxAdvUnit})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { DrawDemo(); });
    setMinimumWidth(620);
}

// Redraws the whole preview. An aNow of 0 means the current time; any other value fixes the start
// time and makes the output repeatable.
void TOptionsCnvXlsKdlDlgForm::DrawDemo(uint32_t aNow) {
    const uint32_t now = aNow ? aNow : NowDevTime();
    // Rounds down to a multiple of 60 so that the sample times start evenly: 1000 becomes 960, and
    // the rows continue with 1020, 1080 and so on.
    const uint32_t t0 = now - now % 60;
    // Each active column takes two entries, the mask and an empty string, which is why the loop
    // below steps by 2. With date and time both on, the list has four entries and gives two
    // columns.
    QStringList columns;
    if (WithDate->isChecked())
        columns << EditDateMask->text() << QString();
    if (WithTime->isChecked())
        columns << EditTimeMask->text() << QString();
    static const double kValues[] = {123.45, 10, 2500, 7};
    for (int r = 0; r < 10; ++r) {
        // Cells are created on the first drawing and reused later, when only their text changes.
        // The table owns the items once they are set.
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
        // c runs on across the loops, so the sample values follow directly after the date and time
        // columns that are switched on. An empty mask gives an empty cell but still takes up its
        // column.
        for (int i = 0; i < columns.size(); i += 2)
            set(c++, columns[i].isEmpty() ? QString() : kvplatform::FormatDateTime(columns[i], dt));
        // QString::number always writes a point, which is then replaced by a comma: 2500 becomes
        // "2500.00", is padded to eight characters and appears with "2500,00".
        for (double v : kValues)
            set(c++, PadToLength(QString::number(v, 'f', 2), false, 8, QStringLiteral(" ")).replace('.', ','));
        // Blanks the remaining columns. With date and time on, columns 1 to 6 are used; after both
        // are switched off only 1 to 4 are, and without this step old text would remain in 5 and
        // 6.
        while (c < 10)
            set(c++, QString());
    }
    // Column 0 is left out and keeps its fixed width; the others adapt to the length of the
    // current masks and values.
    for (int c = 1; c < 10; ++c)
        GridDemo->resizeColumnToContents(c);
}

void TOptionsCnvXlsKdlDlgForm::SetDefaults() { RecordDefaults(*this, KVOptCnvXlsKDL::SetDefaults); }
void TOptionsCnvXlsKdlDlgForm::LoadFromRegistry() { RecordLoad(*this, KVOptCnvXlsKDL::LoadFromRegistry); }
void TOptionsCnvXlsKdlDlgForm::SaveToRegistry() { RecordSave(*this, KVOptCnvXlsKDL::SaveToRegistry); }
// Several of these calls change a control that is connected to DrawDemo, so the preview may be
// redrawn repeatedly while the record is being shown.
void TOptionsCnvXlsKdlDlgForm::SetData(const TKVOptCnvXlsKDL &r) {
    EditPath->setText(r.Path);
    EditErrText->setText(r.ErrText);
    CheckBoxFileName->setChecked(r.FileAuto);
    CheckBoxHeader->setChecked(r.Header);
    // An index outside 0 to 3 selects the first entry, the unique name from probe data. Without
    // the check no button would match and the previous selection would stay.
    SetChecked(GroupFileAuto, r.FileAutoIdx >= 0 && r.FileAutoIdx <= 3 ? r.FileAutoIdx : 0);
    WithDate->setChecked(r.WithDate);
    EditDateMask->setText(r.DateFormat);
    WithTime->setChecked(r.WithTime);
    EditTimeMask->setText(r.TimeFormat);
    SetChecked(PrsMode, PrsModeToIndex(r.PrsMode));
    SetUnit(BoxPrsUnit, 16, r.PrsUnit);
    CheckBoxTOCSection->setChecked(r.TOCSection);
    SetUnit(BoxTmpUnit, 48, r.TmpUnit);
    SetUnit(BoxCndUnit, 64, r.CndUnit);
    SetUnit(BoxPhvUnit, 80, r.PhvUnit);
    SetUnit(BoxRdxUnit, 96, r.RdxUnit);
    SetUnit(BoxADIUnit, 224, r.ADIUnit);
    SetUnit(BoxAdvUnit, 232, r.ADVUnit);
    SetChecked(AIMode, AIModeToIndex(r.AIMode));
}
// Reads back the fields set by SetData. The preview is display only and contributes nothing to the
// record.
void TOptionsCnvXlsKdlDlgForm::GetData(TKVOptCnvXlsKDL &r) const {
    r.Path = EditPath->text();
    r.ErrText = EditErrText->text();
    r.FileAuto = CheckBoxFileName->isChecked();
    r.Header = CheckBoxHeader->isChecked();
    r.FileAutoIdx = Checked(GroupFileAuto);
    r.WithDate = WithDate->isChecked();
    r.DateFormat = EditDateMask->text();
    r.WithTime = WithTime->isChecked();
    r.TimeFormat = EditTimeMask->text();
    r.PrsMode = IndexToPrsMode(Checked(PrsMode));
    r.PrsUnit = GetUnit(BoxPrsUnit, 16);
    r.TOCSection = CheckBoxTOCSection->isChecked();
    r.TmpUnit = GetUnit(BoxTmpUnit, 48);
    r.CndUnit = GetUnit(BoxCndUnit, 64);
    r.PhvUnit = GetUnit(BoxPhvUnit, 80);
    r.RdxUnit = GetUnit(BoxRdxUnit, 96);
    r.ADIUnit = GetUnit(BoxADIUnit, 224);
    r.ADVUnit = GetUnit(BoxAdvUnit, 232);
    r.AIMode = IndexToAIMode(Checked(AIMode));
}
