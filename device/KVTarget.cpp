/*
 * Holds the image of a probe and converts it to and from the fixed blocks of a DEV file. Reading
 * fills the main and info data first, then the sensors one by one, then marks which of them
 * record; decoding records and searching a data file for extremes rely on those marks. A save
 * takes its main and info blocks from WRITE, but its sensor blocks from the READ set of each
 * sensor. Saving and reading reset fLastError at their start and leave the reason of a failure
 * there.
 */
#include "device/KVTarget.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVColumnDigits.h"
#include "device/KVFileDecl.h"
#include "device/KVFiles.h"
#include "device/KVLaneScan.h"
#include "platform/KVDurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// Unit id in which the info block stores GOK and ROK, whatever units its two unit bytes name.
constexpr uint8_t kUnitMM = 33;
// Unit id of the thousandths in which the DEV file keeps analog-input
// parameters.
constexpr uint8_t kUnitThousandths = 4;
// Bytes read per block by the minimum and maximum search.
// Bytes read at once by the min/max scan.
constexpr int kScanBlockBytes = 1024 * 1024;

// DEV block layouts (offsets within each block). Main block, file offset 16:
//   0 16 four u32 recording mask   16 4 u32 time base   20 4 u32 time base offset
//  24 1 recording options (low byte)  25 1 data options  26 4 zero
//  30 1 device type id  31 1 type add-on id
constexpr int kMainMask = 0;
constexpr int kMainBase = 16;
constexpr int kMainBaseON = 20;
constexpr int kMainOptions = 24;
constexpr int kMainDataOptions = 25;
constexpr int kMainTypeID = 30;
constexpr int kMainTypeIDAdd = 31;
// Info block, file offset 48:
//   0 4 i32 GOK mm   4 4 i32 ROK mm   8 1 GOK unit   9 1 ROK unit
//  10 2 u16 inclination (1/100 °)   12 4 i32 density (1/1000 kg/m³)
//  16 28 measuring field   44 4 zero   48 28 measuring point   76 4 zero
//  80 16 recording name
constexpr int kInfoGOK = 0;
constexpr int kInfoROK = 4;
constexpr int kInfoGOKUnit = 8;
constexpr int kInfoROKUnit = 9;
constexpr int kInfoAngle = 10;
constexpr int kInfoDensity = 12;
constexpr int kInfoTSName = 16;
constexpr int kInfoMPName = 48;
constexpr int kInfoRecName = 80;
constexpr int kTSNameLen = 28;
constexpr int kMPNameLen = 28;
constexpr int kRecNameLen = 16;
// Sensor block (64 bytes), ordinary sensors:
//   0 1 module type id   1 1 sensor id   2 1 range unit id   3 1 value size
//   4 2 u16 serial   6 1 sensor options   7 1 value options
//   8 2 u16 base calibration date   10 2 u16 user calibration date
//  12 4 u32 digits of the full range   16 4 i32 range min   20 4 i32 range max
//  24 4 i32 parameter ONE   28 4 i32 parameter TWO   32 1 unit ONE   33 1 unit TWO
//  34 1 output unit   35 1 output format (bits 4-7 length, bit 3 depth to
//  water, bits 0-2 decimals)   36 12 zero   48 16 alias name
// Analog inputs: 0..35 the same with ONE and TWO in thousandths (units 4, 4),
//  36 5 alias unit   41 4 i32 alias min × 1000   45 4 i32 alias max × 1000
//  49 15 alias name
constexpr int kSenParamONE = 24;
constexpr int kSenParamTWO = 28;
constexpr int kSenUnitONE = 32;
constexpr int kSenUnitTWO = 33;
constexpr int kSenOutUnit = 34;
constexpr int kSenOutFormat = 35;
constexpr int kSenAlias = 48;
constexpr int kSenAliasLen = 16;
constexpr int kSenAIAliasUnit = 36;
constexpr int kSenAIAliasUnitLen = 5;
constexpr int kSenAIAliasMin = 41;
constexpr int kSenAIAliasMax = 45;
constexpr int kSenAIAlias = 49;
constexpr int kSenAIAliasLen = 15;

// Works on the raw id byte, so ReadFromFile can choose the block layout before the TSensor is
// filled.
bool isAISensorID(uint8_t id) { return id == kSenAI_0_20mA || id == kSenAI_4_20mA || id == kSenAI_0_10V; }

// Truncated toward zero and limited to the i32 range.
int32_t truncToInt32(double v) {
    // NaN passes neither limit test below, and casting it to an integer is undefined, so it is
    // turned into 0 first.
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    // The limits are tested before the cast, because casting a double outside the i32 range is
    // undefined behaviour. 3e9 becomes 2147483647 this way.
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Rounded to the nearest, halves to even, and limited to the i32 range: a
// value read back from thousandths is stored as the same thousandths.
int32_t roundToInt32(double v) {
    if (std::isnan(v))
        return 0;
    // nearbyint follows the current rounding mode, which by default takes halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. A product that came out as 1000.9999999 gives 1001,
    // where plain truncation would lose a thousandth.
    return truncToInt32(std::nearbyint(v));
}

// Packs three fields into one byte: length 8, depth to water and 2 decimals give 0x80 | 0x08 |
// 0x02 = 0x8A. The masks keep an oversized field from spilling into its neighbours; only its low
// bits are stored, so a length of 17 is written as 1.
uint8_t outputFormatByte(const TOutputSet &o) {
    return uint8_t(((o.iLen & 0x0F) << 4) | (o.bIsAbstich ? 0x08 : 0) | (o.iPrec & 0x07));
}

// Undoes outputFormatByte: 0x8A gives length 8, depth to water and 2 decimals. The unit is taken
// over unchecked here; ConvertPARAMtoOUTPUT deals with one the sensor does not know.
void readOutputFormat(TOutputSet &o, uint8_t aUnit, uint8_t aFormat) {
    o.iUnitID = aUnit;
    o.iPrec = aFormat & 0x07;
    o.iLen = aFormat >> 4;
    o.bIsAbstich = (aFormat & 0x08) != 0;
}

// Upper case by the rules of the system locale, character by character so the
// text keeps its length (a field of fixed width).
QString upperLocale(const QString &s) {
    QString r = s;
    // QChar::toUpper gives one character for one, so ß stays ß, while QString::toUpper would turn
    // it into SS and lengthen the text.
    for (QChar &c : r)
        c = c.toUpper();
    return r;
}

// Upper case of the letters a to z only.
QString upperAscii(const QString &s) {
    QString r = s;
    // Umlauts and other letters beyond ASCII pass unchanged. In ASCII the capital lies 32 below
    // the small letter: 'a' is 97, 'A' is 65.
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// A single pass writes into a separate string, so the ampersand of an inserted entity is never
// escaped a second time. Tabs and line breaks count as control characters too and become spaces,
// which keeps a value on one line of the file.
QString xmlEscaped(const QString &s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        case '"': r += QStringLiteral("&quot;"); break;
        case '\'': r += QStringLiteral("&apos;"); break;
        default:
            // Control characters cannot stand in an XML text at all.
            r += c.unicode() < 0x20 ? QChar(' ') : c;
        }
    }
    return r;
}

} // namespace

