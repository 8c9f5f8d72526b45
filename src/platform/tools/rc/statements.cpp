// The statements of the script, each turned into resources.
#include "rc.h"

#include <algorithm>

namespace rc {

// Turns the token list into compiled resources. Statement reads one statement and picks a builder
// by the word after the resource id; the builder reads its tokens through Peek, Next, Accept and
// Expr, lays out the bytes in a local buffer and hands them to Add. They all share the position
// m_pos and the language m_lang, which Add stamps on each resource, so a LANGUAGE statement
// affects what follows it. Strings are the exception: StringTable only gathers them in
// m_stringBundles, and FinishStrings must run after the last table to turn them into resources.
bool Compiler::IsWord(const std::string& w, std::size_t ahead) const
{
    return Peek(ahead).kind == Tok::Ident && Peek(ahead).text == w;
}

// Moves on only when the token matches, so callers can try one word after another in an if chain.
// String tokens never match, so a quoted "END" is not taken for the keyword.
bool Compiler::Accept(const std::string& w)
{
    if ((Peek().kind == Tok::Punct || Peek().kind == Tok::Ident) && Peek().text == w) {
        Next();
        return true;
    }
    return false;
}

std::string Compiler::StringTok()
{
    // A name defined as a plain string literal stands for it (PROGRESS_CLASS).
    if (Peek().kind == Tok::Ident) {
        const auto it = defines.find(Peek().text);
        if (it != defines.end()) {
            const std::string& v = it->second;
            // The define still carries its quotes. For "abc" the size is 5 and the first quote or
            // backslash after index 0 is at 4, the last character, so the inside is returned. A
            // value with an escape, or two literals in a row, hits an earlier one and is refused
            // below. The size test stops a lone quote from counting as both ends.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"' &&
                v.find_first_of("\\\"", 1) == v.size() - 1) {
                Next();
                return v.substr(1, v.size() - 2);
            }
        }
    }
    if (Peek().kind != Tok::String)
        Fail("expected a string");
    return Next().text;
}

void Compiler::Begin()
{
    if (!Accept("BEGIN") && !Accept("{"))
        Fail("expected BEGIN");
}

void Compiler::EndBlock()
{
    if (!Accept("END") && !Accept("}"))
        Fail("expected END");
}

// Takes both signed and unsigned 16-bit spellings: -1 and 0xFFFF give the same word, while 65536
// and -32769 are errors.
std::uint16_t Compiler::Word16(long long v, const std::string& what)
{
    if (v < -32768 || v > 0xFFFF)
        throw Error(Peek().where + ": " + what + " out of range");
    return static_cast<std::uint16_t>(v);
}

void Compiler::Add(std::uint16_t type, std::uint16_t name, Bytes data, std::uint16_t memFlags)
{
    // Type, name and language together form the key, so the same id may appear once in each
    // language.
    for (const Resource& r : resources)
        if (r.type == type && r.name == name && r.lang == m_lang)
            throw Error(Peek().where + ": resource " + std::to_string(type) + "/" + std::to_string(name) + " defined twice");
    resources.push_back({type, name, m_lang, memFlags, std::move(data)});
}

void Compiler::SkipAttributes()
{
    // The words are read past and have no effect; the flags stored with a resource come only from
    // the memFlags argument of Add.
    while (IsWord("DISCARDABLE") || IsWord("MOVEABLE") || IsWord("PURE") || IsWord("PRELOAD") ||
           IsWord("LOADONCALL") || IsWord("FIXED") || IsWord("IMPURE"))
        Next();
}

std::string Compiler::FilePath(const std::string& name)
{
    // An absolute path is used as it stands; other names are looked up by FindInclude, starting
    // from m_baseDir.
    if (!name.empty() && name[0] == '/')
        return name;
    return FindInclude(name, m_baseDir);
}

