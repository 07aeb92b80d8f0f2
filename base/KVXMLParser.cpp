/*
 * Reads XML from 8-bit streams into a tree of TXMLItem and writes such a tree back so that it
 * reads in again as the same items. LoadInto drives a tokenizer and builds the tree under a target
 * item; WriteTree does the reverse with the encoding helpers, whose choices mirror what the reader
 * drops or joins. An item owns its sub items and shares the parser pointer of its tree, through
 * which changes are reported. The public load functions mute that report while the tree is built,
 * and before-handlers can refuse an operation.
 */
#include "base/KVXMLParser.h"

#include "base/KVDecl_MDLV2.h"
#include "platform/KVCodePage.h"
#include "platform/KVDurableFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Compared with exact case and only without attributes: such an empty tag is a line break of the
// text, not an item.
const QString kLineBreakTag = QStringLiteral("br");

bool IsBlank(const QString &s) { return s.trimmed().isEmpty(); }

// True for the characters Windows-1252 can hold.
bool InCodePage(char32_t c) {
    // Built at the first call from all 256 byte values and kept, so that later calls are a mere
    // lookup.
    static const QSet<char32_t> kSet = [] {
        QSet<char32_t> set;
        for (int b = 0; b < 256; ++b)
            set.insert(kvplatform::AnsiCharToUnicode(uchar(b)).unicode());
        return set;
    }();
    return kSet.contains(c);
}

void AppendReference(QString &out, char32_t code) { out += QStringLiteral("&#%1;").arg(uint(code)); }

// Appends s[i] (and its low surrogate) coded; returns the index of the last
// character used.
qsizetype AppendCoded(QString &out, const QString &s, qsizetype i) {
    const QChar c = s[i];
    char32_t code = c.unicode();
    // The pair D83D DE00 becomes the one code 128512 and is written as "&#128512;". The function
    // then returns the low half's index, so that the caller's ++i steps past both halves.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, s[i + 1]);
    if (!InCodePage(code)) {
        // Not an 8-bit character: a character reference keeps it.
        AppendReference(out, code);
        return code > 0xFFFF ? i + 1 : i;
    }
    // A CR or LF arriving here comes from an attribute or stands alone in a text, because
    // EncodeText takes out the CR LF pairs beforehand. The reference keeps it from being read as a
    // mere line end.
    switch (c.unicode()) {
    case '&': out += QLatin1String("&amp;"); break;
    case '<': out += QLatin1String("&lt;"); break;
    case '>': out += QLatin1String("&gt;"); break;
    case '"': out += QLatin1String("&quot;"); break;
    case '\r': out += QLatin1String("&#13;"); break;
    case '\n': out += QLatin1String("&#10;"); break;
    default: out += c;
    }
    return i;
}

bool IsControlOrBlank(QChar c) { return c.unicode() <= 32; }

// A text is written as lines joined by "<br/>" (its CR LF line breaks). The
// reader takes each line as a text token, which loses leading and trailing
// characters of code 32 or below and shrinks runs of blanks; such
// characters are therefore written as character references, so that the
// text reads back as it was.
void AppendTextLine(QString &out, const QString &s, qsizetype from, qsizetype to) {
    // first and last bound the part between the outer blanks. In a line of blanks only, first
    // reaches to, so every character counts as edge and is written as a reference.
    qsizetype first = from, last = to - 1;
    while (first < to && IsControlOrBlank(s[first]))
        ++first;
    while (last >= first && IsControlOrBlank(s[last]))
        --last;
    // Of a run of blanks every second one is coded: "a", three blanks and "b" become "a &#32; b",
    // which has no two raw blanks side by side for the reader to shrink.
    bool rawBlank = false; // the character written last is a blank as it stands
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s[i];
        const bool edge = i < first || i > last;
        if (edge && IsControlOrBlank(c)) {
            AppendReference(out, c.unicode());
            rawBlank = false;
        } else if (c == QLatin1Char(' ') && rawBlank) {
            AppendReference(out, ' ');
            rawBlank = false;
        } else {
            // The index is taken back from AppendCoded, which moves it on over the second half of
            // a surrogate pair.
            i = AppendCoded(out, s, i);
            rawBlank = c == QLatin1Char(' ');
        }
    }
}

