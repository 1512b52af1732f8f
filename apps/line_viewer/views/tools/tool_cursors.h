#pragma once
// The pointer shapes of the line view's tools, counted as the application's cursor table counts them:
// 0 and 9 the arrow, 1 a cross, 2 and 3 the open and closed hand of panning, 4 measuring, 5 the
// select-area zoom, 6 to 22 the interpretation edit modes. The system's standard shapes serve where one
// fits; adding a point, a line or a box, deleting and inserting points get drawn shapes of their own.

#include <QCursor>

namespace Trevan {

/// The shape of tool cursor `index`; an index outside the table gives the arrow.
QCursor ToolCursorShape(int index);

}  // namespace Trevan