void Compiler::Statement()
{
    if (Accept("LANGUAGE")) {
        long long p = Expr();
        Comma();
        long long s = Expr();
        // The primary language fills the low 10 bits and the sublanguage the bits above: LANGUAGE
        // 9, 1 gives (1 << 10) | 9 = 0x409. It stays in force until the next LANGUAGE statement.
        m_lang = static_cast<std::uint16_t>((s << 10) | p);
        return;
    }
    if (Accept("STRINGTABLE")) {
        SkipAttributes();
        StringTable();
        return;
    }
    std::uint16_t name = Word16(Expr(), "resource id");
    // The reference points into m_toks and stays valid, because Next only moves the position.
    const Token& type = Next();
    if (type.kind == Tok::Ident) {
        if (type.text == "MENU") return Menu(name);
        if (type.text == "ACCELERATORS") return Accelerators(name);
        if (type.text == "TOOLBAR") return ToolBar(name);
        if (type.text == "BITMAP") return Bitmap(name);
        if (type.text == "ICON") return Icon(name);
        if (type.text == "DIALOGEX") return Dialog(name);
        if (type.text == "VERSIONINFO") return VersionInfo(name);
        if (type.text == "RCDATA") { SkipAttributes(); return Add(RT_RCDATA, name, ReadFile(FilePath(StringTok()))); }
    }
    // A numeric type with a file: raw data (the manifest).
    --m_pos;
    // Next has already taken the type token, so the position goes back by one and the type is
    // evaluated as a full expression. A defined name that is none of the keywords above also
    // arrives here.
    std::uint16_t typeId = Word16(Expr(), "resource type");
    SkipAttributes();
    Add(typeId, name, ReadFile(FilePath(StringTok())), AFX_RES_MEMFLAGS_FIXED);
}

void Compiler::SkipOptions(const std::vector<std::string>& allowed)
{
    // Each allowed word is followed by one expression, which is evaluated only to move past it.
    // The first word outside the list ends the loop and is left for the caller.
    for (;;) {
        bool b = false;
        for (const std::string& w : allowed)
            if (IsWord(w))
                b = true;
        if (!b)
            return;
        Next();
        Expr();
    }
}

void Compiler::Menu(std::uint16_t name)
{
    SkipAttributes();
    Bytes b;
    AfxResPutWord(b, 0);
    AfxResPutWord(b, 0);
    // Only BEGIN is matched here, because MenuItems consumes the matching END itself, for the top
    // level and for each nested popup.
    Begin();
    MenuItems(b);
    Add(RT_MENU, name, b);
}

void Compiler::MenuItems(Bytes& b)
{
    // Offset of the latest item at this level. It is an offset and not a pointer because the
    // buffer moves as it grows, and each recursive call keeps its own.
    std::size_t lastFlags = std::string::npos;
    while (!AtEndBlock()) {
        std::uint16_t flags = 0;
        if (Accept("POPUP")) {
            std::u16string text = Text();
            // 0x10 marks a popup. Such an item has no command id: its text follows the flags
            // directly, and its children come straight after the text.
            flags = 0x10 | MenuOptions();
            lastFlags = b.size();
            AfxResPutWord(b, flags);
            AfxResPutString(b, text);
            Begin();
            MenuItems(b);
        } else if (Accept("MENUITEM")) {
            lastFlags = b.size();
            if (Accept("SEPARATOR")) {
                // A separator is three zero words: flags, command id and the terminator of an
                // empty text.
                AfxResPutWord(b, 0);
                AfxResPutWord(b, 0);
                AfxResPutWord(b, 0);
                continue;
            }
            std::u16string text = Text();
            Comma();
            std::uint16_t id = Word16(Expr(), "command id");
            flags = MenuOptions();
            AfxResPutWord(b, flags);
            AfxResPutWord(b, id);
            AfxResPutString(b, text);
        } else {
            Fail("expected POPUP or MENUITEM");
        }
    }
    EndBlock();
    // The end mark has to sit on an item, so a level without items cannot be written.
    if (lastFlags == std::string::npos)
        throw Error(Peek().where + ": empty menu");
    // The last item of a level need not be the last one written: a popup is followed by its
    // children. If the last item is a plain popup, its flags go from 0x10 to 0x90, while the final
    // child has already received its own mark in the nested call.
    AfxResPokeWord(b, lastFlags, static_cast<std::uint16_t>(Rd16(b, lastFlags) | 0x80));  // MF_END
}

