// The resource compiler: reads a resource script (UTF-8) and writes a compiled
// resource file (.res) and, optionally, a C++ source that embeds those bytes
// and registers them with the resource loader.
//
//   korvalith_rc [-I dir]... [-D name[=value]]... -o out.res [-c out.cpp] script.rc
//
// The script language is the classic one, restricted to what a program of this
// kind uses: #include / #define / #ifdef / #ifndef / #if defined / #else / #endif,
// LANGUAGE, MENU, ACCELERATORS, TOOLBAR, BITMAP, ICON, DIALOGEX, STRINGTABLE,
// VERSIONINFO and raw files under a numeric type (RT_MANIFEST). Names in
// expressions are resolved from #define lines; resource names must be numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Carries each failure, from a bad option to a script error, up to main, which prints the text and
// returns 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Tokens ----------------------------------------------------------------------

enum class Tok { End, Ident, Number, String, Punct };

// The unit passed from the lexer to the parser. An End token closes each list that is parsed, and
// its empty text keeps it from matching a keyword or mark.
struct Token {
    Tok kind = Tok::End;
    // For numbers this holds the digits without their suffix, which is what error messages show.
    std::string text;      // identifier, punctuation, or the decoded UTF-8 string
    // Stays 0 for the other kinds, so kind has to be checked before this is used.
    long long value = 0;   // numbers
    std::string where;     // file:line for messages
};

// Compares ASCII ranges directly, so the result does not depend on the locale and bytes of
// multibyte UTF-8 characters do not count as letters.
bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Splits one logical source into tokens; preprocessor lines are handled by the caller.
void Tokenize(const std::string& src, const std::string& where, std::vector<Token>& out)
{
    // Macro bodies and #if conditions come through here as well as script lines, which is why
    // comments are handled again although StripComments removes them from script lines.
    std::size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            std::size_t e = src.find("*/", i + 2);
            i = e == std::string::npos ? src.size() : e + 2;
        } else if (IsIdentStart(c)) {
            std::size_t b = i;
            while (i < src.size() && IsIdentChar(src[i]))
                ++i;
            out.push_back({Tok::Ident, src.substr(b, i - b), 0, where});
        } else if (c >= '0' && c <= '9') {
            std::size_t b = i;
            // The run includes letters so that hex digits and suffixes stay with the number. It
            // starts with a digit, so removing suffixes below cannot empty it.
            while (i < src.size() && IsIdentChar(src[i]))
                ++i;
            std::string s = src.substr(b, i - b);
            while (!s.empty() && (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u'))
                s.pop_back();
            char* pEnd = nullptr;
            // The prefix sets the base: 0x20L loses its L and gives 32, and 020 is octal and gives
            // 16. strtoll clamps a value that is too large to the limit of long long.
            long long v = std::strtoll(s.c_str(), &pEnd, 0);
            // Anything left unread, such as the ab in 12ab, makes the whole token an error.
            if (*pEnd != '\0')
                throw Error(where + ": bad number " + src.substr(b, i - b));
            out.push_back({Tok::Number, s, v, where});
        } else if (c == '"') {
            // "" inside a string is a quote; backslash escapes as in C.
            std::string s;
            ++i;
            for (;;) {
                if (i >= src.size())
                    throw Error(where + ": unterminated string");
                char d = src[i++];
                if (d == '"') {
                    // A doubled quote is looked for before the string is closed, so "a""b" is one
                    // token with the text a"b.
                    if (i < src.size() && src[i] == '"') {
                        s += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (d == '\\' && i < src.size()) {
                    char e = src[i++];
                    switch (e) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case 'r': s += '\r'; break;
                    case 'a': s += '\b'; break;
                    // The zero is stored as a real character; std::string carries it, and Utf16
                    // turns it into a zero code unit.
                    case '0': s += '\0'; break;
                    case '\\': s += '\\'; break;
                    case '"': s += '"'; break;
                    default: s += '\\'; s += e; break;
                    }
                    continue;
                }
                s += d;
            }
            out.push_back({Tok::String, s, 0, where});
        } else {
            // A byte that starts no other token becomes punctuation here, and the parser reports
            // it if it does not fit.
            out.push_back({Tok::Punct, std::string(1, c), 0, where});
            ++i;
        }
    }
}

// Resource text is stored as UTF-16, while the script is UTF-8. Lead bytes tell the length: 0xC3
// 0xA9 has n = 1 and gives (3 << 6) | 0x29 = 0xE9. A stray continuation byte matches none of the
// lead patterns and is refused.
std::u16string Utf16(const std::string& s, const std::string& where)
{
    std::u16string r;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        int n = 0;
        if (c < 0x80) { cp = c; n = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; }
        else throw Error(where + ": text is not UTF-8");
        // Checked once for the whole sequence, so the loop below can index without a test of its
        // own.
        if (n > 0 && i + static_cast<std::size_t>(n) >= s.size())
            throw Error(where + ": text is not UTF-8");
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                throw Error(where + ": text is not UTF-8");
            cp = (cp << 6) | (d & 0x3F);
        }
        i += static_cast<std::size_t>(n) + 1;
        // The lower and upper ten bits go into separate units, the high surrogate first, as UTF-16
        // requires.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
    }
    return r;
}

// Removes comments from one line, keeping strings intact; bInComment carries a
// block comment over to the next line (and keeps a # inside one from being a directive).
std::string StripComments(const std::string& line, bool& bInComment)
{
    // A string is taken to end with its line, so bInString starts afresh on each call, while
    // bInComment belongs to the caller.
    std::string out;
    bool bInString = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        char c = line[k];
        char n = k + 1 < line.size() ? line[k + 1] : '\0';
        if (bInComment) {
            if (c == '*' && n == '/') {
                bInComment = false;
                ++k;
            }
            continue;
        }
        if (bInString) {
            out += c;
            if (c == '\\' && n != '\0') {
                // Copying the pair in one step hides an escaped quote from the test that ends the
                // string.
                out += n;
                ++k;
            } else if (c == '"') {
                bInString = false;
            }
            continue;
        }
        if (c == '/' && n == '/')
            break;
        if (c == '/' && n == '*') {
            bInComment = true;
            ++k;
            out += ' ';
            continue;
        }
        if (c == '"')
            bInString = true;
        out += c;
    }
    // Restores the line break that getline removed.
    return out + "\n";
}

// ---- Output helpers -------------------------------------------------------------------

