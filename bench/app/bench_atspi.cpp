// Reading every node of the drawing aloud, as a screen reader reaches it:
// over the accessibility bus, from another process, from 10^3 to 10^6 keys.
//
// For every size the real program is started with the keys 0 .. N-1 in a
// random order (--keys @FILE) on the X server and D-Bus session it is given
// (bench_atspi.sh makes private ones; the session's accessibility bus and
// its registry come with it), with accessibility on. The client finds the
// program among the registry's applications and the drawing's list in its
// window, and then reads the list's children and, for every node, its name,
// its description and its child count (a node with children would have them
// read too), timed from the first request to the last reply.
//
// The client is sd-bus with its requests pipelined: up to kInFlight of them
// wait for their replies at a time, so that neither the bus's round trips
// nor the client's own latency are what is measured, but the program's and
// the bus's work for each question. The first reading of each tree (the
// toolkit then makes the nodes' objects; the median of 5 programs started
// below 10^5 keys) and the median of the readings after it are reported
// with their growth. The budgets are on the time the program's own threads
// ran in them (the scheduler's count), which is the program's cost and
// which the machine's load moves far less than the readings' wall time,
// where the client, the bus and every other process of the machine take
// their turns: each step of tenfold keys against the node counts x1.25. A
// reading predicted beyond kMaxMs at the next size is not run, and its rows
// fail.
//
// At 10^4 and 10^5 keys the readings again go by turns with those of
// atspi_baseline, the leanest Qt program that shows a reader the same nodes
// with the very texts the program's were read with; its threads' time
// against the program's is what the program adds to the toolkit's bridge.
//
// Usage: bench_atspi PROGRAM BASELINE [KEYS ...]   (by default 1000 10000 100000 1000000)
#include "figures.h"

#include <systemd/sd-bus.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr unsigned kSeed = 20261222;
// Requests waiting for their replies at once (the accessibility bus allows
// 50000 for a connection).
constexpr size_t kInFlight = 512;
// A reading predicted to take longer than this at the next size is not run.
constexpr double kMaxMs = 300000;
// The role of a list in AT-SPI (atspi-constants.h), the drawing's.
constexpr int kRoleList = 31;

