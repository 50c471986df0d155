// tools/install_packages.sh, which `make run` and `make test` start with,
// against stand-ins for dpkg-query, id, sudo and apt-get that say what a
// machine has and record what was asked of them.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zap {
namespace {

const std::string SCRIPT = std::string(ZAP_SOURCE_DIR) + "/tools/install_packages.sh";

class InstallPackagesTest : public ::testing::Test {
protected:
    testing::TempDir dir;

    // A machine with these packages installed, run as root or not, with or without sudo.
    void machine(const std::string& installed, bool root, bool sudo) {
        std::filesystem::create_directory(dir.path() / "bin");
        stub("dpkg-query", "for p in " + installed + "; do [ \"$p\" = \"$3\" ] && { echo 'install ok installed'; exit 0; }; done\nexit 1\n");
        stub("id", std::string("echo ") + (root ? "0" : "1000") + "\n");
        stub("apt-get", "echo \"apt-get $*\" >> '" + (dir.path() / "asked").string() + "'\n");
        if (sudo) stub("sudo", "echo \"sudo $*\" >> '" + (dir.path() / "asked").string() + "'\n\"$@\"\n");
    }
    void stub(const std::string& name, const std::string& body) {
        const std::filesystem::path path = dir.path() / "bin" / name;
        dir.write(("bin/" + name).c_str(), "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    int run(const std::string& which) {
        // The stand-ins first; the shell's own tools after them.
        const std::string command = "PATH='" + (dir.path() / "bin").string() + ":/usr/bin:/bin' sh '" + SCRIPT + "' " + which +
                                    " > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string asked() { return dir.exists("asked") ? dir.read("asked") : ""; }
};

const char* const EVERYTHING =
    "cmake g++ make pkg-config libpng-dev libsigrokdecode-dev libsigrok-dev libgtest-dev tmux sigrok-cli";

TEST_F(InstallPackagesTest, AMachineThatHasEverythingInstallsNothing) {
    machine(EVERYTHING, true, true);
    EXPECT_EQ(run("test"), 0);
    EXPECT_EQ(asked(), "");
    EXPECT_EQ(dir.read("err.txt"), "");
}

TEST_F(InstallPackagesTest, WhatIsMissingIsInstalledAsRootOrThroughSudoAndSaid) {
    machine("cmake g++ make pkg-config libpng-dev libsigrokdecode-dev libsigrok-dev", true, false);
    EXPECT_EQ(run("run"), 0) << "make run needs nothing more";
    EXPECT_EQ(asked(), "");
    EXPECT_EQ(run("test"), 0);
    EXPECT_EQ(asked(), "apt-get install -y libgtest-dev tmux sigrok-cli\n");
    EXPECT_EQ(dir.read("err.txt"), "zap: installing libgtest-dev tmux sigrok-cli (apt-get)\n");

    std::filesystem::remove(dir.path() / "asked");
    machine("cmake g++ make pkg-config libpng-dev libgtest-dev tmux sigrok-cli", false, true);
    EXPECT_EQ(run("test"), 0);
    EXPECT_EQ(asked(), "sudo apt-get install -y libsigrokdecode-dev libsigrok-dev\napt-get install -y libsigrokdecode-dev libsigrok-dev\n");
}

TEST_F(InstallPackagesTest, WithoutRootOrSudoTheOneCommandIsPrinted) {
    // Only optional libraries missing: the build goes on without them.
    machine("cmake g++ make pkg-config libpng-dev", false, false);
    EXPECT_EQ(run("run"), 0);
    EXPECT_EQ(dir.read("err.txt"),
              "zap: missing: libsigrokdecode-dev libsigrok-dev; install them with: sudo apt-get install libsigrokdecode-dev "
              "libsigrok-dev\n");
    // A compiler missing: nothing can be built, and it says how to mend that.
    machine("make pkg-config libpng-dev libsigrokdecode-dev libsigrok-dev", false, false);
    EXPECT_EQ(run("run"), 1);
    EXPECT_EQ(dir.read("err.txt"), "zap: missing: cmake g++; install them with: sudo apt-get install cmake g++\n");
    EXPECT_EQ(asked(), "");
}

}  // namespace
}  // namespace zap