QString TStatus::GetStatusBitString() const {
    return QStringLiteral("REC=%1 ERR=%2 SEN=%3")
        .arg(IntToBinStrPad(iRecStatus, 8), IntToBinStrPad(iErrStatus, 8), IntToBinStrPad(iSenStatus, 8));
}

TKVTarget::TKVTarget() { Clear(); }

TKVTarget::~TKVTarget() = default;

// An assigned FileDEV has priority. Without one, an own object is created at first use and kept
// for later calls, so its path and last error outlive the call that set them.
TKVFileDEV &TKVTarget::devFile() {
    if (FileDEV)
        return *FileDEV;
    if (!fOwnFileDEV)
        fOwnFileDEV = std::make_unique<TKVFileDEV>();
    return *fOwnFileDEV;
}

void TKVTarget::fail(const QString &aText) { fLastError = aText; }

// Destroys the sensor objects, so every pointer obtained from Sen before is invalid afterwards.
// The DEV file object stays as it is, which lets ReadFromFile set and check the path first and
// clear the image in between.
void TKVTarget::Clear() {
    for (auto &s : SEN)
        s.reset();
    iNumOfSen = 0;
    bValueRead = false;
    iDataOptions = 0;
    ModeIDSen.fill(0);
    ClearTargetData(READ);
    ClearTargetData(WRITE);
    STATUS.Clear();
    ClearTime();
}

// The argument is recognised by its address: passing READ also resets the probe identity in MAIN,
// while WRITE or a copy of READ does not.
void TKVTarget::ClearTargetData(TTargetData &AData) {
    AData.iRecSize = 0;
    AData.iRecSizeWithT = 0;
    AData.iRecCount = 0;
    AData.iAccCount = 0;
    AData.iFreeOfRec = 0;
    AData.iNumOfRec = 0;
    AData.iNumOfAction = 0;
    AData.iNumOfCPoint = 0;
    AData.iNumOfUsrTxt = 0;
    ClearChannels(AData.MASK);
    AData.sName.clear();
    AData.bWithInfoUsr = false;
    // The identity and the density of the medium belong to the connected
    // probe; a data set prepared for writing leaves them alone.
    if (&AData == &READ) {
        MAIN.iTypeID = 0;
        MAIN.iTypeIDAdd = 0;
        MAIN.iSerialID = 0;
        MAIN.iBusID = 0;
        MAIN.iMaxOfSen = 0;
        MAIN.iVersion = 0;
        MAIN.iMemSize = 0;
        MAIN.iSectorSize = 0;
        MediumDensity = kDefaultMediaDensity;
    }
    AData.INFO.iROKUnit = 0;
    AData.INFO.iGOKUnit = 0;
    AData.INFO.iMediaDensity = kDefaultMediaDensity;
    AData.INFO.iAngle = 0;
    AData.INFO.dAngle = 0;
    for (auto &c : AData.CTRL) {
        c.iOptions = 0;
        c.Start = 0;
        c.Stop = 0;
        c.DELTA = 0;
        c.sName.clear();
        c.TABLE = TCtrlTab{};
        c.EVENT.RefChn = 0;
        c.EVENT.DeltaMin = 0;
        c.EVENT.DeltaMax = 0;
        c.EVENT.DeltaVal = 0;
    }
    AData.ALARM.Mode = 0;
    AData.ALARM.PulseWidth = kDefaultAlarmPulseWidth;
}

// Appends a sensor behind those already present, so the order of the calls decides the channel
// numbers and with them the mask bit of each sensor. When kMaxSensors are in place, a further one
// is dropped without a message. An object already in the slot is reused and initialised anew.
void TKVTarget::InsertSenPrb(uint8_t ATypeID, uint8_t ASensorID, uint8_t AUnitID, uint8_t ASize, uint16_t AID,
                             uint8_t ASenOptions, uint8_t AValOptions, uint16_t ABaseCalDate, uint16_t AUserCalDate,
                             uint32_t ADigits, int32_t ARangeMin, int32_t ARangeMax, bool APlexaV1100) {
    if (iNumOfSen >= kMaxSensors)
        return;
    auto &slot = SEN[iNumOfSen];
    if (!slot)
        slot = std::make_unique<TSensor>();
    slot->Init(ATypeID, ASensorID, AUnitID, ASize, AID, ASenOptions, AValOptions, ABaseCalDate, AUserCalDate, ADigits,
               ARangeMin, ARangeMax, APlexaV1100);
    ++iNumOfSen;
}

// The bounds check for sensor access: an index that is negative, beyond the count or beyond the
// array gives null, and so does an empty slot. Callers must therefore test the result. The sensor
// stays owned by SEN.
TSensor *TKVTarget::Sen(int aIndex) const {
    if (aIndex < 0 || aIndex >= iNumOfSen || aIndex >= kMaxSensors)
        return nullptr;
    return SEN[size_t(aIndex)].get();
}

bool TKVTarget::ExistPrsSensor() const { return GetPrsSensor() >= 0; }

int TKVTarget::CountOfPrsSensor() const {
    int n = 0;
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && Sen(i)->IsPrsSensor())
            ++n;
    return n;
}

// Gives the first pressure sensor, or -1. ExistPrsSensor and IsTOCDefined build on it, so with
// several pressure sensors only the first decides whether a depth calculation counts as defined.
int TKVTarget::GetPrsSensor() const {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && Sen(i)->IsPrsSensor())
            return i;
    return -1;
}

bool TKVTarget::ExistSenWhichIsNotPrs() const {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && !Sen(i)->IsPrsSensor())
            return true;
    return false;
}

int TKVTarget::GetIndexOfSensor(uint8_t ASensorID) const {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && Sen(i)->iSensorID == ASensorID)
            return i;
    return -1;
}

int TKVTarget::FindCndSensor() const { return GetIndexOfSensor(kSenConductivity); }

bool TKVTarget::IsAnyAI_asAbstich() const {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && Sen(i)->IsAI_asAbstich())
            return true;
    return false;
}

int TKVTarget::GetNumOfRecSensors() const { return CountChannels(READ.MASK); }

// Searches in a circle from behind AChn and tries AChn itself last, so a single recording sensor
// is its own successor. With four sensors of which 1 and 3 record, 1 leads to 3 and 3 wraps round
// to 1.
int TKVTarget::GetNextRecSensor(int AChn) const {
    const int n = iNumOfSen;
    if (n <= 0)
        return -1;
    // An index outside the list becomes -1, so the first step (k = 1) tries sensor 0.
    const int start = (AChn < 0 || AChn >= n) ? -1 : AChn;
    for (int k = 1; k <= n; ++k) {
        const int idx = ((start + k) % n + n) % n;
        if (Sen(idx) && Sen(idx)->bIsRec)
            return idx;
    }
    // No sensor records.
    return -1;
}