const char* const kAccessible = "org.a11y.atspi.Accessible";
const char* const kProperties = "org.freedesktop.DBus.Properties";

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void Sleep(int nMs)
{
    timespec ts{nMs / 1000, (nMs % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// The time process pid's threads have run, in ms (the scheduler's own count).
double CpuMs(pid_t pid)
{
    const std::string strTasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* pDir = opendir(strTasks.c_str());
    if (!pDir)
        return -1;
    double dNs = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        if (pEntry->d_name[0] == '.')
            continue;
        FILE* pFile = std::fopen((strTasks + "/" + pEntry->d_name + "/schedstat").c_str(), "r");
        unsigned long long nNs = 0;
        if (pFile && std::fscanf(pFile, "%llu", &nNs) == 1)
            dNs += double(nNs);
        if (pFile)
            std::fclose(pFile);
    }
    closedir(pDir);
    return dNs / 1e6;
}

struct Ref {
    std::string strBus;
    std::string strPath;
};

// The bus the program's objects are on: the session's accessibility bus.
sd_bus* OpenAccessibilityBus()
{
    sd_bus* pSession = nullptr;
    if (sd_bus_open_user(&pSession) < 0) {
        std::fprintf(stderr, "no D-Bus session (DBUS_SESSION_BUS_ADDRESS)\n");
        return nullptr;
    }
    sd_bus_error err = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    const char* pszAddress = nullptr;
    std::string strAddress;
    if (sd_bus_call_method(pSession, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &err, &pReply,
                           "") >= 0 &&
        sd_bus_message_read(pReply, "s", &pszAddress) >= 0)
        strAddress = pszAddress;
    else
        std::fprintf(stderr, "the session has no accessibility bus: %s\n", err.message ? err.message : "?");
    sd_bus_error_free(&err);
    sd_bus_message_unref(pReply);
    sd_bus_flush_close_unref(pSession);
    if (strAddress.empty())
        return nullptr;
    sd_bus* pBus = nullptr;
    if (sd_bus_new(&pBus) < 0 || sd_bus_set_address(pBus, strAddress.c_str()) < 0 ||
        sd_bus_set_bus_client(pBus, 1) < 0 || sd_bus_start(pBus) < 0) {
        std::fprintf(stderr, "cannot connect to the accessibility bus %s\n", strAddress.c_str());
        sd_bus_unref(pBus);
        return nullptr;
    }
    return pBus;
}

bool ReadRefs(sd_bus_message* pReply, std::vector<Ref>& refs)
{
    if (sd_bus_message_enter_container(pReply, 'a', "(so)") < 0)
        return false;
    const char* pszBus = nullptr;
    const char* pszPath = nullptr;
    int r = 0;
    while ((r = sd_bus_message_read(pReply, "(so)", &pszBus, &pszPath)) > 0)
        refs.push_back({pszBus, pszPath});
    return r == 0 && sd_bus_message_exit_container(pReply) >= 0;
}

// The synchronous questions of the search before the timed reading.
bool Children(sd_bus* pBus, const Ref& ref, std::vector<Ref>& children)
{
    sd_bus_message* pReply = nullptr;
    const bool bOk = sd_bus_call_method(pBus, ref.strBus.c_str(), ref.strPath.c_str(), kAccessible, "GetChildren",
                                        nullptr, &pReply, "") >= 0 &&
                     ReadRefs(pReply, children);
    sd_bus_message_unref(pReply);
    return bOk;
}

std::string Name(sd_bus* pBus, const Ref& ref)
{
    char* psz = nullptr;
    if (sd_bus_get_property_string(pBus, ref.strBus.c_str(), ref.strPath.c_str(), kAccessible, "Name", nullptr, &psz) <
        0)
        return std::string();
    std::string str = psz;
    std::free(psz);
    return str;
}

int Role(sd_bus* pBus, const Ref& ref)
{
    sd_bus_message* pReply = nullptr;
    uint32_t nRole = 0;
    const bool bOk = sd_bus_call_method(pBus, ref.strBus.c_str(), ref.strPath.c_str(), kAccessible, "GetRole",
                                        nullptr, &pReply, "") >= 0 &&
                     sd_bus_message_read(pReply, "u", &nRole) >= 0;
    sd_bus_message_unref(pReply);
    return bOk ? int(nRole) : -1;
}

// The application whose name holds pszName among the registry's, once it is
// there; not one of those on the bus names of programs already ended.
bool FindApplication(sd_bus* pBus, const char* pszName, Ref& app, double dTimeoutMs,
                     const std::vector<std::string>& ended = {})
{
    const Ref desktop{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    const double dEnd = NowMs() + dTimeoutMs;
    do {
        std::vector<Ref> apps;
        if (Children(pBus, desktop, apps))
            for (const Ref& ref : apps) {
                std::string strName = Name(pBus, ref);
                std::transform(strName.begin(), strName.end(), strName.begin(), ::tolower);
                if (strName.find(pszName) != std::string::npos &&
                    std::find(ended.begin(), ended.end(), ref.strBus) == ended.end()) {
                    app = ref;
                    return true;
                }
            }
        Sleep(100);
    } while (NowMs() < dEnd);
    return false;
}

// The drawing: the list whose name begins "B+", found breadth first from the application.
bool FindDrawing(sd_bus* pBus, const Ref& app, Ref& drawing)
{
    std::deque<Ref> queue{app};
    for (size_t nSeen = 0; !queue.empty() && nSeen < 2000; ++nSeen) {
        const Ref ref = queue.front();
        queue.pop_front();
        if (Role(pBus, ref) == kRoleList && Name(pBus, ref).rfind("B+", 0) == 0) {
            drawing = ref;
            return true;
        }
        std::vector<Ref> children;
        if (Children(pBus, ref, children))
            queue.insert(queue.end(), children.begin(), children.end());
    }
    return false;
}

// One reading of every node below the drawing, its requests pipelined.
struct Reading {
    sd_bus* pBus = nullptr;
    std::vector<Ref> nodes;     // every node met, in the order met
    std::deque<std::pair<size_t, int>> todo; // node, question (0 name, 1 description, 2 count, 3 children)
    size_t nWaiting = 0;
    size_t nNamed = 0;          // nodes whose name was not empty
    size_t nChars = 0;          // bytes of the names and descriptions
    size_t nReplies = 0;
    bool bFailed = false;
    std::string strError;
    // When kept: each node's name and description, two a node in the order met.
    std::vector<std::string>* pTexts = nullptr;
};

struct Question {
    Reading* pReading;
    size_t nNode;
    int nWhat;
};

int OnReply(sd_bus_message* pReply, void* pUser, sd_bus_error*)
{
    auto* pQ = static_cast<Question*>(pUser);
    Reading& rd = *pQ->pReading;
    --rd.nWaiting;
    ++rd.nReplies;
    const size_t nNode = pQ->nNode;
    const int nWhat = pQ->nWhat;
    delete pQ;
    if (sd_bus_message_is_method_error(pReply, nullptr)) {
        rd.bFailed = true;
        rd.strError = sd_bus_message_get_error(pReply)->message;
        return 0;
    }
    if (nWhat == 0 || nWhat == 1) {
        const char* psz = nullptr;
        if (sd_bus_message_read(pReply, "v", "s", &psz) < 0) {
            rd.bFailed = true;
            return 0;
        }
        const size_t n = std::strlen(psz);
        rd.nChars += n;
        if (rd.pTexts) {
            const size_t nAt = 2 * (nNode - 1) + size_t(nWhat);
            if (rd.pTexts->size() <= nAt)
                rd.pTexts->resize(nAt + 1);
            (*rd.pTexts)[nAt] = psz;
        }
        if (nWhat == 0 && n > 0)
            ++rd.nNamed;
    } else if (nWhat == 2) {
        int32_t nCount = 0;
        if (sd_bus_message_read(pReply, "v", "i", &nCount) < 0) {
            rd.bFailed = true;
            return 0;
        }
        if (nCount > 0)
            rd.todo.emplace_back(nNode, 3);
    } else {
        const size_t nFirst = rd.nodes.size();
        if (!ReadRefs(pReply, rd.nodes)) {
            rd.bFailed = true;
            return 0;
        }
        for (size_t i = nFirst; i < rd.nodes.size(); ++i)
            for (int q = 0; q < 3; ++q)
                rd.todo.emplace_back(i, q);
    }
    return 0;
}

void Ask(Reading& rd, size_t nNode, int nWhat)
{
    const Ref& ref = rd.nodes[nNode];
    auto* pQ = new Question{&rd, nNode, nWhat};
    int r = 0;
    if (nWhat == 3)
        r = sd_bus_call_method_async(rd.pBus, nullptr, ref.strBus.c_str(), ref.strPath.c_str(), kAccessible,
                                     "GetChildren", OnReply, pQ, "");
    else
        r = sd_bus_call_method_async(rd.pBus, nullptr, ref.strBus.c_str(), ref.strPath.c_str(), kProperties, "Get",
                                     OnReply, pQ, "ss", kAccessible,
                                     nWhat == 0 ? "Name" : nWhat == 1 ? "Description" : "ChildCount");
    if (r < 0) {
        delete pQ;
        rd.bFailed = true;
        rd.strError = std::strerror(-r);
        return;
    }
    ++rd.nWaiting;
}

// Reads the drawing's nodes (their texts into pTexts, when given); the time
// in ms, or -1 when the reading failed.
double ReadAll(sd_bus* pBus, const Ref& drawing, size_t& nNodes, size_t& nChars,
               std::vector<std::string>* pTexts = nullptr)
{
    Reading rd;
    rd.pBus = pBus;
    rd.pTexts = pTexts;
    rd.nodes.push_back(drawing);
    const double dStart = NowMs();
    rd.todo.emplace_back(0, 3);
    while (!rd.bFailed && (!rd.todo.empty() || rd.nWaiting > 0)) {
        while (!rd.bFailed && !rd.todo.empty() && rd.nWaiting < kInFlight) {
            const auto [nNode, nWhat] = rd.todo.front();
            rd.todo.pop_front();
            Ask(rd, nNode, nWhat);
        }
        const int r = sd_bus_process(pBus, nullptr);
        if (r < 0) {
            rd.bFailed = true;
            rd.strError = std::strerror(-r);
        } else if (r == 0 && sd_bus_wait(pBus, UINT64_MAX) < 0) {
            rd.bFailed = true;
        }
    }
    const double dMs = NowMs() - dStart;
    nNodes = rd.nodes.size() - 1;
    nChars = rd.nChars;
    if (rd.bFailed || rd.nNamed != nNodes) {
        std::fprintf(stderr, "the reading failed after %zu replies: %s (%zu of %zu nodes named)\n", rd.nReplies,
                     rd.strError.c_str(), rd.nNamed, nNodes);
        // Replies still on their way are dropped with the connection.
        return -1;
    }
    return dMs;
}

// A program started for a reading, ended with it.
struct Program {
    pid_t pid = -1;
    bool Start(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const std::string& str : args)
            argv.push_back(const_cast<char*>(str.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(r));
            pid = -1;
        }
        return pid > 0;
    }
    ~Program()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int nStatus = 0;
            waitpid(pid, &nStatus, 0);
        }
    }
};

