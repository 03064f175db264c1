// The settings file's composition in memory: what it keeps byte for byte, what it writes, and,
// on generated files, the same sections and keys as the profile functions' model gives.
#include <doctest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "settings/IniCompose.h"

using ini::Compose;
using ini::Key;
using ini::Section;

namespace {

// The program's four sections in their write order, with a few keys each.
std::vector<Section> Program(const std::string& colour = "99", int handles = 2)
{
    std::vector<Key> positions;
    for (int i = 0; i < handles; ++i) {
        positions.push_back({"X00" + std::to_string(i), std::to_string(100 + i)});
        positions.push_back({"Y00" + std::to_string(i), std::to_string(-200 - i)});
    }
    return {
        {"Mirelo", false, {{"Temae", "1"}, {"Haikei", colour}}},
        {"MireloPos", true, positions},
        {"Scale", false, {{"Unit", "150"}}},
        {"ScalePos", true, {{"X000", "64"}, {"Y000", "64"}}},
    };
}

const char kFresh[] =
    "[Mirelo]\r\nTemae=1\r\nHaikei=99\r\n[MireloPos]\r\nX000=100\r\nY000=-200\r\nX001=101\r\n"
    "Y001=-201\r\n[Scale]\r\nUnit=150\r\n[ScalePos]\r\nX000=64\r\nY000=64\r\n";

// ASCII text as UTF-16 of either byte order, with its byte order mark.
std::string Utf16(const std::string& text, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
        if (!little)
            out += '\0';
        out += c;
        if (little)
            out += '\0';
    }
    return out;
}

}  // namespace

TEST_CASE("a file without the program's sections keeps every byte and gains them at its end")
{
    struct Case {
        const char* name;
        std::string old;
        std::string kept;  // the old file as it reads before the added sections
    };
    const Case cases[] = {
        {"no file", "", ""},
        {"CR LF", "[Other]\r\nfoo=bar\r\n", "[Other]\r\nfoo=bar\r\n"},
        {"LF only", "; note\n[Other]\n  foo = bar \n\n", "; note\n[Other]\n  foo = bar \n\n"},
        {"CR only", "[Other]\rfoo=bar\r\r", "[Other]\rfoo=bar\r\r"},
        {"no break at the end", "[Other]\nfoo=bar", "[Other]\nfoo=bar\r\n"},
        {"keys before any section", "loose=1\r\n[Other]\r\n", "loose=1\r\n[Other]\r\n"},
        {"names that only look like the program's", "[ Mirelo ]\nTemae=5\n[Mirelo2]\n[Scale\n",
         "[ Mirelo ]\nTemae=5\n[Mirelo2]\n[Scale\n"},
        {"bytes of no encoding", std::string("[\xFF\x80]\n\x01\x7F=\xFE\n", 10),
         std::string("[\xFF\x80]\n\x01\x7F=\xFE\n", 10)},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CHECK(Compose(c.old, Program()) == c.kept + kFresh);
    }
}

TEST_CASE("keys are set where the first copy of their section has them")
{
    // The key's own spelling and line break stay; new keys follow the last line that is not
    // blank; a later copy of the section is left alone, as the reader never sees it.
    const std::string old = "[other]\nTemae=5\n[mIRELO]\n  temae = 0 \r\nX=1\n\n\n"
                            "[Mirelo]\nHaikei=3\n[Scale]\r\nUnit=150\r\n";
    const std::string expected = "[other]\nTemae=5\n[mIRELO]\ntemae=1\r\nX=1\nHaikei=99\r\n\n\n"
                                 "[Mirelo]\nHaikei=3\n[Scale]\r\nUnit=150\r\n"
                                 "[MireloPos]\r\nX000=100\r\nY000=-200\r\nX001=101\r\nY001=-201\r\n"
                                 "[ScalePos]\r\nX000=64\r\nY000=64\r\n";
    CHECK(Compose(old, Program()) == expected);

    SUBCASE("a key already holding its value keeps its line as it is")
    {
        const std::string same = "[Mirelo]\nTemae = 1 \nHaikei=99\n";
        CHECK(Compose(same, {Program()[0]}) == same);
    }
    SUBCASE("a key line without a value, or with a comment after it, is the key")
    {
        CHECK(Compose("[Mirelo]\nTemae\nHaikei=99 ;old\n", {Program()[0]}) ==
              "[Mirelo]\nTemae=1\nHaikei=99\n");
    }
    SUBCASE("the last line of the file gets its break before a new key")
    {
        CHECK(Compose("[Mirelo]\nTemae=1", {Program()[0]}) ==
              "[Mirelo]\nTemae=1\r\nHaikei=99\r\n");
    }
}

