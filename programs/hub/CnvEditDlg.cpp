/*
 * Edits a conversion format, which is a name, a decimal sign, header lines made of elements and a
 * list of column elements, and shows a sample of its output. ListOfRows and ListOfListItems hold
 * the data and the list widgets only mirror their texts, so an edit changes both and then calls
 * changed(), which marks the format as modified and can redraw the preview. Elements come from two
 * modal wizards run through runWizard. ReadFromFile or NewFormat has to run before the dialog is
 * shown, because showing calls Prepare, which empties everything unless IsRead is set. SaveToFile
 * writes the lists out, and done() clears them when the dialog closes.
 */
#include "programs/hub/CnvEditDlg.h"

#include "programs/hub/CnvEditHeaderDlg.h"
#include "programs/hub/CnvEditListDlg.h"
#include "programs/hub/Utility.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "platform/KVFormat.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>

namespace ManagerNG {

namespace {

constexpr int kPreviewLines = 5;
// The sample recording starts this long before the preview's "now": 200000 s are 2 days, 7 h, 33
// min and 20 s.
constexpr double kSampleSpanSeconds = 200000.0;
constexpr double kSampleStepSeconds = 120.0;
// Only printed, for type 116; it is not computed from the span and the step above.
constexpr int kSampleRecords = 2749;

// Header lines carry the same text in the list whatever they contain, which is why moveLine can
// swap rows without touching the item texts.
QString headerLineText() { return HubText("<Kopfzeile>", "<Header line>"); }

QPushButton *button(QWidget *aParent, const char *aName) {
    auto *b = new QPushButton(aParent);
    b->setObjectName(QString::fromLatin1(aName));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the name field
    // would click one of them.
    b->setAutoDefault(false);
    return b;
}

// A negative iPrec counts as 0 decimals. A nonzero aComma selects the period, matching the value
// Comma() returns.
QString number(const TCnvElem &e, double aValue, int32_t aComma) {
    QString t = kvplatform::FloatToStrFixed(aValue, 15, std::max(0, e.iPrec));
    if (aComma != 0)
        t = CommaToDot(t);
    return t;
}

// The sample's sensor texts of the header's sensor variables.
QString sensorText(const TCnvElem &e, const QString &a, const QString &b, const QString &c) {
    // Sensors 0, 1 and 2 pick the sample texts a, b and c; with another index the element's own
    // alternative text is shown, as for a sensor the sample device does not have.
    switch (e.iSensor) {
    case 0: return a;
    case 1: return b;
    case 2: return c;
    default: return e.sAltText;
    }
}

} // namespace

// Turns the chosen name into the path of a file that does not exist yet. An empty result means
// nothing may be written, either because nothing was chosen or because the file exists and the
// user has been told; SaveToFile stops on it.
QString CnvNewFormatFile(const QString &aChosen) {
    if (aChosen.isEmpty())
        return QString();
    QString target = aChosen;
    // Has to come before the existence test so that the final name is tested: "Well" is looked up
    // as "Well.LFW", while "Well.txt" keeps its suffix.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".LFW");
    if (!QFileInfo::exists(target))
        return target;
    HubMessage(HubText("Die Datei ", "The file ") + target.toUpper() +
                   HubText(" existiert bereits.\r\nBitte geben Sie einen anderen Dateinamen an.",
                           " already exists.\r\nPlease specify a different file name."),
               mtError, {mbOK});
    return QString();
}

// Local time as days since 30 December 1899, with the time of day as the fraction: noon on 1
// January 1900 gives 2.5. Date and time come from one reading of the clock, so midnight cannot
// fall between them.
TDateTime CnvNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.date().daysTo(now.date())) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Gives the sample text of one element on the zero-based line aLine. Values that vary are linear
// in the line number, so the preview is the same on each redraw except for the times, which follow
// aNow. An unknown type yields an empty text.
QString CnvPreviewText(const TCnvElem &e, int aLine, int32_t aComma, TDateTime aNow) {
    const double n = aLine;
    const TDateTime first = aNow - kSampleSpanSeconds / kSecondsPerDayF;
    const TDateTime record = first + n * kSampleStepSeconds / kSecondsPerDayF;
    // Numbers and most texts go through pad, which applies the element's length, fill and
    // alignment. Dates and literal texts bypass it and keep their own length.
    auto pad = [&](const QString &t) { return CnvPadToLength(t, e.iAlignment == 1, e.iLen, e.sFill); };
    auto num = [&](double v) { return pad(number(e, v, aComma)); };
    auto date = [&](TDateTime t) { return kvplatform::FormatDateTime(e.sFormat, t); };
    switch (e.iType) {
    case 16:
    case 32: return e.sText;
    // The running number starts at 1 although aLine starts at 0.
    case 48: return pad(QString::number(aLine + 1));
    case 49:
    case 50: return date(record);
    // Seconds since the first record: 0, 120, 240, 360, 480 on the five lines.
    case 51: return num(n * kSampleStepSeconds);
    // Seconds since the previous record; the first one has none before it and shows 0.
    case 52: return num(aLine == 0 ? 0.0 : kSampleStepSeconds);
    case 64: return num(7.447 + 0.01 * n);
    case 65: return num(284.238 + 0.01 * n);
    case 66: return num(24.921 - 0.01 * n);
    case 67: return num(24.911 - 0.01 * n);
    case 80: return num(10.47 - 0.2 * n);
    case 81: return num(-14.53 + 0.2 * n);
    case 82: return num(12419 + 60 * n);
    case 83: return num(2419 + 60 * n);
    case 84: return num(4.98 - 0.12 * n);
    case 85: return num(-2.02 + 0.12 * n);
    case 68: return num(450 - 100 * n);
    case 69: return num(200 + 100 * n);
    case 86:
    case 88: return num(5.45 - 0.1 * n);
    case 87:
    case 89: return num(-2.45 + 0.1 * n);
    case 90: return num(3.65 - 0.15 * n);
    case 91: return num(-2.65 + 0.15 * n);
    // Returns before padding, so these types take no width in the preview even when the element
    // has a length.
    case 92:
    case 93:
    case 94: return QString();
    // From here on the values describe the recording or the device and do not depend on the line,
    // which suits header lines, where aLine is 0.
    case 96: return pad(HubText("Gewerbegebiet XYZ", "Commercial area XYZ"));
    case 97: return pad(HubText("Brunnen 24T", "Well 24T"));
    case 98: return pad(HubText("Pumpversuch nach DIN", "Pumping test according to DIN"));
    case 99: return num(309.159);
    case 100: return num(308.149);
    case 101: return e.sText;
    case 102: return num(23);
    case 103: return num(9.12);
    case 104: return num(9998.8);
    case 105: return num(0);
    case 116: return pad(QString::number(kSampleRecords));
    // Types 112 and 114 show the start of the sample recording, 113 and 115 its end, which is
    // aNow.
    case 112:
    case 114: return date(first);
    case 113:
    case 115: return date(aNow);
    case 120: return pad(QStringLiteral("KVL10"));
    case 121: return pad(QStringLiteral("12345"));
    case 128: return pad(QStringLiteral("3"));
    case 129:
        return pad(sensorText(e, HubText("Temperatur", "Temperature"), HubText("Leitfähigkeit", "Conductivity"),
                              HubText("Relativdruck", "Relative pressure")));
    case 130:
        return pad(
            sensorText(e, QStringLiteral("0..50 C"), QStringLiteral("0..25000 uS"), QStringLiteral("0..100 kPa")));
    case 131: return pad(QStringLiteral("0..100 kPa"));
    case 132: return pad(QStringLiteral("0..50 C"));
    case 133: return pad(QStringLiteral("0..25000 uS"));
    case 134: return pad(QStringLiteral("2..12 pH"));
    case 135: return pad(QStringLiteral("0..20 mA"));
    case 136: return pad(QStringLiteral("4..20 mA"));
    case 137: return pad(QStringLiteral("0 .. 5 V"));
    case 144: return pad(QStringLiteral("-1000..1000 mV"));
    default: return QString();
    }
}

