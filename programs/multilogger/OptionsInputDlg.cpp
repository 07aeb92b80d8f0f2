/*
 * Two dialogs edit the options of one analog or one digital input. Data passes through three
 * stages: SetFrom copies a parameter set into the exchange fields, FormShow copies those into the
 * widgets, and done copies the widgets back on OK. Written then lays the fields over a copy of the
 * set that was read. The exchange fields must therefore be filled before the dialog is shown, and
 * after Cancel they still hold their former values.
 */
#include "programs/multilogger/OptionsInputDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVSen_MDLV2.h"
#include "programs/multilogger/DlgTools.h"
#include "views/KVDialogButtons.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace MultiV2 {

namespace {

// The first text of each pair is the German label exactly as the constructors below set it,
// ampersand included; the second is the English one. A change to a label concerns both places.
const TKVTextPairs kPairs{
    {"&Alias", "&Alias"},
    {"Alias-&Einheit", "Alias &unit"},
    {"&Nachkommastellen", "&Decimals"},
    {"Bereich &von", "Range &from"},
    {"Bereich &bis", "Range &to"},
    {"&Medianfilter (Länge)", "&Median filter (length)"},
    {"Text Zustand A&US", "Text of state &OFF"},
    {"Text Zustand &EIN", "Text of state O&N"},
};

constexpr int kRangeDecimals = 4;

QLineEdit *Edit(QWidget *p, const char *name, int maxLen) {
    auto *e = new QLineEdit(p);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLen);
    return e;
}

// The box rounds to four decimals, so a limit of 1.23456 is shown and read back as 1.2346. The
// wide range is set because the default of QDoubleSpinBox starts at 0 and would clamp negative
// limits.
QDoubleSpinBox *Number(QWidget *p, const char *name) {
    auto *s = new QDoubleSpinBox(p);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(kRangeDecimals);
    s->setRange(-1e9, 1e9);
    return s;
}

} // namespace

// 0, 3 and 15 pass; 1, 4 and 17 do not. The spin box allows every whole number from 0 to 15, so
// this test has to catch the even lengths and 1.
bool MedianLengthValid(int n) { return n == 0 || (n >= 3 && n <= kMaxMedian && n % 2 == 1); }

// The channel comes in counted from 0: 0 gives "Kanal 1" or "channel 1".
QString AIOptionsCaption(int aChannel) {
    return LangText(QStringLiteral("Optionen Analogeingang Kanal %1"),
                    QStringLiteral("Analog input options channel %1"))
        .arg(aChannel + 1);
}

QString DIOptionsCaption(int aChannel) {
    return LangText(QStringLiteral("Optionen Schalteingang Kanal %1"),
                    QStringLiteral("Switch input options channel %1"))
        .arg(aChannel + 1);
}

TOptionsAIDlgForm::TOptionsAIDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsAIDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    EditAlias = Edit(this, "EditAlias", kMaxAliasLen);
    EditAliasUnit = Edit(this, "EditAliasUnit", kMaxAliasUnitLen);
    SpinComma = new QSpinBox(this);
    SpinComma->setObjectName(QStringLiteral("SpinComma"));
    SpinComma->setRange(0, kMaxInputComma);
    EditMin = Number(this, "EditMin");
    EditMax = Number(this, "EditMax");
    SpinMedian = new QSpinBox(this);
    SpinMedian->setObjectName(QStringLiteral("SpinMedian"));
    SpinMedian->setRange(0, kMaxMedian);
    f->addRow(QStringLiteral("&Alias"), EditAlias);
    f->addRow(QStringLiteral("Alias-&Einheit"), EditAliasUnit);
    f->addRow(QStringLiteral("&Nachkommastellen"), SpinComma);
    f->addRow(QStringLiteral("Bereich &von"), EditMin);
    f->addRow(QStringLiteral("Bereich &bis"), EditMax);
    f->addRow(QString::fromUtf8("&Medianfilter (Länge)"), SpinMedian);
    outer->addLayout(f);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

// Refills every widget from the exchange fields and so discards anything typed before. The spin
// boxes clamp to their ranges: a Comma of 9 would appear as 7.
void TOptionsAIDlgForm::FormShow() {
    TranslateForm(this);
    SetFittedTitle(this, InfoStr);
    EditAlias->setText(Alias);
    EditAliasUnit->setText(AliasUnit);
    SpinComma->setValue(Comma);
    EditMin->setValue(Min);
    EditMax->setValue(Max);
    // Without median support the box is disabled and shows 0, while the Median field keeps its
    // value.
    SpinMedian->setEnabled(CanDoMedian);
    SpinMedian->setValue(CanDoMedian ? Median : 0);
}

void TOptionsAIDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Filling the form again at that point would overwrite the user's entries.
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

void TOptionsAIDlgForm::done(int r) {
    if (r == mrOk) {
        // The length is checked before any field is copied, so a refused OK leaves all exchange
        // fields unchanged and the dialog open.
        if (CanDoMedian && !MedianLengthValid(SpinMedian->value())) {
            const QString text =
                LangText(QString::fromUtf8("Die Länge des Medianfilters kann 3, 5, 7, 9, 11, 13 oder 15 sein\r\n"
                                           "Eine Länge von 0 schaltet den Filter aus."),
                         QStringLiteral("The length of the median filter can be 3, 5, 7, 9, 11, 13 or 15\r\n"
                                        "A length of 0 switches the filter off."));
            if (OnError)
                OnError(text);
            else
                ShowMsgDlg(text, mtError, {mbOK});
            SpinMedian->setFocus();
            return;
        }
        Alias = EditAlias->text();
        AliasUnit = EditAliasUnit->text();
        Comma = SpinComma->value();
        Min = EditMin->value();
        Max = EditMax->value();
        // A disabled box shows 0 whatever the real length is, so its value is not taken over
        // Median.
        Median = CanDoMedian ? SpinMedian->value() : Median;
    }
    TKVDialogForm::done(r);
}

TOptionsDIDlgForm::TOptionsDIDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsDIDlgForm"));
    auto *outer = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    EditAlias = Edit(this, "EditAlias", kMaxAliasLen);
    EditOFF = Edit(this, "EditOFF", kMaxStateTextLen);
    EditON = Edit(this, "EditON", kMaxStateTextLen);
    f->addRow(QStringLiteral("&Alias"), EditAlias);
    f->addRow(QStringLiteral("Text Zustand A&US"), EditOFF);
    f->addRow(QStringLiteral("Text Zustand &EIN"), EditON);
    outer->addLayout(f);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(OkCancelRow(this, ok, cancel));
}

void TOptionsDIDlgForm::FormShow() {
    TranslateForm(this);
    SetFittedTitle(this, InfoStr);
    EditAlias->setText(Alias);
    EditOFF->setText(AliasOFF);
    EditON->setText(AliasON);
}

void TOptionsDIDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        FormShow();
    TKVDialogForm::showEvent(e);
}

// There is no refusal here: all three texts are taken as typed, and empty ones are accepted.
void TOptionsDIDlgForm::done(int r) {
    if (r == mrOk) {
        Alias = EditAlias->text();
        AliasOFF = EditOFF->text();
        AliasON = EditON->text();
    }
    TKVDialogForm::done(r);
}

// InfoStr and CanDoMedian are not part of the set; the caller has to fill them separately before
// the dialog is shown.
void TOptionsAIDlgForm::SetFrom(const TSenMDLParam &r) {
    Alias = r.sAlias;
    AliasUnit = r.sAliasUnit;
    Min = r.dRangeMin;
    Max = r.dRangeMax;
    Comma = r.iPrec;
    Median = r.iMedian;
}

// Members without an exchange field pass through from aRead. The texts are cut again because the
// fields are public and can be set without going through the edits: an alias of 20 characters is
// written with its first 16.
TSenMDLParam TOptionsAIDlgForm::Written(const TSenMDLParam &aRead) const {
    TSenMDLParam w = aRead;
    w.sAlias = Alias.left(kMaxAliasLen);
    w.sAliasUnit = AliasUnit.left(kMaxAliasUnitLen);
    w.dRangeMin = Min;
    w.dRangeMax = Max;
    w.iPrec = Comma;
    // Without median support the written set gets 0, even if aRead carried a length such as 5.
    w.iMedian = CanDoMedian ? Median : 0;
    return w;
}

void TOptionsDIDlgForm::SetFrom(const TSenMDLParam &r) {
    Alias = r.sAlias;
    AliasOFF = r.sAliasOFF;
    AliasON = r.sAliasON;
}

// Only the alias and the two state texts change; range, decimals and median length go back as they
// were read.
TSenMDLParam TOptionsDIDlgForm::Written(const TSenMDLParam &aRead) const {
    TSenMDLParam w = aRead;
    w.sAlias = Alias.left(kMaxAliasLen);
    w.sAliasOFF = AliasOFF.left(kMaxStateTextLen);
    w.sAliasON = AliasON.left(kMaxStateTextLen);
    return w;
}

} // namespace MultiV2
