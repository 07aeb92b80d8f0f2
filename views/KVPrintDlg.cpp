/*
 * Builds the print options dialog, keeps its settings in the registry and hands the chosen printer
 * to the print components. Each time the program shows the dialog, showEvent sets defaults, lays
 * the stored values over them and then takes over a PDF file picked earlier. A change of printer
 * stays in PrinterIndex, PrinterFile and fPaper, from which Choice builds the result once done
 * sees mrOk. fKey and IsMDL have to be set before the dialog is shown, since showEvent uses them.
 * The free functions at the end report on a print run.
 */
#include "views/KVPrintDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "views/KVDialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The left text of each pair repeats a caption from the constructor letter for letter, ampersand
// included; a caption changed there has to be changed here too.
const TKVTextPairs kPairs{
    {"Druckoptionen", "Print options"},   {"Ohne &Farben", "Without &colors"},
    {"&Kopftext", "&Header text"},        {"&Legende", "&Legend"},
    {"&Grafik drucken", "Print &graph"},  {"&Protokoll drucken", "Print &report"},
    {"&Tabelle drucken", "Print &table"}, {"Orientierung", "Orientation"},
    {"&Hochformat", "&Portrait"},         {"&Querformat", "&Landscape"},
    {"Drucken auf ..", "Print to .."},    {"&Drucker ändern", "Change &printer"},
};

// Widest the printer's name or file is shown; the middle of a longer path
// gives way (the whole stands in the tool tip).
constexpr int kMaxPrinterLabelWidth = 640;

} // namespace

TPrintDlgForm::TPrintDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("PrintDlgForm"));
    setWindowTitle(QStringLiteral("Druckoptionen"));
    auto mk = [this](const char *text, const char *name) {
        auto *c = new QCheckBox(QString::fromUtf8(text), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CheckGrp = mk("&Grafik drucken", "CheckGrp");
    CheckNoColors = mk("Ohne &Farben", "CheckNoColors");
    CheckHeader = mk("&Kopftext", "CheckHeader");
    CheckLegend = mk("&Legende", "CheckLegend");
    CheckTab = mk("&Tabelle drucken", "CheckTab");
    CheckLog = mk("&Protokoll drucken", "CheckLog");
    auto *orient = new QGroupBox(QStringLiteral("Orientierung"), this);
    orient->setObjectName(QStringLiteral("GroupOrientation"));
    auto *ol = new QHBoxLayout(orient);
    GroupOrientation = new QButtonGroup(orient);
    auto *portrait = new QRadioButton(QStringLiteral("&Hochformat"));
    auto *landscape = new QRadioButton(QStringLiteral("&Querformat"));
    // The ids 0 and 1 are also the values of PrintOrientation in the registry, and Landscape tests
    // for 1.
    GroupOrientation->addButton(portrait, 0);
    GroupOrientation->addButton(landscape, 1);
    ol->addWidget(portrait);
    ol->addWidget(landscape);
    auto *printerBox = new QGroupBox(QStringLiteral("Drucken auf .."), this);
    // The printer's name or the file on a line of its own: a path is long.
    auto *pl = new QVBoxLayout(printerBox);
    LabelPrinter = new QLabel(printerBox);
    LabelPrinter->setObjectName(QStringLiteral("LabelPrinter"));
    LabelPrinter->setTextFormat(Qt::PlainText);
    BtnPrinter = new QPushButton(QStringLiteral("&Drucker ändern"), printerBox);
    BtnPrinter->setObjectName(QStringLiteral("BtnPrinter"));
    // Push buttons in a Qt dialog are auto-default; without this, Enter could open the print
    // set-up instead of pressing the dialog's default button.
    BtnPrinter->setAutoDefault(false);
    pl->addWidget(LabelPrinter);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(BtnPrinter);
    pl->addLayout(buttonRow);

    // The temporary QPrinter only carries the settings into the system dialog and back. aChoice is
    // written after OK alone, so cancelling leaves the caller's choice as it was.
    ChoosePrinter = [this](TKVPrinterChoice &aChoice) {
        QPrinter printer(QPrinter::HighResolution);
        if (aChoice.HasPageSize)
            printer.setPageSize(aChoice.PageSize);
        if (aChoice.ToFile()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(aChoice.OutputFile);
        } else if (!aChoice.PrinterName.isEmpty()) {
            printer.setPrinterName(aChoice.PrinterName);
        }
        QPrintDialog dlg(&printer, this);
        dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        aChoice = TKVPrint::ChoiceOf(printer);
        return true;
    };
    connect(BtnPrinter, &QPushButton::clicked, this, [this] {
        TKVPrinterChoice c = Choice();
        if (ChoosePrinter && ChoosePrinter(c))
            ApplyChoice(c);
        ShowPrinterName();
    });
    connect(CheckGrp, &QCheckBox::toggled, this, [this] { CheckGrpClick(); });

    auto *graph = new QGroupBox(this);
    auto *gl = new QVBoxLayout(graph);
    gl->addWidget(CheckGrp);
    auto *indent = new QVBoxLayout;
    indent->setContentsMargins(20, 0, 0, 0);
    indent->addWidget(CheckNoColors);
    indent->addWidget(CheckHeader);
    indent->addWidget(CheckLegend);
    indent->addWidget(orient);
    gl->addLayout(indent);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(graph);
    outer->addWidget(CheckTab);
    outer->addWidget(CheckLog);
    outer->addWidget(printerBox);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel));
    setMinimumWidth(340);
}

