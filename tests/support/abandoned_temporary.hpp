// Temporaries as a writer killed before its rename leaves them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace glimora::test {

// A process id that no process has now: a child that has exited and been reaped.
inline long deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

// The name a writer with process id `pid` gives its temporary of `file` in
// `folder`, as the atomic file writer names them.
inline std::filesystem::path temporaryOf(const std::filesystem::path& folder, const std::string& file, long pid) {
    return folder / ("." + file + ".tmp-" + std::to_string(pid) + "-3-5f3a");
}

}  // namespace glimora::test
