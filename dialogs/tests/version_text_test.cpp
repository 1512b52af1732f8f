/*
 * Compares the whole string VersionText returns with a table of cases, so that line breaks and
 * blanks are checked along with the words.
 */
#include "dialogs/dialogs/version_text.h"

#include <gtest/gtest.h>

namespace Orlo {
namespace {

// The version line is left out when the first number is 1, and the build when it is 0. The stage's
// number counts from the hundred below: 205 gives Beta 5, while 200 still belongs to Alpha, as
// Alpha 100.
TEST(VersionTextTest, NamesTheVersionReleaseStageAndBuild) {
    struct Case {
        int a, b, c, d;
        const char* name;
        const char* expected;
    } cases[] = {
        {4, 3, 0, 12, "P", "Version 4\nRelease 3 (build 12)\nP"},
        {1, 3, 205, 0, "P", "Release 3 Beta 5\nP"},
        {1, 3, 50, 0, "P", "Release 3 \nP"},  // a stage below 100 names nothing, but keeps its blank
        {1, 2, 0, 0, "P", "Release 2\nP"},
        {2, 3, 205, 17, "P", "Version 2\nRelease 3 Beta 5 (build 17)\nP"},
        {1, 1, 100, 0, "P", "Release 1 Pre-Alpha Demo\nP"},
        {1, 1, 101, 0, "P", "Release 1 Alpha 1\nP"},
        {1, 1, 200, 0, "P", "Release 1 Alpha 100\nP"},
        {1, 1, 201, 0, "P", "Release 1 Beta 1\nP"},
        {1, 1, 300, 0, "P", "Release 1 Beta 100\nP"},
        {3, 0, 350, 0, "P", "Version 3\nRelease 0 Release Candidate (Gamma) 50\nP"},
        {0, 0, 0, 0, "P", "Version 0\nRelease 0\nP"},
        {1, 4, 0, 3, "", "Release 4 (build 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(VersionText(c.a, c.b, c.c, c.d, c.name), c.expected);
    }
}

}  // namespace
}  // namespace Orlo
