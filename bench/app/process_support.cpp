/*
 * Spawns a program with its output on a pipe, reads that to the end, then reaps the child and
 * takes time, peak memory and exit code from it. Early returns hand back the defaults for whatever
 * was not yet measured.
 */
#include "process_support.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

extern char** environ;

long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args)
{
    ProcessRun run;
    QTemporaryDir home;
    if (!home.isValid())
        return run;
    // Set in this process and inherited by the child through environ; the values stay set after
    // the return, when the folder itself is removed.
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    run.nStartNs = MonotonicNs();
    const int nErr = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop would never see end of file.
    close(fds[1]);
    if (nErr != 0) {
        close(fds[0]);
        return run;
    }
    run.bStarted = true;
    char buf[4096];
    // Drained before waiting: a child that fills the pipe would block and never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int nStatus = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the largest so
    // far.
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.dWallMs = double(MonotonicNs() - run.nStartNs) / 1e6;
    run.dPeakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    if (WIFEXITED(nStatus))
        run.nExitCode = WEXITSTATUS(nStatus);
    return run;
}

