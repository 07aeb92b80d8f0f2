#pragma once
// Text-table conversion of one logger recording: an optional header block
// describing the recording and its columns, then one line per record of
// the period (CR LF, Windows-1252; header keywords are German in every
// user-interface language).

#include "conversion/KVCnvBaseMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"

class TKVCnvTxtMDL : public TKVCnvBaseMDL {
public:
    TKVOptCnvTxtMDL fOptions;

    // One data line of a decoded record.
    QString PadToStr(const TValueRecMDL &ARec) const;

protected:
    void BuildPad() override;
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    void AppendHeader(QByteArray &AOut) override;
    void AppendLine(const TValueRecMDL &ARec, QByteArray &AOut) override;
    void AppendFooter(QByteArray &AOut) override;

private:
    QString ColumnLine(int32_t AIndex) const;
    QString ValueField(const TKVPadItemMDL &AItem, const TValueRecMDL &ARec, QChar AFill) const;
};

namespace KVCnvMDL {
// The description of column AItem used by the text header and the workbook's
// info sheet ("ANALOG-IN [1] = Durchfluss [l/s]", ...), without its number.
QString ColumnText(const TKVTarget_MDLV2 &ATarget, const TKVPadItemMDL &AItem);
} // namespace KVCnvMDL
