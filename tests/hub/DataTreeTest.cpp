// The data tree built from the recordings and the grid filter of its nodes.

#include "programs/hub/DataTree.h"

#include "base/KVDecl_MDLV2.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using namespace ManagerNG;

namespace {

// Small in-memory recording lists are turned into a tree by BuildDataTree, and FilterRecordings
// then picks the recordings belonging to one node. Two tests compare tree and filter with answers
// written by hand; the third generates a large list and checks the two against each other, since a
// node's children must match what its filter lets through. Items are owned by the list and views
// hold bare pointers into it, so the list has to outlive its views.
std::unique_ptr<TRecordingItem> rec(const char *aFile, const char *aField, const char *aPoint, const char *aRec) {
    auto it = std::make_unique<TRecordingItem>();
    it->FileName = QString::fromLatin1(aFile);
    it->FieldName = QString::fromLatin1(aField);
    it->PointName = QString::fromLatin1(aPoint);
    it->RecName = QString::fromLatin1(aRec);
    return it;
}

// AL000101 and AL000102 are two recordings of one device, P1 occurs in two fields, and the last
// item has neither point nor recording name, so it can only appear under its field and its device
// family.
TRecordingList sample() {
    TRecordingList l;
    l.push_back(rec("AL000101.DEV", "NORD", "P1", "APRIL"));
    l.push_back(rec("AL000102.DEV", "NORD", "P2", "APRIL"));
    l.push_back(rec("AL000201.DEV", "SUED", "P1", "MAI"));
    l.push_back(rec("AM001001.DEV", "SUED", "P3", "MAI"));
    l.push_back(rec("AB001001.DEV", "SUED", "", ""));
    return l;
}

// Returns the first direct child with exactly this text, or nullptr. Callers here dereference
// nested results at once, so the names they pass must exist in the tree.
const TDataNode *child(const TDataNode &aNode, const QString &aText) {
    for (const auto &c : aNode.Children)
        if (c->Text == aText)
            return c.get();
    return nullptr;
}

QStringList texts(const TDataNode &aNode) {
    QStringList t;
    for (const auto &c : aNode.Children)
        t << c->Text;
    return t;
}

QStringList files(const TRecordingView &aView) {
    QStringList t;
    for (auto *i : aView)
        t << i->FileName;
    return t;
}

} // namespace

TEST(DataTree, ThreeRootsWithFamiliesFieldsPointsAndRecordings) {
    const TRecordingList all = sample();
    const TDataTree tree = BuildDataTree(all);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0]->Data(), 17 * 256);
    EXPECT_EQ(tree[1]->Data(), 20 * 256);
    EXPECT_EQ(tree[2]->Data(), 28 * 256);
    // Families in the order L, P, I, B, U, M; only those present.
    ASSERT_EQ(tree[0]->Children.size(), 3u);
    // Data() is Kind * 256 plus a small number, so the first family, Kind 32, gives 32 * 256 + 12
    // = 8204; the roots above have 0 in the low part.
    EXPECT_EQ(tree[0]->Children[0]->Data(), 32 * 256 + 12);
    EXPECT_EQ(tree[0]->Children[1]->Data(), 40 * 256 + 15);
    EXPECT_EQ(tree[0]->Children[2]->Data(), 52 * 256 + 17);
    EXPECT_EQ(texts(*tree[0]->Children[0]), (QStringList{"KVL #1", "KVL #2"}));
    EXPECT_EQ(texts(*tree[0]->Children[0]->Children[0]), QStringList{"APRIL"});
    EXPECT_EQ(tree[0]->Children[0]->Children[0]->Children[0]->Kind, nkDevRecording);
    // Fields sorted; empty names give no node.
    EXPECT_EQ(texts(*tree[1]), (QStringList{"NORD", "SUED"}));
    EXPECT_EQ(texts(*child(*tree[1], "SUED")), (QStringList{"P1", "P3"}));
    EXPECT_EQ(texts(*tree[2]), (QStringList{"APRIL", "MAI"}));
    EXPECT_EQ(texts(*child(*tree[2], "APRIL")), (QStringList{"P1", "P2"}));
    EXPECT_EQ(child(*tree[2], "APRIL")->Children[0]->Kind, nkPointOfRec);
}

TEST(DataTree, FilterOfEachNodeKind) {
    TRecordingList all = sample();
    all.push_back(rec("AP000501.DEV", "WEST", "P1", "APRIL")); // same name, other field
    const TDataTree tree = BuildDataTree(all);
    const TDataNode &logger = *tree[0], &fields = *tree[1], &recs = *tree[2];
    const TDataNode &kvl = *logger.Children[0];
    struct Case {
        const char *What;
        const TDataNode *Node;
        QStringList Want;
    } cases[] = {
        {"root",
         &fields,
         {"AL000101.DEV", "AL000102.DEV", "AL000201.DEV", "AM001001.DEV", "AB001001.DEV", "AP000501.DEV"}},
        {"family", &kvl, {"AL000101.DEV", "AL000102.DEV", "AL000201.DEV"}},
        {"device", child(kvl, "KVL #1"), {"AL000101.DEV", "AL000102.DEV"}},
        {"recording of device", child(*child(kvl, "KVL #2"), "MAI"), {"AL000201.DEV"}},
        {"field", child(fields, "SUED"), {"AL000201.DEV", "AM001001.DEV", "AB001001.DEV"}},
        {"point of field", child(*child(fields, "NORD"), "P1"), {"AL000101.DEV"}},
        {"recording of point", child(*child(*child(fields, "WEST"), "P1"), "APRIL"), {"AP000501.DEV"}},
        {"recording root level", child(recs, "APRIL"), {"AL000101.DEV", "AL000102.DEV", "AP000501.DEV"}},
        {"point of recording", child(*child(recs, "APRIL"), "P1"), {"AL000101.DEV", "AP000501.DEV"}},
        {"none", nullptr, {}},
    };
    for (const Case &c : cases) {
        // The view starts with a recording already in it, so the case with a null node passes only
        // if the filter discards old contents.
        TRecordingView view{all[0].get()};
        FilterRecordings(c.Node, all, view);
        EXPECT_EQ(files(view), c.Want) << c.What;
    }
    // A kind the filter does not know selects nothing.
    TDataNode odd;
    odd.Kind = 99;
    TRecordingView view;
    FilterRecordings(&odd, all, view);
    EXPECT_TRUE(view.empty());
}

