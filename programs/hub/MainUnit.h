#pragma once
// The hub's main window: the launchers of the suite, the data tree and the
// recording grid of the active project, and the start-up road.

#include "base/KVEnv.h"
#include "base/KVLazyForm.h"
#include "base/KVTrace.h"
#include "programs/hub/CnvDialogs.h"
#include "programs/hub/DataTree.h"
#include "programs/hub/Launcher.h"
#include "programs/hub/RecordingList.h"

// ---- Projects, user, options, admin window, tool bars, about box ---------
#include "base/KVAbout.h"
#include "base/KVStyles.h"
#include "programs/hub/OptionsEnv.h"

#include <QIcon>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>

class QAction;
class QDialog;
class QFileSystemWatcher;
class QLabel;
class QTableWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TKVDbsModul;

namespace ManagerNG {

class TExportForm;
class TImportForm;
class TMainSetupForm; // setup form, conversion formats
// ---- Projects, user, options, admin window, tool bars, about box ---------
class TAdminForm;
class TOptionsEnvDlgForm;
class TProjectItemForm;
class TProjectManagerForm;
class TWelcomeIDDlg;
class TWelcomeProjectDlg;
inline constexpr int kNumOfToolBars = 9;

// Starting more viewers than this at once is asked first.
inline constexpr int kMaxViewersWithoutAsking = 10;

// Hub arguments: ADMIN=TRUE (any case; a later ADMIN= overrides) and
// TRACE=<n> (n > 0; the last valid one wins).
struct THubParams {
    QStringList Parameters;
    bool bIsAdmin = false;
    int32_t TraceLevel = 0;
};
THubParams GetCommandLineParams(const QStringList &aArgs);

// Copies the suite's conversion-format files lying beside the program into
// the setup folder; a file already there is never overwritten.
void InitialFileCopies(const QString &aProgramFolder, const QString &aSetupFolder);

// Deletes the record folder and then the device file of one recording of
// the project. The name must follow the suite's pattern; nothing lying
// outside the project or reached through a symbolic link is touched.
// False when nothing was deleted for that reason or a file stayed.
bool DeleteRecording(const QString &aProjectPath, const QString &aFileName);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // ---- batch conversion and the conversion option dialogs -------------
    // "&Konvertieren" converts the checked recordings, the grid's context
    // entry the recording under the mouse; the selection dialog chooses the
    // format and one batch dialog per format runs it. The eight option
    // actions open the converters' settings. All dialogs live as long as
    // the window.
    QAction *Convert = nullptr;
    QAction *OptionsCnvTxtKDL = nullptr, *OptionsCnvAqIKDL = nullptr, *OptionsCnvUsrKDL = nullptr,
            *OptionsCnvXlsKDL = nullptr, *OptionsCnvHpcKDL = nullptr, *OptionsCnvTxtMDL = nullptr,
            *OptionsCnvHpcMDL = nullptr, *OptionsCnvXlsMDL = nullptr;
    TKVLazyForm<TCnvSelectDlgForm> CnvSelectDlgForm;
    TKVLazyForm<TCnvToTxtNDlgForm> CnvToTxtNDlgForm;
    TKVLazyForm<TCnvToAqiNDlgForm> CnvToAqiNDlgForm;
    TKVLazyForm<TCnvToUsrNDlgForm> CnvToUsrNDlgForm;
    TKVLazyForm<TCnvToXlsNDlgForm> CnvToXlsNDlgForm;
    TKVLazyForm<TCnvToHpcNDlgForm> CnvToHpcNDlgForm;
    TKVLazyForm<TOptionsCnvTxtKdlDlgForm> OptionsCnvTxtKdlDlgForm;
    TKVLazyForm<TOptionsCnvAqiKdlDlgForm> OptionsCnvAqiKdlDlgForm;
    TKVLazyForm<TOptionsCnvUsrKdlDlgForm> OptionsCnvUsrKdlDlgForm;
    TKVLazyForm<TOptionsCnvXlsKdlDlgForm> OptionsCnvXlsKdlDlgForm;
    TKVLazyForm<TOptionsCnvHpcKdlDlgForm> OptionsCnvHpcKdlDlgForm;
    TKVLazyForm<TOptionsCnvTxtMdlDlgForm> OptionsCnvTxtMdlDlgForm;
    TKVLazyForm<TOptionsCnvHpcMdlDlgForm> OptionsCnvHpcMdlDlgForm;
    TKVLazyForm<TOptionsCnvXlsMdlDlgForm> OptionsCnvXlsMdlDlgForm;
    void CreateConversion();
    void ConvertNExecute();
    void ConvertExecute();
    // Runs the selection and the batch over aItems; the final message.
    void DoConvertN(const std::vector<TRecordingItem> &aItems);
    // The end message of a batch: its result and what "skip" passed over;
    // a failed batch also names the recordings of a type it refused.
    static QString BatchEndText(int aResult, const QStringList &aSkipped, const QStringList &aWarnings = {},
                                const QStringList &aRefused = {});
    // ---- end of batch conversion ------------------------------------------
    explicit TMainForm(QWidget *aParent = nullptr);
    ~TMainForm() override;

