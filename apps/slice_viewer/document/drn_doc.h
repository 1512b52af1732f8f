#pragma once
// The slice viewer's document as far as the windows need it while the grid is not read yet: the grid
// file's path and title, the document's number shown in its windows' caption boxes, the views of each
// kind the document remembers as linked to its cursor, and the gain selection the toolbar hands it.

#include <QObject>
#include <string>

namespace Orlo::Kordel {

/// The two kinds of window a document shows.
enum class EViewKind { CrossSection, Plan };

class CDRNDoc : public QObject {
    Q_OBJECT
public:
    /// The view of each kind the document's cursor is linked to: the one last activated.
    struct SViewState {
        const void* crossSectionView = nullptr;
        const void* planView = nullptr;
        const void* FindCrossSectionView() const { return crossSectionView; }
        const void* FindPlanView() const { return planView; }
        const void* Find(EViewKind kind) const {
            return kind == EViewKind::Plan ? planView : crossSectionView;
        }
        void Remember(EViewKind kind, const void* view) {
            (kind == EViewKind::Plan ? planView : crossSectionView) = view;
        }
    };

    explicit CDRNDoc(int number) : number_(number) {}

    /// Takes the grid file's path; the title is its file name.
    bool OnOpenDocument(const std::string& path);
    const std::string& GetPathName() const { return path_; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    /// The number shown in the caption boxes of the document's windows (1 for the first document).
    int GetDocNumber() const { return number_; }
    SViewState& GetViewState() { return viewState_; }
    const SViewState& GetViewState() const { return viewState_; }
    /// The toolbar's gain selector: 0 automatic, 1 to 12 a gain level (index - 1), 13 the user's gain.
    void SetGainSelection(int index) { gainSelection_ = index; }
    int GainSelection() const { return gainSelection_; }

private:
    std::string path_;
    std::string title_;
    int number_;
    SViewState viewState_;
    int gainSelection_ = 0;
};

}  // namespace Orlo::Kordel
