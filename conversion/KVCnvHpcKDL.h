#pragma once
// Hydra text of a probe recording: "#"-keyword lines each followed by its
// value line, three lines of right-aligned quoted column heads, units and
// rest values, then fixed-width data lines whose first column is the time in
// minutes since the first record of the data file. Every column is exactly
// 10 characters; numbers have 3 decimals and a decimal point.

#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVOptCnvHpcKDL.h"

class TKVCnvHpcKDL : public TKVCnvBaseKDL {
public:
    TKVOptCnvHpcKDL fOptions;

protected:
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    bool AlwaysClampPeriod() const override { return true; }
    void AppendHeader(QString &AOut) override;
    void AppendLine(QString &AOut) override;

private:
    // The column of one sensor; false when it has no value (10 blanks).
    bool SensorValue(TSensor *ASen, uint16_t ARaw, double &AValue);
    // Unit of the values written for a sensor.
    QString WrittenUnit(const TSensor &ASen) const;
};