// LoadFromRegistry builds on this state: a value missing in the registry keeps what is set here,
// so this has to run first. fPaper is left alone.
void TPrintDlgForm::SetDefaults() {
    CheckNoColors->setChecked(false);
    CheckHeader->setChecked(true);
    CheckLegend->setChecked(true);
    CheckGrp->setChecked(true);
    CheckLog->setChecked(true);
    CheckTab->setChecked(false);
    GroupOrientation->button(0)->setChecked(true);
    PrinterIndex = -1;
    PrinterFile.clear();
}

void TPrintDlgForm::LoadFromRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    // Read-only access is the second try; if that fails too, the defaults stay.
    if (!reg.OpenKey(fKey, true) && !reg.OpenKeyReadOnly(fKey))
        return;
    auto b = [&](const char *name, QCheckBox *box) {
        if (reg.ValueExists(QString::fromLatin1(name)))
            box->setChecked(reg.ReadBool(QString::fromLatin1(name)));
    };
    b("PrintNoColors", CheckNoColors);
    b("PrintHeader", CheckHeader);
    b("PrintLegend", CheckLegend);
    b("PrintGrp", CheckGrp);
    b("PrintLog", CheckLog);
    b("PrintTab", CheckTab);
    // Any stored number but 1 means portrait, so button() is never asked for an unknown id.
    if (reg.ValueExists(QStringLiteral("PrintOrientation")))
        GroupOrientation->button(reg.ReadInteger(QStringLiteral("PrintOrientation")) == 1 ? 1 : 0)->setChecked(true);
    if (reg.ValueExists(QStringLiteral("Printer"))) {
        const int i = reg.ReadInteger(QStringLiteral("Printer"));
        // With 3 printers in the list, 0 to 2 are kept; 3 or more becomes -1, the default printer.
        PrinterIndex = i >= 0 && i < QPrinterInfo::availablePrinterNames().size() ? i : -1;
    }
}

void TPrintDlgForm::SaveToRegistry() {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    // If the key cannot be opened, nothing is stored and no message appears; done still applies
    // the printer choice.
    if (!reg.OpenKey(fKey, true))
        return;
    reg.WriteBool(QStringLiteral("PrintNoColors"), CheckNoColors->isChecked());
    reg.WriteBool(QStringLiteral("PrintHeader"), CheckHeader->isChecked());
    reg.WriteBool(QStringLiteral("PrintLegend"), CheckLegend->isChecked());
    reg.WriteBool(QStringLiteral("PrintGrp"), CheckGrp->isChecked());
    reg.WriteBool(QStringLiteral("PrintLog"), CheckLog->isChecked());
    reg.WriteBool(QStringLiteral("PrintTab"), CheckTab->isChecked());
    reg.WriteInteger(QStringLiteral("PrintOrientation"), GroupOrientation->checkedId() == 1 ? 1 : 0);
    reg.WriteInteger(QStringLiteral("Printer"), PrinterIndex);
}

// File and index exclude each other: a file sets -1, and so does a name that is not in the printer
// list, because indexOf returns -1 for it. Of fPaper only the page size is used later.
void TPrintDlgForm::ApplyChoice(const TKVPrinterChoice &c) {
    fPaper = c;
    PrinterFile = c.OutputFile;
    PrinterIndex = c.ToFile() ? -1 : int(QPrinterInfo::availablePrinterNames().indexOf(c.PrinterName));
}

