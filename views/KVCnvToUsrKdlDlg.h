#pragma once
// Converts one probe recording into a user-defined text format read from a
// conversion-format file (see views/KVCnvKDLDlg.h).

#include "conversion/KVCnvUsrKDL.h"
#include "conversion/KVOptCnvUsrKDL.h"
#include "views/KVCnvKDLDlg.h"

class TKVCnvToUsrKdlDlgForm : public TKVCnvKDLDlgForm {
public:
    explicit TKVCnvToUsrKdlDlgForm(QWidget *owner = nullptr);

    // As the text dialog, with the conversion-format file ALfw.
    void SetData(const QString &ANameDEV, const QString &ARootDTA, const QString &AKey, const QString &ALfw,
                 uint32_t AKeyRoot, bool AOnline, bool AUseFDL, int32_t AFrom, int32_t ATo);
    QString GetActiveDstPath() { return ActiveDstPath(); }

    TKVCnvDlgEngine<TKVCnvUsrKDL> CnvUsrKDL;
    TKVOptCnvUsrKDL fOptions;
    QString fLFWSelected;

protected:
    TKVCnvBaseKDL &Engine() override { return CnvUsrKDL; }
    QString Caption() const override;
    void LoadOptions() override;
    bool TOCSectionOption() const override { return fOptions.TOCSection; }
    void PrepareEngine() override;
    QString TargetExtension() const override { return fOptions.Extension; }
};
