/*
 * Keeps the numbered message texts in one constant table and finds them by number. A lookup walks
 * the table from the top and returns a pointer to the stored text, so nothing is allocated or
 * copied. Markers such as %1 are returned as they stand, for the caller to fill in.
 */
#include "apps/project_manager/document/app_strings.h"

#include <algorithm>
#include <iterator>

namespace Orlo::ProjectManager {

namespace {

// One row of the table: the number callers ask for and the text, a string literal that lasts as
// long as the program.
struct SText {
    int id;
    const char* text;
};

// Numbers may have gaps, and the search does not rely on their order, but each must be unique: of
// two rows with the same number only the first would be found. Text 132 has to end in "line"
// without a full stop, because OnPavementReport appends an "s" when several lines are selected.
constexpr SText kTexts[] = {
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {102, "To delete a .dt1 or an hd file you should delete the whole line"},
    {103,
     "Swapping the X and Y lines of the grid will delete the slice images from MapView and 3D Preview "
     "windows. The slices will need to be regenerated using the Kordel module. Are you sure you want to "
     "continue?"},
    {104, "Unable to retrieve File Properties"},
    {108, "You must save your work before restoring factory defaults."},
    {109, "An unsaved project was found.\n\nAttempt to save and recover project?"},
    {110,
     "Restore factory settings and layouts?\n\nWARNING: This will delete your custom layout and toolbars.\n"
     "VADRO_Project will need to close to restore factory settings."},
    {112, "Delete unsaved project?"},
    {113,
     "VADRO_Project has encountered a problem and has to exit.\nWe apologize for any inconvenience.\n\n"
     "If problem persist, please contact technical support."},
    {114,
     "Are you sure you want to delete the checked line(s) and attachment(s)?\n\nNote: If all lines in a "
     "lineset are deleted, the lineset folder and any attachments will be deleted too."},
    {115, "Are you sure you want to remove all observations from the checked line(s)?"},
    {116,
     "Are you sure you want to close this window?\n\nThe window can be re-opened from the View | Toolbars "
     "and "
     "Docking Windows menu."},
    {117, "Recipe name cannot contain any of the following characters:\n \\ / * ? < > : | \""},
    {118, "Closing the window will close the current project. \nAre you sure you want to close %1?"},
    {119,
     "Are you sure you want to replace the old position file '%1' with the new one '%2'? The old position "
     "file '%1' will be renamed to '%1.BAK' and treated as a regular attachment."},
    {120, "Replace current elevation data with the data in file '%1'?"},
    {121, "Slice Slider"},
    {126, "Unable to view grid with Kordel.\nA problem occurred preparing grid data."},
    {127,
     "The %1 file being attached has been automatically renamed from '%2' to '%3' to match the name of the "
     "line."},
    {132, "There is no boundary in the selected line"},
    {175, "Halvex"},
    {233, "This is a caption bar where a message can be presented to the user."},
    {234, "Important"},
    {235, "Here is an informational message for the user."},
    {305, "Project Explorer"},
    {306, "Edit"},
    {352, "Would you like to open the recovered project?"},
    {433,
     "This report is created using a %1 VADRO_Project software template. \nAll content, interpretations, "
     "conclusions and recommendations are created by the user and \n%1 is not responsible for the "
     "reliability or veracity of the contents report."},
};

}  // namespace

const char* AppString(int id) {
    // A linear search, which is enough for a table of this size.
    const auto* found =
        std::find_if(std::begin(kTexts), std::end(kTexts), [id](const SText& t) { return t.id == id; });
    // An unknown number gives "" and not null, so a caller can build a std::string from the result
    // without a test. The caller must not free the pointer.
    return found == std::end(kTexts) ? "" : found->text;
}

}  // namespace Orlo::ProjectManager
