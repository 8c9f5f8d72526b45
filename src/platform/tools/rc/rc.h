// The resource compiler's stages share these types: the lexer and
// preprocessor turn the script into tokens (preprocessor.cpp), expressions
// are evaluated over tokens (expressions.cpp), statements turn tokens into
// resources (statements.cpp), and the writers turn resources into the .res
// file and the C++ source that embeds it (writers.cpp). The compiled formats
// themselves are described once, in the resources layer's rcformat.h.
#pragma once

#include "rcformat.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rc {

using Bytes = std::vector<std::uint8_t>;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Tokens ----------------------------------------------------------------------

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;      // identifier, punctuation, or the decoded UTF-8 string
    long long value = 0;   // numbers
    std::string where;     // file:line for messages
};

// Splits one logical source into tokens; preprocessor lines are handled by the caller.
void Tokenize(const std::string& src, const std::string& where, std::vector<Token>& out);
// A UTF-8 string as UTF-16; where names the place for the error message.
std::u16string Utf16(const std::string& s, const std::string& where);
// Removes comments from one line, keeping strings intact; bInComment carries a
// block comment over to the next line (and keeps a # inside one from being a directive).
std::string StripComments(const std::string& line, bool& bInComment);
Bytes ReadFile(const std::string& path);

// Little-endian fields of a file the script names (bitmaps, icons) or of
// bytes already written; a read past the end is an error.
inline std::uint32_t Rd16(const Bytes& b, std::size_t at)
{
    CResByteReader r(b.data(), b.size(), at);
    const WORD w = r.Word();
    if (r.Failed())
        throw Error("truncated image file");
    return w;
}

inline std::uint32_t Rd32(const Bytes& b, std::size_t at)
{
    return Rd16(b, at) | (Rd16(b, at + 2) << 16);
}

struct Resource {
    std::uint16_t type;
    std::uint16_t name;
    std::uint16_t lang;
    std::uint16_t memFlags;
    Bytes data;
};

class Compiler {
public:
    std::vector<std::string> includeDirs;
    std::map<std::string, std::string> defines;
    std::vector<Resource> resources;

    void CompileFile(const std::string& path);

private:
    std::vector<Token> m_toks;
    std::size_t m_pos = 0;
    std::string m_baseDir;
    std::uint16_t m_lang = 0;
    std::uint16_t m_nextIcon = 1;

    std::string FindInclude(const std::string& name, const std::string& fromDir);

    // Lines starting with # are directives; everything else is tokenized when active.
    void Preprocess(const std::string& path, int depth);

    // A header: only #define / #include / conditionals matter; C++ declarations are skipped.
    void ReadDefines(const std::string& path, int depth);

    bool EvalCondition(const std::string& expr, const std::string& where);

    // ---- Expressions: | & + - ~ ! NOT, parentheses, numbers, names ----

    long long ExprIn(const std::vector<Token>& t, std::size_t& p, int depth);

    long long Unary(const std::vector<Token>& t, std::size_t& p, int depth);

    void Expect(const std::vector<Token>& t, std::size_t& p, const std::string& s);

    // ---- Statement parsing over m_toks ----

    const Token& Peek(std::size_t ahead = 0) const { return m_toks[std::min(m_pos + ahead, m_toks.size() - 1)]; }
    const Token& Next() { const Token& t = Peek(); if (m_pos < m_toks.size() - 1) ++m_pos; return t; }
    bool IsWord(const std::string& w, std::size_t ahead = 0) const;
    bool IsPunct(const std::string& w) const { return Peek().kind == Tok::Punct && Peek().text == w; }
    bool Accept(const std::string& w);
    long long Expr() { return ExprIn(m_toks, m_pos, 0); }
    void Comma() { Accept(","); }
    [[noreturn]] void Fail(const std::string& what) { throw Error(Peek().where + ": " + what + ", found '" + Peek().text + "'"); }
    std::string StringTok();
    std::u16string Text() { std::string w = Peek().where; return Utf16(StringTok(), w); }
    void Begin();
    bool AtEndBlock() { return IsWord("END") || IsPunct("}"); }
    void EndBlock();
    std::uint16_t Word16(long long v, const std::string& what);

    void Add(std::uint16_t type, std::uint16_t name, Bytes data, std::uint16_t memFlags = AFX_RES_MEMFLAGS);

    // Optional memory attributes after the type keyword.
    void SkipAttributes();

    std::string FilePath(const std::string& name);

    void Statement();

    // Options between a resource's header and BEGIN that this program does not use.
    void SkipOptions(const std::vector<std::string>& allowed);

    // Standard menu template: header (version 0, header size 0), then items.
    void Menu(std::uint16_t name);

    void MenuItems(Bytes& b);

    std::uint16_t MenuOptions();

    // 8-byte entries: flags, key, command, padding; the last carries 0x80.
    void Accelerators(std::uint16_t name);

    // Words: version 1, width, height, count, then each entry's command id.
    void ToolBar(std::uint16_t name);

    // A .bmp file without its 14-byte file header.
    void Bitmap(std::uint16_t name);

    // An .ico file: each image becomes an RT_ICON, the directory an RT_GROUP_ICON.
    void Icon(std::uint16_t name);

    // Name-or-ordinal: a string, or 0xFFFF and a number.
    void NameOrd(Bytes& b, bool bString, const std::u16string& s, std::uint16_t ord);

    struct Control {
        std::uint32_t style = 0, exStyle = 0, helpId = 0;
        std::int32_t id = 0;
        std::int16_t x = 0, y = 0, cx = 0, cy = 0;
        bool classIsString = false;
        std::u16string className;
        std::uint16_t classOrd = 0;
        bool textIsString = true;
        std::u16string text;
        std::uint16_t textOrd = 0;
    };

    std::int16_t Coord() { Comma(); return static_cast<std::int16_t>(Expr()); }

    void Dialog(std::uint16_t name);

    Control DialogControl();

    // Strings gather into bundles of 16, per language; written at the end.
    void StringTable();

    std::map<std::pair<std::uint16_t, std::uint16_t>, std::map<int, std::u16string>> m_stringBundles;

    void FinishStrings();

    // VS_VERSIONINFO: nodes of (length, value length, type, key, padding, value, children).
    struct VNode {
        std::u16string key;
        bool text = true;
        Bytes value;
        std::uint16_t valueLength = 0;
        std::vector<VNode> children;
    };

    static Bytes Serialize(const VNode& n);

    VNode VersionBlock(const std::u16string& key);

    void VersionInfo(std::uint16_t name);
};

// The .res file of the resources, with the empty entry that marks a 32-bit resource file first.
Bytes ResourceFile(const std::vector<Resource>& resources);
// Writes the file through a temporary one beside it.
void WriteFile(const std::string& path, const std::string& bytes);
// The C++ source that embeds the .res bytes and registers them with the loader.
std::string EmbedSource(const Bytes& res);

} // namespace rc
