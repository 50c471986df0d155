/*
 * Checks sameFile on pairs of names in a temporary directory: hard links, symbolic links, a linked
 * directory and names of files that do not exist yet. The relative names only resolve because the
 * temporary directory is the current one while the test runs.
 */
#include "platform/fs/same_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zap {
namespace {

TEST(SameFileTest, NamesThatReachTheSameFileOrTheSameNewName) {
    testing::TempDir dir;
    dir.write("input.dat", "data");
    dir.write("other.dat", "data");
    std::filesystem::create_directory(dir.path() / "sub");
    ASSERT_EQ(::link("input.dat", "hard.dat"), 0);
    ASSERT_EQ(::symlink("input.dat", "soft.dat"), 0);
    // The target does not exist, so this link stands for the new name sub/new.csv, resolved from
    // the directory that holds the link.
    ASSERT_EQ(::symlink("sub/new.csv", "dangling.csv"), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), "here"), 0);
    // Kept in a variable so that the string outlives the c_str() pointer stored in the table.
    const std::string absolute = (dir.path() / "input.dat").string();

    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"input.dat", "input.dat", true},
        {"input.dat", "./input.dat", true},
        {"input.dat", absolute.c_str(), true},
        {"input.dat", "hard.dat", true},
        {"input.dat", "soft.dat", true},
        {"input.dat", "here/input.dat", true},
        {"input.dat", "other.dat", false},
        {"input.dat", "new.csv", false},
        {"new.csv", "new.csv", true},
        {"new.csv", "sub/../new.csv", true},
        {"sub/new.csv", "dangling.csv", true},
        {"here/sub/new.csv", "dangling.csv", true},
        {"a.vcd", "b.vcd", false},
        {"new.csv", "sub/new.csv", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(sameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
}

}  // namespace
}  // namespace zap
