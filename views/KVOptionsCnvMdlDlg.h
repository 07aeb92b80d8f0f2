#pragma once
// Option dialogs of the three logger-data conversions (text table, Hydra
// text, Excel). Each dialog edits its
// format's option record: showing it sets the record to its defaults, loads
// it from fKeyRoot/fKey and fills the controls; OK asks to create a missing
// output folder (text and Hydra) and then saves the record there; Cancel
// saves nothing. fOnline hides the automatic file name switch.

#include "conversion/KVOptCnvHpcMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "views/KVOptionsCnvKdlDlg.h"
#include "views/KVValuePagesMDL.h"

class TOptionsCnvTxtMdlDlgForm : public TOptionsCnvTxtDlgBase {
public:
    explicit TOptionsCnvTxtMdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvTxtMDL Data;
    TKVValuePagesMDL Values;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvTxtMDL &r);
    void GetData(TKVOptCnvTxtMDL &r) const;

protected:
    void AfterShow() override;
};

class TOptionsCnvHpcMdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvHpcMdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvHpcMDL fData;
    TKVOptCnvHpcMDL &Data = fData;
    QButtonGroup *PrsMode;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvHpcMDL &r);
    void GetData(TKVOptCnvHpcMDL &r) const;

protected:
    void AfterShow() override;
};

class TOptionsCnvXlsMdlDlgForm : public TOptionsCnvKdlDlgBase {
public:
    explicit TOptionsCnvXlsMdlDlgForm(QWidget *owner = nullptr);
    TKVOptCnvXlsMDL Data;
    QButtonGroup *GroupFileAuto, *PrsMode;
    QLineEdit *EditErrText, *EditDateMask, *EditTimeMask;
    QCheckBox *CheckBoxHeader, *WithDate, *WithTime;
    QComboBox *BoxPrsUnit, *BoxTmpUnit, *BoxCndUnit, *BoxPhvUnit, *BoxRdxUnit;
    QTableWidget *GridDemo;
    void SetDefaults() override;
    void LoadFromRegistry() override;
    void SaveToRegistry() override;
    void SetData(const TKVOptCnvXlsMDL &r);
    void GetData(TKVOptCnvXlsMDL &r) const;
    // The result preview from the current settings; aNow is the device time
    // it starts from (0: now).
    void DrawDemo(uint32_t aNow = 0);
    // Saves without the folder question of the text dialogs.
    void accept() override;

protected:
    void AfterShow() override;
};