TEST_CASE("every copy of a replaced section goes, in any case, and it is written once at the end")
{
    const std::string old = "[MireloPos]\nX000=1\n[Other]\na=1\n[mireloPOS]\n[MIRELOPOS]\nX009=9\n"
                            "; a comment inside\n\n[scalepos]\r\nX000=1\r\n[Tail]\rb=2\r";
    const std::string expected = "[Other]\na=1\n[Tail]\rb=2\r"
                                 "[Mirelo]\r\nTemae=1\r\nHaikei=99\r\n"
                                 "[MireloPos]\r\nX000=100\r\nY000=-200\r\nX001=101\r\nY001=-201\r\n"
                                 "[Scale]\r\nUnit=150\r\n[ScalePos]\r\nX000=64\r\nY000=64\r\n";
    CHECK(Compose(old, Program()) == expected);

    SUBCASE("20,000 copies")
    {
        std::string many = "[Other]\nkeep=1\n";
        for (int i = 0; i < 20000; ++i)
            many += i % 2 ? "[MireloPos]\nX000=5\nY000=6\n" : "[mirelopos]\r\nX000=7\r\n";
        CHECK(Compose(many, Program()) == std::string("[Other]\nkeep=1\n") + kFresh);
    }
}

TEST_CASE("UTF-16 and UTF-8 files are written in their own encoding")
{
    const std::string text = "[Other]\r\nfoo=bar\r\n[Mirelo]\r\nTemae=0\r\n";
    const std::string result = "[Other]\r\nfoo=bar\r\n[Mirelo]\r\nTemae=1\r\nHaikei=99\r\n";
    for (const bool little : {true, false}) {
        CAPTURE(little);
        CHECK(Compose(Utf16(text, little), {Program()[0]}) == Utf16(result, little));
        // An odd last byte is no character; the profile functions drop it.
        CHECK(Compose(Utf16(text, little) + "x", {Program()[0]}) == Utf16(result, little));
    }
    CHECK(Compose("\xEF\xBB\xBF" + text, {Program()[0]}) == "\xEF\xBB\xBF" + result);
    // Without a byte order mark, the UTF-16 bytes are single bytes with NULs between them.
    CHECK(Compose(Utf16(text, true).substr(2), {}) == Utf16(text, true).substr(2));
}

