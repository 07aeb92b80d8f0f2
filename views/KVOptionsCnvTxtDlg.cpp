// The pages and fields both text-table option dialogs share
// (TOptionsCnvTxtDlgBase); each dialog's own pages stay in its unit.

#include "base/KVSetOfPrb.h"
#include "views/KVOptionsCnvKdlDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Range of the fill and separator codes: 31 stands for no character, 32
// for a blank, up to the last printable ASCII character.
constexpr int kCharCodeLowest = 31;
constexpr int kCharCodeHighest = 126;
// Keeps the panel from shrinking to the width of a single character.
constexpr int kCodePanelWidth = 60;
constexpr int kLengthMax = 100; // lengths and decimals of a column
constexpr int kErrTextMaxLen = 6;

} // namespace

// Creates no controls. The derived constructor has to call each builder piece before SetShared,
// GetShared or UpdateGroups runs. Copying the wording copies only its pointers, so the texts must
// outlive the dialog.
TOptionsCnvTxtDlgBase::TOptionsCnvTxtDlgBase(const TKVTxtCnvWording &aWording, QWidget *owner)
    : TOptionsCnvKdlDlgBase(owner), fWording(aWording) {}

// Left comes first because the button index is stored as AlignIndex, where 0 means left.
QGroupBox *TOptionsCnvTxtDlgBase::AlignmentBox() {
    return RadioBox("Ausrichtung", {QStringLiteral("&Linksbündig"), QStringLiteral("&Rechtsbündig")}, GroupELAlign,
                    "GroupELAlign");
}

// Returns a layout that belongs to no page yet; the caller has to add it to one.
QFormLayout *TOptionsCnvTxtDlgBase::CharRows() {
    auto *chars = new QFormLayout;
    EditErrText = NewEdit("EditErrText", kErrTextMaxLen);
    chars->addRow(QString::fromUtf8(fWording.ErrText), EditErrText);
    // The spin box and the panel come in as references to the members, so this helper fills
    // EditSep, PanelSep and their fill counterparts itself.
    auto charRow = [&](const char *label, QSpinBox *&spin, QLabel *&panel, const char *name, const char *pname) {
        spin = Spin(kCharCodeLowest, kCharCodeHighest, name);
        if (fWording.CodeTips)
            spin->setToolTip(QStringLiteral("Ascii Code eingeben (31=kein Zeichen, 32=Leerzeichen)"));
        panel = new QLabel;
        panel->setObjectName(QString::fromLatin1(pname));
        panel->setFrameShape(QFrame::Panel);
        panel->setMinimumWidth(kCodePanelWidth);
        auto *r = new QHBoxLayout;
        r->addWidget(spin);
        r->addWidget(panel);
        r->addStretch();
        auto *caption = new QLabel(QString::fromUtf8(label));
        // A form row sets the buddy by itself only for a single widget, not for a layout, so the
        // caption's accelerator needs this call.
        caption->setBuddy(spin);
        chars->addRow(caption, r);
        // Captures the pointer by value, since the reference is gone once CharRows returns. With
        // the panel as context, the connection ends when the panel is destroyed.
        connect(spin, &QSpinBox::valueChanged, panel, [panel](int v) { panel->setText(CharCodeText(v)); });
    };
    charRow(fWording.Separator, EditSep, PanelSep, "EditSep", "PanelSep");
    charRow("&Füllzeichen (ASCII-Wert)", EditFill, PanelFill, "EditFill", "PanelFill");
    return chars;
}

// Fills CheckBoxFileName, which is null in the base class until then. The logger dialog finds the
// group by its object name to retitle it, so the name must stay.
void TOptionsCnvTxtDlgBase::AddFileNameChoice(QVBoxLayout *aLayout) {
    CheckBoxFileName = NewCheck("Dateiname automatisch erzeugen", "CheckBoxFileName");
    aLayout->addWidget(CheckBoxFileName);
    aLayout->addWidget(RadioBox("Dateiname erzeugen aus", FileAutoItems(), GroupFileAuto, "GroupFileAuto"));
}