// The file goes before the printer, and the index is checked against the list as it is now, which
// may have become shorter. With neither, the name stays empty and ChoosePrinter sets none.
TKVPrinterChoice TPrintDlgForm::Choice() const {
    TKVPrinterChoice c;
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (PrinterFile.isEmpty() && PrinterIndex >= 0 && PrinterIndex < names.size())
        c.PrinterName = names[PrinterIndex];
    c.OutputFile = PrinterFile;
    c.HasPageSize = fPaper.HasPageSize;
    c.PageSize = fPaper.PageSize;
    return c;
}

// Follows the same precedence as Choice, but where Choice leaves the name empty, this looks up the
// system's default printer to show it.
QString TPrintDlgForm::PrinterName() const {
    if (!PrinterFile.isEmpty())
        return LangText(QStringLiteral("PDF-Datei: "), QStringLiteral("PDF file: ")) +
               QDir::toNativeSeparators(PrinterFile);
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (PrinterIndex >= 0 && PrinterIndex < names.size())
        return names[PrinterIndex];
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? LangText(QStringLiteral("kein Drucker eingerichtet"), QStringLiteral("no printer set up"))
                          : name;
}

void TPrintDlgForm::ShowPrinterName() {
    const QString name = PrinterName();
    LabelPrinter->setToolTip(name);
    LabelPrinter->setText(LabelPrinter->fontMetrics().elidedText(name, Qt::ElideMiddle, kMaxPrinterLabelWidth));
    // The layout is activated at once so that sizeHint already counts the new text. The window
    // only grows: 400 x 500 with a hint of 600 x 450 becomes 600 x 500.
    if (isVisible()) {
        layout()->activate();
        resize(size().expandedTo(sizeHint()));
    }
}

bool TPrintDlgForm::Landscape() const { return GroupOrientation->checkedId() == 1; }

// The options of the graph are disabled but keep their state, which SaveToRegistry still writes.
// QButtonGroup is no widget and cannot be disabled as a whole, hence the loop.
void TPrintDlgForm::CheckGrpClick() {
    const bool on = CheckGrp->isChecked();
    CheckNoColors->setEnabled(on);
    CheckHeader->setEnabled(on);
    CheckLegend->setEnabled(on);
    for (QAbstractButton *b : GroupOrientation->buttons())
        b->setEnabled(on);
}

void TPrintDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; reloading then would discard the user's unsaved changes.
    if (!e->spontaneous()) {
        TranslateForm(this);
        SetDefaults();
        LoadFromRegistry();
        // A PDF file picked earlier in this run stays the choice; the
        // registry knows only printers.
        const TKVPrinterChoice chosen = TKVPrint::ChosenPrinter();
        if (chosen.ToFile() && PrinterIndex < 0)
            PrinterFile = chosen.OutputFile;
        if (chosen.HasPageSize)
            fPaper = chosen;
        ShowPrinterName();
        CheckTab->setVisible(!IsMDL);
        // The toggled signal comes only when the state changes, so loading an unchanged value
        // would not update the dependent controls.
        CheckGrpClick();
    }
    TKVDialogForm::showEvent(e);
}

// Any result but mrOk leaves the registry and the program's printer choice as they were, even
// after a change of printer. The three steps come before the base class ends the dialog, so that
// code waiting for it finds the choice in place.
void TPrintDlgForm::done(int r) {
    if (r == mrOk) {
        SaveToRegistry();
        TKVPrint::SetChosenPrinter(Choice());
        TKVPrint::BeginPrintRun();
    }
    TKVDialogForm::done(r);
}

// The check is static and thus shared by all TKVPrint objects, while the text comes from the job
// passed in.
void ShowPrintError(const TKVPrint &aPrint) {
    if (TKVPrint::TakeStartFailureReport())
        ShowMsgDlg(aPrint.JobError(), mtError, {mbOK});
}

QString PrintRunFilesText() {
    const QStringList files = TKVPrint::RunFiles();
    if (files.size() < 2)
        return QString();
    QStringList shown;
    for (const QString &f : files)
        shown << QDir::toNativeSeparators(f);
    // The count is filled in before the paths are appended, so a path containing %1 is not
    // altered.
    return LangText(QStringLiteral("Der Ausdruck wurde in %1 Dateien geschrieben:"),
                    QStringLiteral("The printout was written to %1 files:"))
               .arg(files.size()) +
           QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n"));
}

void ShowPrintRunFiles() {
    const QString text = PrintRunFilesText();
    if (!text.isEmpty())
        ShowMsgDlg(text, mtInformation, {mbOK});
}
