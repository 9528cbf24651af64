/*
 * Opens the library and resolves names; RTLD_NOW makes unresolved symbols fail the opening, not a
 * later call.
 */
#include "platform/library_binder.h"

#include <dlfcn.h>

namespace wordvane::platform {

LibraryBinder::LibraryBinder(const char* soname)
    : library_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    , found_(library_ != nullptr)
{
}

void* LibraryBinder::Symbol(const char* name) const
{
    return dlsym(library_, name);
}

} // namespace wordvane::platform
