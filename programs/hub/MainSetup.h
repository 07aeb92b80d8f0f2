#pragma once
// The settings all programs of the suite share: projects, style, tool bars
// and accent colour, measurement tables, folders, program paths,
// user-defined conversion formats and the language. Folder, program, colour
// and tool-bar values are stored by Apply; projects, formats, tables, the
// language and the style registration when they are changed.

#include "base/KVDialogForm.h"
#include "base/KVEnv.h"
#include "device/KVCtrl.h"

#include <QString>
#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class TKVCtrlTableDlgForm;
class TKVCtrlTablesGrid;
class TKVStyles;

namespace ManagerNG {

class TCnvEditDlgForm;
class TProjectItemForm;

// One conversion format of the setup folder: its file (as it lies there)
// and the format's name.
struct TIniFileEntry {
    QString FileName;
    QString Name;
};

inline constexpr int kNumOfSetupFolders = 5;
inline constexpr int kNumOfSetupPrograms = 10;
inline constexpr int kStyleDelayMs = 1500;

enum TSetupPage {
    spProjects,
    spStyles,
    spIcons,
    spTables,
    spFolders,
    spPrograms,
    spFormats,
    spLanguage,
    kNumOfSetupPages
};

class TMainSetupForm : public TKVDialogForm {
public:
    TMainSetupForm(TKVEnv &aEnv, TKVStyles &aStyles, QWidget *aOwner = nullptr);
    ~TMainSetupForm() override;

    // 900 x 560 where the screen has room; a smaller screen (a high scale
    // factor) gets the form down to what its pages need, so Close and
    // Apply stay on it.
    QSize sizeHint() const override;

    bool bIsChanged = false;
    bool bIsStart = false;
    TKVCtrlTableList pTabList;
    std::vector<TIniFileEntry> IniFileList;
    QString LfwPath;
    int iViewItemIndex = -1;
    int iStyleItemIndex = 0;

    // Called after Apply stored the environment, and when a style preview
    // shows the program anew.
    std::function<void()> OnApplyEnvironment;
    std::function<void()> OnStylePreview;
    // After every form was translated into a newly chosen language.
    std::function<void()> OnLanguageChanged;
    // Choosers; dialogs unless replaced (tests). Empty when cancelled.
    std::function<QString(const QString &aTitle, const QString &aStart)> OnChooseFolder;
    std::function<QString(const QString &aStart)> OnChooseFile;
    // A file to save: a measurement table (aFormat false) or a format copy.
    std::function<QString(const QString &aFolder, bool aFormat)> OnSaveFileName;

    QStackedWidget *Pages;
    QPushButton *PageButtons[kNumOfSetupPages];
    QPushButton *BtnClose;
    // projects
    QListWidget *ListProjects;
    QPushButton *BtnPrjNew, *BtnPrjEdit, *BtnPrjDelete;
    // styles
    QListWidget *ListStyles;
    QLabel *LabelViewStyle, *LabelRegStyle;
    QPushButton *BtnPreview, *BtnRegisterStyle;
    QTimer *DelayTimer;
    // icons
    QRadioButton *RadioColor[3];
    QComboBox *ComboMainSize, *ComboMainPos, *ComboGraphSize, *ComboGraphPos, *ComboListSize, *ComboListPos;
    // tables
    TKVCtrlTablesGrid *GridTables;
    QPushButton *BtnTabNew, *BtnTabEdit, *BtnTabCopy, *BtnTabDelete;
    // folders: setup, data, temporary, text, styles
    QLineEdit *EditFolders[kNumOfSetupFolders];
    QPushButton *BtnFolders[kNumOfSetupFolders];
    // programs, in the order of the page
    QLineEdit *EditExe[kNumOfSetupPrograms];
    QPushButton *BtnExe[kNumOfSetupPrograms];
    QPushButton *BtnApply[3];
    // formats
    QListWidget *ListFormats;
    QPushButton *BtnFmtNew, *BtnFmtEdit, *BtnFmtCopy, *BtnFmtDelete;
    // language
    QComboBox *ComboLanguage;

    TCnvEditDlgForm *CnvEditDlg;
    TProjectItemForm *ProjectItemForm;
    TKVCtrlTableDlgForm *TableDlg;

    // What showing does (the dialog re-reads everything each time).
    void FormShow();
    void FillLists();
    void ShowPage(int aPage);
    // Apply: false, with nothing written, when a folder cannot be used.
    bool AcceptChanges();
    void ActionClose();
    void SetTexts();

    void ProjectNew();
    void ProjectEdit();
    void ProjectDelete();
    void StylePreview();
    void StyleRegister();
    void TableNew();
    void TableEdit();
    void TableCopy();
    void TableDelete();
    void FormatNew();
    void FormatEdit();
    void FormatCopy();
    void FormatDelete();
    void LanguageChanged(int aIndex);

    void reject() override;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    QWidget *folderPage();
    QWidget *programPage();
    QWidget *iconPage();
    QWidget *stylePage();
    QWidget *listPage(int aPage, QWidget *aList, std::initializer_list<QPushButton **> aButtons);
    bool checkFolder(const QString &aFolder, const QString &aName, const QString &aQuestion);
    void fillProjects();
    void fillStyles();
    void fillTables();
    void fillFormats();
    void enableFormatButtons();
    void enableTableButtons();
    QString formatLine(const TIniFileEntry &aEntry) const;
    // The format editor on a file of the setup folder; true on OK.
    bool editFormat(int aIndex);
    QString saveName(bool aFormat);
    bool saveTableAs(TKVCtrlTable &aTable);
    void changed() {
        if (!bIsStart)
            bIsChanged = true;
    }

    TKVEnv &env_;
    TKVStyles &styles_;
    QButtonGroup *colorGroup_;
    std::vector<QLabel *> labels_;
};

} // namespace ManagerNG