TEST_CASE("white space and the ends of names as the profile functions see them")
{
    struct Case {
        const char* name;
        std::string old;
        std::string expected;
    };
    const std::vector<Section> temae = {{"Mirelo", false, {{"Temae", "1"}}}};
    const Case cases[] = {
        {"tabs, ^Z and vertical space around names",
         "\t[Mirelo]\x1A\n\x0B Temae\t=\x0C 0\x1A\n", "\t[Mirelo]\x1A\nTemae=1\n"},
        {"separators are no white space", "[Mirelo]\n\x1CTemae=0\n",
         "[Mirelo]\n\x1CTemae=0\nTemae=1\r\n"},
        {"white space beyond ASCII is none",
         "[Mirelo]\n\xA0Temae=0\n", "[Mirelo]\n\xA0Temae=0\nTemae=1\r\n"},
        {"text after the closing bracket", "[Mirelo] ; mine\nTemae=0\n", "[Mirelo] ; mine\nTemae=1\n"},
        {"the last bracket closes the name", "[Mirelo]x]\nTemae=0\n",
         "[Mirelo]x]\nTemae=0\n[Mirelo]\r\nTemae=1\r\n"},
        {"a NUL ends a section name", std::string("[Mirelo\0x]\nTemae=0\n", 19),
         std::string("[Mirelo\0x]\nTemae=1\n", 19)},
        {"a NUL ends a key name", std::string("[Mirelo]\nTemae\0x=0\n", 19), "[Mirelo]\nTemae=1\n"},
        {"nor in UTF-8", "\xEF\xBB\xBF[Mirelo]\n\xE3\x80\x80Temae=0\n",
         "\xEF\xBB\xBF[Mirelo]\n\xE3\x80\x80Temae=0\nTemae=1\r\n"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CHECK(Compose(c.old, temae) == c.expected);
    }
}

TEST_CASE("double-byte characters of the ANSI code page are read whole")
{
    // 0x83 0x5D is one character whose second byte is "]": with the code page's lead bytes the
    // line is no header, so the key under it belongs to the section above.
    const std::string old = "[Mirelo]\nHaikei=1\n[Other\x83]\nTemae=7\n";
    const std::vector<Section> temae = {{"Mirelo", false, {{"Temae", "1"}}}};
    CHECK(Compose(old, temae) == "[Mirelo]\nHaikei=1\nTemae=1\r\n[Other\x83]\nTemae=7\n");
    ini::TextRules rules;
    for (int b = 0x81; b <= 0x9F; ++b)
        rules.leadByte[b] = true;
    CHECK(Compose(old, temae, rules) == "[Mirelo]\nHaikei=1\n[Other\x83]\nTemae=1\n");
    // A lead byte at a line's end takes the line break with it, as the profile functions read
    // it: the next line is part of its line, so a header there is none, and the sections
    // written around it must not lean on it. A lone CR and a lone LF alike; CR LF keeps its LF.
    CHECK(Compose("[Mirelo]\n\x81\nTemae=0\n", temae, rules) ==
          "[Mirelo]\n\x81\nTemae=0\nTemae=1\r\n");
    const std::vector<Section> mirelo = {{"Mirelo", false, {{"IroMake3", "7"}}},
                                         {"ScalePos", true, {{"X000", "64"}}}};
    for (const std::string lineBreak : {"\r", "\n"}) {
        CAPTURE(lineBreak);
        const std::string odd = "[Other]" + lineBreak + "A=\x93" + lineBreak + "[ScalePos]" +
            lineBreak + "[Mirelo]" + lineBreak + "IroMake3=5" + lineBreak;
        // "[ScalePos]" is a part of A's value, so nothing is removed; "[Mirelo]" is the section.
        CHECK(Compose(odd, mirelo, rules) ==
              "[Other]" + lineBreak + "A=\x93" + lineBreak + "[ScalePos]" + lineBreak +
                  "[Mirelo]" + lineBreak + "IroMake3=7" + lineBreak + "[ScalePos]\r\nX000=64\r\n");
        // A file that ends in such a line gets a line break of its own before a new section.
        CHECK(Compose("[Other]" + lineBreak + "A=\x93" + lineBreak, mirelo, rules) ==
              "[Other]" + lineBreak + "A=\x93" + lineBreak +
                  "\r\n[Mirelo]\r\nIroMake3=7\r\n[ScalePos]\r\nX000=64\r\n");
    }
    CHECK(Compose("[Other]\r\nA=\x93\r\n[ScalePos]\r\n[Mirelo]\r\n", mirelo, rules) ==
          "[Other]\r\nA=\x93\r\n[Mirelo]\r\nIroMake3=7\r\n[ScalePos]\r\nX000=64\r\n");
}

// ---- The model: the sections and keys as the profile functions read a file, and the write
// that their calls make, to compare generated files against.

namespace {

struct ModelKey {
    std::string name;
    std::string value;
    bool hasValue;
};
struct ModelSection {
    std::string name;
    std::vector<ModelKey> keys;
};

bool Space(char c)
{
    return c == ' ' || c == '\t' || c == '\x0B' || c == '\x0C' || c == '\x1A';
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file in the ANSI code page, with no NUL: a run of CR and LF ends a line, as in the profile
// functions' reader, and a lead byte of the rules makes one character with the byte after it,
// whatever that is (a CR or LF there ends no line). A lead byte with a line break or nothing
// after it is no character of the code page: it reads as the code page's default character.
std::vector<ModelSection> Read(const std::string& file, const ini::TextRules& rules = {})
{
    std::vector<ModelSection> sections(1);
    // The file's characters, each one or two bytes.
    std::vector<std::string> chars;
    for (size_t i = 0; i < file.size(); ++i) {
        if (!rules.leadByte[static_cast<unsigned char>(file[i])]) {
            chars.push_back(file.substr(i, 1));
            continue;
        }
        const bool broken = i + 1 == file.size() || file[i + 1] == '\r' || file[i + 1] == '\n';
        chars.push_back(broken ? std::string("\x81\x45") : file.substr(i, 2));
        ++i;
    }
    auto isBreak = [&](size_t k) { return chars[k] == "\r" || chars[k] == "\n"; };
    auto space = [](const std::string& c) { return c.size() == 1 && Space(c[0]); };
    auto text = [&](size_t from, size_t to) {
        while (from < to && space(chars[from]))
            ++from;
        while (to > from && space(chars[to - 1]))
            --to;
        return std::vector<std::string>(chars.begin() + static_cast<long>(from),
                                        chars.begin() + static_cast<long>(to));
    };
    auto join = [&](const std::vector<std::string>& line, size_t from, size_t to, bool trim = true) {
        while (trim && from < to && space(line[from]))
            ++from;
        while (trim && to > from && space(line[to - 1]))
            --to;
        std::string out;
        for (size_t k = from; k < to; ++k)
            out += line[k];
        return out;
    };
    size_t at = 0;
    while (at < chars.size()) {
        size_t end = at;
        while (end < chars.size() && !isBreak(end))
            ++end;
        const std::vector<std::string> line = text(at, end);
        at = end;
        while (at < chars.size() && isBreak(at))
            ++at;
        if (line.empty())
            continue;
        size_t close = line.size();
        size_t equals = line.size();
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == "]")
                close = k;
            if (line[k] == "=" && equals == line.size())
                equals = k;
        }
        if (line[0] == "[" && close != line.size() && close > 0) {
            sections.push_back({join(line, 1, close, false), {}});
            continue;
        }
        if (equals == line.size())
            sections.back().keys.push_back({join(line, 0, line.size()), "", false});
        else
            sections.back().keys.push_back(
                {join(line, 0, equals), join(line, equals + 1, line.size()), true});
    }
    return sections;
}

// The profile calls of a save: keys set in the first copy of their section, replaced sections
// deleted in every copy and written anew.
void Write(std::vector<ModelSection>& model, const std::vector<Section>& program)
{
    for (const Section& section : program) {
        ModelSection* target = nullptr;
        if (section.replace) {
            for (size_t i = 1; i < model.size();)
                if (SameText(model[i].name, section.name))
                    model.erase(model.begin() + static_cast<long>(i));
                else
                    ++i;
        } else {
            for (size_t i = 1; i < model.size() && !target; ++i)
                if (SameText(model[i].name, section.name))
                    target = &model[i];
        }
        if (!target) {
            model.push_back({section.name, {}});
            target = &model.back();
        }
        for (const Key& key : section.keys) {
            ModelKey* found = nullptr;
            for (ModelKey& k : target->keys)
                if (!found && SameText(k.name, key.name))
                    found = &k;
            if (found) {
                found->value = key.value;
                found->hasValue = true;
            } else {
                target->keys.push_back({key.name, key.value, true});
            }
        }
    }
}

// The model as the profile functions write a file.
std::string Text(const std::vector<ModelSection>& model)
{
    std::string text;
    for (size_t i = 0; i < model.size(); ++i) {
        if (i > 0)
            text += "[" + model[i].name + "]\r\n";
        for (const ModelKey& key : model[i].keys)
            text += key.name + (key.hasValue ? "=" + key.value : "") + "\r\n";
    }
    return text;
}

// A file of random lines: the program's names in mixed case and copies, others' sections,
// comments, keys without values, white space, brackets and every kind of line break; with
// odd, values and lines that end in a byte that starts a double-byte character.
std::string Generated(std::mt19937& rng, bool odd = false)
{
    const char* leads[] = {"\x93", "\x81", "\xFC", "\x82\xA0\x93", "\x83]"};
    const char* sections[] = {"Mirelo", "mirelo", "MireloPos", "MIRELOPOS", "Scale", "ScalePos",
                              "scalepos", "Other", " Mirelo", "Mirelo]x", ""};
    const char* keys[] = {"Temae", "temae", "Haikei", "HAIKEI", "Unit", "X000", "x001", "Y001",
                          "Other", ";comment", "[broken", "="};
    const char* spaces[] = {"", "", " ", "\t", "  ", "\x1A", "\x1C", "\xA0"};
    const char* breaks[] = {"\r\n", "\r\n", "\n", "\r", "\n\r", "\r\n\r\n"};
    auto pick = [&rng](const auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)];
    };
    std::string file;
    const int lines = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < lines; ++i) {
        file += pick(spaces);
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 3) {
            file += std::string("[") + pick(sections) + "]";
        } else if (kind < 4) {
            file += pick(spaces);
        } else {
            file += pick(keys);
            if (kind < 9)
                file += std::string(pick(spaces)) + "=" + pick(spaces) +
                    std::to_string(std::uniform_int_distribution<int>(-5, 150)(rng));
        }
        if (odd && std::uniform_int_distribution<int>(0, 2)(rng) == 0)
            file += pick(leads);
        else
            file += pick(spaces);
        if (i + 1 < lines || kind % 2)
            file += pick(breaks);
    }
    return file;
}

}  // namespace