QStringList CnvPreviewLines(const TCnvRowList &aRows, const TCnvElemList &aList, int32_t aComma, TDateTime aNow) {
    QStringList lines;
    for (const TCnvElemList &row : aRows) {
        QString l;
        for (const TCnvElem &e : row)
            l += CnvPreviewText(e, 0, aComma, aNow);
        lines.append(l);
    }
    // Without columns the record lines are left out altogether instead of appearing as five blank
    // ones.
    if (!aList.isEmpty())
        for (int i = 0; i < kPreviewLines; ++i) {
            QString l;
            for (const TCnvElem &e : aList)
                l += CnvPreviewText(e, i, aComma, aNow);
            lines.append(l);
        }
    lines.append(QStringLiteral("..."));
    return lines;
}

// Builds the widgets first, then connects them, and calls SetTexts last, because that looks labels
// and group boxes up by object name and also uses both wizards. An object name changed here has to
// be changed there too, since the result of findChild is used without a null check.
TCnvEditDlgForm::TCnvEditDlgForm(QWidget *aOwner) : TKVDialogForm(aOwner) {
    setObjectName(QStringLiteral("CnvEditDlgForm"));
    HeaderDlg = new TCnvEditHeaderDlgForm(this);
    ListDlg = new TCnvEditListDlgForm(this);
    auto *outer = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    auto *nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("LabelName"));
    nameLabel->setBuddy(EditName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(EditName, 1);
    outer->addLayout(nameRow);
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    outer->addWidget(Tabs, 1);

    // Makes one of the two decimal sign groups, index 0 on the header tab and 1 on the list tab.
    // They show a single setting, so they must stay equal; Comma() reads only index 0.
    auto commaGroup = [this](QWidget *aPage, int aIndex) {
        auto *box = new QGroupBox(aPage);
        box->setObjectName(QStringLiteral("GroupComma%1").arg(aIndex));
        auto *v = new QHBoxLayout(box);
        RadioComma[aIndex] = new QRadioButton(box);
        RadioComma[aIndex]->setObjectName(QStringLiteral("RadioComma%1").arg(aIndex));
        RadioPeriod[aIndex] = new QRadioButton(box);
        RadioPeriod[aIndex]->setObjectName(QStringLiteral("RadioPeriod%1").arg(aIndex));
        v->addWidget(RadioComma[aIndex]);
        v->addWidget(RadioPeriod[aIndex]);
        commaGroups_[aIndex] = new QButtonGroup(box);
        commaGroups_[aIndex]->addButton(RadioComma[aIndex], 0);
        commaGroups_[aIndex]->addButton(RadioPeriod[aIndex], 1);
        RadioComma[aIndex]->setChecked(true);
        // idClicked reports clicks but not setChecked, so copying the choice to the other tab does
        // not call this handler again. A click on the period on tab 1 checks RadioPeriod[0], and
        // only then does changed() redraw with the new sign.
        connect(commaGroups_[aIndex], &QButtonGroup::idClicked, this, [this, aIndex](int aId) {
            (aId == 0 ? RadioComma : RadioPeriod)[1 - aIndex]->setChecked(true);
            changed();
        });
        return box;
    };
    auto listColumn = [](QWidget *aPage, QListWidget *&aList, const char *aName, const char *aLabelName) {
        auto *v = new QVBoxLayout;
        aList = new QListWidget(aPage);
        aList->setObjectName(QString::fromLatin1(aName));
        auto *l = new QLabel(aPage);
        l->setObjectName(QString::fromLatin1(aLabelName));
        l->setBuddy(aList);
        v->addWidget(l);
        v->addWidget(aList, 1);
        return v;
    };
    // Takes the addresses of the button members, as the buttons are created here and stored
    // through them.
    auto buttonColumn = [](QWidget *aPage, std::initializer_list<std::pair<QPushButton **, const char *>> aButtons) {
        auto *v = new QVBoxLayout;
        v->addSpacing(20);
        for (const auto &[b, name] : aButtons) {
            *b = button(aPage, name);
            v->addWidget(*b);
        }
        v->addStretch(1);
        return v;
    };

    auto *header = new QWidget(Tabs);
    header->setObjectName(QStringLiteral("TabHeader"));
    auto *hv = new QVBoxLayout(header);
    auto *hh = new QHBoxLayout;
    hh->addLayout(listColumn(header, ListLines, "ListLines", "LabelLines"), 2);
    hh->addLayout(buttonColumn(header, {{&BtnLineNew, "BtnLineNew"},
                                        {&BtnLineDel, "BtnLineDel"},
                                        {&BtnLineUp, "BtnLineUp"},
                                        {&BtnLineDown, "BtnLineDown"}}));
    hh->addLayout(listColumn(header, ListContent, "ListContent", "LabelContent"), 3);
    hh->addLayout(buttonColumn(header, {{&BtnElemNew, "BtnElemNew"},
                                        {&BtnElemEdit, "BtnElemEdit"},
                                        {&BtnElemDel, "BtnElemDel"},
                                        {&BtnElemUp, "BtnElemUp"},
                                        {&BtnElemDown, "BtnElemDown"}}));
    hv->addLayout(hh, 1);
    hv->addWidget(commaGroup(header, 0));
    Tabs->addTab(header, QString());

    auto *list = new QWidget(Tabs);
    list->setObjectName(QStringLiteral("TabList"));
    auto *lv = new QVBoxLayout(list);
    auto *lh = new QHBoxLayout;
    lh->addLayout(listColumn(list, ListColumns, "ListColumns", "LabelColumns"), 1);
    lh->addLayout(buttonColumn(list, {{&BtnColNew, "BtnColNew"},
                                      {&BtnColEdit, "BtnColEdit"},
                                      {&BtnColDel, "BtnColDel"},
                                      {&BtnColUp, "BtnColUp"},
                                      {&BtnColDown, "BtnColDown"}}));
    lv->addLayout(lh, 1);
    lv->addWidget(commaGroup(list, 1));
    Tabs->addTab(list, QString());

    auto *preview = new QWidget(Tabs);
    preview->setObjectName(QStringLiteral("TabPreview"));
    auto *pv = new QVBoxLayout(preview);
    MemoPreview = new QPlainTextEdit(preview);
    MemoPreview->setObjectName(QStringLiteral("MemoPreview"));
    MemoPreview->setReadOnly(true);
    MemoPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pv->addWidget(MemoPreview);
    Tabs->addTab(preview, QString());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnCancel = button(this, "BtnCancel");
    BtnSave = button(this, "BtnSave");
    BtnOK = button(this, "BtnOK");
    BtnOK->setText(QStringLiteral("OK"));
    for (QPushButton *b : {BtnCancel, BtnSave, BtnOK})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    // A row of -1 is ignored here; code that leaves no line selected calls showLine(-1) itself.
    connect(ListLines, &QListWidget::currentRowChanged, this, [this](int aRow) {
        if (aRow >= 0)
            showLine(aRow);
    });
    connect(BtnLineNew, &QPushButton::clicked, this, [this] {
        // The row must be in ListOfRows before setCurrentRow, whose signal runs showLine on it.
        // That already draws the preview, hence changed(false).
        ListOfRows.append(TCnvElemList());
        ListLines->addItem(headerLineText());
        ListLines->setCurrentRow(ListLines->count() - 1);
        changed(false);
    });
    connect(BtnLineDel, &QPushButton::clicked, this, [this] {
        const int row = ListLines->currentRow();
        if (row < 0 || row >= ListOfRows.size())
            return;
        ListOfRows.removeAt(row);
        {
            // With signals blocked, showLine cannot run in the middle of the removal. Resetting
            // the row to -1 makes the later selection a real change: after deleting row 0 of 3 the
            // list may already stand on the new row 0, and setCurrentRow(0) would then emit
            // nothing and leave the deleted line's elements on display.
            const QSignalBlocker block(ListLines);
            delete ListLines->takeItem(row);
            ListLines->setCurrentRow(-1);
        }
        if (!ListOfRows.isEmpty())
            ListLines->setCurrentRow(std::max(0, row - 1));
        else
            showLine(-1);
        changed();
    });
    connect(BtnLineUp, &QPushButton::clicked, this, [this] { moveLine(-1); });
    connect(BtnLineDown, &QPushButton::clicked, this, [this] { moveLine(1); });
    connect(BtnElemNew, &QPushButton::clicked, this, [this] { newElem(false); });
    connect(BtnElemEdit, &QPushButton::clicked, this, [this] { editElem(false); });
    connect(ListContent, &QListWidget::itemDoubleClicked, this, [this] { editElem(false); });
    connect(BtnElemDel, &QPushButton::clicked, this, [this] { deleteElem(false); });
    connect(BtnElemUp, &QPushButton::clicked, this, [this] { moveElem(false, -1); });
    connect(BtnElemDown, &QPushButton::clicked, this, [this] { moveElem(false, 1); });
    connect(BtnColNew, &QPushButton::clicked, this, [this] { newElem(true); });
    connect(BtnColEdit, &QPushButton::clicked, this, [this] { editElem(true); });
    connect(ListColumns, &QListWidget::itemDoubleClicked, this, [this] { editElem(true); });
    connect(BtnColDel, &QPushButton::clicked, this, [this] { deleteElem(true); });
    connect(BtnColUp, &QPushButton::clicked, this, [this] { moveElem(true, -1); });
    connect(BtnColDown, &QPushButton::clicked, this, [this] { moveElem(true, 1); });
    connect(BtnCancel, &QPushButton::clicked, this, &TCnvEditDlgForm::reject);
    // Saving keeps the dialog open. The changed mark is dropped only after a successful write, so
    // reject() still asks after a failed or cancelled one.
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        if (SaveToFile())
            IsChanged = false;
    });
    connect(BtnOK, &QPushButton::clicked, this, &TCnvEditDlgForm::okClicked);
    SetTexts();
    setMinimumSize(720, 480);
}