std::uint16_t Compiler::MenuOptions()
{
    std::uint16_t f = 0;
    for (;;) {
        // The comma before an option is optional, and the first word that is no option ends the
        // list unread. GRAYED, CHECKED gives 0x01 | 0x08 = 0x09.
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

void Compiler::Accelerators(std::uint16_t name)
{
    SkipAttributes();
    SkipOptions({"CHARACTERISTICS", "VERSION"});
    Bytes b;
    Begin();
    std::size_t last = std::string::npos;
    while (!AtEndBlock()) {
        std::uint16_t key = 0;
        // A quoted key is only kept as text here; its code depends on VIRTKEY, which comes later
        // among the options.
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
                // A caret and a letter give a control character: "^C" is 0x43 & 0x1F = 3.
                key = static_cast<std::uint16_t>((ch[1] & 0x1F));
            } else if (ch.size() == 1) {
                // The cast keeps a byte above 0x7F from being sign-extended into the 16-bit key.
                key = static_cast<unsigned char>(ch[0]);
                // Virtual-key codes of letters equal their capitals, so "a" with VIRTKEY becomes
                // 0x41. Without VIRTKEY the case is kept, as it is part of the character.
                if ((flags & 0x01) && key >= 'a' && key <= 'z')
                    key = static_cast<std::uint16_t>(key - 'a' + 'A');
            } else {
                Fail("an accelerator key is one character");
            }
        }
        last = b.size();
        AfxResPutWord(b, flags);
        AfxResPutWord(b, key);
        AfxResPutWord(b, cmd);
        AfxResPutWord(b, 0);
    }
    EndBlock();
    if (last == std::string::npos)
        throw Error(Peek().where + ": empty accelerator table");
    // Which entry is last is known only after the loop, so its flags are patched in place. The
    // mark tells the reader where the table ends.
    AfxResPokeWord(b, last, static_cast<std::uint16_t>(Rd16(b, last) | 0x80));
    Add(RT_ACCELERATOR, name, b);
}

void Compiler::ToolBar(std::uint16_t name)
{
    SkipAttributes();
    std::uint16_t w = Word16(Expr(), "width");
    Comma();
    std::uint16_t h = Word16(Expr(), "height");
    Begin();
    // The count is written before the ids, so they are collected first. A separator takes a place
    // in the list as id 0 and is counted too.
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
    AfxResPutWord(b, 1);
    AfxResPutWord(b, w);
    AfxResPutWord(b, h);
    AfxResPutWord(b, static_cast<std::uint32_t>(ids.size()));
    for (std::uint16_t id : ids)
        AfxResPutWord(b, id);
    Add(RT_TOOLBAR, name, b);
}

void Compiler::Bitmap(std::uint16_t name)
{
    SkipAttributes();
    std::string where = Peek().where;
    Bytes f = ReadFile(FilePath(StringTok()));
    // 54 bytes are the 14-byte file header and a 40-byte info header. The length is tested first
    // so that the reads after it stay inside the file, and the size stored at offset 2 must match
    // the real length.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || Rd32(f, 2) != f.size())
        throw Error(where + ": not a BMP file");
    Add(RT_BITMAP, name, Bytes(f.begin() + 14, f.end()));
}

