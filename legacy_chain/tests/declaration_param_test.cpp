// Parameter texts and declarations: the parser's result codes, CDeclarationParam's validation and the
// texts that reach the viewers' settings files, also under a decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "legacy_chain/char_buffer.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/process_toolbox.h"
#include "testing/global_locale.h"
#include "utils/core/file_type.h"

namespace {

/// A stage fresh from a toolbox (owned by it).
struct Fresh {
    CCdpProcessToolbox toolbox;
    CCdpProcess* Make(const char* code) { return toolbox.GetProcess(Orlo::Str2UID(code)); }
};

/// Switches LC_NUMERIC for a scope; skips when the locale is not installed.
using Orlo::Testing::GlobalLocale;

TEST(Corvel3ParamText, ResultCodesFollowTheFirstRejectedOrStoppingLine) {
    struct Case {
        const char* code;
        const char* text;
        int result;
        const char* after;  // GetParams afterwards
    };
    const Case cases[] = {
        // line 1 applied, line 2 out of range (rejected, parsing goes on), line 3 malformed: stops
        {"AGC@@@", "WINDOW=2.0\nMAXGN@=99999\nWINDOW 3.0", -3, "WINDOW=2.0\nMAXGN@=500"},
        {"CONST@", "GAIN@@=3\nGAIN@@=0.001\nGAIN@@:5.00", -3, "GAIN@@=3.00"},
        {"DEWOW@", "WINDOW=2\nWINDOW=600\nx", -3, "WINDOW=2.00"},
        {"BGSUB@", "WINDOW=4\nWINDOW=1\nnonsense", -3, "WINDOW=4"},
        // a rejected value alone: its line number, later lines still applied
        {"SECCGN", "ATTENU=1.005\nSTRTGN=2\nMAXGN@=20", 1, "ATTENU=5.00\nSTRTGN=2.00\nMAXGN@=20"},
        {"KTQGN@", "ALPHA@=0.5\nBETA@@=200\nALPHA@=0.3", 2, "ALPHA@=0.30\nBETA@@=0.40"},
        // the empty text: one empty line, skipped by the four gains only
        {"AGC@@@", "", 0, "WINDOW=1.5\nMAXGN@=500"},
        {"CONST@", "", 0, "GAIN@@=100.00"},
        {"SECCGN", "", 0, "ATTENU=5.00\nSTRTGN=1.00\nMAXGN@=500"},
        {"KTQGN@", "", 0, "ALPHA@=1.00\nBETA@@=0.40"},
        {"DEWOW@", "", -1, "WINDOW=1.33"},
        {"BGSUB@", "", -1, "WINDOW=10"},
        {"ANDSEP", "", -1, "VELOC@=0.100"},
        {"COMBSH", "", -1, "TPVELO=0.100\nDATUM@=0.000"},
        {"ENVLP@", "", -1, "FILWID=  1"},
        {"MIGRAT", "", -1, "VELOC@=0.100"},
        // short lines are skipped by the gains; an unknown key stops every stage
        {"CONST@", "GAIN@@=\nGAIN@@=2.5\n", 0, "GAIN@@=2.50"},
        {"CONST@", "WINDOW=2", -1, "GAIN@@=100.00"},
        {"SECCGN", "@@@@@@=7\nMAXGN@=50", 0, "ATTENU=5.00\nSTRTGN=1.00\nMAXGN@=50"},
        {"AGC@@@", "window=3.5", 0, "WINDOW=3.5\nMAXGN@=500"},
        // whole numbers and the hidden migration key
        {"BGSUB@", "WINDOW=25", 0, "WINDOW=25"},
        {"ENVLP@", "FILWID=  7", 0, "FILWID=  7"},
        {"MIGRAT", "TZ@@@@=50\nVELOC@=0.12", 0, "VELOC@=0.120"},
        {"COMBSH", "TPVELO=0.12\nDATUM@=-12.5", 0, "TPVELO=0.120\nDATUM@=-12.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " <" + c.text + ">");
        Fresh f;
        CCdpProcess* stage = f.Make(c.code);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->SetParams(c.text), c.result);
        EXPECT_EQ(stage->GetParams(), c.after);
    }
}

TEST(Corvel3ParamText, PrintedAndParsedTheSameUnderADecimalCommaLocale) {
    GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
    if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Fresh f;
    CCdpProcess* agc = f.Make("AGC@@@");
    EXPECT_EQ(agc->SetParams("WINDOW=2.5\nMAXGN@=300"), 0);
    EXPECT_EQ(agc->GetParams(), "WINDOW=2.5\nMAXGN@=300");
    EXPECT_EQ(agc->GetDeclaration(0).substr(0, 18), "D\nWINDOW=2.500000\n");
}

CDeclarationParam AgcWindow() {
    Fresh f;
    CDeclarationParam d;
    EXPECT_TRUE(d.SetDefStr(f.toolbox.GetDeclaration(Orlo::Str2UID("AGC@@@"), 0).c_str()));
    return d;
}

TEST(Corvel3DeclarationParam, AcceptsOnlyNineLineDeclarationsWithAValidValue) {
    Fresh f;
    CDeclarationParam d;
    // The four declarations with a unit line (ten lines) are refused: stored settings rely on it.
    for (const char* code : {"DEWOW@", "ANDSEP", "MIGRAT", "ENVLP@"}) {
        CCdpProcess* stage = f.Make(code);
        EXPECT_FALSE(d.SetDefStr(stage->GetDeclaration(0).c_str())) << code;
        EXPECT_EQ(d.GetType(), 0) << code;
    }
    EXPECT_TRUE(d.SetDefStr(f.Make("AGC@@@")->GetDeclaration(0).c_str()));
    EXPECT_STREQ(d.GetVal(false), "1.5");
    // a value that needs snapping is refused, not adjusted
    EXPECT_FALSE(d.SetDefStr("D\nWINDOW=1.55\n1.5\n0.1\n1000.0\n0.1\n\nWindow\nText"));
    EXPECT_FALSE(d.SetDefStr("X\nWINDOW=1.5\n1.5\n0.1\n1000.0\n0.1\n\nWindow\nText"));
    EXPECT_FALSE(d.SetDefStr("s\nWINDOW=1\n1\n0\n10\n1\n\nWindow\nText"));  // "s" is not among the letters
    // no line break after the "=": the definition stays without a value
    EXPECT_FALSE(d.SetDefStr("D WINDOW=1.5"));
    EXPECT_EQ(d.GetType(), 'D');
    EXPECT_EQ(d.GetVal(false), nullptr);
}

TEST(Corvel3DeclarationParam, SetValSnapsAndClampsReportingAdjustment) {
    struct Case {
        const char* text;
        int result;
        const char* value;
    };
    const Case cases[] = {
        {"1.56", -1, "1.6"}, {"2000", -1, "1000.0"},   {"0.01", -1, "0.1"}, {"2.5", 1, "2.5"},
        {"-3", -1, "0.1"},   {"abc", 0, "2.5"},        {"1,5", 0, "2.5"},   {"", 0, "2.5"},
        {" 7.0 ", 1, "7.0"}, {"999.97", -1, "1000.0"},
    };
    CDeclarationParam d = AgcWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.SetVal(c.text), c.result);
        if (c.result == 0) {
            d.SetVal("2.5");
        } else {
            EXPECT_STREQ(d.GetVal(false), c.value);
        }
    }
    EXPECT_EQ(d.SetVal(nullptr), 0);
}

