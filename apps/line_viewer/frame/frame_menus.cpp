/*
 * Supplies menus, keys and toolbar rows as plain tables that carry command numbers and no
 * behaviour. Each table is a function-local static: it is built the first time it is asked for,
 * and later calls return a reference to the same object. CMainFrame walks the menu trees and
 * groups the keys by command in CreateMenus, and reads the button rows in CreateToolBars. One
 * number ties a menu entry, a key and a button to the same command, so a number changed in one
 * table has to change wherever else it stands.
 */
#include "apps/line_viewer/frame/frame_menus.h"

namespace Trevan {

namespace {

// A null text is what CreateMenus turns into a separator. It tests the text before anything else,
// so the id 0 that comes with it is not looked up as a command.
SMenuItem Sep() {
    return SMenuItem{};
}

// Returned by value, so each menu set gets its own copy of the entries. The doubled ampersand
// shows as a single "&", while a lone one marks the letter after it as the menu key.
std::vector<SMenuItem> HelpItems() {
    return {{"&Help Topics...", 32771, {}},
            {"&Contact Information...", 32772, {}},
            {"&About Trevan && Interp module...", 57664, {}}};
}

}  // namespace

// Popups carry the id 0, as an entry with items opens and runs nothing. The title "Window" has no
// ampersand here, so a search for "&Window" does not match it; "&View" is spelt as in the line
// menus, which lets UpdateInterpretationMenus find that popup in both sets.
const std::vector<SMenuItem>& NoLineMenus() {
    static const std::vector<SMenuItem> menus = {
        {"&File", 0, {{"E&xit", 57665, {}}}},
        {"&View",
         0,
         {{"&View Toolbar", 59392, {}}, {"Velocit&y Toolbar", 33079, {}}, {"&Status Toolbar", 59393, {}}}},
        {"Window", 0, {{"&Open All GPR Lines", 33121, {}}}},
        {"&Help", 0, HelpItems()},
    };
    return menus;
}

// The titles "&View", "&Edit", "&Window", "&Show/Hide" and "&Toolbar" are search keys for the main
// frame, ampersand included: a retitled popup would miss the entries added to it later. Text after
// a tab is shown beside the entry and binds no key; the keys come from Accelerators().
// "&Show/Hide" has eleven entries, its separator included, and UpdateInterpretationMenus counts on
// the next one standing at index 11.
const std::vector<SMenuItem>& LineMenus() {
    static const std::vector<SMenuItem> menus = {
        {"&File",
         0,
         {{"Export Image...", 32817, {}},
          {"&Save View...", 33141, {}},
          {"&Print Image...\tCtrl+P", 32819, {}},
          Sep(),
          {"E&xit", 57665, {}}}},
        {"&Edit", 0, {{"&Copy Image to Clipboard\tCtrl+C", 32816, {}}}},
        {"&View",
         0,
         {{"Sett&ings...", 32799, {}},
          {"Gain/Filter Settings...", 32984, {}},
          {"Color Palette Settings...", 33106, {}},
          {"Time Scale Offset...", 33136, {}},
          {"GPR Line P&roperties...", 32833, {}},
          {"Assisted Pick Processing\tCtrl+T", 33132, {}},
          Sep(),
          {"&Gain Increase\t[ + ]", 32831, {}},
          {"Gain &Decrease\t[ - ]", 32851, {}},
          Sep(),
          {"Contrast && Sensiti&vity",
           0,
           {{"Contrast &Decrease\t[.]", 32794, {}},
            {"Contrast &Increase\t[/]", 32795, {}},
            {"Sensitivity D&ecrease\t[ [ ]", 32792, {}},
            {"Sensitivity I&ncrease\t [ ] ]", 32793, {}},
            {"Normal Settings", 32804, {}}}},
          Sep(),
          {"&Zoom",
           0,
           {{"&Fit to Window", 32783, {}},
            {"Select &Area", 32807, {}},
            {"In", 32782, {}},
            {"Out", 32797, {}}}},
          {"&Pan", 32784, {}},
          {"&Link View Position Range", 32847, {}},
          {"Link View Position and &Time/Depth Ranges", 32848, {}},
          Sep(),
          {"&Units", 0, {{"&Feet", 1029, {}}, {"&Meters", 1030, {}}}},
          {"F&ont", 32813, {}},
          Sep(),
          {"&Show/Hide",
           0,
           {{"&Toolbar", 0, {{"&View", 59392, {}}, {"Velocit&y", 33079, {}}}},
            {"&Status", 59393, {}},
            Sep(),
            {"Flags/Fid&ucials", 32827, {}},
            {"Flag/Fiducial &Text", 32828, {}},
            {"&Color Scale Image", 32829, {}},
            {"&Wiggle Trace", 32830, {}},
            {"S&kip Traces", 32842, {}},
            {"&Axes", 32814, {}},
            {"Gr&id Lines", 32796, {}},
            {"L&egend", 32812, {}}}}}},
        {"&Tools", 0, {{"Hyperbola &Velocity Calibration", 32825, {}}, {"&Measure", 32786, {}}}},
        {"&Window",
         0,
         {{"&New", 57648, {}},
          {"&Cascade", 57650, {}},
          {"Tile &Vertically", 57652, {}},
          {"&Tile Horizontally", 57651, {}},
          {"&Arrange Icons", 57649, {}},
          {"&Open All GPR Lines", 33121, {}},
          {"Close &Current GPR Line", 57602, {}},
          {"C&lose All GPR Lines", 32844, {}}}},
        {"&Help", 0, HelpItems()},
    };
    return menus;
}

// Belongs to neither set above: the main frame puts it after "&View" in both when a project opens
// and takes it out again without one. Its items are read from here, while the popup's title comes
// from the main frame's own constant, which has the same text.
const SMenuItem& InterpretationMenu() {
    static const SMenuItem menu = {"&Interpretation",
                                   0,
                                   {{"Create New Interpretation...", 33120, {}},
                                    {"Pick Active Interpretation", 32978, {}},
                                    {"&Observation",
                                     0,
                                     {{"Add", 33102, {}},
                                      {"Add Smart Point", 33131, {}},
                                      {"Delete", 33103, {}},
                                      {"Join Polylines", 33104, {}},
                                      {"Insert Point in Polyline", 33050, {}}}},
                                    {"Properties...", 32997, {}},
                                    {"Templates...", 33091, {}}}};
    return menu;
}

// A command may take several rows: 32794 has the full stop alone, with Ctrl and with Shift, and
// CreateMenus gathers them into one shortcut list. Some ids, such as 33059, stand in no menu of
// this file; their router action is made from the id alone.
const std::vector<SAccelerator>& Accelerators() {
    static const std::vector<SAccelerator> keys = {
        {Qt::Key_Period, 32794},
        {Qt::CTRL | Qt::Key_Period, 32794},
        {Qt::SHIFT | Qt::Key_Period, 32794},
        {Qt::Key_Slash, 32795},
        {Qt::CTRL | Qt::Key_Slash, 32795},
        {Qt::SHIFT | Qt::Key_Slash, 32795},
        {Qt::Key_BracketLeft, 32792},
        {Qt::CTRL | Qt::Key_BracketLeft, 32792},
        {Qt::SHIFT | Qt::Key_BracketLeft, 32792},
        {Qt::Key_BracketRight, 32793},
        {Qt::CTRL | Qt::Key_BracketRight, 32793},
        {Qt::SHIFT | Qt::Key_BracketRight, 32793},
        {Qt::Key_Minus, 32851},
        {Qt::KeypadModifier | Qt::Key_Minus, 32851},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus), 32851},
        {Qt::Key_Plus, 32831},
        {Qt::KeypadModifier | Qt::Key_Plus, 32831},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), 32831},
        {Qt::CTRL | Qt::Key_C, 32816},
        {Qt::CTRL | Qt::Key_P, 57607},
        {Qt::CTRL | Qt::Key_S, 33059},
        {Qt::CTRL | Qt::Key_T, 33132},
        {Qt::CTRL | Qt::Key_N, 57600},
        {Qt::CTRL | Qt::Key_O, 57601},
        {Qt::CTRL | Qt::Key_Insert, 57634},
        {Qt::SHIFT | Qt::Key_Delete, 57635},
        {Qt::CTRL | Qt::Key_X, 57635},
        {Qt::CTRL | Qt::Key_V, 57637},
        {Qt::SHIFT | Qt::Key_Insert, 57637},
        {Qt::ALT | Qt::Key_Backspace, 57643},
        {Qt::CTRL | Qt::Key_Z, 57643},
        {Qt::Key_F6, 57680},
        {Qt::SHIFT | Qt::Key_F6, 57681},
    };
    return keys;
}

// The numbers 32850, 32979 and 33016 do not become buttons: CreateToolBars puts a list in the
// place of each.
const std::vector<int>& ToolbarButtons(int resource) {
    static const std::vector<int> view = {32817, 33141, 32816, 32819, 0,     32799, 33134, 0,     32851,
                                          32831, 32850, 33129, 0,     32792, 32793, 32794, 32795, 0,
                                          32796, 32812, 0,     32797, 32782, 32807, 32783, 32784, 0,
                                          57651, 57652, 0,     32786, 0,     1030,  1029};
    static const std::vector<int> velocity = {33105, 32825};
    static const std::vector<int> project = {33121, 33016, 32771};
    static const std::vector<int> interpretation = {33120, 33007, 32978, 32979, 33102,
                                                    33131, 32997, 33103, 33104};
    // The row for an unknown resource. It is static like the others, so the reference returned
    // stays valid after the call.
    static const std::vector<int> none;
    switch (resource) {
        case 128:
            return view;
        case 201:
            return velocity;
        case 215:
            return project;
        case 256:
            return interpretation;
        default:
            return none;
    }
}

}  // namespace Trevan