void Compiler::Icon(std::uint16_t name)
{
    SkipAttributes();
    std::string where = Peek().where;
    Bytes f = ReadFile(FilePath(StringTok()));
    // The header is three words: a reserved zero, the type, where 1 means icon, and the number of
    // images.
    if (f.size() < 6 || Rd16(f, 0) != 0 || Rd16(f, 2) != 1)
        throw Error(where + ": not an ICO file");
    std::uint32_t n = Rd16(f, 4);
    Bytes g;
    AfxResPutWord(g, 0);
    AfxResPutWord(g, 1);
    AfxResPutWord(g, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Directory entries are 16 bytes each after the 6-byte header, so the second starts at 22.
        // Rd32 throws if the directory runs past the end of the file, which also covers the 12
        // bytes copied below.
        std::size_t e = 6 + 16 * i;
        std::uint32_t size = Rd32(f, e + 8), off = Rd32(f, e + 12);
        // The size is compared with what remains after the offset, because off + size could wrap
        // around in 32 bits. Testing the offset first keeps the subtraction from going below zero.
        if (off > f.size() || size > f.size() - off)
            throw Error(where + ": damaged ICO file");
        // The counter runs on across all icon files of the script, so images of different groups
        // do not share an id.
        std::uint16_t id = m_nextIcon++;
        Add(RT_ICON, id, Bytes(f.begin() + off, f.begin() + off + size), 0x1010);
        // A group entry repeats the first 12 bytes of the file's entry, then has the 2-byte
        // RT_ICON id where the file has a 4-byte offset: 14 bytes instead of 16.
        g.insert(g.end(), f.begin() + static_cast<std::ptrdiff_t>(e), f.begin() + static_cast<std::ptrdiff_t>(e + 12));
        AfxResPutWord(g, id);
    }
    Add(RT_GROUP_ICON, name, g);
}

void Compiler::NameOrd(Bytes& b, bool bString, const std::u16string& s, std::uint16_t ord)
{
    if (bString) {
        AfxResPutString(b, s);
    } else {
        AfxResPutWord(b, 0xFFFF);
        AfxResPutWord(b, ord);
    }
}

void Compiler::Dialog(std::uint16_t name)
{
    SkipAttributes();
    std::int16_t x = static_cast<std::int16_t>(Expr());
    std::int16_t y = Coord(), cx = Coord(), cy = Coord();
    std::uint32_t helpId = 0;
    if (IsPunct(",")) {
        Next();
        helpId = static_cast<std::uint32_t>(Expr());
    }
    // Used when there is no STYLE, which replaces the value as a whole. Everything up to the last
    // control is parsed before any byte is written, since the template header needs the final
    // style and the control count.
    std::uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    std::uint32_t exStyle = 0;
    std::u16string caption, font, className;
    std::uint16_t pt = 0, weight = 0;
    std::uint8_t italic = 0, charset = 1;
    bool bFont = false, bMenu = false, bCaption = false;
    std::uint16_t menuOrd = 0;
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
            if (IsPunct(",")) { Next(); weight = Word16(Expr(), "weight"); }
            if (IsPunct(",")) { Next(); italic = static_cast<std::uint8_t>(Expr()); }
            if (IsPunct(",")) { Next(); charset = static_cast<std::uint8_t>(Expr()); }
        }
        else if (Accept("LANGUAGE") || Accept("VERSION") || Accept("CHARACTERISTICS")) { Expr(); if (IsPunct(",")) { Next(); Expr(); } }
        else break;
    }
    // These bits are added after the loop, so that a STYLE written after CAPTION or FONT does not
    // remove them.
    if (bCaption)
        style |= WS_CAPTION;
    if (bFont)
        style |= DS_SETFONT;
    std::vector<Control> controls;
    Begin();
    while (!AtEndBlock())
        controls.push_back(DialogControl());
    EndBlock();

    Bytes b;
    // Version 1 followed by 0xFFFF marks the extended template; the older form starts with the
    // style instead.
    AfxResPutWord(b, 1);
    AfxResPutWord(b, 0xFFFF);
    AfxResPutDWord(b, helpId);
    AfxResPutDWord(b, exStyle);
    AfxResPutDWord(b, style);
    AfxResPutWord(b, static_cast<std::uint32_t>(controls.size()));
    AfxResPutWord(b, static_cast<std::uint16_t>(x));
    AfxResPutWord(b, static_cast<std::uint16_t>(y));
    AfxResPutWord(b, static_cast<std::uint16_t>(cx));
    AfxResPutWord(b, static_cast<std::uint16_t>(cy));
    // A zero word stands for no menu, and in the next field for the default dialog class.
    if (bMenu) NameOrd(b, false, u"", menuOrd); else AfxResPutWord(b, 0);
    if (!className.empty()) AfxResPutString(b, className); else AfxResPutWord(b, 0);
    AfxResPutString(b, caption);
    // 0x40 is DS_SETFONT. The reader expects the font fields exactly when this bit is set, so the
    // test is on the style and not on bFont; a STYLE that sets the bit without a FONT still gets
    // the fields, with their defaults.
    if (style & 0x40) {
        AfxResPutWord(b, pt);
        AfxResPutWord(b, weight);
        b.push_back(italic);
        b.push_back(charset);
        AfxResPutString(b, font);
    }
    for (const Control& c : controls) {
        // Each control starts on a 4-byte boundary; the strings before it can leave the buffer at
        // an odd word.
        AfxResAlignDWord(b);
        AfxResPutDWord(b, c.helpId);
        AfxResPutDWord(b, c.exStyle);
        AfxResPutDWord(b, c.style);
        AfxResPutWord(b, static_cast<std::uint16_t>(c.x));
        AfxResPutWord(b, static_cast<std::uint16_t>(c.y));
        AfxResPutWord(b, static_cast<std::uint16_t>(c.cx));
        AfxResPutWord(b, static_cast<std::uint16_t>(c.cy));
        AfxResPutDWord(b, static_cast<std::uint32_t>(c.id));
        NameOrd(b, c.classIsString, c.className, c.classOrd);
        NameOrd(b, c.textIsString, c.text, c.textOrd);
        AfxResPutWord(b, 0);  // no creation data
    }
    Add(RT_DIALOG, name, b);
}

