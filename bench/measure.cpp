// Runs one program as a whole process and reports its wall time and peak resident memory.
//
//   measure [--out FILE] program [args...]
//
// The program gets an empty standard input (/dev/null) and writes its standard output to FILE
// (default /dev/null); standard error passes through. Prints one line on standard output:
//   <wall time in microseconds> <peak resident set in KiB> <exit status> <CPU time in microseconds>
// where the exit status is 128 + the signal number for a program killed by a signal and 127
// when the program could not be started. The wall time runs from just before fork to the
// return of wait4; the peak resident set is the child's own ru_maxrss; the CPU time is its user
// plus system time, the figure that a busy machine disturbs least.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    int first = 1;
    const char* outName = "/dev/null";
    if (argc > 2 && std::strcmp(argv[1], "--out") == 0) {
        outName = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: measure [--out FILE] program [args...]\n");
        return 2;
    }
    std::vector<char*> childArgs(argv + first, argv + argc);
    childArgs.push_back(nullptr);

    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = open(outName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        std::fprintf(stderr, "measure: cannot open /dev/null or %s\n", outName);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure: fork");
        return 2;
    }
    if (child == 0) {
        if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        execvp(childArgs[0], childArgs.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t waited = 0;
    do {
        waited = wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    const auto stop = std::chrono::steady_clock::now();
    if (waited < 0) {
        std::perror("measure: wait4");
        return 2;
    }
    close(input);
    close(output);

    int exitStatus = 0;
    if (WIFEXITED(status)) {
        exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exitStatus = 128 + WTERMSIG(status);
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(stop - start).count();
    const auto cpuMicros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    std::printf("%lld %ld %d %lld\n", static_cast<long long>(micros), static_cast<long>(usage.ru_maxrss), exitStatus,
                cpuMicros(usage.ru_utime) + cpuMicros(usage.ru_stime));
    return 0;
}
