/*
 * Sorts recordings into a tree with three roots, by logger device, by measurement field and by
 * recording name, and filters the recordings that belong to one of its nodes. BuildDataTree takes
 * the texts of each recording once, sorts pointers to them anew for each root and adds a node
 * wherever a text differs from the one before. FilterRecordings later tests each recording against
 * a node's Kind, Text and Parent, so the kinds and the nesting chosen while building must match
 * the cases in passes.
 */
#include "programs/hub/DataTree.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace ManagerNG {

namespace {

const QString kFolderClosed = QStringLiteral("VERZEICHNISSECLOSE_16x16");
const QString kFolderOpen = QStringLiteral("VERZEICHNISSE_16x16");
const QString kPointClosed = QStringLiteral("MESSSTELLECLOSE_16x16");
const QString kPointOpen = QStringLiteral("MESSSTELLE_16x16");
const QString kRecording = QStringLiteral("MESSUNG_16x16");

// Kind is the number of the family's own node, and its device nodes get Kind + 1, for example 32
// and 33. passes lists these numbers one by one, so a new family needs its two cases there.
struct TFamily {
    int LevelCode;
    char Letter;
    int Kind;
    const char *German, *English, *Picture;
};
// Families under the logger root, in the tree's order.
constexpr TFamily kFamilies[] = {
    {12, 'L', 32, "KVL Sonden", "KVL probes", "PROBE_KVL_16x16"},
    {13, 'P', 36, "KVP Sonden", "KVP probes", "PROBE_KVP_16x16"},
    {14, 'I', 44, "KVI Sonden", "KVI probes", "PROBE_KVI_16x16"},
    {15, 'B', 40, "PELLAM Sonden", "PELLAM probes", "PROBE_PEL_16x16"},
    {16, 'U', 48, "PLEXA Geräte", "PLEXA devices", "DATALOGGER-PLX_16x16"},
    {17, 'M', 52, "MDL Geräte", "MDL devices", "DATALOGGER_16x16"},
};

// Appends a node and returns a plain pointer to it. The pointer, like Parent, stays valid while
// the vector grows, because only the unique_ptr moves and not the node.
TDataNode *addNode(std::vector<std::unique_ptr<TDataNode>> &aTo, TDataNode *aParent, const QString &aText, int aKind,
                   int aLevel, const QString &aClosed, const QString &aOpen) {
    auto n = std::make_unique<TDataNode>();
    n->Text = aText;
    n->Kind = aKind;
    n->LevelCode = aLevel;
    n->PictureCollapsed = aClosed;
    n->PictureExpanded = aOpen;
    n->Parent = aParent;
    aTo.push_back(std::move(n));
    return aTo.back().get();
}

TDataNode *addChild(TDataNode *aParent, const QString &aText, int aKind, int aLevel, const QString &aClosed,
                    const QString &aOpen) {
    return addNode(aParent->Children, aParent, aText, aKind, aLevel, aClosed, aOpen);
}

// The family letter is the second character of the file name, in either case: "xl01" gives L. A
// shorter name gives a null character, which matches no family.
QChar letterOf(const TRecordingItem &aItem) {
    return aItem.FileName.size() > 1 ? aItem.FileName[1].toUpper() : QChar();
}

// What the tree is built from, per recording: the texts of its nodes,
// each taken once.
struct TTreeKey {
    int Family; // index in kFamilies, -1 for none
    // Held by value because it is computed from the file name. The texts below point into the
    // recording itself, which must stay unchanged during the build.
    QString Device;
    const QString *Field, *Point, *Rec;
};

// Walks keys sorted by (aFirst, aSecond[, aThird]) and adds one node per
// distinct non-empty text at each level.
template <class First, class Second, class Add1, class Add2>
void addTwoLevels(std::vector<const TTreeKey *> &aKeys, First aFirst, Second aSecond, Add1 aAdd1, Add2 aAdd2) {
    std::sort(aKeys.begin(), aKeys.end(), [&](const TTreeKey *a, const TTreeKey *b) {
        const QString &a1 = aFirst(*a), &b1 = aFirst(*b);
        if (a1 != b1)
            return a1 < b1;
        return aSecond(*a) < aSecond(*b);
    });
    TDataNode *node1 = nullptr;
    const QString *last1 = nullptr, *last2 = nullptr;
    for (const TTreeKey *k : aKeys) {
        const QString &t1 = aFirst(*k), &t2 = aSecond(*k);
        if (t1.isEmpty())
            continue;
        if (!last1 || *last1 != t1) {
            node1 = aAdd1(t1);
            last1 = &t1;
            // A new first text starts its own children, so the same second text may appear again
            // below it.
            last2 = nullptr;
        }
        // The first-level node exists by now, even if the second text is empty. The keys (R1, ""),
        // (R1, P1), (R1, P1), (R2, P1) give R1 and R2 with one P1 each.
        if (t2.isEmpty() || (last2 && *last2 == t2))
            continue;
        aAdd2(node1, t2);
        last2 = &t2;
    }
}

} // namespace

