// Templates, shape types, colours and velocities as the interpretation list hands them out: the order of
// the template list when templates are added, renamed and deleted, interpretations started from them,
// and the colour maps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/template.h"
#include "database/interp/velocity.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"

namespace Orlo::DB::Testing {
namespace {

const char* const kLine = "Coll/LINE01/LINE01.HD";

/// The fixture project with its templates, shape types, colours and velocities loaded, and a list on
/// its line.
struct TemplateProject : InterpProject {
    // The list is released explicitly because members are destroyed only after this body has run.
    // Without the reset it would still hold its local copies while their observations are being
    // deleted.
    ~TemplateProject() {
        list.reset();
        for (const auto& interp : db->Interpretations()) interp->DeleteAllObservations();
    }
    // The flag exists for its initializer: members are initialised in order of declaration, so the
    // global data is loaded before the list below is built. Moving this member after the list
    // would reverse that.
    bool loaded = (db->LoadGlobalData(), true);
    std::unique_ptr<CInterpList> list = std::make_unique<CInterpList>(*db, kLine, nullptr, 96);

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // A null name is replaced by a visible text, since building a std::string from a null
        // pointer is undefined.
        for (const char* n : list->TemplateNames()) names.emplace_back(n ? n : "(null)");
        return names;
    }
    // The colour serves as a label: giving each template its own number lets a test tell which
    // template it got back from a position.
    SLineSettings Style(uint32_t colour) const {
        SLineSettings s;
        s.line_color = colour;
        s.marker_size = 4;
        return s;
    }
};

TEST(InterpListTemplates, NewTemplatesSortAmongTheUsersAheadOfTheFactorySet) {
    TemplateProject p;
    const std::vector<std::string> factory = p.Names();
    ASSERT_FALSE(factory.empty());
    // The leading star marks the factory set, and both the expected order and the query for the
    // user's own rows depend on it.
    for (const auto& name : factory) ASSERT_EQ(name[0], '*');

    // The return value is the position after sorting, and letter case is ignored: "asphalt" goes
    // before "Rebar top" and takes 0, then "Base" fits between them at 1. A comparison by
    // character code would have put the capital B first.
    EXPECT_EQ(p.list->TemplateNew("Rebar top", "Point", p.Style(1), "bars", false, true, false), 0);
    EXPECT_EQ(p.list->TemplateNew("asphalt", "Polyline", p.Style(2), nullptr, false, true, false), 0);
    EXPECT_EQ(p.list->TemplateNew("Base", "Polyline", p.Style(3), nullptr, true, false, false), 1);
    // Differing in case only: the stable sort keeps the newer first.
    EXPECT_EQ(p.list->TemplateNew("BASE", "Box", p.Style(4), nullptr, false, false, false), 1);

    std::vector<std::string> expected{"asphalt", "BASE", "Base", "Rebar top"};
    expected.insert(expected.end(), factory.begin(), factory.end());
    EXPECT_EQ(p.Names(), expected);
    // The last argument was false in the four calls so far, so the templates are stored without
    // marking the project as changed. The call with true further down sets the mark.
    EXPECT_FALSE(p.db->Changed());

    // Written as the user's own: a reload lists them in the same places.
    const int32_t rows =
        Count(*p.db, "SELECT COUNT(*) FROM template WHERE user_edit = 1 AND name NOT LIKE '*%'");
    EXPECT_EQ(rows, 4);
    // "Base" was reported at 1 when it was added, but "BASE" then went in ahead of it. A returned
    // index therefore holds only until the next change to the list.
    const CTemplate* base = p.list->TemplateAt(2);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->ShapeType(), CShapeType::Polyline);
    EXPECT_FALSE(base->Get().display);
    ASSERT_NE(p.list->TemplateLineSettingsAt(2), nullptr);
    EXPECT_EQ(p.list->TemplateLineSettingsAt(2)->line_color, 3u);
    EXPECT_EQ(p.list->TemplateShapeTypeAt(1), CShapeType::Box);

    p.list->TemplateNew("Zinc", "Point", p.Style(5), nullptr, false, false, true);
    EXPECT_TRUE(p.db->Changed());
}

