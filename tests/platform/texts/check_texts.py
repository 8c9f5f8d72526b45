#!/usr/bin/env python3
"""Every Korean text of the sources is in a catalogue.

Reads the C++ sources of a folder (src/) and lists, as file:line, each
string or character literal with a Hangul syllable or letter written
anywhere but in the catalogues:

  platform/core/texts.cpp       the platform's texts (AfxGetText, its messages)
  platform/ui/translations.cpp  Qt's own strings in Korean, keyed by Qt's
                                context and source text
  platform/gfx/fontmap.cpp      the Korean face names of fonts (names, not texts)

The program's texts are the string table of its resource script, which is
no C++ source. Comments are not texts: they may quote one.

  check_texts.py SRC_FOLDER    exit 1 and the list when a literal is misplaced
  check_texts.py --self-test   the reader against planted literals
"""
import os
import re
import sys
import tempfile

CATALOGUES = {
    "platform/core/texts.cpp",
    "platform/ui/translations.cpp",
    "platform/gfx/fontmap.cpp",
}
SOURCE_ENDINGS = (".cpp", ".h", ".cc", ".cxx", ".hpp", ".inl")
HANGUL = re.compile("[\u1100-\u11ff\u3130-\u318f\ua960-\ua97f\uac00-\ud7af\ud7b0-\ud7ff]")
STRING_PREFIXES = {"", "u8", "u", "U", "L"}


def literals(text):
    """(line, literal) for each string and character literal of C++ text."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number, with its digit separators (1'000) and exponents.
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "._'" or
                             (text[j] in "+-" and text[j - 1] in "eEpP")):
                j += 1
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            if j < n and text[j] == '"' and word.endswith("R") and word[:-1] in STRING_PREFIXES:
                # A raw string: R"delimiter( ... )delimiter".
                k = text.find("(", j)
                end = ")" + text[j + 1:k] + '"'
                e = text.find(end, k)
                e = n if e < 0 else e + len(end)
                yield line, text[i:e]
                line += text.count("\n", i, e)
                i = e
            elif j < n and text[j] in "\"'" and word in STRING_PREFIXES:
                i = j  # the literal itself, read next
            else:
                i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            yield line, text[i:j]
            i = j
        else:
            i += 1


def misplaced(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            if relative in CATALOGUES:
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for line, literal in literals(text):
                if HANGUL.search(literal):
                    found.append(f"{relative}:{line}: {literal}")
    return found


def self_test():
    cases = {
        # file: (text, lines that must be reported)
        "app/ok.cpp": ('// "확인" in a comment\n/* "취소"\n */ int n = 1\'000;\nconst char* p = "ok";\n', []),
        "app/plain.cpp": ('int a;\nauto s = u"확인";\n', [2]),
        "app/prefixes.h": ('auto a = u8"예";\nauto b = L"아니요"; auto c = "x";\n'
                           "char32_t d = U'가';\n", [1, 2, 3]),
        "app/raw.cpp": ('auto r = R"(\nfirst\n)";\nauto k = uR"x(\n"키")x";\n', [4]),
        "app/escaped.cpp": ('auto e = "\\"quoted\\" 텍스트";\nint x; // "주석"\n', [1]),
        "platform/core/texts.cpp": ('auto s = u"카탈로그";\n', []),
        "platform/gfx/fontmap.cpp": ('auto f = u"굴림체";\n', []),
        "platform/other/texts.cpp": ('auto s = u"카탈로그가 아님";\n', [1]),
    }
    with tempfile.TemporaryDirectory() as folder:
        for relative, (text, _) in cases.items():
            path = os.path.join(folder, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        got = sorted(entry.split(": ", 1)[0] for entry in misplaced(folder))
    want = sorted(f"{relative}:{line}" for relative, (_, lines) in cases.items() for line in lines)
    if got != want:
        print("reported:", got, "\nexpected:", want)
        return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = misplaced(sys.argv[1])
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} Korean literal(s) outside the catalogues: the platform's texts go into "
              "core/texts.cpp (AfxGetText), the program's into the string table of src/app/res/korvalith.rc")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
