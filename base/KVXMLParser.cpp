#include "base/KVXMLParser.h"

#include "base/KVDecl_MDLV2.h"
#include "platform/KVCodePage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLineBreakTag = QStringLiteral("br");

bool IsBlank(const QString &s) { return s.trimmed().isEmpty(); }

// True for the characters Windows-1252 can hold.
bool InCodePage(char32_t c) {
    static const QSet<char32_t> kSet = [] {
        QSet<char32_t> set;
        for (int b = 0; b < 256; ++b) set.insert(kvplatform::AnsiCharToUnicode(uchar(b)).unicode());
        return set;
    }();
    return kSet.contains(c);
}

QString Escape(const QString &s, bool attribute) {
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, s[i + 1]);
        if (!InCodePage(code)) {
            // Not an 8-bit character: a character reference keeps it.
            out += QStringLiteral("&#%1;").arg(uint(code));
            if (code > 0xFFFF) ++i;
            continue;
        }
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r':
            if (!attribute && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) {
                out += QLatin1String("<br/>");
                ++i;
            } else {
                out += QLatin1String("&#13;");
            }
            break;
        case '\n': out += QLatin1String("&#10;"); break;
        default: out += c;
        }
    }
    return out;
}

// Name of a tag: after "<" up to the first blank, else the first "/", else ">".
QString TagName(const QString &tag) {
    const QString inner = tag.mid(1);
    int end = inner.indexOf(QLatin1Char(' '));
    if (end < 0) end = inner.indexOf(QLatin1Char('/'));
    if (end < 0) end = inner.indexOf(QLatin1Char('>'));
    return inner.left(end < 0 ? inner.size() : end);
}

// Attributes of a tag: the part between its first blank and the closing
// ">" or "/>", split at blanks outside double quotes.
QStringList TagParams(const QString &tag) {
    QStringList params;
    const int blank = tag.indexOf(QLatin1Char(' '));
    if (blank < 0) return params;
    QString part = tag.mid(blank + 1);
    if (part.endsWith(QLatin1String("/>")))
        part.chop(2);
    else if (part.endsWith(QLatin1Char('>')))
        part.chop(1);
    QStringList pieces;
    QString piece;
    bool inQuotes = false;
    for (const QChar c : part) {
        if (c == QLatin1Char('"')) inQuotes = !inQuotes;
        if (c == QLatin1Char(' ') && !inQuotes) {
            if (!piece.isEmpty()) pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    for (const QString &p : pieces) {
        const int eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq);
        // What is left of a damaged tag (a stray quote in a name) is no
        // attribute: it could not be written back as one.
        if (name.isEmpty() || name.contains(QLatin1Char('"'))) continue;
        QString value = eq < 0 ? QString() : p.mid(eq + 1);
        if (value.startsWith(QLatin1Char('"'))) value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"'))) value.chop(1);
        params << name + QLatin1Char('=') + XMLDecode(value);
    }
    return params;
}

} // namespace

QString XMLEncodeText(const QString &aText) { return Escape(aText, false); }
QString XMLEncodeAttribute(const QString &aValue) { return Escape(aValue, true); }

QString XMLDecode(const QString &aText) {
    if (!aText.contains(QLatin1Char('&'))) return aText;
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
                i += ent.size() - 1;
                done = true;
                break;
            }
        }
        if (!done && i + 2 < aText.size() && aText[i + 1] == QLatin1Char('#')) {
            const qsizetype semi = aText.indexOf(QLatin1Char(';'), i + 2);
            if (semi > i + 2 && semi - i <= 10) {
                const QString num = aText.mid(i + 2, semi - i - 2);
                bool ok = false;
                const uint code = num.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)
                                      ? num.mid(1).toUInt(&ok, 16)
                                      : num.toUInt(&ok, 10);
                if (ok && code > 0 && code <= 0x10FFFF) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                    i = semi;
                    done = true;
                }
            }
        }
        if (!done) out += aText[i];
    }
    return out;
}

// ---- TXMLItem ---------------------------------------------------------------------

TXMLItem::TXMLItem() = default;

