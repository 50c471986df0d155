// A process killed outright in the middle of saving leaves the file either
// as it was or as the save meant it, whole; never a mixture, a short file or
// no file.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/data_file_codec.h"
#include "files/data_file_storage.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;

// Forks a child that saves over CAPTURE.DAT, lets a signal end it, then compares the file byte for
// byte with images encoded in the parent. The first test kills at random moments, many times over
// the same file. The second uses dieOnRename to stop the child at one exact system call and then
// checks what a later save cleans up. In both, the parent saves the target first, so a whole file
// exists before the child starts.
constexpr int KILLS = 150;
constexpr int LONGEST_WAIT_MICROSECONDS = 8000;

// Different seeds must give different images, or a mixture of two saves could pass for one. Seed 1
// gives divisor 101, clock select 4 and samples 3i & 31; seed 2 gives 102, 5 and 5i & 31, so
// sample 7 is 21 in one and 3 in the other.
DataFileContents captureWithSeed(std::uint16_t seed) {
    DataFileContents contents;
    contents.settings.clockRate = clockRateForDivisor(static_cast<std::uint16_t>(100 + seed));
    contents.settings.clockSelect = static_cast<std::int16_t>(3 + seed % 5);
    contents.settings.triggerHoldClocks = 1;
    contents.capture.firstIndex = static_cast<std::int16_t>(seed);
    contents.capture.lastIndex = 8190;
    for (std::size_t i = 0; i < static_cast<std::size_t>(RING_SIZE); ++i)
        contents.capture.setSample(static_cast<SampleIndex>(i), static_cast<std::uint16_t>((i * (2u * seed + 1u)) & 0x1F));
    return contents;
}

std::string imageOf(const DataFileContents& contents) {
    std::string image(DATA_FILE_SIZE, '\0');
    encodeDataFile(contents, std::span<std::uint8_t, DATA_FILE_SIZE>(reinterpret_cast<std::uint8_t*>(image.data()), DATA_FILE_SIZE));
    return image;
}

// A file that cannot be opened reads as an empty string, which matches neither image, so a missing
// target fails the test.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KillDuringSave, LeavesTheOldFileOrTheNewOneWhole) {
    testing::TempDir dir;
    const fs::path target = dir.path() / "CAPTURE.DAT";
    const DataFileContents first = captureWithSeed(1);
    const DataFileContents second = captureWithSeed(2);
    const std::string firstImage = imageOf(first);
    const std::string secondImage = imageOf(second);
    ASSERT_EQ(writeDataFile(target.string(), first), ReplaceResult::Replaced);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> wait(0, LONGEST_WAIT_MICROSECONDS);
    int sawFirst = 0;
    int sawSecond = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        std::fflush(nullptr);
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            // The loop has no exit, so only a signal ends the child. It starts with the second
            // capture, so the very first save already changes the file.
            for (bool odd = false;; odd = !odd) writeDataFile(target.string(), odd ? first : second);
        }
        usleep(static_cast<useconds_t>(wait(random)));
        ASSERT_EQ(::kill(saver, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself, status " << status;

        const std::string now = readWhole(target);
        if (now == firstImage) ++sawFirst;
        else if (now == secondImage) ++sawSecond;
        else FAIL() << "after kill " << kill << " the file is neither capture whole (" << now.size() << " bytes)";
    }

    // A kill between creating the temporary and renaming it leaves the
    // temporary: named after the target, holding a prefix of one capture.
    int temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path() == target) continue;
        const std::string name = entry.path().filename().string();
        ASSERT_EQ(name.rfind("CAPTURE.DAT.zap-partial-", 0), 0u) << "stray file " << name;
        ASSERT_EQ(name.size(), std::string("CAPTURE.DAT.zap-partial-XXXXXX").size()) << "stray file " << name;
        const std::string bytes = readWhole(entry.path());
        // An empty temporary passes as a prefix of length 0; one longer than an image fails,
        // because compare then sees unequal lengths.
        EXPECT_TRUE(firstImage.compare(0, bytes.size(), bytes) == 0 || secondImage.compare(0, bytes.size(), bytes) == 0)
            << name << " is no part of either capture";
        ++temporaries;
    }
    std::printf("kill -9 during saves: %d kills, file whole each time (%d first capture, %d second), %d temporaries left\n", KILLS,
                sawFirst, sawSecond, temporaries);
}

// Ends the calling process the moment it asks for a rename, as a kill at
// that moment would; false when the system does not let a process filter
// its own calls.
bool dieOnRename() {
    // The system call number is loaded, then tested against each rename call; a match jumps to the
    // last instruction. The jump counts say how many instructions to skip: 3, then 2, then 1.
    // Where there is no rename call, renameat is tested twice so that the counts still hold.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without PR_SET_NO_NEW_PRIVS an unprivileged process may not install a filter. The filter
    // cannot be removed again, so this may run only in a child.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(KillDuringSave, TheNextSaveRemovesTheTemporaryASaveKilledBeforeItsRenameLeft) {
    testing::TempDir dir;
    const fs::path target = dir.path() / "CAPTURE.DAT";
    const DataFileContents first = captureWithSeed(1);
    ASSERT_EQ(writeDataFile(target.string(), first), ReplaceResult::Replaced);
    std::fflush(nullptr);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        // Exit code 2 shows up below as wait status 512, which tells a filter that could not be
        // installed from a save that finished without a rename, status 0.
        if (!dieOnRename()) _exit(2);
        writeDataFile(target.string(), captureWithSeed(2));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        << "the save was not stopped at its rename: status " << status;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    // Directory order is not fixed, so the temporary is whichever name is not the target.
    const std::string left = names[0] == "CAPTURE.DAT" ? names[1] : names[0];
    EXPECT_EQ(left.rfind("CAPTURE.DAT.zap-partial-", 0), 0u) << left;
    EXPECT_EQ(readWhole(target), imageOf(first));

    // Saving under another name in the same folder shows that the cleanup does not depend on the
    // target's name.
    ASSERT_EQ(writeDataFile((dir.path() / "OTHER.DAT").string(), first), ReplaceResult::Replaced);
    EXPECT_FALSE(fs::exists(dir.path() / left)) << "the next save left " << left;
    EXPECT_EQ(readWhole(target), imageOf(first));
    EXPECT_TRUE(fs::exists(dir.path() / "OTHER.DAT"));
}

}  // namespace
}  // namespace zap
