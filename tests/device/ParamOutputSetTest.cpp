/*
 * Checks how limit values and number formats reach a list column in the unit it displays. A
 * parameter set keeps base values apart from converted ones: the Init calls fill the base, and
 * only a conversion updates what the getters return. An output set holds the unit, mode, length,
 * precision and alignment. The list item joins both, converting its own copy of the parameters for
 * its column.
 */
#include "base/KVPad.h"
#include "device/KVOutputSet.h"
#include "device/KVParamSet.h"
#include "device/KVSensor.h"

#include <gtest/gtest.h>

TEST(ParamSet, ConvertsBaseValuesIntoTheDisplayUnitAndBack) {
    TParamSet p;
    p.InitONEandTWO(5000, 20000);
    p.InitROKandGOK(15000, 12000);
    p.InitAngle(1.5);
    // Unit 36 divides the base values by 10000, so 15000 becomes 1.5. The angle has no unit and
    // stays as it is.
    p.ConvertToUnitID(36);
    EXPECT_DOUBLE_EQ(p.GetROK(), 1.5);
    EXPECT_DOUBLE_EQ(p.GetGOK(), 1.2);
    EXPECT_DOUBLE_EQ(p.GetONE(), 0.5);
    EXPECT_DOUBLE_EQ(p.GetTWO(), 2.0);
    EXPECT_EQ(p.GetUnitID(), 36);
    p.ConvertToAI();
    EXPECT_EQ(p.GetUnitID(), 0);
    EXPECT_DOUBLE_EQ(p.GetROK(), 15000);
    EXPECT_DOUBLE_EQ(p.GetONE(), 5000);
    EXPECT_DOUBLE_EQ(p.GetAngle(), 1.5);
    // Getters stay stale until the set is converted again.
    p.InitROKandGOK(30000, 0);
    EXPECT_DOUBLE_EQ(p.GetROK(), 15000);
}

TEST(OutputSet, ClearAndDefaults) {
    TOutputSet o;
    o.Init(36, 3, 9, 4, 1);
    o.bIsAbstich = true;
    // With false the mode survives and the rest returns to defaults; with true the mode goes to 0
    // as well.
    o.Clear(false);
    EXPECT_EQ(o.iModeID, 3);
    EXPECT_EQ(o.iUnitID, 0);
    EXPECT_EQ(o.iLen, 6);
    EXPECT_EQ(o.iPrec, 2);
    EXPECT_FALSE(o.bIsAbstich);
    o.Clear(true);
    EXPECT_EQ(o.iModeID, 0);

    struct Case {
        uint8_t sensor, unit, len, prec;
    };
    const Case cases[] = {{16, 36, 7, 2},   {17, 36, 7, 2},   {32, 36, 7, 2},  {48, 51, 5, 2},
                          {64, 67, 6, 0},   {80, 83, 4, 2},   {96, 145, 6, 0}, {208, 148, 3, 1},
                          {224, 153, 5, 2}, {225, 153, 5, 2}, {232, 148, 5, 2}};
    for (const auto &c : cases) {
        TOutputSet s;
        s.Init(0, 2, 1, 1, 2);
        // Replaces unit, length and precision by sensor type; mode and alignment keep their values
        // from Init.
        s.SetDefaults(c.sensor);
        EXPECT_EQ(s.iUnitID, c.unit) << int(c.sensor);
        EXPECT_EQ(s.iLen, c.len) << int(c.sensor);
        EXPECT_EQ(s.iPrec, c.prec) << int(c.sensor);
        EXPECT_EQ(s.iModeID, 2);
        EXPECT_EQ(s.iAlign, 2);
    }
    TOutputSet di;
    di.Init(1, 1, 1, 1, 1);
    // This type has no defaults, so the values from Init stay.
    di.SetDefaults(240);
    EXPECT_EQ(di.iUnitID, 1);
    EXPECT_EQ(di.iLen, 1);
}

TEST(PadListItem, CopiesTheParametersAndConvertsThemForItsColumn) {
    TSensor level;
    level.Init(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    TParamSet src;
    src.InitONEandTWO(5000, 20000);
    src.InitROKandGOK(15000, 12000);
    src.InitAngle(2);

    TKVPadListItem col(7, 36, 2, 8, 3, 1, QStringLiteral("hh:nn"), 0, 1, &level, &src);
    EXPECT_EQ(col.iWhat, 7);
    EXPECT_EQ(col.iSenChn, 0);
    EXPECT_EQ(col.iRecChn, 1);
    EXPECT_EQ(col.sFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(col.pSensor, &level);
    EXPECT_EQ(col.OUTPUT->iUnitID, 36);
    EXPECT_EQ(col.OUTPUT->iModeID, 2);
    EXPECT_EQ(col.OUTPUT->iLen, 8);
    EXPECT_EQ(col.OUTPUT->iPrec, 3);
    EXPECT_EQ(col.OUTPUT->iAlign, 1);
    // The source set was never converted, so this value shows that the item converts after
    // copying.
    EXPECT_DOUBLE_EQ(col.PARAM->GetROK(), 1.5);
    EXPECT_DOUBLE_EQ(col.PARAM->GetTWO(), 2.0);
    EXPECT_DOUBLE_EQ(col.PARAM->GetAngle(), 2);

    TSensor ai;
    ai.Init(17, 225, 152, 2, 1, 0, 0, 0, 0, 20000, 4000, 20000, false);
    TKVPadListItem aiCol(7, 36, 2, 8, 3, 1, QString(), 1, 2, &ai, &src);
    // For this sensor the parameters stay in base values, although the column asks for unit 36.
    EXPECT_EQ(aiCol.PARAM->GetUnitID(), 0);
    EXPECT_DOUBLE_EQ(aiCol.PARAM->GetTWO(), 20000);

    // Sensor and parameter set may both be null; the item then still owns a parameter set, filled
    // with zeros.
    TKVPadListItem bare(1, 36, 0, 6, 2, 0, QString(), -1, -1, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(bare.PARAM->GetROK(), 0);
    EXPECT_DOUBLE_EQ(bare.PARAM->dParamROKbase, 0);
}
