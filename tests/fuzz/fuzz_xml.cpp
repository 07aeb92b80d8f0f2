// XML reader: any bytes either load or are refused with the reader's error.
// Both tokenizers (the buffered one and the one that takes the whole file)
// give the same tree for what both accept, and what was loaded saves into a
// document that loads back to the same tree and saves to the same bytes.
// XML writer: a tree whose texts and attribute values are the input's bytes
// saves into a document that the buffered reader loads back to that tree.

#include "tests/fuzz/FuzzCommon.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVXMLParser.h"
#include "platform/KVCodePage.h"

#include <QBuffer>

#include <stdexcept>
#include <utility>
#include <vector>

using limnoro::fuzz::Check;

namespace {

// Compares two trees without recursion (inputs may nest deeply). With
// aBlankIsNoText a text of white space only in a counts as no text: the
// document has no way to tell them apart, so the writer writes none.
bool SameTree(const TXMLItem *a, const TXMLItem *b, bool aBlankIsNoText = false) {
    const auto text = [aBlankIsNoText](const TXMLItem *item) {
        return aBlankIsNoText && item->Text().trimmed().isEmpty() ? QString() : item->Text();
    };
    std::vector<std::pair<const TXMLItem *, const TXMLItem *>> todo{{a, b}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x->Name() != y->Name() || text(x) != y->Text() || x->Params() != y->Params() ||
            x->CountChildItems() != y->CountChildItems())
            return false;
        for (int i = 0; i < x->CountChildItems(); ++i)
            todo.emplace_back(x->SubItems(i), y->SubItems(i));
    }
    return true;
}

bool Load(TKVXMLParser &p, const QByteArray &bytes, bool large) {
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    try {
        p.LoadInto(p.Root(), &in, large);
        return true;
    } catch (const EKVXMLParserError &) {
        return false;
    }
}

QByteArray Save(TKVXMLParser &p) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    p.SaveToStream(&buf);
    return out;
}

// A tree made of the input: the bytes up to each 0xFF are one value, taken
// in turn as an item's text and as an attribute value, items nested by the
// value's first byte.
void BuildFrom(TKVXMLParser &p, const QByteArray &input) {
    TXMLItem *root = p.Root();
    root->SetName(QStringLiteral("R"));
    TXMLItem *parent = root;
    const QList<QByteArray> values = input.split('\xff');
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString value = kvplatform::AnsiToString(values[i]);
        TXMLItem *item = parent->New();
        item->SetName(QStringLiteral("I%1").arg(i));
        if (i % 2 == 0)
            item->SetText(value);
        else
            item->SetParams({QStringLiteral("v=") + value});
        if (!values[i].isEmpty() && (values[i][0] & 1))
            parent = item;
    }
}

void WriterRoundTrip(const QByteArray &input) {
    TKVXMLParser built;
    BuildFrom(built, input);
    const QByteArray saved = Save(built);
    TKVXMLParser back;
    const bool loads = Load(back, saved, false);
    const bool same = loads && SameTree(built.Root(), back.Root(), true);
    if (!same)
        std::fprintf(stderr, "built and saved as:\n%s\n", saved.constData());
    Check(loads, "what the writer writes, the buffered reader loads");
    Check(same, "a built tree saves and loads back to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    const QByteArray input = limnoro::fuzz::Bytes(data, size);
    WriterRoundTrip(input);
    TKVXMLParser buffered, whole;
    const bool okBuffered = Load(buffered, input, false);
    const bool okWhole = Load(whole, input, true);
    if (okBuffered && okWhole)
        Check(SameTree(buffered.Root(), whole.Root()), "both tokenizers give one tree");
    if (!okBuffered && !okWhole)
        return 0;
    TKVXMLParser &loaded = okBuffered ? buffered : whole;

    const QByteArray saved = Save(loaded);
    TKVXMLParser again;
    const bool loadsAgain = Load(again, saved, false);
    if (!loadsAgain || !SameTree(loaded.Root(), again.Root()))
        std::fprintf(stderr, "saved as:\n%s\n", saved.constData());
    Check(loadsAgain, "a saved document loads");
    Check(SameTree(loaded.Root(), again.Root()), "load, save, load gives the same tree");
    Check(Save(again) == saved, "a saved document saves again byte for byte");
    return 0;
}
