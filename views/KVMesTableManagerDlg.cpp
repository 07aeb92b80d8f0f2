/*
 * Lets the user look after the table files of one folder. The button handlers share a pattern:
 * take the selected row's table or a new one, run the editor or a question, change a file, then
 * bring list and grid up to date. pTabList holds the tables and grid row n stands for entry n - 1,
 * so a pointer from SelectedTable must not be used once ReadTables has refilled the list.
 * SetupPath has to be set before the dialog is shown, because showing it reads the folder.
 */
#include "views/KVMesTableManagerDlg.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTablesGrid.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The German halves repeat the constructor's captions letter for letter, ampersands included;
// change both together.
const TKVTextPairs kPairs{
    {"Messtabellen Manager", "Measurement table manager"},
    {"&Neu", "&New"},
    {"&Bearbeiten", "&Edit"},
    {"&Kopieren", "&Copy"},
    {"&Löschen", "&Delete"},
    {"S&chließen", "&Close"},
};

// Extension appended to a table's file while a copy of it is edited.
constexpr const char *kCopySuffix = ".copy";
constexpr int kGridMinWidth = 640;
constexpr int kGridMinHeight = 260;

QString TxtReallyDelete() {
    return LangText(QString::fromUtf8("Die markierte Tabelle wird gelöscht.\r\nSind Sie sicher ?"),
                    "The selected table will be deleted.\r\nAre you sure?");
}
QString TxtSaveTitle() { return LangText("Messtabelle speichern unter", "Save measurement table as"); }
QString TxtSaveButton() { return LangText("Speichern", "Save"); }
QString TxtFileType() { return LangText("Messtabellen (*.kvxtab.json)", "Measurement tables (*.kvxtab.json)"); }

QPushButton *Button(QWidget *parent, const char *caption, const char *name) {
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, and Enter would press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the widgets without reading tables, since the caller can set SetupPath only afterwards.
TMesTableManagerDlgForm::TMesTableManagerDlgForm(QWidget *owner)
    : TKVDialogForm(owner), pTabList(std::make_unique<TKVCtrlTableList>()) {
    setObjectName(QStringLiteral("MesTableManagerDlgForm"));
    setWindowTitle(QStringLiteral("Messtabellen Manager"));
    TablesGrid = new TKVCtrlTablesGrid(this);
    TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    TablesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TablesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablesGrid->setMinimumSize(kGridMinWidth, kGridMinHeight);
    BtnTabNew = Button(this, "&Neu", "BtnTabNew");
    BtnTabEdit = Button(this, "&Bearbeiten", "BtnTabEdit");
    BtnTabCopy = Button(this, "&Kopieren", "BtnTabCopy");
    BtnTabErase = Button(this, "&Löschen", "BtnTabErase");
    BtnCancel = Button(this, "S&chließen", "BtnCancel");
    connect(BtnTabNew, &QPushButton::clicked, this, [this] { TabNewClick(); });
    connect(BtnTabEdit, &QPushButton::clicked, this, [this] { TabEditClick(); });
    connect(BtnTabCopy, &QPushButton::clicked, this, [this] { TabCopyClick(); });
    connect(BtnTabErase, &QPushButton::clicked, this, [this] { TabEraseClick(); });
    // Closing is the dialog's only result: the tables are already on disk.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrOk); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BtnTabNew, BtnTabEdit, BtnTabCopy, BtnTabErase})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(TablesGrid, 1);
    outer->addLayout(buttons);
    TranslateForm(this);
}

TMesTableManagerDlgForm::~TMesTableManagerDlgForm() = default;

int TMesTableManagerDlgForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

void TMesTableManagerDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window, and do not reload the list. Translating again picks up a language changed since
    // construction.
    if (!e->spontaneous()) {
        TranslateForm(this);
        ReadTables();
    }
    TKVDialogForm::showEvent(e);
}

void TMesTableManagerDlgForm::ReadTables() {
    pTabList->Clear();
    pTabList->ReadFromDirectory(SetupPath);
    TablesGrid->DrawList(pTabList.get());
    const bool any = !pTabList->Tables.empty();
    for (QPushButton *b : {BtnTabEdit, BtnTabCopy, BtnTabErase})
        b->setEnabled(any);
    // Row 0 is the heading, so data starts at row 1.
    if (any && TablesGrid->Row() < 1)
        TablesGrid->SetRow(1);
}

