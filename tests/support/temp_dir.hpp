// A temporary folder removed with its contents when the value goes away.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glimora::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// A process id that no process has now: a child that has exited and been reaped.
long deadProcessId();

// The name a writer with process id `pid` gives its temporary of `file` in
// `folder`, as the atomic file writer names them.
std::filesystem::path temporaryOf(const std::filesystem::path& folder, const std::string& file, long pid);

}  // namespace glimora::test
