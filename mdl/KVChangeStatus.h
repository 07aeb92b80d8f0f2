#pragma once
// Which channels and probe-bus slots of a logger changed (CHA masks, as the
// logger reports them) and which changes are to be cleared (CLR masks, sent
// back). Bit n of a channel mask is channel n; in a slot's CHA byte bits 0-6
// mean changed and bit 7 probe removed.

#include <array>
#include <cstdint>

class TKVChangeStatus {
public:
    static constexpr int kSlots = 8;
    static constexpr uint8_t kRemovedBit = 0x80;
    static constexpr uint8_t kChangedBits = 0x7F;

    TKVChangeStatus() { Clear(); }

    uint8_t ui8MaskCHA_Sen_AI = 0;
    uint32_t ui32MaskCHA_Chn_AI = 0;
    uint8_t ui8MaskCHA_Sen_DI = 0;
    uint32_t ui32MaskCHA_Chn_DI = 0;
    uint8_t ui8MaskCHA_Sen_AO = 0;
    uint32_t ui32MaskCHA_Chn_AO = 0;
    uint8_t ui8MaskCHA_Sen_DO = 0;
    uint32_t ui32MaskCHA_Chn_DO = 0;

    uint8_t ui8MaskCLR_Sen_AI = 0;
    uint32_t ui32MaskCLR_Chn_AI = 0;
    uint8_t ui8MaskCLR_Sen_DI = 0;
    uint32_t ui32MaskCLR_Chn_DI = 0;
    uint8_t ui8MaskCLR_Sen_AO = 0;
    uint32_t ui32MaskCLR_Chn_AO = 0;
    uint8_t ui8MaskCLR_Sen_DO = 0;
    uint32_t ui32MaskCLR_Chn_DO = 0;

    std::array<uint8_t, kSlots> ui8MaskCHA_PB{};
    std::array<uint8_t, kSlots> ui8MaskCLR_PB{};
    uint32_t ui32MaskCHA_PB = 0;

    void Clear() {
        ClearCHA();
        ClearCLR();
    }
    void ClearCHA();
    void ClearCLR();

    void SetCLR_Chn_AI(uint32_t aMask);
    void SetCLR_Chn_DI(uint32_t aMask);
    void SetCLR_Chn_AO(uint32_t aMask);
    void SetCLR_Chn_DO(uint32_t aMask);
    void SetCLR_Sen_AI(uint8_t aMask);
    void SetCLR_Sen_DI(uint8_t aMask);
    void SetCLR_Sen_AO(uint8_t aMask);
    void SetCLR_Sen_DO(uint8_t aMask);

    bool IsChangedAI() const { return ui32MaskCHA_Chn_AI != 0; }
    bool IsChangedDI() const { return ui32MaskCHA_Chn_DI != 0; }
    bool IsChangedAO() const { return ui32MaskCHA_Chn_AO != 0; }
    bool IsChangedDO() const { return ui32MaskCHA_Chn_DO != 0; }

    // Slots outside 0..7 are ignored (false).
    void SetCLR_PB(int32_t aSlot, uint8_t aMask);
    bool IsChangedPB(int32_t aSlot) const;
    bool IsRemovedPB(int32_t aSlot) const;
    bool IsChangedAnyPB() const { return ui32MaskCHA_PB != 0; }
    void CalcMaskCHA_PB();

private:
    static bool validSlot(int32_t aSlot) { return aSlot >= 0 && aSlot < kSlots; }
};