TEST_CASE("on generated files the result reads as the profile functions' write of the old file")
{
    // Without double-byte characters, and with a code page's lead bytes at the ends of lines.
    ini::TextRules leads;
    for (int b = 0x81; b <= 0xFC; ++b)
        leads.leadByte[b] = b <= 0x9F || b >= 0xE0;
    for (const bool odd : {false, true}) {
        const ini::TextRules rules = odd ? leads : ini::TextRules();
        std::mt19937 rng(odd ? 20270103 : 20261220);
        for (int run = 0; run < 3000; ++run) {
            const std::string old = Generated(rng, odd);
            CAPTURE(odd);
            CAPTURE(old);
            const std::vector<Section> program = Program(std::to_string(run), 1 + run % 3);
            std::vector<ModelSection> expected = Read(old, rules);
            Write(expected, program);
            const std::string composed = Compose(old, program, rules);
            CHECK(Text(Read(composed, rules)) == Text(expected));
            // A file in the form the profile functions write comes out byte for byte as they
            // write it.
            CHECK(Compose(Text(Read(old, rules)), program, rules) == Text(expected));
            // With the sections it updates before those it replaces, as the program gives them,
            // a second save writes what the first wrote.
            std::vector<Section> stable;
            for (const bool replace : {false, true})
                for (const Section& section : program)
                    if (section.replace == replace)
                        stable.push_back(section);
            const std::string first = Compose(old, stable, rules);
            CHECK(Compose(first, stable, rules) == first);
        }
    }
}
