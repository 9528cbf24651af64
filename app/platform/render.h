#pragma once
// Drawing the scene with one SDL renderer, into a window or an offscreen software surface.

#include "platform/scene.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace wordvane::platform {

struct DrawCall;

// A decoded picture (PNG, SVG, ...) shared by the images that show it.
class Picture {
public:
    // Null when the file cannot be read. It is decoded where it is first measured or drawn (a start
    // loads many pictures its first frames never show); one that cannot be decoded then shows nothing.
    static std::shared_ptr<Picture> Load(const std::string& path);
    // Decodes a picture held in memory (the bytes of a PNG, SVG, ... file).
    static std::shared_ptr<Picture> Decode(std::string_view bytes);
    // A picture of width x height pixels in one colour, for tests and plain shapes.
    static std::shared_ptr<Picture> Solid(int width, int height, Color color);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int width() const;
    int height() const;
    SDL_Surface* surface() const
    {
        Ready();
        return surface_;
    }
    std::uint64_t id() const { return id_; }

    // Takes ownership of a decoded surface in ARGB8888.
    static std::shared_ptr<Picture> Adopt(SDL_Surface* surface);

    // A vector picture is drawn from its source at the size it is shown, not scaled from its own size.
    bool isVector() const
    {
        Ready();
        return !vectorSource_.empty();
    }
    // The picture rasterised at width x height pixels (ARGB8888, the caller frees it); null for a raster.
    SDL_Surface* Rasterise(int width, int height) const;

private:
    explicit Picture(SDL_Surface* surface);
    // Decodes the bytes Load read, once.
    void Ready() const
    {
        if (!surface_) {
            DecodePending();
        }
    }
    void DecodePending() const;
    mutable SDL_Surface* surface_;
    std::uint64_t id_;
    mutable std::string vectorSource_;
    mutable std::string pending_;
};

class Renderer {
public:
    // Draws through an existing SDL renderer (not owned).
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Color clearColor {0, 0, 0, 1};

    // Clears and draws every active object in tree order, children over parents. When nothing that
    // decides the picture changed since the frame drawn last, that frame is kept instead; returns
    // whether it drew.
    bool Draw(Scene& scene);
    // Clears the output; the kept frame is gone, so the next Draw draws.
    void Clear();
    // Shows the frame: a window's from the texture it was drawn into.
    void Present();
    // The next Draw draws even if nothing changed (after drawing onto the output by other means).
    void Invalidate() { kept_ = false; }
    // Reads back what was drawn last and writes it as a PNG.
    bool SaveScreenshot(const std::string& path);
    // Output size in pixels.
    int width() const;
    int height() const;
    // Forgets cached textures (after the SDL renderer changed).
    void DropCaches();

    SDL_Renderer* sdl() const { return renderer_; }

    // A frame whose scene counts no change since the kept frame (nor a change of the output, the clear
    // colour or the fonts) is kept without reading any object. With the check on, such a frame is also
    // compared object by object, and a difference (a drawn value written past its setter) aborts with
    // the object it was found at. On with CheckSkippedWork() (tests set it).
    void SetCheckKeptFrames(bool check) { checkKept_ = check; }
    bool checksKeptFrames() const { return checkKept_; }
    // Frames kept on the change counts alone, and frames kept after comparing object by object.
    std::uint64_t keptUnchanged() const { return keptUnchanged_; }
    std::uint64_t keptCompared() const { return keptCompared_; }
    // Whether a drawn frame whose objects include an opaque fill of the whole output is cleared to
    // that fill's colour instead of painting both (on unless turned off, for comparisons), and how
    // many frames were.
    void SetFoldCoveringFill(bool fold) { foldCoveringFill_ = fold; }
    // Appends the SDL calls of every drawn frame to log until set back to null (benchmarks).
    void SetDrawLog(std::vector<DrawCall>* log) { log_ = log; }
    std::uint64_t foldedFills() const { return foldedFills_; }
    // Frames drawn since creation (kept frames do not count); textures not used for a while are released.
    std::uint64_t frame() const { return frame_; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    void DrawObject(Scene& scene, Object& object, const Rect* clip);
    void DrawImage(const Image& image, const Rect* clip, Color color);
    void DrawText(Scene& scene, const Text& text, const Rect& visible, std::optional<float> lineX = std::nullopt);
    enum class FieldMark { Selection, Caret };
    void DrawCaret(Scene& scene, const InputField& field, std::optional<float> lineX, FieldMark mark);
    // Where the line of an edit field's text starts when it is wider than the field; none otherwise.
    std::optional<float> FieldLineX(Scene& scene, const InputField& field, const Text& text);
    // The picture's texture; a vector picture's is rasterised at the drawn size in pixels.
    CachedTexture* PictureTexture(const Picture& picture, float drawnWidth, float drawnHeight);
    CachedTexture* TextTexture(Scene& scene, const std::string& line, FontStyle style, int size);
    void SetClip(const Rect* clip);
    void EvictUnused();
    // Points drawing at the window's frame texture, (re)made at the output size; false when drawing goes
    // straight to the output, which then keeps no frame to show again.
    bool BindFrameTexture();

    SDL_Renderer* renderer_;
    std::uint64_t frame_ = 0;
    // Keyed by picture id and, for vector pictures, the rasterised size (0 x 0 for rasters).
    std::map<std::tuple<std::uint64_t, int, int>, CachedTexture> pictures_;
    std::map<std::tuple<int, int, std::string>, CachedTexture> texts_;

    // A software surface keeps its pixels between frames; a window's back buffer does not, so its frames
    // are drawn into frameTexture_ and copied out on every present.
    bool toWindow_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Texture* frameTexture_ = nullptr;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // Whether this frame's signature equals signature_, read and compared object by object in place:
    // an unchanged frame writes nothing. Names the first object that differs, if asked.
    bool SameAsKept(Scene& scene, const Object** differing = nullptr);
    // What the kept frame was drawn from, by count: while all of it is the same, so is the frame.
    struct Versions {
        std::uint64_t scene = 0;
        std::uint64_t tree = 0;
        std::uint64_t values = 0;
        int width = 0;
        int height = 0;
        Color clearColor;
        const FontLibrary* fonts = nullptr;
        // The clear colour bit for bit, as the signature holds it.
        bool Same(const Versions& other) const
        {
            return scene == other.scene && tree == other.tree && values == other.values
                && width == other.width && height == other.height
                && detail::SameBits(clearColor, other.clearColor) && fonts == other.fonts;
        }
    };
    Versions VersionsNow(Scene& scene);
    [[noreturn]] static void KeptFrameMismatch(const Object* differing);
    Versions keptVersions_;
    bool checkKept_ = false;
    std::uint64_t keptUnchanged_ = 0;
    std::uint64_t keptCompared_ = 0;

    // The output holds the frame whose signature is signature_.
    bool kept_ = false;
    std::string signature_;
    std::string nextSignature_;
    // One object's signature at a time, for SameAsKept.
    std::string objectSignature_;
    // The pictures signature_ names by address, held so that no other picture can take an address
    // while it is compared against.
    std::vector<std::shared_ptr<Picture>> signaturePictures_;
    struct Drawn {
        Object* object;
        bool clipped;
        Rect clip;
    };
    std::vector<Drawn> drawList_;
    // The colour of a drawn object that covers the whole output opaquely with one colour.
    std::optional<Color> CoverColour(const Drawn& drawn);
    bool foldCoveringFill_ = true;
    std::vector<DrawCall>* log_ = nullptr;
    void LogGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, size_t count, const int* indices, size_t indexCount);
    std::uint64_t foldedFills_ = 0;
};

} // namespace wordvane::platform