// Runs in the constructor and again in Prepare, so a changed language takes effect at the next
// showing. The lines already listed are relabelled as well.
void TCnvEditDlgForm::SetTexts() {
    findChild<QLabel *>(QStringLiteral("LabelName"))->setText(HubText("Be&zeichnung", "Descri&ption"));
    Tabs->setTabText(0, HubText("&Kopfzeilen", "&Header lines"));
    Tabs->setTabText(1, HubText("&Liste", "L&ist"));
    Tabs->setTabText(2, HubText("&Vorschau", "Pre&view"));
    findChild<QLabel *>(QStringLiteral("LabelLines"))->setText(HubText("Ze&ilen", "Line&s"));
    findChild<QLabel *>(QStringLiteral("LabelContent"))->setText(HubText("In&halt der Zeile", "Line con&tent"));
    findChild<QLabel *>(QStringLiteral("LabelColumns"))->setText(HubText("&Spalten", "&Columns"));
    // The line buttons share the header tab with the element buttons; only
    // the element buttons carry keys.
    BtnLineNew->setText(HubText("Neu", "New"));
    BtnLineDel->setText(HubText("Löschen", "Delete"));
    for (QPushButton *b : {BtnElemNew, BtnColNew})
        b->setText(HubText("&Neu", "&New"));
    for (QPushButton *b : {BtnElemEdit, BtnColEdit})
        b->setText(HubText("&Bearbeiten", "&Edit"));
    for (QPushButton *b : {BtnElemDel, BtnColDel})
        b->setText(HubText("Lösch&en", "&Delete"));
    for (QPushButton *b : {BtnLineUp, BtnElemUp, BtnColUp})
        b->setText(HubText("Nach oben", "Up"));
    for (QPushButton *b : {BtnLineDown, BtnElemDown, BtnColDown})
        b->setText(HubText("Nach unten", "Down"));
    for (int i = 0; i < 2; ++i) {
        findChild<QGroupBox *>(QStringLiteral("GroupComma%1").arg(i))
            ->setTitle(HubText("Dezimalzeichen", "Decimal separator"));
        RadioComma[i]->setText(HubText("K&omma", "C&omma"));
        RadioPeriod[i]->setText(HubText("P&unkt", "Pe&riod"));
    }
    BtnCancel->setText(HubText("Abbrechen", "Cancel"));
    BtnSave->setText(HubText("Speichern", "Save"));
    for (int i = 0; i < ListLines->count(); ++i)
        ListLines->item(i)->setText(headerLineText());
    HeaderDlg->SetTexts();
    ListDlg->SetTexts();
}

