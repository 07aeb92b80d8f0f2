#pragma once
// Print options of the data viewers: what to print (graph, table, log), how
// the graph is printed (without colours, heading, legend, orientation) and
// on which printer. Kept under HKEY_CURRENT_USER in the viewer's program key
// (fKey): PrintNoColors, PrintHeader, PrintLegend, PrintGrp, PrintLog,
// PrintTab (Booleans), PrintOrientation (0 portrait, 1 landscape) and
// Printer (index in the system's printer list, -1 the default printer).
// IsMDL hides the table switch.

#include "base/KVDialogForm.h"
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

    QCheckBox *CheckNoColors, *CheckHeader, *CheckLegend, *CheckGrp, *CheckLog, *CheckTab;
    QButtonGroup *GroupOrientation;
    QLabel *LabelPrinter;
    QPushButton *BtnPrinter, *BtnOK, *BtnCancel;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    // Name of the chosen printer (a notice when the system has none).
    QString PrinterName() const;
    bool Landscape() const;

    // The printer set-up; tests replace it. Returns the new index or the old one.
    std::function<int(int current)> ChoosePrinter;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void CheckGrpClick();
};
