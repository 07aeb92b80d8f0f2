/*
 * Adds the probe's framing needs to a serial port: a wake-up, packets with trailing filler, RS485
 * direction switching and baud-rate conversions. WakeUp raises IsWakeUp and both send methods
 * lower it again, so the flag tells whether a wake-up was the latest of these calls. The
 * notifications run only after a write that reported at least one byte.
 */
#include "device/KVComm.h"

#include <algorithm>
#include <vector>

int TKVComm::ReadByte(uint8_t &AByte) { return Read(&AByte, 1); }

int TKVComm::WriteByte(uint8_t AByte) { return Write(&AByte, 1); }

int TKVComm::WakeUp(const uint8_t *ABuf, int ALen) {
    const int n = ALen > 0 && ABuf ? Write(ABuf, ALen) : 0;
    // The handler runs before the flag changes, so it still sees the state from before this call.
    if (n > 0 && OnWakeUp)
        OnWakeUp(this);
    IsWakeUp = true;
    return n;
}

int TKVComm::Send(const uint8_t *ABuf, int ALen, int ABufSize) {
    if (!ABuf || ALen <= 0) {
        IsWakeUp = false;
        return 0;
    }
    const int extra = TxEmptyDelay > 0 ? TxEmptyDelay : 0;
    int n;
    if (extra == 0) {
        n = Write(ABuf, ALen);
    } else {
        std::vector<uint8_t> out(static_cast<size_t>(ALen) + static_cast<size_t>(extra), 0);
        // Limits the copy to what the caller's buffer holds and the output needs. With ALen 10, a
        // delay of 4 and ABufSize 12, 14 bytes go out: 12 copied and 2 zeros. The result counts
        // the filler too.
        const int available = std::min(ABufSize > ALen ? ABufSize : ALen, ALen + extra);
        std::copy(ABuf, ABuf + available, out.begin());
        n = Write(out.data(), static_cast<int>(out.size()));
    }
    if (n > 0 && OnSend)
        OnSend(this);
    IsWakeUp = false;
    return n;
}

int TKVComm::SendChar(uint8_t AChr) {
    const int n = Write(&AChr, 1);
    if (n > 0 && OnSend)
        OnSend(this);
    IsWakeUp = false;
    return n;
}

void TKVComm::SetRs485Send() {
    // DTR takes precedence: with both flags set, RTS is left alone here, while SetRs485Receive
    // raises both lines.
    if (UseDTR)
        SetDTRState(false);
    else if (UseRTS)
        SetRTSState(false);
}

void TKVComm::SetRs485Receive() {
    SetDTRState(true);
    if (UseRTS)
        SetRTSState(true);
}

QString TKVComm::GetConfigStr() const {
    QString s = DeviceName();
    s += QStringLiteral(",%1").arg(BaudrateToBps(BaudRate()));
    // The enum value is the number of data bits less 4, so value 4 prints as 8.
    s += QStringLiteral(",%1").arg(4 + static_cast<int>(Databits()));
    switch (Parity()) {
    case paNone: s += QStringLiteral(",N"); break;
    case paOdd: s += QStringLiteral(",O"); break;
    case paEven: s += QStringLiteral(",E"); break;
    default: break; // mark and space have no letter
    }
    switch (Stopbits()) {
    case sb10: s += QStringLiteral(",1"); break;
    case sb15: s += QStringLiteral(",15"); break;
    case sb20: s += QStringLiteral(",2"); break;
    }
    return s;
}

TBaudrate TKVComm::IntegerToBaudrateType(int value) {
    switch (value) {
    case 19200: return br19200;
    case 38400: return br38400;
    case 57600: return br57600;
    case 115200: return br115200;
    default: return br9600;
    }
}

TBaudrate TKVComm::IndexToBaudrateType(int value) {
    switch (value) {
    case 1: return br19200;
    case 2: return br38400;
    case 3: return br57600;
    case 4: return br115200;
    default: return br9600;
    }
}

// A rate outside the table yields 0, the index that IndexToBaudrateType turns into 9600.
int TKVComm::BaudrateTypeToIndex(TBaudrate baud) {
    switch (baud) {
    case br19200: return 1;
    case br38400: return 2;
    case br57600: return 3;
    case br115200: return 4;
    default: return 0;
    }
}

int TKVComm::BaudrateTypeToInteger(TBaudrate baud) {
    switch (baud) {
    case br9600: return 9600;
    case br19200: return 19200;
    case br38400: return 38400;
    case br57600: return 57600;
    case br115200: return 115200;
    // Unlike the index conversion, 0 here sets an unlisted rate apart from 9600.
    default: return 0;
    }
}
