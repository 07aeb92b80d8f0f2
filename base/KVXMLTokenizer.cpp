/*
 * Cuts an XML byte stream into declarations, comments, tags and texts, one for each NextToken
 * call. NextToken looks ahead through Peek, which calls Refill when the buffer runs short.
 * FTokenPtr and FSourcePtr are offsets into that buffer and FOrigin is the stream position of its
 * first byte, so Refill has to shift all three together. Entities stay coded in the token text.
 */
#include "base/KVXMLTokenizer.h"

#include "platform/KVCodePage.h"

#include <algorithm>

EKVXMLParserError::EKVXMLParserError(const QString &aMessage, int aLine)
    : std::runtime_error(QStringLiteral("%1 in Zeile %2").arg(aMessage).arg(aLine).toStdString()),
      Message(QStringLiteral("%1 in Zeile %2").arg(aMessage).arg(aLine)), Line(aLine) {}

namespace {

// CR LF / LF CR pairs removed and blank runs reduced to one blank, outside
// double quotes when quotes count (tags).
QString Normalize(const QString &raw, bool quotesProtect) {
    QString out;
    out.reserve(raw.size());
    bool inQuotes = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (quotesProtect && c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (!inQuotes) {
            // The pair vanishes without leaving a blank: "a", CR LF, "b" gives "ab". A lone CR or
            // LF stays.
            if (i + 1 < raw.size() && ((c == QLatin1Char('\r') && raw[i + 1] == QLatin1Char('\n')) ||
                                       (c == QLatin1Char('\n') && raw[i + 1] == QLatin1Char('\r')))) {
                ++i;
                continue;
            }
            if (c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))
                continue;
        }
        out += c;
    }
    return out;
}

} // namespace

TKVXMLTokenizer::TKVXMLTokenizer(QIODevice *Stream) : TKVXMLTokenizer(Stream, kXMLBufferSize) { Start(); }

// Reads no token yet, so that a derived class can choose the size and then call Start. A size of 0
// would leave no room to read and look like the end of the stream.
TKVXMLTokenizer::TKVXMLTokenizer(QIODevice *Stream, qint64 aBufferSize)
    : FStream(Stream), FOrigin(Stream ? Stream->pos() : 0), FBufSize(std::max<qint64>(1, aBufferSize)) {
    FBuffer.reserve(FBufSize);
}

void TKVXMLTokenizer::Start() { NextToken(); }

TKVXMLTokenizer::~TKVXMLTokenizer() {
    // The buffer reads ahead, so the stream is put back to the start of the current token.
    if (FStream && !FStream->isSequential())
        FStream->seek(FOrigin + FTokenPtr);
}

void TKVXMLTokenizer::ErrorStr(const QString &Message) const { throw EKVXMLParserError(Message, FSourceLine); }

void TKVXMLTokenizer::Refill() {
    if (FAtEnd || !FStream) {
        FAtEnd = true;
        return;
    }
    // Bytes before the current token are no longer needed.
    if (FTokenPtr > 0) {
        // With FOrigin 100 and both offsets 30, this gives 130, 0 and 0. A caller's look-ahead
        // length counts from FSourcePtr and stays valid.
        FBuffer.remove(0, FTokenPtr);
        FOrigin += FTokenPtr;
        FSourcePtr -= FTokenPtr;
        FTokenPtr = 0;
    }
    if (FBuffer.size() >= FBufSize) {
        // A token longer than the buffer (a long value the writer wrote on
        // one line): the buffer grows to hold it, up to a bound that keeps
        // an endless stream from taking all memory.
        if (FBufSize >= kXMLMaxTokenSize)
            ErrorStr(QStringLiteral("Zeile zu lang"));
        FBufSize = std::min(FBufSize * 2, kXMLMaxTokenSize);
        FBuffer.reserve(FBufSize);
    }
    const qint64 room = FBufSize - FBuffer.size();
    const QByteArray more = FStream->read(room);
    // An empty read ends the input for good, also when the read failed.
    if (more.isEmpty())
        FAtEnd = true;
    FBuffer += more;
}