    // The start-up road; runs once.
    void FormShow(const QStringList &aArgs);

    TKVEnv ENV;
    TKVDbsModul *DBS;
    TKVLog LOG;
    TKVTrace Trace;
    TProgramStarter Starter;

    THubParams Params;
    TExePaths Exe;
    TExeAvailability Avail;
    TRecordingList ListOfAll;
    TRecordingView ListOfView;
    TDataTree Tree;
    TSortFlags SortFlags;
    bool bDataTreeVisible = false;
    int iActualRow = -1, iActualCol = -1;
    int iActualNumOfCheckedRows = 0;
    int iCheckBoxRangeAnchorRow = -1;
    int ToolBarHeight = 0;
    int WidthOnStart = 0, HeightOnStart = 0, HeightOnDataTreeVisible = 0;

    // Questions and messages; tests answer them. Result: 6 yes, 7 no, 2 cancel.
    std::function<int(const QString &aText, bool aWarning)> OnAsk;
    std::function<void(const QString &aText)> OnMessage;

    QTreeWidget *TREE;
    QTableWidget *GRID;
    QToolBar *ToolBarMain;
    QAction *EndProgram, *RefreshAct, *ShowDataTreeAct, *ExeConnect, *ExeBUS, *ExeHandheld, *ExeMDL_V2, *ExeMDL_V3,
        *ExeCalib, *OpenViewerN, *ConvertN, *EraseN, *OptionsMainSetup, *ExeDatabase, *OptionsEnv, *OpenViewer, *Erase,
        *ShowAboutDlg;
    QLabel *LabelStatusUserID, *LabelStatusProjectHeader, *LabelStatusProjectName, *LabelStatusLocalTimeHeader,
        *LabelStatusLocalTime, *LabelStatusNumSelected;
    // Entries without a handler of their own: shown, not available.
    QAction *PrintData, *OptionsTabKDL, *OptionsTabMDL, *ViewLogFile, *EraseLogFile, *RefreshLog, *ShowInfos;

    // An application opens ".xlsx" or ".xls" files (asked at start, the
    // answer in the background once the window is up).
    bool IsExcel = false;
    // Asks the desktop whether an application opens files of an extension;
    // tests answer it (at once).
    std::function<bool(const QString &aExtension)> OnIsExtensionAssociated;
    // Takes the answer: IsExcel, and the trace or log line that says it.
    void SetWorkbookViewer(bool aNamed);

    // The device database is read again when another program changed it
    // (the device-database program, a device program adding a device), so
    // the device selection offers what is stored; while a selection is open
    // the reading waits until it is closed.
    void WatchDeviceDatabase();
    void ReloadDeviceDatabase();

    TLaunchContext LaunchContext() const;
    void RefreshExecutablePathsAndAvailability();
    void CreateListOfAllFiles();
    void BuildTreeWidget();
    void SelectFirstRoot();
    void FillRecordingGrid();
    void RefreshExecute();
    void ShowDataTreeExecute();
    void CheckRowRange(int aFirst, int aLast, bool aState);
    void CountCheckedRows();
    bool IsRowChecked(int aRow) const;
    void SetRowChecked(int aRow, bool aState);
    void GridRowClicked(int aRow, bool aShift);
    void GridHeaderClicked(int aColumn);
    void SetAllChecked(bool aState);
    TRecordingItem *GetViewItem(int aRow) const;
    std::vector<TRecordingItem> CheckedItems() const;
    void EraseItems(const std::vector<TRecordingItem> &aItems);
    void OpenViewerNExecute();
    void OpenViewerExecute();
    void OpenFromAdvGrid(int aRow);
    bool OpenViewerExe(bool aIsMdl, const QStringList &aArgs);
    void StartTool(const QString &aEnterTrace, const QString &aProgram, const QStringList &aArgs);
    void ExeBUSExecute();
    void ExeMDL_V2Execute();
    // Chooses a device of the filtered device table; returns the modal
    // result (1 OK, 6 continue without a device). Tests answer it.
    std::function<int(const QString &aCaption, const QString &aText, const QString &aOKText, bool aSkip,
                      TSelectedDevice &aDev)>
        OnSelectDevice;
    void UpdateStatus();

