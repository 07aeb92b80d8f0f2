/*
 * Lets the user set up a new recording and puts it into the WRITE set of the logger image, then
 * shows that set for confirmation. On showing, the dialog loads the last choices from the registry
 * and fills the input lists; a short timer later it searches the project folder for names already
 * used. OK collects the widgets into a TRecordChoice, checks it, writes it to WRITE and stores it
 * as the next presets. The confirmation reads WRITE and not the widgets, so it has to be built
 * after the choice was written.
 */
#include "programs/multilogger/RecordHPCDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/OptionsEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace MultiV2 {

using namespace kvplatform;

namespace {

// Longest names in characters. The same limits apply to the input boxes and to the cut in
// WriteRecordChoice, so change them in one place here.
constexpr int kLenField = 28, kLenPoint = 28, kLenRecName = 16;

// Leaves out 92, the backslash, and everything above 122, which includes umlauts.
bool NameCharPasses(QChar c) {
    const ushort u = c.unicode();
    return (u >= 32 && u <= 91) || (u >= 93 && u <= 122);
}

void SetRowsChecked(QListWidget *aList, uint32_t aMask) {
    for (int i = 0; i < aList->count(); ++i)
        aList->item(i)->setCheckState((aMask >> i) & 1u ? Qt::Checked : Qt::Unchecked);
}

// Packs the checked rows into bits, row 0 in bit 0: rows 0 and 2 checked give 5. A disabled row
// counts as unchecked, and rows from 32 on have no bit.
uint32_t CheckedMask(const QListWidget *aList) {
    uint32_t m = 0;
    for (int i = 0; i < aList->count() && i < 32; ++i)
        if (aList->item(i)->checkState() == Qt::Checked && (aList->item(i)->flags() & Qt::ItemIsEnabled))
            m |= 1u << i;
    return m;
}

QComboBox *NameBox(int aMaxLen, QWidget *owner, const char *aName) {
    auto *b = new QComboBox(owner);
    b->setObjectName(QString::fromLatin1(aName));
    // A combo box has a line edit only once it is editable, so this must come before the length
    // limit and the validator are set.
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    b->lineEdit()->setMaxLength(aMaxLen);
    b->setValidator(new TRecordNameValidator(aMaxLen, b));
    b->setMinimumWidth(260);
    return b;
}

// A missing value leaves v as it was, so the caller's own default survives.
void ReadRegText(const TKVRegistry &reg, const char *aName, QString &v) {
    if (reg.ValueExists(QString::fromLatin1(aName)))
        v = reg.ReadString(QString::fromLatin1(aName));
}

// The registry holds the mask as a signed number; the cast back to unsigned restores bit 31 for a
// value stored as negative.
void ReadRegMask(const TKVRegistry &reg, const char *aName, uint32_t &v) {
    if (reg.ValueExists(QString::fromLatin1(aName)))
        v = uint32_t(reg.ReadInteger(QString::fromLatin1(aName)));
}

} // namespace

// Drops what does not pass instead of replacing it, so the result can be shorter: "Brücke\1"
// becomes "BRCKE1". Filtering a text twice gives the same as once.
QString FilterRecordName(const QString &aText) {
    QString out;
    for (QChar c : aText) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            out += c.toUpper();
        else if (NameCharPasses(c))
            out += c;
    }
    return out;
}

// Corrects the text in place and accepts the result, so unsuitable characters vanish as they are
// typed and an empty name is allowed too.
QValidator::State TRecordNameValidator::validate(QString &aInput, int &aPos) const {
    const QString before = aInput.left(aPos);
    aInput = FilterRecordName(aInput).left(fMax);
    // The cursor moves back by the characters dropped before it: "ab\" with the cursor at 3
    // becomes "AB" with the cursor at 2. The upper bound keeps it inside a text that was cut to
    // fMax.
    aPos = std::min<int>(int(FilterRecordName(before).size()), int(aInput.size()));
    return Acceptable;
}