// A project of many recordings with names shared across fields, points,
// devices and families, some of them empty: every node holds each text of
// its next level once, sorted, exactly those of the recordings its own
// filter lets through.
TEST(DataTree, ALargeProjectGivesEveryNodeTheDistinctTextsOfItsRecordings) {
    TRecordingList all;
    const char letters[] = {'L', 'P', 'I', 'B', 'U', 'M', 'X'};
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        // The unsigned product wraps modulo 2^32, and the fixed seed makes each run use the same
        // data. The low 8 bits are dropped because they repeat with short periods. The first call
        // gives seed 3429651764, shifted 13397077, and modulo 7 that is 1, the letter P.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto pick = [&](const char *prefix, uint32_t n) {
        // One of the n + 1 outcomes stands for an empty name: pick("F", 12) yields F0 to F11 or
        // nothing.
        const uint32_t k = next(n + 1);
        return k == n ? QString() : QString::fromLatin1(prefix) + QString::number(k);
    };
    for (int i = 0; i < 3000; ++i) {
        const char letter = letters[next(std::size(letters))];
        // The serial is hexadecimal and the recording number decimal. Family M uses 3 + 3 digits
        // and the others 4 + 2, so the name stays at eight characters: serial 40 with recording 7
        // gives AL002807 or AM028007.
        const QString serial =
            QStringLiteral("%1").arg(next(40) + 1, letter == 'M' ? 3 : 4, 16, QLatin1Char('0')).toUpper();
        auto it = std::make_unique<TRecordingItem>();
        it->FileName = QStringLiteral("A%1%2%3.DEV")
                           .arg(QLatin1Char(letter))
                           .arg(serial)
                           .arg(next(90) + 1, letter == 'M' ? 3 : 2, 10, QLatin1Char('0'));
        it->FieldName = pick("F", 12);
        it->PointName = pick("P", 30);
        it->RecName = pick("R", 25);
        all.push_back(std::move(it));
    }
    const TDataTree tree = BuildDataTree(all);
    ASSERT_EQ(tree.size(), 3u);
    // The text of the level below a node, for a recording it lets through.
    auto below = [](const TDataNode &n, const TRecordingItem &i) -> QString {
        switch (n.Kind) {
        case nkRootFields: return i.FieldName;
        case nkField: return i.PointName;
        case nkPoint: return i.RecName;
        case nkRootRecordings: return i.RecName;
        // This kind occurs at two depths. Directly below the recordings root the grandparent is
        // null and points follow; below a point of a field it is a leaf, so no text is expected.
        case nkRecording: return n.Parent && n.Parent->Parent ? QString() : i.PointName;
        case 32:
        case 36:
        case 40:
        case 44:
        case 48:
        case 52: return DeviceTextOfFileName(i.FileName);
        case 33:
        case 37:
        case 41:
        case 45:
        case 49:
        case 53: return i.RecName;
        default: return QString();
        }
    };
    int nodes = 0;
    // A std::function lets the lambda call itself for the children.
    std::function<void(const TDataNode &)> check = [&](const TDataNode &n) {
        ++nodes;
        // The logger root's children are families, which below() does not derive, so they are
        // checked separately after the walk; its descendants are still visited.
        if (n.Kind != nkRootLogger) {
            TRecordingView view;
            FilterRecordings(&n, all, view);
            QStringList want;
            for (const TRecordingItem *i : view)
                if (const QString t = below(n, *i); !t.isEmpty() && !want.contains(t))
                    want << t;
            // QString's order is textual, so F10 comes before F2. As texts() keeps the child
            // order, the comparison covers sorting, duplicates and gaps together.
            std::sort(want.begin(), want.end());
            EXPECT_EQ(texts(n), want) << n.Text.toStdString() << " kind " << n.Kind;
        }
        for (const auto &c : n.Children) {
            EXPECT_EQ(c->Parent, &n);
            check(*c);
        }
    };
    for (const auto &root : tree)
        check(*root);
    // Families present (no X), in the tree's order L, P, I, B, U, M.
    ASSERT_EQ(tree[0]->Children.size(), 6u);
    const int kinds[] = {32, 36, 44, 40, 48, 52};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(tree[0]->Children[size_t(f)]->Kind, kinds[f]);
    EXPECT_GT(nodes, 3000);
}