// Adds up the value bytes only; the 4 bytes of the record time are not included, unlike in
// iRecSizeWithT. It goes by the mask passed in and not by bIsRec, so a mask can be sized before it
// is put to use.
int TKVTarget::GetRecSize(const TChnMask &AMask) const {
    int size = 0;
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && IsChannelSet(i, AMask))
            size += Sen(i)->iSize;
    return size;
}

bool TKVTarget::IsTOCDefined() const {
    const int p = GetPrsSensor();
    return p >= 0 && Sen(p)->IsCalcDefined();
}

// An analog input used as depth to water qualifies like a pressure sensor here, but CanDoGOK and
// CanDoNN below take pressure sensors only.
bool TKVTarget::CanDoROK(int AChn) const {
    const TSensor *s = Sen(AChn);
    return s && (s->IsPrsSensor() || s->IsAI_asAbstich()) && s->IsCalcDefined();
}

// Needs both reference heights, not GOK alone. Whatever passes here therefore passes CanDoNN as
// well.
bool TKVTarget::CanDoGOK(int AChn) const {
    const TSensor *s = Sen(AChn);
    return s && s->IsPrsSensor() && IsGOKDefined() && IsROKDefined() && s->IsCalcDefined();
}

bool TKVTarget::CanDoNN(int AChn) const {
    const TSensor *s = Sen(AChn);
    return s && s->IsPrsSensor() && IsROKDefined() && s->IsCalcDefined();
}

bool TKVTarget::CanDoREL(int AChn) const {
    const TSensor *s = Sen(AChn);
    return s && !s->IsPrsSensor() && s->IsCalcDefined();
}

bool TKVTarget::CanDoREL_AI(int AChn) const {
    const TSensor *s = Sen(AChn);
    return s && s->IsCalcDefined() && !s->IsAI_asAbstich();
}

// Steps through the display modes a sensor can show and returns to 0 at the end. A pressure sensor
// with everything defined runs 0, 2, 3, 4, 0; without GOK it runs 0, 2, 4, 0. An analog input used
// as depth to water switches between 0 and 2, other sensors between 0 and 1. A missing sensor and
// a mode that does not belong to the cycle lead back to 0.
uint8_t TKVTarget::GetNextModeID(int AChn, uint8_t AModeID) const {
    const TSensor *s = Sen(AChn);
    if (!s)
        return 0;
    if (s->IsPrsSensor()) {
        switch (AModeID) {
        case 0: return CanDoROK(AChn) ? 2 : 0;
        case 2: return CanDoGOK(AChn) ? 3 : (CanDoNN(AChn) ? 4 : 0);
        case 3: return CanDoNN(AChn) ? 4 : 0;
        default: return 0;
        }
    }
    if (s->IsAI_asAbstich())
        return AModeID == 0 && CanDoROK(AChn) ? 2 : 0;
    return AModeID == 0 && CanDoREL(AChn) ? 1 : 0;
}

// The version has to match exactly, it is not a lower limit; other devices must have bit 0x10 set
// in iHW_OPT_2.
bool TKVTarget::UseDelta32() const {
    return (MAIN.iTypeID == 9 && MAIN.iVersion == 4100) || (MAIN.iHW_OPT_2 & 0x10u) != 0;
}

bool TKVTarget::UseKVP10_14DayDelta() const {
    return (MAIN.iTypeID == 9 && MAIN.iVersion == 4100) || (MAIN.iHW_OPT_2 & 0x20u) != 0;
}

bool TKVTarget::CanDoKVP10BaudSwitch() const { return MAIN.iTypeID == 9 && MAIN.iVersion > 8999; }

// The alarm option is asked first, so status bits of a probe without that option do not count.
bool TKVTarget::IsAnyAlarmActive() const {
    if (!UseAlarmOption())
        return false;
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i) && (Sen(i)->READ.ALARM.Status & 0x30u) != 0)
            return true;
    return false;
}

// bIsRec is a copy of the sensor's mask bit. It has to be refreshed after a change of READ.MASK or
// of the sensor list, because the record conversions, GetNextRecSensor and the min/max search look
// at the copy and not at the mask.
void TKVTarget::AssignRecStatusToSen() {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i))
            Sen(i)->bIsRec = IsChannelSet(i, READ.MASK);
}

// Numbers the recorded sensors in channel order, which gives each its place among the values of a
// record. With channels 0, 2 and 3 of four recorded, the offsets are 0, -1, 1, 2.
void TKVTarget::AssignValueOfsToSen() {
    int16_t pos = 0;
    for (int i = 0; i < iNumOfSen; ++i) {
        TSensor *s = Sen(i);
        if (!s)
            continue;
        if ((READ.MASK[0] >> i) & 1u)
            s->iValueOffset = pos++;
        else
            s->iValueOffset = -1;
    }
}

void TKVTarget::ConvertSensorPARAMToOUTPUT() {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i))
            Sen(i)->ConvertPARAMtoOUTPUT();
}

// Every sensor calculates with its own copy of the reference heights in READ.PARAM, so changed
// heights have to be handed to all of them.
void TKVTarget::AssignROKandGOK(double aROK, double aGOK) {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i))
            Sen(i)->READ.PARAM.InitROKandGOK(aROK, aGOK);
}

void TKVTarget::AssignAngle(double aAngle) {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i))
            Sen(i)->READ.PARAM.InitAngle(aAngle);
}

// Splits a record into its time (bytes 0 to 3) and one 16-bit value per recorded sensor. The
// values are packed: Value[k] belongs to the k-th recorded sensor, not to channel k. If channels 0
// and 2 record, channel 2 lies at byte 6 and lands in Value[1].
void TKVTarget::BinToRecBuffer(const uint8_t *AData, int aSize, TRecBuffer &ARec) const {
    ARec = TRecBuffer{};
    // Preset as missing, so entries without a sensor or without data are never taken for a
    // measured 0.
    std::fill(std::begin(ARec.Value), std::end(ARec.Value), kNoValueDigits);
    if (aSize < 4)
        return;
    ARec.Time = BufferToCardinal(AData, 0);
    int k = 0;
    for (int i = 0; i < iNumOfSen && k < kMaxSensors; ++i) {
        const TSensor *s = Sen(i);
        if (!s || !s->bIsRec)
            continue;
        const int pos = 4 + 2 * k;
        // A record cut short leaves its remaining values missing instead of being read past its
        // end.
        if (pos + 2 <= aSize)
            ARec.Value[k] = s->GetDigitVal(BufferToWord(AData, pos));
        ++k;
    }
}

