#pragma once

namespace wordvane::platform {

// Looks functions up by name in a library opened by its file name. found() turns false for good
// once the library or any one function is missing. The library stays loaded for the rest of the
// process, as a linked one would.
class LibraryBinder {
public:
    explicit LibraryBinder(const char* soname);

    template <typename Function> void operator()(Function& function, const char* name)
    {
        function = found_ ? reinterpret_cast<Function>(Symbol(name)) : nullptr;
        found_ = found_ && function != nullptr;
    }

    bool found() const { return found_; }

private:
    void* Symbol(const char* name) const;

    void* library_;
    bool found_;
};

} // namespace wordvane::platform