// Does no checking of its own beyond cutting masks and names to what fits; CheckRecordChoice is to
// be called first. The names are filtered again because a TRecordChoice need not come from the
// validated boxes.
void WriteRecordChoice(TKVTarget_MDLV2 &t, const TRecordChoice &a) {
    TRecordMDL &w = t.WRITE;
    WriteCtrlChoice(w.CTRL[0], a.Ctrl);
    // Mask with the lowest n bits set: 4 inputs give 0xF. 32 is handled apart because shifting a
    // 32-bit value by 32 is undefined in C++.
    const auto low = [](int n) { return n >= 32 ? 0xFFFFFFFFu : n <= 0 ? 0u : (1u << n) - 1u; };
    w.iMaskAI = a.MaskAI & low(t.NumAI());
    w.iMaskDI = a.MaskDI & low(t.NumDI());
    // A slot without sensors cannot be recorded.
    uint32_t pb = 0;
    for (int i = 0; i < t.NumPB() && i < 32; ++i)
        if ((a.MaskPB >> i) & 1u && t.PB[size_t(i)].NumOfSen > 0)
            pb |= 1u << i;
    w.iMaskPB = pb;
    w.iOptions = 0;
    w.Name = FilterRecordName(a.RecName).left(kLenRecName);
    w.TS_Name = FilterRecordName(a.Field).left(kLenField);
    w.MP_Name = FilterRecordName(a.Point).left(kLenPoint);
}

// Leaves the target untouched: the control job is written to a local TControlMDL just for the time
// check.
QString CheckRecordChoice(const TKVTarget_MDLV2 &t, const TRecordChoice &a, uint32_t aNow) {
    TControlMDL c;
    WriteCtrlChoice(c, a.Ctrl);
    const QString times = CheckCtrlTimes(c, t.READ, aNow);
    if (!times.isEmpty())
        return times;
    uint32_t pb = 0;
    for (int i = 0; i < t.NumPB() && i < 32; ++i)
        if ((a.MaskPB >> i) & 1u && t.PB[size_t(i)].NumOfSen > 0)
            pb |= 1u << i;
    // The masks are cut the same way as in WriteRecordChoice, so the check looks at what would
    // really be written. A choice with just bit 4 set on a logger with 4 analog inputs counts as
    // no sensor.
    const auto low = [](int n) { return n >= 32 ? 0xFFFFFFFFu : n <= 0 ? 0u : (1u << n) - 1u; };
    if ((a.MaskAI & low(t.NumAI())) == 0 && (a.MaskDI & low(t.NumDI())) == 0 && pb == 0)
        return LangText("Es ist kein Sensor für die Aufzeichnung ausgewählt !", "No sensor is selected for recording!");
    return QString();
}

// Takes its values from WRITE, so it shows names after filtering and masks after cutting. The
// captions are padded with blanks to line up in the fixed-width font of the confirmation.
QStringList RecordConfirmLines(const TKVTarget_MDLV2 &t) {
    const TRecordMDL &w = t.WRITE;
    const TControlMDL &c = w.CTRL[0];
    QStringList l;
    l << LangText("[DATEN]", "[DATA]");
    l << LangText("Messfeld/Projekt: ", "Field/project   : ") + w.TS_Name;
    l << LangText("Pegel/Messstelle: ", "Measuring point : ") + w.MP_Name;
    l << QStringLiteral("Name            : ") + w.Name;
    l << QString();
    l << LangText("[STEUERUNG]", "[CONTROL]");
    // 1 is a fixed interval and 2 a measurement table; other values add no line here.
    if (c.iOptions == 1)
        l << LangText("Fester Takt %1", "Fixed interval %1").arg(SecondsToDurationStr(int32_t(c.DELTA)));
    else if (c.iOptions == 2)
        l << LangText("Messtabelle: %1", "Measurement table: %1").arg(c.Name);
    l << QString();
    l << LangText("[START/ENDE]", "[START/END]");
    // The control times are UTC device times.
    if (c.Start == 0)
        l << LangText("Start: SOFORT", "Start: IMMEDIATELY");
    else
        l << LangText("Startzeit: ", "Start time: ") + DevTimeLocalText(c.Start, true);
    if (c.Stop == kCtrlStopNever)
        l << LangText("Ende : keine Zeitbegrenzung", "End  : no time limit");
    else
        l << LangText("Stopzeit: ", "Stop time: ") + DevTimeLocalText(c.Stop, true);
    l << QString();
    l << LangText("[SENSOREN]", "[SENSORS]");
    // Bit i of a mask is listed as number i + 1, matching the numbering of the input lists in the
    // dialog.
    for (int i = 0; i < t.NumPB() && i < 32; ++i)
        if ((w.iMaskPB >> i) & 1u)
            l << LangText("Sonde [%1]: %2 mit %3 Sensoren", "Probe [%1]: %2 with %3 sensors")
                     .arg(i + 1)
                     .arg(t.GetNameOfPBi8144(i))
                     .arg(t.PB[size_t(i)].NumOfSen);
    for (int i = 0; i < t.NumAI() && i < 32; ++i)
        if ((w.iMaskAI >> i) & 1u)
            l << QStringLiteral("Analog-IN [%1]: %2").arg(i + 1).arg(t.AI[size_t(i)].READ.sAlias);
    for (int i = 0; i < t.NumDI() && i < 32; ++i)
        if ((w.iMaskDI >> i) & 1u)
            l << QStringLiteral("Digital-IN [%1]: %2").arg(i + 1).arg(t.DI[size_t(i)].READ.sAlias);
    return l;
}

