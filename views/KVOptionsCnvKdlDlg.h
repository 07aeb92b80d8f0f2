#pragma once
// Option dialogs of the five probe-data conversions (text table, AquaInfo,
// Hydra text, user-defined format, Excel). Each edits its format's option
// record: showing it sets the record to its defaults, loads it from
// fKeyRoot/fKey and fills the controls; OK asks to create a missing output
// folder and then saves the record there; Cancel saves nothing. fOnline
// hides the automatic file name switch. Fields a dialog does not show keep
// the value that was loaded.
//
// Shared value mappings: "Ausgabe als" of level sensors lists PrsMode 0, 2,
// 3, 4; that of analog inputs AIMode 0, 1, 2, 5. Any other stored value
// shows the first entry and is saved as 0.

#include "base/KVDialogForm.h"
#include "conversion/KVOptCnvAqiKDL.h"
#include "conversion/KVOptCnvHpcKDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "conversion/KVOptCnvUsrKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// PrsMode of an "Ausgabe als" entry and back (entry 0 for any other mode).
int32_t PrsModeToIndex(int32_t AMode);
int32_t IndexToPrsMode(int32_t AIndex);
int32_t AIModeToIndex(int32_t AMode);
int32_t IndexToAIMode(int32_t AIndex);
// Text of a separator or fill character: "Leer"/"Empty" for 32, "kein"/
// "none" below 32 or above 126, else the character.
QString CharCodeText(int32_t ACode);

// What the five dialogs share: the pages, the output folder with its
// picker, the automatic-name switch, OK/Cancel and the folder question.
class TOptionsCnvKdlDlgBase : public TKVDialogForm {
public:
    explicit TOptionsCnvKdlDlgBase(QWidget *owner);

    QString fKey;
    kvplatform::TKVRootKey fKeyRoot = kvplatform::HKEY_CURRENT_USER;
    bool fOnline = false;

    QTabWidget *Pages;
    QLineEdit *EditPath;
    QPushButton *BtnPath;
    QCheckBox *CheckBoxFileName = nullptr;
    QCheckBox *CheckBoxTOCSection = nullptr;
    QPushButton *BtnOK, *BtnCancel;

    virtual void SetDefaults() = 0;
    virtual void LoadFromRegistry() = 0;
    virtual void SaveToRegistry() = 0;

    // The folder picker; tests replace it. Returns the chosen folder or "".
    std::function<QString(const QString &start)> ChooseFolder;

    void accept() override;

protected:
    void showEvent(QShowEvent *e) override;
    virtual void AfterShow() {}

    QWidget *AddPage(const QString &caption, QVBoxLayout *&layout);
    QWidget *PathRow(const QString &label);
    QCheckBox *TOCSectionBox();
    QGroupBox *ModeGroup(const QStringList &items, QButtonGroup *&group, const char *name);
    // A titled group of radio buttons (design texts), named aName, its
    // buttons aName0, aName1, ...
    static QGroupBox *RadioBox(const char *aTitle, const QStringList &aItems, QButtonGroup *&aGroup, const char *aName);
    static QCheckBox *NewCheck(const char *aText, const char *aName);
    static QLineEdit *NewEdit(const char *aName, int aMaxLen = 0);
    // Lets an entry take the characters of aChars only.
    static void SetMask(QLineEdit *aEdit, const QString &aChars);
    // The sources of an automatic file name, by FileAutoIdx.
    static QStringList FileAutoItems();
    // The "Ausgabe als" entries of level sensors, by PrsModeToIndex.
    static QStringList PrsModeItems();
    // A unit list of the sensor id, with its label.
    QComboBox *UnitBox(int32_t ASensorID, const char *name);
    QSpinBox *Spin(int lo, int hi, const char *name);
    static void SetUnit(QComboBox *box, int32_t ASensorID, int32_t AUnitID);
    static int32_t GetUnit(const QComboBox *box, int32_t ASensorID);
    static void SetChecked(QButtonGroup *g, int index);
    static int Checked(const QButtonGroup *g);
    // The pages of the AquaInfo and Hydra dialogs (the level mode only with
    // aPrsMode).
    void BuildFilePages(QButtonGroup *&aAIMode, QButtonGroup **aPrsMode);
};

// The wording of the pages both text-table dialogs have (German design
// texts; the form-text pairs give the English).
struct TKVTxtCnvWording {
    const char *ErrText, *Separator, *HeaderBottom, *Date, *TimeDiff;
    const char *DateChars; // what the date format may hold
    bool IndexFirst;       // the record number leads the date and time page
    bool CodeTips;         // the character code entries explain their values
};

