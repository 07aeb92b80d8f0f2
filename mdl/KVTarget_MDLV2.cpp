/*
 * Holds a logger's configuration and stores it as one binary device file. TKVFileDEV_MDLV2 knows
 * the header and the block positions; TKVTarget_MDLV2 lays its state out in buildFile and takes a
 * file apart in parseFile, which checks counts, offsets and record size before it fills the
 * sensors. The counts in MAIN and the masks in READ decide which channels exist and which are
 * recorded. Sizes, value indexes and record decoding walk them in one order, digital inputs,
 * analog inputs, slot sensors, which has to stay the same throughout.
 */
#include "mdl/KVTarget_MDLV2.h"

#include "base/KVDecl.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "device/KVLaneScan.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Header fields.
constexpr int kHdrVersion = 3;
constexpr int kHdrOptions = 6;
constexpr int kHdrRecSize = 8;
constexpr int kHdrNumOfSen = 10;
constexpr int kHdrTypeID = 16;
constexpr int kHdrSerialID = 18;
// The four table offsets are 16-bit fields, so a table can't start beyond byte 65535.
constexpr int kHdrOffsetPB = 20;
constexpr int kHdrOffsetDI = 24;
constexpr int kHdrOffsetAI = 26;
constexpr int kHdrOffsetSenPB = 28;

// Main block, relative to its start (32):
//   0 u8 DI count   1 u8 AI count   2 u8 slot count   16 sNameID (16)
//  32 u32 iMaskDI  36 u32 iMaskAI  40 u32 iMaskPB
//  48 TS_Name (28)  80 MP_Name (28)  112 Name (16)
constexpr int kMainNumDI = 0;
constexpr int kMainNumAI = 1;
constexpr int kMainNumPB = 2;
constexpr int kMainNameID = 16;
constexpr int kMainMaskDI = 32;
constexpr int kMainMaskAI = 36;
constexpr int kMainMaskPB = 40;
constexpr int kMainTSName = 48;
constexpr int kMainMPName = 80;
constexpr int kMainName = 112;

// Slot block (48 bytes, all 0 for a slot without sensors):
//   0 u8 slot  1 u8 type id  2 u16 serial  4 u16 sensors  6 u16 offset of the
//   slot's first sensor block  16 name (16)  32 i32 ground level, base unit
//  36 i32 reference point, base unit  40 u8 / 41 u8 their base unit ids
//  44 i32 medium density
constexpr int kPBIndex = 0;
constexpr int kPBTypeID = 1;
constexpr int kPBSerial = 2;
constexpr int kPBNumOfSen = 4;
constexpr int kPBSenOffset = 6;
constexpr int kPBName = 16;
constexpr int kPBGOK = 32;
constexpr int kPBROK = 36;
constexpr int kPBGOKUnit = 40;
constexpr int kPBROKUnit = 41;
constexpr int kPBDensity = 44;

// Sensor blocks (64 bytes), common head:
//   0 u8 index  1 u8 sensor id  2 u8 unit id  3 u8 type id
//   4 u16 running sensor number (DI, then AI, then slot sensors)
//   6 u16 byte offset in the record (65535: none)  12 i32 digits
// AI:  16 i32 range min  20 i32 range max  24 i32 param 1 x 1000
//      28 i32 alias min x 1000  32 i32 alias max x 1000  36 u8 len  37 u8 prec
//      40 alias unit (8)  48 alias (16)
// DI:  16 text of state 0 (8)  24 text of state 1 (8)  48 alias (16)
// slot sensor: 16 i32 range min  20 i32 range max  24 i32 param 1 x 1000
//      28 i32 param 2 x 1000  32 u8 param unit  33 u8 the same  34 u8 display
//      unit  36 u8 len  37 u8 prec  48 alias (16)
constexpr int kSenIndex = 0;
constexpr int kSenSensorID = 1;
constexpr int kSenUnitID = 2;
constexpr int kSenTypeID = 3;
constexpr int kSenNumber = 4;
constexpr int kSenByteOffset = 6;
constexpr int kSenDigits = 12;
constexpr int kSenRangeMin = 16;
constexpr int kSenRangeMax = 20;
constexpr int kSenParam1 = 24;
// Several fields share bytes, and the sensor's group decides which one applies: byte 28 holds the
// alias minimum or parameter 2, byte 32 the alias maximum or the parameter unit, and bytes 16 and
// 24 either numbers or the texts of a digital input.
constexpr int kSenAliasMin = 28;
constexpr int kSenAliasMax = 32;
constexpr int kSenParam2 = 28;
constexpr int kSenParamUnit = 32;
constexpr int kSenParamUnit2 = 33;
constexpr int kSenViewUnit = 34;
constexpr int kSenLen = 36;
constexpr int kSenPrec = 37;
constexpr int kSenAliasUnit = 40;
constexpr int kSenAliasOFF = 16;
constexpr int kSenAliasON = 24;
constexpr int kSenAlias = 48;

constexpr uint16_t kNoByteOffset = 0xFFFF;
constexpr double kMilli = 1000.0;
// Bytes read at once by the min/max scan.
constexpr int kScanBlockBytes = 1024 * 1024;
constexpr int kDIWordInputs = 16;