// "a", CR LF, "b" becomes "a<br/>b". A break at the very end leaves one more empty line to
// process, so the result ends in "<br/>" and the break is not lost.
QString EncodeText(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    qsizetype from = 0;
    for (;;) {
        const qsizetype br = s.indexOf(QLatin1String("\r\n"), from);
        AppendTextLine(out, s, from, br < 0 ? s.size() : br);
        if (br < 0)
            break;
        out += QLatin1String("<br/>");
        from = br + 2;
    }
    return out;
}

// Outer and repeated blanks stay as they are here, because ParseTag does not split at blanks
// inside quotes.
QString EncodeAttribute(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i)
        i = AppendCoded(out, s, i);
    return out;
}

// A name as the reader accepts it and the writer writes it back: letters,
// digits, "_", ":", "-" and ".", not starting with a digit, "-" or ".".
bool IsXMLName(QStringView name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const char16_t u = c.unicode();
        // From 0xA0 on, letters and digits are both accepted, even as the first character. A
        // surrogate half is neither, so names are limited to characters of one UTF-16 unit.
        const bool start = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' ||
                           (u >= 0xA0 && c.isLetterOrNumber());
        const bool inner = (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!start && !(i > 0 && inner))
            return false;
    }
    return true;
}

// Name and attributes of a start or empty-element tag: the name runs from
// "<" to the first blank (or to the closing ">" or "/>"); the attributes are
// the rest, split at blanks outside double quotes. False, with the offending
// name in aBad, when the element name (which may be empty: the writer's
// item without a name) or an attribute name is no name the writer could
// write back as it was read.
bool ParseTag(const QString &tag, bool empty, QString &aName, QStringList &params, QString &aBad) {
    // Cuts off "<" and the closing ">" or "/>": the 10 characters of <a b="1"/> leave the 7 of a
    // b="1".
    const QString body = tag.mid(1, tag.size() - (empty ? 3 : 2));
    const qsizetype blank = body.indexOf(QLatin1Char(' '));
    aName = blank < 0 ? body : body.left(blank);
    params.clear();
    if (!aName.isEmpty() && !IsXMLName(aName)) {
        aBad = aName;
        return false;
    }
    if (blank < 0)
        return true;
    const QString part = body.mid(blank + 1);
    QStringList pieces;
    QString piece;
    bool inQuotes = false;
    // The quotes stay in the piece while splitting and are removed below. Blanks next to each
    // other give no empty pieces.
    for (const QChar c : part) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c == QLatin1Char(' ') && !inQuotes) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    for (const QString &p : pieces) {
        // Split at the first "=", so a value may itself contain one. An attribute without "=" is
        // stored as "name=" with an empty value.
        const int eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq);
        if (!IsXMLName(name)) {
            aBad = name;
            return false;
        }
        QString value = eq < 0 ? QString() : p.mid(eq + 1);
        if (value.startsWith(QLatin1Char('"')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
        // Decoding comes after the splitting; a coded quote or blank in a value would otherwise
        // end it too early.
        params << name + QLatin1Char('=') + XMLDecode(value);
    }
    return true;
}

} // namespace

QString XMLEncodeText(const QString &aText) { return EncodeText(aText); }
QString XMLEncodeAttribute(const QString &aValue) { return EncodeAttribute(aValue); }

// Works in one pass and does not look at its own output again, so "&amp;lt;" gives "&lt;" and not
// "<". An unknown or malformed reference is kept as it stands.
QString XMLDecode(const QString &aText) {
    if (!aText.contains(QLatin1Char('&')))
        return aText;
    static const struct {
        const char *entity;
        char ch;
    } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}};
    QString out;
    out.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (aText[i] != QLatin1Char('&')) {
            out += aText[i];
            continue;
        }
        bool done = false;
        for (const auto &e : kEntities) {
            const QLatin1String ent(e.entity);
            if (QStringView(aText).mid(i).startsWith(ent)) {
                out += QLatin1Char(e.ch);
                // One less than the entity's length, as the loop's own ++i adds the last step.
                i += ent.size() - 1;
                done = true;
                break;
            }
        }
        if (!done && i + 2 < aText.size() && aText[i + 1] == QLatin1Char('#')) {
            // A reference is short: "&#1114111;" or "&#x10FFFF;" at most.
            constexpr qsizetype kLongestReference = 10;
            qsizetype semi = -1;
            for (qsizetype j = i + 2; j < aText.size() && j - i <= kLongestReference; ++j)
                if (aText[j] == QLatin1Char(';')) {
                    semi = j;
                    break;
                }
            // Needs at least one character between "#" and ";", so "&#;" stays text.
            if (semi > i + 2) {
                const QString num = aText.mid(i + 2, semi - i - 2);
                bool ok = false;
                const uint code = num.startsWith(QLatin1Char('x'), Qt::CaseInsensitive) ? num.mid(1).toUInt(&ok, 16)
                                                                                        : num.toUInt(&ok, 10);
                // "&#0;" too: the writer codes a U+0000 at the end of a line so.
                if (ok && code <= 0x10FFFF) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                    i = semi;
                    done = true;
                }
            }
        }
        if (!done)
            out += aText[i];
    }
    return out;
}

