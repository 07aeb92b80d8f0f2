/*
 * Resets the change and clear masks, adds bits to the clear masks and answers questions about
 * single probe slots. The two sets are independent: setting a CLR bit leaves the CHA bits as they
 * are. ui32MaskCHA_PB is a summary derived from the slot bytes, so CalcMaskCHA_PB has to run after
 * those bytes change and before IsChangedAnyPB is asked.
 */
#include "mdl/KVChangeStatus.h"

#include "base/KVDecl.h"

void TKVChangeStatus::ClearCHA() {
    ui8MaskCHA_Sen_AI = ui8MaskCHA_Sen_DI = ui8MaskCHA_Sen_AO = ui8MaskCHA_Sen_DO = 0;
    ui32MaskCHA_Chn_AI = ui32MaskCHA_Chn_DI = ui32MaskCHA_Chn_AO = ui32MaskCHA_Chn_DO = 0;
    ui8MaskCHA_PB.fill(0);
    // The summary goes with the slot bytes, or IsChangedAnyPB would stay true until the next
    // CalcMaskCHA_PB.
    ui32MaskCHA_PB = 0;
}

void TKVChangeStatus::ClearCLR() {
    ui8MaskCLR_Sen_AI = ui8MaskCLR_Sen_DI = ui8MaskCLR_Sen_AO = ui8MaskCLR_Sen_DO = 0;
    ui32MaskCLR_Chn_AI = ui32MaskCLR_Chn_DI = ui32MaskCLR_Chn_AO = ui32MaskCLR_Chn_DO = 0;
    ui8MaskCLR_PB.fill(0);
}

void TKVChangeStatus::SetCLR_Chn_AI(uint32_t aMask) { SetBitsLong(ui32MaskCLR_Chn_AI, aMask); }
void TKVChangeStatus::SetCLR_Chn_DI(uint32_t aMask) { SetBitsLong(ui32MaskCLR_Chn_DI, aMask); }
void TKVChangeStatus::SetCLR_Chn_AO(uint32_t aMask) { SetBitsLong(ui32MaskCLR_Chn_AO, aMask); }
void TKVChangeStatus::SetCLR_Chn_DO(uint32_t aMask) { SetBitsLong(ui32MaskCLR_Chn_DO, aMask); }
void TKVChangeStatus::SetCLR_Sen_AI(uint8_t aMask) { SetBitsByte(ui8MaskCLR_Sen_AI, aMask); }
void TKVChangeStatus::SetCLR_Sen_DI(uint8_t aMask) { SetBitsByte(ui8MaskCLR_Sen_DI, aMask); }
void TKVChangeStatus::SetCLR_Sen_AO(uint8_t aMask) { SetBitsByte(ui8MaskCLR_Sen_AO, aMask); }
void TKVChangeStatus::SetCLR_Sen_DO(uint8_t aMask) { SetBitsByte(ui8MaskCLR_Sen_DO, aMask); }

void TKVChangeStatus::SetCLR_PB(int32_t aSlot, uint8_t aMask) {
    if (validSlot(aSlot))
        SetBitsByte(ui8MaskCLR_PB[size_t(aSlot)], aMask);
}

bool TKVChangeStatus::IsChangedPB(int32_t aSlot) const {
    return validSlot(aSlot) && (ui8MaskCHA_PB[size_t(aSlot)] & kChangedBits) != 0;
}

bool TKVChangeStatus::IsRemovedPB(int32_t aSlot) const {
    return validSlot(aSlot) && (ui8MaskCHA_PB[size_t(aSlot)] & kRemovedBit) != 0;
}

void TKVChangeStatus::CalcMaskCHA_PB() {
    ui32MaskCHA_PB = 0;
    // A slot byte of 0x80 (removed only) gives 0 under 0x7F and is left out; 0x82 in slot 3 sets
    // bit 3, so the mask becomes 0x08.
    for (int i = 0; i < kSlots; ++i)
        if (ui8MaskCHA_PB[size_t(i)] & kChangedBits)
            SetBit(ui32MaskCHA_PB, uint8_t(i));
}