int TKVXMLTokenizer::Peek(qint64 ahead) {
    // Loops because one read may deliver fewer bytes than asked for.
    while (FSourcePtr + ahead >= FBuffer.size()) {
        if (FAtEnd)
            return -1;
        Refill();
    }
    // Unsigned, so that bytes from 128 up are not taken for the end mark -1 or for blanks.
    return static_cast<unsigned char>(FBuffer[FSourcePtr + ahead]);
}

uint8_t TKVXMLTokenizer::NextToken() {
    FTokenText.clear();
    // Blanks and control characters between tokens.
    for (;;) {
        // Moves along with each skipped byte, so Refill can drop long blank runs instead of
        // growing the buffer.
        FTokenPtr = FSourcePtr;
        const int c = Peek(0);
        if (c < 0) {
            FToken = toEOF;
            return FToken;
        }
        if (c > 32)
            break;
        if (c == '\n')
            ++FSourceLine;
        ++FSourcePtr;
    }
    FTokenPtr = FSourcePtr;
    const int startLine = FSourceLine;
    qint64 len = 0;
    // Called only once a token is complete, so an error while reading it names the line where it
    // begins.
    auto lineFeeds = [&](qint64 from, qint64 to) {
        FSourceLine += int(std::count(FBuffer.constBegin() + from, FBuffer.constBegin() + to, '\n'));
    };
    if (Peek(0) == '<') {
        const bool comment = Peek(1) == '!' && Peek(2) == '-' && Peek(3) == '-';
        // A comment runs to "-->", any other tag to the first ">".
        for (len = comment ? 4 : 1;; ++len) {
            const int c = Peek(len);
            if (c < 0) {
                FSourceLine = startLine;
                ErrorStr(QStringLiteral("Tag nicht abgeschlossen"));
            }
            if (c != '>')
                continue;
            // The shortest comment is "<!---->", its ">" at offset 6; in "<!-->" the opening
            // dashes must not count as closing ones. In other tags quotes do not protect a ">".
            if (!comment || (len >= 6 && FBuffer[FTokenPtr + len - 1] == '-' && FBuffer[FTokenPtr + len - 2] == '-'))
                break;
        }
        ++len;
        const QString raw = kvplatform::AnsiToString(FBuffer.mid(FTokenPtr, len));
        lineFeeds(FTokenPtr, FTokenPtr + len);
        FSourcePtr = FTokenPtr + len;
        // Also matches "<?xml-stylesheet".
        if (raw.left(5).compare(QLatin1String("<?xml"), Qt::CaseInsensitive) == 0) {
            FToken = toDeclaration;
            FTokenText = Normalize(raw, true);
        } else if (comment) {
            FToken = toComment;
            FTokenText = Normalize(raw, false);
        } else if (raw.endsWith(QLatin1String("/>")) && raw != QLatin1String("</>")) {
            // "</>" closes an item without a name; such an item, when empty,
            // is written "<></>".
            FToken = toEmptyTag;
            FTokenText = Normalize(raw, true);
        } else if (raw.startsWith(QLatin1String("</"))) {
            FToken = toEndTag;
            FTokenText = Normalize(raw, true);
        } else {
            FToken = toStartTag;
            FTokenText = Normalize(raw, true);
        }
        return FToken;
    }
    for (len = 0;; ++len) {
        const int c = Peek(len);
        if (c < 0 || c == '<')
            break;
    }
    lineFeeds(FTokenPtr, FTokenPtr + len);
    QByteArray raw = FBuffer.mid(FTokenPtr, len);
    FSourcePtr = FTokenPtr + len;
    // Cannot empty the text, as its first byte is above 32. The line feeds cut here are already
    // counted.
    while (!raw.isEmpty() && static_cast<unsigned char>(raw.back()) <= 32)
        raw.chop(1);
    FToken = toText;
    FTokenText = Normalize(kvplatform::AnsiToString(raw), false);
    return FToken;
}

// The extra byte leaves room for the read that finds the end: 500 bytes left give a buffer of 501,
// which need not grow.
TXMLLargeTokenizer::TXMLLargeTokenizer(QIODevice *Stream)
    : TKVXMLTokenizer(Stream, Stream ? std::max<qint64>(Stream->size() - Stream->pos(), 0) + 1 : 1) {
    Start();
}
