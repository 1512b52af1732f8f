/*
 * Checks how CCondition and CError carry a code, a severity, a text and a source. A CCondition
 * starts as "No Error" and can be filled by chained setters or built from a CError; the last test
 * catches a CError raised by a real failing call. The source is kept as a pointer, so its text
 * must outlive the objects that hold it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

using Orlo::CCondition;
using Orlo::CError;

TEST(Condition, DefaultAndFilledIn) {
    CCondition c;
    EXPECT_EQ(c.Code(), 0);
    EXPECT_EQ(c.Severity(), 0);
    EXPECT_STREQ(c.what(), "No Error");
    ASSERT_NE(c.Source(), nullptr);
    EXPECT_STREQ(c.Source(), "");
    EXPECT_TRUE(c.Message().empty());

    c.SetCode(-4).Message("Cannot write to directory.");
    EXPECT_EQ(c.Code(), -4);
    EXPECT_EQ(c.Message(), "Cannot write to directory.");
    // Message() fills a field of its own; what() keeps the text the condition was built with.
    EXPECT_STREQ(c.what(), "No Error");

    CCondition copy(c);
    EXPECT_EQ(copy.Code(), -4);
    EXPECT_EQ(copy.Message(), "Cannot write to directory.");
}

TEST(Condition, FromErrorKeepsItsTextAndEmptyMessage) {
    static const char src[] = "here";
    CCondition c(CError(-1600, "copy failed", 3, src));
    EXPECT_STREQ(c.what(), "copy failed");
    EXPECT_EQ(c.Code(), -1600);
    EXPECT_EQ(c.Severity(), 3);
    // Compares addresses, not characters, which is why src is a static array.
    EXPECT_EQ(c.Source(), src);
    EXPECT_TRUE(c.Message().empty());
}

TEST(Error, CopyKeepsIdenticalSourcePointer) {
    static const char src[] = "gprparam";
    CError e(-1600, std::string("bad header"), 2, src);
    CError copy = e;
    EXPECT_EQ(copy.Code(), -1600);
    EXPECT_EQ(copy.Severity(), 2);
    EXPECT_STREQ(copy.what(), "bad header");
    EXPECT_EQ(copy.Source(), src);
}

TEST(Error, ThrownInLibraryCaughtByTypeHere) {
    // A failed folder change raises its error inside liborlo_utils; twice, so that the source pointer can
    // be seen to be the library's one static text.
    auto raise = [] {
        try {
            Orlo::cfile::cwd_and_cd("/no/such/folder/here");
        } catch (CError& e) {
            // Returned by value, because the caught exception ends with this handler.
            return e;
        }
        ADD_FAILURE() << "nothing thrown";
        // ADD_FAILURE records the failure without leaving the lambda, so a value must still be
        // returned.
        return CError(0, "", 0, "");
    };
    const CError first = raise();
    const CError second = raise();
    EXPECT_EQ(first.Code(), -1600);
    EXPECT_EQ(first.Severity(), 3);
    EXPECT_STREQ(first.what(), "Cannot change the current folder to: /no/such/folder/here");
    EXPECT_STREQ(first.Source(), "orlo_file");
    EXPECT_EQ(first.Source(), second.Source());
}
