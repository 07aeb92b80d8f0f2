// The packet receiver and the reply decoders: the first input byte picks the
// frame type and whether serial ids are checked, the rest is the byte stream
// from the line. Every report leaves the receive packet consistent, every
// decoder takes every complete frame without reading outside it, and a
// frame the receiver accepted, built again as a request, is accepted again
// with the same command and data.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVDetect.h"
#include "device/KVFileDecl.h"
#include "device/KVGetPBB.h"
#include "device/KVMakePBB.h"
#include "device/KVPkt.h"

#include <vector>

using limnoro::fuzz::Check;

namespace {

// Largest expansion of an interval reply the read action allows.
constexpr uint32_t kMaxExpanded = 65546;

void Decode(const TKVPktIN &p) {
    TPBBIdentify id;
    GetIdentifyPBB(p, id);
    TPBBInfo info;
    GetInfoPBB(p, info);
    TPBBStatus st;
    GetStatusPBB(p, st);
    std::vector<TPBBSensorRec> sensors;
    GetSensorListPBB(p, 16, sensors);
    std::vector<uint32_t> values;
    GetValuesPBB(p, 16, values);
    TPBBCalc calc;
    GetCalcPBB(p, calc);
    for (bool analog : {false, true}) {
        TPBBAlias alias;
        GetAliasPBB(p, analog, alias);
    }
    TPBBRecConfig rec;
    GetRecConfigPBB(p, rec);
    TPBBMemory mem;
    GetMemoryPBB(p, mem);
    TPBBAlarmPreset preset;
    GetAlarmPresetPBB(p, preset);
    std::vector<TPBBAlarmSettings> alarms;
    GetAlarmSettingsPBB(p, alarms);
    std::vector<TPBBAlarmState> states;
    GetAlarmStatesPBB(p, states);
    uint8_t gokUnit = 0, rokUnit = 0;
    QString mp, ts;
    uint16_t angle = 0;
    uint32_t density = 0;
    int32_t rok = 0, gok = 0;
    GetRecInfoPBB(p, gokUnit, rokUnit, mp, ts, angle, density, rok, gok);
    for (bool delta32 : {false, true}) {
        TPBBCtrlEntry ctrl;
        GetCtrlEntryPBB(p, delta32, ctrl);
        TKVFileLOGItem item;
        GetLogItemPBB(p, delta32, item);
        for (uint16_t recSize : {1, 2, 6, 13}) {
            std::vector<uint8_t> out;
            uint32_t last = 0;
            int num = 0;
            if (GetRecordsPBB(p, recSize, delta32, kMaxExpanded, out, last, num))
                Check(num > 0 && out.size() == size_t(num) * (recSize + 4u) && out.size() <= kMaxExpanded,
                      "records expand to whole data-file records");
        }
    }
}

// A frame the receiver took, as a request of the same command and data,
// goes through a fresh receiver again.
void Rebuild(const TKVPktIN &p) {
    if (p.ComType == ctTypeSN)
        return; // a request's first byte is an address there
    TKVPktOUT out;
    out.ComType = p.ComType;
    out.UseChecksum = p.UseChecksum;
    out.STXByte = 2;
    out.TypeID = p.GetTypeID();
    out.SerialID = p.GetSerialID();
    out.CreatePkt(p.iSizeUse, p.bIsXL);
    out.InsertCommand(p.GetCommand());
    if (p.iSizeUse > 0)
        out.InsertArray(0, static_cast<uint16_t>(p.iSizeUse), p.GetArray(0));
    out.InsertCheckSum();

    TKVPktIN again;
    again.ComType = p.ComType;
    again.UseChecksum = p.UseChecksum;
    TKVDetect d;
    d.ComType = p.ComType;
    d.ReceivePkt = &again;
    int reports = 0;
    d.OnRsComPkt = [&](TKVDetect *) { ++reports; };
    for (uint32_t i = 0; i < out.iSizeMax; ++i)
        d.Detect(out.Data[i]);
    Check(reports == 1, "a rebuilt frame is taken once");
    Check(again.GetCommand() == p.GetCommand() && again.iSizeUse == p.iSizeUse, "same command and length");
    for (uint32_t i = 0; i < p.iSizeUse; ++i)
        Check(again.GetUInt8(i) == p.GetUInt8(i), "same data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    TKVPktIN pkt;
    pkt.ComType = static_cast<TKVComType>(data[0] % 3);
    pkt.UseChecksum = (data[0] & 0x04) == 0;
    pkt.CheckID = (data[0] & 0x08) != 0;
    pkt.SerialID = 0x1234;
    TKVDetect detect;
    detect.ComType = pkt.ComType;
    detect.ReceivePkt = &pkt;
    // what a waiting action does with each report: look, then clear for the
    // next request
    detect.OnRsComPkt = [&](TKVDetect *) {
        Check(pkt.What == pkData && pkt.iIndex >= pkt.iSizeMax && pkt.iSizeMax <= kPktDataSize,
              "a reported frame is complete and inside the buffer");
        Decode(pkt);
        Rebuild(pkt);
        pkt.Clear();
    };
    detect.OnRsComErr = [&](TKVDetect *) { pkt.Clear(); };
    detect.OnRsComACK = [&](TKVDetect *) { pkt.Clear(); };
    detect.OnRsComNAK = [&](TKVDetect *) { pkt.Clear(); };
    for (size_t i = 1; i < size; ++i)
        detect.Detect(data[i]);
    Check(pkt.iIndex <= kPktDataSize, "the receive packet stays inside its buffer");
    // a frame still being collected reads no further than the buffer either
    if (pkt.What == pkData)
        Decode(pkt);
    return 0;
}