TEST(Corvel3DeclarationParam, LinesPrecisionChoicesAndDefinition) {
    CDeclarationParam d = AgcWindow();
    EXPECT_STREQ(d.Get(eParamKey), "WINDOW=");
    EXPECT_STREQ(d.Get(eParamMaximum), "1000.0");
    EXPECT_STREQ(d.Get(eParamName), "Window Width");
    const std::string description = d.Get(eParamDescription);
    EXPECT_EQ(d.Get(EParamSpec(40)), description);  // past the end: the last line
    EXPECT_STREQ(d.Get(EParamSpec(-1)), "1.5");
    EXPECT_STREQ(d.GetVal(true), "WINDOW=1.5");
    EXPECT_EQ(std::string(d.GetDefinition()).substr(0, 14), "D\nWINDOW=1.5\n1");
    EXPECT_EQ(d.GetListCount(), 1);

    const struct {
        const char* resolution;
        int precision;
    } precisions[] = {{"0.1", 1}, {"1", 0}, {"0.001", 3}, {"", -1}};
    for (const auto& p : precisions) {
        CDeclarationParam q;
        const std::string text = std::string("T\nNAME=x\n\n\n\n") + p.resolution + "\n\nName\nText";
        ASSERT_TRUE(q.SetDefStr(text.c_str()));
        EXPECT_EQ(q.GetPrecision(), p.precision) << p.resolution;
    }

    CDeclarationParam empty;
    EXPECT_EQ(empty.Get(eParamKey), nullptr);
    EXPECT_EQ(empty.GetListCount(), -1);
    EXPECT_EQ(empty.SetToDefault(), 0);
    EXPECT_EQ(empty.SetToListVal(0), 0);
}

