/*
 * Exports small drawings through the whole back end and reads them back with independent programs,
 * ezdxf and ogrinfo, as well as the entity reader of the test support. Most tests share Export,
 * which draws a fixed scene: four lines on A, three points on b and one line on GPS Line, eight
 * entities in all. The counts expected in the tests follow from that scene, so a change to it
 * changes them too.
 */
#include "drawing/cad/cad_gdc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <map>
#include <sstream>

#include "drawing/cad/tests/dxf_test_support.h"
#include "drawing/codl/codl_composite.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::CadResource;
using P = Orlo::Position<double>;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

// Reads the file with ezdxf and prints what the test compares: the version, the layers, the number of
// line types, the entities per layer, and the auditor's findings after a recovering read.
const char* const kEzdxfCheck = R"(
import sys, collections
import ezdxf
from ezdxf import recover
doc = ezdxf.readfile(sys.argv[1])
print("version", doc.dxfversion)
# ezdxf adds the "Defpoints" layer of its own when it loads a drawing.
print("layers", "|".join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != "Defpoints")))
print("linetypes", len(doc.linetypes))
count = collections.Counter((e.dxftype(), e.dxf.layer) for e in doc.modelspace())
for (kind, layer), n in sorted(count.items()):
    print("entity", kind, layer, n)
for e in doc.modelspace().query("POINT"):
    print("point", "%.6f %.6f %.6f" % tuple(e.dxf.location))
doc2, auditor = recover.readfile(sys.argv[1])
print("audit", len(auditor.errors), len(auditor.fixes))
for e in auditor.errors: print("error", e.message)
for f in auditor.fixes: print("fix", f.message)
)";

