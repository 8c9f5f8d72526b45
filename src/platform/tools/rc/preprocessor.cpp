// The lexer and the preprocessor: tokens, comments, #include, #define and the conditionals.
#include "filesys.h"
#include "rc.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace rc {

namespace {

bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

} // namespace

// Splits one logical source into tokens; preprocessor lines are handled by the caller.
void Tokenize(const std::string& src, const std::string& where, std::vector<Token>& out)
{
    // Every token gets the same position, so a caller that wants line numbers passes one logical
    // line at a time.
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
            // A block comment that never closes swallows the rest of the source without an error.
            i = e == std::string::npos ? src.size() : e + 2;
        } else if (IsIdentStart(c)) {
            std::size_t b = i;
            while (i < src.size() && IsIdentChar(src[i]))
                ++i;
            out.push_back({Tok::Ident, src.substr(b, i - b), 0, where});
        } else if (c >= '0' && c <= '9') {
            std::size_t b = i;
            // Letters are taken along with the digits, so 0x1F and a suffix stay in one piece and
            // 12ab is caught below as a bad number.
            while (i < src.size() && IsIdentChar(src[i]))
                ++i;
            std::string s = src.substr(b, i - b);
            while (!s.empty() && (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u'))
                s.pop_back();
            char* pEnd = nullptr;
            // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8 and 10 is ten.
            long long v = std::strtoll(s.c_str(), &pEnd, 0);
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
                    if (i < src.size() && src[i] == '"') {
                        s += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                // A backslash as the very last character is kept as text, and the next pass then
                // reports the unterminated string.
                if (d == '\\' && i < src.size()) {
                    char e = src[i++];
                    switch (e) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case 'r': s += '\r'; break;
                    case 'a': s += '\b'; break;
                    case '0': s += '\0'; break;
                    case '\\': s += '\\'; break;
                    case '"': s += '"'; break;
                    // An unknown escape keeps its backslash, so both characters reach the string.
                    default: s += '\\'; s += e; break;
                    }
                    continue;
                }
                s += d;
            }
            out.push_back({Tok::String, s, 0, where});
        } else {
            // Punctuation comes out one character at a time; the parser has no operators of two
            // characters.
            out.push_back({Tok::Punct, std::string(1, c), 0, where});
            ++i;
        }
    }
}

// Decodes UTF-8 one character at a time: the lead byte gives the count n of bytes that follow, and
// each of those adds six bits. The bytes E2 82 AC give 2, then 0x82, then 0x20AC. Malformed lead
// or continuation bytes raise an error at the given position.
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
        // The last continuation byte sits at i + n and must lie inside the string before the loop
        // below reads it.
        if (n > 0 && i + static_cast<std::size_t>(n) >= s.size())
            throw Error(where + ": text is not UTF-8");
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                throw Error(where + ": text is not UTF-8");
            cp = (cp << 6) | (d & 0x3F);
        }
        i += static_cast<std::size_t>(n) + 1;
        // Values beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which splits into
        // 0xD83D and 0xDE00.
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
            // The escaped character is copied along with its backslash, so \" does not end the
            // string and a // after it is still text.
            if (c == '\\' && n != '\0') {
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
    return out + "\n";
}

// Any nonzero result of the read counts as failure, including a file above the limit of 268435456
// bytes.
Bytes ReadFile(const std::string& path)
{
    std::string bytes;
    // No script or file a script names is that big.
    if (AfxReadWholeFile(path, bytes, 256u << 20) != 0)
        throw Error("cannot read " + path);
    return Bytes(bytes.begin(), bytes.end());
}

// Works in two passes: all tokens are gathered first, then parsed as statements. Names in
// statements are therefore looked up after the last #define and #undef have run, while #if
// conditions see the definitions as they stand at that line.
void Compiler::CompileFile(const std::string& path)
{
    m_baseDir = AfxFolderOfPath(path);
    Preprocess(path, 0);
    m_pos = 0;
    while (Peek().kind != Tok::End)
        Statement();
    // String bundles may be filled by several STRINGTABLE blocks, so they can be written out no
    // earlier than this.
    FinishStrings();
}

// The folder of the including file comes first, then the -I folders in command-line order; the
// first file that opens wins.
std::string Compiler::FindInclude(const std::string& name, const std::string& fromDir)
{
    std::vector<std::string> dirs{fromDir};
    dirs.insert(dirs.end(), includeDirs.begin(), includeDirs.end());
    for (const std::string& d : dirs) {
        std::string p = d + "/" + name;
        if (std::ifstream(p))
            return p;
    }
    throw Error("include file not found: " + name);
}