// ---- TXMLItem ---------------------------------------------------------------------

TXMLItem::TXMLItem() = default;

// Unlinks the item from its parent's list, so deleting an item directly leaves no dangling entry
// there. The flag is cleared first, so a dying item reports no change.
TXMLItem::~TXMLItem() {
    bDoChanged = false;
    FreeSubItems();
    if (FParent) {
        auto &list = FParent->FSubItems;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// The handler runs at once, inside the call that made the change, and receives the item whose own
// data or list changed.
void TXMLItem::Changed() {
    if (bDoChanged && FParser && FParser->XMLItemChanged)
        FParser->XMLItemChanged(FParser, this);
}

void TXMLItem::FreeSubItems() {
    // Without recursion: a deeply nested tree would exhaust the stack.
    std::vector<TXMLItem *> pending(FSubItems.begin(), FSubItems.end());
    // The list is emptied before anything is deleted, so it holds no pointer to a freed item at
    // any time.
    FSubItems.clear();
    while (!pending.empty()) {
        TXMLItem *item = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), item->FSubItems.begin(), item->FSubItems.end());
        item->FSubItems.clear();
        // The parent may already have been deleted by this loop; without this line the item's
        // destructor would search the list of a freed parent.
        item->FParent = nullptr;
        delete item; // neither parent nor sub items left: nothing to recurse into
    }
}

// Keeps the item's parent and parser, so it stays in its place in the tree. Pointers to former sub
// items are invalid afterwards. No change is reported.
void TXMLItem::Clear() {
    bDoChanged = false;
    FreeSubItems();
    FParams.clear();
    FName.clear();
    FText.clear();
    bDoChanged = true;
}

// The new item is owned by this one and takes over its parser. The change is reported for the
// parent, at a moment when the new item has no name yet.
TXMLItem *TXMLItem::New() {
    auto *item = new TXMLItem;
    item->FParent = this;
    item->FParser = FParser;
    FSubItems.push_back(item);
    Changed();
    return item;
}

void TXMLItem::Delete(int index) {
    if (index < 0 || index >= CountChildItems())
        return;
    TXMLItem *item = FSubItems[size_t(index)];
    FSubItems.erase(FSubItems.begin() + index);
    // Already out of the list, so the destructor has no parent left to search.
    item->FParent = nullptr;
    delete item;
    Changed();
}

void TXMLItem::Move(TXMLItem *Item, int ToPosition) {
    const int from = IndexOf(Item);
    if (from < 0)
        return;
    FSubItems.erase(FSubItems.begin() + from);
    // The position counts in the list without the moved item: with A B C D, moving A to 2 gives B
    // C A D. Values out of range go to the nearest end, and an item that is no direct sub item is
    // ignored.
    const int to = std::clamp(ToPosition, 0, CountChildItems());
    FSubItems.insert(FSubItems.begin() + to, Item);
}

int TXMLItem::IndexOf(const TXMLItem *Item) const {
    const auto it = std::find(FSubItems.begin(), FSubItems.end(), Item);
    return it == FSubItems.end() ? -1 : int(it - FSubItems.begin());
}

