#pragma once
// A small XML document model of the suite's own: a tree of items, each with
// a name, a text, attributes and sub items, read from and written to files
// and streams. It reads the subset of XML that it writes and writes a fixed
// declaration line and an indented layout, all as Windows-1252 text:
//
//   <?xml version="1.0" encoding="ISO8859-1" ?>
//     <OPTIONS>
//       <APPLICATION Mode="1">
//         5
//       </APPLICATION>
//     </OPTIONS>
//
// Texts and attribute values are written with "&amp;", "&lt;", "&gt;" and
// "&quot;"; a line break (CR LF) in a text is written as "<br/>" and read
// back as a line break (not as a sub item); a line break in an attribute
// value, and a lone CR or LF anywhere, is written as the character
// references "&#13;" and "&#10;", which the reader decodes. A file the parser
// wrote loads and saves again byte for byte, and loading, saving and loading
// any document the reader accepts gives the same tree. The reader shrinks
// runs of blanks inside a text to one blank, drops leading and trailing
// blanks of each of its lines and a text of blanks only; the writer codes
// the blanks it must keep as "&#32;". Attribute values keep every character.
// Element and attribute names are checked on loading (letters, digits, "_",
// ":", "-", "."), and nesting deeper than kMaxXMLDepth is refused.

#include "base/KVXMLTokenizer.h"

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TKVXMLParser;

// Most elements a document may nest in one another; a deeper document is
// refused as not readable.
inline constexpr int kMaxXMLDepth = 1000;

class TXMLItem {
public:
    TXMLItem();
    ~TXMLItem();
    TXMLItem(const TXMLItem &) = delete;
    TXMLItem &operator=(const TXMLItem &) = delete;

    // Deletes every sub item and empties name, text and attributes, without
    // reporting a change.
    void Clear();
    // A new sub item at the end (reports a change of this item).
    TXMLItem *New();
    // Frees the sub item at the index (reports a change); an index out of
    // range does nothing.
    void Delete(int index);
    // Moves a sub item to the index among the sub items (clamped).
    void Move(TXMLItem *Item, int ToPosition);
    int IndexOf(const TXMLItem *Item) const;
    // First sub item at or after IndexFrom with that name, ignoring case; -1.
    int IndexOfName(const QString &ItemName, int IndexFrom = 0) const;
    TXMLItem *GetSubItems(int index) const; // nullptr out of range
    TXMLItem *SubItems(int index) const { return GetSubItems(index); }
    int CountChildItems() const { return int(FSubItems.size()); }
    int SubItemCount() const { return CountChildItems(); }
    // The first sub item of that name; created and appended when missing.
    TXMLItem *GetNamedItem(const QString &name);
    TXMLItem *NamedItem(const QString &name) { return GetNamedItem(name); }

    QString Name() const { return FName; }
    void SetName(const QString &aName);
    QString Text() const { return FText; }
    void SetText(const QString &aText);
    // Attributes as "name=value" entries in document order.
    QStringList GetParams() const { return FParams; }
    QStringList Params() const { return FParams; }
    void SetParams(const QStringList &aParams);
    // The value of one attribute ("" when missing), and setting it (added at
    // the end when missing; reports a change).
    QString ParamValue(const QString &aName) const;
    void SetParamValue(const QString &aName, const QString &aValue);

    TXMLItem *Parent() const { return FParent; }
    // Moves the item below another parent (appended at its end); nullptr
    // takes it out of its parent, after which the caller owns it. A parent
    // inside the item's own sub tree is refused (std::invalid_argument).
    void SetParent(TXMLItem *aParent);
    TKVXMLParser *Parser() const { return FParser; }
    // Sets the parser of the item and its whole sub tree.
    void SetParser(TKVXMLParser *aParser);
    void *Data() const { return FData; }
    void SetData(void *aData) { FData = aData; }
    bool CrLfInAsString() const { return FCrLfInAsString; }
    void SetCrLfInAsString(bool aValue) { FCrLfInAsString = aValue; }

    // The item and its sub tree as XML text, indentation 0.
    QString AsString();
    // Parses the text as a document whose root element becomes this item.
    void SetAsString(const QString &aText);

    // Writes the item at an indentation of aIndent blanks. The item itself
    // is written with a start and an end tag even when it is empty, so that
    // the text reads back as this item.
    QString WriteItem(int aIndent);
    void WriteTree(QString &out, int aIndent);

    QString FText;
    QString FName;
    QStringList FParams;
    std::vector<TXMLItem *> FSubItems; // owned
    TXMLItem *FParent = nullptr;
    TKVXMLParser *FParser = nullptr;
    bool bDoChanged = true;
    bool FCrLfInAsString = true;
    void *FData = nullptr;

private:
    void Changed();
    void Detach();
    void FreeSubItems();
};

// The six operations a document offers to those that only use it.
class IKVXMLParser {
public:
    virtual ~IKVXMLParser() = default;
    virtual TXMLItem *GetRoot() = 0;
    virtual void Clear() = 0;
    virtual void LoadFromFile(const QString &FileName) = 0;
    virtual void SaveToFile(const QString &FileName) = 0;
    virtual void LoadFromStream(QIODevice *Stream) = 0;
    virtual void SaveToStream(QIODevice *Stream, bool XSL = false) = 0;
};

class TKVXMLParser : public QObject, public IKVXMLParser {
public:
    using TXMLItemChanged = std::function<void(TKVXMLParser *Sender, TXMLItem *XMLItem)>;
    using TXMLLoadSaveEvent = std::function<void(TKVXMLParser *Sender, bool &Allow)>;
    using TNotifyEvent = std::function<void(TKVXMLParser *Sender)>;

    explicit TKVXMLParser(QObject *AOwner = nullptr);
    ~TKVXMLParser() override;

    TXMLItem *GetRoot() override { return FRoot; }
    TXMLItem *Root() { return FRoot; }
    // BeforeClear may veto; then the root is cleared and OnCleared called.
    void Clear() override;
    // Reads a file; when the buffered read fails as XML, reads it once more
    // with the whole file in one buffer. A file that cannot be opened raises
    // EInOutError; a document that does not parse EKVXMLParserError.
    void LoadFromFile(const QString &FileName) override;
    // Creates or replaces the file (through a temporary file beside it);
    // ".XSL" files get no style-sheet line.
    void SaveToFile(const QString &FileName) override;
    void LoadFromStream(QIODevice *Stream) override;
    void SaveToStream(QIODevice *Stream, bool XSL = false) override;

    bool CrLfInAsString() const { return FRoot->CrLfInAsString(); }
    void SetCrLfInAsString(bool aValue) { FRoot->SetCrLfInAsString(aValue); }

    // Loads a stream into an item (the document's root element becomes it).
    void LoadInto(TXMLItem *aTarget, QIODevice *aStream, bool aLarge);
    // The declaration, the style-sheet line and the tree; false when
    // BeforeSave vetoed (nothing written).
    bool WriteDocument(QIODevice *Stream, bool XSL);

    TXMLItem *FRoot;
    TNotifyEvent OnSaved;
    TNotifyEvent OnLoaded;
    TXMLItemChanged XMLItemChanged;
    TXMLLoadSaveEvent BeforeLoad;
    TXMLLoadSaveEvent BeforeSave;
    TNotifyEvent OnCleared;
    TXMLLoadSaveEvent BeforeClear;
    QString StyleSheet;
};

// Entity coding of texts and attribute values as the writer uses it.
QString XMLEncodeText(const QString &aText);
QString XMLEncodeAttribute(const QString &aValue);
QString XMLDecode(const QString &aText);