// Keys 0 .. nKeys-1 in a random order, one a line.
bool WriteKeys(const std::string& strPath, int nKeys)
{
    std::vector<int> keys(static_cast<size_t>(nKeys));
    std::iota(keys.begin(), keys.end(), 0);
    std::mt19937 rng(kSeed);
    std::shuffle(keys.begin(), keys.end(), rng);
    FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (!pFile)
        return false;
    bool bOk = true;
    for (int nKey : keys)
        bOk = std::fprintf(pFile, "%d\n", nKey) > 0 && bOk;
    return std::fclose(pFile) == 0 && bOk;
}

// The nodes' texts as atspi_baseline reads them: "name<TAB>description", a node a line.
bool WriteTexts(const std::string& strPath, const std::vector<std::string>& texts)
{
    FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (!pFile)
        return false;
    bool bOk = true;
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        bOk = std::fprintf(pFile, "%s\t%s\n", texts[i].c_str(), texts[i + 1].c_str()) > 0 && bOk;
    return std::fclose(pFile) == 0 && bOk;
}

// The baseline is read by turns with the program at these sizes.
bool WithBaseline(int nKeys)
{
    return nKeys >= 10000 && nKeys <= 100000;
}

struct Row {
    std::string strName;
    std::vector<double> ms; // a size's figure, below 0 when it did not run
    bool bBudget;           // growth against the nodes x1.25, or reported
};