TXMLItem::~TXMLItem() {
    bDoChanged = false;
    for (TXMLItem *sub : FSubItems) {
        sub->FParent = nullptr;
        delete sub;
    }
    FSubItems.clear();
    if (FParent) {
        auto &list = FParent->FSubItems;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TXMLItem::Changed() {
    if (bDoChanged && FParser && FParser->XMLItemChanged) FParser->XMLItemChanged(FParser, this);
}

void TXMLItem::Clear() {
    bDoChanged = false;
    for (TXMLItem *sub : FSubItems) {
        sub->FParent = nullptr;
        delete sub;
    }
    FSubItems.clear();
    FParams.clear();
    FName.clear();
    FText.clear();
    bDoChanged = true;
}

TXMLItem *TXMLItem::New() {
    auto *item = new TXMLItem;
    item->FParent = this;
    item->FParser = FParser;
    FSubItems.push_back(item);
    Changed();
    return item;
}

void TXMLItem::Delete(int index) {
    if (index < 0 || index >= CountChildItems()) return;
    TXMLItem *item = FSubItems[size_t(index)];
    FSubItems.erase(FSubItems.begin() + index);
    item->FParent = nullptr;
    delete item;
    Changed();
}

void TXMLItem::Move(TXMLItem *Item, int ToPosition) {
    const int from = IndexOf(Item);
    if (from < 0) return;
    FSubItems.erase(FSubItems.begin() + from);
    const int to = std::clamp(ToPosition, 0, CountChildItems());
    FSubItems.insert(FSubItems.begin() + to, Item);
}

int TXMLItem::IndexOf(const TXMLItem *Item) const {
    const auto it = std::find(FSubItems.begin(), FSubItems.end(), Item);
    return it == FSubItems.end() ? -1 : int(it - FSubItems.begin());
}

int TXMLItem::IndexOfName(const QString &ItemName, int IndexFrom) const {
    for (int i = std::max(0, IndexFrom); i < CountChildItems(); ++i)
        if (FSubItems[size_t(i)]->FName.compare(ItemName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TXMLItem *TXMLItem::GetSubItems(int index) const {
    return index >= 0 && index < CountChildItems() ? FSubItems[size_t(index)] : nullptr;
}

TXMLItem *TXMLItem::GetNamedItem(const QString &name) {
    const int i = IndexOfName(name, 0);
    if (i >= 0) return FSubItems[size_t(i)];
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
    const QString prefix = aName + QLatin1Char('=');
    for (const QString &p : FParams)
        if (p.startsWith(prefix, Qt::CaseInsensitive)) return p.mid(prefix.size());
    return QString();
}

void TXMLItem::SetParamValue(const QString &aName, const QString &aValue) {
    const QString prefix = aName + QLatin1Char('=');
    for (QString &p : FParams)
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            p = prefix + aValue;
            Changed();
            return;
        }
    FParams << prefix + aValue;
    Changed();
}

void TXMLItem::Detach() {
    if (!FParent) return;
    auto &list = FParent->FSubItems;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FParent = nullptr;
}

void TXMLItem::SetParent(TXMLItem *aParent) {
    if (aParent == FParent) return;
    for (TXMLItem *p = aParent; p; p = p->FParent)
        if (p == this) throw std::invalid_argument("TXMLItem: a parent inside the item's own sub tree");
    Detach();
    if (!aParent) return;
    FParent = aParent;
    aParent->FSubItems.push_back(this);
    SetParser(aParent->FParser);
}

void TXMLItem::SetParser(TKVXMLParser *aParser) {
    FParser = aParser;
    for (TXMLItem *sub : FSubItems) sub->SetParser(aParser);
}

QString TXMLItem::WriteItem(int aIndent) {
    const QString eol = FCrLfInAsString ? kCrLf : QString();
    const int step = FCrLfInAsString ? 2 : 0;
    const QString pad(FCrLfInAsString ? aIndent : 0, QLatin1Char(' '));
    QString s = pad + QLatin1Char('<') + FName;
    for (const QString &p : FParams) {
        const int eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq);
        const QString value = eq < 0 ? QString() : p.mid(eq + 1);
        s += QLatin1Char(' ') + name + QStringLiteral("=\"") + XMLEncodeAttribute(value) + QLatin1Char('"');
    }
    if (IsBlank(FText) && FSubItems.empty()) {
        // "</>" would read as an end tag; an empty item without a name is
        // written as a start and an end tag.
        if (FName.isEmpty() && FParams.isEmpty()) return s + QStringLiteral("></>") + eol;
        return s + QStringLiteral("/>") + eol;
    }
    s += QLatin1Char('>') + eol;
    if (!IsBlank(FText)) s += QString(FCrLfInAsString ? aIndent + step : 0, QLatin1Char(' ')) + XMLEncodeText(FText) + eol;
    for (TXMLItem *sub : FSubItems) {
        sub->FCrLfInAsString = FCrLfInAsString;
        s += sub->WriteItem(aIndent + step);
    }
    return s + pad + QStringLiteral("</") + FName + QLatin1Char('>') + eol;
}

QString TXMLItem::AsString() { return WriteItem(0); }

void TXMLItem::SetAsString(const QString &aText) {
    QByteArray bytes = kvplatform::StringToAnsi(aText);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TKVXMLParser::TXMLItemChanged saved;
    if (FParser) std::swap(saved, FParser->XMLItemChanged);
    try {
        TKVXMLParser().LoadInto(this, &buffer, true);
    } catch (...) {
        if (FParser) std::swap(saved, FParser->XMLItemChanged);
        throw;
    }
    if (FParser) std::swap(saved, FParser->XMLItemChanged);
}

// ---- TKVXMLParser ------------------------------------------------------------------

TKVXMLParser::TKVXMLParser(QObject *AOwner) : QObject(AOwner), FRoot(new TXMLItem) {
    FRoot->SetParser(this);
}

TKVXMLParser::~TKVXMLParser() { delete FRoot; }

void TKVXMLParser::Clear() {
    bool allow = true;
    if (BeforeClear) BeforeClear(this, allow);
    if (!allow) return;
    FRoot->Clear();
    if (OnCleared) OnCleared(this);
}

void TKVXMLParser::LoadInto(TXMLItem *aTarget, QIODevice *aStream, bool aLarge) {
    std::unique_ptr<TKVXMLTokenizer> tok;
    if (aLarge)
        tok = std::make_unique<TXMLLargeTokenizer>(aStream);
    else
        tok = std::make_unique<TKVXMLTokenizer>(aStream);
    aTarget->Clear();
    TXMLItem *current = aTarget;
    bool started = false;     // the target has taken the first start tag
    bool afterBreak = false;  // the current text ends in a line break read from <br/>
    auto need = [&] {
        if (!current) tok->ErrorStr(QStringLiteral("Daten nach dem Ende des Dokuments"));
    };
    for (uint8_t t = tok->Token(); t != toEOF; t = tok->NextToken()) {
        const QString s = tok->TokenString();
        switch (t) {
        case toDeclaration: {
            const QString upper = s.toUpper();
            if (upper.contains(QLatin1String("XML-STYLESHEET"))) {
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
            if (afterBreak)
                current->FText += text;
            else if (!IsBlank(current->FText))
                current->FText += kCrLf + text;
            else
                current->FText = text;
            afterBreak = false;
            break;
        }
        case toStartTag: {
            need();
            if (current == aTarget && !started) {
                current->FName = TagName(s);
                current->FParams = TagParams(s);
                started = true;
            } else {
                TXMLItem *item = current->New();
                item->FName = TagName(s);
                item->FParams = TagParams(s);
                current = item;
            }
            afterBreak = false;
            break;
        }
        case toEmptyTag: {
            need();
            const QString name = TagName(s);
            const QStringList params = TagParams(s);
            if (name == kLineBreakTag && params.isEmpty()) {
                // A line break of the current text, as the writer codes it.
                current->FText += kCrLf;
                afterBreak = true;
                break;
            }
            TXMLItem *item = current->New();
            item->FName = name;
            item->FParams = params;
            break;
        }
        case toEndTag:
            if (!current) tok->ErrorStr(QStringLiteral("End-Tag ohne Start-Tag"));
            current = current == aTarget ? nullptr : current->FParent;
            afterBreak = false;
            break;
        default: break;
        }
    }
}

void TKVXMLParser::LoadFromStream(QIODevice *Stream) {
    bool allow = true;
    if (BeforeLoad) BeforeLoad(this, allow);
    if (!allow) return;
    TXMLItemChanged saved;
    std::swap(saved, XMLItemChanged);
    try {
        LoadInto(FRoot, Stream, false);
    } catch (...) {
        std::swap(saved, XMLItemChanged);
        throw;
    }
    std::swap(saved, XMLItemChanged);
    if (OnLoaded) OnLoaded(this);
}

void TKVXMLParser::LoadFromFile(const QString &FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const int32_t code = !QFileInfo::exists(FileName)
                                 ? (QFileInfo(QFileInfo(FileName).absolutePath()).isDir() ? kIOFileNotFound
                                                                                        : kIOPathNotFound)
                                 : kIOAccessDenied;
        throw EInOutError(code, FileName, file.errorString());
    }
    bool allow = true;
    if (BeforeLoad) BeforeLoad(this, allow);
    if (!allow) return;
    TXMLItemChanged saved;
    std::swap(saved, XMLItemChanged);
    try {
        try {
            LoadInto(FRoot, &file, false);
        } catch (const EKVXMLParserError &) {
            file.seek(0);
            LoadInto(FRoot, &file, true);
        }
    } catch (...) {
        std::swap(saved, XMLItemChanged);
        throw;
    }
    std::swap(saved, XMLItemChanged);
    if (OnLoaded) OnLoaded(this);
}

bool TKVXMLParser::WriteDocument(QIODevice *Stream, bool XSL) {
    bool allow = true;
    if (BeforeSave) BeforeSave(this, allow);
    if (!allow) return false;
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>") + kCrLf;
    if (!XSL && !IsBlank(StyleSheet))
        doc += QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") + XMLEncodeAttribute(StyleSheet) +
               QStringLiteral("\"?>") + kCrLf;
    constexpr int kRootIndent = 2;
    doc += FRoot->WriteItem(kRootIndent);
    const QByteArray bytes = kvplatform::StringToAnsi(doc);
    if (Stream->write(bytes) != bytes.size()) throw EInOutError(kIOWriteError, QString(), Stream->errorString());
    return true;
}

void TKVXMLParser::SaveToStream(QIODevice *Stream, bool XSL) {
    if (WriteDocument(Stream, XSL) && OnSaved) OnSaved(this);
}

void TKVXMLParser::SaveToFile(const QString &FileName) {
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        const bool dirExists = QFileInfo(QFileInfo(FileName).absolutePath()).isDir();
        throw EInOutError(dirExists ? kIOAccessDenied : kIOPathNotFound, FileName, file.errorString());
    }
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
    if (!file.commit()) throw EInOutError(kIOWriteError, FileName, file.errorString());
    if (OnSaved) OnSaved(this);
}