// Builds the widgets without any data, since the paths and callbacks are public members the caller
// sets afterwards. The target is kept by reference and has to outlive the dialog.
TRecordHPCDlgForm::TRecordHPCDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget) {
    setObjectName(QStringLiteral("RecordHPCDlgForm"));
    setWindowTitle(LangText("Aufzeichnung neu programmieren", "Program new recording"));
    auto *lay = new QVBoxLayout(this);
    PanelWait = new QLabel(
        LangText("Aufzeichnungen werden gesucht, bitte warten ..", "Searching recordings, please wait .."), this);
    PanelWait->setAlignment(Qt::AlignCenter);
    PanelWait->setMinimumHeight(60);
    lay->addWidget(PanelWait);
    PanelMain = new QWidget(this);
    auto *ml = new QVBoxLayout(PanelMain);
    ml->setContentsMargins(0, 0, 0, 0);
    auto *names = new QGroupBox(LangText("Bezeichnung", "Names"), PanelMain);
    auto *nf = new QFormLayout(names);
    EditProject = NameBox(kLenField, names, "EditProject");
    EditName = NameBox(kLenPoint, names, "EditName");
    EditRecName = NameBox(kLenRecName, names, "EditRecName");
    nf->addRow(LangText("&Messfeld", "&Measuring field"), EditProject);
    nf->addRow(LangText("&Pegel / Messstelle", "&Level / measuring point"), EditName);
    nf->addRow(LangText("&Versuch/Aufzeichnung", "&Test/recording"), EditRecName);
    ml->addWidget(names);
    Ctrl = new TCtrlInputs(true, PanelMain);
    ml->addWidget(Ctrl);
    auto *sensors = new QGroupBox(LangText("Sensoren", "Sensors"), PanelMain);
    auto *sl = new QHBoxLayout(sensors);
    // Builds one column of caption and list, and sets the label and list members passed by
    // reference.
    const auto list = [sensors, sl](QLabel *&label, QListWidget *&box, const QString &caption, const char *name) {
        auto *col = new QVBoxLayout;
        label = new QLabel(caption, sensors);
        box = new QListWidget(sensors);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(200);
        col->addWidget(label);
        col->addWidget(box);
        sl->addLayout(col);
    };
    list(LabelAI, CheckListBoxAI, LangText("Analogeingänge", "Analog inputs"), "CheckListBoxAI");
    list(LabelDI, CheckListBoxDI, LangText("Schalteingänge", "Switch inputs"), "CheckListBoxDI");
    list(LabelPB, CheckListBoxPBi8144, LangText("Sonden", "Probes"), "CheckListBoxPBi8144");
    ml->addWidget(sensors);
    lay->addWidget(PanelMain);
    lay->addLayout(OkCancelButtons(this));
    // The search in FillNames runs in the GUI thread and blocks it. The delay of 100 ms gives the
    // window time to appear with the waiting text first.
    TimDelay = new QTimer(this);
    TimDelay->setSingleShot(true);
    TimDelay->setInterval(100);
    connect(TimDelay, &QTimer::timeout, this, [this] { FillNames(); });
}

// Fills the dialog on the first show only. Showing it again keeps what the user entered, and a
// direct call of FormShow beforehand also counts as filled.
void TRecordHPCDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    if (!fFilled)
        FormShow();
}

