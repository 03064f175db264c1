// The settings file's new content composed in memory: one pass finds the section headers, a
// second copies the file with the program's sections replaced or updated, and the sections
// that are new follow at the end.
#include "settings/IniCompose.h"

#include <cstddef>
#include <cstdint>

namespace ini {

namespace {

enum class Encoding { ansi, utf8, utf16le, utf16be };

bool IsSpace(unsigned c)
{
    return c == 0x09 || c == 0x0B || c == 0x0C || c == 0x1A || c == 0x20;
}

// A character that is neither ASCII nor white space, for the comparisons below.
constexpr uint32_t kOther = 0x110000;
constexpr uint32_t kSpace = 0x20;

// The file's characters, read as the profile functions read them: each call gives the
// character at a byte offset and the offset of the next one.
class Text {
public:
    Text(const std::string& bytes, const TextRules& rules)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), rules_(rules)
    {
        size_t size = bytes.size();
        if (size >= 3 && data_[0] == 0xEF && data_[1] == 0xBB && data_[2] == 0xBF) {
            encoding_ = Encoding::utf8;
            begin_ = 3;
        } else if (size >= 2 && data_[0] == 0xFF && data_[1] == 0xFE) {
            encoding_ = Encoding::utf16le;
            begin_ = 2;
        } else if (size >= 2 && data_[0] == 0xFE && data_[1] == 0xFF) {
            encoding_ = Encoding::utf16be;
            begin_ = 2;
        }
        if (Wide() && (size - begin_) % 2 != 0)
            --size;
        end_ = size;
    }

    size_t Begin() const
    {
        return begin_;
    }
    size_t End() const
    {
        return end_;
    }
    bool Wide() const
    {
        return encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be;
    }
    size_t Unit() const
    {
        return Wide() ? 2 : 1;
    }

    // The character at i (ASCII as itself, white space as kSpace, anything else kOther).
    uint32_t At(size_t i, size_t& next) const
    {
        if (Wide()) {
            next = i + 2;
            const unsigned unit = encoding_ == Encoding::utf16le
                ? data_[i] | (data_[i + 1] << 8)
                : (data_[i] << 8) | data_[i + 1];
            return Classify(unit);
        }
        const unsigned char b = data_[i];
        next = i + 1;
        // A lead byte takes the byte after it, whatever that is: a CR, an LF or a NUL there
        // belongs to the character and ends neither the line nor the string. A UTF-8 file's
        // characters beyond ASCII are all bytes of 0x80 and above.
        if (b >= 0x80 && encoding_ == Encoding::ansi && rules_.leadByte[b] && i + 1 < end_)
            next = i + 2;
        return Classify(b);
    }

    // Appends ASCII text in the file's encoding.
    void Append(std::string& out, const char* text, size_t length) const
    {
        for (size_t k = 0; k < length; ++k) {
            if (encoding_ == Encoding::utf16be)
                out += '\0';
            out += text[k];
            if (encoding_ == Encoding::utf16le)
                out += '\0';
        }
    }
    void Append(std::string& out, const std::string& text) const
    {
        Append(out, text.data(), text.size());
    }

private:
    static uint32_t Classify(unsigned c)
    {
        if (IsSpace(c))
            return kSpace;
        return c < 0x80 ? c : kOther;
    }