// The keyword fixes the window class ordinal and the base style; the rest is positional. The
// lambdas read the parts that several keywords have in common: textThenRect the text, id and
// rectangle, tail the optional style, extended style and help id.
Compiler::Control Compiler::DialogControl()
{
    constexpr std::uint32_t WS_CHILD_VISIBLE = WS_CHILD | WS_VISIBLE;
    Control c;
    const Token& kw = Next();
    std::string k = kw.text;
    auto textThenRect = [&](bool bIconText) {
        // For ICON, anything but a string is taken as the number of an icon and is written as an
        // ordinal.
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
        // Without a size both stay 0. The comma is only looked at here, because Coord consumes it.
        if (IsPunct(",")) { c.cx = Coord(); c.cy = Coord(); }
    };
    auto tail = [&]() {
        // The style is added to the keyword's defaults, while the other two are plain values. They
        // are positional, so a help id needs the two values before it.
        if (IsPunct(",")) { Next(); c.style |= static_cast<std::uint32_t>(Expr()); }
        if (IsPunct(",")) { Next(); c.exStyle = static_cast<std::uint32_t>(Expr()); }
        if (IsPunct(",")) { Next(); c.helpId = static_cast<std::uint32_t>(Expr()); }
    };
    if (k == "LTEXT" || k == "CTEXT" || k == "RTEXT") {
        c.classOrd = 0x82;
        // The low bits choose the alignment: 0 left, 1 centred, 2 right.
        c.style = WS_CHILD_VISIBLE | WS_GROUP | (k == "LTEXT" ? 0u : k == "CTEXT" ? 1u : 2u);
        textThenRect(false);
        tail();
    } else if (k == "ICON") {
        c.classOrd = 0x82;
        c.style = WS_CHILD_VISIBLE | SS_ICON;
        textThenRect(true);
        tail();
    } else if (k == "DEFPUSHBUTTON" || k == "PUSHBUTTON") {
        c.classOrd = 0x80;
        c.style = WS_CHILD_VISIBLE | WS_TABSTOP | (k == "DEFPUSHBUTTON" ? 1u : 0u);
        textThenRect(false);
        tail();
    } else if (k == "EDITTEXT") {
        c.classOrd = 0x81;
        c.style = WS_CHILD_VISIBLE | WS_TABSTOP | WS_BORDER;
        // An edit control has no text in the script, so its list starts with the id.
        c.text = u"";
        c.id = static_cast<std::int32_t>(Expr());
        c.x = Coord(); c.y = Coord(); c.cx = Coord(); c.cy = Coord();
        tail();
    } else if (k == "COMBOBOX") {
        // COMBOBOX id, x, y, cx, cy [, style [, exstyle [, helpid]]]
        c.classOrd = 0x85;
        c.style = WS_CHILD_VISIBLE | WS_TABSTOP;
        c.text = u"";
        c.id = static_cast<std::int32_t>(Expr());
        c.x = Coord(); c.y = Coord(); c.cx = Coord(); c.cy = Coord();
        if (IsPunct(",")) { Next(); c.style |= static_cast<std::uint32_t>(Expr()); }
        // The type is filled in only after the script's style is known. Adding CBS_SIMPLE (1) to a
        // CBS_DROPDOWN (2) would give 3, which is CBS_DROPDOWNLIST.
        if ((c.style & CBS_TYPEMASK) == 0)
            c.style |= CBS_SIMPLE;
        if (IsPunct(",")) { Next(); c.exStyle = static_cast<std::uint32_t>(Expr()); }
        if (IsPunct(",")) { Next(); c.helpId = static_cast<std::uint32_t>(Expr()); }
    } else if (k == "CONTROL") {
        // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
        if (Peek().kind == Tok::String) c.text = Text();
        else { c.textIsString = false; c.textOrd = Word16(Expr(), "text ordinal"); }
        Comma();
        c.id = static_cast<std::int32_t>(Expr());
        Comma();
        std::string cls = StringTok();
        static const std::map<std::string, std::uint16_t> kClasses{
            {"Button", 0x80}, {"Edit", 0x81}, {"Static", 0x82}, {"ListBox", 0x83},
            {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
        // The names are compared with exact case. One outside the table is written as a string, so
        // that custom window classes work.
        auto it = kClasses.find(cls);
        if (it != kClasses.end()) c.classOrd = it->second;
        else { c.classIsString = true; c.className = Utf16(cls, kw.where); }
        Comma();
        // A child that is visible is the base here too, whatever style the script gives.
        c.style = WS_CHILD_VISIBLE | static_cast<std::uint32_t>(Expr());
        c.x = Coord(); c.y = Coord(); c.cx = Coord(); c.cy = Coord();
        if (IsPunct(",")) { Next(); c.exStyle = static_cast<std::uint32_t>(Expr()); }
        if (IsPunct(",")) { Next(); c.helpId = static_cast<std::uint32_t>(Expr()); }
    } else {
        throw Error(kw.where + ": unknown dialog control " + k);
    }
    return c;
}

void Compiler::StringTable()
{
    Begin();
    while (!AtEndBlock()) {
        // Kept from the start of the entry, because the checks below run after the position has
        // moved on.
        std::string where = Peek().where;
        long long id = Expr();
        if (id < 0 || id > 0xFFFF)
            throw Error(where + ": string id out of range");
        Comma();
        // A long text may be written as adjacent literals, one line each.
        std::u16string text = Text();
        while (Peek().kind == Tok::String)
            text += Text();
        // Strings are stored 16 to a resource, numbered from 1. Id 100 goes to bundle (100 >> 4) +
        // 1 = 7, slot 100 & 15 = 4.
        auto bundleId = static_cast<std::uint16_t>((id >> 4) + 1);
        auto& slot = m_stringBundles[{m_lang, bundleId}];
        if (slot.count(static_cast<int>(id & 15)))
            throw Error(where + ": string " + std::to_string(id) + " defined twice");
        // A length of zero in a bundle means that the slot is unused, so an empty string could not
        // be told from a missing one.
        if (text.empty())
            throw Error(where + ": an empty string cannot be stored");
        slot[static_cast<int>(id & 15)] = text;
    }
    EndBlock();
}

void Compiler::FinishStrings()
{
    // Add takes the language from m_lang, so it is switched to the language of each bundle and put
    // back afterwards.
    std::uint16_t saved = m_lang;
    for (const auto& [key, strings] : m_stringBundles) {
        Bytes b;
        // All 16 slots are written, because a reader finds a string by stepping over those before
        // it. If only id 100 is defined, four zero words precede it and eleven follow. The length
        // word counts UTF-16 units and takes the place of a terminator.
        for (int i = 0; i < 16; ++i) {
            auto it = strings.find(i);
            if (it == strings.end()) {
                AfxResPutWord(b, 0);
            } else {
                AfxResPutWord(b, static_cast<std::uint32_t>(it->second.size()));
                AfxResPutString(b, it->second, false);
            }
        }
        m_lang = key.first;
        Add(RT_STRING, key.second, b);
    }
    m_lang = saved;
}

Bytes Compiler::Serialize(const VNode& n)
{
    Bytes b;
    // Room for the node's total length, which is known only at the end and filled in there.
    AfxResPutWord(b, 0);
    AfxResPutWord(b, n.valueLength);
    AfxResPutWord(b, n.text ? 1 : 0);
    AfxResPutString(b, n.key);
    AfxResAlignDWord(b);
    b.insert(b.end(), n.value.begin(), n.value.end());
    for (const VNode& c : n.children) {
        // A child starts on a 4-byte boundary of its parent, so the alignment it worked out from
        // its own start still holds once it is copied in. The padding counts in the parent's
        // length but not in that of the child before it.
        AfxResAlignDWord(b);
        Bytes cb = Serialize(c);
        b.insert(b.end(), cb.begin(), cb.end());
    }
    AfxResPokeWord(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

Compiler::VNode Compiler::VersionBlock(const std::u16string& key)
{
    VNode n;
    n.key = key;
    Begin();
    while (!AtEndBlock()) {
        if (Accept("BLOCK")) {
            // Text reads the key before the recursive call expects BEGIN. Nested blocks become
            // children in script order.
            n.children.push_back(VersionBlock(Text()));
        } else if (Accept("VALUE")) {
            VNode v;
            v.key = Text();
            Comma();
            if (Peek().kind == Tok::String) {
                std::u16string s = Text();
                AfxResPutString(v.value, s);
                // Text values count characters with the terminator, not bytes: "1.0" has a value
                // length of 4 though it takes 8 bytes.
                v.valueLength = static_cast<std::uint16_t>(s.size() + 1);
            } else {
                v.text = false;
                for (;;) {
                    AfxResPutWord(v.value, static_cast<std::uint32_t>(Expr()));
                    if (!IsPunct(","))
                        break;
                    Next();
                }
                // Binary values count bytes: two numbers are two words, so the length is 4.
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

void Compiler::VersionInfo(std::uint16_t name)
{
    std::uint32_t fv[4] = {}, pv[4] = {};
    std::uint32_t mask = 0x3F, flags = 0, os = 4, type = 1, subtype = 0;
    // Reads up to four numbers, each cut to 16 bits, and leaves the missing ones at 0: 1,2 gives
    // 1, 2, 0, 0. No comma is looked for after the fourth.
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
    // The root is the one block with a value of its own, the binary version record of 13 double
    // words, 52 bytes. It is filled in before Serialize places it ahead of the children.
    root.text = false;
    root.valueLength = 52;
    // The order is that of VS_FIXEDFILEINFO: signature, structure version, file version, product
    // version, then the flags and types, with a zero date at the end. The earlier number of each
    // pair takes the high half, so 1,2,3,4 is stored as 0x00010002 and 0x00030004.
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, (fv[0] << 16) | fv[1], (fv[2] << 16) | fv[3],
                            (pv[0] << 16) | pv[1], (pv[2] << 16) | pv[3], mask, flags, os, type,
                            subtype, 0u, 0u})
        AfxResPutDWord(root.value, v);
    // Block headers carry no value; only VALUE nodes and the root do.
    Add(RT_VERSION, name, Serialize(root), AFX_RES_MEMFLAGS_FIXED);
}

} // namespace rc
