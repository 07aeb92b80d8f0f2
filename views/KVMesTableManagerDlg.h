#pragma once
// The measurement-table manager: lists the measurement tables of the setup
// folder ("*.kvxtab.json") and creates, edits, copies and deletes their
// files. It changes files only; whoever opened it reads the folder again
// after it closes. The probe program, the multi-data-logger program and
// Pellam open the same dialog.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "device/KVCtrl.h"

#include <functional>
#include <memory>

class QPushButton;
class TKVCtrlTableDlgForm;
class TKVCtrlTablesGrid;

class TMesTableManagerDlgForm : public TKVDialogForm {
public:
    explicit TMesTableManagerDlgForm(QWidget *owner = nullptr);
    ~TMesTableManagerDlgForm() override;

    // Folder of the tables, ending in "/" (the environment's setup folder).
    QString SetupPath;

    std::unique_ptr<TKVCtrlTableList> pTabList;
    TKVCtrlTablesGrid *TablesGrid;
    QPushButton *BtnTabNew, *BtnTabEdit, *BtnTabCopy, *BtnTabErase, *BtnCancel;

    // Runs the table editor; its modal result. Empty: shown modally.
    std::function<int(TKVCtrlTableDlgForm &)> OnEditor;
    // Asks for the file to save a table in; the path, empty when none was
    // chosen. Empty: the save dialog.
    std::function<QString()> OnSaveFile;
    // Message boxes; empty: the shared message dialog.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    // Empties the list, reads the folder again, redraws the grid and enables
    // Edit, Copy and Delete when there is a table.
    void ReadTables();
    // The table of the selected grid row, nullptr when no data row is selected.
    TKVCtrlTable *SelectedTable() const;

    void TabNewClick();
    void TabEditClick();
    void TabCopyClick();
    void TabEraseClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    int RunEditor(TKVCtrlTable &aTable, const QString &aName);
    QString AskSaveFile();
    // Writes a table; a refusal is shown.
    void WriteTable(TKVCtrlTable &aTable, const QString &aPath);
};
