// The numeric spin control: how it prints a value, how an arrow step moves it within or around its
// limits, and how its integer range and position follow the limits and the buddy's value.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "dialogs/widgets/num_spin_ctrl.h"

namespace {

using Orlo::CNumSpinCtrl;

TEST(NumSpin, FormatsWithDecimalsFormatAndTrimming) {
    // With trimming, 3.0 at two decimals gives "3", without it "3.00". A format of its own
    // replaces both settings: "%.2lf" leaves "2.50" although trimming is on. "%%" takes no
    // argument, so "100%% of %g" is still valid, while "%Lf" wants a long double and "%*f" an
    // extra int.
    const struct {
        int decimals;
        bool trim;
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {2, true, "", 2.5, "2.5"},
        {2, true, "", 3.0, "3"},
        {2, true, "", 1e-7, "1e-07"},  // "%g" uses the exponent: so does the result
        {2, false, "", 3.0, "3.00"},
        {2, false, "", 1e-7, "1.00e-07"},
        {2, true, "", 1e20, "1e+20"},
        {3, true, "", 1234.5, "1234.5"},
        {0, true, "", 12.0, "12"},
        {-1, true, "", 0.1, "0.1"},
        {-1, true, "", 3.0, "3"},
        {-1, true, "", 100.0, "100"},
        {-1, true, "%.1f mm", 2.54, "2.5 mm"},
        {-1, true, "100%% of %g", 2.5, "100% of 2.5"},
        // A format that does not take exactly one double is not used.
        {2, true, "%s", 2.5, "2.5"},
        {2, true, "%d", 2.5, "2.5"},
        {2, true, "%f %f", 2.5, "2.5"},
        {2, true, "%Lf", 2.5, "2.5"},
        {2, true, "%.2lf", 2.5, "2.50"},
        {2, true, "%*f", 2.5, "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.format << " " << c.value);
        // Declared before the spin control so that it is destroyed after it.
        QLineEdit buddy;
        CNumSpinCtrl spin;
        spin.SetBuddy(&buddy);
        spin.SetDecimals(c.decimals);
        spin.SetTrimTrailingZeros(c.trim);
        spin.SetFormat(QString::fromLatin1(c.format));
        spin.ShowValue(c.value);
        EXPECT_EQ(QString::fromLatin1(c.text), buddy.text());
    }
}

TEST(NumSpin, StepsStopAtOrWrapPastTheLimits) {
    // A wrapped step lands on the opposite limit and drops the excess: 99.9 + 0.5 = 100.4 becomes
    // 0, not 0.4. A sum only 1e-12 over the maximum still counts as the maximum, so rounding noise
    // does not cause a wrap. An infinity stops at the limit even with wrapping on.
    const struct {
        const char* name;
        double minimum, maximum, step;
        bool wrap;
        const char* start;
        int delta;
        const char* text;
    } cases[] = {
        {"up within", 0, 100, 0.5, false, "10", 1, "10.5"},
        {"up past the maximum", 0, 100, 0.5, false, "99.9", 1, "100"},
        {"up past the maximum, wrapping", 0, 100, 0.5, true, "99.9", 1, "0"},
        {"down past the minimum", 0, 100, 0.5, false, "0.2", -1, "0"},
        {"down past the minimum, wrapping", 0, 100, 0.5, true, "0.2", -1, "100"},
        {"1e-12 over the maximum is not past it", 0, 100, 0.5, true, "99.500000000001", 1, "100"},
        {"a value far out steps back in", -5, 5, 1, false, "50", 1, "5"},
        {"text that is not a number reads as 0", 0, 10, 2, false, "abc", 1, "2"},
        {"not a number starts from the minimum", 0, 10, 2, true, "nan", 1, "0"},
        {"an infinity stops at the limit", 0, 10, 2, true, "inf", 1, "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit buddy;
        CNumSpinCtrl spin;
        spin.SetBuddy(&buddy);
        spin.SetWrap(c.wrap);
        spin.SetRangeAndDelta(c.minimum, c.maximum, c.step);
        // The step starts from whatever text the buddy holds now, so the start value is simply
        // written there.
        buddy.setText(QString::fromLatin1(c.start));
        spin.OnSpinDelta(c.delta);
        EXPECT_EQ(QString::fromLatin1(c.text), buddy.text());
    }
}

TEST(NumSpin, RangeAndPositionFollowTheLimits) {
    QLineEdit buddy;
    CNumSpinCtrl spin;
    EXPECT_EQ(0.0, spin.GetPos());  // no buddy
    EXPECT_EQ(0.0, spin.Minimum());
    EXPECT_EQ(100.0, spin.Maximum());
    EXPECT_EQ(1.0, spin.Step());
    EXPECT_EQ(100, spin.RangeUpper());
    spin.SetBuddy(&buddy);

    // Set before the limits, because setting those works out the position from the buddy: 2.5 /
    // 0.5 = 5, in a range of 10 / 0.5 = 20 steps.
    buddy.setText("2.5");
    spin.SetRangeAndDelta(0, 10, 0.5);
    EXPECT_EQ(0, spin.RangeLower());
    EXPECT_EQ(20, spin.RangeUpper());
    EXPECT_EQ(5, spin.Position());

    // A step of 0 keeps the range and the position, but the limits are stored.
    spin.SetRangeAndDelta(0, 1000, 0);
    EXPECT_EQ(20, spin.RangeUpper());
    EXPECT_EQ(5, spin.Position());
    EXPECT_EQ(1000.0, spin.Maximum());

    // The count is the distance between the limits divided by the size of the step, whatever the
    // order or sign: 10 down to 0 by 0.25 gives 40, and 10 / 3 is cut to 3. It is capped at 32767,
    // also where the division overflows to infinity.
    const struct {
        double minimum, maximum, step;
        int count;
    } ranges[] = {{0, 1e9, 1, 32767}, {10, 0, 0.25, 40}, {0, 10, -3, 3}, {0, 1e308, 1e-308, 32767}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.minimum << " " << r.maximum << " " << r.step);
        spin.SetRangeAndDelta(r.minimum, r.maximum, r.step);
        EXPECT_EQ(r.count, spin.RangeUpper());
    }

    spin.SetRangeAndDelta(0, 10, 0.5);
    // Positions round to the nearest step: 2.51 / 0.5 = 5.02 gives 5 and 2.76 / 0.5 = 5.52 gives
    // 6. They stop at the ends of the range, but the value itself does not: -3 and 11 are read
    // back unchanged.
    const struct {
        double value;
        int position;
    } positions[] = {{-3, 0}, {0, 0}, {2.51, 5}, {2.76, 6}, {10, 20}, {11, 20}};
    for (const auto& p : positions) {
        SCOPED_TRACE(p.value);
        spin.SetPos(p.value);
        EXPECT_EQ(p.position, spin.Position());
        EXPECT_EQ(p.value, spin.GetPos());
    }

    // Equal limits leave the position alone.
    spin.SetPos(5);
    spin.SetRangeAndDelta(3, 3, 1);
    spin.SetPos(3);
    EXPECT_EQ(10, spin.Position());
    EXPECT_EQ("3", buddy.text());
}

TEST(NumSpin, ArrowsAndKeysStepTheBuddy) {
    // The window is the parent of both controls and deletes them.
    QWidget window;
    auto* buddy = new QLineEdit(&window);
    auto* spin = new CNumSpinCtrl(&window);
    spin->SetBuddy(buddy);
    spin->SetRangeAndDelta(0, 2, 0.25);
    spin->SetPos(1);
    window.show();
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ("1.25", buddy->text());
    EXPECT_EQ(5, spin->Position());
    // The key goes to the edit field, not to the spin control, and still steps the value: 1.25
    // down to 0.75, which is position 0.75 / 0.25 = 3.
    QTest::keyClick(buddy, Qt::Key_Down);
    QTest::keyClick(buddy, Qt::Key_Down);
    EXPECT_EQ("0.75", buddy->text());
    EXPECT_EQ(3, spin->Position());
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ("0.5", buddy->text());
}

}  // namespace
