/*
 * Exercises one iterator type that can wrap the iterators of different containers: PositionIt
 * reads shared positions through const references, while AnyIt reads and writes boost::any values.
 * The first test runs a vector and a list through the same algorithm; the second checks copying,
 * stepping, writing and the empty state on one vector.
 */
#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <list>
#include <numeric>
#include <vector>

#include "utils/core/any_iterator.h"
#include "utils/core/geometry/position.h"

namespace {

using IteratorTypeErasure::any_iterator;

using PositionIt = any_iterator<boost::shared_ptr<Orlo::IPosition>, std::forward_iterator_tag,
                                const boost::shared_ptr<Orlo::IPosition>&, std::int64_t>;
using AnyIt = any_iterator<boost::any, std::forward_iterator_tag, boost::any&, std::int64_t>;

template <class It>
double SumX(It first, It last) {
    double sum = 0;
    for (; first != last; ++first) sum += (*first)->X(Orlo::UNIT_TYPE::METER);
    return sum;
}

TEST(AnyIterator, WalksAnyContainerThroughOneType) {
    std::vector<boost::shared_ptr<Orlo::IPosition>> v;
    std::list<boost::shared_ptr<Orlo::IPosition>> l;
    for (int i = 1; i <= 4; ++i) {
        v.emplace_back(new Orlo::Position<double>(i, 0, 0, Orlo::UNIT_TYPE::METER));
        // Ten times the vector's values, so the sums 1+2+3+4 = 10 and 10+20+30+40 = 100 show which
        // container was walked.
        l.emplace_back(new Orlo::Position<float>(10 * i, 0, 0, Orlo::UNIT_TYPE::METER));
    }
    EXPECT_EQ(SumX(PositionIt(v.begin()), PositionIt(v.end())), 10);
    EXPECT_EQ(SumX(PositionIt(l.cbegin()), PositionIt(l.cend())), 100);
    // Works with standard algorithms.
    EXPECT_EQ(std::distance(PositionIt(l.begin()), PositionIt(l.end())), 4);
}

TEST(AnyIterator, CopyEqualityAndIncrement) {
    std::vector<boost::any> values{1, 2.5, std::string("x")};
    AnyIt a(values.begin());
    AnyIt b = a;
    EXPECT_TRUE(a == b);
    // Post-increment returns the old position: c stays on element 0 with a, while b moves on to
    // 2.5.
    AnyIt c = b++;
    EXPECT_TRUE(c == a);
    EXPECT_TRUE(b != a);
    EXPECT_EQ(boost::any_cast<double>(*b), 2.5);
    *b = 7;  // writable through the reference
    EXPECT_EQ(boost::any_cast<int>(values[1]), 7);
    ++b;
    EXPECT_EQ(b->type(), typeid(std::string));
    // b stood on element 2, the last one, so this step lands on the end.
    EXPECT_TRUE(++b == AnyIt(values.end()));

    AnyIt empty1, empty2;
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_FALSE(empty1 == a);
    EXPECT_TRUE(empty1.empty());
    empty1 = a;
    EXPECT_TRUE(empty1 == a);
    // Assigning a default-built iterator drops the wrapped one, so empty1 is back in its first
    // state.
    empty1 = AnyIt();
    EXPECT_TRUE(empty1.empty());

    // Same positions through different wrapped types are not comparable, so they are not equal.
    std::list<boost::any> other(values.begin(), values.end());
    EXPECT_FALSE(AnyIt(other.begin()) == a);
}

}  // namespace
