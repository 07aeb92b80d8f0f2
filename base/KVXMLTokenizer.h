#pragma once
// Splits the bytes of a small XML document into tokens: declarations,
// comments, texts, start tags, end tags and empty-element tags. Every byte is
// a Windows-1252 character, whatever the declaration names.
//
// The tokenizer reads its stream through a buffer (4096 bytes). A token that
// does not fit into it (a long value written on one line) makes the buffer
// grow as far as the token needs, up to kXMLMaxTokenSize; a longer token
// raises "Zeile zu lang". TXMLLargeTokenizer's buffer holds the whole
// stream from the start.
//
// A token's text (TokenString) has every CR LF and LF CR pair removed and
// runs of blanks reduced to one, except inside double-quoted attribute
// values, which keep their characters as written. A text token has no
// leading or trailing characters of code 32 or below.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <stdexcept>

// Token kinds.
inline constexpr uint8_t toEOF = 0;
inline constexpr uint8_t toComment = 6;
inline constexpr uint8_t toDeclaration = 8;
inline constexpr uint8_t toText = 9;
inline constexpr uint8_t toStartTag = 10;
inline constexpr uint8_t toEndTag = 11;
inline constexpr uint8_t toEmptyTag = 12;

inline constexpr qint64 kXMLBufferSize = 4096;               // bytes
inline constexpr qint64 kXMLMaxTokenSize = qint64(64) << 20; // bytes

// Input that is not readable as the suite's XML: "<message> in Zeile <n>".
class EKVXMLParserError : public std::runtime_error {
public:
    EKVXMLParserError(const QString &aMessage, int aLine);
    QString Message;
    int Line;
};

class TKVXMLTokenizer {
public:
    // Reads the first token.
    explicit TKVXMLTokenizer(QIODevice *Stream);
    // Sets the stream back to the position of the current token.
    virtual ~TKVXMLTokenizer();
    TKVXMLTokenizer(const TKVXMLTokenizer &) = delete;
    TKVXMLTokenizer &operator=(const TKVXMLTokenizer &) = delete;

    uint8_t NextToken();
    QString TokenString() const { return FTokenText; }
    uint8_t Token() const { return FToken; }
    int SourceLine() const { return FSourceLine; }

    [[noreturn]] void ErrorStr(const QString &Message) const;
    [[noreturn]] void Error(const QString &Message) const { ErrorStr(Message); }
    template <typename... Args> [[noreturn]] void ErrorFmt(const QString &Format, Args &&...args) const {
        ErrorStr(Format.arg(std::forward<Args>(args)...));
    }

protected:
    TKVXMLTokenizer(QIODevice *Stream, qint64 aBufferSize);
    void Start();

private:
    // Byte at FSourcePtr + ahead, refilling the buffer; -1 at the end.
    int Peek(qint64 ahead);
    void Refill();

    QIODevice *FStream;
    qint64 FOrigin;  // stream position of FBuffer[0]
    qint64 FBufSize; // capacity
    QByteArray FBuffer;
    qint64 FSourcePtr = 0; // next byte to look at
    qint64 FTokenPtr = 0;  // first byte of the current token
    bool FAtEnd = false;   // the stream has nothing more
    int FSourceLine = 1;
    uint8_t FToken = toEOF;
    QString FTokenText;
};

// Tokenizer whose buffer holds the whole stream.
class TXMLLargeTokenizer : public TKVXMLTokenizer {
public:
    explicit TXMLLargeTokenizer(QIODevice *Stream);
};