// Only creates the box; the caller places it. SetShared and GetShared use CheckBoxHeader
// unchecked, so a dialog that skips this call would crash on its null pointer.
QCheckBox *TOptionsCnvTxtDlgBase::HeaderBox(const char *aText) {
    CheckBoxHeader = NewCheck(aText, "CheckBoxHeader");
    return CheckBoxHeader;
}

void TOptionsCnvTxtDlgBase::AddMemos(QVBoxLayout *aLayout) {
    // Sets the member through the reference and adds the caption above its text field; the buddy
    // lets the caption's accelerator reach the field.
    auto memo = [&](const char *label, QPlainTextEdit *&m, const char *name) {
        auto *caption = new QLabel(QString::fromUtf8(label));
        m = new QPlainTextEdit;
        m->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(m);
        aLayout->addWidget(caption);
        aLayout->addWidget(m);
    };
    memo("&Kopftext oben", MemoHeaderTop, "MemoHeaderTop");
    memo(fWording.HeaderBottom, MemoHeaderBtn, "MemoHeaderBtn");
    memo("&Fusstext", MemoFooter, "MemoFooter");
}

void TOptionsCnvTxtDlgBase::AddDateTimePage() {
    QVBoxLayout *l;
    AddPage(QStringLiteral("&Datum/Uhrzeit"), l);
    auto *dt = new QGridLayout;
    // The next free grid row, shared by the helpers below. check() uses it without moving on; the
    // last field placed in a row advances it.
    int row = 0;
    auto check = [&](const char *text, const char *name) {
        QCheckBox *c = NewCheck(text, name);
        dt->addWidget(c, row, 0);
        return c;
    };
    // Called exactly once, before the date or after the time, so the rows below keep their places:
    // offset in row 3, difference in row 4, column captions in row 5.
    const auto indexRow = [&] {
        WithIndex = check("Datensatz-&Nr", "WithIndex");
        EditIndexLen = Spin(0, kLengthMax, "EditIndexLen");
        dt->addWidget(EditIndexLen, row++, 1);
    };
    if (fWording.IndexFirst)
        indexRow();
    WithDate = check(fWording.Date, "WithDate");
    EditDateMask = NewEdit("EditDateMask");
    // The letters of the date format (c, e, g for the era forms of the
    // converters' date formatting) and its separators.
    SetMask(EditDateMask, QString::fromLatin1(fWording.DateChars));
    // Spans columns 1 to 3, which the two interval rows use for length, decimals and unit.
    dt->addWidget(EditDateMask, row++, 1, 1, 3);
    WithTime = check("&Uhrzeit", "WithTime");
    EditTimeMask = NewEdit("EditTimeMask");
    SetMask(EditTimeMask, QStringLiteral(",./:hns"));
    dt->addWidget(EditTimeMask, row++, 1, 1, 3);
    if (!fWording.IndexFirst)
        indexRow();
    QStringList timeUnits;
    FillTimeUnitList(timeUnits);
    auto timeRow = [&](const char *text, const char *name, QCheckBox *&c, QSpinBox *&len, QSpinBox *&prec,
                       QComboBox *&unit, const char *ln, const char *pn, const char *un) {
        c = check(text, name);
        len = Spin(0, kLengthMax, ln);
        prec = Spin(0, kLengthMax, pn);
        unit = new QComboBox;
        unit->setObjectName(QString::fromLatin1(un));
        unit->addItems(timeUnits);
        dt->addWidget(len, row, 1);
        dt->addWidget(prec, row, 2);
        dt->addWidget(unit, row++, 3);
    };
    timeRow("&Zeitabstand zur ersten Messung", "WithTOffs", WithTOffs, EditTOffsLen, EditTOffsPrec, UnitTOffs,
            "EditTOffsLen", "EditTOffsPrec", "UnitTOffs");
    timeRow(fWording.TimeDiff, "WithTDiff", WithTDiff, EditTDiffLen, EditTDiffPrec, UnitTDiff, "EditTDiffLen",
            "EditTDiffPrec", "UnitTDiff");
    // These captions stand below the columns they name, in the row after the last interval.
    dt->addWidget(new QLabel(QStringLiteral("Länge")), row, 1);
    dt->addWidget(new QLabel(QStringLiteral("Nachkommastellen")), row, 2);
    l->addLayout(dt);
    l->addStretch();
    // Connected last, because UpdateGroups touches the fields of all five switches at once.
    for (QCheckBox *c : {WithDate, WithTime, WithIndex, WithTOffs, WithTDiff})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateGroups(); });
}

