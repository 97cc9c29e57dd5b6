// XmlDoc: one piece of the XML-like text that every unit message and the settings file are made
// of. Element writers append one tag or element at a time; a sequential reader hands out start
// tags, attributes and end tags in document order. No tree, no escaping, no declaration: the
// syntax the writers produce is the whole of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::net {

class XmlDoc {
  public:
    XmlDoc() = default;
    explicit XmlDoc(std::u16string text) : Text(std::move(text)) {}
    virtual ~XmlDoc() = default;

    // Writers. Names, attribute values and texts are single-byte ANSI, widened before they are
    // written. `indent` tabs go before the tag (none when <= 0); `newline` appends CR LF.
    void WriteOpenTag(std::string_view name, int indent, bool newline);
    void WriteCloseTag(std::string_view name, int indent, bool newline);
    void WriteOpenTagAttr(std::string_view name, std::string_view attrName,
                          std::string_view attrValue, int indent, bool newline);
    void WriteElement(std::string_view name, std::string_view text, int indent, bool newline);
    void WriteElementInt(std::string_view name, int32_t value, int indent, bool newline);

    // Reader. BeginRead starts at the first character; ReadNext returns the next start tag (name,
    // trimmed text content up to the next "<"), attribute of the last start tag (isAttribute) or
    // end tag (isEndTag, name keeps its "/"), and false when no item is left.
    bool BeginRead();
    bool ReadNext(std::u16string& name, std::u16string& value, bool& isEndTag, bool& isAttribute);

    // The whole text as single-byte ANSI in a file: no byte-order mark, no terminating zero.
    // False when the file cannot be created or not every byte reaches it.
    bool SaveFile(const std::string& path) const;
    // Replaces the text with the file's bytes up to its first zero byte. False when the file
    // cannot be opened or read.
    bool LoadFile(const std::string& path);

    std::u16string Text;
    std::u16string PendingAttributes;
    int32_t ReadPos = 0;
    int32_t ReadEnd = 0;

  private:
    void Append(int indent, std::u16string_view piece, bool newline);
    bool TakeAttribute(std::u16string& name, std::u16string& value);
};

// The reader's white space: blank, tab, CR, LF and the other Unicode space characters.
bool IsXmlSpace(char16_t c);
std::u16string_view TrimXmlSpace(std::u16string_view text);

}  // namespace tarn::net
