#include "programs/hub/DataTree.h"

#include "base/KVLocalization.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"

#include <functional>
#include <set>

namespace ManagerNG {

namespace {

const QString kFolderClosed = QStringLiteral("VERZEICHNISSECLOSE_16x16");
const QString kFolderOpen = QStringLiteral("VERZEICHNISSE_16x16");
const QString kPointClosed = QStringLiteral("MESSSTELLECLOSE_16x16");
const QString kPointOpen = QStringLiteral("MESSSTELLE_16x16");
const QString kRecording = QStringLiteral("MESSUNG_16x16");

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

// The distinct non-empty texts of the items that pass, sorted.
std::set<QString> distinct(const TRecordingList &aAll, const std::function<bool(const TRecordingItem &)> &aPass,
                           const std::function<QString(const TRecordingItem &)> &aText) {
    std::set<QString> out;
    for (const auto &it : aAll)
        if (aPass(*it)) {
            const QString t = aText(*it);
            if (!t.isEmpty()) out.insert(t);
        }
    return out;
}

QChar letterOf(const TRecordingItem &aItem) {
    return aItem.FileName.size() > 1 ? aItem.FileName[1].toUpper() : QChar();
}

} // namespace

TDataTree BuildDataTree(const TRecordingList &aAll) {
    TDataTree roots;
    const auto any = [](const TRecordingItem &) { return true; };
    const auto devText = [](const TRecordingItem &i) { return DeviceTextOfFileName(i.FileName); };
    const auto recName = [](const TRecordingItem &i) { return i.RecName; };
    const auto pointName = [](const TRecordingItem &i) { return i.PointName; };

    TDataNode *logger = addNode(roots, nullptr, LangText(QStringLiteral("Datenlogger"), QStringLiteral("Data logger")),
                                nkRootLogger, 0, kFolderClosed, kFolderOpen);
    for (const TFamily &fam : kFamilies) {
        const QChar letter = QLatin1Char(fam.Letter);
        const auto inFamily = [&](const TRecordingItem &i) { return letterOf(i) == letter; };
        const auto devices = distinct(aAll, inFamily, devText);
        if (devices.empty()) continue;
        const QString pic = QString::fromLatin1(fam.Picture);
        TDataNode *famNode = addChild(logger, LangText(QString::fromUtf8(fam.German), QString::fromUtf8(fam.English)),
                                      fam.Kind, fam.LevelCode, pic, pic);
        for (const QString &dev : devices) {
            TDataNode *devNode = addChild(famNode, dev, fam.Kind + 1, 3, pic, pic);
            for (const QString &rec :
                 distinct(aAll, [&](const TRecordingItem &i) { return devText(i) == dev; }, recName))
                addChild(devNode, rec, nkDevRecording, 20, kRecording, kRecording);
        }
    }

    TDataNode *fields = addNode(roots, nullptr, LangText(QStringLiteral("Messfelder"), QStringLiteral("Measurement fields")),
                                nkRootFields, 0, kFolderClosed, kFolderOpen);
    for (const QString &field : distinct(aAll, any, [](const TRecordingItem &i) { return i.FieldName; })) {
        TDataNode *fieldNode = addChild(fields, field, nkField, 18, QStringLiteral("MESSFELD_16x16"),
                                        QStringLiteral("MESSFELD_16x16"));
        for (const QString &point :
             distinct(aAll, [&](const TRecordingItem &i) { return i.FieldName == field; }, pointName)) {
            TDataNode *pointNode = addChild(fieldNode, point, nkPoint, 19, kPointClosed, kPointOpen);
            for (const QString &rec : distinct(
                     aAll, [&](const TRecordingItem &i) { return i.FieldName == field && i.PointName == point; },
                     recName))
                addChild(pointNode, rec, nkRecording, 20, kRecording, kRecording);
        }
    }

    TDataNode *recs = addNode(roots, nullptr, LangText(QStringLiteral("Aufzeichnungen"), QStringLiteral("Recordings")),
                              nkRootRecordings, 0, kFolderClosed, kFolderOpen);
    for (const QString &rec : distinct(aAll, any, recName)) {
        TDataNode *recNode = addChild(recs, rec, nkRecording, 20, kRecording, kRecording);
        for (const QString &point :
             distinct(aAll, [&](const TRecordingItem &i) { return i.RecName == rec; }, pointName))
            addChild(recNode, point, nkPointOfRec, 19, kPointClosed, kPointOpen);
    }
    return roots;
}

namespace {

bool passes(const TDataNode &n, const TRecordingItem &i) {
    const TDataNode *p = n.Parent;
    switch (n.Kind) {
    case nkRootLogger:
    case nkRootFields:
    case nkRootRecordings: return true;
    case nkField: return i.FieldName == n.Text;
    case nkPoint: return i.PointName == n.Text && (!p || i.FieldName == p->Text);
    case nkPointOfRec: return i.PointName == n.Text && (!p || i.RecName == p->Text);
    case nkRecording:
        if (p && p->Parent)
            return i.RecName == n.Text && i.PointName == p->Text && i.FieldName == p->Parent->Text;
        return i.RecName == n.Text;
    case nkDevRecording: return i.RecName == n.Text && (!p || DeviceTextOfFileName(i.FileName) == p->Text);
    case 32: case 36: case 40: case 44: case 48: case 52:
        return DeviceTextOfFileName(i.FileName).left(3) == n.Text.left(3);
    case 33: case 37: case 41: case 45: case 49: case 53:
        return DeviceTextOfFileName(i.FileName) == n.Text;
    default: return false;
    }
}

} // namespace

void FilterRecordings(const TDataNode *aNode, const TRecordingList &aAll, TRecordingView &aView) {
    aView.clear();
    if (!aNode) return;
    for (const auto &it : aAll)
        if (passes(*aNode, *it)) aView.push_back(it.get());
}

} // namespace ManagerNG