TEST(InterpListTemplates, OutOfRangeLookupsGiveNothing) {
    TemplateProject p;
    // The size is the first index past the end, the nearest value that has to be refused.
    const unsigned templates = static_cast<unsigned>(p.list->TemplateNames().size());
    const unsigned shapes = static_cast<unsigned>(p.list->GetShapeNames().size());
    ASSERT_GT(shapes, 0u);
    EXPECT_EQ(p.list->TemplateNameAt(templates), nullptr);
    EXPECT_EQ(p.list->TemplateAt(templates), nullptr);
    EXPECT_EQ(p.list->TemplateLineSettingsAt(templates), nullptr);
    EXPECT_EQ(p.list->TemplateShapeTypeAt(templates), 0);
    EXPECT_EQ(p.list->ShapeNameAt(shapes), nullptr);
    EXPECT_EQ(p.list->ShapeTypeAt(shapes), 0);
    EXPECT_STREQ(p.list->TemplateNameAt(0), p.list->TemplateNames()[0]);
    EXPECT_STREQ(p.list->ShapeNameAt(shapes - 1), p.list->GetShapeNames().back());
    EXPECT_NE(p.list->ShapeTypeAt(0), 0);
    // The lookups answer with null or 0, but starting an interpretation has no such empty answer,
    // so a bad index raises an error.
    EXPECT_THROW(p.list->NewInterpretation(templates), CError);
}

