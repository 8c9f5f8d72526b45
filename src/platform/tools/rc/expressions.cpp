// Expressions: | & + - ~ ! NOT, parentheses, numbers and names defined by #define.
#include "rc.h"



namespace rc {

// The four binary operators share one level and apply left to right, so 1|2&2 gives (1|2)&2 = 2.
// The token list must finish with an End token, because p is not checked against the size. Reading
// stops at the first token that is not an operator and leaves it for the caller.
long long Compiler::ExprIn(const std::vector<Token>& t, std::size_t& p, int depth)
{
    // Depth grows with parentheses and expanded names, so a #define that refers to itself ends
    // here instead of recursing on.
    if (depth > 32)
        throw Error(t[p].where + ": expression nested too deeply");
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

long long Compiler::Unary(const std::vector<Token>& t, std::size_t& p, int depth)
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
            // A run of names closed by ) counts as a cast when the first name has no #define; a
            // defined name in parentheses stays a value.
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
        // The body is evaluated as a whole, as if in parentheses: with A defined as 1+2, -A is -3.
        std::vector<Token> sub;
        Tokenize(it->second, k.where, sub);
        sub.push_back({Tok::End, "", 0, k.where});
        std::size_t sp = 0;
        long long v = ExprIn(sub, sp, depth + 1);
        if (sub[sp].kind != Tok::End)
            throw Error(k.where + ": cannot evaluate " + k.text + " = " + it->second);
        return v;
    }
    throw Error(k.where + ": expected a value, found '" + k.text + "'");
}

void Compiler::Expect(const std::vector<Token>& t, std::size_t& p, const std::string& s)
{
    // A string literal whose text equals the expected mark must not pass for it.
    if (t[p].text != s || t[p].kind == Tok::String)
        throw Error(t[p].where + ": expected '" + s + "', found '" + t[p].text + "'");
    ++p;
}

} // namespace rc
