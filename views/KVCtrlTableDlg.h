#pragma once
// The editor of one measurement table: its names, its entries with their
// start times and durations, the run time and the total count. Entries are
// added, edited, deleted and reordered (drag a row onto another to exchange
// the two).
//
// The editor works on a copy of the table's entries; the table given to
// SetData receives entries and names only when the editor ends with OK, so
// cancelling leaves the table as it was.

#include "base/KVDialogForm.h"
#include "device/KVCtrl.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TKVCtrlStringGrid;
class TKVCtrlTableItemDlgForm;

class TKVCtrlTableDlgForm : public TKVDialogForm {
public:
    explicit TKVCtrlTableDlgForm(QWidget *owner = nullptr);

    // The table to edit (not owned) and its file name (empty for a new table).
    void SetData(TKVCtrlTable *aTable, const QString &aFilename);

    // The entries as they stand in the editor.
    const TKVCtrlTable &WorkTable() const { return fWork; }

    QLineEdit *EditName;
    QLineEdit *EditNameLong;
    TKVCtrlStringGrid *Grid;
    QLabel *PanelTimeSum;
    QLabel *PanelCountSum;
    QWidget *PanelBtn;
    QPushButton *BtnEdit;
    QPushButton *BtnDelete;
    QPushButton *BtnNew;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;

    // The entry dialog the editor opens (created with the editor).
    TKVCtrlTableItemDlgForm *ItemDlg() const { return fItemDlg; }

    TKVCtrlTable *pTable = nullptr;
    QString sFileName;
    int i32From = 0;        // grid row where a drag started
    bool bDoChange = false; // a drag is under way

    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void DrawTable();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnOK();
    // Entry dialog opened below the pressed button; true on OK.
    bool RunItemDlg(QPushButton *aButton, TKVCtrlTableItem &aItem);

    TKVCtrlTable fWork;
    TKVCtrlTableItemDlgForm *fItemDlg;
};