// Needs python3 with ezdxf installed. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value; on failure the script's output appears in the message.
std::string Ezdxf(const std::filesystem::path& dxf, const std::filesystem::path& scratch) {
    const auto script = scratch / "check.py";
    Orlo::Testing::WriteFileBytes(script, kEzdxfCheck);
    std::string out;
    const int status = CadTest::Run({"/usr/bin/python3", script.string(), dxf.string()}, out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The line and marker values differ on purpose of the colour rule: 0xFF is red in the lowest byte
// and would give DXF colour 1, 0xFF00 is green and gives 3. Layers named A and b take the marker
// part.
Orlo::DB::SLineSettings Settings(int markerStyle) {
    Orlo::DB::SLineSettings s;
    s.line_color = 0xFF;
    s.line_weight = 3;
    s.marker_style = markerStyle;
    s.marker_size = 8;
    s.marker_bgcolor = 0xFF00;
    return s;
}

class CadGdcTest : public ::testing::Test {
protected:
    /// One export: layers b and A, a five-point polyline on A, markers on b, a GPS track, a text.
    void Export(const std::filesystem::path& path, const std::string& oddName = "") {
        // An ASSERT in here leaves Export but not the test that called it, which then goes on with
        // whatever file there is.
        ASSERT_TRUE(resource_->Open(path));
        resource_->SetUTMZone({17, 'T'}, false);
        resource_->SetDimensionUnits(kMetre);
        resource_->AddLayer("b", Settings(1), false);
        resource_->AddLayer("A", Settings(3), false);
        if (!oddName.empty()) resource_->AddLayer(oddName, Settings(0), false);
        EXPECT_FALSE(resource_->SetActiveLayer("GPS Line"));  // built-in layers come with the header
        ASSERT_EQ(resource_->WriteHeader(), 0);
        auto gdc = resource_->CreateGdc();
        auto& cad = dynamic_cast<Orlo::CadGdc&>(*gdc);
        ASSERT_EQ(cad.BeginDraw(), 0);
        Orlo::CODL::CODLComposite composer(gdc);
        // Five points make four segments, so four LINE entities on A. The first three points are
        // used again for the markers on b.
        const std::vector<P> path5{P(0, 0, 1, kMetre), P(1.5, 0, 1, kMetre), P(2, 1.25, 1, kMetre),
                                   P(3, 1, 1, kMetre), P(4, 4, 1, kMetre)};
        EXPECT_TRUE(gdc->SetActiveLayer("A"));
        composer.PlotPolyLine(Orlo::PathIterator(path5.cbegin()), Orlo::PathIterator(path5.cend()), true,
                              false, false, false);
        EXPECT_TRUE(gdc->SetActiveLayer("b"));
        composer.DrawPointObservations(Orlo::PathIterator(path5.cbegin()),
                                       Orlo::PathIterator(path5.cbegin() + 3));
        composer.DrawTextA("not in the file", P(1, 1, 0, kMetre));
        // The back end has no bitmaps: images are skipped, not drawn through a null drawable.
        composer.SetBitmap("slice.png", 4);
        composer.DrawImage("slice.png", P(1, 1, 0, kMetre));
        composer.DrawImage("slice.png", P(1, 1, 0, kMetre), P(2, 2, 0, kMetre));
        composer.SetOpacity(50);
        // A refused name must leave the active layer as it was, so the next line still finds b.
        EXPECT_FALSE(gdc->SetActiveLayer("no such layer"));
        EXPECT_EQ(resource_->ActiveLayer(), "b");
        EXPECT_TRUE(gdc->SetActiveLayer("GPS Line"));
        // The heights 7 and 8 are there to show flattening: GPS Line is a layer whose entities are
        // written with z = 0.
        const std::vector<P> track{P(0, 0, 7, kMetre), P(1, 1, 8, kMetre)};
        composer.PlotPolyLine(Orlo::PathIterator(track.cbegin()), Orlo::PathIterator(track.cend()), false,
                              false, false, false);
        if (!oddName.empty()) {
            // Uses the name as the caller gave it, not the cleaned one in the file, so this also
            // covers the lookup from one to the other. Five more points are drawn.
            EXPECT_TRUE(gdc->SetActiveLayer(oddName));
            composer.DrawPointObservations(Orlo::PathIterator(path5.cbegin()),
                                           Orlo::PathIterator(path5.cend()));
        }
        ASSERT_EQ(cad.EndDraw(), 0);
        ASSERT_TRUE(resource_->Close());
    }

    Orlo::Testing::ScratchDir dir_;
    std::shared_ptr<CadResource> resource_ = std::make_shared<CadResource>();
};

TEST_F(CadGdcTest, ExportReadByEzdxf) {
    const auto path = dir_ / "export.dxf";
    Export(path);
    const std::string out = Ezdxf(path, dir_.path());
    EXPECT_NE(out.find("version AC1015\n"), std::string::npos) << out;
    // A and b come from Export, the other three are built in. The script sorts by character code,
    // so capitals stand before b.
    EXPECT_NE(out.find("layers 0|A|GPR Line|GPS Line|b\n"), std::string::npos) << out;
    // One for each row of the line type list in the header code.
    EXPECT_NE(out.find("linetypes 25\n"), std::string::npos) << out;
    EXPECT_NE(out.find("entity LINE A 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("entity POINT b 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("entity LINE GPS Line 1\n"), std::string::npos) << out;
    // The third marker on b; its height of 1 stays because b is not flattened.
    EXPECT_NE(out.find("point 2.000000 1.250000 1.000000\n"), std::string::npos) << out;
    // No errors and no repairs: ezdxf can often load a damaged file by fixing it, and that would
    // show up here.
    EXPECT_NE(out.find("audit 0 0\n"), std::string::npos) << out;
    // Only the LINE and POINT entities drawn: no text, no arrow head.
    EXPECT_EQ(CadTest::ReadEntities(path).size(), 8u);
    for (const auto& e : CadTest::ReadEntities(path))
        if (e.layer == "GPS Line") {
            // Without flattening the sum would be 7 + 8 = 15.
            EXPECT_EQ(e.z1 + e.z2, 0);
        }
}

TEST_F(CadGdcTest, ExportReadByOgr) {
    const auto path = dir_ / "export.dxf";
    Export(path);
    std::string out;
    ASSERT_EQ(CadTest::Run({"/usr/bin/ogrinfo", "-ro", "-al", path.string()}, out), 0) << out;
    std::map<std::string, int> perLayer;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("Layer (String) = ");
        // 17 is the length of the text searched for, so the rest of the line is the layer name.
        if (at != std::string::npos) ++perLayer[line.substr(at + 17)];
    }
    // Compares the whole map, so an entity on an unexpected layer fails the test as well as a
    // wrong count.
    EXPECT_EQ(perLayer, (std::map<std::string, int>{{"A", 4}, {"b", 3}, {"GPS Line", 1}})) << out;
}

TEST_F(CadGdcTest, LayerNamesCannotInjectEntities) {
    const auto path = dir_ / "odd.dxf";
    // Written as it stands, this name would end at its first line break and the rest would be read
    // as a LINE entity on layer 0. Cleaned, it is one line, "Horizon  0LINE  80______".
    const std::string odd = "Horizon\r\n  0\nLINE\n  8\n0\n<>:;?*";
    Export(path, odd);
    const std::string written = Orlo::CadHeader::LayerNameFor(odd);
    const std::string out = Ezdxf(path, dir_.path());
    EXPECT_NE(out.find("entity POINT " + written + " 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("audit 0 0\n"), std::string::npos) << out;
    // The eight entities of the scene plus the five points on the odd layer; a LINE slipped in
    // through the name would make 14.
    EXPECT_EQ(CadTest::ReadEntities(path).size(), 13u);
}

TEST_F(CadGdcTest, NonAsciiLayerNamesReadBack) {
    const auto path = dir_ / "umlaut.dxf";
    // The two UTF-8 bytes of the o-umlaut become one byte in the drawing's code page, and ezdxf
    // has to give the same letter back.
    Export(path, "H\xC3\xB6he");
    const std::string out = Ezdxf(path, dir_.path());
    EXPECT_NE(out.find("entity POINT H\xC3\xB6he 5\n"), std::string::npos) << out;
}

TEST_F(CadGdcTest, SameFileUnderADecimalCommaLocale) {
    const auto plain = dir_ / "plain.dxf", comma = dir_ / "comma.dxf";
    Export(plain);
    {
        Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        Export(comma);
    }
    // A single number written with a comma would make the files differ. Equality to the byte also
    // means that nothing in a file may depend on its path or on the time of the export.
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(comma), Orlo::Testing::ReadFileBytes(plain));
}

TEST_F(CadGdcTest, ActiveLayerBetweenExports) {
    Export(dir_ / "first.dxf");
    // Close does not reset the active layer; the next Open does.
    EXPECT_EQ(resource_->ActiveLayer(), "GPS Line");
    // The next drawing starts on layer "0" with no layers of its own.
    ASSERT_TRUE(resource_->Open(dir_ / "second.dxf"));
    EXPECT_EQ(resource_->ActiveLayer(), "0");
    EXPECT_FALSE(resource_->Writer().LayerExists("A"));
    EXPECT_TRUE(resource_->Writer().Variables().empty());
    ASSERT_EQ(resource_->WriteHeader(), 0);
    auto gdc = resource_->CreateGdc();
    auto marker = gdc->CreateMarkerStyle();
    resource_->BeginDraw();
    gdc->Draw(*marker, 1, 2, 3);
    resource_->EndDraw();
    ASSERT_TRUE(resource_->Close());
    const auto entities = CadTest::ReadEntities(dir_ / "second.dxf");
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].layer, "0");
    // Layer 0 is not flattened, so the height passed in arrives unchanged.
    EXPECT_EQ(entities[0].z1, 3);
}

TEST_F(CadGdcTest, DrawablesOfTheBackEnd) {
    auto gdc = resource_->CreateGdc();
    EXPECT_EQ(gdc->CreateBitmap(), nullptr);
    EXPECT_EQ(gdc->CreateBitmap("x.png"), nullptr);
    auto text = gdc->CreateText();
    EXPECT_EQ(text->Size(), 8.0f);
    float w = 0, h = 0;
    text->TextBound(w, h);
    // An empty text still has the fixed part of the width, 0 * 8 + 10. With three characters it is
    // 3 * 8 + 10 = 34.
    EXPECT_EQ(w, 10);
    text->Text("abc");
    text->TextBound(w, h);
    EXPECT_EQ(w, 34);
    EXPECT_EQ(h, 12);
    auto line = gdc->CreateLineStyle();
    double dx = 3, dy = 4;
    EXPECT_FALSE(line->SetVectorMagnitude(dx, dy, 8));
    EXPECT_EQ(dx, 3);
    auto marker = std::dynamic_pointer_cast<Orlo::CadMarker>(gdc->CreateMarkerStyle());
    float fx = 1, fy = 2;
    EXPECT_FALSE(marker->SetVectorMagnitude(fx, fy, 8));
    EXPECT_EQ(fy, 2);
    // Drawing without a written header reaches no file and does not fail hard.
    gdc->Draw(*marker, 1, 2, 3);
    // No drawing was opened in this test, so there is no file to complete.
    EXPECT_FALSE(resource_->Close());
}

}  // namespace