// 0 stands for the comma and 1 for the period, the same coding that the format file and the
// preview functions receive.
int32_t TCnvEditDlgForm::Comma() const { return RadioPeriod[0]->isChecked() ? 1 : 0; }

// Loads a format for editing. On an error the message is shown and IsRead is not set. FileName is
// not set here either, yet SaveToFile writes to it once IsRead is true, so the caller has to
// provide it.
bool TCnvEditDlgForm::ReadFromFile(const QString &APath) {
    QString name;
    int32_t comma = 0;
    try {
        TKVCnvIniFile ini;
        ini.ReadFromFile(APath, name, comma, ListOfRows, ListOfListItems);
    } catch (const std::exception &e) {
        HubMessage(QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    EditName->setText(name);
    (comma != 0 ? RadioPeriod : RadioComma)[0]->setChecked(true);
    (comma != 0 ? RadioPeriod : RadioComma)[1]->setChecked(true);
    // Tells Prepare to keep the loaded data and SaveToFile not to ask for a file name.
    IsRead = true;
    return true;
}

void TCnvEditDlgForm::NewFormat() {
    IsRead = false;
    ListOfListItems.clear();
}

void TCnvEditDlgForm::showEvent(QShowEvent *aEvent) {
    TKVDialogForm::showEvent(aEvent);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored. Running Prepare then would reset IsChanged and wipe a new format that has not
    // been saved.
    if (!aEvent->spontaneous())
        Prepare();
}

// Brings the widgets in line with the data at each showing. A format that was read keeps its lists
// and name; otherwise everything starts empty with the comma as decimal sign.
void TCnvEditDlgForm::Prepare() {
    SetTexts();
    if (!IsRead) {
        Name.clear();
        FileName.clear();
        ListOfRows.clear();
        ListOfListItems.clear();
        EditName->clear();
        for (int i = 0; i < 2; ++i)
            RadioComma[i]->setChecked(true);
    }
    {
        // Filling the list must not trigger showLine. The selection afterwards does so once, or
        // showLine(-1) is called directly when there are no lines.
        const QSignalBlocker block(ListLines);
        ListLines->clear();
        for (int i = 0; i < ListOfRows.size(); ++i)
            ListLines->addItem(headerLineText());
    }
    if (!ListOfRows.isEmpty())
        ListLines->setCurrentRow(0);
    else
        showLine(-1);
    drawColumns(0);
    // done() leaves this flag alone, so after discarded changes it would still be set from the
    // previous showing.
    IsChanged = false;
    DrawPreview();
    Tabs->setCurrentIndex(0);
    EditName->setFocus();
}

// Renders the whole preview anew from the two lists and the decimal sign. OnNow, when set,
// replaces the clock, which makes the dates in the text reproducible.
void TCnvEditDlgForm::DrawPreview() {
    MemoPreview->setPlainText(
        CnvPreviewLines(ListOfRows, ListOfListItems, Comma(), OnNow ? OnNow() : CnvNow()).join(QLatin1Char('\n')));
}

// aPreview is false when the caller has already caused a redraw, as the handler for a new line
// does through showLine.
void TCnvEditDlgForm::changed(bool aPreview) {
    IsChanged = true;
    if (aPreview)
        DrawPreview();
}

// Shows the elements of one header line and selects the first. An index outside the rows, such as
// -1, leaves the content list empty and disables its buttons.
void TCnvEditDlgForm::showLine(int aLine) {
    ListContent->clear();
    if (aLine >= 0 && aLine < ListOfRows.size())
        for (const TCnvElem &e : ListOfRows[aLine])
            ListContent->addItem(e.sOutput);
    if (ListContent->count() > 0)
        ListContent->setCurrentRow(0);
    enableLineButtons();
    enableElemButtons();
    DrawPreview();
}

void TCnvEditDlgForm::drawColumns(int aSelect) {
    ListColumns->clear();
    for (const TCnvElem &e : ListOfListItems)
        ListColumns->addItem(e.sOutput);
    // aSelect may lie beyond the end and is clamped: 7 with five columns selects 4. The count
    // check is needed because an empty list would give clamp an upper bound of -1 below its lower
    // bound, which is undefined.
    if (ListColumns->count() > 0)
        ListColumns->setCurrentRow(std::clamp(aSelect, 0, ListColumns->count() - 1));
    enableColButtons();
}

void TCnvEditDlgForm::enableLineButtons() {
    const bool any = ListLines->currentRow() >= 0 && !ListOfRows.isEmpty();
    BtnLineDel->setEnabled(any);
    BtnElemNew->setEnabled(any);
    // Up and Down stay enabled on the first and last line as well; moveLine ignores a step over
    // the edge. The element and column buttons work the same way with moveElem.
    BtnLineUp->setEnabled(ListOfRows.size() > 1);
    BtnLineDown->setEnabled(ListOfRows.size() > 1);
}

void TCnvEditDlgForm::enableElemButtons() {
    const bool any = ListContent->currentRow() >= 0;
    BtnElemEdit->setEnabled(any);
    BtnElemDel->setEnabled(any);
    BtnElemUp->setEnabled(ListContent->count() > 1);
    BtnElemDown->setEnabled(ListContent->count() > 1);
}

void TCnvEditDlgForm::enableColButtons() {
    const bool any = ListColumns->currentRow() >= 0;
    // A column can be added at any time, whereas a header element needs a selected line to go
    // into.
    BtnColNew->setEnabled(true);
    BtnColEdit->setEnabled(any);
    BtnColDel->setEnabled(any);
    BtnColUp->setEnabled(ListColumns->count() > 1);
    BtnColDown->setEnabled(ListColumns->count() > 1);
}

// Runs a wizard modally and copies its result into aElem only on OK, so a cancelled wizard leaves
// the caller's element as it was. CnvData has to be set before Fill.
bool TCnvEditDlgForm::runWizard(TCnvVarWizard *aWizard, TCnvElem &aElem, bool aNew) {
    // New starts on the variable and values the wizard produced last.
    if (!aNew)
        aWizard->CnvData = aElem;
    aWizard->Fill();
    const int result = RunModal(aWizard);
    // Reset after OK and Cancel alike, so that an edit position does not carry over into the next
    // run.
    aWizard->EditIndex = -1;
    if (result != mrOk)
        return false;
    aElem = aWizard->CnvData;
    return true;
}

// Adds an element to the columns or to the selected header line. Nothing is appended until the
// wizard returns OK, so cancelling leaves data, view and changed mark untouched.
void TCnvEditDlgForm::newElem(bool aList) {
    const int line = ListLines->currentRow();
    if (!aList && (line < 0 || line >= ListOfRows.size()))
        return;
    TCnvElem e;
    if (!runWizard(aList ? static_cast<TCnvVarWizard *>(ListDlg) : HeaderDlg, e, true))
        return;
    if (aList) {
        ListOfListItems.append(e);
        drawColumns(int(ListOfListItems.size()) - 1);
    } else {
        ListOfRows[line].append(e);
        ListContent->addItem(e.sOutput);
        ListContent->setCurrentRow(ListContent->count() - 1);
        enableElemButtons();
    }
    changed();
}

void TCnvEditDlgForm::editElem(bool aList) {
    QListWidget *view = aList ? ListColumns : ListContent;
    const int line = ListLines->currentRow();
    const int at = view->currentRow();
    // The pointer is null when a header element is meant but no valid line is selected; the check
    // below then ends the call.
    TCnvElemList *elems =
        aList ? &ListOfListItems : (line >= 0 && line < ListOfRows.size() ? &ListOfRows[line] : nullptr);
    if (!elems || at < 0 || at >= elems->size())
        return;
    // The wizard works on a copy; the element in the list is replaced only after OK.
    TCnvElem e = (*elems)[at];
    if (!runWizard(aList ? static_cast<TCnvVarWizard *>(ListDlg) : HeaderDlg, e, false))
        return;
    (*elems)[at] = e;
    view->item(at)->setText(e.sOutput);
    changed();
}

void TCnvEditDlgForm::deleteElem(bool aList) {
    const int line = ListLines->currentRow();
    if (aList) {
        const int at = ListColumns->currentRow();
        if (at < 0 || at >= ListOfListItems.size())
            return;
        ListOfListItems.removeAt(at);
        // Selects the column before the deleted one: deleting index 3 selects 2, deleting 0
        // selects the new 0.
        drawColumns(std::max(0, at - 1));
    } else {
        const int at = ListContent->currentRow();
        if (line < 0 || line >= ListOfRows.size() || at < 0 || at >= ListOfRows[line].size())
            return;
        ListOfRows[line].removeAt(at);
        // Rebuilds the content from the shortened row, which selects element 0; the next step
        // moves the selection to the predecessor of the deleted element.
        showLine(line);
        if (ListContent->count() > 0)
            ListContent->setCurrentRow(std::max(0, at - 1));
        enableElemButtons();
    }
    changed();
}

// Swaps the element with its neighbour, aBy being -1 for up and 1 for down. A step beyond either
// end does nothing. Instead of moving items, both texts are rewritten from the swapped data:
// moving index 2 up rewrites rows 2 and 1 and selects 1.
void TCnvEditDlgForm::moveElem(bool aList, int aBy) {
    QListWidget *view = aList ? ListColumns : ListContent;
    const int line = ListLines->currentRow();
    TCnvElemList *elems =
        aList ? &ListOfListItems : (line >= 0 && line < ListOfRows.size() ? &ListOfRows[line] : nullptr);
    const int at = view->currentRow();
    if (!elems || at < 0 || at + aBy < 0 || at + aBy >= elems->size())
        return;
    elems->swapItemsAt(at, at + aBy);
    view->item(at)->setText((*elems)[at].sOutput);
    view->item(at + aBy)->setText((*elems)[at + aBy].sOutput);
    view->setCurrentRow(at + aBy);
    changed();
}

void TCnvEditDlgForm::moveLine(int aBy) {
    const int at = ListLines->currentRow();
    if (at < 0 || at + aBy < 0 || at + aBy >= ListOfRows.size())
        return;
    ListOfRows.swapItemsAt(at, at + aBy);
    // The selection follows the moved line, and its signal makes showLine redraw the content from
    // the swapped rows.
    ListLines->setCurrentRow(at + aBy);
    changed();
}

// Writes the format and returns false when the user cancelled, the name was taken or writing
// failed. A format that was read goes back to FileName without a question; a new one asks for a
// name first. IsChanged is left to the caller.
bool TCnvEditDlgForm::SaveToFile() {
    QString target = FileName;
    if (!IsRead) {
        target = OnSaveFileName
                     ? OnSaveFileName(Path)
                     : QFileDialog::getSaveFileName(this, QString(), Path,
                                                    QStringLiteral("LimnLite Konvertierungsformat (*.lfw *.LFW)"),
                                                    nullptr, QFileDialog::DontConfirmOverwrite);
        // Existing files are refused here, which is why the file dialog is told not to offer
        // overwriting.
        target = CnvNewFormatFile(target);
        if (target.isEmpty())
            return false;
    }
    try {
        TKVCnvIniFile ini;
        ini.SaveToFile(target, EditName->text(), Comma(), ListOfRows, ListOfListItems);
    } catch (const std::exception &e) {
        HubMessage(QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    Name = EditName->text();
    // Only after a successful write does a new format count as read. A failed attempt therefore
    // asks for the name again, while later saves go straight to the same file.
    if (!IsRead) {
        FileName = target;
        IsRead = true;
        setWindowTitle(HubText("Konvertierungsformat bearbeiten [", "Edit conversion format [") +
                       QFileInfo(target).fileName() + QLatin1Char(']'));
    }
    return true;
}

// Requires a name, saves and closes. If saving fails or is cancelled the dialog stays open with
// the input intact.
void TCnvEditDlgForm::okClicked() {
    if (EditName->text().isEmpty()) {
        HubMessage(HubText("Bitte geben Sie eine Bezeichnung an.", "Please specify a name."), mtInformation, {mbOK});
        EditName->setFocus();
        return;
    }
    if (!SaveToFile())
        return;
    done(mrOk);
}

// QDialog also routes the Escape key and the window's close button here. Without changes it closes
// at once; otherwise only Yes discards them, and No or Cancel returns to editing.
void TCnvEditDlgForm::reject() {
    if (IsChanged &&
        HubMessage(HubText("Die Änderungen wurden noch nicht gespeichert.\r\nWollen Sie die Bearbeitung trotzdem "
                           "abbrechen und\r\ndadurch alle Änderungen verwerfen ?",
                           "The changes have not been saved yet.\r\nDo you want to cancel editing anyway and\r\n"
                           "thereby discard all changes?"),
                   mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    done(mrCancel);
}

// Both OK and Cancel end here. The lists are empty once it returns, so a caller can read Name and
// FileName but not the elements. With IsRead cleared, the next showing starts empty unless
// ReadFromFile runs before it.
void TCnvEditDlgForm::done(int aResult) {
    TKVDialogForm::done(aResult);
    ListOfRows.clear();
    ListOfListItems.clear();
    IsRead = false;
}

} // namespace ManagerNG