// Takes the values in the packed order of the recorded sensors, writes each in the width its iSize
// names and returns the number of bytes written. Sizes 2 and 4 after the time give 4 + 2 + 4 = 10
// bytes. It stops before the first value that does not fit, so a full record is recognised by the
// returned length.
int TKVTarget::RecBufferToBin(uint8_t *AData, int aSize, const TRecBuffer &ARec) const {
    if (aSize < 4)
        return 0;
    CardinalToBuffer(AData, 0, ARec.Time);
    int pos = 4;
    int k = 0;
    for (int i = 0; i < iNumOfSen && k < kMaxSensors; ++i) {
        const TSensor *s = Sen(i);
        if (!s || !s->bIsRec)
            continue;
        // The entry is used up before the size is examined, so a sensor of a size not handled
        // below writes nothing but does not shift the values of those after it.
        const uint16_t v = ARec.Value[k++];
        switch (s->iSize) {
        case 1:
            if (pos + 1 > aSize)
                return pos;
            AData[pos] = uint8_t(v);
            pos += 1;
            break;
        case 2:
            if (pos + 2 > aSize)
                return pos;
            WordToBuffer(AData, pos, v);
            pos += 2;
            break;
        case 4:
            if (pos + 4 > aSize)
                return pos;
            CardinalToBuffer(AData, pos, v);
            pos += 4;
            break;
        default: break;
        }
    }
    return pos;
}