TEST(Corvel3DeclarationParam, ChoicesOfTheCatalogue) {
    Fresh f;
    CDeclarationParam ktq, constant, bgsub;
    ASSERT_TRUE(ktq.SetDefStr(f.Make("KTQGN@")->GetDeclaration(0).c_str()));
    EXPECT_EQ(ktq.GetListCount(), 11);  // the trailing ";" counts an empty last choice
    EXPECT_EQ(ktq.SetToListVal(10), 0);
    EXPECT_EQ(ktq.SetToListVal(11), 0);
    EXPECT_EQ(ktq.SetToListVal(-1), 0);

    ASSERT_TRUE(constant.SetDefStr(f.Make("CONST@")->GetDeclaration(0).c_str()));
    EXPECT_EQ(constant.SetToListVal(3), 1);
    EXPECT_STREQ(constant.GetVal(false), "10.00");
    {
        GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        if (german.ok) {
            EXPECT_EQ(constant.SetToListVal(4), 1);
            EXPECT_STREQ(constant.GetVal(false), "20.00");
            EXPECT_EQ(constant.SetToListVal(3), 1);
            EXPECT_STREQ(constant.GetVal(false), "10.00");
            EXPECT_EQ(constant.SetVal("1.567"), -1);
            EXPECT_STREQ(constant.GetVal(false), "1.57");
        }
    }

    // The background window's choices lie below its minimum of 2 (kept as stored settings have them).
    ASSERT_TRUE(bgsub.SetDefStr(f.Make("BGSUB@")->GetDeclaration(0).c_str()));
    EXPECT_STREQ(bgsub.GetVal(true), "WINDOW=10");
    EXPECT_EQ(bgsub.SetToListVal(1), -1);
    EXPECT_STREQ(bgsub.GetVal(false), "2");
}

TEST(Corvel3DeclarationParam, WholeNumbersSnapToTheirResolutionAndLimits) {
    CDeclarationParam d;
    ASSERT_TRUE(d.SetDefStr("L\nCOUNT@=10\n10\n-20\n50\n5\n\nCount\nText"));
    EXPECT_EQ(d.SetVal("12"), -1);
    EXPECT_STREQ(d.GetVal(false), "10");
    EXPECT_EQ(d.SetVal("13"), -1);
    EXPECT_STREQ(d.GetVal(false), "15");
    EXPECT_EQ(d.SetVal("-30"), -1);
    EXPECT_STREQ(d.GetVal(false), "-20");
    EXPECT_EQ(d.SetVal("1.5"), 0);
    EXPECT_EQ(d.SetVal("007"), 0);
    EXPECT_EQ(d.SetVal("45"), 1);
    ASSERT_TRUE(d.SetDefStr("C\nLETTER=x\n\n\n\n\n\nLetter\nText"));
    EXPECT_EQ(d.SetVal("abc"), -1);
    EXPECT_STREQ(d.GetVal(false), "a");
}

TEST(Corvel3CharBuffer, GrowsKeepingItsCharacters) {
    CCharBuffer b(4);
    EXPECT_EQ(b.GetCapacity(), 4);
    EXPECT_EQ(b.GetBufferSize(), 5);
    b.GetBuffer()[0] = 'x';
    b.Resize(100);
    EXPECT_EQ(b.GetCapacity(), 100);
    EXPECT_EQ(b.GetBuffer()[0], 'x');
    EXPECT_EQ(b.GetBuffer()[100], '\0');
}

}  // namespace
