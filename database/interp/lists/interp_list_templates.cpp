// The interpretation list's templates, shape types, colours and velocities. The project database keeps
// them for every list alike; the list hands them out, starts interpretations from them, and keeps the
// template list in its order: the user's templates sorted by name, then the factory set ("*" names) as
// loaded.

#include <algorithm>
#include <memory>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/template.h"
#include "database/interp/velocity.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

// Reads and changes the lists held by the database object directly, so an index means a position
// at the moment of the call. Lookups that test the index here answer one past the end with null or
// zero, while the calls that start, apply or update go through Checked and throw. Two TemplateNew
// overloads build a pattern, write it and pass it to the third, which places it in the list.
// Inserting or deleting shifts other templates, so indexes fetched earlier must be looked up again
// afterwards.
constexpr const char* kSource = "interp_list";

/// Factory templates are the ones whose names begin with an asterisk.
bool IsFactory(const CTemplate& t) {
    // A template may have no name; the null test keeps the first character from being read then,
    // and such a template counts as the user's.
    const char* name = t.Get().name.get();
    return name && name[0] == '*';
}

/// The element at the index, or a clear error instead of a read past the end.
template <class T>
const T& Checked(const std::vector<T>& list, unsigned index, const char* what) {
    // With three elements, index 2 passes and 3 throws. A negative number converted to unsigned
    // becomes huge and is rejected by the same test.
    if (index >= list.size()) throw CError(-1, what, 5, kSource);
    return list[index];
}

}  // namespace

// --- looking up ---

std::vector<const char*> CInterpList::TemplateNames() const {
    // The pointers are borrowed from the templates, not copied, so they must not outlive them.
    // Positions match the template indexes, and an unnamed template leaves a null entry.
    std::vector<const char*> names;
    names.reserve(database_->templates_.size());
    for (const auto& t : database_->templates_) names.push_back(t->Get().name.get());
    return names;
}

const char* CInterpList::TemplateNameAt(unsigned index) const {
    const auto& list = database_->templates_;
    return index < list.size() ? list[index]->Get().name.get() : nullptr;
}

CTemplate* CInterpList::TemplateAt(unsigned index) {
    const auto& list = database_->templates_;
    return index < list.size() ? list[index].get() : nullptr;
}

// Null covers an index past the end, so test the result before reading settings from it.
const SLineSettings* CInterpList::TemplateLineSettingsAt(unsigned index) {
    const CTemplate* t = TemplateAt(index);
    return t ? t->LineSettings() : nullptr;
}

// An index past the end gives the enum's zero value, not an error; a caller that must tell the two
// apart has to check the index first.
CShapeType::EShapeType CInterpList::TemplateShapeTypeAt(unsigned index) {
    const CTemplate* t = TemplateAt(index);
    return t ? t->ShapeType() : static_cast<CShapeType::EShapeType>(0);
}

int CInterpList::TemplateIdx(const char* name) const {
    return database_->TemplateIdx(name);
}

int CInterpList::TemplateIdx(const STemplate* pattern) const {
    return database_->TemplateIdx(pattern);
}

const STemplate* CInterpList::GetTemplateByName(const char* name) const {
    return database_->GetTemplateByName(name);
}

bool CInterpList::TemplateIsAuto(unsigned index) const {
    return database_->IsAuto(static_cast<int>(index));
}

bool CInterpList::TemplateSetAuto(unsigned index, bool value) {
    return database_->SetAuto(static_cast<int>(index), value);
}

std::vector<const char*> CInterpList::GetShapeNames() const {
    std::vector<const char*> names;
    names.reserve(database_->shapeTypes_.size());
    for (const auto& s : database_->shapeTypes_) names.push_back(s->Name());
    return names;
}

const char* CInterpList::ShapeNameAt(unsigned index) const {
    const auto& list = database_->shapeTypes_;
    return index < list.size() ? list[index]->Name() : nullptr;
}

CShapeType::EShapeType CInterpList::ShapeTypeAt(unsigned index) {
    const auto& list = database_->shapeTypes_;
    return index < list.size() ? list[index]->Type() : static_cast<CShapeType::EShapeType>(0);
}

// --- applying ---

std::shared_ptr<CInterpretation> CInterpList::NewInterpretation(unsigned templateIndex) {
    // Checked before anything is added, so a bad index throws with both lists unchanged.
    const auto& pattern = Checked(database_->templates_, templateIndex, "No such template");
    auto interp = std::make_shared<CInterpretation>(*pattern);
    database_->Interpretations().push_back(interp);
    // The local list gets a separate object copied from the new interpretation, while the database
    // and the caller share the same one.
    local_interps_.push_back(std::make_shared<CInterpretation>(*interp));
    return interp;
}

void CInterpList::TemplateApply(unsigned index, unsigned templateIndex) {
    const auto& pattern = Checked(database_->templates_, templateIndex, "No such template");
    // The template was looked up first, so either bad index throws before the interpretation is
    // touched.
    Checked(database_->Interpretations(), index, "No such interpretation")->TemplateApply(*pattern, true);
}