// Reads the data file once, block by block, and gives each recorded sensor its smallest and
// largest digits with the time of the first record that holds them. bIsRec and READ.iRecSizeWithT
// must be set before. The same blocks can feed aColumns, which saves a second pass. If the file
// cannot be opened, the extremes stay cleared; after a read error, those found up to then are
// kept.
void TKVTarget::FindMinAndMaxValues(const QString &APathDTA, TKVColumnDigits *aColumns) {
    for (int i = 0; i < iNumOfSen; ++i)
        if (Sen(i))
            Sen(i)->ClearMinAndMax();
    const int rec = READ.iRecSizeWithT;
    if (aColumns)
        aColumns->Begin(APathDTA, rec);
    // Such a record has no room for a value behind its time, and a size of 0 would make the
    // division by rec below fail.
    if (rec <= 4)
        return;
    // The chain of each recorded sensor is looked up once: where its digits
    // lie in a record and whether they need adjusting. The extremes are
    // kept in locals and handed to the sensors at the end.
    struct Lane {
        TSensor *sensor;
        int offset;
        bool adjust;
        uint16_t min, max;
        uint32_t minTime, maxTime;
    };
    std::vector<Lane> lanes;
    int position = 0;
    for (int i = 0; i < iNumOfSen; ++i) {
        TSensor *s = Sen(i);
        if (!s || !s->bIsRec)
            continue;
        // The same packed layout as in BinToRecBuffer: the first recorded sensor at byte 4, the
        // second at byte 6.
        const int off = 4 + 2 * position++;
        // The offsets only grow, so once one value falls outside the record, those after it do
        // too.
        if (off + 2 > rec)
            break;
        lanes.push_back({s, off, s->bAI420Adjust, s->MIN.Value, s->MAX.Value, s->MIN.Time, s->MAX.Time});
    }
    const int fd = ::open(QFile::encodeName(APathDTA).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The columns only from a whole read of the file as it is now.
    std::optional<TKVColumnGatherer> columns;
    if (aColumns && aColumns->Wanted && std::endian::native == std::endian::little && aColumns->NoteFile(fd))
        columns.emplace(*aColumns);
    qint64 total = 0;
    bool failed = false;
    // Up to eight sensors side by side behind the time, none adjusted: a
    // block's extremes of all of them at once, and only where a block beats
    // the extremes so far, their first record in it.
    const bool wide = std::endian::native == std::endian::little && !lanes.empty() && lanes.size() <= kDigitLanes &&
                      std::none_of(lanes.begin(), lanes.end(), [](const Lane &l) { return l.adjust; });
    std::vector<uint8_t> block = LaneScanBlock(rec, kScanBlockBytes);
    // The reads leave the last sizeof(TKVDigitLanes) bytes of the block unused, so there is always
    // that much slack behind the last record.
    const size_t capacity = block.size() - sizeof(TKVDigitLanes);
    // Beats the extremes so far with what the records [aFrom, aTo) hold of
    // lane aLane: its first record of a new extreme.
    auto sweep = [&](const uint8_t *aFrom, size_t aCount, Lane &l) {
        const uint8_t *p = aFrom;
        for (size_t r = 0; r < aCount; ++r, p += rec) {
            const uint32_t t = BufferToCardinal(p, 0);
            // Records with the top bit of the time set take no part in the search.
            if (t & 0x80000000u)
                continue;
            // Put together from single bytes, low byte first, so neither the host's byte order nor
            // an odd address matters: 0x34, 0x12 gives 0x1234.
            uint16_t v = uint16_t(p[l.offset] | p[l.offset + 1] << 8);
            // Adjusted before the no-value test, so the test sees the same digits that
            // BinToRecBuffer delivers.
            if (l.adjust)
                v = l.sensor->GetDigitVal(v);
            if (v >= kNoValueDigits)
                continue;
            // Strict comparison keeps the earliest record when an extreme occurs again. Minimum
            // and maximum are tested independently, since one value can be both, as the first one
            // of a file usually is.
            if (v < l.min) {
                l.min = v;
                l.minTime = t;
            }
            if (v > l.max) {
                l.max = v;
                l.maxTime = t;
            }
        }
    };
    size_t have = 0; // bytes of a record cut by the last read, kept at the front
    for (;;) {
        // The new bytes go behind the rest of a cut record kept from the last round, so that
        // record is complete again at the front of the block.
        const ssize_t got = ::read(fd, block.data() + have, capacity - have);
        // A signal interrupted the call before it delivered data; the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file, a negative count an error. Bytes of an incomplete last record
        // still waiting at the front are dropped in both cases.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        total += got;
        const size_t bytes = have + size_t(got);
        const size_t records = bytes / size_t(rec);
        if (columns)
            columns->Take(block.data(), records, rec);
        if (wide && records > 0) {
            const TKVLaneExtremes e = LaneExtremes(block.data(), records, rec, {}, kNoValueDigits);
            for (size_t k = 0; k < lanes.size(); ++k) {
                Lane &l = lanes[k];
                const int32_t blockMin = e.Min[k], blockMax = e.Max[k];
                // A lane without a usable value in this block shows it by a minimum above its
                // maximum.
                const bool any = blockMin <= blockMax;
                // LaneExtremes gives values but no times, so a block is swept again only when it
                // improves something. With 100 to 500 so far, a block of 120 to 480 is passed
                // over, while one of 90 to 480 is swept to find the first record with 90.
                if (any && (blockMin < l.min || blockMax > l.max))
                    sweep(block.data(), records, l);
            }
        } else {
            for (Lane &l : lanes)
                sweep(block.data(), records, l);
        }
        // With records of 10 bytes and 1027 bytes in the block, 102 records are used and the last
        // 7 bytes move to the front, where the next read continues.
        have = bytes - records * size_t(rec);
        // memmove because source and target are the same bytes when the block does not hold a
        // whole record yet.
        std::memmove(block.data(), block.data() + records * size_t(rec), have);
    }
    ::close(fd);
    // The columns count as complete only if no read failed and exactly aColumns->Size bytes came
    // in, so a file that was cut or grew during the read is not accepted.
    if (columns)
        columns->Finish(!failed && total == aColumns->Size);
    for (const Lane &l : lanes) {
        l.sensor->MIN.Value = l.min;
        l.sensor->MIN.Time = l.minTime;
        l.sensor->MAX.Value = l.max;
        l.sensor->MAX.Time = l.maxTime;
    }
}

// Works out when each control entry really begins and ends, in StartIs and StopIs. Start and Stop
// stay as they were read, so the calculation can be repeated at will.
void TKVTarget::CalculateCtrlTimes() {
    const int n = std::min<int>(READ.iNumOfCtrl, kMaxCtrl);
    auto &c = READ.CTRL;
    for (int i = 0; i < n; ++i) {
        c[i].StopIs = c[i].Stop;
        // An open end is closed just before the following entry starts: a next Start of 5000 gives
        // a StopIs of 4999. If that Start is 0 it names no time, and the entry stays open.
        if (i > 0 && c[i - 1].Stop == kCtrlOpenEnd && c[i].Start != 0)
            c[i - 1].StopIs = c[i].Start - 1;
        c[i].StartIs = c[i].Start;
    }
    // A first entry without a start time begins with the time in Time.iFirst, which must be known
    // before this call.
    if (c[0].StartIs == 0)
        c[0].StartIs = Time.iFirst;
}

// --- DEV file --------------------------------------------------------------

void TKVTarget::MAINToBuffer(uint8_t *aBuffer) const {
    // Zeroing first gives the reserved bytes 26 to 29 their defined content. Mask, time base and
    // options come from WRITE, so WRITE must be filled before a save; data options and type ids
    // come from the image itself.
    std::fill_n(aBuffer, TKVFileDEV::kMainSize, uint8_t(0));
    for (int w = 0; w < 4; ++w)
        CardinalToBuffer(aBuffer, kMainMask + 4 * w, WRITE.MASK[size_t(w)]);
    CardinalToBuffer(aBuffer, kMainBase, WRITE.iBase);
    CardinalToBuffer(aBuffer, kMainBaseON, WRITE.iBaseON);
    // The block has room for the low byte only; higher option bits do not survive a save and read.
    aBuffer[kMainOptions] = uint8_t(WRITE.iOptions);
    aBuffer[kMainDataOptions] = iDataOptions;
    aBuffer[kMainTypeID] = MAIN.iTypeID;
    aBuffer[kMainTypeIDAdd] = MAIN.iTypeIDAdd;
}

// Fills READ, while MAINToBuffer takes mask, time base and options from WRITE; a loaded file is
// therefore not ready to be saved until WRITE has been set as well. ReadFromFile needs the mask
// from here before it reads the sensors, because it derives bIsRec from it.
void TKVTarget::BufferToMAIN(const uint8_t *aBuffer) {
    for (int w = 0; w < 4; ++w)
        READ.MASK[size_t(w)] = BufferToCardinal(aBuffer, kMainMask + 4 * w);
    READ.iBase = BufferToCardinal(aBuffer, kMainBase);
    READ.iBaseON = BufferToCardinal(aBuffer, kMainBaseON);
    READ.iOptions = aBuffer[kMainOptions];
    iDataOptions = aBuffer[kMainDataOptions];
    MAIN.iTypeID = aBuffer[kMainTypeID];
    MAIN.iTypeIDAdd = aBuffer[kMainTypeIDAdd];
}

void TKVTarget::INFOToBuffer(uint8_t *aBuffer) const {
    std::fill_n(aBuffer, TKVFileDEV::kInfoSize, uint8_t(0));
    const TInfo &in = WRITE.INFO;
    // Stored as whole millimetres with the fraction cut off, so 1234.9 becomes 1234. The unit
    // bytes written further down do not change the scale of these numbers.
    IntegerToBuffer(aBuffer, kInfoGOK, truncToInt32(ValFromBaseUnit(kUnitMM, in.dGOKInBaseUnit)));
    IntegerToBuffer(aBuffer, kInfoROK, truncToInt32(ValFromBaseUnit(kUnitMM, in.dROKInBaseUnit)));
    aBuffer[kInfoGOKUnit] = in.iGOKUnit;
    aBuffer[kInfoROKUnit] = in.iROKUnit;
    WordToBuffer(aBuffer, kInfoAngle, uint16_t(in.iAngle));
    IntegerToBuffer(aBuffer, kInfoDensity, in.iMediaDensity);
    AnsiStrToBuffer(aBuffer, kInfoTSName, kTSNameLen, in.sTSName);
    AnsiStrToBuffer(aBuffer, kInfoMPName, kMPNameLen, in.sMPName);
    AnsiStrToBuffer(aBuffer, kInfoRecName, kRecNameLen, WRITE.sName);
}

void TKVTarget::BufferToINFO(const uint8_t *aBuffer) {
    TInfo &in = READ.INFO;
    in.iGOK = BufferToInteger(aBuffer, kInfoGOK);
    in.iROK = BufferToInteger(aBuffer, kInfoROK);
    in.iGOKUnit = aBuffer[kInfoGOKUnit];
    in.iROKUnit = aBuffer[kInfoROKUnit];
    in.iAngle = BufferToWord(aBuffer, kInfoAngle);
    // An angle beyond the limit is taken as none instead of being cut down to the limit.
    if (in.iAngle > kMaxAngle)
        in.iAngle = 0;
    // Hundredths of a degree: 1550 gives 15.5.
    in.dAngle = in.iAngle / 100.0;
    in.iMediaDensity = BufferToInteger(aBuffer, kInfoDensity);
    // INFO keeps the number as the file has it; MediumDensity gets the result of ValidDensity.
    MediumDensity = ValidDensity(in.iMediaDensity);
    in.sTSName = upperLocale(BufferToAnsiStr(aBuffer, kInfoTSName, kTSNameLen));
    in.sMPName = upperAscii(BufferToAnsiStr(aBuffer, kInfoMPName, kMPNameLen));
    READ.sName = upperAscii(BufferToAnsiStr(aBuffer, kInfoRecName, kRecNameLen));
    // Back from millimetres to the base unit. ReadFromFile copies these two into the parameters of
    // every sensor, so this block has to be read before the sensor blocks.
    in.dGOKInBaseUnit = ValToBaseUnit(kUnitMM, in.iGOK);
    in.dROKInBaseUnit = ValToBaseUnit(kUnitMM, in.iROK);
}

namespace {

// Writes the first 24 bytes, which both sensor layouts share. Offsets and widths must stay in step
// with identityFromBuffer.
void identityToBuffer(const TSensor &s, uint8_t *b) {
    b[0] = s.iTypeID;
    b[1] = s.iSensorID;
    b[2] = s.iSensorUnitID;
    b[3] = s.iSize;
    WordToBuffer(b, 4, s.iSerialID);
    b[6] = s.iSenOptions;
    b[7] = s.iValOptions;
    WordToBuffer(b, 8, s.iBaseCalDate);
    WordToBuffer(b, 10, s.iUserCalDate);
    CardinalToBuffer(b, 12, s.iDigits);
    IntegerToBuffer(b, 16, s.iRangeMin);
    IntegerToBuffer(b, 20, s.iRangeMax);
}

// Both readers call this first and set the remaining fields of the block afterwards. The last
// argument is fixed at false because the block has no field for that flag.
void identityFromBuffer(TSensor &s, const uint8_t *b) {
    s.Init(b[0], b[1], b[2], b[3], BufferToWord(b, 4), b[6], b[7], BufferToWord(b, 8), BufferToWord(b, 10),
           BufferToCardinal(b, 12), BufferToInteger(b, 16), BufferToInteger(b, 20), false);
}

} // namespace

// The calculation parameters go out as the raw numbers and unit ids held in CALC, so BufferTo_SEN
// gets back exactly these. A channel without a sensor still gives a block, filled with zeros,
// which keeps the following blocks in their places.
void TKVTarget::SEN_ToBuffer(int aChn, uint8_t *aBuffer) const {
    std::fill_n(aBuffer, TKVFileDEV::kSensorBlockSize, uint8_t(0));
    const TSensor *s = Sen(aChn);
    if (!s)
        return;
    identityToBuffer(*s, aBuffer);
    IntegerToBuffer(aBuffer, kSenParamONE, s->READ.CALC.iParam[0]);
    IntegerToBuffer(aBuffer, kSenParamTWO, s->READ.CALC.iParam[1]);
    aBuffer[kSenUnitONE] = s->READ.CALC.iUnitID[0];
    aBuffer[kSenUnitTWO] = s->READ.CALC.iUnitID[1];
    aBuffer[kSenOutUnit] = s->READ.OUTPUT.iUnitID;
    aBuffer[kSenOutFormat] = outputFormatByte(s->READ.OUTPUT);
    AnsiStrToBuffer(aBuffer, kSenAlias, kSenAliasLen, s->READ.ALIAS.sAlias);
}

// Fills the slot but does not raise iNumOfSen; until the caller does, Sen does not return the new
// sensor. An object already in the slot is reused.
void TKVTarget::BufferTo_SEN(int aChn, const uint8_t *aBuffer) {
    if (aChn < 0 || aChn >= kMaxSensors)
        return;
    auto &slot = SEN[size_t(aChn)];
    if (!slot)
        slot = std::make_unique<TSensor>();
    TSensor &s = *slot;
    identityFromBuffer(s, aBuffer);
    s.READ.CALC.iParam[0] = BufferToInteger(aBuffer, kSenParamONE);
    s.READ.CALC.iParam[1] = BufferToInteger(aBuffer, kSenParamTWO);
    s.READ.CALC.iUnitID[0] = aBuffer[kSenUnitONE];
    s.READ.CALC.iUnitID[1] = aBuffer[kSenUnitTWO];
    // CALC keeps the raw numbers for the next save, PARAM receives them converted for the
    // calculations.
    s.READ.PARAM.InitONEandTWO(s.GetBaseParamONE(s.READ.CALC.iUnitID[0], s.READ.CALC.iParam[0]),
                               s.GetBaseParamTWO(s.READ.CALC.iUnitID[1], s.READ.CALC.iParam[1]));
    readOutputFormat(s.READ.OUTPUT, aBuffer[kSenOutUnit], aBuffer[kSenOutFormat]);
    s.READ.ALIAS.sAlias = BufferToAnsiStr(aBuffer, kSenAlias, kSenAliasLen);
}

// Differs from SEN_ToBuffer in its source: the parameters are taken from the base values in PARAM
// and not from the raw numbers in CALC. Both are always written in thousandths, whatever unit they
// were read in.
void TKVTarget::SENAI_ToBuffer(int aChn, uint8_t *aBuffer) const {
    std::fill_n(aBuffer, TKVFileDEV::kSensorBlockSize, uint8_t(0));
    const TSensor *s = Sen(aChn);
    if (!s)
        return;
    identityToBuffer(*s, aBuffer);
    // Three decimals are kept and the rest is cut off: 1.2345 is stored as 1234.
    IntegerToBuffer(aBuffer, kSenParamONE, truncToInt32(s->READ.PARAM.dParamONEbase * 1000.0));
    IntegerToBuffer(aBuffer, kSenParamTWO, truncToInt32(s->READ.PARAM.dParamTWObase * 1000.0));
    aBuffer[kSenUnitONE] = kUnitThousandths;
    aBuffer[kSenUnitTWO] = kUnitThousandths;
    aBuffer[kSenOutUnit] = s->READ.OUTPUT.iUnitID;
    aBuffer[kSenOutFormat] = outputFormatByte(s->READ.OUTPUT);
    AnsiStrToBuffer(aBuffer, kSenAIAliasUnit, kSenAIAliasUnitLen, s->READ.ALIAS.sAliasUnit);
    // The alias limits have three decimals as well: 4.125 is stored as 4125, and BufferTo_SENAI
    // divides it back to 4.125.
    IntegerToBuffer(aBuffer, kSenAIAliasMin, roundToInt32(s->READ.ALIAS.dAliasMin * 1000.0));
    IntegerToBuffer(aBuffer, kSenAIAliasMax, roundToInt32(s->READ.ALIAS.dAliasMax * 1000.0));
    AnsiStrToBuffer(aBuffer, kSenAIAlias, kSenAIAliasLen, s->READ.ALIAS.sAlias);
}

// Like BufferTo_SEN it leaves raising iNumOfSen to the caller. The alias has one byte less here,
// since unit and limits of the alias share the block with it.
void TKVTarget::BufferTo_SENAI(int aChn, const uint8_t *aBuffer) {
    if (aChn < 0 || aChn >= kMaxSensors)
        return;
    auto &slot = SEN[size_t(aChn)];
    if (!slot)
        slot = std::make_unique<TSensor>();
    TSensor &s = *slot;
    identityFromBuffer(s, aBuffer);
    // Only a 4 to 20 mA input with option bit 0x80 gets adjusted digits. The test needs the id and
    // options just set from the block. A single recorded sensor with this flag makes
    // FindMinAndMaxValues go through all records one by one.
    if ((s.iSenOptions & 0x80u) && s.iSensorID == kSenAI_4_20mA)
        s.bAI420Adjust = true;
    s.READ.CALC.iParam[0] = BufferToInteger(aBuffer, kSenParamONE);
    s.READ.CALC.iParam[1] = BufferToInteger(aBuffer, kSenParamTWO);
    s.READ.CALC.iUnitID[0] = aBuffer[kSenUnitONE];
    s.READ.CALC.iUnitID[1] = aBuffer[kSenUnitTWO];
    readOutputFormat(s.READ.OUTPUT, aBuffer[kSenOutUnit], aBuffer[kSenOutFormat]);
    s.READ.ALIAS.sAliasUnit = BufferToAnsiStr(aBuffer, kSenAIAliasUnit, kSenAIAliasUnitLen);
    s.READ.ALIAS.dAliasMin = BufferToInteger(aBuffer, kSenAIAliasMin) / 1000.0;
    s.READ.ALIAS.dAliasMax = BufferToInteger(aBuffer, kSenAIAliasMax) / 1000.0;
    s.READ.ALIAS.sAlias = BufferToAnsiStr(aBuffer, kSenAIAlias, kSenAIAliasLen);
    const double one = s.GetBaseParamONE(s.READ.CALC.iUnitID[0], s.READ.CALC.iParam[0]);
    double two = s.GetBaseParamTWO(s.READ.CALC.iUnitID[1], s.READ.CALC.iParam[1]);
    // The file keeps parameter TWO in thousandths, written from the base
    // value. For an input not used as depth to water the device's own rule
    // takes the stored number unchanged, which would multiply the value by
    // 1000 on every save and read; read the thousandths back instead.
    if (!s.IsAI_asAbstich() && s.READ.CALC.iUnitID[1] == kUnitThousandths)
        two = ValFromBaseUnit(kUnitThousandths, s.READ.CALC.iParam[1]);
    s.READ.PARAM.InitONEandTWO(one, two);
}

// Builds the complete file in memory: header, main, info, the optional blocks, then one block per
// sensor. The same flags go to MakeHeader and to the body, so that the header describes what
// follows it. The outcome shows only in fLastError.
void TKVTarget::SaveToFile(const QString &APath, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr) {
    TKVFileDEV &dev = devFile();
    fLastError.clear();
    dev.SetPath(APath);
    const int n = std::min<int>(iNumOfSen, kMaxSensors);
    QByteArray file = dev.MakeHeader(n, ARecSize, AWithInfoDbs, AWithInfoUsr);
    // The sum of exactly those blocks that p walks through below. A block added there needs its
    // size added here, or the writes run past the end of the buffer.
    std::vector<uint8_t> body(size_t(TKVFileDEV::kMainSize + TKVFileDEV::kInfoSize +
                                     (AWithInfoDbs ? TKVFileDEV::kOptBlockSize : 0) +
                                     (AWithInfoUsr ? TKVFileDEV::kOptBlockSize : 0) + n * TKVFileDEV::kSensorBlockSize),
                              uint8_t(0));
    uint8_t *p = body.data();
    MAINToBuffer(p);
    p += TKVFileDEV::kMainSize;
    INFOToBuffer(p);
    p += TKVFileDEV::kInfoSize;
    if (AWithInfoDbs) {
        INFO_DBSToBuffer(p);
        p += TKVFileDEV::kOptBlockSize;
    }
    if (AWithInfoUsr) {
        INFO_USRToBuffer(p);
        p += TKVFileDEV::kOptBlockSize;
    }
    for (int i = 0; i < n; ++i) {
        const TSensor *s = Sen(i);
        // A missing sensor takes the ordinary path too, which writes a block of zeros for it.
        if (s && s->IsAI())
            SENAI_ToBuffer(i, p);
        else
            SEN_ToBuffer(i, p);
        p += TKVFileDEV::kSensorBlockSize;
    }
    file.append(reinterpret_cast<const char *>(body.data()), qsizetype(body.size()));
    // The whole file replaces the old one at once: a failed save keeps the
    // device file that was there.
    if (!dev.ReplaceWith(file))
        fail(dev.LastError());
}

// Returns true when at least one sensor was read. A file naming too many sensors still succeeds,
// with a warning in fLastError, so callers must go by the result and not by an empty error text.
bool TKVTarget::ReadFromFile(const QString &APath) {
    TKVFileDEV &dev = devFile();
    fLastError.clear();
    dev.SetPath(APath);
    // Checked before Clear, so a file rejected here leaves the image in memory untouched. From
    // Clear on, the former image is gone even if reading fails.
    if (!dev.IsValid()) {
        fail(dev.LastError().isEmpty()
                 ? LangText(QStringLiteral("Ungültige Gerätedatei: %1"), QStringLiteral("Invalid device file: %1"))
                       .arg(APath)
                 : dev.LastError());
        return false;
    }
    Clear();
    if (!dev.Init()) {
        fail(dev.LastError());
        return false;
    }
    uint16_t serial = 0, recCount = 0, accCount = 0;
    // Serial number and counts are taken from the file name, not from the contents; a renamed file
    // can therefore change them.
    ParseDevFileName(QFileInfo(APath).fileName(), serial, recCount, accCount);
    MAIN.iSerialID = serial;
    READ.iRecCount = recCount;
    READ.iAccCount = accCount;

    uint8_t head[TKVFileDEV::kHeaderSize + TKVFileDEV::kMainSize];
    int32_t got = 0;
    int announced = 0;
    // Header and main block follow each other directly and are read in one piece. GetBuffer
    // reports success with 0.
    if (dev.GetBuffer(0, sizeof head, head, got) == 0) {
        announced = BufferToWord(head, 6);
        READ.bWithInfoUsr = (head[8] & 0x02u) != 0;
        READ.iRecSizeWithT = BufferToWord(head, 10);
        // Takes off the 4 bytes of the time. Without the test, a size of 3 would wrap round to
        // 65535 in 16 bits.
        READ.iRecSize = READ.iRecSizeWithT >= 4 ? uint16_t(READ.iRecSizeWithT - 4) : uint16_t(0);
        BufferToMAIN(head + TKVFileDEV::kMainOffset);
        uint8_t info[TKVFileDEV::kInfoSize];
        // Failing to read the info block does not end the load by itself; INFO then stays as Clear
        // left it.
        if (dev.GetBuffer(TKVFileDEV::kInfoOffset, sizeof info, info, got) == 0)
            BufferToINFO(info);
    } else {
        const QString why = dev.LastError();
        Clear();
        fail(why);
        return false;
    }

    QString warning;
    int count = announced;
    if (count > kMaxSensors) {
        warning = LangText(QStringLiteral("Die Gerätedatei nennt %1 Sensoren, gelesen werden die ersten %2: %3"),
                           QStringLiteral("The device file names %1 sensors, the first %2 are read: %3"))
                      .arg(announced)
                      .arg(kMaxSensors)
                      .arg(APath);
        count = kMaxSensors;
    }
    bool result = false;
    for (int i = 0; i < count; ++i) {
        uint8_t b[TKVFileDEV::kSensorBlockSize];
        if (dev.GetSensorBuffer(i, b) != 0) {
            // A counted sensor block the file does not hold: the file is cut
            // short or its header is wrong. No half image is kept.
            Clear();
            fail(LangText(QStringLiteral("Gerätedatei unvollständig: Sensorblock %1 von %2 fehlt: %3"),
                          QStringLiteral("Device file incomplete: sensor block %1 of %2 is missing: %3"))
                     .arg(i + 1)
                     .arg(announced)
                     .arg(APath));
            return false;
        }
        if (isAISensorID(b[1]))
            BufferTo_SENAI(i, b);
        else
            BufferTo_SEN(i, b);
        // Raised with every sensor, so the count covers just the slots that are filled.
        iNumOfSen = uint16_t(i + 1);
        TSensor &s = *SEN[size_t(i)];
        s.bIsRec = IsChannelSet(i, READ.MASK);
        s.READ.PARAM.dParamROKbase = READ.INFO.dROKInBaseUnit;
        s.READ.PARAM.dParamGOKbase = READ.INFO.dGOKInBaseUnit;
        s.READ.PARAM.dAngle = READ.INFO.dAngle;
        result = true;
    }

    // The data records hold a 16-bit value per recorded sensor after the
    // time, and nothing else: a header announcing another size would have
    // its data files cut into records that are none.
    int recorded = 0;
    // Counts only sensors that were really read; mask bits beyond the last sensor have no effect
    // on the expected record size.
    for (int i = 0; i < iNumOfSen; ++i)
        if (IsChannelSet(i, READ.MASK))
            ++recorded;
    // Three recorded sensors need 4 + 2 * 3 = 10 bytes, so a header naming 12 is refused. If
    // nothing is recorded, the size is not checked.
    if (recorded > 0 && READ.iRecSizeWithT != 4 + 2 * recorded) {
        const int recSize = READ.iRecSizeWithT;
        Clear();
        fail(LangText(QStringLiteral("Datensatzgröße %1 passt nicht zu %2 aufgezeichneten Sensoren: %3"),
                      QStringLiteral("Record size %1 does not fit %2 recorded sensors: %3"))
                 .arg(recSize)
                 .arg(recorded)
                 .arg(APath));
        return false;
    }

    // The setting belongs to the whole recording, so it is passed on once all sensors exist, and
    // to every conductivity sensor.
    if (READ.iOptions & 0x02u)
        for (int i = 0; i < iNumOfSen; ++i)
            if (Sen(i) && Sen(i)->iSensorID == kSenConductivity)
                Sen(i)->bIsLF20 = true;
    AssignRecStatusToSen();
    // The offsets count the recorded sensors before each one, so they are given out only when the
    // list is complete.
    AssignValueOfsToSen();
    if (!result)
        fail(LangText(QStringLiteral("Die Gerätedatei enthält keinen Sensor: %1"),
                      QStringLiteral("The device file holds no sensor: %1"))
                 .arg(APath));
    else
        fLastError = warning;
    return result;
}

// --- Recording description XML ---------------------------------------------

int32_t TKVTarget::SaveToFileRecordXml(const QString &APath) {
    // Describes the recording from MAIN and READ, not from WRITE. The lines are collected in
    // memory first, so the file is opened only when its whole content is known. Gives 0 on success
    // and -1 with a text in fLastError on failure.
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
    l << QStringLiteral("<REC>");
    l << QStringLiteral("  <DEVICE>");
    l << QStringLiteral("  <!-- Geraetedaten -->");
    // Inserts the value as it stands. Texts have to go through xmlEscaped before they are passed
    // in; plain numbers need no escaping.
    auto el = [&l](int indent, const char *name, const QString &value) {
        l << QString(indent, QChar(' ')) + QStringLiteral("<%1>").arg(QLatin1String(name)) + value +
                 QStringLiteral("</%1>").arg(QLatin1String(name));
    };
    el(4, "ui8TypeID", QString::number(MAIN.iTypeID));
    el(4, "ui8TypeIDAdd", QString::number(MAIN.iTypeIDAdd));
    el(4, "sTypeID", xmlEscaped(TypeIDToModelCode(MAIN.iTypeID)));
    el(4, "ui16SerialID", QString::number(MAIN.iSerialID));
    el(4, "ui16NumOfSen", QString::number(iNumOfSen));
    l << QStringLiteral("  </DEVICE>");
    l << QStringLiteral("  <DATA>");
    el(4, "ui8Options", QString::number(READ.iOptions));
    el(4, "ui32TimeBase", QString::number(READ.iBase));
    el(4, "ui32TimeBaseOfs", QString::number(READ.iBaseON));
    el(4, "ui32RecMask0", QString::number(READ.MASK[0]));
    el(4, "ui32RecMask1", QString::number(READ.MASK[1]));
    el(4, "ui32RecMask2", QString::number(READ.MASK[2]));
    el(4, "ui32RecMask3", QString::number(READ.MASK[3]));
    el(4, "ui16RecCount", QString::number(READ.iRecCount));
    el(4, "ui16RecSizeWithT", QString::number(READ.iRecSizeWithT));
    l << QStringLiteral("  </DATA>");
    l << QStringLiteral("  <INFO>");
    el(4, "sTSName", xmlEscaped(READ.INFO.sTSName));
    el(4, "sMPName", xmlEscaped(READ.INFO.sMPName));
    el(4, "sName", xmlEscaped(READ.sName));
    el(4, "i32GOK", QString::number(READ.INFO.iGOK));
    el(4, "i32ROK", QString::number(READ.INFO.iROK));
    el(4, "ui8GOKUnit", QString::number(READ.INFO.iGOKUnit));
    el(4, "ui8ROKUnit", QString::number(READ.INFO.iROKUnit));
    el(4, "i32Angle", QString::number(READ.INFO.iAngle));
    el(4, "i32Density", QString::number(READ.INFO.iMediaDensity));
    l << QStringLiteral("  </INFO>");
    // The attribute value is quoted so that the file is well-formed XML.
    l << QStringLiteral("  <PB Index=\"0\">");
    l << QStringLiteral("  </PB>");
    l << QStringLiteral("</REC>");

    QByteArray bytes;
    // The CR LF is added by hand, because the file is opened without text mode and line ends are
    // written as they are.
    for (const QString &line : l)
        bytes += QStringToAnsi(line) + "\r\n";
    QSaveFile f(APath);
    // QSaveFile writes to a temporary file and replaces the target only on commit. The conditions
    // are tested in order, so a failed open or a short write never gets as far as the commit, and
    // an older file of that name remains.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !kvplatform::CommitAndSyncFolder(f)) {
        fail(LangText(QStringLiteral("Datei kann nicht geschrieben werden: %1 (%2)"),
                      QStringLiteral("Cannot write the file: %1 (%2)"))
                 .arg(APath, f.errorString()));
        return -1;
    }
    return 0;
}

bool TKVTarget::ReadFromFileRecordXml(const QString &) { return false; }

int32_t TKVTarget::SaveToFileParamXml(const QString &) { return 0; }

bool TKVTarget::ReadFromFileParamXml(const QString &) { return false; }
