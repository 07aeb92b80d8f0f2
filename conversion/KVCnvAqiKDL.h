#pragma once
// AquaInfo transfer text of a probe recording: a description block of "#"
// marked and labelled lines, then one ";"-terminated line per record with
// date, time and one value per recorded sensor in fixed units with a decimal
// comma. Levels are always written as datum relative to the top of casing,
// so a recording without a datum is refused (code 21).

#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVOptCnvAqiKDL.h"
#include "platform/KVFormat.h"

#include <memory>

class TKVCnvAqiKDL : public TKVCnvBaseKDL {
public:
    TKVOptCnvAqiKDL fOptions;

protected:
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    int32_t CheckTarget(QString &AText) override;
    bool AlwaysClampPeriod() const override { return true; }
    void AppendHeader(QString &AOut) override;
    void AppendLine(QString &AOut) override;

private:
    void AppendSensor(QString &AOut, TSensor *ASen, uint16_t ARaw);

    std::unique_ptr<kvplatform::TKVDateTimeFormat> fDateFmt, fTimeFmt;
};