void TRecordHPCDlgForm::FormShow() {
    fFilled = true;
    // Start from empty masks, because ReadRegMask leaves its variable alone when the registry has
    // no value.
    iMyMaskAI = iMyMaskDI = iMyMaskPB = 0;
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (reg.OpenKeyReadOnly(QString::fromLatin1(kRegKeyMulti))) {
            ReadRegText(reg, "RecWriteProject", S1);
            ReadRegText(reg, "RecWriteName", S2);
            ReadRegText(reg, "RecWriteRecName", S3);
            ReadRegMask(reg, "iMaskAI", iMyMaskAI);
            ReadRegMask(reg, "iMaskDI", iMyMaskDI);
            ReadRegMask(reg, "iMaskPB", iMyMaskPB);
        }
    }
    // Passed on here because the caller sets SetupPath after the constructor has run.
    Ctrl->SetupPath = SetupPath;
    Ctrl->Preset(fTarget.TIME.Actual);

    LabelAI->setVisible(fTarget.NumAI() > 0);
    CheckListBoxAI->setVisible(fTarget.NumAI() > 0);
    CheckListBoxAI->clear();
    for (int i = 0; i < fTarget.NumAI(); ++i) {
        auto *it = new QListWidgetItem(QStringLiteral("(%1) %2").arg(i + 1).arg(fTarget.AI[size_t(i)].GetSensorStr()),
                                       CheckListBoxAI);
        // Without ItemIsSelectable a row can be ticked but not highlighted, so the check marks are
        // the one state that counts.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    SetRowsChecked(CheckListBoxAI, iMyMaskAI);
    LabelDI->setVisible(fTarget.NumDI() > 0);
    CheckListBoxDI->setVisible(fTarget.NumDI() > 0);
    CheckListBoxDI->clear();
    for (int i = 0; i < fTarget.NumDI(); ++i) {
        auto *it = new QListWidgetItem(QStringLiteral("(%1) %2").arg(i + 1).arg(fTarget.DI[size_t(i)].GetSensorStr()),
                                       CheckListBoxDI);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    SetRowsChecked(CheckListBoxDI, iMyMaskDI);
    LabelPB->setVisible(fTarget.NumPB() > 0);
    CheckListBoxPBi8144->setVisible(fTarget.NumPB() > 0);
    CheckListBoxPBi8144->clear();
    // Slots without sensors get a row too. This keeps row number and slot number equal, which
    // CheckedMask relies on when it turns rows into bits.
    for (int i = 0; i < fTarget.NumPB(); ++i) {
        const TPbMDL &pb = fTarget.PB[size_t(i)];
        auto *it = new QListWidgetItem(CheckListBoxPBi8144);
        if (pb.NumOfSen <= 0) {
            it->setText(fTarget.GetNameOfPBi8144(i));
            it->setFlags(Qt::ItemIsUserCheckable); // shown, not selectable
            it->setCheckState(Qt::Unchecked);
        } else {
            it->setText(
                LangText("%1, %2 Sensoren", "%1, %2 sensors").arg(fTarget.GetNameOfPBi8144(i)).arg(pb.NumOfSen));
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Slots with sensors start ticked, so a new recording includes the connected probes
            // unless the user takes them out.
            it->setCheckState(Qt::Checked);
        }
    }
    // The main panel stays hidden until FillNames has run, so nobody types into a name box whose
    // text is about to be replaced.
    PanelMain->hide();
    PanelWait->show();
    TimDelay->start();
}

// Runs from the timer, or directly; stopping the timer first keeps a pending shot from filling the
// boxes a second time. Without a project path the lists hold just the stored names.
void TRecordHPCDlgForm::FillNames() {
    TimDelay->stop();
    ListOfRec.clear();
    ListOfPrj.clear();
    ListOfMes.clear();
    if (!ProjectPath.isEmpty()) {
        CollectDevInfoTexts(ProjectPath, 4, ListOfRec);
        CollectDevInfoTexts(ProjectPath, 0, ListOfPrj);
        CollectDevInfoTexts(ProjectPath, 2, ListOfMes);
    }
    // Merges the stored name into the names found, so that it is offered even if no project uses
    // it. Duplicates go before the sorted list is shown.
    const auto fill = [](QComboBox *box, QStringList &list, const QString &stored) {
        if (!stored.isEmpty())
            list << stored;
        list.removeDuplicates();
        list.sort();
        box->clear();
        box->addItems(list);
        // addItems makes the first entry current in an empty box, so the index is set explicitly:
        // -1 for no stored name, otherwise the stored entry. The edit text comes last because
        // changing the index overwrites it.
        box->setCurrentIndex(stored.isEmpty() ? -1 : int(list.indexOf(stored)));
        box->setEditText(stored);
    };
    fill(EditRecName, ListOfRec, S3);
    fill(EditProject, ListOfPrj, S1);
    fill(EditName, ListOfMes, S2);
    PanelWait->hide();
    PanelMain->show();
}

TRecordChoice TRecordHPCDlgForm::Choice() const {
    TRecordChoice c;
    c.Ctrl = Ctrl->Choice();
    c.MaskAI = CheckedMask(CheckListBoxAI);
    c.MaskDI = CheckedMask(CheckListBoxDI);
    c.MaskPB = CheckedMask(CheckListBoxPBi8144);
    c.Field = EditProject->currentText();
    c.Point = EditName->currentText();
    c.RecName = EditRecName->currentText();
    return c;
}

// Any result other than Accepted goes straight to the base class and leaves the target and
// registry as they are.
void TRecordHPCDlgForm::done(int r) {
    if (r == QDialog::Accepted) {
        const TRecordChoice c = Choice();
        // A failed check returns before anything is written and without closing, so the user can
        // correct the entry.
        const QString err = CheckRecordChoice(fTarget, c, OnNow ? OnNow() : NowDevUTC());
        if (!err.isEmpty())
            return ReportDlgError(OnError, err);
        WriteRecordChoice(fTarget, c);
        Ctrl->Stored().Save(c.Ctrl.Table);
        try {
            TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
            if (reg.OpenKey(QString::fromLatin1(kRegKeyMulti), true)) {
                // The presets are taken from WRITE after the write, so the next dialog starts with
                // the filtered names and the masks that were really used.
                reg.WriteString(QStringLiteral("RecWriteProject"), fTarget.WRITE.TS_Name);
                reg.WriteString(QStringLiteral("RecWriteName"), fTarget.WRITE.MP_Name);
                reg.WriteString(QStringLiteral("RecWriteRecName"), fTarget.WRITE.Name);
                reg.WriteInteger(QStringLiteral("iMaskAI"), int32_t(fTarget.WRITE.iMaskAI));
                reg.WriteInteger(QStringLiteral("iMaskDI"), int32_t(fTarget.WRITE.iMaskDI));
                reg.WriteInteger(QStringLiteral("iMaskPB"), int32_t(fTarget.WRITE.iMaskPB));
            }
        } catch (const std::exception &) {
            // The recording is programmed all the same; only the presets stay old.
        }
    }
    TKVDialogForm::done(r);
}

// The text is built once here and the target is not kept, so later changes to WRITE do not show up
// in an open confirmation.
TRecordHPCConfirmDlgForm::TRecordHPCConfirmDlgForm(const TKVTarget_MDLV2 &aTarget, QWidget *owner)
    : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("RecordHPCConfirmDlgForm"));
    setWindowTitle(LangText("Bitte bestätigen", "Please confirm"));
    auto *lay = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setMinimumSize(460, 320);
    QFont f(QStringLiteral("Monospace"));
    // If no font of that name exists, the hint makes Qt look for another typewriter font, which
    // the aligned captions need.
    f.setStyleHint(QFont::TypeWriter);
    Memo->setFont(f);
    Memo->setPlainText(RecordConfirmLines(aTarget).join(QLatin1Char('\n')));
    lay->addWidget(Memo);
    CheckBoxClearTOCx = new QCheckBox(
        LangText("Alle gespeicherten &Abstich Einstellungen löschen", "Delete all stored &datum settings"), this);
    CheckBoxClearPBx = new QCheckBox(
        LangText("Alle gespeicherten &Messstellendaten löschen", "Delete all stored &measurement point data"), this);
    lay->addWidget(CheckBoxClearTOCx);
    lay->addWidget(CheckBoxClearPBx);
    lay->addLayout(OkCancelButtons(this));
}

} // namespace MultiV2