TEST(InterpListTemplates, DeletingPastTheEndStillMarksTheProjectChanged) {
    TemplateProject p;
    p.list->TemplateNew("Mine", "Point", p.Style(1), nullptr, false, false, false);
    const size_t count = p.list->TemplateNames().size();
    // Resets the changed flag, so that what is seen next comes from the deletion alone.
    p.db->CleanAll();
    p.list->TemplateDelete(static_cast<unsigned>(count), true);
    EXPECT_EQ(p.list->TemplateNames().size(), count);
    EXPECT_TRUE(p.db->Changed());

    p.db->CleanAll();
    // Position 0 is "Mine", as user templates come ahead of the factory set. With false the row
    // goes and the project still counts as unchanged.
    p.list->TemplateDelete(0, false);
    EXPECT_EQ(p.list->TemplateNames().size(), count - 1);
    EXPECT_EQ(p.list->TemplateIdx("Mine"), -1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM template WHERE name = 'Mine'"), 0);
    EXPECT_FALSE(p.db->Changed());
}

TEST(InterpListTemplates, UpdatesRenameRestyleAndRewriteTheRow) {
    TemplateProject p;
    // This is the only user template, so it stays first under whatever name it gets below, and the
    // index remains valid through the updates.
    const int at = p.list->TemplateNew("Old", "Point", p.Style(1), nullptr, false, false, false);
    p.list->TemplateUpdate(static_cast<unsigned>(at), "New name", true);
    EXPECT_TRUE(p.db->Changed());
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM template WHERE name = 'New name'"), 1);
    p.list->TemplateUpdate(static_cast<unsigned>(at), p.Style(0x445566), false);
    EXPECT_EQ(p.list->TemplateLineSettingsAt(static_cast<unsigned>(at))->line_color, 0x445566u);

    // From an interpretation: its name, kind and look.
    auto interp = p.Interp("Horizon", "Polyline");
    p.db->Interpretations().push_back(interp);
    // The second argument is the position of an interpretation in the project, here the last one
    // added. Its look replaces the style set just before, so the colour goes from 0x445566 to the
    // fixture's 0x112233.
    p.list->TemplateUpdate(static_cast<unsigned>(at),
                           static_cast<unsigned>(p.db->Interpretations().size() - 1), false);
    EXPECT_STREQ(p.list->TemplateNameAt(static_cast<unsigned>(at)), "Horizon");
    EXPECT_EQ(p.list->TemplateShapeTypeAt(static_cast<unsigned>(at)), CShapeType::Polyline);
    EXPECT_EQ(p.list->TemplateLineSettingsAt(static_cast<unsigned>(at))->line_color, 0x112233u);
}

TEST(InterpListTemplates, ATemplateSavedFromAnInterpretationIsListedAgainAfterAReload) {
    TemplateProject p;
    auto interp = p.Interp("Water table", "Polyline");
    p.db->Interpretations().push_back(interp);
    const int at = p.list->TemplateNew(static_cast<unsigned>(p.db->Interpretations().size() - 1), true);
    EXPECT_EQ(at, 0);
    EXPECT_TRUE(p.db->Changed());
    // The list is read again from the stored rows, so the template is found afterwards only if
    // saving it had already written it. The lookup ignores letter case.
    p.db->ReloadTemplates();
    EXPECT_EQ(p.list->TemplateIdx("water TABLE"), 0);
    EXPECT_EQ(p.list->TemplateShapeTypeAt(0), CShapeType::Polyline);
}

TEST(InterpListTemplates, NewInterpretationFromATemplateJoinsTheProjectAndTheLine) {
    TemplateProject p;
    const int at = p.list->TemplateNew("Utility line", "Polyline", p.Style(7), "pipes", false, true, false);
    const size_t before = p.db->Interpretations().size();
    auto interp = p.list->NewInterpretation(static_cast<unsigned>(at));
    ASSERT_EQ(p.db->Interpretations().size(), before + 1);
    EXPECT_EQ(p.db->Interpretations().back(), interp);
    EXPECT_STREQ(interp->Get().name.get(), "Utility line");
    EXPECT_EQ(interp->ShapeType(), CShapeType::Polyline);
    // The new interpretation is appended, so its index equals the count taken before the call.
    EXPECT_EQ(p.list->GlobalInterpIdx(interp), static_cast<int>(before));
    EXPECT_FALSE(p.db->Changed());

    // The shape list and the template list both apply to it.
    unsigned point = 0;
    while (p.list->ShapeTypeAt(point) != CShapeType::Point) ++point;
    p.list->SetShapeType(static_cast<unsigned>(before), point);
    EXPECT_EQ(interp->ShapeType(), CShapeType::Point);
    // The kind was changed to Point just before, so getting Polyline back proves that the template
    // was applied.
    p.list->TemplateApply(static_cast<unsigned>(before), static_cast<unsigned>(at));
    EXPECT_EQ(interp->ShapeType(), CShapeType::Polyline);
}

TEST(InterpListTemplates, ColoursAndVelocitiesComeFromTheProject) {
    TemplateProject p;
    const uint32_t preview = p.list->NextColourPreview("default");
    // Asking for a preview twice gives the same colour because it does not advance the map.
    // NextColour hands out that colour and then moves on.
    EXPECT_EQ(p.list->NextColourPreview("default"), preview);
    EXPECT_EQ(p.list->NextColour("default"), preview);
    const uint32_t second = p.list->NextColour("default");
    EXPECT_NE(second, preview);
    // A map the project lacks means "default".
    EXPECT_EQ(p.list->NextColourPreview("no such map"), p.list->NextColourPreview("default"));
    const uint32_t next = p.list->NextColourPreview("default");
    // The map advances only when the given colour is the one it would hand out next. The first
    // colour has been used already, so it is refused and nothing moves; the current one is
    // accepted.
    EXPECT_FALSE(p.list->ColourIncrement(preview, "default"));
    EXPECT_TRUE(p.list->ColourIncrement(next, "default"));
    EXPECT_NE(p.list->NextColourPreview("default"), next);

    const auto velocities = p.list->Velocities();
    // An index past the end gives 0.0 and no error, so a caller has to treat 0 as no velocity
    // before dividing by it.
    EXPECT_EQ(p.list->GetVelocity(static_cast<unsigned>(velocities.size())), 0.0);
    for (unsigned i = 0; i < velocities.size(); ++i) EXPECT_EQ(p.list->GetVelocity(i), velocities[i]->mpns);
}

TEST(InterpListTemplates, AutoFlagAndNameLookupsForwardToTheProject) {
    TemplateProject p;
    const int at = p.list->TemplateNew("Mine", "Point", p.Style(1), nullptr, false, false, false);
    EXPECT_FALSE(p.list->TemplateIsAuto(static_cast<unsigned>(at)));
    // The call returns false although the flag is set afterwards, so its result must not be taken
    // for the new state.
    EXPECT_FALSE(p.list->TemplateSetAuto(static_cast<unsigned>(at), true));
    EXPECT_TRUE(p.list->TemplateIsAuto(static_cast<unsigned>(at)));
    const STemplate* byName = p.list->GetTemplateByName("MINE");
    ASSERT_NE(byName, nullptr);
    // The overload that takes a pointer finds the position of the very template the name lookup
    // returned, so both routes lead to the same entry.
    EXPECT_EQ(p.list->TemplateIdx(byName), at);
}

}  // namespace
}  // namespace Orlo::DB::Testing
