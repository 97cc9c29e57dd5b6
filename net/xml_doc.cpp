// XmlDoc: the element writers, the sequential reader and file load and save.
#include "net/xml_doc.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/codepage.h"

namespace tarn::net {

using platform::WidenAnsi;

// Besides the blank and tab through carriage return, counts 0x85, the no-break space and the
// listed Unicode space code points, one UTF-16 unit at a time.
bool IsXmlSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Returns a view into the caller's text, valid only while that text lives; an empty or all-space
// input gives an empty view.
std::u16string_view TrimXmlSpace(std::u16string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsXmlSpace(text[b]))
        ++b;
    while (e > b && IsXmlSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

void XmlDoc::Append(int indent, std::u16string_view piece, bool newline) {
    for (int i = 0; i < indent; ++i)
        Text += u'\t';
    Text += piece;
    if (newline)
        Text += u"\r\n";
}

void XmlDoc::WriteOpenTag(std::string_view name, int indent, bool newline) {
    Append(indent, u"<" + WidenAnsi(name) + u">", newline);
}

void XmlDoc::WriteCloseTag(std::string_view name, int indent, bool newline) {
    Append(indent, u"</" + WidenAnsi(name) + u">", newline);
}

void XmlDoc::WriteOpenTagAttr(std::string_view name, std::string_view attrName,
                              std::string_view attrValue, int indent, bool newline) {
    // TakeAttribute splits on this " = " form: name unit, attribute id and value 7 give <unit id =
    // "7">.
    Append(indent,
           u"<" + WidenAnsi(name) + u" " + WidenAnsi(attrName) + u" = \"" + WidenAnsi(attrValue) +
               u"\">",
           newline);
}

void XmlDoc::WriteElement(std::string_view name, std::string_view text, int indent, bool newline) {
    const std::u16string wideName = WidenAnsi(name);
    Append(indent, u"<" + wideName + u">" + WidenAnsi(text) + u"</" + wideName + u">", newline);
}

void XmlDoc::WriteElementInt(std::string_view name, int32_t value, int indent, bool newline) {
    // Sixteen bytes fit any int32: at most eleven characters with the sign, plus the terminating
    // zero.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    WriteElement(name, digits, indent, newline);
}

// ReadEnd is fixed here, so text appended later is not read until BeginRead runs again; LoadFile
// leaves the reader as it was, so BeginRead must follow it.
bool XmlDoc::BeginRead() {
    ReadPos = 0;
    ReadEnd = static_cast<int32_t>(Text.size());
    PendingAttributes.clear();
    return true;
}

// For id = "7" kind = "x": eq is 2 and the quotes are at 5 and 7, so name is id, value is 7, and
// kind = "x" is kept for the next call.
bool XmlDoc::TakeAttribute(std::u16string& name, std::u16string& value) {
    const std::u16string_view attrs = PendingAttributes;
    const size_t eq = attrs.find(u" =");
    const size_t open = attrs.find(u'"');
    const size_t close = open == std::u16string_view::npos ? open : attrs.find(u'"', open + 1);
    // Any malformed remainder (no " =", an empty name, a leading quote or an unclosed quote) drops
    // every remaining attribute of the tag.
    if (eq == std::u16string_view::npos || eq == 0 || open == std::u16string_view::npos ||
        open == 0 || close == std::u16string_view::npos) {
        name.clear();
        value.clear();
        PendingAttributes.clear();
        return false;
    }
    name = TrimXmlSpace(attrs.substr(0, eq));
    value = TrimXmlSpace(attrs.substr(open + 1, close - open - 1));
    std::u16string_view rest = attrs.substr(close + 1);
    while (!rest.empty() && IsXmlSpace(rest.front()))
        rest.remove_prefix(1);
    PendingAttributes = std::u16string(rest);
    return true;
}

bool XmlDoc::ReadNext(std::u16string& name, std::u16string& value, bool& isEndTag,
                      bool& isAttribute) {
    isEndTag = false;
    isAttribute = false;
    name.clear();
    value.clear();

    if (!PendingAttributes.empty() && TakeAttribute(name, value)) {
        isAttribute = true;
        return true;
    }

    // ReadEnd never exceeds the text, even if the text changed since BeginRead.
    const int32_t end = std::min<int32_t>(ReadEnd, static_cast<int32_t>(Text.size()));
    int32_t pos = std::max<int32_t>(ReadPos, 0);
    while (pos < end && Text[pos] != u'<')
        ++pos;
    if (pos >= end) {
        ReadPos = pos;
        return false;
    }
    ++pos;  // past "<"
    if (pos >= end) {
        ReadPos = pos;
        return false;
    }

    const int32_t nameStart = pos;
    // Only a blank or > ends the name, so a tab or line break after it becomes part of the name.
    while (pos < end && Text[pos] != u' ' && Text[pos] != u'>')
        ++pos;
    if (pos < end)
        name.assign(Text, nameStart, pos - nameStart);
    ReadPos = pos;

    // ReadPos stays before the end tag's >, and the next call scans on to the next <.
    if (!name.empty() && name[0] == u'/') {
        isEndTag = true;
        return true;
    }

    const int32_t attrStart = pos;
    while (pos < end && Text[pos] != u'>')
        ++pos;
    if (pos >= end) {
        ReadPos = pos;
        return false;
    }
    if (pos != attrStart) {
        PendingAttributes = std::u16string(
            TrimXmlSpace(std::u16string_view(Text).substr(attrStart, pos - attrStart)));
    }

    // For <id>7</id> the value is 7, while a tag followed by a line break and another tag gets an
    // empty value; ReadPos stops on that < for the next call.
    const int32_t contentStart = pos + 1;
    pos = contentStart;
    while (pos < end && Text[pos] != u'<')
        ++pos;
    ReadPos = pos;
    if (pos >= end)
        return true;
    value = TrimXmlSpace(std::u16string_view(Text).substr(contentStart, pos - contentStart));
    return true;
}

bool XmlDoc::SaveFile(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // fclose is checked as well, because a buffered write error may only surface when the stream
    // is flushed at close.
    const std::string bytes = platform::NarrowAnsi(Text);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool XmlDoc::LoadFile(const std::string& path) {
    // Plain C streams: a path that opens but cannot be read (a folder) is a failed read here,
    // never an exception.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    std::vector<char> bytes;
    char chunk[16384];
    size_t n = 0;
    // fread returns 0 both at end of file and on error, and ferror tells them apart; on error Text
    // is left as it was.
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(file.get()))
        return false;
    size_t used = 0;
    // Keeps the bytes before the first zero byte; a file written by SaveFile has none, so it is
    // read whole.
    while (used < bytes.size() && bytes[used] != '\0')
        ++used;
    Text = platform::WidenAnsi(std::string_view(bytes.data(), used));
    return true;
}

}  // namespace tarn::net
