#pragma once
// Text table of a probe recording: an optional description block of the
// recording and its columns, then one line per record with each column
// formatted and filled to its width as the options say.

#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "platform/KVFormat.h"

#include <memory>
#include <string>

class TKVCnvTxtKDL : public TKVCnvBaseKDL {
public:
    TKVOptCnvTxtKDL fOptions;

protected:
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    void AppendHeader(QString &AOut) override;
    void AppendLine(QString &AOut) override;
    void AppendLineAnsi(std::string &AOut) override;
    void AppendFooter(QString &AOut) override;

private:
    void AppendSensor(std::string &AOut, TSensor *ASen, uint16_t ARaw);
    // One column: the separator unless it is the first text of the line,
    // then the text filled or cut to the width (0: as it is).
    void AppendColumn(std::string &AOut, const char *AText, qsizetype ALen, int32_t AWidth);
    void AppendColumn(std::string &AOut, const QByteArray &AText, int32_t AWidth);
    void AppendNumber(std::string &AOut, double AValue, int32_t APrec, int32_t AWidth, int32_t APrecision = 10);

    std::unique_ptr<kvplatform::TKVDateTimeFormat> fDateFmt, fTimeFmt;
    // The same formats as digits, when they are only numbers.
    KVCnvFmt::TDigitDateFormat fDateDigits, fTimeDigits;
    KVCnvFmt::TRecordTimeDecoder fDecoder;
    std::string fLine; // the line being built
    QChar fDecimal;
    char fDecimalByte = '.', fSepByte = ' ', fFillByte = ' ';
    bool fHasSep = false, fHasFill = false;
    QByteArray fErrText, fDash; // as written
};
