#pragma once
// Print options of the data viewers: what to print (graph, table, log), how
// the graph is printed (without colours, heading, legend, orientation) and
// on which printer. Kept under HKEY_CURRENT_USER in the viewer's program key
// (fKey): PrintNoColors, PrintHeader, PrintLegend, PrintGrp, PrintLog,
// PrintTab (Booleans), PrintOrientation (0 portrait, 1 landscape) and
// Printer (index in the system's printer list, -1 the default printer).
// IsMDL hides the table switch.
//
// "Change printer" runs the system's print set-up; what it configures (a
// printer, or a PDF file instead of one, and the paper) becomes the
// program's printer choice when the options are confirmed, and the print
// components take it at their next job (base/KVPrinter). A PDF file is kept
// for the rest of the program's run; the registry keeps -1 for it.

#include "base/KVDialogForm.h"
#include "base/KVPrinter.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

inline const QString kViewerKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL");

class TPrintDlgForm : public TKVDialogForm {
public:
    explicit TPrintDlgForm(QWidget *owner = nullptr);

    QString fKey = kViewerKDLKey;
    bool IsMDL = false;
    int PrinterIndex = -1; // in the system's printer list; -1 the default printer
    QString PrinterFile;   // a PDF file chosen instead of a printer

    QCheckBox *CheckNoColors, *CheckHeader, *CheckLegend, *CheckGrp, *CheckLog, *CheckTab;
    QButtonGroup *GroupOrientation;
    QLabel *LabelPrinter;
    QPushButton *BtnPrinter, *BtnOK, *BtnCancel;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    // Name of the chosen printer or file (a notice when the system has no
    // printer).
    QString PrinterName() const;
    bool Landscape() const;
    // The printer these options name, as the print components take it.
    TKVPrinterChoice Choice() const;

    // The system's print set-up, starting from aChoice; true with the
    // configured printer in aChoice after OK. Tests replace it.
    std::function<bool(TKVPrinterChoice &aChoice)> ChoosePrinter;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void CheckGrpClick();
    void ShowPrinterName();
    void ApplyChoice(const TKVPrinterChoice &aChoice);
    TKVPrinterChoice fPaper; // the paper of the last set-up
};

// Tells the user, once per print run, that a job could not start or could
// not be written, and why.
void ShowPrintError(const TKVPrint &aPrint);
// After a run that wrote more than one file, tells the user their names
// (each job of a run to one chosen file gets a numbered file of its own).
void ShowPrintRunFiles();
// That notice; empty when the run wrote one file or none.
QString PrintRunFilesText();