int32_t ScaledToInt(double v) {
    // Three decimals survive the file: 12.3456 is stored as 12346 and read back as 12.346.
    const double r = std::nearbyint(v * kMilli);
    // NaN would pass through the clamp below unchanged and make the cast undefined.
    if (!std::isfinite(r))
        return 0;
    return int32_t(
        std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Letters outside a..z, umlauts for instance, stay as they are, which QString::toUpper wouldn't
// do.
QString UpperAscii(QString s) {
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// pos1 counts from 1. A position outside the text and a character that is no digit both read as 0,
// so callers need no length check.
int DigitAt(const QString &s, int pos1) {
    if (pos1 < 1 || pos1 > s.size())
        return 0;
    const QChar c = s.at(pos1 - 1);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

uint16_t ByteOffsetField(int32_t aByteOffset) {
    // 65535 is taken as the mark for "none", so the highest offset that can be stored is 65534.
    return aByteOffset < 0 || aByteOffset > 0xFFFE ? kNoByteOffset : uint16_t(aByteOffset);
}

} // namespace

// --- TKVFileDEV_MDLV2 ------------------------------------------------------

bool TKVFileDEV_MDLV2::IsValid() {
    uint8_t h[kHeaderSize];
    int32_t n = 0;
    if (GetBuffer(0, kHeaderSize, h, n) == -2)
        return false;
    // The header and the whole main block must be there before anything of
    // them is read.
    if (QFileInfo(fPath).size() < kFixedSize) {
        SetWarning(LangText(QStringLiteral("Gerätedatei zu kurz: %1"), QStringLiteral("Device file too short: %1"))
                       .arg(fPath));
        return false;
    }
    if (h[0] != 'M' || h[1] != 'D' || h[2] != 'L') {
        SetWarning(
            LangText(QStringLiteral("Keine Gerätedatei: %1"), QStringLiteral("Not a device file: %1")).arg(fPath));
        return false;
    }
    int version = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t c = h[kHdrVersion + i];
        if (c < '0' || c > '9') {
            // A character that is no digit sends the file to the same refusal as an old version.
            // "100" reads as 100.
            version = -1;
            break;
        }
        version = version * 10 + (c - '0');
    }
    if (version < kMinVersion) {
        SetWarning(LangText(QStringLiteral("Version der Gerätedatei wird nicht unterstützt: %1"),
                            QStringLiteral("Device file version is not supported: %1"))
                       .arg(fPath));
        return false;
    }
    return true;
}

bool TKVFileDEV_MDLV2::Init() {
    // Taken back first, so that a failed second call doesn't leave the object looking initialised
    // with the old file's fields.
    fIsInitDone = false;
    uint8_t h[kHeaderSize];
    int32_t n = 0;
    if (GetBuffer(0, kHeaderSize, h, n) != 0)
        return false;
    // Capped at the largest int32, since fSize can't hold more.
    fSize = int32_t(std::min<qint64>(QFileInfo(fPath).size(), 0x7FFFFFFF));
    fVersion = 0;
    // Lenient where IsValid is strict: a character that is no digit counts as 0. The version is
    // therefore checked by IsValid beforehand.
    for (int i = 0; i < 3; ++i)
        fVersion =
            fVersion * 10 + (h[kHdrVersion + i] >= '0' && h[kHdrVersion + i] <= '9' ? h[kHdrVersion + i] - '0' : 0);
    fNumOfSen = BufferToWord(h, kHdrNumOfSen);
    fOptions = h[kHdrOptions];
    fRecSizeWithT = BufferToWord(h, kHdrRecSize);
    // The header counts the 4 bytes of the time as part of the record, fRecSize leaves them out:
    // 14 becomes 10. A size below 4 gives 0, not a negative number.
    fRecSize = std::max(0, fRecSizeWithT - 4);
    fOffsetPB = BufferToWord(h, kHdrOffsetPB);
    fOffsetSenDI = BufferToWord(h, kHdrOffsetDI);
    fOffsetSenAI = BufferToWord(h, kHdrOffsetAI);
    fOffsetSenPB = BufferToWord(h, kHdrOffsetSenPB);
    fIsInitDone = true;
    return true;
}

QByteArray TKVFileDEV_MDLV2::MakeHeader(int32_t aTypeID, uint16_t aSerialID, int32_t aOffsetPB, int32_t aOffsetSenDI,
                                        int32_t aOffsetSenAI, int32_t aOffsetSenPB, int32_t aRecSizeWithT,
                                        int32_t aNumOfSen) {
    // Zero filled, so header bytes that have no field below are written as 0.
    QByteArray header(kHeaderSize, '\0');
    auto *h = reinterpret_cast<uint8_t *>(header.data());
    h[0] = 'M';
    h[1] = 'D';
    h[2] = 'L';
    // These three digits have to form a version that IsValid accepts, or the files written here
    // couldn't be read back.
    h[3] = '1';
    h[4] = '0';
    h[5] = '0';
    h[kHdrOptions] = 0;
    WordToBuffer(h, kHdrRecSize, uint16_t(aRecSizeWithT));
    WordToBuffer(h, kHdrNumOfSen, uint16_t(aNumOfSen));
    h[kHdrTypeID] = uint8_t(aTypeID);
    WordToBuffer(h, kHdrSerialID, aSerialID);
    WordToBuffer(h, kHdrOffsetPB, uint16_t(aOffsetPB));
    WordToBuffer(h, kHdrOffsetDI, uint16_t(aOffsetSenDI));
    WordToBuffer(h, kHdrOffsetAI, uint16_t(aOffsetSenAI));
    WordToBuffer(h, kHdrOffsetSenPB, uint16_t(aOffsetSenPB));
    // The object takes over the same values, so that it describes the new file without reading it.
    // SaveToFile calls the method for this effect alone and drops the bytes.
    fVersion = kMinVersion;
    fOptions = 0;
    fRecSizeWithT = aRecSizeWithT;
    fRecSize = std::max(0, aRecSizeWithT - 4);
    fNumOfSen = aNumOfSen;
    fOffsetPB = aOffsetPB;
    fOffsetSenDI = aOffsetSenDI;
    fOffsetSenAI = aOffsetSenAI;
    fOffsetSenPB = aOffsetSenPB;
    return header;
}

bool TKVFileDEV_MDLV2::MakeNewFile(int32_t aTypeID, uint16_t aSerialID, int32_t aOffsetPB, int32_t aOffsetSenDI,
                                   int32_t aOffsetSenAI, int32_t aOffsetSenPB, int32_t aRecSizeWithT,
                                   int32_t aNumOfSen) {
    // This writes the header alone. IsValid refuses such a file until the main block has followed.
    return ReplaceWith(
        MakeHeader(aTypeID, aSerialID, aOffsetPB, aOffsetSenDI, aOffsetSenAI, aOffsetSenPB, aRecSizeWithT, aNumOfSen));
}

bool TKVFileDEV_MDLV2::ReplaceWith(const QByteArray &aContent) {
    // The probe device file's replacement, with this file's error reporting.
    TKVFileDEV dev;
    dev.SetPath(fPath);
    dev.Trace = Trace;
    dev.ShowErrMessage = ShowErrMessage;
    dev.OnIOError = OnIOError;
    const bool ok = dev.ReplaceWith(aContent);
    // The helper object ends with this method, so its error is copied out, after a success as
    // well.
    fLastError = dev.LastError();
    // After a failed replacement the old size stays.
    if (ok)
        fSize = int32_t(aContent.size());
    return ok;
}

int32_t TKVFileDEV_MDLV2::getBlock(int32_t aOffset, int32_t aBlockSize, int32_t aIndex, uint8_t *aBuffer) {
    int32_t n = 0;
    // A negative index would point in front of the table. There is no upper limit here: the caller
    // has to keep the index below the table's count, and Init or MakeHeader must have set the
    // offsets.
    if (aIndex < 0)
        return -2;
    return GetBuffer(aOffset + aBlockSize * aIndex, aBlockSize, aBuffer, n);
}

int32_t TKVFileDEV_MDLV2::GetPBBuffer(int32_t aSlot, uint8_t *aBuffer) {
    return getBlock(fOffsetPB, kPBBlockSize, aSlot, aBuffer);
}

int32_t TKVFileDEV_MDLV2::GetSenDIBuffer(int32_t aIndex, uint8_t *aBuffer) {
    return getBlock(fOffsetSenDI, kSenBlockSize, aIndex, aBuffer);
}

int32_t TKVFileDEV_MDLV2::GetSenAIBuffer(int32_t aIndex, uint8_t *aBuffer) {
    return getBlock(fOffsetSenAI, kSenBlockSize, aIndex, aBuffer);
}

int32_t TKVFileDEV_MDLV2::GetSenPBBuffer(int32_t aIndex, uint8_t *aBuffer) {
    return getBlock(fOffsetSenPB, kSenBlockSize, aIndex, aBuffer);
}

// --- TKVTarget_MDLV2: state -------------------------------------------------

TKVTarget_MDLV2::TKVTarget_MDLV2() { InitMDL(); }

TKVFileDEV_MDLV2 &TKVTarget_MDLV2::devFile() {
    // A file object assigned from outside takes precedence over the object's own.
    if (FileDEV)
        return *FileDEV;
    // Created on first use and then kept. parseFile relies on getting the very object that
    // ReadFromFile has just initialised.
    if (!fOwnFile)
        fOwnFile = std::make_unique<TKVFileDEV_MDLV2>();
    return *fOwnFile;
}

void TKVTarget_MDLV2::InitMDL() {
    MAIN = TMainMDL{};
    MAIN.sFLASH = QStringLiteral("\\CompactFlash\\");
    MAIN.sROOT = QStringLiteral("mdl\\");
    MAIN.sBIN = QStringLiteral("bin\\");
    MAIN.sREC = QStringLiteral("rec\\");
    MAIN.sLOG = QStringLiteral("log\\");
    MAIN.sUSR = QStringLiteral("usr\\");
    MODEM = TModemMDL{};
    TIME = TTimesMDL{};
    STATUS = TStatusMDL{};
    // Of READ, just these fields of the jobs are reset, and StartIs and StopIs aren't among them.
    // resetForRead replaces READ as a whole for that reason.
    for (TControlMDL &c : READ.CTRL) {
        c.iOptions = 0;
        c.Name.clear();
        c.Start = 0;
        c.Stop = 0;
        c.DELTA = 0;
    }
    PB_BAK.fill(0);
}

void TKVTarget_MDLV2::resetForRead() {
    InitMDL();
    READ = TRecordMDL{};
    for (TSenMDL &s : AI)
        s.Clear();
    for (TSenMDL &s : DI)
        s.Clear();
    for (TPbMDL &p : PB) {
        // The slot's Clear() takes from its sensors no more than the id, so they are cleared one
        // by one after it.
        p.Clear();
        for (TSenMDL &s : p.SEN)
            s.Clear();
    }
}

// The counts come from a logger or a file. Loops go by these clamped numbers, so a wrong count
// can't lead past AI, DI or PB.
int32_t TKVTarget_MDLV2::NumAI() const { return std::clamp(MAIN.iNumOfAI, 0, kMaxAI_MDL); }
int32_t TKVTarget_MDLV2::NumDI() const { return std::clamp(MAIN.iNumOfDI, 0, kMaxDI_MDL); }
int32_t TKVTarget_MDLV2::NumPB() const { return std::clamp(MAIN.iNumOfPB, 0, kMaxPB_MDL); }

int32_t TKVTarget_MDLV2::GetVersionInt(const QString &aVersion) {
    // The digits are taken from fixed positions: "V1.02.03" gives 1 x 10000 + 2 x 100 + 3 = 10203.
    // A shorter text such as "V1.02" gives 10200, as missing digits count as 0. The results
    // compare as plain integers.
    return DigitAt(aVersion, 2) * 10000 + (DigitAt(aVersion, 4) * 10 + DigitAt(aVersion, 5)) * 100 +
           DigitAt(aVersion, 7) * 10 + DigitAt(aVersion, 8);
}

TSenMDL *TKVTarget_MDLV2::GetSensorByGroup(int32_t aGroup, int32_t aIndex, int32_t aSubIndex) {
    switch (aGroup) {
    // Checked against the array, not against the count in use, so a channel beyond NumAI() is
    // returned as well. The pointer leads into this object and isn't the caller's to delete.
    case kGroupAI: return aIndex >= 0 && aIndex < kMaxAI_MDL ? &AI[size_t(aIndex)] : nullptr;
    case kGroupDI: return aIndex >= 0 && aIndex < kMaxDI_MDL ? &DI[size_t(aIndex)] : nullptr;
    case kGroupPB:
        if (aIndex < 0 || aIndex >= kMaxPB_MDL || aSubIndex < 0 || aSubIndex >= kMaxSenPerPB)
            return nullptr;
        return &PB[size_t(aIndex)].SEN[size_t(aSubIndex)];
    default: return nullptr;
    }
}

void TKVTarget_MDLV2::AssignValueDI(uint32_t aStates) {
    // Bit n is the state of input n: aStates 5 sets inputs 0 and 2 to 1 and the others in use to
    // 0.
    for (int32_t n = 0; n < NumDI(); ++n)
        DI[size_t(n)].ValueDig = IsBitSet(aStates, uint8_t(n)) ? 1 : 0;
}

bool TKVTarget_MDLV2::slotRecorded(int32_t aSlot) const {
    // The range test comes before the bit test, so callers may pass any number. A set bit says
    // nothing about sensors; a slot can be marked and still be empty.
    return aSlot >= 0 && aSlot < NumPB() && IsBitSet(READ.iMaskPB, uint8_t(aSlot));
}

int32_t TKVTarget_MDLV2::slotSensors(int32_t aSlot) const {
    // Unlike slotRecorded this doesn't check aSlot, which has to lie within PB.
    return std::clamp(PB[size_t(aSlot)].NumOfSen, 0, kMaxSenPerPB);
}

void TKVTarget_MDLV2::AssignRecStatusToSen() {
    // The loops run over the whole arrays, not just the channels in use, so that flags left from a
    // larger configuration are taken back.
    for (int32_t n = 0; n < kMaxDI_MDL; ++n)
        DI[size_t(n)].IsRec = n < NumDI() && IsBitSet(READ.iMaskDI, uint8_t(n));
    for (int32_t n = 0; n < kMaxAI_MDL; ++n)
        AI[size_t(n)].IsRec = n < NumAI() && IsBitSet(READ.iMaskAI, uint8_t(n));
    for (int32_t s = 0; s < kMaxPB_MDL; ++s) {
        TPbMDL &pb = PB[size_t(s)];
        // A marked slot without sensors adds nothing to a record and therefore doesn't count as
        // recorded.
        pb.IsRec = slotSensors(s) > 0 && slotRecorded(s);
        for (int32_t j = 0; j < kMaxSenPerPB; ++j)
            pb.SEN[size_t(j)].IsRec = pb.IsRec && j < slotSensors(s);
    }
}

int32_t TKVTarget_MDLV2::diWords() const {
    // Without a recorded input a record holds no state word at all, however many inputs there are.
    if (NumDI() == 0 || READ.iMaskDI == 0)
        return 0;
    // The number of inputs decides, not the number of mask bits: 20 inputs with just bit 0 set
    // still take two words.
    return NumDI() <= kDIWordInputs ? 1 : 2;
}

void TKVTarget_MDLV2::AssignValueOfsToSen() {
    for (int32_t n = 0; n < kMaxDI_MDL; ++n) {
        TSenMDL &d = DI[size_t(n)];
        // Inputs share a value: 0 to 15 lie in word 0, 16 and up in word 1. ValueOffset counts
        // 16-bit values behind the time, while ByteOffset counts bytes from the start of the
        // record.
        d.ValueOffset = (n < NumDI() && IsBitSet(READ.iMaskDI, uint8_t(n))) ? n / kDIWordInputs : -1;
    }
    // Analog inputs follow the state words. With 4 recorded digital inputs, analog inputs 0 and 2
    // recorded and a slot of 2 sensors, the indexes are 0 for the states, 1 and 2 for the inputs,
    // 3 and 4 for the slot.
    int32_t index = diWords();
    for (int32_t n = 0; n < kMaxAI_MDL; ++n) {
        TSenMDL &a = AI[size_t(n)];
        a.ValueOffset = (n < NumAI() && IsBitSet(READ.iMaskAI, uint8_t(n))) ? index++ : -1;
    }
    for (int32_t s = 0; s < kMaxPB_MDL; ++s) {
        TPbMDL &pb = PB[size_t(s)];
        const bool rec = slotRecorded(s) && slotSensors(s) > 0;
        // Read before the loop advances index, so that the slot carries the index of its first
        // sensor.
        pb.ValueOffset = rec ? index : -1;
        for (int32_t j = 0; j < kMaxSenPerPB; ++j)
            pb.SEN[size_t(j)].ValueOffset = (rec && j < slotSensors(s)) ? index++ : -1;
    }
}

int32_t TKVTarget_MDLV2::CalcRecSize() const {
    // Has to count exactly the values that AssignValueOfsToSen numbers. Its example has 1 + 2 + 2
    // = 5 values, thus 10 bytes; callers add the 4 bytes of the time and get 14.
    int32_t words = diWords();
    for (int32_t n = 0; n < NumAI(); ++n)
        words += IsBitSet(READ.iMaskAI, uint8_t(n)) ? 1 : 0;
    for (int32_t s = 0; s < NumPB(); ++s)
        words += slotRecorded(s) ? slotSensors(s) : 0;
    return 2 * words;
}

int32_t TKVTarget_MDLV2::CalcNumOfSenPB() const {
    // Counts sensors of unrecorded slots too, because the device file holds a block for each of
    // them.
    int32_t n = 0;
    for (int32_t s = 0; s < NumPB(); ++s)
        n += slotSensors(s);
    return n;
}

int32_t TKVTarget_MDLV2::CalcNumOfSen() const { return NumDI() + NumAI() + CalcNumOfSenPB(); }

int32_t TKVTarget_MDLV2::CalcNumOfUsedPB() const {
    int32_t n = 0;
    for (int32_t s = 0; s < NumPB(); ++s)
        n += slotSensors(s) > 0 ? 1 : 0;
    return n;
}

int32_t TKVTarget_MDLV2::CalcDEVOffsetSenDI() const {
    // The tables follow one another without gaps. With 2 slots, 3 digital and 4 analog inputs they
    // start 96, 288 and 544 bytes behind the slot table. parseFile works out the same sums and
    // refuses a file that differs.
    return CalcDEVOffsetPB() + TKVFileDEV_MDLV2::kPBBlockSize * NumPB();
}

int32_t TKVTarget_MDLV2::CalcOffsetSenAI() const {
    return CalcDEVOffsetSenDI() + TKVFileDEV_MDLV2::kSenBlockSize * NumDI();
}

int32_t TKVTarget_MDLV2::CalcOffsetSenPB() const {
    return CalcOffsetSenAI() + TKVFileDEV_MDLV2::kSenBlockSize * NumAI();
}

int32_t TKVTarget_MDLV2::CalcOffsetOfSenOfPB(int32_t aSlot) const {
    int32_t offset = CalcOffsetSenPB();
    // Sensor blocks lie packed by slot: if slots 0 and 1 have 2 and 3 sensors, slot 2 starts 5 x
    // 64 = 320 bytes into the table. A slot number past the last one gives the end of the table.
    for (int32_t s = 0; s < std::min(aSlot, NumPB()); ++s)
        offset += TKVFileDEV_MDLV2::kSenBlockSize * slotSensors(s);
    return offset;
}

// --- records -----------------------------------------------------------------

void TKVTarget_MDLV2::ByteArrToValueRec(const uint8_t *aBytes, int32_t aSize, TValueRecMDL &aRec) const {
    // Emptied first, so that a record too short for its time leaves nothing of the previous one.
    aRec = TValueRecMDL{};
    if (!aBytes || aSize < 4)
        return;
    aRec.Time = BufferToCardinal(aBytes, 0);
    int32_t pos = 4;
    int k = 0;
    // Values beyond the record's capacity are dropped, so the write stays inside the array.
    auto put = [&aRec, &k](int32_t v) {
        if (k < kValueRecMDLValues)
            aRec.Value[k++] = v;
    };
    // A value cut off by the end of the buffer reads as the no-value marker, and no byte beyond
    // aSize is touched.
    auto word = [&](int32_t at) -> int32_t { return at + 2 <= aSize ? BufferToWord(aBytes, at) : kNoValueMDL; };
    const int32_t words = diWords();
    if (words > 0) {
        // The state words count as one piece: if part of them is missing, the recorded inputs all
        // get the marker instead of a half-read state.
        const bool whole = pos + 2 * words <= aSize;
        const uint32_t states = !whole ? 0 : words == 1 ? BufferToWord(aBytes, pos) : BufferToCardinal(aBytes, pos);
        // One value per recorded input here, not per state word. With 3 recorded inputs the first
        // analog value lands at index 3, though its ValueOffset is 1, so ValueOffset doesn't index
        // this kind of record.
        for (int32_t n = 0; n < NumDI(); ++n)
            if (IsBitSet(READ.iMaskDI, uint8_t(n)))
                put(whole ? (IsBitSet(states, uint8_t(n)) ? 1 : 0) : kNoValueMDL);
        // Moves on even when the words were cut off, so later positions stay right and fail their
        // own length check.
        pos += 2 * words;
    }
    for (int32_t n = 0; n < NumAI(); ++n)
        if (IsBitSet(READ.iMaskAI, uint8_t(n))) {
            // pos advances for recorded inputs only, since the others take no room in the record.
            put(word(pos));
            pos += 2;
        }
    for (int32_t s = 0; s < NumPB(); ++s)
        if (slotRecorded(s))
            for (int32_t j = 0; j < slotSensors(s); ++j) {
                put(word(pos));
                pos += 2;
            }
}

void TKVTarget_MDLV2::ActualToValueRecPacked(TValueRecMDLPacked &aRec) const {
    aRec = TValueRecMDLPacked{};
    aRec.Time = TIME.Actual;
    int k = 0;
    auto put = [&aRec, &k](uint32_t v) {
        if (k < kValueRecMDLValues)
            aRec.Value[k++] = uint16_t(v);
    };
    // The state words as a data record holds them, so the values behind them
    // keep the indexes AssignValueOfsToSen gives.
    const int32_t words = diWords();
    // The word goes in as it is, with the bits of unrecorded inputs too, because readers pick
    // their bit by the input's number.
    if (words >= 1)
        put(STATUS.iValueDI & 0xFFFFu);
    // Inputs 16 and up form the second word, in line with the n / 16 of AssignValueOfsToSen.
    if (words == 2)
        put(STATUS.iValueDI >> 16);
    // Same order and same conditions as in CalcRecSize; a value more or less here would shift
    // those behind it.
    for (int32_t n = 0; n < NumAI(); ++n)
        if (IsBitSet(READ.iMaskAI, uint8_t(n)))
            put(uint32_t(AI[size_t(n)].ValueDig));
    for (int32_t s = 0; s < NumPB(); ++s)
        if (slotRecorded(s))
            for (int32_t j = 0; j < slotSensors(s); ++j)
                put(uint32_t(PB[size_t(s)].SEN[size_t(j)].ValueDig));
}

void TKVTarget_MDLV2::FindMinAndMaxValues(const QString &aPathDTA, TKVColumnDigits *aColumns) {
    for (TSenMDL &d : DI) {
        // A digital input knows just two states, so its limits are fixed and it takes no part in
        // the scan.
        d.READ.iMin = 0;
        d.READ.iMax = 1;
    }
    std::vector<TSenMDL *> scanned;
    for (TSenMDL &a : AI) {
        // The minimum starts at the marker and the maximum at 0. If they are still crossed after
        // the scan, the channel has no value in the file.
        a.READ.iMin = kNoValueMDL;
        a.READ.iMax = 0;
        scanned.push_back(&a);
    }
    for (int32_t s = 0; s < kMaxPB_MDL; ++s)
        for (int32_t j = 0; j < kMaxSenPerPB; ++j) {
            // The sensors of all slots are reset, even of unrecorded ones, so that no limits of an
            // earlier file remain.
            TSenMDL &x = PB[size_t(s)].SEN[size_t(j)];
            x.READ.iMin = kNoValueMDL;
            x.READ.iMax = 0;
        }
    for (int32_t s = 0; s < NumPB(); ++s)
        if (slotRecorded(s))
            for (int32_t j = 0; j < slotSensors(s); ++j)
                scanned.push_back(&PB[size_t(s)].SEN[size_t(j)]);
    // Comes before the early returns, so the columns hear of the path even when there is nothing
    // to scan.
    if (aColumns)
        aColumns->Begin(aPathDTA, READ.iRecSizeWithT);

    const int32_t rec = READ.iRecSizeWithT;
    // Only values that lie wholly inside a record are looked at.
    std::erase_if(scanned, [rec](const TSenMDL *x) { return x->ByteOffset < 0 || x->ByteOffset + 2 > rec; });
    // Four bytes are the time alone. This also keeps a record size of 0 away from the division
    // further down.
    if (rec <= 4 || scanned.empty())
        return;
    // Each sensor's part of the chain is looked up once: where its digits
    // lie and the digits that carry a value (from the first that does up to
    // the "no value" mark; below it a broken loop). The extremes are kept in
    // locals and handed to the sensors at the end.
    struct Lane {
        TSenMDL *sensor;
        int32_t offset, from, min, max;
    };
    std::vector<Lane> lanes;
    for (TSenMDL *x : scanned) {
        int32_t lo = 0, hi = int32_t(kNoValueMDL);
        // Halves the interval to find the first digits that count as a value. This works because,
        // below the marker, IsNoValue changes just once, from true to false. For a 4-20 mA input
        // with 50000 digits lo ends at 5000; for a kind without a lower limit it ends at 0.
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (x->IsNoValue(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        lanes.push_back({x, x->ByteOffset, lo, x->READ.iMin, x->READ.iMax});
    }
    // If the file can't be opened, the sensors keep the crossed limits set above, which read as
    // "no value".
    const int fd = ::open(QFile::encodeName(aPathDTA).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Up to eight channels side by side behind the time: a block's extremes
    // of all of them at once.
    bool wide = std::endian::native == std::endian::little && lanes.size() <= kDigitLanes;
    std::array<uint16_t, kDigitLanes> from{};
    for (size_t k = 0; k < lanes.size() && wide; ++k) {
        // The channels have to lie gap-free behind the time, at 4, 6, 8 and so on, in the order of
        // lanes. One recorded state word already moves the first analog input to 6 and sends the
        // file to the slower loop.
        wide = lanes[k].offset == 4 + 2 * int32_t(k) && lanes[k].from <= int32_t(kNoValueMDL);
        if (wide)
            from[k] = uint16_t(lanes[k].from);
    }
    std::vector<uint8_t> block = LaneScanBlock(rec, kScanBlockBytes);
    // read() doesn't fill the last sizeof(TKVDigitLanes) bytes, which stay free behind the
    // records. Each pass takes the block's start for a record's start, so the capacity has to be a
    // whole number of records.
    const size_t capacity = block.size() - sizeof(TKVDigitLanes);
    // The columns only from a whole read of the file as it is now.
    std::optional<TKVColumnGatherer> columns;
    // NoteFile stands last so that it isn't called when no columns are wanted or the byte order
    // doesn't suit.
    if (aColumns && aColumns->Wanted && std::endian::native == std::endian::little && aColumns->NoteFile(fd))
        columns.emplace(*aColumns);
    qint64 total = 0;
    bool failed = false;
    for (;;) {
        // Whole blocks; a short read is the end of the file, and a short
        // record there ends the scan.
        size_t got = 0;
        // read() may deliver less than asked for without being at the end, so the block is filled
        // in several calls if need be.
        while (got < capacity) {
            const ssize_t n = ::read(fd, block.data() + got, capacity - got);
            // A signal interrupted the call before any byte arrived; that is no error, and the
            // read is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // 0 is the end of the file, a negative result an error. Both end the scan, but an
                // error also makes the columns incomplete.
                failed = n < 0;
                break;
            }
            got += size_t(n);
        }
        total += qint64(got);
        // The division drops a record that was cut off at the end of the file.
        const size_t records = got / size_t(rec);
        if (columns)
            columns->Take(block.data(), records, rec);
        const uint8_t *p = block.data();
        if (wide) {
            const TKVLaneExtremes e = LaneExtremes(block.data(), records, rec, from, kNoValueMDL);
            for (size_t k = 0; k < lanes.size(); ++k) {
                const int32_t blockMin = e.Min[k], blockMax = e.Max[k];
                // Crossed limits mean no value in this block; merging them would spoil those of
                // earlier blocks.
                if (blockMin > blockMax)
                    continue; // no value of the channel in the block
                lanes[k].min = std::min(lanes[k].min, blockMin);
                lanes[k].max = std::max(lanes[k].max, blockMax);
            }
        } else {
            for (size_t r = 0; r < records; ++r, p += rec) {
                // p[3] is the last byte of the time, and its highest bit sets these records apart.
                // Their other bytes aren't measured values and mustn't enter the limits.
                if (p[3] & 0x80u)
                    continue; // marker record
                for (Lane &l : lanes) {
                    // Put together byte by byte, so it works in any byte order and at odd offsets.
                    const int32_t v = int32_t(p[l.offset] | p[l.offset + 1] << 8);
                    // The two bounds replace a call to IsNoValue per value: from the limit found
                    // above up to, but not including, the marker.
                    if (v < l.from || v >= int32_t(kNoValueMDL))
                        continue;
                    l.min = std::min(l.min, v);
                    l.max = std::max(l.max, v);
                }
            }
        }
        // A block that isn't full was the last one, be it by the end of the file or by an error.
        if (got < capacity)
            break;
    }
    ::close(fd);
    // The columns count as complete when no read failed and as many bytes came in as the file had
    // when it was noted. A file that grew or shrank meanwhile fails this test.
    if (columns)
        columns->Finish(!failed && total == aColumns->Size);
    // Handed over after a read error too; the limits then cover the blocks read until then.
    for (const Lane &l : lanes) {
        l.sensor->READ.iMin = l.min;
        l.sensor->READ.iMax = l.max;
    }
}

int32_t TKVTarget_MDLV2::FindNextRecAI(int32_t n) const {
    for (int32_t i = 0; i < NumAI(); ++i)
        if (IsBitSet(READ.iMaskAI, uint8_t(i)) && n-- == 0)
            return i;
    return -1;
}

int32_t TKVTarget_MDLV2::FindNextRecDI(int32_t n) const {
    for (int32_t i = 0; i < NumDI(); ++i)
        if (IsBitSet(READ.iMaskDI, uint8_t(i)) && n-- == 0)
            return i;
    return -1;
}

void TKVTarget_MDLV2::CalculateCtrlTimes() {
    // The image holds 32 jobs whatever count the logger reports.
    const int n = std::clamp(READ.iNumOfCtrl, 0, kMaxCtrl_MDL);
    auto &c = READ.CTRL;
    for (int i = 0; i < n; ++i) {
        // StartIs and StopIs hold the times in effect, so that Start and Stop stay as the logger
        // gave them.
        c[size_t(i)].StopIs = c[size_t(i)].Stop;
        c[size_t(i)].StartIs = c[size_t(i)].Start;
        // A job without a stop ends just before the next one starts: if the next starts at 5000,
        // StopIs becomes 4999. A next start of 0 says nothing, and the last job has no follower;
        // in both cases the "no stop" value remains.
        if (i > 0 && c[size_t(i) - 1].Stop == kCtrlNoStopMDL && c[size_t(i)].Start != 0)
            c[size_t(i) - 1].StopIs = c[size_t(i)].Start - 1;
    }
    // A first job that has no start time began with the first record. TIME.First has to be set
    // before this runs.
    if (n > 0 && c[0].StartIs == 0)
        c[0].StartIs = TIME.First;
}

// --- slot names ----------------------------------------------------------------

namespace {
struct SlotName {
    QString n, name, model, serial;
    bool known, present;
};
} // namespace

// The three name methods share these parts. aSlot isn't checked here, so they test it first. Slots
// are shown counted from 1, and type id 0 means that no probe is connected.
static SlotName slotName(const TKVTarget_MDLV2 &t, int32_t aSlot) {
    const TPbMDL &pb = t.PB[size_t(aSlot)];
    return {QString::number(aSlot + 1), pb.READ.Name,   TypeIDToModelCode(pb.iTypeID), QString::number(pb.iSerialID),
            !pb.READ.Name.isEmpty(),    pb.iTypeID != 0};
}

QString TKVTarget_MDLV2::GetNameOfPBi8144(int32_t aSlot) const {
    if (aSlot < 0 || aSlot >= kMaxPB_MDL)
        return QString();
    const SlotName s = slotName(*this, aSlot);
    const QString head = QStringLiteral("[") + s.n + QStringLiteral("] ");
    // A stored name wins over the probe's model and serial, and stays visible with a note when the
    // probe is gone: "[3] Well no contact". Without a name it's the model and serial that show.
    if (s.known)
        return head + s.name +
               (s.present ? QString() : LangText(QStringLiteral(" kein Kontakt"), QStringLiteral(" no contact")));
    if (s.present)
        return head + s.model + QStringLiteral(" #") + s.serial;
    return head + LangText(QStringLiteral("kein Kontakt"), QStringLiteral("no contact"));
}

QString TKVTarget_MDLV2::GetFullNameOfPBi8144(int32_t aSlot) const {
    if (aSlot < 0 || aSlot >= kMaxPB_MDL)
        return QString();
    const SlotName s = slotName(*this, aSlot);
    const QString head = QStringLiteral("[") + s.n + QStringLiteral("] ");
    // The full form gives the name and the probe together; the branches below cover the cases in
    // which one or both are missing.
    if (s.known && s.present)
        return head + s.name + QStringLiteral(" (") + s.model + QStringLiteral(" #") + s.serial + QStringLiteral(")");
    if (s.known)
        return head + s.name + LangText(QStringLiteral(" (kein Kontakt)"), QStringLiteral(" (no contact)"));
    if (s.present)
        return head + QStringLiteral("(") + LangText(QStringLiteral("Sonde "), QStringLiteral("Probe ")) + s.model +
               QStringLiteral(" #") + s.serial + QStringLiteral(")");
    return head + QStringLiteral("(") + LangText(QStringLiteral("kein Kontakt"), QStringLiteral("no contact")) +
           QStringLiteral(")");
}

QString TKVTarget_MDLV2::GetMainPageNameOfPBi8144(int32_t aSlot) const {
    if (aSlot < 0 || aSlot >= kMaxPB_MDL)
        return QString();
    const SlotName s = slotName(*this, aSlot);
    const QString probe = QStringLiteral("\r\nSonde ") + s.model + QStringLiteral(" #") + s.serial;
    // The probe goes on a line of its own. A missing probe isn't mentioned here, the line is
    // simply left out.
    if (s.known)
        return QStringLiteral("[") + s.n + QStringLiteral("] ") + s.name + (s.present ? probe : QString());
    return QStringLiteral("[") + s.n + QStringLiteral("]") + (s.present ? probe : QString());
}

// --- device file -------------------------------------------------------------

QByteArray TKVTarget_MDLV2::buildFile() const {
    using F = TKVFileDEV_MDLV2;
    // The sensor blocks of the slots come last, so their end is the end of the file.
    const int32_t total = CalcOffsetSenPB() + F::kSenBlockSize * CalcNumOfSenPB();
    // Starting from zeros is what makes slots without sensors, unused fields and the gaps between
    // fields come out as 0.
    std::vector<uint8_t> body(size_t(total - F::kHeaderSize), uint8_t(0));
    // Positions below are file offsets; the body starts after the header.
    auto at = [&body](int32_t fileOffset) { return body.data() + (fileOffset - F::kHeaderSize); };

    uint8_t *m = at(F::kMainOffset);
    // The clamped counts are written, the same ones the offsets were computed from, so header,
    // tables and counts agree.
    m[kMainNumDI] = uint8_t(NumDI());
    m[kMainNumAI] = uint8_t(NumAI());
    m[kMainNumPB] = uint8_t(NumPB());
    AnsiStrToBuffer(m, kMainNameID, 16, MAIN.sNameID);
    CardinalToBuffer(m, kMainMaskDI, READ.iMaskDI);
    CardinalToBuffer(m, kMainMaskAI, READ.iMaskAI);
    CardinalToBuffer(m, kMainMaskPB, READ.iMaskPB);
    AnsiStrToBuffer(m, kMainTSName, 28, READ.TS_Name);
    AnsiStrToBuffer(m, kMainMPName, 28, READ.MP_Name);
    AnsiStrToBuffer(m, kMainName, 16, READ.Name);

    for (int32_t s = 0; s < NumPB(); ++s) {
        const TPbMDL &pb = PB[size_t(s)];
        // The block stays all zero. parseFile sees the sensor count of 0 and leaves such a slot
        // cleared.
        if (slotSensors(s) == 0)
            continue;
        uint8_t *b = at(CalcDEVOffsetPB() + F::kPBBlockSize * s);
        b[kPBIndex] = uint8_t(s);
        b[kPBTypeID] = pb.iTypeID;
        WordToBuffer(b, kPBSerial, pb.iSerialID);
        WordToBuffer(b, kPBNumOfSen, uint16_t(slotSensors(s)));
        WordToBuffer(b, kPBSenOffset, uint16_t(CalcOffsetOfSenOfPB(s)));
        AnsiStrToBuffer(b, kPBName, 16, pb.READ.Name);
        // Clamped before the cast, which would be undefined outside int32. trunc cuts towards
        // zero: 123.9 becomes 123 and -123.9 becomes -123.
        IntegerToBuffer(b, kPBGOK, int32_t(std::trunc(std::clamp(pb.READ.GOKInBaseUnit, -2147483648.0, 2147483647.0))));
        IntegerToBuffer(b, kPBROK, int32_t(std::trunc(std::clamp(pb.READ.ROKInBaseUnit, -2147483648.0, 2147483647.0))));
        // The levels above are stored in their base unit, so the base unit's id goes with them,
        // not the unit that was chosen for display.
        b[kPBGOKUnit] = uint8_t(BaseUnitIDOf(pb.READ.GOKUnit));
        b[kPBROKUnit] = uint8_t(BaseUnitIDOf(pb.READ.ROKUnit));
        IntegerToBuffer(b, kPBDensity, pb.READ.MediaDensity);
    }

    int32_t number = 0;
    // number runs on through the three loops below and gives each sensor its place in the whole
    // file: after 3 digital and 4 analog inputs the first slot sensor gets 7. The loops have to
    // stay in this order.
    auto head = [&number](uint8_t *b, int32_t index, const TSenMDL &x) {
        b[kSenIndex] = uint8_t(index);
        b[kSenSensorID] = uint8_t(x.SensorID);
        b[kSenTypeID] = uint8_t(x.iTypeID);
        WordToBuffer(b, kSenNumber, uint16_t(number++));
        WordToBuffer(b, kSenByteOffset, ByteOffsetField(x.ByteOffset));
    };
    for (int32_t n = 0; n < NumDI(); ++n) {
        const TSenMDL &x = DI[size_t(n)];
        uint8_t *b = at(CalcDEVOffsetSenDI() + F::kSenBlockSize * n);
        head(b, n, x);
        // A digital input has a single digit step. Its range isn't written, because those bytes
        // hold the texts of the two states.
        IntegerToBuffer(b, kSenDigits, 1);
        AnsiStrToBuffer(b, kSenAliasOFF, 8, x.READ.sAliasOFF);
        AnsiStrToBuffer(b, kSenAliasON, 8, x.READ.sAliasON);
        AnsiStrToBuffer(b, kSenAlias, 16, x.READ.sAlias);
    }
    for (int32_t n = 0; n < NumAI(); ++n) {
        const TSenMDL &x = AI[size_t(n)];
        uint8_t *b = at(CalcOffsetSenAI() + F::kSenBlockSize * n);
        head(b, n, x);
        b[kSenUnitID] = uint8_t(x.UnitID);
        IntegerToBuffer(b, kSenDigits, x.Digits);
        IntegerToBuffer(b, kSenRangeMin, x.RangeMin);
        IntegerToBuffer(b, kSenRangeMax, x.RangeMax);
        IntegerToBuffer(b, kSenParam1, ScaledToInt(x.READ.dParam1));
        // For an analog input bytes 28 and 32 carry the alias scale, in thousandths.
        IntegerToBuffer(b, kSenAliasMin, ScaledToInt(x.READ.dRangeMin));
        IntegerToBuffer(b, kSenAliasMax, ScaledToInt(x.READ.dRangeMax));
        b[kSenLen] = uint8_t(x.READ.iLen);
        b[kSenPrec] = uint8_t(x.READ.iPrec);
        AnsiStrToBuffer(b, kSenAliasUnit, 8, x.READ.sAliasUnit);
        AnsiStrToBuffer(b, kSenAlias, 16, x.READ.sAlias);
    }
    // Unrecorded slots get their sensor blocks as well, matching CalcNumOfSenPB, which sized the
    // buffer.
    for (int32_t s = 0; s < NumPB(); ++s)
        for (int32_t j = 0; j < slotSensors(s); ++j) {
            const TSenMDL &x = PB[size_t(s)].SEN[size_t(j)];
            uint8_t *b = at(CalcOffsetOfSenOfPB(s) + F::kSenBlockSize * j);
            head(b, j, x);
            b[kSenUnitID] = uint8_t(x.UnitID);
            IntegerToBuffer(b, kSenDigits, x.Digits);
            IntegerToBuffer(b, kSenRangeMin, x.RangeMin);
            IntegerToBuffer(b, kSenRangeMax, x.RangeMax);
            IntegerToBuffer(b, kSenParam1, ScaledToInt(x.READ.dParam1));
            IntegerToBuffer(b, kSenParam2, ScaledToInt(x.READ.dParam2));
            // Both bytes get the same unit; parseFile reads the first.
            b[kSenParamUnit] = uint8_t(x.READ.iParamUnitID);
            b[kSenParamUnit2] = uint8_t(x.READ.iParamUnitID);
            b[kSenViewUnit] = uint8_t(x.READ.iUnitID);
            b[kSenLen] = uint8_t(x.READ.iLen);
            b[kSenPrec] = uint8_t(x.READ.iPrec);
            AnsiStrToBuffer(b, kSenAlias, 16, x.READ.sAlias);
        }

    TKVFileDEV_MDLV2 header;
    // A local object makes the header, because this method is const and must leave the component's
    // own file object alone.
    QByteArray file = header.MakeHeader(MAIN.iTypeID, MAIN.iSerialID, CalcDEVOffsetPB(), CalcDEVOffsetSenDI(),
                                        CalcOffsetSenAI(), CalcOffsetSenPB(), CalcRecSize() + 4, CalcNumOfSen());
    file.append(reinterpret_cast<const char *>(body.data()), qsizetype(body.size()));
    return file;
}

bool TKVTarget_MDLV2::SaveToFile() { return SaveToFile(devFile().Path()); }

bool TKVTarget_MDLV2::SaveToFile(const QString &APath) {
    TKVFileDEV_MDLV2 &dev = devFile();
    fLastError.clear();
    // The new path stays set, even if writing fails.
    dev.SetPath(APath);
    // The image is complete in memory before the file on disk is touched.
    const QByteArray file = buildFile();
    // Header fields of the component as the file now has them.
    dev.MakeHeader(MAIN.iTypeID, MAIN.iSerialID, CalcDEVOffsetPB(), CalcDEVOffsetSenDI(), CalcOffsetSenAI(),
                   CalcOffsetSenPB(), CalcRecSize() + 4, CalcNumOfSen());
    if (!dev.ReplaceWith(file)) {
        fLastError = dev.LastError();
        return false;
    }
    return true;
}

bool TKVTarget_MDLV2::refuse(const QString &aWhy) {
    // Wipes whatever was already taken over, so a refused file leaves an empty configuration and
    // not a half-filled one. The error is set after that.
    resetForRead();
    fLastError = aWhy;
    return false;
}

bool TKVTarget_MDLV2::ReadFromFile(const QString &APath) {
    TKVFileDEV_MDLV2 &dev = devFile();
    fLastError.clear();
    // Reset before the first check, so nothing of the previous file survives, whichever way the
    // read ends.
    resetForRead();
    dev.SetPath(APath);
    const QString invalid =
        LangText(QStringLiteral("Ungültige Gerätedatei: %1"), QStringLiteral("Invalid device file: %1")).arg(APath);
    // The order matters: IsValid makes sure that header and main block exist, Init takes the
    // header fields from them, and parseFile needs both.
    if (!dev.IsValid())
        return refuse(dev.LastError().isEmpty() ? invalid : dev.LastError());
    if (!dev.Init())
        return refuse(dev.LastError().isEmpty() ? invalid : dev.LastError());
    // The largest file the counts allow; nothing beyond it is read.
    constexpr int32_t kMaxFile =
        TKVFileDEV_MDLV2::kFixedSize + TKVFileDEV_MDLV2::kPBBlockSize * kMaxPB_MDL +
        TKVFileDEV_MDLV2::kSenBlockSize * (kMaxDI_MDL + kMaxAI_MDL + kMaxPB_MDL * kMaxSenPerPB);
    // A longer file is cut here. That does no harm, because parseFile refuses counts above the
    // maximum and everything it reads lies within this size.
    QByteArray file(std::min(dev.Size(), kMaxFile), '\0');
    int32_t got = 0;
    if (dev.GetBuffer(0, int32_t(file.size()), file.data(), got) != 0)
        return refuse(dev.LastError().isEmpty() ? invalid : dev.LastError());
    // parseFile has already called refuse(), so the error is set and the state reset.
    if (!parseFile(file, APath))
        return false;
    return true;
}

bool TKVTarget_MDLV2::parseFile(const QByteArray &aFile, const QString &aPath) {
    using F = TKVFileDEV_MDLV2;
    const TKVFileDEV_MDLV2 &dev = devFile();
    const auto *f = reinterpret_cast<const uint8_t *>(aFile.constData());
    const int32_t size = int32_t(aFile.size());
    // Both texts go into one arg() call, so a percent sign in the path isn't mistaken for a
    // placeholder.
    auto bad = [this, &aPath](const QString &what) {
        return refuse(
            LangText(QStringLiteral("Beschädigte Gerätedatei (%1): %2"), QStringLiteral("Damaged device file (%1): %2"))
                .arg(what, aPath));
    };

    // Counts first: each of them sizes or indexes what follows.
    const uint8_t *m = f + F::kMainOffset;
    const int32_t numDI = m[kMainNumDI], numAI = m[kMainNumAI], numPB = m[kMainNumPB];
    // Checked before the multiplications below, which thus stay small, and before the counts index
    // an array.
    if (numDI > kMaxDI_MDL || numAI > kMaxAI_MDL || numPB > kMaxPB_MDL)
        return bad(QStringLiteral("counts"));
    const int32_t offPB = F::kFixedSize;
    const int32_t offDI = offPB + F::kPBBlockSize * numPB;
    const int32_t offAI = offDI + F::kSenBlockSize * numDI;
    const int32_t offSenPB = offAI + F::kSenBlockSize * numAI;
    // The header's offsets have to be exactly those that follow from the counts, without gaps or
    // other orders. The last test also guarantees that the slot table lies inside the buffer
    // before the loop below reads it.
    if (dev.fOffsetPB != offPB || dev.fOffsetSenDI != offDI || dev.fOffsetSenAI != offAI ||
        dev.fOffsetSenPB != offSenPB || offSenPB > size)
        return bad(QStringLiteral("offsets"));
    std::array<int32_t, kMaxPB_MDL> slotSen{};
    int32_t sumSenPB = 0;
    for (int32_t s = 0; s < numPB; ++s) {
        slotSen[size_t(s)] = BufferToWord(f + offPB + F::kPBBlockSize * s, kPBNumOfSen);
        // slotSen isn't clamped as slotSensors would do it: too large a count would shift the
        // blocks behind it, so the file is refused.
        if (slotSen[size_t(s)] > kMaxSenPerPB)
            return bad(QStringLiteral("sensors of a slot"));
        sumSenPB += slotSen[size_t(s)];
    }
    // Now the sum is known, and the sensor blocks are proven to fit before one of them is read.
    if (offSenPB + F::kSenBlockSize * sumSenPB > size)
        return bad(QStringLiteral("blocks"));
    if (dev.fNumOfSen != numDI + numAI + sumSenPB)
        return bad(QStringLiteral("number of sensors"));

    // Header and main block.
    MAIN.iTypeID = f[kHdrTypeID];
    MAIN.iNumOfDI = numDI;
    MAIN.iNumOfAI = numAI;
    MAIN.iNumOfPB = numPB;
    MAIN.sNameID = BufferToAnsiStr(m, kMainNameID, 16);
    READ.iOptions = uint32_t(dev.fOptions);
    READ.iRecSizeWithT = dev.fRecSizeWithT;
    READ.iMaskDI = BufferToCardinal(m, kMainMaskDI);
    READ.iMaskAI = BufferToCardinal(m, kMainMaskAI);
    READ.iMaskPB = BufferToCardinal(m, kMainMaskPB);
    READ.TS_Name = UpperAscii(BufferToAnsiStr(m, kMainTSName, 28));
    READ.MP_Name = UpperAscii(BufferToAnsiStr(m, kMainMPName, 28));
    READ.Name = UpperAscii(BufferToAnsiStr(m, kMainName, 16));
    // Only the record counter of the three is taken from the file name; the header has the serial.
    uint16_t serial = 0, recCounter = 0, accCounter = 0;
    ParseDevFileName(QFileInfo(aPath).fileName(), serial, recCounter, accCounter);
    READ.iRecCounter = recCounter;
    MAIN.iSerialID = BufferToWord(f, kHdrSerialID); // replaces the name's serial

    // Has to come before CalcRecSize, which counts through NumOfSen and the masks.
    for (int32_t s = 0; s < numPB; ++s)
        PB[size_t(s)].NumOfSen = slotSen[size_t(s)];
    // The record the masks describe must be the record the file announces:
    // every value position below is checked against it.
    const int32_t rec = dev.fRecSizeWithT;
    // With the example of 5 values the header has to say 14. Any other number would mean that
    // masks and data file disagree about where the values lie.
    if (CalcRecSize() + 4 != rec)
        return bad(QStringLiteral("record size"));
    auto byteOffset = [rec](const uint8_t *b, bool recorded, bool &ok) -> int32_t {
        const uint16_t v = BufferToWord(b, kSenByteOffset);
        if (v == kNoByteOffset)
            return -1;
        // The value needs both its bytes inside the record: at a size of 14, offset 12 fits and 13
        // doesn't.
        if (int32_t(v) + 2 <= rec)
            return v;
        // A bad offset matters just for a recorded channel, whose value would be read from there.
        // For the others it turns into -1, "none". ok collects the result over all channels and is
        // looked at once, after the loops.
        ok = ok && !recorded;
        return -1;
    };
    bool ok = true;

    for (int32_t s = 0; s < numPB; ++s) {
        TPbMDL &pb = PB[size_t(s)];
        const uint8_t *b = f + offPB + F::kPBBlockSize * s;
        if (slotSen[size_t(s)] == 0)
            continue; // written as zeros: the slot keeps its cleared settings
        pb.iTypeID = b[kPBTypeID];
        pb.iSerialID = BufferToWord(b, kPBSerial);
        pb.READ.Name = BufferToAnsiStr(b, kPBName, 16);
        pb.READ.GOKInBaseUnit = BufferToInteger(b, kPBGOK);
        pb.READ.ROKInBaseUnit = BufferToInteger(b, kPBROK);
        // The file has one number per level, in the base unit, so both the plain and the base-unit
        // field get it. The unit read below is the base unit too, which keeps them consistent.
        pb.READ.GOK = BufferToInteger(b, kPBGOK);
        pb.READ.ROK = BufferToInteger(b, kPBROK);
        pb.READ.GOKUnit = b[kPBGOKUnit];
        pb.READ.ROKUnit = b[kPBROKUnit];
        pb.READ.MediaDensity = BufferToInteger(b, kPBDensity);
    }
    // Runs on across the slots, as their blocks lie packed one after another; an empty slot
    // doesn't move it.
    int32_t offset = offSenPB;
    for (int32_t s = 0; s < numPB; ++s) {
        TPbMDL &pb = PB[size_t(s)];
        const bool recorded = IsBitSet(READ.iMaskPB, uint8_t(s));
        for (int32_t j = 0; j < slotSen[size_t(s)]; ++j, offset += F::kSenBlockSize) {
            const uint8_t *b = f + offset;
            TSenMDL &x = pb.SEN[size_t(j)];
            // Init also computes the conversion factors, so digits and range go in together.
            x.Init(b[kSenTypeID], b[kSenSensorID], b[kSenUnitID], BufferToInteger(b, kSenDigits),
                   BufferToInteger(b, kSenRangeMin), BufferToInteger(b, kSenRangeMax), kGroupPB, s, j,
                   byteOffset(b, recorded, ok));
            x.READ.dParam1 = BufferToInteger(b, kSenParam1) / kMilli;
            x.READ.dParam2 = BufferToInteger(b, kSenParam2) / kMilli;
            x.READ.iParamUnitID = b[kSenParamUnit];
            // The file has no flag for this: a parameter unit of 0 stands for "no parameters".
            x.READ.bParamExist = x.READ.iParamUnitID != 0;
            x.READ.iUnitID = b[kSenViewUnit];
            x.READ.iLen = b[kSenLen];
            x.READ.iPrec = b[kSenPrec];
            x.READ.sAlias = BufferToAnsiStr(b, kSenAlias, 16);
            // ResolveChain takes the references from the sensor, not from the slot, so each sensor
            // gets a copy in the base unit.
            if (pb.READ.ROKUnit != 0)
                x.READ.dROK = pb.READ.ROKInBaseUnit;
            if (pb.READ.GOKUnit != 0)
                x.READ.dGOK = pb.READ.GOKInBaseUnit;
        }
        // Needs the ids of the slot's sensors, so it follows the loop that sets them.
        pb.NotePrsSensor();
    }
    for (int32_t n = 0; n < numDI; ++n) {
        const uint8_t *b = f + offDI + F::kSenBlockSize * n;
        TSenMDL &x = DI[size_t(n)];
        // Range and digits are given as fixed numbers, because at their place in this block stand
        // the state texts.
        x.Init(b[kSenTypeID], b[kSenSensorID], 0, 1, 0, 1, kGroupDI, n, 0,
               byteOffset(b, IsBitSet(READ.iMaskDI, uint8_t(n)), ok));
        x.READ.sAliasOFF = BufferToAnsiStr(b, kSenAliasOFF, 8);
        x.READ.sAliasON = BufferToAnsiStr(b, kSenAliasON, 8);
        x.READ.sAlias = BufferToAnsiStr(b, kSenAlias, 16);
    }
    for (int32_t n = 0; n < numAI; ++n) {
        const uint8_t *b = f + offAI + F::kSenBlockSize * n;
        TSenMDL &x = AI[size_t(n)];
        x.Init(b[kSenTypeID], b[kSenSensorID], b[kSenUnitID], BufferToInteger(b, kSenDigits),
               BufferToInteger(b, kSenRangeMin), BufferToInteger(b, kSenRangeMax), kGroupAI, n, 0,
               byteOffset(b, IsBitSet(READ.iMaskAI, uint8_t(n)), ok));
        x.READ.dParam1 = BufferToInteger(b, kSenParam1) / kMilli;
        // Bytes 28 and 32 are read as the alias scale here, while a slot sensor has parameter 2
        // and its unit there.
        x.READ.dRangeMin = BufferToInteger(b, kSenAliasMin) / kMilli;
        x.READ.dRangeMax = BufferToInteger(b, kSenAliasMax) / kMilli;
        x.READ.iLen = b[kSenLen];
        x.READ.iPrec = b[kSenPrec];
        x.READ.sAliasUnit = BufferToAnsiStr(b, kSenAliasUnit, 8);
        x.READ.sAlias = BufferToAnsiStr(b, kSenAlias, 16);
    }
    // Tested before the two calls below, so that a file with a bad offset never gets as far as
    // having its channels marked as recorded.
    if (!ok)
        return bad(QStringLiteral("value offsets"));
    // Both work from the counts, masks and NumOfSen, which are complete by now. Init leaves IsRec
    // and ValueOffset alone, so without these calls the channels would look unrecorded.
    AssignRecStatusToSen();
    AssignValueOfsToSen();
    return true;
}
