#include "programpaths.h"

#include "filesys.h"

#include <unistd.h>

namespace {

// The folder of this executable, with its closing slash.
std::string OwnFolder(int& nErrno)
{
    return AfxGetFileBesideProgram(std::string_view(), nErrno);
}

bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// folder (with its closing slash) and a relative path from it, the leading
// ".." of the path taken off the folder's end: "/usr/lib/korvalith/" and
// "../../bin/korvalith" give "/usr/bin/korvalith". Only names, no look at the
// disk: the folder comes from /proc/self/exe, with its links resolved.
std::string Join(std::string folder, std::string relative)
{
    while (folder.size() > 1 && (relative == ".." || relative.compare(0, 3, "../") == 0)) {
        folder.pop_back();
        folder.erase(folder.rfind('/') + 1);
        relative.erase(0, relative.size() > 2 ? 3 : 2);
    }
    return folder + relative;
}

// The program beside this one when there is one (the build tree), else where
// it is installed relative to this one.
std::string Find(const std::string& folder, const char* pszName, const char* pszInstalledFolder)
{
    const std::string beside = folder + pszName;
    if (Exists(beside))
        return beside;
    return Join(folder, std::string(pszInstalledFolder) + "/" + pszName);
}

} // namespace

std::string FindWindowProgram(int& nErrno)
{
    const std::string folder = OwnFolder(nErrno);
    return folder.empty() ? folder : Find(folder, KORVALITH_WINDOW_PROGRAM, KORVALITH_WINDOW_FROM_COMMAND);
}

std::string FindCommandProgram()
{
    int nErrno = 0;
    const std::string folder = OwnFolder(nErrno);
    if (folder.empty())
        return folder;
    const std::string path = Find(folder, KORVALITH_COMMAND_PROGRAM, KORVALITH_COMMAND_FROM_WINDOW);
    return Exists(path) ? path : std::string();
}