    // ---- import and export of recordings
    // "&Import" opens the import form and re-reads the project when it
    // closes with OK; "&Export" hands the checked recordings to the export
    // form. Both forms are made when first used and live as long as the window.
    QAction *ImportData = nullptr, *ExportData = nullptr;
    TKVLazyForm<TImportForm> ImportForm;
    TKVLazyForm<TExportForm> ExportForm;
    // Shows a form modally; tests replace it.
    std::function<int(QDialog *aForm)> OnShowForm;
    void CreateImportExport();
    void ImportDataExecute();
    void ExportDataExecute();
    // ---- setup form, conversion formats ---------------------------------
    // "&Preferences" shows the setup form (made when first used); after
    // it closed the program paths are read again and the programs checked.
    TKVLazyForm<TMainSetupForm> MainSetupForm;
    // Set by a style preview: the window is shown anew and skips its
    // start-up dialogs.
    bool bStartAfterStyleChange = false;
    // After a style preview: tool bar, compact height and status bar as the
    // start-up road sets them, without its dialogs; clears the flag. Does
    // nothing while the flag is not set.
    void ShowAfterStyleChange();
    // After a language change: the texts the window builds itself (tree
    // captions, status bar) in the new language; checks and selection stay.
    void LanguageChangedExecute();
    void CreateMainSetup();
    void OptionsMainSetupExecute();
    // After the setup form applied changed folders, program paths or tool
    // bars: the default project on the data folder, the format files and the
    // device database from the setup folder, log and trace in the temporary
    // folder, the program paths, tool bar, compact height, status bar, the
    // list when it is shown and the admin window follow at once.
    void ApplyEnvironmentChanges();
    // ---- Projects, user, options, admin window, tool bars, about box -----
    TOptionsEnv OptEnv;
    TKVStyles STYLE;
    TKVAbout AboutDlg;
    TKVLazyForm<TProjectItemForm> ProjectItemForm;
    TKVLazyForm<TProjectManagerForm> ProjectManagerForm;
    TKVLazyForm<TWelcomeProjectDlg> WelcomeProjectDlg;
    TKVLazyForm<TWelcomeIDDlg> WelcomeIDDlg;
    TKVLazyForm<TOptionsEnvDlgForm> OptionsEnvDlgForm;
    // Made when an administrator start shows it.
    TKVLazyForm<TAdminForm> AdminForm;
    QAction *OpenProjectDlg, *OpenProjectManager, *OpenIDDlg;
    QTimer *AdminTimer;
    // The nine bars: sizes 24, 32, 48 times the colour groups orange, blue,
    // green; at most one is visible (ToolBarMain, null when none).
    QToolBar *ToolBars[kNumOfToolBars];
    // Whether the start shows the welcome project dialog, and its outcome.
    static bool WantsWelcomeProject(const TOptionsEnv &aOpt, const TKVEnvProjectListItem &aActive);
    static bool WantsWelcomeID(const TOptionsEnv &aOpt);
    void StartWelcomeProject();
    void StartWelcomeID();
    // The user dialog filled from the option record; on OK the record takes
    // its values and is saved. True on OK.
    bool RunUserDialog(bool aShowOnStart);
    void OpenProjectDlgExecute();
    void OpenProjectManagerExecute();
    void OpenIDDlgExecute();
    void OptionsEnvExecute();
    void ShowAboutDlgExecute();
    // Shows a file in the text editor (program plus the file as its one
    // argument); a failed start shows the message only.
    bool OpenInEditor(const QString &aFile);
    // The option record and the environment; a failing write is reported.
    void SaveToRegistry();
    void SaveOptions();
    void EnableProjectActions();
    void RefreshAdminLabels();
    void SetStatusUser();
    void ShowToolBar();
    void DockToolBars(bool aTreeHidden);
    void TraceEnvData();
    // The tree pane as wide as its longest line needs (within bounds).
    void FitTreeWidth();

protected:
    void closeEvent(QCloseEvent *aEvent) override;
    bool event(QEvent *aEvent) override;
    bool eventFilter(QObject *aObject, QEvent *aEvent) override;

private:
    void createActions();
    void createMenus();
    void createLayout();
    void createProjectDialogs();
    void createToolBars();
    void fillToolBar(int aIndex);
    bool toolBarFilled_[kNumOfToolBars] = {};
    void setStatusProject();
    void setGridHeaders();
    void rebuildAfterChange();
    int ask(const QString &aText, bool aWarning);
    int selectDevice(const QString &aCaption, const QString &aText, const QString &aOKText, bool aSkip,
                     TSelectedDevice &aDev);
    QString accessResultOfCurrentDevice() const;
    void message(const QString &aText);
    QTreeWidgetItem *addTreeItem(QTreeWidgetItem *aParent, const TDataNode &aNode);
    // The tree's icons by collapsed and expanded picture.
    std::map<std::pair<QString, QString>, QIcon> TreeIcons;

    QTimer *ActionCheckTimer, *StatusTimer;
    QFileSystemWatcher *DbsWatcher = nullptr;
    QTimer *DbsReloadTimer = nullptr;
    bool selectingDevice_ = false;
    bool dbsReloadPending_ = false;
    QString watchedSetup_;
    void setLauncher(QAction *aAction, bool aAvailable);
    void copyFormatFiles();
    void setHeaderChecked(bool aState);
    int fullWidth() const;
    // The grid's columns as wide as their texts need. Measuring thousands
    // of cells is most of a filling's time, and the list is hidden at
    // start: the widths are measured when the grid is shown.
    void fitGridColumns();
    bool gridColumnsPending_ = false;
    // Work of the start that the first picture of the window need not wait for.
    std::function<void()> afterFirstPaint_;
    // The start's filling of the hidden grid waits until it is shown.
    bool gridFillDeferred_ = false, gridFillPending_ = false;
    bool started_ = false;
    bool headerChecked_ = false;
};

} // namespace ManagerNG