// Appends the tokens of one file to m_toks and recurses for includes, so an included script lands
// at the place of its #include. The definitions are shared by all levels, which makes include
// guards work. The conditional stacks and the comment state belong to one file: a conditional must
// close in the file that opened it.
void Compiler::Preprocess(const std::string& path, int depth)
{
    // A file that includes itself without a guard is stopped by this limit.
    if (depth > 16)
        throw Error("includes nested too deeply: " + path);
    Bytes raw = ReadFile(path);
    std::string text(raw.begin(), raw.end());
    // A byte order mark would otherwise hide a # on the first line or turn into stray punctuation
    // tokens.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::vector<bool> active;  // one entry per open conditional
    // Tells for each open conditional whether one of its branches has already been chosen.
    std::vector<bool> taken;
    bool bInComment = false;
    auto isActive = [&] {
        for (bool b : active)
            if (!b)
                return false;
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Taken before continuation lines are joined, so messages name the first line of the
        // group.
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
            // Conditionals are handled before the isActive test, because those inside a skipped
            // region must still be pushed and popped to keep #else and #endif matched.
            if (dir == "ifdef" || dir == "ifndef") {
                bool bDef = defines.count(rest) != 0;
                bool b = dir == "ifdef" ? bDef : !bDef;
                active.push_back(b);
                taken.push_back(b);
            } else if (dir == "if") {
                bool b = EvalCondition(rest, where);
                active.push_back(b);
                taken.push_back(b);
            } else if (dir == "else") {
                if (active.empty())
                    throw Error(where + ": #else without #if");
                // After a true #if this turns the branch off, after a false one it turns it on.
                // Marking it as taken keeps a second #else inactive.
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
                // Quotes and angle brackets are treated alike; both forms search the same folders.
                if (name.size() >= 2 && (name[0] == '"' || name[0] == '<'))
                    name = name.substr(1, name.size() - 2);
                std::string file = FindInclude(name, AfxFolderOfPath(path));
                // Headers contribute their #define lines only; scripts contribute everything.
                bool bScript = file.size() > 3 && (file.substr(file.size() - 3) == ".rc" ||
                                                   file.substr(file.size() - 3) == ".rc2");
                if (bScript)
                    Preprocess(file, depth + 1);
                else
                    ReadDefines(file, depth + 1);
            } else if (dir == "define") {
                // The name ends at the first character that cannot belong to an identifier. An
                // opening parenthesis directly there marks a function-like macro, while one after
                // a space belongs to the value.
                std::size_t e = 0;
                while (e < rest.size() && IsIdentChar(rest[e]))
                    ++e;
                if (e < rest.size() && rest[e] == '(')
                    continue;  // function-like macros are C++'s business
                std::size_t cm2 = rest.find("/*");
                defines[rest.substr(0, e)] = trim(rest.substr(e, cm2 == std::string::npos ? std::string::npos : cm2 - e));
            } else if (dir == "undef") {
                defines.erase(rest);
            }
            continue;  // #pragma and others are ignored
        }
        if (!isActive())
            continue;
        Tokenize(StripComments(line, bInComment), where, m_toks);
    }
    if (!active.empty())
        throw Error(path + ": unterminated #if");
    // Only the outermost file adds the End token; an included one would end the parse in the
    // middle of the list.
    if (depth == 0)
        m_toks.push_back({Tok::End, "", 0, path + ": end"});
}

// Runs the header through Preprocess with an empty token list and then throws the collected tokens
// away, so the definitions are all that remains of it. The depth is passed on, so headers count
// towards the nesting limit.
void Compiler::ReadDefines(const std::string& path, int depth)
{
    std::vector<Token> saved;
    saved.swap(m_toks);
    Preprocess(path, depth);
    m_toks.swap(saved);
}

// Each "defined" test is replaced in the text by 1 or 0, and the result goes through the normal
// expression parser: with FOO defined, !defined(FOO) becomes "! 1 " and yields 0.
bool Compiler::EvalCondition(const std::string& expr, const std::string& where)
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
        // The spaces keep the digit from joining a neighbouring name or number.
        e = e.substr(0, p) + (defines.count(name) ? " 1 " : " 0 ") + e.substr(r);
    }
    std::vector<Token> toks;
    Tokenize(e, where, toks);
    // ExprIn relies on this End token to stop.
    toks.push_back({Tok::End, "", 0, where});
    std::size_t pos = 0;
    return ExprIn(toks, pos, 0) != 0;
}

} // namespace rc
