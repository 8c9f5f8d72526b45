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
#include "rc.h"

#include <cstdio>
#include <exception>

using namespace rc;

int main(int argc, char** argv)
{
    try {
        Compiler c;
        std::string input, resOut, cppOut;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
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
        c.defines["RC_INVOKED"] = "1";
        c.CompileFile(input);

        const Bytes res = ResourceFile(c.resources);
        WriteFile(resOut, std::string(res.begin(), res.end()));
        if (!cppOut.empty())
            WriteFile(cppOut, EmbedSource(res));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalith_rc: error: %s\n", e.what());
        return 1;
    }
}
