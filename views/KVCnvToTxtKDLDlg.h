#pragma once
// Converts one probe recording into a text table (see views/KVCnvKDLDlg.h).

#include "conversion/KVCnvTxtKDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "views/KVCnvKDLDlg.h"

class TKVCnvToTxtKDLDlgForm : public TKVCnvKDLDlgForm {
public:
    explicit TKVCnvToTxtKDLDlgForm(QWidget *owner = nullptr);

    // Called before showing: the recording (DEV file name and project root),
    // the registry root and key of the options, automatic conversion after a
    // read, the filtered data file, and the period as device times (0 and
    // 2147483647: from the first and to the last record).
    void SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey, uint32_t AKeyRoot, bool AOnline,
                 bool AUseFDL, int32_t AFrom, int32_t ATo);
    // The engine's current target (empty before one was chosen).
    QString GetActiveDstPath() { return ActiveDstPath(); }

    TKVCnvDlgEngine<TKVCnvTxtKDL> CnvTxtKDL;
    TKVOptCnvTxtKDL fOptions;

protected:
    TKVCnvBaseKDL &Engine() override { return CnvTxtKDL; }
    QString Caption() const override;
    void LoadOptions() override;
    bool TOCSectionOption() const override { return fOptions.TOCSection; }
    void PrepareEngine() override;
    QString TargetExtension() const override { return fOptions.Extension; }
};
