#pragma once
// Reads the rows of a damaged SQLite store file page by page, without SQLite: when a page on the
// way from the table's root to its rows is lost (a truncated file, an overwritten interior page),
// SQLite reads none of the rows below it, although the pages that hold them are intact.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wordvane::platform {

// A record of two fields, a text and an integer or a text, as the store's table keeps its rows.
struct StoreCell {
    std::string key;
    bool valueIsText = false;
    int64_t number = 0;
    std::string text;
};

// Calls found for each such record of every index-format page of the file (its bytes, held in
// memory) that is not on the free list: the store's table keeps its rows in the file's only tree
// of that format. Pages that do not parse are skipped; a record whose overflow chain breaks, or of
// another shape, is left out.
void ForEachStoreCell(std::string_view file, const std::function<void(const StoreCell&)>& found);

} // namespace wordvane::platform