TDataTree BuildDataTree(const TRecordingList &aAll) {
    TDataTree roots;
    // Each recording's texts once; the three roots are then each built from
    // one sort of them.
    std::vector<TTreeKey> keys;
    keys.reserve(aAll.size());
    for (const auto &it : aAll) {
        const QChar letter = letterOf(*it);
        int family = -1;
        for (int f = 0; f < int(std::size(kFamilies)); ++f)
            if (letter == QLatin1Char(kFamilies[f].Letter))
                family = f;
        keys.push_back({family, DeviceTextOfFileName(it->FileName), &it->FieldName, &it->PointName, &it->RecName});
    }
    std::vector<const TTreeKey *> order;
    order.reserve(keys.size());
    for (const TTreeKey &k : keys)
        order.push_back(&k);

    TDataNode *logger = addNode(roots, nullptr, LangText(QStringLiteral("Datenlogger"), QStringLiteral("Data logger")),
                                nkRootLogger, 0, kFolderClosed, kFolderOpen);
    std::sort(order.begin(), order.end(), [](const TTreeKey *a, const TTreeKey *b) {
        if (a->Family != b->Family)
            return a->Family < b->Family;
        if (a->Device != b->Device)
            return a->Device < b->Device;
        return *a->Rec < *b->Rec;
    });
    // Each pass handles the run of one family and moves i to its end. Recordings without a family
    // have -1, sort to the front and are skipped in one step.
    for (size_t i = 0; i < order.size();) {
        const int f = order[i]->Family;
        size_t end = i;
        while (end < order.size() && order[end]->Family == f)
            ++end;
        if (f < 0) {
            i = end;
            continue;
        }
        const TFamily &fam = kFamilies[f];
        const QString pic = QString::fromLatin1(fam.Picture);
        TDataNode *famNode = nullptr;
        TDataNode *devNode = nullptr;
        const QString *lastDev = nullptr, *lastRec = nullptr;
        for (; i < end; ++i) {
            const TTreeKey &k = *order[i];
            if (k.Device.isEmpty())
                continue;
            // Created at the first device found, so a family without device texts leaves no empty
            // node.
            if (!famNode)
                famNode = addChild(logger, LangText(QString::fromUtf8(fam.German), QString::fromUtf8(fam.English)),
                                   fam.Kind, fam.LevelCode, pic, pic);
            if (!lastDev || *lastDev != k.Device) {
                devNode = addChild(famNode, k.Device, fam.Kind + 1, 3, pic, pic);
                lastDev = &k.Device;
                lastRec = nullptr;
            }
            if (k.Rec->isEmpty() || (lastRec && *lastRec == *k.Rec))
                continue;
            // A kind of its own, so that the filter compares the parent with the device and not
            // with a point.
            addChild(devNode, *k.Rec, nkDevRecording, 20, kRecording, kRecording);
            lastRec = k.Rec;
        }
    }

    TDataNode *fields =
        addNode(roots, nullptr, LangText(QStringLiteral("Messfelder"), QStringLiteral("Measurement fields")),
                nkRootFields, 0, kFolderClosed, kFolderOpen);
    std::sort(order.begin(), order.end(), [](const TTreeKey *a, const TTreeKey *b) {
        if (*a->Field != *b->Field)
            return *a->Field < *b->Field;
        if (*a->Point != *b->Point)
            return *a->Point < *b->Point;
        return *a->Rec < *b->Rec;
    });
    {
        TDataNode *fieldNode = nullptr, *pointNode = nullptr;
        const QString *lastField = nullptr, *lastPoint = nullptr, *lastRec = nullptr;
        for (const TTreeKey *k : order) {
            if (k->Field->isEmpty())
                continue;
            if (!lastField || *lastField != *k->Field) {
                fieldNode = addChild(fields, *k->Field, nkField, 18, QStringLiteral("MESSFELD_16x16"),
                                     QStringLiteral("MESSFELD_16x16"));
                lastField = k->Field;
                lastPoint = lastRec = nullptr;
            }
            if (k->Point->isEmpty())
                continue;
            if (!lastPoint || *lastPoint != *k->Point) {
                pointNode = addChild(fieldNode, *k->Point, nkPoint, 19, kPointClosed, kPointOpen);
                lastPoint = k->Point;
                lastRec = nullptr;
            }
            if (k->Rec->isEmpty() || (lastRec && *lastRec == *k->Rec))
                continue;
            addChild(pointNode, *k->Rec, nkRecording, 20, kRecording, kRecording);
            lastRec = k->Rec;
        }
    }

    TDataNode *recs = addNode(roots, nullptr, LangText(QStringLiteral("Aufzeichnungen"), QStringLiteral("Recordings")),
                              nkRootRecordings, 0, kFolderClosed, kFolderOpen);
    // Recordings are the upper level here, with their points below. They share nkRecording with
    // the leaves of the field tree, and passes tells the two apart by depth.
    addTwoLevels(
        order, [](const TTreeKey &k) -> const QString & { return *k.Rec; },
        [](const TTreeKey &k) -> const QString & { return *k.Point; },
        [&](const QString &rec) { return addChild(recs, rec, nkRecording, 20, kRecording, kRecording); },
        [&](TDataNode *recNode, const QString &point) {
            addChild(recNode, point, nkPointOfRec, 19, kPointClosed, kPointOpen);
        });
    return roots;
}

