/*
 * Gives a test its own working directory and removes it afterwards. The current directory belongs
 * to the whole process, so nested instances must end in reverse order, each returning to the
 * directory it found.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zap::testing {

// A fresh directory made current for the test's life; the configuration file
// and data files are looked for in the current directory.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/zap-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path_ = made;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // Leaves the directory before deleting it; the error_code overloads report failures
        // without throwing from the destructor.
        std::filesystem::current_path(old_, ignored);
        // Restores owner access in case a test took it away, which would block the removal.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string; exists tells a missing file from
        // an empty one.
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

}  // namespace zap::testing