// Ignores case and treats a negative start as 0. To visit several items of the same name, call it
// again with the last index + 1.
int TXMLItem::IndexOfName(const QString &ItemName, int IndexFrom) const {
    for (int i = std::max(0, IndexFrom); i < CountChildItems(); ++i)
        if (FSubItems[size_t(i)]->FName.compare(ItemName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TXMLItem *TXMLItem::GetSubItems(int index) const {
    return index >= 0 && index < CountChildItems() ? FSubItems[size_t(index)] : nullptr;
}

// A lookup that finds nothing adds an item with this name, so it changes the tree and reports it.
// Use IndexOfName for a mere test.
TXMLItem *TXMLItem::GetNamedItem(const QString &name) {
    const int i = IndexOfName(name, 0);
    if (i >= 0)
        return FSubItems[size_t(i)];
    TXMLItem *item = New();
    item->SetName(name);
    return item;
}

void TXMLItem::SetName(const QString &aName) {
    FName = aName;
    Changed();
}

void TXMLItem::SetText(const QString &aText) {
    FText = aText;
    Changed();
}

void TXMLItem::SetParams(const QStringList &aParams) {
    FParams = aParams;
    Changed();
}

QString TXMLItem::ParamValue(const QString &aName) const {
    // The "=" belongs to the prefix, so that "id" does not match "idx=5". With duplicates the
    // first entry counts, and an absent attribute gives the same empty text as an empty one.
    const QString prefix = aName + QLatin1Char('=');
    for (const QString &p : FParams)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return QString();
}

void TXMLItem::SetParamValue(const QString &aName, const QString &aValue) {
    const QString prefix = aName + QLatin1Char('=');
    for (QString &p : FParams)
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            // The entry keeps its position but takes the spelling of aName, as the comparison
            // ignores case.
            p = prefix + aValue;
            Changed();
            return;
        }
    FParams << prefix + aValue;
    Changed();
}

// Whoever calls this has to delete the item or give it a new parent, as no tree owns it any
// longer. Its parser pointer stays.
void TXMLItem::Detach() {
    if (!FParent)
        return;
    auto &list = FParent->FSubItems;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FParent = nullptr;
}

void TXMLItem::SetParent(TXMLItem *aParent) {
    if (aParent == FParent)
        return;
    // Checked before Detach, so that a refused move leaves the item where it was. A loop in the
    // tree would keep the walks over parents and sub items from ending.
    for (TXMLItem *p = aParent; p; p = p->FParent)
        if (p == this)
            throw std::invalid_argument("TXMLItem: a parent inside the item's own sub tree");
    Detach();
    if (!aParent)
        return;
    FParent = aParent;
    aParent->FSubItems.push_back(this);
    // The sub tree may come from another parser's tree, so the pointer is renewed in all of its
    // items.
    SetParser(aParent->FParser);
}

void TXMLItem::SetParser(TKVXMLParser *aParser) {
    std::vector<TXMLItem *> pending{this};
    while (!pending.empty()) {
        TXMLItem *item = pending.back();
        pending.pop_back();
        item->FParser = aParser;
        pending.insert(pending.end(), item->FSubItems.begin(), item->FSubItems.end());
    }
}

namespace {

// Writes the start of an item (its whole text when it has neither text nor
// sub items); true when sub items and an end tag follow.
bool WriteStart(QString &out, const TXMLItem *item, int aIndent, bool aTop) {
    // With the flag set, tags and text each get a line of their own and two more blanks per level;
    // without it the output is one unbroken line.
    const bool crlf = item->FCrLfInAsString;
    const int step = crlf ? 2 : 0;
    const QString eol = crlf ? kCrLf : QString();
    out += QString(crlf ? aIndent : 0, QLatin1Char(' '));
    out += QLatin1Char('<');
    out += item->FName;
    for (const QString &p : item->FParams) {
        const int eq = p.indexOf(QLatin1Char('='));
        out += QLatin1Char(' ');
        out += eq < 0 ? p : p.left(eq);
        out += QStringLiteral("=\"");
        out += XMLEncodeAttribute(eq < 0 ? QString() : p.mid(eq + 1));
        out += QLatin1Char('"');
    }
    // Text of blanks only counts as none, as in LoadInto, which clears it when the item ends.
    if (IsBlank(item->FText) && item->FSubItems.empty()) {
        // An empty-element tag would not read back as this item: at the top
        // of a document it gives an unnamed root with a sub item, without a
        // name it is "</>" (an end tag), and "<br/>" is a line break.
        const bool closed =
            aTop || (item->FParams.isEmpty() && (item->FName.isEmpty() || item->FName == kLineBreakTag));
        if (closed)
            out += QStringLiteral("></") + item->FName + QLatin1Char('>');
        else
            out += QStringLiteral("/>");
        out += eol;
        return false;
    }
    out += QLatin1Char('>');
    out += eol;
    if (!IsBlank(item->FText)) {
        out += QString(crlf ? aIndent + step : 0, QLatin1Char(' '));
        out += XMLEncodeText(item->FText);
        out += eol;
    }
    return true;
}

void WriteEnd(QString &out, const TXMLItem *item, int aIndent) {
    const bool crlf = item->FCrLfInAsString;
    out += QString(crlf ? aIndent : 0, QLatin1Char(' '));
    out += QStringLiteral("</") + item->FName + QLatin1Char('>');
    if (crlf)
        out += kCrLf;
}

} // namespace

void TXMLItem::WriteTree(QString &out, int aIndent) {
    // Without recursion, appending to one text: time and stack stay linear
    // in the size of what is written, however deep the tree.
    struct Open {
        TXMLItem *item;
        int indent;
        // Index of the sub item to write next; once it reaches the end of the list, the end tag is
        // due.
        size_t next;
    };
    std::vector<Open> open;
    if (WriteStart(out, this, aIndent, true))
        open.push_back({this, aIndent, 0});
    while (!open.empty()) {
        // Valid only until the push_back below, which may move the entries. The loop therefore
        // fetches it anew in each round, and the indent is copied out beforehand.
        Open &top = open.back();
        if (top.next < top.item->FSubItems.size()) {
            TXMLItem *sub = top.item->FSubItems[top.next++];
            // The layout flag of the item written first spreads to its whole sub tree and stays
            // set there, which is why writing is not const.
            sub->FCrLfInAsString = top.item->FCrLfInAsString;
            const int indent = top.indent + (top.item->FCrLfInAsString ? 2 : 0);
            if (WriteStart(out, sub, indent, false))
                open.push_back({sub, indent, 0});
            continue;
        }
        WriteEnd(out, top.item, top.indent);
        open.pop_back();
    }
}

QString TXMLItem::WriteItem(int aIndent) {
    QString out;
    WriteTree(out, aIndent);
    return out;
}

QString TXMLItem::AsString() { return WriteItem(0); }

// Replaces the item's content by the parsed text, while the item keeps its place in the tree. The
// text becomes 8-bit first, as the tokenizer reads bytes. A temporary parser does the reading, so
// the owner's load handlers do not run. The old content is gone even if the parsing throws.
void TXMLItem::SetAsString(const QString &aText) {
    QByteArray bytes = kvplatform::StringToAnsi(aText);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TKVXMLParser::TXMLItemChanged saved;
    // Swapping with an empty handler mutes the reports that New would send for each item read;
    // both ways out swap it back.
    if (FParser)
        std::swap(saved, FParser->XMLItemChanged);
    try {
        TKVXMLParser().LoadInto(this, &buffer, true);
    } catch (...) {
        if (FParser)
            std::swap(saved, FParser->XMLItemChanged);
        throw;
    }
    if (FParser)
        std::swap(saved, FParser->XMLItemChanged);
}

// ---- TKVXMLParser ------------------------------------------------------------------

TKVXMLParser::TKVXMLParser(QObject *AOwner) : QObject(AOwner), FRoot(new TXMLItem) { FRoot->SetParser(this); }

TKVXMLParser::~TKVXMLParser() { delete FRoot; }

void TKVXMLParser::Clear() {
    bool allow = true;
    if (BeforeClear)
        BeforeClear(this, allow);
    if (!allow)
        return;
    // Empties the root but keeps the object, so pointers to the root itself stay valid.
    FRoot->Clear();
    if (OnCleared)
        OnCleared(this);
}

// One pass over the tokens, with current as the innermost open item. The first start tag names the
// target itself, and later ones add sub items. Once the target's end tag is read, current is null,
// and any further tag or text is an error.
void TKVXMLParser::LoadInto(TXMLItem *aTarget, QIODevice *aStream, bool aLarge) {
    std::unique_ptr<TKVXMLTokenizer> tok;
    if (aLarge)
        tok = std::make_unique<TXMLLargeTokenizer>(aStream);
    else
        tok = std::make_unique<TKVXMLTokenizer>(aStream);
    aTarget->Clear();
    TXMLItem *current = aTarget;
    bool started = false;    // the target has taken the first start tag
    bool afterBreak = false; // the current text ends in a line break read from <br/>
    // One entry per item from the target down to the current one: whether
    // its text holds more than blanks. A text that stays blank is dropped
    // when its item ends, as the writer leaves it out.
    std::vector<char> textual(1, 0);
    // Must run exactly once for each item that ends, as the last entry of textual has to belong to
    // current.
    auto finish = [&](TXMLItem *item) {
        if (!textual.back())
            item->FText.clear();
        textual.pop_back();
    };
    // The callers use current right afterwards without a test, so this relies on ErrorStr not
    // returning.
    auto need = [&] {
        if (!current)
            tok->ErrorStr(QStringLiteral("Daten nach dem Ende des Dokuments"));
    };
    auto deeper = [&] {
        // The size of textual is the number of open levels, the target included. Empty tags are
        // checked too, though they add no entry.
        if (int(textual.size()) >= kMaxXMLDepth)
            tok->ErrorStr(QStringLiteral("Mehr als %1 Ebenen verschachtelt").arg(kMaxXMLDepth));
    };
    auto tag = [&](const QString &s, bool empty, QString &name, QStringList &params) {
        QString bad;
        if (!ParseTag(s, empty, name, params, bad))
            tok->ErrorStr(QStringLiteral("Ung\u00fcltiger Name \"%1\"").arg(bad));
    };
    for (uint8_t t = tok->Token(); t != toEOF; t = tok->NextToken()) {
        const QString s = tok->TokenString();
        switch (t) {
        case toDeclaration: {
            const QString upper = s.toUpper();
            if (upper.contains(QLatin1String("XML-STYLESHEET"))) {
                // Searched in the upper-case copy, so the spelling does not matter, while the
                // value is cut from the original. The 6 added below is the length of HREF=".
                // Without a closing quote the rest of the token is taken.
                const int href = upper.indexOf(QLatin1String("HREF=\""));
                if (href >= 0) {
                    const int from = href + 6;
                    const int to = s.indexOf(QLatin1Char('"'), from);
                    StyleSheet = XMLDecode(s.mid(from, to < 0 ? -1 : to - from));
                }
            }
            break;
        }
        case toComment: break;
        case toText: {
            need();
            const QString text = XMLDecode(s);
            const bool blank = IsBlank(text);
            // After a <br/> the text continues directly, as its CR LF is already there: "a<br/>b"
            // gives "a", CR LF, "b". Text parts separated by a sub item are joined with a CR LF,
            // and text that was blank so far is replaced.
            if (afterBreak) {
                current->FText += text;
            } else if (textual.back()) {
                current->FText += kCrLf;
                current->FText += text;
            } else {
                current->FText = text;
            }
            textual.back() = textual.back() || !blank;
            afterBreak = false;
            break;
        }
        case toStartTag: {
            need();
            QString name;
            QStringList params;
            tag(s, false, name, params);
            if (current == aTarget && !started) {
                current->FName = name;
                current->FParams = params;
                started = true;
            } else {
                deeper();
                TXMLItem *item = current->New();
                item->FName = name;
                item->FParams = params;
                current = item;
                textual.push_back(0);
            }
            afterBreak = false;
            break;
        }
        case toEmptyTag: {
            need();
            QString name;
            QStringList params;
            tag(s, true, name, params);
            if (name == kLineBreakTag && params.isEmpty()) {
                // A line break of the current text, as the writer codes it.
                current->FText += kCrLf;
                afterBreak = true;
                break;
            }
            deeper();
            // Ends with its own tag, so current does not move on to it.
            TXMLItem *item = current->New();
            item->FName = name;
            item->FParams = params;
            break;
        }
        case toEndTag:
            if (!current)
                tok->ErrorStr(QStringLiteral("End-Tag ohne Start-Tag"));
            finish(current);
            // Compared with the target instead of just following FParent: in SetAsString the
            // target can have a parent of its own, which must not be entered.
            current = current == aTarget ? nullptr : current->FParent;
            afterBreak = false;
            break;
        default: break;
        }
    }
    // Items left open at the end of the input end there.
    for (; current; current = current == aTarget ? nullptr : current->FParent)
        finish(current);
}

// A refusal by BeforeLoad leaves the old tree untouched. Once the reading has begun the old tree
// is gone, even if an exception follows. OnLoaded runs on success only, with the change handler
// already back in place.
void TKVXMLParser::LoadFromStream(QIODevice *Stream) {
    bool allow = true;
    if (BeforeLoad)
        BeforeLoad(this, allow);
    if (!allow)
        return;
    TXMLItemChanged saved;
    std::swap(saved, XMLItemChanged);
    try {
        LoadInto(FRoot, Stream, false);
    } catch (...) {
        std::swap(saved, XMLItemChanged);
        throw;
    }
    std::swap(saved, XMLItemChanged);
    if (OnLoaded)
        OnLoaded(this);
}

void TKVXMLParser::LoadFromFile(const QString &FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // An absent file gives "file not found" if its folder exists and "path not found" if not;
        // a file that exists but cannot be opened counts as access denied.
        const int32_t code =
            !QFileInfo::exists(FileName)
                ? (QFileInfo(QFileInfo(FileName).absolutePath()).isDir() ? kIOFileNotFound : kIOPathNotFound)
                : kIOAccessDenied;
        throw EInOutError(code, FileName, file.errorString());
    }
    bool allow = true;
    if (BeforeLoad)
        BeforeLoad(this, allow);
    if (!allow)
        return;
    TXMLItemChanged saved;
    std::swap(saved, XMLItemChanged);
    try {
        try {
            LoadInto(FRoot, &file, false);
        } catch (const EKVXMLParserError &) {
            // A parser error leads to a second attempt from the start of the file with the large
            // tokenizer. LoadInto clears the root first, so nothing of the first attempt remains.
            // Other exceptions go straight to the outer handler.
            file.seek(0);
            LoadInto(FRoot, &file, true);
        }
    } catch (...) {
        std::swap(saved, XMLItemChanged);
        throw;
    }
    std::swap(saved, XMLItemChanged);
    if (OnLoaded)
        OnLoaded(this);
}

// Returns false only when BeforeSave refuses; a failed write throws. The document is built in
// memory as a whole and written in one call.
bool TKVXMLParser::WriteDocument(QIODevice *Stream, bool XSL) {
    bool allow = true;
    if (BeforeSave)
        BeforeSave(this, allow);
    if (!allow)
        return false;
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>") + kCrLf;
    // A document saved as XSL gets no reference to a style sheet.
    if (!XSL && !IsBlank(StyleSheet))
        doc += QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") + XMLEncodeAttribute(StyleSheet) +
               QStringLiteral("\"?>") + kCrLf;
    constexpr int kRootIndent = 2;
    FRoot->WriteTree(doc, kRootIndent);
    const QByteArray bytes = kvplatform::StringToAnsi(doc);
    if (Stream->write(bytes) != bytes.size())
        throw EInOutError(kIOWriteError, QString(), Stream->errorString());
    return true;
}

void TKVXMLParser::SaveToStream(QIODevice *Stream, bool XSL) {
    if (WriteDocument(Stream, XSL) && OnSaved)
        OnSaved(this);
}

void TKVXMLParser::SaveToFile(const QString &FileName) {
    // QSaveFile writes to a temporary file and replaces the target on commit, so the old file
    // survives a refusal or a failed write.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        const bool dirExists = QFileInfo(QFileInfo(FileName).absolutePath()).isDir();
        throw EInOutError(dirExists ? kIOAccessDenied : kIOPathNotFound, FileName, file.errorString());
    }
    // Decided by the last suffix in any case, so "style.xsl" counts.
    const bool xsl = QFileInfo(FileName).suffix().toUpper() == QLatin1String("XSL");
    bool written = false;
    try {
        written = WriteDocument(&file, xsl);
    } catch (const EInOutError &) {
        throw EInOutError(kIOWriteError, FileName, file.errorString());
    }
    if (!written) {
        file.cancelWriting();
        return;
    }
    // OnSaved has to wait for this step, since the target does not hold the new content before it.
    if (!kvplatform::CommitAndSyncFolder(file))
        throw EInOutError(kIOWriteError, FileName, file.errorString());
    if (OnSaved)
        OnSaved(this);
}
