#pragma once
// The numbers of the interpretation commands: the view's interpretation tool runs them, and the line's
// command table answers the one it keeps (the interpretation's place in Google Earth).

namespace Trevan {

/// The interpretation command numbers.
enum EInterpCommand : int {
    ID_INTERP_COMBO = 105,
    ID_INTERP_PICK_ACTIVE = 32978,
    ID_INTERP_CREATE = 33120,
    ID_INTERP_PROPERTIES = 32997,
    ID_INTERP_TEMPLATE = 33091,
    ID_INTERP_ADD_OBSERVATIONS = 33102,
    ID_INTERP_DELETE_OBSERVATIONS = 33103,
    ID_INTERP_DELETE_OBSERVATIONS_DIRECT = 33020,
    ID_INTERP_JOIN_POLYLINES = 33104,
    ID_INTERP_INSERT_POINTS = 33050,
    ID_INTERP_NEW_LINE = 33003,
    ID_INTERP_DELETE = 1220,
    ID_INTERP_DELETE_SELECTED = 33044,
    ID_INTERP_CUT = 33024,
    ID_INTERP_JOIN = 33051,
    ID_INTERP_EDIT_ANNOTATION = 33045,
    ID_INTERP_SHOW_INACTIVE = 33007,
    ID_INTERP_SHOW_HIDDEN = 33038,
    ID_INTERP_SHOW_ANNOTATIONS = 33039,
    ID_INTERP_ANCHOR = 33133,
    ID_INTERP_SHOW_IN_GOOGLE_EARTH = 33128,
};

}  // namespace Trevan
