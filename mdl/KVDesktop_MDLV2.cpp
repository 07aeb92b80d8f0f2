/*
 * Manages the elements on the desktop pages: an element is reserved, filled by the Assign methods
 * and later released. Reserved decides whether a slot is free, while a nonzero Group marks an
 * element that Remove will release. So Reserve comes first, then AssignSensor with a nonzero
 * group. Page and element numbers are range-checked, and calls with bad ones change nothing. The
 * Assign methods, Reserve and Remove leave IsChanged alone; marking the page is up to the caller.
 */
#include "mdl/KVDesktop_MDLV2.h"

void TKVDesktopMDL::Clear() {
    for (int32_t t = 0; t < kDesktopTabs; ++t)
        ClearTab(t);
}

void TKVDesktopMDL::ClearTab(int32_t aTab) {
    if (!validTab(aTab))
        return;
    TKVDesktopTabs &tab = Tabs[size_t(aTab)];
    for (TKVDesktopElem &e : tab.Items) {
        e.Sensor = nullptr;
        e.Panel = nullptr;
        e.Group = 0;
        // Same colours as the defaults of TKVDesktopElem, in the order 0x00BBGGRR: 0x0080FF is
        // blue 0, green 0x80, red 0xFF, an orange.
        e.ColorBG = 0x0080FF;
        e.Color = 0x000000;
        e.ColorValBG = 0xFFFFFF;
        e.ColorVal = 0x000000;
        e.ColorHeaderBG = 0xFF0000;
        e.ColorHeader = 0xFFFFFF;
        e.Reserved = false;
    }
    tab.NumOfItems = 0;
    tab.IsChanged = false;
}

TKVDesktopElem *TKVDesktopMDL::Elem(int32_t aTab, int32_t aIndex) {
    // Checked before the casts to size_t, which would turn -1 into a huge index.
    if (!validTab(aTab) || aIndex < 0 || aIndex >= kDesktopItems)
        return nullptr;
    return &Tabs[size_t(aTab)].Items[size_t(aIndex)];
}

int32_t TKVDesktopMDL::FindNextFreeSlotInTab(int32_t aTab) const {
    if (!validTab(aTab))
        return -1;
    const auto &items = Tabs[size_t(aTab)].Items;
    for (int32_t i = 0; i < kDesktopItems; ++i)
        if (!items[size_t(i)].Reserved)
            return i;
    return -1;
}

int32_t TKVDesktopMDL::Reserve(int32_t aTab) {
    const int32_t i = FindNextFreeSlotInTab(aTab);
    if (i < 0)
        return -1;
    // An index of 0 or more also proves aTab valid, so Tabs can be indexed directly.
    Tabs[size_t(aTab)].Items[size_t(i)].Reserved = true;
    ++Tabs[size_t(aTab)].NumOfItems;
    return i;
}

void TKVDesktopMDL::Remove(int32_t aTab, int32_t aIndex) {
    TKVDesktopElem *e = Elem(aTab, aIndex);
    // A second Remove of the same element ends here, as Group is already 0, so the count drops
    // only once.
    if (!e || e->Group == 0)
        return;
    // The pointers are dropped without deleting the objects; position, colours and header stay
    // until the slot is filled again.
    e->Sensor = nullptr;
    e->Panel = nullptr;
    e->Group = 0;
    e->Reserved = false;
    --Tabs[size_t(aTab)].NumOfItems;
}

void TKVDesktopMDL::AssignSensor(int32_t aTab, int32_t aIndex, int32_t aSelGroup, int32_t aSelIdx, int32_t aSelSubIdx,
                                 TSenMDL *aSensor) {
    if (TKVDesktopElem *e = Elem(aTab, aIndex)) {
        e->Group = aSelGroup;
        e->GroupIdx = aSelIdx;
        e->GroupSubIdx = aSelSubIdx;
        e->Sensor = aSensor;
    }
}

void TKVDesktopMDL::AssignPanel(int32_t aTab, int32_t aIndex, QObject *aPanel) {
    if (TKVDesktopElem *e = Elem(aTab, aIndex))
        e->Panel = aPanel;
}

void TKVDesktopMDL::AssignPos(int32_t aTab, int32_t aIndex, int32_t aLeft, int32_t aTop) {
    if (TKVDesktopElem *e = Elem(aTab, aIndex)) {
        e->Left = aLeft;
        e->Top = aTop;
    }
}

void TKVDesktopMDL::AssignColors(int32_t aTab, int32_t aIndex, uint32_t aCol1, uint32_t aCol2, uint32_t aCol3,
                                 uint32_t aCol4, uint32_t aCol5, uint32_t aCol6) {
    if (TKVDesktopElem *e = Elem(aTab, aIndex)) {
        e->ColorBG = aCol1;
        e->Color = aCol2;
        e->ColorValBG = aCol3;
        e->ColorVal = aCol4;
        e->ColorHeaderBG = aCol5;
        e->ColorHeader = aCol6;
    }
}

void TKVDesktopMDL::AssignViewOptions(int32_t aTab, int32_t aIndex, int32_t aUnitID, int32_t aLen, int32_t aPrec,
                                      int32_t aMode, const QString &AHeader) {
    if (TKVDesktopElem *e = Elem(aTab, aIndex)) {
        e->UnitID = aUnitID;
        e->Len = aLen;
        e->Prec = aPrec;
        e->ModeID = aMode;
        e->Header = AHeader;
    }
}

bool TKVDesktopMDL::IsDesktopChanged() const {
    for (const auto &t : Tabs)
        if (t.IsChanged)
            return true;
    return false;
}