namespace {

// Compares the node's text and, where the same text can occur in several branches, the texts of
// its parents as well.
bool passes(const TDataNode &n, const TRecordingItem &i) {
    const TDataNode *p = n.Parent;
    switch (n.Kind) {
    case nkRootLogger:
    case nkRootFields:
    case nkRootRecordings: return true;
    case nkField: return i.FieldName == n.Text;
    case nkPoint: return i.PointName == n.Text && (!p || i.FieldName == p->Text);
    case nkPointOfRec: return i.PointName == n.Text && (!p || i.RecName == p->Text);
    // Below a point, the parent has a parent of its own, the field, and all three texts must
    // agree. Directly below the root there is no grandparent, so the name alone counts.
    case nkRecording:
        if (p && p->Parent)
            return i.RecName == n.Text && i.PointName == p->Text && i.FieldName == p->Parent->Text;
        return i.RecName == n.Text;
    case nkDevRecording: return i.RecName == n.Text && (!p || DeviceTextOfFileName(i.FileName) == p->Text);
    // For a family only the first three characters count, so the node "KVL probes" takes device
    // texts that begin with "KVL".
    case 32:
    case 36:
    case 40:
    case 44:
    case 48:
    case 52: return DeviceTextOfFileName(i.FileName).left(3) == n.Text.left(3);
    case 33:
    case 37:
    case 41:
    case 45:
    case 49:
    case 53: return DeviceTextOfFileName(i.FileName) == n.Text;
    default: return false;
    }
}

} // namespace

// Refills aView in the order of aAll; a null node leaves it empty. The view holds pointers to the
// items of aAll, so it must not be used after those are gone.
void FilterRecordings(const TDataNode *aNode, const TRecordingList &aAll, TRecordingView &aView) {
    aView.clear();
    if (!aNode)
        return;
    for (const auto &it : aAll)
        if (passes(*aNode, *it))
            aView.push_back(it.get());
}

} // namespace ManagerNG
