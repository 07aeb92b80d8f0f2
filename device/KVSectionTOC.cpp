/*
 * Collects the datum settings from a recording's log and answers which one applies at a given
 * time. ReadFromFile scans the log in blocks, converts matching items to base units and appends
 * them in file order. The searches walk that list from the back, so FindSection depends on the log
 * being in time order. The list owns its items, and the pointers it hands out end with the next
 * clear or reread.
 */
#include "device/KVSectionTOC.h"

#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "device/KVFiles.h"
#include "platform/KVFormat.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kUnitPa = 16;
constexpr uint8_t kUnitCM = 34;
constexpr uint8_t kUnitMetre = 36;
// Items read per block.
constexpr int32_t kItemsPerBlock = 4096;

} // namespace

void TKVTOCSectionList::AddSection(const TTOCSectionItem &aSection) {
    fList.push_back(std::make_unique<TTOCSectionItem>(aSection));
}

void TKVTOCSectionList::ReadFromFile(int32_t ARecSizeWithT) {
    fList.clear();
    if (!FileLOG)
        return;
    // Init has to come first, since the size and record count queried below refer to the record
    // size set here.
    FileLOG->Init(ARecSizeWithT);
    if (FileLOG->Size() == 0 || FileLOG->IsEx() || ARecSizeWithT != TKVFileLOGItem::kSize)
        return;
    const int32_t n = FileLOG->NumOfRec();
    std::vector<uint8_t> block;
    for (int32_t first = 0; first < n; first += kItemsPerBlock) {
        const int32_t count = std::min(kItemsPerBlock, n - first);
        block.assign(size_t(count) * TKVFileLOGItem::kSize, 0);
        // The result is used as a byte count, so an incomplete item at the end is dropped by the
        // division.
        const int32_t got =
            FileLOG->GetValueBuffer(first * TKVFileLOGItem::kSize, count * TKVFileLOGItem::kSize, block.data());
        const int32_t items = got / TKVFileLOGItem::kSize;
        for (int32_t i = 0; i < items; ++i) {
            TKVFileLOGItem it;
            std::copy_n(block.data() + size_t(i) * TKVFileLOGItem::kSize, TKVFileLOGItem::kSize, it.raw.begin());
            if (it.What() != kLogWhatEvent || it.Action() != kLogActionDatum)
                continue;
            TTOCSectionItem s;
            s.Time = it.Time();
            // In a datum item the action time field holds no time but the pressure over the sensor
            // in Pa.
            s.ParamPUS = ValToBaseUnit(kUnitPa, it.ActionTime());
            // The cast makes a stored 0xFFFFFFFF come out as -1, and negative datums are entered
            // as 0.
            const int32_t datumCm = int32_t(it.ActionParam());
            s.ParamTOC = datumCm < 0 ? 0.0 : ValToBaseUnit(kUnitCM, datumCm);
            AddSection(s);
        }
        if (items < count)
            break;
    }
}

// With sections at 100, 200 and 200, time 250 finds the last one added, 150 the first, and 50
// none.
PTOCSectionItem TKVTOCSectionList::FindSection(uint32_t aTime) const {
    for (auto it = fList.rbegin(); it != fList.rend(); ++it)
        if ((*it)->Time <= aTime)
            return it->get();
    return nullptr;
}

// The strict comparison from the back lets the latest of equal maxima win. If no datum is above 0,
// the first section is returned.
PTOCSectionItem TKVTOCSectionList::FindMax() const {
    if (fList.empty())
        return nullptr;
    double best = 0;
    PTOCSectionItem result = fList.front().get();
    for (auto it = fList.rbegin(); it != fList.rend(); ++it)
        if ((*it)->ParamTOC > best) {
            best = (*it)->ParamTOC;
            result = it->get();
        }
    return result;
}

PTOCSectionItem TKVTOCSectionList::FindMin() const {
    if (fList.empty())
        return nullptr;
    double best = 2147483647.0;
    PTOCSectionItem result = fList.front().get();
    for (auto it = fList.rbegin(); it != fList.rend(); ++it)
        if ((*it)->ParamTOC < best) {
            best = (*it)->ParamTOC;
            result = it->get();
        }
    return result;
}

// Both numbers go into one arg call, which fills the two places in a single pass. A stored 25000
// is 2.5 m.
void TKVTOCSectionList::ListToStrings(QStringList &aStrings) const {
    aStrings.clear();
    const QString tpl = LangText(QStringLiteral(" RWSp=%1m PüS=%2m"), QStringLiteral(" RWL=%1m LoS=%2m"));
    for (const auto &s : fList)
        aStrings << DevTimeToText(s->Time) +
                        tpl.arg(kvplatform::FormatFloat2(ValFromBaseUnit(kUnitMetre, s->ParamTOC), 2),
                                kvplatform::FormatFloat2(ValFromBaseUnit(kUnitMetre, s->ParamPUS), 2));
}

PTOCSectionItem TKVTOCSectionList::Item(int aIndex) const {
    return aIndex >= 0 && aIndex < Count() ? fList[size_t(aIndex)].get() : nullptr;
}