// The upper check guards the access if the grid shows more rows than the list has. Row 3 gives
// Tables[2]; the list keeps ownership.
TKVCtrlTable *TMesTableManagerDlgForm::SelectedTable() const {
    const int row = TablesGrid->Row();
    if (row < 1 || row > int(pTabList->Tables.size()))
        return nullptr;
    return pTabList->Tables[size_t(row - 1)].get();
}

// The editor works on the caller's table through a pointer and lives for this call alone, so the
// table must outlast it. A hook receives the editor with its data set but not yet shown.
int TMesTableManagerDlgForm::RunEditor(TKVCtrlTable &aTable, const QString &aName) {
    TKVCtrlTableDlgForm editor(this);
    editor.SetData(&aTable, aName);
    return OnEditor ? OnEditor(editor) : editor.ShowModal();
}

QString TMesTableManagerDlgForm::AskSaveFile() {
    if (OnSaveFile)
        return OnSaveFile();
    QFileDialog dlg(this, TxtSaveTitle(), SetupPath);
    dlg.setObjectName(QStringLiteral("FileSaveDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // A typed name without an extension, such as abc, becomes abc.kvxtab.json.
    dlg.setDefaultSuffix(QStringLiteral("kvxtab.json"));
    dlg.setNameFilter(TxtFileType());
    dlg.setLabelText(QFileDialog::Accept, TxtSaveButton());
    // Qt's dialog asks before it overwrites and leaves the working folder alone.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

void TMesTableManagerDlgForm::WriteTable(TKVCtrlTable &aTable, const QString &aPath) {
    // The table goes to a temporary file beside its target, which then
    // replaces it: a failed write never leaves half a table behind.
    if (!aTable.WriteToJSONFile(aPath))
        Message(aTable.LastError(), mtError, {mbOK});
}

// Cancelling the editor or the file choice drops the new table, which exists just in this
// function. The folder is read again either way.
void TMesTableManagerDlgForm::TabNewClick() {
    TKVCtrlTable table;
    if (RunEditor(table, QString()) == mrOk) {
        const QString path = AskSaveFile();
        if (!path.isEmpty())
            WriteTable(table, path);
    }
    ReadTables();
}

void TMesTableManagerDlgForm::TabEditClick() {
    TKVCtrlTable *t = SelectedTable();
    if (!t)
        return;
    // Remembered so that the same row is selected again after the redraw. The file is written back
    // under its own name, without asking for one.
    const int row = TablesGrid->Row();
    if (RunEditor(*t, t->sFileName) == mrOk) {
        WriteTable(*t, SetupPath + t->sFileName);
        TablesGrid->DrawList(pTabList.get());
        TablesGrid->SetRow(row);
    }
}

void TMesTableManagerDlgForm::TabCopyClick() {
    TKVCtrlTable *t = SelectedTable();
    if (!t)
        return;
    const QString copyName = t->sFileName + QString::fromLatin1(kCopySuffix);
    const QString copyPath = SetupPath + copyName;
    CopyFileByBlocks(SetupPath + t->sFileName, copyPath);
    // The editor is given this object and not the list's entry, and the result is saved under a
    // name the user chooses.
    TKVCtrlTable copy = *t;
    if (RunEditor(copy, copyName) == mrOk) {
        const QString path = AskSaveFile();
        if (!path.isEmpty())
            WriteTable(copy, path);
    }
    // The working copy goes whichever way the editor closed; it would
    // otherwise pile up in the setup folder.
    if (QFile::exists(copyPath))
        QFile::remove(copyPath);
    ReadTables();
}

void TMesTableManagerDlgForm::TabEraseClick() {
    TKVCtrlTable *t = SelectedTable();
    if (!t)
        return;
    // Any answer other than Yes keeps the file.
    if (Message(TxtReallyDelete(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    QFile::remove(SetupPath + t->sFileName);
    // Runs whether or not the removal worked, so the list follows what is really in the folder.
    ReadTables();
}
