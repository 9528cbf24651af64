#pragma once
// The arrangement shared by the part, level and mode lists: rows in one column, or in two in
// landscape, each row placed with its bottom at the running depth.

#include "platform/scene.h"

#include <functional>
#include <vector>

namespace wordvane {

struct ListRowPlace {
    platform::Object* row = nullptr;
    bool right = false;
    bool fullWidth = false;
};

struct ListColumns {
    float left = 0; // x of the left column
    float width = 0; // width of the whole list (full-width rows)
    float marginX = 0; // gap between the columns
    float marginY = 0; // gap between lines
    bool twoColumns = false;
};

// Sizes each row through show(row, width) (which returns its height), places it, and returns the
// placements; depth receives the depth of the last line. A row goes right when the previous row
// went left and neither is full width.
std::vector<ListRowPlace> ArrangeListRows(const std::vector<platform::Object*>& rows,
    const ListColumns& columns, const std::function<bool(platform::Object&)>& fullWidth,
    const std::function<float(platform::Object&, float)>& show, float& depth);

} // namespace wordvane
