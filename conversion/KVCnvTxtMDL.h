#pragma once
// Text-table conversion of one logger recording: an optional header block
// describing the recording and its columns, then one line per record of
// the period (CR LF, Windows-1252; header keywords are German in every
// user-interface language).

#include "conversion/KVCnvBaseMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "platform/KVFormat.h"

#include <memory>
#include <string>
#include <vector>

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
    void AppendLine(const TValueRecMDL &ARec, std::string &AOut) override;
    void AppendFooter(QByteArray &AOut) override;

private:
    QString ColumnLine(int32_t AIndex) const;
    // The line as Windows-1252 bytes; one character is one byte.
    void AppendLineBytes(const TValueRecMDL &ARec, std::string &AOut) const;
    void AppendValue(int32_t AColumn, const TValueRecMDL &ARec, std::string &AOut) const;
    // Fits AText (ALen bytes) to the column width as FitToLen does.
    void AppendFitted(std::string &AOut, const char *AText, size_t ALen, int32_t AWidth, bool ARight) const;
    // Fills to the width without cutting (line numbers, time columns).
    void AppendPadded(std::string &AOut, const char *AText, size_t ALen, const TKVCnvPadItemMDL &AItem) const;

    // Per column, made at the start of a run: date/time formats and the
    // column's fixed texts in Windows-1252.
    std::vector<std::unique_ptr<kvplatform::TKVDateTimeFormat>> fFormats;
    std::vector<KVCnvFmt::TDigitDateFormat> fDigitFormats; // the same as digits, where they can
    mutable KVCnvFmt::TRecordTimeDecoder fDecoder;         // keeps the date of the last day
    QByteArray fErrAnsi;
    std::vector<std::pair<QByteArray, QByteArray>> fAliasAnsi; // OFF, ON
    char fFill = 0, fSep = 0, fDecimal = '.';
    bool fHasFill = false, fHasSep = false;
};

namespace KVCnvMDL {
// The description of column AItem used by the text header and the workbook's
// info sheet ("ANALOG-IN [1] = Durchfluss [l/s]", ...), without its number.
QString ColumnText(const TKVTarget_MDLV2 &ATarget, const TKVCnvPadItemMDL &AItem);
} // namespace KVCnvMDL
