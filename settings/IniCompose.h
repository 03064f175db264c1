// The settings file's new content, composed in memory from the old file's bytes: the program's
// sections rewritten as the profile functions would write them, everything else kept as it was.
// Portable: bytes in, bytes out.
#pragma once
#include <string>
#include <vector>

namespace ini {

// The ANSI code page's double-byte characters, whose second byte can look like a "]" or a
// "[": the program fills it from the platform; the default has none. White space is the
// profile functions' own: tab, vertical tab, form feed, ^Z and space, nothing beyond ASCII
// (carriage return and line feed end a line).
struct TextRules {
    bool leadByte[256] = {};  // first byte of a double-byte character
};

struct Key {
    std::string name;   // ASCII
    std::string value;  // ASCII
};

// One section of the program, with the way it is written:
// - replace: every copy of the section (in any case) is removed, and it is written anew, with
//   these keys in this order, at the end of the file;
// - otherwise each key is set in the first copy of the section: a key already there (in any
//   case) gets the new value on its own line, a new one is added after the section's last line;
//   a section that is not there is written at the end of the file.
struct Section {
    std::string name;  // ASCII
    bool replace;
    std::vector<Key> keys;
};

// The new content of a file that held the bytes old, with sections applied in their order (so
// that the sections written at the end follow that order). Text added is ASCII in the file's
// encoding (its byte order mark says which; none is the ANSI code page), each line ended by
// CR LF. Every other byte stays as it was, except the odd last byte of a UTF-16 file, which the
// profile functions do not read either. Linear in the size of old plus the keys.
std::string Compose(const std::string& old, const std::vector<Section>& sections,
                    const TextRules& rules = TextRules());

}  // namespace ini