    const unsigned char* data_;
    const TextRules& rules_;
    Encoding encoding_ = Encoding::ansi;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// One line of the file: its text from begin to contentEnd, its line break up to end.
struct Line {
    size_t begin;
    size_t contentEnd;
    size_t end;
};

// The line that starts at begin. A line break is CR LF, a lone CR or a lone LF.
Line LineAt(const Text& text, size_t begin)
{
    Line line{begin, begin, begin};
    size_t i = begin;
    size_t next = i;
    while (i < text.End()) {
        const uint32_t c = text.At(i, next);
        if (c == '\r' || c == '\n') {
            line.contentEnd = i;
            line.end = next;
            if (c == '\r' && next < text.End() && text.At(next, i) == '\n')
                line.end = i;
            return line;
        }
        i = next;
    }
    line.contentEnd = line.end = text.End();
    return line;
}

// Whether the last line of a text is open: it has characters and no line break after them.
// A CR or LF taken by a lead byte before it ends nothing.
bool LastLineOpen(const Text& text)
{
    bool open = false;
    for (size_t at = text.Begin(); at < text.End();) {
        const Line line = LineAt(text, at);
        open = line.end == line.contentEnd;
        at = line.end;
    }
    return open;
}

// A span of bytes, from begin to end.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// What the profile functions make of a line: nothing (blank), a section header with its name
// (between the "[" and the last "]"), or a key with its name and value (around the first "=",
// white space trimmed; a line without "=" is a key without a value).
struct Parsed {
    enum Kind { blank, header, key } kind = blank;
    Span name;
    Span value;
    bool hasValue = false;
};

Parsed Parse(const Text& text, const Line& line)
{
    Parsed parsed;
    // The trimmed line, and its first "=" and last "]".
    size_t first = line.contentEnd;
    size_t last = line.begin;
    size_t equals = line.contentEnd;
    size_t bracket = line.contentEnd;
    uint32_t firstChar = 0;
    size_t next;
    for (size_t i = line.begin; i < line.contentEnd; i = next) {
        const uint32_t c = text.At(i, next);
        if (c == kSpace)
            continue;
        if (first == line.contentEnd) {
            first = i;
            firstChar = c;
        }
        last = next;
        if (c == '=' && equals == line.contentEnd)
            equals = i;
        if (c == ']')
            bracket = i;
    }
    if (first == line.contentEnd)
        return parsed;
    if (firstChar == '[' && bracket != line.contentEnd && bracket > first) {
        parsed.kind = Parsed::header;
        parsed.name = {first + text.Unit(), bracket};
        return parsed;
    }
    parsed.kind = Parsed::key;
    if (equals == line.contentEnd) {
        parsed.name = {first, last};
        return parsed;
    }
    parsed.hasValue = true;
    // The name ends at its last character before the "=", the value starts after the spaces.
    size_t nameEnd = first;
    for (size_t i = first; i < equals; i = next)
        if (text.At(i, next) != kSpace)
            nameEnd = next;
    parsed.name = {first, nameEnd};
    size_t valueBegin = last;
    for (size_t i = equals + text.Unit(); i < last; i = next)
        if (text.At(i, next) != kSpace) {
            valueBegin = i;
            break;
        }
    parsed.value = {valueBegin, valueBegin < last ? last : valueBegin};
    return parsed;
}

char Lower(uint32_t c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Whether a span of the file names the ASCII name, as the profile functions compare names:
// without case, and only up to a NUL, where their strings end.
bool SameName(const Text& text, Span span, const std::string& name, bool exactCase = false)
{
    size_t k = 0;
    size_t next;
    for (size_t i = span.begin; i < span.end; i = next) {
        const uint32_t c = text.At(i, next);
        if (c == 0)
            break;
        if (k == name.size() || c >= 0x80)
            return false;
        const char n = name[k++];
        if (exactCase ? c != static_cast<unsigned char>(n) : Lower(c) != Lower(n))
            return false;
    }
    return k == name.size();
}

// The bytes of a span up to a NUL, which the profile functions end a string at.
Span UpToNul(const Text& text, Span span)
{
    size_t next;
    for (size_t i = span.begin; i < span.end; i = next)
        if (text.At(i, next) == 0)
            return {span.begin, i};
    return span;
}

const char kBreak[] = "\r\n";

// A section of the file: from its header line (or the file's start) up to the next header.
struct FileSection {
    size_t begin;
    size_t end;
    int target;  // index into the program's sections, or -1
};

// The sections of the file, with the program's section each one is a copy of.
std::vector<FileSection> FindSections(const Text& text, const std::vector<Section>& sections)
{
    std::vector<FileSection> found;
    found.push_back({text.Begin(), text.End(), -1});
    for (size_t at = text.Begin(); at < text.End();) {
        const Line line = LineAt(text, at);
        const Parsed parsed = Parse(text, line);
        if (parsed.kind == Parsed::header) {
            found.back().end = line.begin;
            int target = -1;
            for (size_t s = 0; s < sections.size() && target < 0; ++s)
                if (SameName(text, parsed.name, sections[s].name))
                    target = static_cast<int>(s);
            found.push_back({line.begin, text.End(), target});
        }
        at = line.end;
    }
    return found;
}

// One "name=value" line with its line break.
void AppendKeyLine(const Text& text, std::string& out, const std::string& name,
                   const std::string& value)
{
    text.Append(out, name);
    text.Append(out, "=", 1);
    text.Append(out, value);
    text.Append(out, kBreak, 2);
}

// The first copy of a section whose keys are set: each line of a key that is set gets the new
// value (a line whose value is already that stays as it is), and the keys that were not there
// follow the section's last line that is not blank.
void UpdateSection(const Text& text, const std::string& old, const FileSection& section,
                   const Section& keys, std::string& out)
{
    std::vector<bool> present(keys.keys.size(), false);
    // Where the new keys go: after the last line that is not blank.
    size_t insertAt = section.begin;
    bool insertNeedsBreak = false;
    std::string body;
    size_t copied = section.begin;
    for (size_t at = section.begin; at < section.end;) {
        const Line line = LineAt(text, at);
        const Parsed parsed = Parse(text, line);
        at = line.end;
        if (parsed.kind == Parsed::blank)
            continue;
        insertAt = line.end;
        insertNeedsBreak = line.end == line.contentEnd;
        if (parsed.kind != Parsed::key)
            continue;
        for (size_t k = 0; k < keys.keys.size(); ++k) {
            if (present[k] || !SameName(text, parsed.name, keys.keys[k].name))
                continue;
            present[k] = true;
            if (parsed.hasValue && SameName(text, parsed.value, keys.keys[k].value, true))
                break;
            // The key's name as the file spells it, the new value, the line's own break.
            const Span name = UpToNul(text, parsed.name);
            out.append(old, copied, line.begin - copied);
            out.append(old, name.begin, name.end - name.begin);
            text.Append(out, "=", 1);
            text.Append(out, keys.keys[k].value);
            out.append(old, line.contentEnd, line.end - line.contentEnd);
            copied = line.end;
            break;
        }
    }
    for (size_t k = 0; k < keys.keys.size(); ++k) {
        if (present[k])
            continue;
        out.append(old, copied, insertAt - copied);
        copied = insertAt;
        if (insertNeedsBreak) {
            text.Append(out, kBreak, 2);
            insertNeedsBreak = false;
        }
        AppendKeyLine(text, out, keys.keys[k].name, keys.keys[k].value);
    }
    out.append(old, copied, section.end - copied);
}

}  // namespace

std::string Compose(const std::string& old, const std::vector<Section>& sections,
                    const TextRules& rules)
{
    const Text text(old, rules);
    const std::vector<FileSection> found = FindSections(text, sections);

    std::string out;
    size_t added = 0;
    for (const Section& section : sections) {
        added += section.name.size() + 4;
        for (const Key& key : section.keys)
            added += key.name.size() + key.value.size() + 3;
    }
    out.reserve(old.size() + added * text.Unit());
    out.append(old, 0, text.Begin());

    std::vector<bool> written(sections.size(), false);
    for (const FileSection& section : found) {
        if (section.target < 0 || written[static_cast<size_t>(section.target)]) {
            // Another program's section, or a later copy of one the program updates: the
            // profile functions neither read nor write it.
            if (section.target < 0 || !sections[static_cast<size_t>(section.target)].replace)
                out.append(old, section.begin, section.end - section.begin);
            continue;
        }
        const Section& target = sections[static_cast<size_t>(section.target)];
        if (target.replace)
            continue;
        written[static_cast<size_t>(section.target)] = true;
        UpdateSection(text, old, section, target, out);
    }

    // The file's last line gets its break before anything follows it.
    if (LastLineOpen(Text(out, rules))) {
        bool appends = false;
        for (size_t s = 0; s < sections.size(); ++s)
            appends = appends || sections[s].replace || !written[s];
        if (appends)
            text.Append(out, kBreak, 2);
    }
    for (size_t s = 0; s < sections.size(); ++s) {
        if (written[s])
            continue;
        text.Append(out, "[", 1);
        text.Append(out, sections[s].name);
        text.Append(out, "]", 1);
        text.Append(out, kBreak, 2);
        for (const Key& key : sections[s].keys)
            AppendKeyLine(text, out, key.name, key.value);
    }
    return out;
}

}  // namespace ini
