#pragma once
// Probe serial link: the serial port plus wake-up, transmit filler, RS485
// direction helpers and the baud-rate tables of the option dialogs and the
// probe protocol's baud command.

#include "device/CommInt.h"

#include <QString>

#include <cstdint>
#include <functional>

class TKVComm : public TComm {
public:
    using TNotifyEvent = std::function<void(TKVComm *Sender)>;

    TNotifyEvent OnWakeUp; // a wake-up wrote at least one byte
    TNotifyEvent OnSend;   // a send wrote at least one byte
    // Extra bytes written behind every packet; they keep the transmitter
    // busy while the last frame byte leaves the line.
    int TxEmptyDelay = 0;
    bool IsWakeUp = false;

    int ReadByte(uint8_t &AByte);
    int WriteByte(uint8_t AByte);
    // Writes ALen bytes unchanged.
    int WakeUp(const uint8_t *ABuf, int ALen);
    // Writes ALen + TxEmptyDelay bytes: the filler comes from ABuf as far as
    // ABufSize reaches (the send packet's 0xFF pair and zeros), then zeros.
    int Send(const uint8_t *ABuf, int ALen, int ABufSize);
    int Send(const uint8_t *ABuf, int ALen) { return Send(ABuf, ALen, ALen); }
    int SendChar(uint8_t AChr);
    void SetRs485Send();
    void SetRs485Receive();
    // Device name, bits per second, data bits, parity letter, stop bits:
    // "Com2,9600,8,N,1".
    QString GetConfigStr() const;

    static TBaudrate IntegerToBaudrateType(int value);
    static TBaudrate IndexToBaudrateType(int value);
    static int BaudrateTypeToIndex(TBaudrate baud);
    static int BaudrateTypeToInteger(TBaudrate baud);
};