// What the text-table dialogs of probe and logger data share: alignment,
// missing-value text and the separator and fill codes, the automatic file
// name, the texts above and below the table, the date and time page, and
// those fields of their records. Each dialog places the pieces and adds
// its own.
class TOptionsCnvTxtDlgBase : public TOptionsCnvKdlDlgBase {
public:
    TOptionsCnvTxtDlgBase(const TKVTxtCnvWording &aWording, QWidget *owner);

    QButtonGroup *GroupELAlign, *GroupFileAuto;
    QLineEdit *EditErrText, *EditDateMask, *EditTimeMask;
    QSpinBox *EditSep, *EditFill;
    QLabel *PanelSep, *PanelFill;
    class QPlainTextEdit *MemoHeaderTop, *MemoHeaderBtn, *MemoFooter;
    QCheckBox *CheckBoxHeader = nullptr, *WithDate, *WithTime, *WithIndex, *WithTOffs, *WithTDiff;
    QSpinBox *EditIndexLen, *EditTOffsLen, *EditTOffsPrec, *EditTDiffLen, *EditTDiffPrec;
    QComboBox *UnitTOffs, *UnitTDiff;

protected:
    const TKVTxtCnvWording fWording;

    QGroupBox *AlignmentBox();
    // Missing-value text, separator and fill codes.
    class QFormLayout *CharRows();
    // The automatic name switch and where the name comes from.
    void AddFileNameChoice(QVBoxLayout *aLayout);
    QCheckBox *HeaderBox(const char *aText);
    void AddMemos(QVBoxLayout *aLayout);
    void AddDateTimePage();
    void SetShared(const TKVOptCnvTxtBase &r);
    void GetShared(TKVOptCnvTxtBase &r) const;
    void AfterShow() override;
    void UpdateGroups();
};

class TOptionsCnvAqiKdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvAqiKdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvAqiKDL Data;
    QButtonGroup *AIMode;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvAqiKDL &r);
    void GetData(TKVOptCnvAqiKDL &r) const;
};

class TOptionsCnvHpcKdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvHpcKdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvHpcKDL Data;
    QButtonGroup *AIMode, *PrsMode;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvHpcKDL &r);
    void GetData(TKVOptCnvHpcKDL &r) const;
};

class TOptionsCnvUsrKdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvUsrKdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvUsrKDL Data;
    QButtonGroup *RadioName, *RadioInput;
    QLineEdit *EditAsciiExt;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvUsrKDL &r);
    void GetData(TKVOptCnvUsrKDL &r) const;
};

class TOptionsCnvTxtKdlDlgForm : public TOptionsCnvTxtDlgBase {
public:
    explicit TOptionsCnvTxtKdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvTxtKDL Data;
    QButtonGroup *PrsMode, *AIMode;
    QLineEdit *EditAsciiExt;
    QComboBox *BoxPrsUnit, *BoxTmpUnit, *BoxCndUnit, *BoxPhvUnit, *BoxRdxUnit, *BoxADIUnit, *BoxAdvUnit;
    QSpinBox *EditPrsLen, *EditPrsPrec, *EditTmpLen, *EditTmpPrec, *EditCndLen, *EditCndPrec, *EditPhvLen, *EditPhvPrec,
        *EditRdxLen, *EditRdxPrec, *EditADILen, *EditADIPrec, *EditADVLen, *EditADVPrec, *EditAILen, *EditAIPrec;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvTxtKDL &r);
    void GetData(TKVOptCnvTxtKDL &r) const;
};

class TOptionsCnvXlsKdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvXlsKdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvXlsKDL Data;
    QButtonGroup *GroupFileAuto, *PrsMode, *AIMode;
    QLineEdit *EditErrText, *EditDateMask, *EditTimeMask;
    QCheckBox *CheckBoxHeader, *WithDate, *WithTime;
    QComboBox *BoxPrsUnit, *BoxTmpUnit, *BoxCndUnit, *BoxPhvUnit, *BoxRdxUnit, *BoxADIUnit, *BoxAdvUnit;
    QTableWidget *GridDemo;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvXlsKDL &r);
    void GetData(TKVOptCnvXlsKDL &r) const;
    // The result preview from the current settings; aNow is the device time
    // it starts from (0: now).
    void DrawDemo(uint32_t aNow = 0);

protected:
    void AfterShow() override { DrawDemo(); }
};