void W(Bytes& b, std::uint32_t v)
{
    // Low byte first, as Windows resource data requires. Bits above 16 are dropped, so callers
    // that need a range check do it beforehand.
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void D(Bytes& b, std::uint32_t v)
{
    // Low word first: 0x12345678 is written as 78 56 34 12.
    W(b, v & 0xFFFF);
    W(b, v >> 16);
}

// Writes the UTF-16 units and a zero word. String bundles turn the zero off, because they store a
// length in front instead.
void Str(Bytes& b, const std::u16string& s, bool bZero = true)
{
    for (char16_t c : s)
        W(b, c);
    if (bZero)
        W(b, 0);
}

// Pads with zeros up to a multiple of four: 38 bytes become 40, and 40 stay 40. The count runs
// from the start of b, so b itself has to begin on such a boundary in its final place.
void Align4(Bytes& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// Overwrites two bytes that were written earlier. It is used for values known only later, such as
// an end flag or a total length.
void Put(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Reads a little-endian word and checks the bounds first, so a cut-off image file ends in an error
// rather than a read past the buffer. It also rereads flag words the compiler has just written.
std::uint32_t Rd16(const Bytes& b, std::size_t at)
{
    if (at + 2 > b.size())
        throw Error("truncated image file");
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t Rd32(const Bytes& b, std::size_t at)
{
    // Each half makes its own bounds check. The unsigned result of Rd16 makes the shift by 16 well
    // defined.
    return Rd16(b, at) | (Rd16(b, at + 2) << 16);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw Error("cannot read " + path);
    // The extra parentheses keep this from being parsed as a function declaration.
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A bare file name gives ".". For a file in the root the result is empty, and FindInclude then
// still builds a correct path, since it puts a slash after the folder.
std::string DirOf(const std::string& path)
{
    std::size_t n = path.find_last_of('/');
    return n == std::string::npos ? std::string(".") : path.substr(0, n);
}

// ---- The compiler ---------------------------------------------------------------------

constexpr std::uint16_t RT_ICON = 3, RT_BITMAP = 2, RT_MENU = 4, RT_DIALOG = 5, RT_STRING = 6,
                        RT_ACCELERATOR = 9, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_TOOLBAR = 241;

// One finished resource, waiting for main to write it. Type and name are numbers here; names in
// text form have no place in this structure.
struct Resource {
    std::uint16_t type;
    std::uint16_t name;
    // The language that was in force when the resource was added, not a property of its data.
    std::uint16_t lang;
    // Copied as it is into the entry header.
    std::uint16_t memFlags;
    Bytes data;
};

// Turns a script into a list of resources. Preprocess fills m_toks, Statement consumes it through
// m_pos, and each parser method builds its bytes and hands them to Add. Set includeDirs and
// defines before CompileFile and read resources after it. An error leaves the object half filled,
// so it should not be used further.
class Compiler {
public:
    std::vector<std::string> includeDirs;
    // Filled from -D options and #define lines. The values are unevaluated text, so a definition
    // may refer to a name that is defined later.
    std::map<std::string, std::string> defines;
    std::vector<Resource> resources;

    // Since all files are read before the first statement is parsed, an expression in a statement
    // sees the final set of definitions, wherever its name was defined.
    void CompileFile(const std::string& path)
    {
        m_baseDir = DirOf(path);
        Preprocess(path, 0);
        m_pos = 0;
        while (Peek().kind != Tok::End)
            Statement();
        // Must follow the last statement, as any STRINGTABLE may add to a bundle that an earlier
        // one began.
        FinishStrings();
    }

private:
    std::vector<Token> m_toks;
    std::size_t m_pos = 0;
    // Folder of the main script; files named by resources are looked up from here, even when an
    // included script names them.
    std::string m_baseDir;
    // Set by LANGUAGE and applied to each resource added after it; 0 until then.
    std::uint16_t m_lang = 0;
    // Runs on across all ICON statements, so the images of different icons get different ids.
    std::uint16_t m_nextIcon = 1;

    std::string FindInclude(const std::string& name, const std::string& fromDir)
    {
        std::vector<std::string> dirs{fromDir};
        dirs.insert(dirs.end(), includeDirs.begin(), includeDirs.end());
        for (const std::string& d : dirs) {
            std::string p = d + "/" + name;
            // Opening the file is the test; the temporary stream closes again at once.
            if (std::ifstream(p))
                return p;
        }
        throw Error("include file not found: " + name);
    }

    // Lines starting with # are directives; everything else is tokenized when active.
    void Preprocess(const std::string& path, int depth)
    {
        if (depth > 16)
            throw Error("includes nested too deeply: " + path);
        // Read as raw bytes, so the check for a byte order mark below sees the file unchanged.
        Bytes raw = ReadFile(path);
        std::string text(raw.begin(), raw.end());
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        std::istringstream in(text);
        std::string line;
        int lineNo = 0;
        std::vector<bool> active;  // one entry per open conditional
        std::vector<bool> taken;
        bool bInComment = false;
        // A line counts when all enclosing conditionals are true; with none open the result is
        // true.
        auto isActive = [&] {
            for (bool b : active)
                if (!b)
                    return false;
            return true;
        };
        while (std::getline(in, line)) {
            ++lineNo;
            std::string where = path + ":" + std::to_string(lineNo);
            while (!line.empty() && line.back() == '\\') {  // continued lines
                line.pop_back();
                std::string next;
                if (!std::getline(in, next))
                    break;
                ++lineNo;
                line += next;
            }
            std::size_t first = line.find_first_not_of(" \t");
            // The test for bInComment comes first, because a # inside a block comment that began
            // on an earlier line is text.
            if (!bInComment && first != std::string::npos && line[first] == '#') {
                std::istringstream dl(line.substr(first + 1));
                std::string dir;
                dl >> dir;
                std::string rest;
                std::getline(dl, rest);
                std::size_t cm = rest.find("//");
                if (cm != std::string::npos)
                    rest.erase(cm);
                auto trim = [](std::string s) {
                    std::size_t b = s.find_first_not_of(" \t\r");
                    std::size_t e = s.find_last_not_of(" \t\r");
                    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
                };
                rest = trim(rest);
                if (dir == "ifdef" || dir == "ifndef") {
                    bool bDef = defines.count(rest) != 0;
                    bool b = dir == "ifdef" ? bDef : !bDef;
                    active.push_back(b);
                    taken.push_back(b);
                } else if (dir == "if") {
                    // Evaluated with the definitions known at this line, unlike expressions in
                    // statements.
                    bool b = EvalCondition(rest, where);
                    active.push_back(b);
                    taken.push_back(b);
                } else if (dir == "else") {
                    if (active.empty())
                        throw Error(where + ": #else without #if");
                    // Uses taken instead of flipping active, so a second #else cannot switch the
                    // first branch back on.
                    active.back() = !taken.back();
                    taken.back() = true;
                } else if (dir == "endif") {
                    if (active.empty())
                        throw Error(where + ": #endif without #if");
                    active.pop_back();
                    taken.pop_back();
                } else if (!isActive()) {
                    continue;
                } else if (dir == "include") {
                    std::string name = rest;
                    // "<a.h>" and "\"a.h\"" both become a.h by dropping the first and last
                    // character.
                    if (name.size() >= 2 && (name[0] == '"' || name[0] == '<'))
                        name = name.substr(1, name.size() - 2);
                    std::string file = FindInclude(name, DirOf(path));
                    // Headers contribute their #define lines only; scripts contribute everything.
                    bool bScript = file.size() > 3 && (file.substr(file.size() - 3) == ".rc" ||
                                                       file.substr(file.size() - 3) == ".rc2");
                    if (bScript)
                        Preprocess(file, depth + 1);
                    else
                        ReadDefines(file, depth + 1);
                } else if (dir == "define") {
                    std::size_t e = 0;
                    while (e < rest.size() && IsIdentChar(rest[e]))
                        ++e;
                    if (e < rest.size() && rest[e] == '(')
                        continue;  // function-like macros are C++'s business
                    std::size_t cm2 = rest.find("/*");
                    // Later definitions replace earlier ones without a warning, including those
                    // given with -D.
                    defines[rest.substr(0, e)] = trim(rest.substr(e, cm2 == std::string::npos ? std::string::npos : cm2 - e));
                } else if (dir == "undef") {
                    defines.erase(rest);
                }
                continue;  // #pragma and others are ignored
            }
            if (!isActive())
                continue;
            // Comment state passes from line to line through bInComment, and the tokens carry the
            // position of the line they came from.
            Tokenize(StripComments(line, bInComment), where, m_toks);
        }
        if (!active.empty())
            throw Error(path + ": unterminated #if");
        // Added once, behind everything the includes contributed; Peek and Next depend on its
        // being last.
        if (depth == 0)
            m_toks.push_back({Tok::End, "", 0, path + ": end"});
    }

    // A header: only #define / #include / conditionals matter; C++ declarations are skipped.
    void ReadDefines(const std::string& path, int depth)
    {
        // The script's tokens are set aside while the header is read into an empty list. The
        // second swap brings them back, and the header's tokens go away with saved.
        std::vector<Token> saved;
        saved.swap(m_toks);
        Preprocess(path, depth);
        m_toks.swap(saved);
    }

    bool EvalCondition(const std::string& expr, const std::string& where)
    {
        // Supports "defined(X)", "defined X", "!defined(X)" and numeric expressions.
        std::string e = expr;
        for (;;) {
            std::size_t p = e.find("defined");
            if (p == std::string::npos)
                break;
            std::size_t q = p + 7;
            while (q < e.size() && (e[q] == ' ' || e[q] == '('))
                ++q;
            std::size_t r = q;
            while (r < e.size() && IsIdentChar(e[r]))
                ++r;
            std::string name = e.substr(q, r - q);
            while (r < e.size() && (e[r] == ' ' || e[r] == ')'))
                ++r;
            // Each pass removes one "defined" together with its name, so the loop comes to an end.
            // The spaces keep the digit separate from what stands next to it.
            e = e.substr(0, p) + (defines.count(name) ? " 1 " : " 0 ") + e.substr(r);
        }
        std::vector<Token> toks;
        Tokenize(e, where, toks);
        toks.push_back({Tok::End, "", 0, where});
        std::size_t pos = 0;
        return ExprIn(toks, pos, 0) != 0;
    }

    // ---- Expressions: | & + - ~ ! NOT, parentheses, numbers, names ----

    long long ExprIn(const std::vector<Token>& t, std::size_t& p, int depth)
    {
        // Parentheses and names each add one level, which bounds definitions that refer to
        // themselves or to each other.
        if (depth > 32)
            throw Error(t[p].where + ": expression nested too deeply");
        // No operator binds tighter than another: 8|1&1 is (8|1)&1 = 1. Use parentheses in the
        // script where the order matters.
        long long v = Unary(t, p, depth);
        for (;;) {
            const Token& k = t[p];
            if (k.kind != Tok::Punct)
                return v;
            if (k.text == "|") { ++p; v |= Unary(t, p, depth); }
            else if (k.text == "&") { ++p; v &= Unary(t, p, depth); }
            else if (k.text == "+") { ++p; v += Unary(t, p, depth); }
            else if (k.text == "-") { ++p; v -= Unary(t, p, depth); }
            else return v;
        }
    }

    // Reads one operand with its prefix operators. A prefix applies to the operand next to it, so
    // -1+3 is 2. At the End token it throws without moving p, so the caller cannot run past the
    // list.
    long long Unary(const std::vector<Token>& t, std::size_t& p, int depth)
    {
        const Token& k = t[p];
        if (k.kind == Tok::Punct && k.text == "-") { ++p; return -Unary(t, p, depth); }
        if (k.kind == Tok::Punct && k.text == "~") { ++p; return ~Unary(t, p, depth); }
        if (k.kind == Tok::Punct && k.text == "!") { ++p; return !Unary(t, p, depth); }
        if (k.kind == Tok::Ident && k.text == "NOT") { ++p; return ~Unary(t, p, depth); }
        if (k.kind == Tok::Punct && k.text == "(") {
            ++p;
            // A cast such as (unsigned short) is skipped.
            if (t[p].kind == Tok::Ident && !defines.count(t[p].text)) {
                // Looks ahead with q and moves p only when the closing parenthesis proves that
                // this is a cast. For (unsigned short)5 the two words are skipped and 5 is
                // returned.
                std::size_t q = p;
                while (t[q].kind == Tok::Ident)
                    ++q;
                if (t[q].kind == Tok::Punct && t[q].text == ")") {
                    p = q + 1;
                    return Unary(t, p, depth);
                }
            }
            long long v = ExprIn(t, p, depth + 1);
            Expect(t, p, ")");
            return v;
        }
        if (k.kind == Tok::Number) { ++p; return k.value; }
        if (k.kind == Tok::Ident) {
            ++p;
            auto it = defines.find(k.text);
            if (it == defines.end())
                throw Error(k.where + ": unknown name " + k.text);
            std::vector<Token> sub;
            // The position of the use is passed on, so an error inside the definition is reported
            // where the name appears.
            Tokenize(it->second, k.where, sub);
            sub.push_back({Tok::End, "", 0, k.where});
            std::size_t sp = 0;
            long long v = ExprIn(sub, sp, depth + 1);
            // Text left over, as in a definition of "5 6", means that the name does not stand for
            // a single value. An empty definition has already failed in ExprIn.
            if (sub[sp].kind != Tok::End)
                throw Error(k.where + ": cannot evaluate " + k.text + " = " + it->second);
            return v;
        }
        throw Error(k.where + ": expected a value, found '" + k.text + "'");
    }

    void Expect(const std::vector<Token>& t, std::size_t& p, const std::string& s)
    {
        if (t[p].text != s || t[p].kind == Tok::String)
            throw Error(t[p].where + ": expected '" + s + "', found '" + t[p].text + "'");
        ++p;
    }

    // ---- Statement parsing over m_toks ----

    const Token& Peek(std::size_t ahead = 0) const { return m_toks[std::min(m_pos + ahead, m_toks.size() - 1)]; }
    // Does not move past the End token, so reading on at the end of the script returns End again.
    // The reference stays valid while statements are parsed, because m_toks no longer changes
    // then.
    const Token& Next() { const Token& t = Peek(); if (m_pos < m_toks.size() - 1) ++m_pos; return t; }
    bool IsWord(const std::string& w, std::size_t ahead = 0) const
    {
        return Peek(ahead).kind == Tok::Ident && Peek(ahead).text == w;
    }
    bool IsPunct(const std::string& w) const { return Peek().kind == Tok::Punct && Peek().text == w; }
    // Takes the token only if it matches, which lets callers try one keyword after another. A
    // string with the same text does not match.
    bool Accept(const std::string& w)
    {
        if ((Peek().kind == Tok::Punct || Peek().kind == Tok::Ident) && Peek().text == w) {
            Next();
            return true;
        }
        return false;
    }
    // Stops in front of the first token that cannot continue the expression, such as a comma or a
    // keyword.
    long long Expr() { return ExprIn(m_toks, m_pos, 0); }
    // The comma may be missing: "10 20" still reads as two values. "10 -5", however, is read as
    // the single value 5, so a negative value needs its comma.
    void Comma() { Accept(","); }
    // Reports the current token, so it has to be called before the offending token is consumed.
    [[noreturn]] void Fail(const std::string& what) { throw Error(Peek().where + ": " + what + ", found '" + Peek().text + "'"); }
    std::string StringTok()
    {
        if (Peek().kind != Tok::String)
            Fail("expected a string");
        return Next().text;
    }
    // The position is saved first because StringTok moves on to the next token.
    std::u16string Text() { std::string w = Peek().where; return Utf16(StringTok(), w); }
    void Begin()
    {
        if (!Accept("BEGIN") && !Accept("{"))
            Fail("expected BEGIN");
    }
    bool AtEndBlock() { return IsWord("END") || IsPunct("}"); }
    void EndBlock()
    {
        if (!Accept("END") && !Accept("}"))
            Fail("expected END");
    }
    // Accepts signed and unsigned 16-bit values alike: -1 is stored as 0xFFFF, while 65536 is
    // refused.
    std::uint16_t Word16(long long v, const std::string& what)
    {
        if (v < -32768 || v > 0xFFFF)
            throw Error(Peek().where + ": " + what + " out of range");
        return static_cast<std::uint16_t>(v);
    }

    void Add(std::uint16_t type, std::uint16_t name, Bytes data, std::uint16_t memFlags = 0x1030)
    {
        // The same type and name may appear again under another language; only an exact repeat is
        // an error.
        for (const Resource& r : resources)
            if (r.type == type && r.name == name && r.lang == m_lang)
                throw Error(Peek().where + ": resource " + std::to_string(type) + "/" + std::to_string(name) + " defined twice");
        resources.push_back({type, name, m_lang, memFlags, std::move(data)});
    }

    // Optional memory attributes after the type keyword.
    void SkipAttributes()
    {
        while (IsWord("DISCARDABLE") || IsWord("MOVEABLE") || IsWord("PURE") || IsWord("PRELOAD") ||
               IsWord("LOADONCALL") || IsWord("FIXED") || IsWord("IMPURE"))
            Next();
    }

    std::string FilePath(const std::string& name)
    {
        // FindInclude puts a folder in front of each name, so an absolute path has to be returned
        // before that.
        if (!name.empty() && name[0] == '/')
            return name;
        return FindInclude(name, m_baseDir);
    }

    // Parses one top-level statement. LANGUAGE and STRINGTABLE stand alone and are tried first;
    // everything else begins with an id, followed by a type keyword or a numeric type. Each branch
    // consumes its statement completely, so the loop in CompileFile can start the next one.
    void Statement()
    {
        if (Accept("LANGUAGE")) {
            long long p = Expr();
            Comma();
            long long s = Expr();
            // The sublanguage goes above the ten bits of the primary language: 9 and 1 give (1 <<
            // 10) | 9 = 0x409.
            m_lang = static_cast<std::uint16_t>((s << 10) | p);
            return;
        }
        if (Accept("STRINGTABLE")) {
            SkipAttributes();
            StringTable();
            return;
        }
        // The expression ends by itself at the type keyword, since a name cannot continue it.
        std::uint16_t name = Word16(Expr(), "resource id");
        const Token& type = Next();
        if (type.kind == Tok::Ident) {
            if (type.text == "MENU") return Menu(name);
            if (type.text == "ACCELERATORS") return Accelerators(name);
            if (type.text == "TOOLBAR") return ToolBar(name);
            if (type.text == "BITMAP") return Bitmap(name);
            if (type.text == "ICON") return Icon(name);
            if (type.text == "DIALOGEX") return Dialog(name);
            if (type.text == "VERSIONINFO") return VersionInfo(name);
            if (type.text == "RCDATA") { SkipAttributes(); return Add(10, name, ReadFile(FilePath(StringTok()))); }
        }
        // A numeric type with a file: raw data (the manifest).
        --m_pos;
        // The token that was tried as a keyword is read again here, so the type may be a number, a
        // defined name or a longer expression. A keyword that is not supported fails here as an
        // unknown name, unless the script defines it.
        std::uint16_t typeId = Word16(Expr(), "resource type");
        SkipAttributes();
        Add(typeId, name, ReadFile(FilePath(StringTok())), 0x0030);
    }

    // Options between a resource's header and BEGIN that this program does not use.
    void SkipOptions(const std::vector<std::string>& allowed)
    {
        for (;;) {
            bool b = false;
            for (const std::string& w : allowed)
                if (IsWord(w))
                    b = true;
            if (!b)
                return;
            // Takes the keyword, then its value, which is dropped.
            Next();
            Expr();
        }
    }

    // Standard menu template: header (version 0, header size 0), then items.
    void Menu(std::uint16_t name)
    {
        SkipAttributes();
        Bytes b;
        W(b, 0);
        W(b, 0);
        // Menu reads the opening BEGIN, as the POPUP branch does for its block; MenuItems reads
        // the matching END.
        Begin();
        MenuItems(b);
        Add(RT_MENU, name, b);
    }

    // Writes the items of one menu level and calls itself for each popup, so a submenu's items
    // follow directly behind the popup's text. The last item of each level must carry the end
    // flag, because the format stores no item count. A level without items is an error, as there
    // would be nothing to mark.
    void MenuItems(Bytes& b)
    {
        // Offset of the latest item's flags at this level. Nested calls keep their own, so the
        // popup itself is marked and not its last child. An offset survives the growth of b, where
        // a pointer would not.
        std::size_t lastFlags = std::string::npos;
        while (!AtEndBlock()) {
            std::uint16_t flags = 0;
            if (Accept("POPUP")) {
                // The text has to be read before the options but is written after the flags, so it
                // is held here.
                std::u16string text = Text();
                flags = 0x10 | MenuOptions();
                lastFlags = b.size();
                // A popup has no command id; the text follows the flags directly. With the popup
                // "&File" first in a menu, the flags are at 4, the text at 6, and its items begin
                // at 18.
                W(b, flags);
                Str(b, text);
                Begin();
                MenuItems(b);
            } else if (Accept("MENUITEM")) {
                lastFlags = b.size();
                if (Accept("SEPARATOR")) {
                    // A separator is an ordinary item with zero flags, zero id and an empty text.
                    W(b, 0);
                    W(b, 0);
                    W(b, 0);
                    continue;
                }
                std::u16string text = Text();
                Comma();
                std::uint16_t id = Word16(Expr(), "command id");
                flags = MenuOptions();
                W(b, flags);
                W(b, id);
                Str(b, text);
            } else {
                Fail("expected POPUP or MENUITEM");
            }
        }
        EndBlock();
        if (lastFlags == std::string::npos)
            throw Error(Peek().where + ": empty menu");
        // The other flag bits are kept by reading the word back first: 0x10 becomes 0x90 for a
        // final popup.
        Put(b, lastFlags, static_cast<std::uint16_t>(Rd16(b, lastFlags) | 0x80));  // MF_END
    }

    // Gathers the options in any order, with or without commas between them, and stops at the
    // first other word without taking it. "GRAYED, CHECKED" gives 0x01 | 0x08 = 0x09.
    std::uint16_t MenuOptions()
    {
        std::uint16_t f = 0;
        for (;;) {
            Comma();
            if (Accept("GRAYED")) f |= 0x01;
            else if (Accept("INACTIVE")) f |= 0x02;
            else if (Accept("CHECKED")) f |= 0x08;
            else if (Accept("MENUBARBREAK")) f |= 0x20;
            else if (Accept("MENUBREAK")) f |= 0x40;
            else if (Accept("HELP")) f |= 0x4000;
            else return f;
        }
    }

    // 8-byte entries: flags, key, command, padding; the last carries 0x80.
    void Accelerators(std::uint16_t name)
    {
        SkipAttributes();
        SkipOptions({"CHARACTERISTICS", "VERSION"});
        Bytes b;
        Begin();
        // Offset of the latest entry, kept so that the end flag can be set once the block is
        // finished.
        std::size_t last = std::string::npos;
        while (!AtEndBlock()) {
            std::uint16_t key = 0;
            // A key given as a string is converted only after its options are read, because
            // VIRTKEY changes its value.
            bool bChar = Peek().kind == Tok::String;
            std::string ch;
            if (bChar) {
                ch = StringTok();
            } else {
                key = Word16(Expr(), "key");
            }
            Comma();
            std::uint16_t cmd = Word16(Expr(), "command id");
            std::uint16_t flags = 0;
            // A comma is required here: without it the next token is taken as the start of another
            // entry.
            while (IsPunct(",")) {
                Next();
                if (Accept("VIRTKEY")) flags |= 0x01;
                else if (Accept("ASCII")) flags &= static_cast<std::uint16_t>(~0x01);
                else if (Accept("NOINVERT")) flags |= 0x02;
                else if (Accept("SHIFT")) flags |= 0x04;
                else if (Accept("CONTROL")) flags |= 0x08;
                else if (Accept("ALT")) flags |= 0x10;
                else Fail("unknown accelerator option");
            }
            if (bChar) {
                if (ch.size() == 2 && ch[0] == '^') {
                    // Control characters are the letter's low five bits: "^C" gives 0x43 & 0x1F =
                    // 3.
                    key = static_cast<std::uint16_t>((ch[1] & 0x1F));
                } else if (ch.size() == 1) {
                    key = static_cast<unsigned char>(ch[0]);
                    // Virtual-key codes for letters equal the capital letters, so "a" with VIRTKEY
                    // has to become 0x41.
                    if ((flags & 0x01) && key >= 'a' && key <= 'z')
                        key = static_cast<std::uint16_t>(key - 'a' + 'A');
                } else {
                    Fail("an accelerator key is one character");
                }
            }
            last = b.size();
            W(b, flags);
            W(b, key);
            W(b, cmd);
            W(b, 0);
        }
        EndBlock();
        if (last == std::string::npos)
            throw Error(Peek().where + ": empty accelerator table");
        // Windows finds the end of the table by this flag, as the data holds no count.
        Put(b, last, static_cast<std::uint16_t>(Rd16(b, last) | 0x80));
        Add(RT_ACCELERATOR, name, b);
    }

    // Words: version 1, width, height, count, then each entry's command id.
    void ToolBar(std::uint16_t name)
    {
        SkipAttributes();
        std::uint16_t w = Word16(Expr(), "width");
        Comma();
        std::uint16_t h = Word16(Expr(), "height");
        Begin();
        // The ids are collected first because their count is written in front of them.
        std::vector<std::uint16_t> ids;
        while (!AtEndBlock()) {
            if (Accept("SEPARATOR"))
                ids.push_back(0);
            else if (Accept("BUTTON"))
                ids.push_back(Word16(Expr(), "command id"));
            else
                Fail("expected BUTTON or SEPARATOR");
        }
        EndBlock();
        Bytes b;
        W(b, 1);
        W(b, w);
        W(b, h);
        W(b, static_cast<std::uint32_t>(ids.size()));
        for (std::uint16_t id : ids)
            W(b, id);
        Add(RT_TOOLBAR, name, b);
    }

    // A .bmp file without its 14-byte file header.
    void Bitmap(std::uint16_t name)
    {
        SkipAttributes();
        // Saved before the file name is consumed, so the error points at this statement.
        std::string where = Peek().where;
        Bytes f = ReadFile(FilePath(StringTok()));
        // The length is tested first, so the reads that follow stay inside the buffer. 54 is the
        // file header of 14 bytes plus an info header of 40. The size stored in the file must
        // match the real one.
        if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || Rd32(f, 2) != f.size())
            throw Error(where + ": not a BMP file");
        Add(RT_BITMAP, name, Bytes(f.begin() + 14, f.end()));
    }

    // An .ico file: each image becomes an RT_ICON, the directory an RT_GROUP_ICON.
    void Icon(std::uint16_t name)
    {
        SkipAttributes();
        std::string where = Peek().where;
        Bytes f = ReadFile(FilePath(StringTok()));
        if (f.size() < 6 || Rd16(f, 0) != 0 || Rd16(f, 2) != 1)
            throw Error(where + ": not an ICO file");
        std::uint32_t n = Rd16(f, 4);
        Bytes g;
        W(g, 0);
        W(g, 1);
        W(g, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The directory starts after a header of 6 bytes, with 16 bytes per entry: entry 1 is
            // at 22, its size field at 30 and its offset field at 34.
            std::size_t e = 6 + 16 * i;
            std::uint32_t size = Rd32(f, e + 8), off = Rd32(f, e + 12);
            // The offset is tested first, so the subtraction cannot wrap. Comparing off + size
            // instead could overflow 32 bits.
            if (off > f.size() || size > f.size() - off)
                throw Error(where + ": damaged ICO file");
            std::uint16_t id = m_nextIcon++;
            Add(RT_ICON, id, Bytes(f.begin() + off, f.begin() + off + size), 0x1010);
            // The first 12 bytes are the same in both formats. The 4-byte file offset gives way to
            // a 2-byte id, so a group entry is 14 bytes long.
            g.insert(g.end(), f.begin() + static_cast<std::ptrdiff_t>(e), f.begin() + static_cast<std::ptrdiff_t>(e + 12));
            W(g, id);
        }
        Add(RT_GROUP_ICON, name, g);
    }

    // Name-or-ordinal: a string, or 0xFFFF and a number.
    void NameOrd(Bytes& b, bool bString, const std::u16string& s, std::uint16_t ord)
    {
        if (bString) {
            Str(b, s);
        } else {
            W(b, 0xFFFF);
            W(b, ord);
        }
    }

    // One control as parsed, held until the dialog header can be written. For class and text a
    // flag selects either the string or the number; the other one is ignored.
    struct Control {
        std::uint32_t style = 0, exStyle = 0, helpId = 0;
        std::int32_t id = 0;
        std::int16_t x = 0, y = 0, cx = 0, cy = 0;
        bool classIsString = false;
        std::u16string className;
        std::uint16_t classOrd = 0;
        // True by default, so a control without text is written with an empty string and not with
        // ordinal 0.
        bool textIsString = true;
        std::u16string text;
        std::uint16_t textOrd = 0;
    };

    // For coordinates that follow another value; the first one in a dialog header is read with
    // Expr directly.
    std::int16_t Coord() { Comma(); return static_cast<std::int16_t>(Expr()); }

    // Reads the whole dialog before writing a byte, because the header holds the control count and
    // a style that later statements can change. The result is an extended dialog template: header,
    // optional font data, then the controls.
    void Dialog(std::uint16_t name)
    {
        SkipAttributes();
        std::int16_t x = static_cast<std::int16_t>(Expr());
        // Initialisers in one declaration run from left to right, so the values are read in script
        // order.
        std::int16_t y = Coord(), cx = Coord(), cy = Coord();
        std::uint32_t helpId = 0;
        if (IsPunct(",")) {
            Next();
            helpId = static_cast<std::uint32_t>(Expr());
        }
        // Applies when there is no STYLE statement; STYLE replaces it as a whole and does not add
        // to it.
        std::uint32_t style = 0x80000000u | 0x00C00000u | 0x00080000u;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
        std::uint32_t exStyle = 0;
        std::u16string caption, font, className;
        std::uint16_t pt = 0, weight = 0;
        std::uint8_t italic = 0, charset = 1;
        bool bFont = false, bMenu = false, bCaption = false;
        std::uint16_t menuOrd = 0;
        // The statements may come in any order, and a repeated one overrides the earlier. The loop
        // ends at the first other word, which has to be BEGIN.
        for (;;) {
            if (Accept("STYLE")) style = static_cast<std::uint32_t>(Expr());
            else if (Accept("EXSTYLE")) exStyle = static_cast<std::uint32_t>(Expr());
            else if (Accept("CAPTION")) { caption = Text(); bCaption = true; }
            else if (Accept("MENU")) { bMenu = true; menuOrd = Word16(Expr(), "menu"); }
            else if (Accept("CLASS")) className = Text();
            else if (Accept("FONT")) {
                bFont = true;
                pt = Word16(Expr(), "point size");
                Comma();
                font = Text();
                // Weight, italic and character set are optional, but each can be given only when
                // those before it are present.
                if (IsPunct(",")) { Next(); weight = Word16(Expr(), "weight"); }
                if (IsPunct(",")) { Next(); italic = static_cast<std::uint8_t>(Expr()); }
                if (IsPunct(",")) { Next(); charset = static_cast<std::uint8_t>(Expr()); }
            }
            else if (Accept("LANGUAGE") || Accept("VERSION") || Accept("CHARACTERISTICS")) { Expr(); if (IsPunct(",")) { Next(); Expr(); } }
            else break;
        }
        // Done after the loop, so the bit is set even when STYLE comes after CAPTION or leaves it
        // out.
        if (bCaption)
            style |= 0x00C00000u;  // WS_CAPTION
        // Announces the font fields to the loader; without the bit it would read them as the first
        // control.
        if (bFont)
            style |= 0x40;  // DS_SETFONT
        std::vector<Control> controls;
        Begin();
        while (!AtEndBlock())
            controls.push_back(DialogControl());
        EndBlock();

        Bytes b;
        // Version 1 and the 0xFFFF behind it tell the loader that this is the extended form of the
        // template.
        W(b, 1);
        W(b, 0xFFFF);
        D(b, helpId);
        D(b, exStyle);
        D(b, style);
        W(b, static_cast<std::uint32_t>(controls.size()));
        W(b, static_cast<std::uint16_t>(x));
        W(b, static_cast<std::uint16_t>(y));
        W(b, static_cast<std::uint16_t>(cx));
        W(b, static_cast<std::uint16_t>(cy));
        // A single zero word means no menu and, on the next line, the standard dialog class.
        if (bMenu) NameOrd(b, false, u"", menuOrd); else W(b, 0);
        if (!className.empty()) Str(b, className); else W(b, 0);
        Str(b, caption);
        // Tests the style and not bFont, because the loader decides by this bit. If STYLE sets it
        // without a FONT statement, the fields still have to be there, with zeros and an empty
        // name.
        if (style & 0x40) {
            W(b, pt);
            W(b, weight);
            b.push_back(italic);
            b.push_back(charset);
            Str(b, font);
        }
        for (const Control& c : controls) {
            // Each control must start on a 4-byte boundary. The texts before it have any even
            // length, so the padding varies.
            Align4(b);
            D(b, c.helpId);
            D(b, c.exStyle);
            D(b, c.style);
            W(b, static_cast<std::uint16_t>(c.x));
            W(b, static_cast<std::uint16_t>(c.y));
            W(b, static_cast<std::uint16_t>(c.cx));
            W(b, static_cast<std::uint16_t>(c.cy));
            // The id takes 32 bits in the extended template, unlike the coordinates.
            D(b, static_cast<std::uint32_t>(c.id));
            NameOrd(b, c.classIsString, c.className, c.classOrd);
            NameOrd(b, c.textIsString, c.text, c.textOrd);
            W(b, 0);  // no creation data
        }
        Add(RT_DIALOG, name, b);
    }

    // Reads one control statement. The short keywords imply a class and a base style, and differ
    // in whether they have a text; CONTROL spells out everything and places the style before the
    // coordinates. Styles from the script are added to the base, so each control is a visible
    // child window.
    Control DialogControl()
    {
        constexpr std::uint32_t WS_CHILD_VISIBLE = 0x50000000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u;
        Control c;
        const Token& kw = Next();
        std::string k = kw.text;
        // Shared start of the short forms: text, id, position and, if given, size. Only ICON may
        // name its text by number, which is the id of the icon to show.
        auto textThenRect = [&](bool bIconText) {
            if (bIconText && Peek().kind != Tok::String) {
                c.textIsString = false;
                c.textOrd = Word16(Expr(), "icon id");
            } else {
                c.text = Text();
            }
            Comma();
            c.id = static_cast<std::int32_t>(Expr());
            c.x = Coord();
            c.y = Coord();
            // The size may be missing, in which case it stays 0. Coord takes the comma that was
            // tested here.
            if (IsPunct(",")) { c.cx = Coord(); c.cy = Coord(); }
        };
        // Optional end of the short forms, in fixed order. The style is combined with the base
        // style, while the other two are set directly.
        auto tail = [&]() {
            if (IsPunct(",")) { Next(); c.style |= static_cast<std::uint32_t>(Expr()); }
            if (IsPunct(",")) { Next(); c.exStyle = static_cast<std::uint32_t>(Expr()); }
            if (IsPunct(",")) { Next(); c.helpId = static_cast<std::uint32_t>(Expr()); }
        };
        if (k == "LTEXT" || k == "CTEXT" || k == "RTEXT") {
            c.classOrd = 0x82;
            // The low bits choose the alignment: CTEXT gives 0x50000000 | 0x00020000 | 1 =
            // 0x50020001.
            c.style = WS_CHILD_VISIBLE | WS_GROUP | (k == "LTEXT" ? 0u : k == "CTEXT" ? 1u : 2u);
            textThenRect(false);
            tail();
        } else if (k == "ICON") {
            c.classOrd = 0x82;
            c.style = WS_CHILD_VISIBLE | 0x3u;  // SS_ICON
            textThenRect(true);
            tail();
        } else if (k == "DEFPUSHBUTTON" || k == "PUSHBUTTON") {
            c.classOrd = 0x80;
            c.style = WS_CHILD_VISIBLE | WS_TABSTOP | (k == "DEFPUSHBUTTON" ? 1u : 0u);
            textThenRect(false);
            tail();
        } else if (k == "EDITTEXT") {
            c.classOrd = 0x81;
            c.style = WS_CHILD_VISIBLE | WS_TABSTOP | 0x00800000u;  // WS_BORDER
            c.text = u"";
            // An edit field has no text in the script, so its id comes first.
            c.id = static_cast<std::int32_t>(Expr());
            c.x = Coord(); c.y = Coord(); c.cx = Coord(); c.cy = Coord();
            tail();
        } else if (k == "CONTROL") {
            // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
            if (Peek().kind == Tok::String) c.text = Text();
            else { c.textIsString = false; c.textOrd = Word16(Expr(), "text ordinal"); }
            Comma();
            c.id = static_cast<std::int32_t>(Expr());
            Comma();
            std::string cls = StringTok();
            // These classes have fixed numbers in dialog templates. The lookup is exact, so a name
            // in other spelling is stored as a string, as are custom classes.
            static const std::map<std::string, std::uint16_t> kClasses{
                {"Button", 0x80}, {"Edit", 0x81}, {"Static", 0x82}, {"ListBox", 0x83},
                {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
            auto it = kClasses.find(cls);
            if (it != kClasses.end()) c.classOrd = it->second;
            else { c.classIsString = true; c.className = Utf16(cls, kw.where); }
            Comma();
            c.style = WS_CHILD_VISIBLE | static_cast<std::uint32_t>(Expr());
            c.x = Coord(); c.y = Coord(); c.cx = Coord(); c.cy = Coord();
            if (IsPunct(",")) { Next(); c.exStyle = static_cast<std::uint32_t>(Expr()); }
            if (IsPunct(",")) { Next(); c.helpId = static_cast<std::uint32_t>(Expr()); }
        } else {
            throw Error(kw.where + ": unknown dialog control " + k);
        }
        return c;
    }

    // Strings gather into bundles of 16, per language; written at the end.
    void StringTable()
    {
        Begin();
        while (!AtEndBlock()) {
            std::string where = Peek().where;
            long long id = Expr();
            if (id < 0 || id > 0xFFFF)
                throw Error(where + ": string id out of range");
            Comma();
            std::u16string text = Text();
            auto bundleId = static_cast<std::uint16_t>((id >> 4) + 1);
            auto& slot = m_stringBundles[{m_lang, bundleId}];
            // Checked across all blocks of the same language, since they share the map.
            if (slot.count(static_cast<int>(id & 15)))
                throw Error(where + ": string " + std::to_string(id) + " defined twice");
            // A length of zero marks an unused slot, so an empty string could not be told from a
            // missing one.
            if (text.empty())
                throw Error(where + ": an empty string cannot be stored");
            slot[static_cast<int>(id & 15)] = text;
        }
        EndBlock();
    }

    // Keyed by language and bundle number. The map is sorted, so the order of the output does not
    // depend on the order in the script.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::map<int, std::u16string>> m_stringBundles;

    // Writes each bundle as exactly 16 strings, each with its length in front and no terminator.
    // Unused slots need their zero length, because the loader finds a string by stepping over the
    // ones before it.
    void FinishStrings()
    {
        std::uint16_t saved = m_lang;
        for (const auto& [key, strings] : m_stringBundles) {
            Bytes b;
            for (int i = 0; i < 16; ++i) {
                auto it = strings.find(i);
                if (it == strings.end()) {
                    W(b, 0);
                } else {
                    // The length counts UTF-16 units, so a character outside the 16-bit range
                    // counts as two.
                    W(b, static_cast<std::uint32_t>(it->second.size()));
                    Str(b, it->second, false);
                }
            }
            // Add takes the language from m_lang, so it is set for each bundle and restored after
            // the loop.
            m_lang = key.first;
            Add(RT_STRING, key.second, b);
        }
        m_lang = saved;
    }

    // VS_VERSIONINFO: nodes of (length, value length, type, key, padding, value, children).
    struct VNode {
        std::u16string key;
        bool text = true;
        Bytes value;
        // Kept apart from value.size() because its unit depends on the type: UTF-16 units for
        // text, bytes for binary data.
        std::uint16_t valueLength = 0;
        std::vector<VNode> children;
    };

    // Builds a node in a buffer of its own and appends its children in the same way. Offsets
    // inside a child count from its own start, so the child's padding is right only because the
    // parent aligns before inserting it.
    static Bytes Serialize(const VNode& n)
    {
        Bytes b;
        // Holds the place of the total length, which is known only at the end.
        W(b, 0);
        W(b, n.valueLength);
        W(b, n.text ? 1 : 0);
        Str(b, n.key);
        // The root key takes 6 + 32 = 38 bytes with its header, so two zero bytes bring the value
        // to offset 40.
        Align4(b);
        b.insert(b.end(), n.value.begin(), n.value.end());
        for (const VNode& c : n.children) {
            Align4(b);
            Bytes cb = Serialize(c);
            b.insert(b.end(), cb.begin(), cb.end());
        }
        // The length covers the children and the padding between them, but no padding after the
        // node; that is added by the parent.
        Put(b, 0, static_cast<std::uint16_t>(b.size()));
        return b;
    }

    // Reads BEGIN to END and calls itself for each nested BLOCK, keeping the children in script
    // order. The caller has already read the key.
    VNode VersionBlock(const std::u16string& key)
    {
        VNode n;
        n.key = key;
        Begin();
        while (!AtEndBlock()) {
            if (Accept("BLOCK")) {
                n.children.push_back(VersionBlock(Text()));
            } else if (Accept("VALUE")) {
                VNode v;
                v.key = Text();
                Comma();
                if (Peek().kind == Tok::String) {
                    std::u16string s = Text();
                    Str(v.value, s);
                    // Counts the terminating zero: "1.0" has length 4 and takes 8 bytes.
                    v.valueLength = static_cast<std::uint16_t>(s.size() + 1);
                } else {
                    v.text = false;
                    for (;;) {
                        // Each number is stored as one 16-bit word, so "0x409, 1200" makes 4
                        // bytes.
                        W(v.value, static_cast<std::uint32_t>(Expr()));
                        if (!IsPunct(","))
                            break;
                        Next();
                    }
                    v.valueLength = static_cast<std::uint16_t>(v.value.size());
                }
                n.children.push_back(std::move(v));
            } else {
                Fail("expected BLOCK or VALUE");
            }
        }
        EndBlock();
        return n;
    }

    void VersionInfo(std::uint16_t name)
    {
        std::uint32_t fv[4] = {}, pv[4] = {};
        // Values used when the script leaves out the matching statement.
        std::uint32_t mask = 0x3F, flags = 0, os = 4, type = 1, subtype = 0;
        // Reads up to four numbers and leaves the rest at zero, so "1,2" means 1,2,0,0. A comma
        // after the fourth number is not consumed.
        auto quad = [&](std::uint32_t* q) {
            for (int i = 0; i < 4; ++i) {
                q[i] = static_cast<std::uint32_t>(Expr()) & 0xFFFF;
                if (i < 3 && !IsPunct(","))
                    break;
                if (i < 3)
                    Next();
            }
        };
        for (;;) {
            if (Accept("FILEVERSION")) quad(fv);
            else if (Accept("PRODUCTVERSION")) quad(pv);
            else if (Accept("FILEFLAGSMASK")) mask = static_cast<std::uint32_t>(Expr());
            else if (Accept("FILEFLAGS")) flags = static_cast<std::uint32_t>(Expr());
            else if (Accept("FILEOS")) os = static_cast<std::uint32_t>(Expr());
            else if (Accept("FILETYPE")) type = static_cast<std::uint32_t>(Expr());
            else if (Accept("FILESUBTYPE")) subtype = static_cast<std::uint32_t>(Expr());
            else break;
        }
        VNode root = VersionBlock(u"VS_VERSION_INFO");
        // The block was read like any other; these lines turn it into the root, which carries the
        // fixed version data in binary form.
        root.text = false;
        root.valueLength = 52;
        // Thirteen values of 4 bytes make up the 52 bytes announced above. Versions are packed in
        // pairs with the first number on top: 1,2,3,4 gives 0x00010002 and 0x00030004.
        for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, (fv[0] << 16) | fv[1], (fv[2] << 16) | fv[3],
                                (pv[0] << 16) | pv[1], (pv[2] << 16) | pv[3], mask, flags, os, type,
                                subtype, 0u, 0u})
            D(root.value, v);
        // Block headers carry no value; only VALUE nodes and the root do.
        Add(RT_VERSION, name, Serialize(root), 0x0030);
    }
};

// ---- .res writer and embedding ---------------------------------------------------------

void Entry(Bytes& out, std::uint16_t type, std::uint16_t name, std::uint16_t lang, std::uint16_t memFlags, const Bytes& data)
{
    // The size is that of the data alone, without the padding added at the end.
    D(out, static_cast<std::uint32_t>(data.size()));
    // The header length is fixed, because type and name are always numbers: 4+4+4+4+4+2+2+4+4 =
    // 32.
    D(out, 32);
    W(out, 0xFFFF);
    W(out, type);
    W(out, 0xFFFF);
    W(out, name);
    D(out, 0);  // data version
    W(out, memFlags);
    W(out, lang);
    D(out, 0);  // version
    D(out, 0);  // characteristics
    out.insert(out.end(), data.begin(), data.end());
    // Keeps the next header on a 4-byte boundary. As the header has 32 bytes, the data starts on
    // one as well, which the alignment inside dialogs and version blocks relies on.
    Align4(out);
}

// Writes to a temporary file next to the target and renames it, so a failed write leaves an
// earlier output as it was.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, so the data is flushed and the file
        // is no longer held open.
        std::ofstream f(tmp, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f)
            throw Error("cannot write " + path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw Error("cannot write " + path);
}

// Produces a source file whose array holds exactly the bytes of the .res file. main passes at
// least the 32-byte marker entry, so the array is not empty.
std::string EmbedSource(const Bytes& res)
{
    std::string s =
        "// Generated by the resource compiler from the program's resource script.\n"
        "#include \"resource.h\"\n\n"
        "namespace {\n\n"
        "alignas(4) const unsigned char s_resourceData[] = {\n";
    // Room enough for the longest item: "255," and its terminator take 5 characters.
    char buf[8];
    for (std::size_t i = 0; i < res.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(res[i]));
        s += buf;
        // Breaks the line after 24 values to keep the generated lines short.
        if (i % 24 == 23)
            s += '\n';
    }
    // The comma after the last value is allowed in an initialiser, so it needs no special case.
    s += "\n};\n\n"
         "const CResourceModuleRegistration s_registration(s_resourceData, sizeof s_resourceData);\n\n"
         "}  // namespace\n";
    return s;
}

}  // namespace

// Reads the options, compiles the script in memory and writes the files last, so an error in the
// script leaves existing outputs untouched. Any failure is printed to stderr and gives exit code
// 1.
int main(int argc, char** argv)
{
    try {
        Compiler c;
        std::string input, resOut, cppOut;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Returns the rest of the argument, as in -Idir, or else takes the next one. It
            // captures i by reference, so the loop skips the argument used here.
            auto value = [&]() -> std::string {
                if (a.size() > 2)
                    return a.substr(2);
                if (i + 1 >= argc)
                    throw Error("missing value after " + a);
                return argv[++i];
            };
            if (a.rfind("-I", 0) == 0) c.includeDirs.push_back(value());
            else if (a.rfind("-D", 0) == 0) {
                std::string d = value();
                std::size_t eq = d.find('=');
                // A name without a value becomes 1. Otherwise the first = divides, so A=b=c
                // defines A as b=c.
                if (eq == std::string::npos) c.defines[d] = "1";
                else c.defines[d.substr(0, eq)] = d.substr(eq + 1);
            }
            else if (a == "-o") resOut = value();
            else if (a == "-c") cppOut = value();
            else if (!a.empty() && a[0] == '-') throw Error("unknown option " + a);
            else input = a;
        }
        if (input.empty() || resOut.empty())
            throw Error("usage: korvalith_rc [-I dir] [-D name] -o out.res [-c out.cpp] script.rc");
        // Set after the options, so it is present whatever the command line defines.
        c.defines["RC_INVOKED"] = "1";
        c.CompileFile(input);

        Bytes res;
        // Has to come first, since readers recognise the format by it.
        Entry(res, 0, 0, 0, 0, {});  // the empty entry that marks a 32-bit resource file
        for (const Resource& r : c.resources)
            Entry(res, r.type, r.name, r.lang, r.memFlags, r.data);
        // Both outputs come from the same buffer, so the embedded copy matches the file byte for
        // byte.
        WriteFile(resOut, std::string(res.begin(), res.end()));
        if (!cppOut.empty())
            WriteFile(cppOut, EmbedSource(res));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalith_rc: error: %s\n", e.what());
        return 1;
    }
}