// The readings again by turns with the baseline's: the programs' own time and the readings'.
struct Against {
    int nKeys;
    double dProgramCpuMs; // below 0: not measured
    double dBaselineCpuMs;
    double dProgramMs;
    double dBaselineMs;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_atspi PROGRAM BASELINE [KEYS ...]\n");
        return 2;
    }
    const std::string strProgram = argv[1];
    const std::string strBaseline = argv[2];
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000, 100000, 1000000};
    char szDir[] = "/tmp/bench_atspi.XXXXXX";
    if (!mkdtemp(szDir)) {
        std::fprintf(stderr, "cannot make a folder in /tmp: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string strKeys = std::string(szDir) + "/keys.txt";
    const std::string strTexts = std::string(szDir) + "/texts.txt";

    sd_bus* pBus = OpenAccessibilityBus();
    const std::string strWhat = "every node's name, description and child count over AT-SPI";
    // The readings' wall time, and the time the program's threads ran in them.
    Row first{"the first reading of " + strWhat, {}, false};
    Row again{"a reading again of " + strWhat, {}, false};
    Row firstCpu{"the program's own time in the first reading", {}, true};
    Row againCpu{"the program's own time in a reading again", {}, true};
    std::vector<double> nodes;
    std::vector<Against> against;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const int nKeys = sizes[s];
        // The next size's time, predicted from the growth so far of the
        // program's own time, which the load moves less than the wall time (a
        // growth beyond the nodes' is taken to grow further as it did).
        auto predicted = [&](const Row& row, const Row& cpuRow) {
            if (s == 0)
                return 0.0;
            if (row.ms[s - 1] < 0)
                return -1.0;
            const double dGrowth = s >= 2 && cpuRow.ms[s - 2] > 0 ? cpuRow.ms[s - 1] / cpuRow.ms[s - 2] : 10.0;
            return row.ms[s - 1] * std::max(1.0, dGrowth) * std::max(1.0, dGrowth / 10.0);
        };
        const double dFirst = predicted(first, firstCpu);
        const double dAgain = predicted(again, againCpu);
        for (Row* pRow : {&first, &again, &firstCpu, &againCpu})
            pRow->ms.push_back(-1);
        nodes.push_back(0);
        if (WithBaseline(nKeys))
            against.push_back({nKeys, -1, -1, -1, -1});
        if (!pBus)
            continue;
        if (dFirst < 0 || dFirst > kMaxMs) {
            std::printf("%d keys: not run (%.0f s predicted)\n", nKeys, dFirst / 1000);
            continue;
        }
        // The first reading of a tree, in a program started for it: the
        // median of 5 starts below 10^5 keys; the last program read stays
        // for the readings again.
        std::unique_ptr<Program> pProgram;
        std::vector<std::string> ended;
        Ref app, drawing;
        size_t nNodes = 0, nChars = 0;
        std::vector<std::string> texts;
        std::vector<double> firstRuns, firstCpuRuns;
        const int nStarts = nKeys >= 100000 ? 1 : 5;
        bool bOk = WriteKeys(strKeys, nKeys);
        for (int i = 0; i < nStarts && bOk; ++i) {
            if (pProgram)
                ended.push_back(app.strBus);
            pProgram = std::make_unique<Program>();
            const double dLaunch = NowMs();
            if (!pProgram->Start({strProgram, "--seed", "1", "--keys", "@" + strKeys}) ||
                !FindApplication(pBus, "korvalith", app, 120000, ended) || !FindDrawing(pBus, app, drawing)) {
                std::printf("%d keys: the program's drawing was not found on the accessibility bus\n", nKeys);
                bOk = false;
                break;
            }
            const double dFound = NowMs();
            const double dCpu = CpuMs(pProgram->pid);
            const double d = ReadAll(pBus, drawing, nNodes, nChars, WithBaseline(nKeys) ? &texts : nullptr);
            const double dCpuAfter = CpuMs(pProgram->pid);
            bOk = d >= 0 && dCpu >= 0 && dCpuAfter >= 0 && (firstRuns.empty() || double(nNodes) == nodes.back());
            if (!bOk) {
                std::printf("%d keys: the first reading FAILED\n", nKeys);
                break;
            }
            firstRuns.push_back(d);
            firstCpuRuns.push_back(dCpuAfter - dCpu);
            nodes.back() = double(nNodes);
            std::printf("%d keys: the drawing on the bus %.0f ms after the start; first reading: %zu nodes, %zu bytes, "
                        "%s, the program's threads ran %s\n",
                        nKeys, dFound - dLaunch, nNodes, nChars, FormatUnit(d, "ms").c_str(),
                        FormatUnit(firstCpuRuns.back(), "ms").c_str());
        }
        if (!bOk) {
            nodes.back() = 0;
            continue;
        }
        first.ms.back() = Median(firstRuns);
        firstCpu.ms.back() = Median(firstCpuRuns);
        Program& program = *pProgram;

        // The baseline with the very texts read, started beside the program and read once.
        Program baseline;
        Ref baseDrawing;
        bool bTurns = false;
        if (WithBaseline(nKeys)) {
            size_t nBase = 0, nBaseChars = 0;
            bTurns = texts.size() == 2 * nNodes && WriteTexts(strTexts, texts) &&
                     baseline.Start({strBaseline, strTexts}) &&
                     FindApplication(pBus, "atspi-baseline", app, 60000) && FindDrawing(pBus, app, baseDrawing) &&
                     ReadAll(pBus, baseDrawing, nBase, nBaseChars) >= 0 && nBase == nNodes && nBaseChars == nChars;
            if (!bTurns)
                std::printf("  the baseline could not be read\n");
        }
        std::vector<double> runs, baseRuns, cpuRuns, baseCpuRuns;
        const int nRuns = nKeys >= 1000000 || dAgain > 60000 ? 1 : nKeys >= 100000 ? 3 : 9;
        for (int i = 0; i < nRuns && dAgain >= 0 && dAgain <= kMaxMs; ++i) {
            size_t nAgain = 0;
            const double dCpu = CpuMs(program.pid);
            const double d = ReadAll(pBus, drawing, nAgain, nChars);
            const double dCpuAfter = CpuMs(program.pid);
            if (d < 0 || nAgain != nNodes || dCpu < 0 || dCpuAfter < 0) {
                runs.clear();
                break;
            }
            runs.push_back(d);
            cpuRuns.push_back(dCpuAfter - dCpu);
            if (bTurns) {
                const double dBaseCpu = CpuMs(baseline.pid);
                const double dBase = ReadAll(pBus, baseDrawing, nAgain, nChars);
                const double dBaseCpuAfter = CpuMs(baseline.pid);
                if (dBase < 0 || dBaseCpu < 0 || dBaseCpuAfter < 0) {
                    bTurns = false;
                    baseRuns.clear();
                } else {
                    baseRuns.push_back(dBase);
                    baseCpuRuns.push_back(dBaseCpuAfter - dBaseCpu);
                }
            }
        }
        again.ms.back() = runs.empty() ? -1 : Median(runs);
        againCpu.ms.back() = runs.empty() ? -1 : Median(cpuRuns);
        std::printf("  again (median of %zu): %s, the program's threads ran %s\n", runs.size(),
                    runs.empty() ? "FAILED" : FormatUnit(again.ms.back(), "ms").c_str(),
                    runs.empty() ? "-" : FormatUnit(againCpu.ms.back(), "ms").c_str());
        if (WithBaseline(nKeys) && !runs.empty() && !baseRuns.empty()) {
            against.back() = {nKeys, againCpu.ms.back(), Median(baseCpuRuns), again.ms.back(), Median(baseRuns)};
            std::printf("  the baseline by turns (median of %zu): %s, its threads ran %s\n", baseRuns.size(),
                        FormatUnit(against.back().dBaselineMs, "ms").c_str(),
                        FormatUnit(against.back().dBaselineCpuMs, "ms").c_str());
        }
        std::fflush(stdout);
    }

    for (const Row* pRow : {&first, &again, &firstCpu, &againCpu}) {
        for (size_t s = 0; s < sizes.size(); ++s)
            if (pRow->ms[s] >= 0)
                PrintFigure(pRow->strName + ", " + std::to_string(sizes[s]) + " keys (" +
                                std::to_string(long(nodes[s])) + " nodes)",
                            FormatUnit(pRow->ms[s], "ms") + ", " + FormatUnit(pRow->ms[s] * 1e3 / nodes[s], "us") +
                                " a node",
                            "report", "-");
        for (size_t s = 1; s < sizes.size(); ++s) {
            const double dWork = nodes[s - 1] > 0 && nodes[s] > 0 ? nodes[s] / nodes[s - 1] : 10.0;
            const std::string strName = "growth, " + pRow->strName + " " + std::to_string(sizes[s - 1]) + " -> " +
                                        std::to_string(sizes[s]) + " keys";
            if (pRow->bBudget)
                PrintGrowth(strName, pRow->ms[s - 1], pRow->ms[s], dWork,
                            "<= nodes x1.25 (" + FormatRatio(dWork) + ")");
            else if (pRow->ms[s - 1] > 0 && pRow->ms[s] > 0)
                PrintFigure(strName + " (" + FormatUnit(pRow->ms[s - 1], "ms") + " -> " +
                                FormatUnit(pRow->ms[s], "ms") + ")",
                            FormatRatio(pRow->ms[s] / pRow->ms[s - 1]), "report (nodes " + FormatRatio(dWork) + ")",
                            "-");
            else
                PrintFigure(strName, "did not run", "report (nodes " + FormatRatio(dWork) + ")", "NO");
        }
    }
    for (const Against& a : against) {
        const std::string strName = "the program's own time in a reading again, " + std::to_string(a.nKeys) +
                                    " keys, against the leanest Qt program with the same nodes and texts";
        if (a.dProgramCpuMs < 0 || a.dBaselineCpuMs <= 0)
            PrintFigure(strName, "did not run", "<= 1.25x", "NO");
        else
            PrintFigure(strName + " (" + FormatUnit(a.dProgramCpuMs, "ms") + " against " +
                            FormatUnit(a.dBaselineCpuMs, "ms") + ", by turns; the readings " +
                            FormatUnit(a.dProgramMs, "ms") + " against " + FormatUnit(a.dBaselineMs, "ms") + ")",
                        FormatRatio(a.dProgramCpuMs / a.dBaselineCpuMs), "<= 1.25x",
                        Holds(a.dProgramCpuMs <= 1.25 * a.dBaselineCpuMs));
    }
    std::remove(strKeys.c_str());
    std::remove(strTexts.c_str());
    rmdir(szDir);
    if (pBus)
        sd_bus_flush_close_unref(pBus);
    return 0;
}