void CInterpList::SetShapeType(unsigned index, unsigned shapeIndex) {
    const auto& kind = Checked(database_->shapeTypes_, shapeIndex, "No such shape type");
    // The index only selects the shape type; the interpretation is given its name.
    Checked(database_->Interpretations(), index, "No such interpretation")->SetShapeType(kind->Name(), true);
}

// --- making, changing and deleting templates ---

int CInterpList::TemplateNew(unsigned index, bool markChanged) {
    auto pattern =
        std::make_shared<CTemplate>(*Checked(database_->Interpretations(), index, "No such interpretation"));
    // The editor and the next load list only the templates the user may edit; one saved from an
    // interpretation is the user's own.
    pattern->UserEdit(true);
    pattern->Write();
    return TemplateNew(std::move(pattern), markChanged);
}

int CInterpList::TemplateNew(const char* name, const char* shapeName, const SLineSettings& settings,
                             const char* description, bool hide, bool report, bool markChanged) {
    auto pattern = std::make_shared<CTemplate>(*database_, 0);
    pattern->SetTemplate(name, shapeName, description);
    pattern->SetTemplate(settings);
    pattern->SetVisibility(hide, report);
    pattern->UserEdit(true);
    // Written after all the setters, so the row is stored from the finished template.
    pattern->Write();
    return TemplateNew(std::move(pattern), markChanged);
}

// Does not call Write itself: the other two overloads have done so before handing the pattern
// over, and a caller with its own pattern must see to that.
int CInterpList::TemplateNew(std::shared_ptr<CTemplate> pattern, bool markChanged) {
    auto& list = database_->templates_;
    // Taken before the move empties the pointer; the characters stay valid because the list then
    // keeps the template alive.
    const char* name = pattern->Get().name.get();
    // Inserting at the front puts a user's template inside the range sorted below. Adding "Mid" to
    // "Beta", "Zeta", "*A" gives "Mid", "Beta", "Zeta", "*A"; the first three are sorted to
    // "Beta", "Mid", "Zeta", and "*A" stays last.
    list.insert(list.begin(), std::move(pattern));
    // The user's templates are sorted by name; the factory set after them keeps its places.
    const auto firstFactory = std::find_if(list.begin(), list.end(),
                                           [](const std::shared_ptr<CTemplate>& t) { return IsFactory(*t); });
    // A stable sort keeps templates that compare equal in their present order, so a new one lands
    // ahead of its equals.
    std::stable_sort(list.begin(), firstFactory,
                     [](const std::shared_ptr<CTemplate>& a, const std::shared_ptr<CTemplate>& b) {
                         return CTemplate::Compare(*a, *b);
                     });
    if (markChanged) database_->SetDirty(nullptr);
    // The sort may have moved the template, so its index is looked up again by name.
    return database_->TemplateIdx(name);
}

void CInterpList::TemplateUpdate(unsigned templateIndex, unsigned index, bool markChanged) {
    const auto& pattern = Checked(database_->templates_, templateIndex, "No such template");
    // The interpretation is checked before SetTemplate runs, so a bad index leaves the template as
    // it was.
    pattern->SetTemplate(*Checked(database_->Interpretations(), index, "No such interpretation"));
    pattern->Write();
    if (markChanged) database_->SetDirty(nullptr);
}

void CInterpList::TemplateUpdate(unsigned templateIndex, const SLineSettings& settings, bool markChanged) {
    const auto& pattern = Checked(database_->templates_, templateIndex, "No such template");
    pattern->SetTemplate(settings);
    pattern->Write();
    if (markChanged) database_->SetDirty(nullptr);
}

void CInterpList::TemplateUpdate(unsigned templateIndex, const char* name, bool markChanged) {
    const auto& pattern = Checked(database_->templates_, templateIndex, "No such template");
    pattern->SetName(name, nullptr);
    pattern->Write();
    if (markChanged) database_->SetDirty(nullptr);
}

void CInterpList::TemplateDelete(unsigned templateIndex, bool markChanged) {
    auto& list = database_->templates_;
    // An index past the end deletes nothing and does not throw, unlike the updates above.
    if (templateIndex < list.size()) {
        // The row goes first, while the template is certain to exist; erase drops the list's
        // reference and may destroy it. Later templates then move down one, so after deleting
        // index 1 the former index 2 is 1. Delete several from the highest index down.
        list[templateIndex]->DeleteRow();
        list.erase(list.begin() + templateIndex);
    }
    if (markChanged) database_->SetDirty(nullptr);
}

// --- colours and velocities ---

uint32_t CInterpList::NextColour(const char* mapName) {
    return database_->NextColour(mapName);
}

uint32_t CInterpList::NextColourPreview(const char* mapName) const {
    return database_->NextColourPreview(mapName);
}

bool CInterpList::ColourIncrement(const uint32_t& colour, const char* mapName) {
    // The database gets a local copy, so the caller's colour stays unchanged and only the bool
    // comes back.
    uint32_t wanted = colour;
    return database_->ColourIncrement(wanted, mapName);
}

std::vector<const SVelocity*> CInterpList::Velocities() const {
    return database_->Velocities();
}

double CInterpList::GetVelocity(unsigned index) const {
    return database_->GetVelocity(index);
}

}  // namespace Orlo::DB