// Disabling a field does not clear it: GetShared still saves its value, so it is there again when
// the switch is turned back on.
void TOptionsCnvTxtDlgBase::UpdateGroups() {
    EditDateMask->setEnabled(WithDate->isChecked());
    EditTimeMask->setEnabled(WithTime->isChecked());
    EditIndexLen->setEnabled(WithIndex->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{EditTOffsLen, EditTOffsPrec, UnitTOffs})
        w->setEnabled(WithTOffs->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{EditTDiffLen, EditTDiffPrec, UnitTDiff})
        w->setEnabled(WithTDiff->isChecked());
}

void TOptionsCnvTxtDlgBase::AfterShow() {
    UpdateGroups();
    // Reads the spin box, which limits its value to 31 to 126, and not the record: a stored 200 is
    // shown as code 126.
    PanelSep->setText(CharCodeText(EditSep->value()));
    PanelFill->setText(CharCodeText(EditFill->value()));
}

// The alignment reads as the converters read it: 0 left, anything else
// right.
void TOptionsCnvTxtDlgBase::SetShared(const TKVOptCnvTxtBase &r) {
    // The record keeps its line ends as CR LF, while the text fields work with LF alone. The
    // parameter is a copy, so the replacement leaves the record untouched.
    auto lf = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    // A stored 2 checks the right-hand button and is saved as 1.
    SetChecked(GroupELAlign, r.AlignIndex == 0 ? 0 : 1);
    CheckBoxHeader->setChecked(r.Header);
    CheckBoxFileName->setChecked(r.FileAuto);
    SetChecked(GroupFileAuto, r.FileAutoIdx >= 0 && r.FileAutoIdx <= 3 ? r.FileAutoIdx : 0);
    EditPath->setText(r.Path);
    EditErrText->setText(r.ErrText);
    EditSep->setValue(r.SepChar);
    EditFill->setValue(r.FillChar);
    // Set directly because setValue sends no signal when the box already holds that code.
    PanelSep->setText(CharCodeText(r.SepChar));
    PanelFill->setText(CharCodeText(r.FillChar));
    MemoHeaderTop->setPlainText(lf(r.HeaderTop));
    MemoHeaderBtn->setPlainText(lf(r.HeaderBtn));
    MemoFooter->setPlainText(lf(r.Footer));
    WithIndex->setChecked(r.WithIndex);
    // Lengths and decimals are limited by their boxes to 0 to 100; a stored 150 appears as 100 and
    // is saved so.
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
}

void TOptionsCnvTxtDlgBase::GetShared(TKVOptCnvTxtBase &r) const {
    // Reverses the conversion in SetShared, so a text with CR LF comes back unchanged; one stored
    // with bare LF is saved with CR LF.
    auto crlf = [](const QPlainTextEdit *m) {
        return m->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    };
    r.AlignIndex = Checked(GroupELAlign);
    r.Header = CheckBoxHeader->isChecked();
    r.FileAuto = CheckBoxFileName->isChecked();
    r.FileAutoIdx = Checked(GroupFileAuto);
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
    // Without a selection the index is -1; it is then read as the first unit of the list.
    r.TDiffUnit = TimeUnitListIndexToUnitID(std::max(0, UnitTDiff->currentIndex()));
    r.WithTOffs = WithTOffs->isChecked();
    r.TOffsLen = EditTOffsLen->value();
    r.TOffsPrec = EditTOffsPrec->value();
    r.TOffsUnit = TimeUnitListIndexToUnitID(std::max(0, UnitTOffs->currentIndex()));
}
