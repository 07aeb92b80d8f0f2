#pragma once
// Hydra text conversion of one logger recording: "#" keyword lines, then
// data lines of 10-character fields (minutes since the first record of the
// data file, then every recorded probe-bus sensor and analog input). CR LF,
// Windows-1252; the keywords are German in every language.

#include "conversion/KVCnvBaseMDL.h"
#include "conversion/KVOptCnvHpcMDL.h"

inline constexpr int32_t kHydraFieldLen = 10;

class TKVCnvHpcMDL : public TKVCnvBaseMDL {
public:
    TKVOptCnvHpcMDL fOptions;

    QString PadToStr(const TValueRecMDL &ARec) const;

protected:
    void BuildPad() override;
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    void AppendHeader(QByteArray &AOut) override;
    void AppendLine(const TValueRecMDL &ARec, std::string &AOut) override;
};

namespace KVCnvMDL {
// A Hydra field: cut to 10 characters, or blanks before it up to 10.
QString HydraField(const QString &AText);
// A number of a Hydra field: fixed-point, 3 decimals, at most 10 significant
// digits, "." as decimal separator.
QString HydraNumber(double AValue);
} // namespace KVCnvMDL
