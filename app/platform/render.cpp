/*
 * Draws a scene through an SDL renderer and skips the work when nothing visible has changed. Draw
 * compares the scene's change counters, then an exact byte signature, with those of the kept
 * frame, and only on a difference clears the output and draws each listed object. In a window the
 * drawing goes to a frame texture that outlives presenting, so Present can show a kept frame
 * again. Textures of pictures and text lines are cached and stamped with the frame number, by
 * which old ones are released. Pictures keep their file bytes until decoding, and vector ones are
 * rasterised again for each size drawn.
 */
#include "platform/render.h"

#include "platform/draw_log.h"
#include "platform/font_library.h"
#include "platform/late_libraries.h"
#include "platform/render_signature.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace wordvane::platform {

namespace {

constexpr float kPi = 3.14159265358979f;
// Textures of texts and pictures not drawn for this many frames are released.
constexpr std::uint64_t kTextTextureLifetime = 120;
// Both lifetimes count redraws, since frame_ stands still while Draw keeps the old frame, so an
// idle screen ages nothing out. Eviction runs on every 60th redraw, so a texture can outlast its
// limit by up to 59 more.
constexpr std::uint64_t kPictureTextureLifetime = 600;
// Beyond this many tiles a tiled picture is stretched instead.
constexpr int kMaxTiles = 4096;

// Ids are handed out once and not reused, so a cached texture of a destroyed picture cannot be
// taken for that of a newer one, as could happen with addresses. The counter is atomic so that
// pictures made on different threads still get different ids.
std::atomic<std::uint64_t> nextPictureId {1};

// A lost device or its targets take the kept frame with them.
int WatchDeviceResets(void* renderer, SDL_Event* event)
{
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        static_cast<Renderer*>(renderer)->Invalidate();
    }
    // SDL ignores what an event watch returns; the event reaches the queue either way.
    return 0;
}

SDL_Color ToSdl(Color color)
{
    // Clamping comes before scaling, so the cast to eight bits cannot wrap: 1.2 gives 255, -0.1
    // gives 0, and 0.5 gives 127.5, which rounds to 128.
    auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

// Converts from canvas coordinates, with the origin in the middle and y upwards, to output pixels,
// with the origin at the top left and y downwards. On an 800 by 600 output, (0, 0) becomes (400,
// 300) and (-400, 300) becomes (0, 0).
struct Canvas {
    float width;
    float height;
    SDL_FPoint ToScreen(Vec2 p) const { return {p.x + width / 2, height / 2 - p.y}; }
};

} // namespace

// --- Pictures ---

Picture::Picture(SDL_Surface* surface)
    : surface_(surface)
    , id_(nextPictureId++)
{
}

Picture::~Picture()
{
    // The surface is null for a picture that was loaded but not yet decoded; SDL_FreeSurface
    // accepts that.
    SDL_FreeSurface(surface_);
}

namespace {

std::shared_ptr<Picture> FromLoaded(SDL_Surface* loaded);

} // namespace

// Only reads the file; decoding is left to DecodePending. Null therefore means an unreadable or
// empty file, while a file that reads well but holds no picture still gives a Picture, which later
// turns into a transparent pixel.
std::shared_ptr<Picture> Picture::Load(const std::string& path)
{
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    if (!stream) {
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(stream);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    // SDL_RWsize is negative on error, so both an unknown size and an empty file end here. A short
    // read counts as a failure as well.
    const bool read = size > 0 && SDL_RWread(stream, bytes.data(), 1, bytes.size()) == bytes.size();
    SDL_RWclose(stream);
    if (!read) {
        return nullptr;
    }
    std::shared_ptr<Picture> picture(new Picture(nullptr));
    picture->pending_ = std::move(bytes);
    return picture;
}

// Decodes into a temporary picture and takes over its surface and vector source. This picture
// keeps its own id, so the texture cache key does not change with decoding, and the temporary's
// destructor frees whatever was swapped into it.
void Picture::DecodePending() const
{
    std::shared_ptr<Picture> decoded = Decode(pending_);
    // The file bytes can go at once, because Decode has copied what a vector picture needs later.
    // Clearing alone would keep the memory allocated.
    pending_.clear();
    pending_.shrink_to_fit();
    if (decoded) {
        std::swap(surface_, decoded->surface_);
        vectorSource_.swap(decoded->vectorSource_);
        return;
    }
    // Bytes that cannot be decoded become a single transparent pixel, so that code reading the
    // surface or its size has something to read.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) {
        SDL_FillRect(surface_, nullptr, 0);
    }
}

// The stream reads straight from the caller's bytes, which must stay in place until loading ends.
// Testing for SVG puts the stream back where it was, so loading starts from the beginning, and the
// 1 passed to Load_RW closes the stream even on failure. Only a vector picture copies its source,
// for Rasterise to draw from later.
std::shared_ptr<Picture> Picture::Decode(std::string_view bytes)
{
    const ImageApi* image = bytes.empty() ? nullptr : LoadedImage();
    if (!image) {
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        return nullptr;
    }
    const bool vector = image->isSVG(stream) != 0;
    std::shared_ptr<Picture> picture = FromLoaded(image->Load_RW(stream, 1));
    if (picture && vector) {
        picture->vectorSource_.assign(bytes);
    }
    return picture;
}

// Draws the stored SVG at exactly the given size. Null for a picture that is not a vector one or
// for an empty size, and the caller then falls back to surface(). The returned surface is new and
// the caller must free it.
SDL_Surface* Picture::Rasterise(int width, int height) const
{
    if (!isVector() || width <= 0 || height <= 0) {
        return nullptr;
    }
    // A vector picture was decoded, so the library is loaded.
    SDL_RWops* stream = SDL_RWFromConstMem(vectorSource_.data(), static_cast<int>(vectorSource_.size()));
    // Unlike Load_RW above, this function leaves the stream open, so it is closed separately
    // whether or not drawing succeeded.
    SDL_Surface* drawn = stream ? LoadedImage()->LoadSizedSVG_RW(stream, width, height) : nullptr;
    if (stream) {
        SDL_RWclose(stream);
    }
    if (!drawn) {
        return nullptr;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(drawn);
    return converted;
}

namespace {

// Takes ownership of the loaded surface and frees it even when the conversion fails, so the caller
// has nothing left to release.
std::shared_ptr<Picture> FromLoaded(SDL_Surface* loaded)
{
    if (!loaded) {
        return nullptr;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!converted) {
        return nullptr;
    }
    return Picture::Adopt(converted);
}

} // namespace

// The picture takes over the surface and frees it in its destructor, so the caller must not free
// it.
std::shared_ptr<Picture> Picture::Adopt(SDL_Surface* surface)
{
    return std::shared_ptr<Picture>(new Picture(surface));
}

std::shared_ptr<Picture> Picture::Solid(int width, int height, Color color)
{
    // A zero or negative side is raised to 1, so the surface has at least one pixel to fill.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        return nullptr;
    }
    SDL_Color c = ToSdl(color);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
    return std::shared_ptr<Picture>(new Picture(surface));
}

int Picture::width() const
{
    // A picture from Load has no surface until its bytes are decoded, so asking for its size can
    // trigger the decoding.
    Ready();
    return surface_->w;
}
int Picture::height() const
{
    Ready();
    return surface_->h;
}

// --- Renderer ---

Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer)
{
    // Blending is the standing state that the drawing code expects; DrawImage turns it off for an
    // opaque fill and must put it back.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // A renderer made on a surface has no window.
    window_ = SDL_RenderGetWindow(renderer_);
    toWindow_ = window_ != nullptr;
    if (toWindow_) {
        // The watch stores the address of this object, so the destructor has to remove it with the
        // same function and pointer.
        SDL_AddEventWatch(&WatchDeviceResets, this);
    }
    // When set, a frame that Draw would skip on the counters alone is also compared in full, and a
    // difference aborts the program.
    checkKept_ = CheckSkippedWork();
}

// The SDL renderer itself is not destroyed here, but it must still exist at this point, since the
// cached textures and the frame texture belong to it.
Renderer::~Renderer()
{
    if (toWindow_) {
        SDL_DelEventWatch(&WatchDeviceResets, this);
    }
    DropCaches();
    if (frameTexture_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(frameTexture_);
    }
}

// The maps hold plain pointers, so the textures are destroyed by hand before the entries go.
// Marking the frame as not kept makes the next Draw do a full pass, which creates the textures it
// needs again.
void Renderer::DropCaches()
{
    kept_ = false;
    for (auto& [id, cached] : pictures_) {
        SDL_DestroyTexture(cached.texture);
    }
    for (auto& [key, cached] : texts_) {
        SDL_DestroyTexture(cached.texture);
    }
    pictures_.clear();
    texts_.clear();
}

int Renderer::width() const
{
    int w = 0, h = 0;
    // Both stay 0 if SDL cannot tell the size. While a frame texture is bound, the size is that of
    // the texture.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::height() const
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void Renderer::Clear()
{
    // The kept picture is wiped here, so the next Draw may not skip its work. When Draw itself
    // calls this, it sets the flag again after drawing.
    kept_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color c = ToSdl(clearColor);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    if (log_) {
        log_->push_back(MakeDrawCall(DrawCall::Kind::Clip));
        log_->push_back(MakeDrawCall(DrawCall::Kind::Clear, c));
    }
}

// Shows the last drawn frame, whether Draw has just redrawn it or kept it. Without a bound frame
// texture the drawing already went to the renderer's own output and only has to be presented.
void Renderer::Present()
{
    if (frameTexture_ && SDL_GetRenderTarget(renderer_) == frameTexture_) {
        // A window's back buffer cannot be relied on after a present, so the whole frame is copied
        // from the texture each time. The target must be the window while that happens, and the
        // clip is lifted so the copy is not cut.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        // Reading back (screenshots) then reads the frame itself.
        SDL_SetRenderTarget(renderer_, frameTexture_);
        return;
    }
    SDL_RenderPresent(renderer_);
}

// Makes drawing go to the frame texture and says whether the result will still be there at the
// next Draw. A renderer on a surface keeps its pixels without help. False, as when render targets
// are unsupported, makes Draw paint directly and redraw on every call.
bool Renderer::BindFrameTexture()
{
    if (!toWindow_) {
        return true;
    }
    int w = 0, h = 0;
    // The window's own size: the renderer's output size is the target's while one is bound. Each
    // change of target flushes the GPU's queue, so an unchanged, bound frame texture is left as it is.
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (frameTexture_ && w == frameWidth_ && h == frameHeight_ && SDL_GetRenderTarget(renderer_) == frameTexture_) {
        return true;
    }
    // The window must be the target before its output size is asked for, and the texture must be
    // unbound before it may be destroyed.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (frameTexture_ && (w != frameWidth_ || h != frameHeight_)) {
        SDL_DestroyTexture(frameTexture_);
        frameTexture_ = nullptr;
    }
    if (!frameTexture_ && w > 0 && h > 0 && SDL_RenderTargetSupported(renderer_)) {
        frameTexture_
            = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (frameTexture_) {
            // Without blending, the copy in Present replaces the window's pixels whatever alpha
            // the frame holds.
            SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
            frameWidth_ = w;
            frameHeight_ = h;
            // A new texture has undefined contents, so the frame drawn at the old size no longer
            // counts as kept.
            kept_ = false;
        }
    }
    return frameTexture_ && SDL_SetRenderTarget(renderer_, frameTexture_) == 0;
}

Renderer::Versions Renderer::VersionsNow(Scene& scene)
{
    Versions now;
    // First: making the fonts counts as a change.
    now.fonts = &scene.fonts();
    now.scene = scene.id();
    now.tree = scene.treeVersion();
    now.values = scene.valuesVersion();
    // A window's output is its bound frame texture, whose size is known here.
    now.width = toWindow_ ? frameWidth_ : width();
    now.height = toWindow_ ? frameHeight_ : height();
    // The clear colour belongs to the renderer and not to the scene, so it is compared by value.
    now.clearColor = clearColor;
    return now;
}

// Reports a change that escaped the counters and ends the program. A null object means that each
// object compared matched, or that the difference came before the first one.
void Renderer::KeptFrameMismatch(const Object* differing)
{
    std::fprintf(stderr,
        "wordvane: a frame counted no change since the kept frame, but it differs from it %s%s: a value that "
        "drawing reads was changed without counting\n",
        differing ? "at " : "in the frame's own values or its number of objects",
        differing ? differing->Path().c_str() : "");
    // An abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Walks the scene in drawing order and compares each object's signature with the next stretch of
// the kept one, so no second full signature is built. The first object that differs is reported if
// the caller asks for it.
bool Renderer::SameAsKept(Scene& scene, const Object** differing)
{
    size_t at = 0;
    auto matches = [&](const std::string& part) {
        // The offset never passes the end of the kept signature, so the subtraction cannot wrap.
        // With 100 bytes kept and 90 already matched, a part of 12 bytes fails on its length and
        // memcmp does not read past the end.
        if (part.size() > signature_.size() - at || std::memcmp(signature_.data() + at, part.data(), part.size()) != 0) {
            return false;
        }
        at += part.size();
        return true;
    };
    objectSignature_.clear();
    // Asked only while the frame is kept, so a window's output is its bound frame texture, whose size
    // is known here.
    AppendFrameSignature(objectSignature_, scene, toWindow_ ? frameWidth_ : width(), toWindow_ ? frameHeight_ : height(),
        clearColor);
    bool same = matches(objectSignature_);
    scene.ForEachInDrawOrder([&](Object& object, const Rect* clip) {
        // The walk is not stopped from in here, so after the first difference the remaining
        // objects are simply passed over.
        if (same) {
            objectSignature_.clear();
            AppendObjectSignature(objectSignature_, scene, object, clip);
            same = matches(objectSignature_);
            if (!same && differing) {
                *differing = &object;
            }
        }
    });
    // If the last objects have gone since the kept frame, every remaining part matches but kept
    // bytes are left over; this test catches that.
    return same && at == signature_.size();
}

// Returns true when the scene was drawn anew and false when the kept frame still stands; showing
// it is left to Present. The frame texture is bound first because that may discard the kept frame
// and settles the size that the comparisons use. Layout comes next, so the versions and signatures
// describe the positions that would be drawn.
bool Renderer::Draw(Scene& scene)
{
    const bool keeps = BindFrameTexture();
    scene.RefreshLayout();
    if (keeps && kept_) {
        const Versions now = VersionsNow(scene);
        if (now.Same(keptVersions_)) {
            // Nothing counted: no object need be read.
            if (checkKept_) {
                const Object* differing = nullptr;
                if (!SameAsKept(scene, &differing)) {
                    KeptFrameMismatch(differing);
                }
            }
            ++keptUnchanged_;
            return false;
        }
        // Something counted, but it may have been set back, or not be drawn: the exact comparison decides.
        if (SameAsKept(scene)) {
            // Storing the new versions lets the next call settle the matter by counters alone,
            // without walking the scene again.
            keptVersions_ = VersionsNow(scene);
            ++keptCompared_;
            return false;
        }
    }
    // One walk both lists what is drawn and sums up how it looks.
    nextSignature_.clear();
    // This asks for the actual output size because binding the frame texture may have failed, and
    // then the stored texture size does not apply.
    AppendFrameSignature(nextSignature_, scene, width(), height(), clearColor);
    drawList_.clear();
    scene.ForEachInDrawOrder([&](Object& object, const Rect* clip) {
        if (AppendObjectSignature(nextSignature_, scene, object, clip)) {
            drawList_.push_back({&object, clip != nullptr, clip ? *clip : Rect {}});
        }
    });
    // Advanced before anything is drawn, so the textures used below are stamped with this frame's
    // number.
    ++frame_;
    // An opaque fill of the whole output (the canvas background) paints over everything before it:
    // the output is cleared to its colour instead, and it and what lies under it are not drawn.
    size_t first = 0;
    std::optional<Color> cover;
    if (foldCoveringFill_) {
        // The search runs from the topmost entry down, so the last covering fill wins. If entry 2
        // of five covers the output, first becomes 3 and only entries 3 and 4 are drawn. Without a
        // cover the loop leaves first at 1, which is why it is reset afterwards.
        for (size_t i = drawList_.size(); i-- > 0 && !cover;) {
            cover = CoverColour(drawList_[i]);
            first = i + 1;
        }
        if (!cover) {
            first = 0;
        }
    }
    if (cover) {
        kept_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        const SDL_Color c = ToSdl(*cover);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderClear(renderer_);
        ++foldedFills_;
        if (log_) {
            log_->push_back(MakeDrawCall(DrawCall::Kind::Clip));
            log_->push_back(MakeDrawCall(DrawCall::Kind::Clear, c));
        }
    } else {
        Clear();
    }
    for (size_t i = first; i < drawList_.size(); ++i) {
        const Drawn& drawn = drawList_[i];
        DrawObject(scene, *drawn.object, drawn.clipped ? &drawn.clip : nullptr);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (log_) {
        log_->push_back(MakeDrawCall(DrawCall::Kind::Clip));
    }
    signature_.swap(nextSignature_);
    signaturePictures_.clear();
    for (const Drawn& drawn : drawList_) {
        const Image* image = drawn.object->GetComponent<Image>();
        if (image && image->enabled() && image->picture()) {
            signaturePictures_.push_back(image->picture());
        }
    }
    // Set only now, because clearing the output resets it. The versions are read again after
    // drawing, so counts raised on the way are included and do not cause another comparison next
    // time.
    kept_ = keeps;
    keptVersions_ = VersionsNow(scene);
    // Runs after drawing, when everything in use carries the current frame number.
    if (frame_ % 60 == 0) {
        EvictUnused();
    }
    return true;
}

// Copies the arrays because those passed in are locals of the drawing functions. Without indices
// the vertices are taken three at a time, as SDL does.
void Renderer::LogGeometry(SDL_Texture* texture, const SDL_Vertex* vertices, size_t count, const int* indices, size_t indexCount)
{
    if (!log_) {
        return;
    }
    DrawCall call = MakeDrawCall(DrawCall::Kind::Geometry);
    call.texture = texture;
    call.vertices.assign(vertices, vertices + count);
    if (indices) {
        call.indices.assign(indices, indices + indexCount);
    }
    log_->push_back(std::move(call));
}

// Gives the fill colour if this entry hides everything beneath it, otherwise nothing. Each test
// rules out something that would let lower objects show or would be lost if the entry became a
// clear: a clip, a picture, transparency, a partial sweep, text on the same object, or a turned or
// mirrored frame.
std::optional<Color> Renderer::CoverColour(const Drawn& drawn)
{
    // Only what DrawImage paints as one opaque, untextured upright rectangle, with nothing else on it.
    if (drawn.clipped) {
        return std::nullopt;
    }
    const Image* image = drawn.object->GetComponent<Image>();
    if (!image || !image->enabled() || image->picture() || image->color().a < 1) {
        return std::nullopt;
    }
    if (image->fillMethod() == FillMethod::Radial360 && image->fillAmount() < 1) {
        return std::nullopt;
    }
    const Text* text = drawn.object->GetComponent<Text>();
    if (text && text->enabled()) {
        return std::nullopt;
    }
    const RectTransform& rt = image->rectTransform();
    const Affine2 toCanvas = rt.localToCanvas();
    if (toCanvas.b != 0 || toCanvas.c != 0 || toCanvas.a <= 0 || toCanvas.d <= 0) {
        return std::nullopt;
    }
    const Rect r = rt.rect();
    const Canvas canvas {static_cast<float>(width()), static_cast<float>(height())};
    const SDL_FPoint topLeft = canvas.ToScreen(toCanvas.Apply({r.x, r.yMax()}));
    const SDL_FPoint bottomRight = canvas.ToScreen(toCanvas.Apply({r.xMax(), r.y}));
    // The rectangle has to reach all four edges of the output. On an 800 pixel wide output one
    // that ends at 799 is refused, as the last column would show what lies beneath.
    if (topLeft.x > 0 || topLeft.y > 0 || bottomRight.x < canvas.width || bottomRight.y < canvas.height) {
        return std::nullopt;
    }
    if (ToSdl(image->color()).a != 255) {
        return std::nullopt;
    }
    return image->color();
}

void Renderer::SetClip(const Rect* clip)
{
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        if (log_) {
            log_->push_back(MakeDrawCall(DrawCall::Kind::Clip));
        }
        return;
    }
    float w = static_cast<float>(width()), h = static_cast<float>(height());
    // Rounding goes outwards so that partly covered pixels stay inside. On an 800 pixel wide
    // output, a clip from -100.5 to -50.5 becomes 299.5 to 349.5 and then 299 to 350, which is 51
    // pixels wide. Each side is at least one pixel.
    int x0 = static_cast<int>(std::floor(clip->x + w / 2));
    int y0 = static_cast<int>(std::floor(h / 2 - clip->yMax()));
    int x1 = static_cast<int>(std::ceil(clip->xMax() + w / 2));
    int y1 = static_cast<int>(std::ceil(h / 2 - clip->y));
    SDL_Rect rect {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &rect);
    if (log_) {
        DrawCall call = MakeDrawCall(DrawCall::Kind::Clip);
        call.clipped = true;
        call.clip = rect;
        log_->push_back(call);
    }
}

// Draws the object's image and then its text over it, after leaving out what cannot be seen.
// Disabled components are treated as absent.
void Renderer::DrawObject(Scene& scene, Object& object, const Rect* clip)
{
    // Nothing of an object outside its clipping rectangle shows.
    if (clip && (clip->width <= 0 || clip->height <= 0)) {
        return;
    }
    const Image* image = object.GetComponent<Image>();
    const Text* text = object.GetComponent<Text>();
    image = image && image->enabled() ? image : nullptr;
    text = text && text->enabled() ? text : nullptr;
    if (!image && !text) {
        return;
    }
    // Most rows of a long list lie outside the screen or their viewport; they cost nothing.
    Rect bounds = object.rectTransform().CanvasBounds();
    float w = static_cast<float>(width()), h = static_cast<float>(height());
    Rect visible = clip ? *clip : Rect {-w / 2, -h / 2, w, h};
    // Text can run past its object's rectangle, so the bounds say nothing certain about it; such
    // objects go on, and DrawText checks each line by itself.
    bool textMayOverflow = text != nullptr;
    if (!textMayOverflow
        && (bounds.xMax() < visible.x || bounds.x > visible.xMax() || bounds.yMax() < visible.y
            || bounds.y > visible.yMax())) {
        return;
    }
    // Called even without a clip, since the clip of the object drawn before would otherwise still
    // apply.
    SetClip(clip);
    if (image) {
        // A button under the mouse shows a lighter tint of its own colour.
        Color color = image->color();
        if (&object == scene.hovered()) {
            constexpr float kHoverLighten = 0.25f;
            // Each channel moves a quarter of the way to white, so 0.2 becomes 0.4 and 1 stays 1.
            // Alpha is left as it is.
            color = {color.r + (1 - color.r) * kHoverLighten, color.g + (1 - color.g) * kHoverLighten,
                color.b + (1 - color.b) * kHoverLighten, color.a};
        }
        DrawImage(*image, clip, color);
    }
    if (text) {
        InputField* field = scene.focusedField();
        bool caret = field && field->textComponent() == text && field->object().activeInHierarchy();
        // The text of an edit field stays inside its own rectangle and scrolls to keep the caret in view.
        const InputField* owner = object.parent() ? object.parent()->GetComponent<InputField>() : nullptr;
        // Only the field's own text and its placeholder are confined and scrolled; another label
        // under the same parent is drawn like ordinary text.
        if (owner && owner->textComponent() != text && owner->placeholder() != text) {
            owner = nullptr;
        }
        std::optional<float> lineX;
        if (owner) {
            const Rect inside = bounds;
            // The visible part is the overlap of the field's text rectangle and the area visible
            // so far: 0 to 100 and 60 to 300 leave 60 to 100. Without an overlap the width or
            // height becomes 0 and nothing is drawn.
            const float x0 = std::max(inside.x, visible.x), y0 = std::max(inside.y, visible.y);
            const float x1 = std::min(inside.xMax(), visible.xMax()), y1 = std::min(inside.yMax(), visible.yMax());
            visible = Rect {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            if (visible.width <= 0 || visible.height <= 0) {
                return;
            }
            SetClip(&visible);
            lineX = FieldLineX(scene, *owner, *text);
        }
        // The selection lies behind the characters, which stay readable on it; the caret goes over.
        if (caret) {
            DrawCaret(scene, *field, lineX, FieldMark::Selection);
        }
        DrawText(scene, *text, visible, lineX);
        if (caret) {
            DrawCaret(scene, *field, lineX, FieldMark::Caret);
        }
    }
}

// Gives the left end of a field's line in the text object's own frame, or nothing when the line
// fits and its normal alignment applies. DrawText and DrawCaret both get the result, so the
// characters, selection and caret move together.
std::optional<float> Renderer::FieldLineX(Scene& scene, const InputField& field, const Text& text)
{
    FontLibrary& fonts = scene.fonts();
    const Rect r = text.rectTransform().rect();
    std::u32string shown = DecodeUtf8(text.text());
    const float lineWidth = fonts.Width(text.text(), text.fontStyle(), text.fontSize());
    if (lineWidth <= r.width) {
        return std::nullopt;
    }
    // A line wider than the field starts at its left edge, moved left just enough to show the caret.
    float shift = 0;
    if (field.focused() && field.textComponent() == &text) {
        // The caret position counts decoded characters and not bytes, so the text is decoded
        // before it is cut. Clamping keeps a position beyond a shortened text within range.
        const int caret = std::clamp(field.caretPosition(), 0, static_cast<int>(shown.size()));
        const float caretX = fonts.Width(
            EncodeUtf8(std::u32string_view(shown).substr(0, static_cast<size_t>(caret))), text.fontStyle(),
            text.fontSize());
        // In a field 200 wide, a caret at 350 with width 1 gives a shift of 151, which puts the
        // caret flush with the right edge. A caret at 50 gives 0, so the line starts at the left
        // edge.
        shift = std::max(0.0f, caretX + std::max(1.0f, field.caretWidth()) - r.width);
    }
    return r.x - shift;
}

// Chooses among a triangle fan for a partial radial fill, a rectangle fill or copy for upright
// images, and triangles for turned or tiled ones. The clip parameter is unused because DrawObject
// has already set the clip on the renderer.
void Renderer::DrawImage(const Image& image, const Rect*, Color drawnColor)
{
    if (image.color().a <= 0) {
        return;
    }
    const RectTransform& rt = image.rectTransform();
    Rect r = rt.rect();
    if (r.width == 0 || r.height == 0) {
        return;
    }
    Affine2 toCanvas = rt.localToCanvas();
    Canvas canvas {static_cast<float>(width()), static_cast<float>(height())};
    // The drawn size in output pixels, which a vector picture is rasterised at.
    const float drawnWidth = std::hypot(toCanvas.a, toCanvas.b) * r.width;
    const float drawnHeight = std::hypot(toCanvas.c, toCanvas.d) * r.height;
    const Rect& uv = image.textureRect();
    // The size asked for is that of the whole picture. If the image shows half the picture's width
    // across 100 pixels, the picture has to be rasterised 200 wide for the visible half to be
    // sharp.
    CachedTexture* cachedPicture = image.picture()
        ? PictureTexture(*image.picture(), uv.width > 0 ? drawnWidth / uv.width : drawnWidth,
              uv.height > 0 ? drawnHeight / uv.height : drawnHeight)
        : nullptr;
    SDL_Texture* texture = cachedPicture ? cachedPicture->texture : nullptr;
    SDL_Color color = ToSdl(drawnColor);

    auto vertex = [&](Vec2 local, float u, float v) {
        SDL_Vertex out;
        out.position = canvas.ToScreen(toCanvas.Apply(local));
        out.color = color;
        // Texture rows run downwards while the canvas runs upwards.
        out.tex_coord = {u, 1 - v};
        return out;
    };
    // Maps a point of the rectangle linearly into the texture rectangle. The divisions rely on the
    // test for a zero width or height above.
    auto uvAt = [&](Vec2 local) {
        return Vec2 {
            uv.x + (local.x - r.x) / r.width * uv.width, uv.y + (local.y - r.y) / r.height * uv.height};
    };

    if (image.fillMethod() == FillMethod::Radial360 && image.fillAmount() < 1) {
        if (image.fillAmount() <= 0) {
            return;
        }
        // Pass 1: the angles of the sweep at which the boundary turns a corner.
        float start = 90;
        switch (image.fillOrigin()) {
        case FillOrigin::Top:
            start = 90;
            break;
        case FillOrigin::Right:
            start = 0;
            break;
        case FillOrigin::Bottom:
            start = 270;
            break;
        case FillOrigin::Left:
            start = 180;
            break;
        }
        float direction = image.fillClockwise() ? -1.0f : 1.0f;
        float sweep = image.fillAmount() * 360;
        Vec2 centre = r.center();
        float halfW = r.width / 2, halfH = r.height / 2;
        std::vector<float> steps {0};
        // Turns each corner into its distance along the sweep; adding 720 keeps the argument of
        // fmod positive. For a square filled a quarter clockwise from the top, the sweep is 90 and
        // the corners lie at 45, 315, 225 and 135. Only 45 falls inside, so the steps are 0, 45
        // and 90 and the fan has two triangles.
        for (Vec2 corner :
            {Vec2 {halfW, halfH}, Vec2 {-halfW, halfH}, Vec2 {-halfW, -halfH}, Vec2 {halfW, -halfH}}) {
            float angle = std::atan2(corner.y, corner.x) * 180 / kPi;
            float t = std::fmod((angle - start) * direction + 720, 360.0f);
            if (t > 0 && t < sweep) {
                steps.push_back(t);
            }
        }
        steps.push_back(sweep);
        std::sort(steps.begin(), steps.end());
        // Pass 2: a fan from the centre through the boundary points; neighbours share an edge.
        auto boundary = [&](float t) {
            float angle = (start + direction * t) * kPi / 180;
            float dx = std::cos(angle), dy = std::sin(angle);
            // The ray from the centre ends at whichever side it meets first, hence the smaller
            // scale. A ray almost parallel to a pair of sides would divide by nearly zero, so it
            // gets a huge scale that loses to the other.
            float scale = std::min(std::fabs(dx) > 1e-6f ? halfW / std::fabs(dx) : 1e9f,
                std::fabs(dy) > 1e-6f ? halfH / std::fabs(dy) : 1e9f);
            return Vec2 {centre.x + dx * scale, centre.y + dy * scale};
        };
        std::vector<SDL_Vertex> vertices;
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            for (Vec2 p : {centre, boundary(steps[i]), boundary(steps[i + 1])}) {
                Vec2 t = uvAt(p);
                vertices.push_back(vertex(p, t.x, t.y));
            }
        }
        SDL_RenderGeometry(
            renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
        LogGeometry(texture, vertices.data(), vertices.size(), nullptr, 0);
        return;
    }

    float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    bool wholeTexture = u0 >= 0 && v0 >= 0 && u1 <= 1 && v1 <= 1 && uv.width > 0 && uv.height > 0;
    // Upright rectangles take the renderer's rectangle paths, much faster than triangles in software.
    if (toCanvas.b == 0 && toCanvas.c == 0 && toCanvas.a > 0 && toCanvas.d > 0
        && (!texture || wholeTexture)) {
        // The y axis flips on the way to the screen, so the top left corner comes from the
        // rectangle's largest y.
        SDL_FPoint topLeft = canvas.ToScreen(toCanvas.Apply({r.x, r.yMax()}));
        SDL_FPoint bottomRight = canvas.ToScreen(toCanvas.Apply({r.xMax(), r.y}));
        SDL_FRect target {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
        if (!texture) {
            SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &target);
            if (log_) {
                DrawCall call = MakeDrawCall(DrawCall::Kind::Fill, color);
                call.blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
                call.target = target;
                log_->push_back(call);
            }
            // Restores the blending that the constructor set, which later drawing depends on.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            return;
        }
        const int pictureWidth = cachedPicture->width, pictureHeight = cachedPicture->height;
        // Texture rows count from the top, so the source starts at 1 - v1. For a picture 100
        // pixels high with v from 0.5 to 1, this gives row 0 and a height of 50, the upper half.
        SDL_Rect source {static_cast<int>(std::lround(u0 * pictureWidth)),
            static_cast<int>(std::lround((1 - v1) * pictureHeight)),
            static_cast<int>(std::lround(uv.width * pictureWidth)),
            static_cast<int>(std::lround(uv.height * pictureHeight))};
        // A very narrow part of a small picture can round to nothing; one pixel keeps the source
        // from being empty.
        source.w = std::max(1, source.w);
        source.h = std::max(1, source.h);
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyF(renderer_, texture, &source, &target);
        if (log_) {
            DrawCall call = MakeDrawCall(DrawCall::Kind::Copy, color);
            call.texture = texture;
            call.sourced = true;
            call.source = source;
            call.target = target;
            log_->push_back(call);
        }
        // The cached texture may serve other images of the same picture, so the tint does not stay
        // on it.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return;
    }

    // Tiling: one quad per whole tile, since texture coordinates do not wrap.
    bool tiled = texture && (std::floor(u0) != std::ceil(u1) - 1 || std::floor(v0) != std::ceil(v1) - 1);
    // Counts the whole tiles that the range touches. From 0 to 2.5 there are three columns, the
    // last one cut in half, while 0 to 1 stays within one tile and needs no tiling.
    int tilesX = tiled ? static_cast<int>(std::ceil(u1) - std::floor(u0)) : 1;
    int tilesY = tiled ? static_cast<int>(std::ceil(v1) - std::floor(v0)) : 1;
    // A texture rectangle without a positive width or height also takes the single quad, because
    // localX and localY below divide by them.
    if (!tiled || tilesX * tilesY > kMaxTiles || uv.width <= 0 || uv.height <= 0) {
        SDL_Vertex quad[4] = {vertex({r.x, r.y}, u0, v0), vertex({r.x, r.yMax()}, u0, v1),
            vertex({r.xMax(), r.yMax()}, u1, v1), vertex({r.xMax(), r.y}, u1, v0)};
        if (!texture) {
            for (auto& q : quad) {
                q.tex_coord = {0, 0};
            }
        }
        // The corners run round from the lower left, so the two triangles share the diagonal to
        // the upper right.
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, texture, quad, 4, indices, 6);
        LogGeometry(texture, quad, 4, indices, 6);
        return;
    }
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(static_cast<size_t>(tilesX) * tilesY * 6);
    auto localX = [&](float u) { return r.x + (u - u0) / uv.width * r.width; };
    auto localY = [&](float v) { return r.y + (v - v0) / uv.height * r.height; };
    for (float tileU = std::floor(u0); tileU < u1; tileU += 1) {
        // Each quad covers the overlap of a tile with the range, and subtracting the tile number
        // brings its coordinates back to between 0 and 1. For a range from 0.5 to 2, the first
        // column uses 0.5 to 1 and the second 0 to 1.
        float a = std::max(u0, tileU), b = std::min(u1, tileU + 1);
        for (float tileV = std::floor(v0); tileV < v1; tileV += 1) {
            float c = std::max(v0, tileV), d = std::min(v1, tileV + 1);
            SDL_Vertex ll = vertex({localX(a), localY(c)}, a - tileU, c - tileV);
            SDL_Vertex ul = vertex({localX(a), localY(d)}, a - tileU, d - tileV);
            SDL_Vertex ur = vertex({localX(b), localY(d)}, b - tileU, d - tileV);
            SDL_Vertex lr = vertex({localX(b), localY(c)}, b - tileU, c - tileV);
            vertices.insert(vertices.end(), {ll, ul, ur, ll, ur, lr});
        }
    }
    SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
    LogGeometry(texture, vertices.data(), vertices.size(), nullptr, 0);
}

namespace {

struct LinePlacement {
    float x; // left end of the line in the object's frame
    float top; // top of the line in the object's frame
};

// Finds the left end and top of one line from the alignment, read as a grid of three columns and
// three rows: value 5 is row 1, column 2, so middle right. Three lines of height 20 with spacing
// 1.5 take 20 + 20 * 1.5 * 2 = 80, so in the middle row the first top lies 40 above the centre and
// the third 20 below it.
LinePlacement PlaceLine(
    const Text& text, const Rect& r, float lineWidth, size_t index, size_t count, float lineHeight)
{
    float total
        = count == 0 ? 0 : lineHeight + lineHeight * text.lineSpacing() * static_cast<float>(count - 1);
    int column = static_cast<int>(text.alignment()) % 3;
    int row = static_cast<int>(text.alignment()) / 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.y + r.height / 2 + total / 2 : r.y + total;
    float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - lineWidth) / 2 : r.xMax() - lineWidth;
    return {x, top - lineHeight * text.lineSpacing() * static_cast<float>(index)};
}

} // namespace

// Draws each line from its own cached texture, tinted with the text's colour. Empty lines draw
// nothing but still count in the placement, so the lines after them keep their height. A line
// whose texture cannot be made is skipped.
void Renderer::DrawText(Scene& scene, const Text& text, const Rect& visible, std::optional<float> lineX)
{
    if (text.text().empty() || text.color().a <= 0 || text.fontSize() <= 0) {
        return;
    }
    FontLibrary& fonts = scene.fonts();
    std::vector<std::string> lines = text.Lines();
    float lineHeight = fonts.LineHeight(text.fontStyle(), text.fontSize());
    const RectTransform& rt = text.rectTransform();
    Rect r = rt.rect();
    Affine2 toCanvas = rt.localToCanvas();
    Canvas canvas {static_cast<float>(width()), static_cast<float>(height())};
    SDL_Color color = ToSdl(text.color());
    bool axisAligned = toCanvas.b == 0 && toCanvas.c == 0 && toCanvas.a > 0 && toCanvas.d > 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        CachedTexture* cached = TextTexture(scene, lines[i], text.fontStyle(), text.fontSize());
        if (!cached) {
            continue;
        }
        float lineWidth = fonts.Width(lines[i], text.fontStyle(), text.fontSize());
        LinePlacement at = PlaceLine(text, r, lineWidth, i, lines.size(), lineHeight);
        if (lineX) {
            at.x = *lineX;
        }
        float w = static_cast<float>(cached->width), h = static_cast<float>(cached->height);
        if (axisAligned) {
            // Two opposite corners bound the line only when it is upright, so turned text is not
            // tested and relies on the clip.
            Vec2 lineTopLeft = toCanvas.Apply({at.x, at.top});
            Vec2 lineBottomRight = toCanvas.Apply({at.x + w, at.top - h});
            if (lineBottomRight.x < visible.x || lineTopLeft.x > visible.xMax() || lineTopLeft.y < visible.y
                || lineBottomRight.y > visible.yMax()) {
                continue;
            }
        }
        SDL_FPoint corners[4] = {canvas.ToScreen(toCanvas.Apply({at.x, at.top - h})),
            canvas.ToScreen(toCanvas.Apply({at.x, at.top})),
            canvas.ToScreen(toCanvas.Apply({at.x + w, at.top})),
            canvas.ToScreen(toCanvas.Apply({at.x + w, at.top - h}))};
        if (axisAligned) {
            // Whole pixels keep glyphs crisp.
            float dx = std::round(corners[1].x) - corners[1].x, dy = std::round(corners[1].y) - corners[1].y;
            // All four corners move by the same amount, which keeps the size. A top left corner at
            // (10.3, 20.6) shifts by -0.3 and 0.4 to (10, 21).
            for (auto& c : corners) {
                c.x += dx;
                c.y += dy;
            }
        }
        if (axisAligned) {
            SDL_FRect target {
                corners[1].x, corners[1].y, corners[2].x - corners[1].x, corners[0].y - corners[1].y};
            SDL_SetTextureColorMod(cached->texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(cached->texture, color.a);
            SDL_RenderCopyF(renderer_, cached->texture, nullptr, &target);
            if (log_) {
                DrawCall call = MakeDrawCall(DrawCall::Kind::Copy, color);
                call.texture = cached->texture;
                call.target = target;
                log_->push_back(call);
            }
            continue;
        }
        SDL_SetTextureColorMod(cached->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(cached->texture, 255);
        SDL_Vertex quad[4] = {{corners[0], color, {0, 1}}, {corners[1], color, {0, 0}},
            {corners[2], color, {1, 0}}, {corners[3], color, {1, 1}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, cached->texture, quad, 4, indices, 6);
        LogGeometry(cached->texture, quad, 4, indices, 6);
    }
}

// Draws either the selection or the caret, so that DrawObject can place one behind the characters
// and the other over them. The text is placed as a single line, with the same left end that
// DrawText was given, so the marks line up with the characters.
void Renderer::DrawCaret(Scene& scene, const InputField& field, std::optional<float> lineX, FieldMark mark)
{
    const Text& text = *field.textComponent();
    FontLibrary& fonts = scene.fonts();
    float lineHeight = fonts.LineHeight(text.fontStyle(), text.fontSize());
    if (lineHeight <= 0) {
        return;
    }
    std::u32string shown = DecodeUtf8(text.text());
    auto widthTo = [&](int characters) {
        // Keeps positions beyond the text from cutting past its end.
        characters = std::clamp(characters, 0, static_cast<int>(shown.size()));
        return fonts.Width(
            EncodeUtf8(std::u32string_view(shown).substr(0, characters)), text.fontStyle(), text.fontSize());
    };
    const RectTransform& rt = text.rectTransform();
    Rect r = rt.rect();
    LinePlacement at = PlaceLine(text, r, widthTo(static_cast<int>(shown.size())), 0, 1, lineHeight);
    if (lineX) {
        at.x = *lineX;
    }
    Affine2 toCanvas = rt.localToCanvas();
    Canvas canvas {static_cast<float>(width()), static_cast<float>(height())};
    auto box = [&](float x0, float x1, Color color) {
        SDL_Color c = ToSdl(color);
        SDL_Vertex quad[4] = {{canvas.ToScreen(toCanvas.Apply({x0, at.top - lineHeight})), c, {0, 0}},
            {canvas.ToScreen(toCanvas.Apply({x0, at.top})), c, {0, 0}},
            {canvas.ToScreen(toCanvas.Apply({x1, at.top})), c, {0, 0}},
            {canvas.ToScreen(toCanvas.Apply({x1, at.top - lineHeight})), c, {0, 0}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, nullptr, quad, 4, indices, 6);
        LogGeometry(nullptr, quad, 4, indices, 6);
    };
    int caret = field.caretPosition(), anchor = field.selectionAnchor();
    if (mark == FieldMark::Selection) {
        if (caret != anchor) {
            // The anchor may lie on either side of the caret. With the caret at 2 and the anchor
            // at 5, the box runs from the width of two characters to that of five.
            box(at.x + widthTo(std::min(caret, anchor)), at.x + widthTo(std::max(caret, anchor)),
                field.selectionColor());
        }
        return;
    }
    float x = at.x + widthTo(caret);
    box(x, x + std::max(1.0f, field.caretWidth()), field.caretColor());
}

// Finds or makes the texture for a picture. Pictures that are not vector ones use size 0 by 0 in
// the key, so one texture serves all sizes, while a vector picture gets one for each size in whole
// pixels. The pointer leads into the cache and is meant for immediate use, since eviction destroys
// the entry.
Renderer::CachedTexture* Renderer::PictureTexture(const Picture& picture, float drawnWidth, float drawnHeight)
{
    // Vector pictures beyond this size are scaled up from it rather than rasterised larger.
    constexpr int kMaxVectorSide = 2048;
    int w = 0, h = 0;
    if (picture.isVector()) {
        // The absolute value allows for a negative drawn size, and the lower bound keeps a tiny
        // picture at one pixel.
        w = std::clamp(static_cast<int>(std::lround(std::fabs(drawnWidth))), 1, kMaxVectorSide);
        h = std::clamp(static_cast<int>(std::lround(std::fabs(drawnHeight))), 1, kMaxVectorSide);
    }
    const auto key = std::make_tuple(picture.id(), w, h);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        if (picture.isVector()) {
            // A picture that grows or shrinks frame by frame keeps only the sizes drawn just now.
            for (auto old = pictures_.lower_bound(std::make_tuple(picture.id(), 0, 0));
                 old != pictures_.end() && std::get<0>(old->first) == picture.id();) {
                // Sizes used in this frame or the one before are kept, so a picture shown at two
                // sizes at once does not lose either. In frame 12, a size last used in frame 10
                // goes and one used in frame 11 stays.
                if (old->second.lastUsed + 1 < frame_) {
                    SDL_DestroyTexture(old->second.texture);
                    old = pictures_.erase(old);
                } else {
                    ++old;
                }
            }
        }
        SDL_Surface* sized = picture.Rasterise(w, h);
        // Falls back to the surface decoded at first when there is no rasterised one. That surface
        // belongs to the picture, so only the sized one is freed below.
        SDL_Surface* source = sized ? sized : picture.surface();
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, source);
        CachedTexture cached {texture, source->w, source->h, 0};
        SDL_FreeSurface(sized);
        if (!texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        it = pictures_.emplace(key, cached).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

Renderer::CachedTexture* Renderer::TextTexture(
    Scene& scene, const std::string& line, FontStyle style, int size)
{
    // The colour is not part of the key, so the same line in two colours shares one texture and is
    // tinted when drawn.
    auto key = std::make_tuple(static_cast<int>(style), size, line);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* font = scene.fonts().Get(style, size);
        if (!font) {
            return nullptr;
        }
        // Rendered white once; the vertex colour tints it.
        // An open font means the library is loaded.
        SDL_Surface* surface = LoadedTtf()->RenderUTF8_Blended(font, line.c_str(), SDL_Color {255, 255, 255, 255});
        if (!surface) {
            // Nothing is stored on failure, so the next redraw tries again.
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        CachedTexture cached {texture, surface->w, surface->h, 0};
        SDL_FreeSurface(surface);
        if (!texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it = texts_.emplace(std::move(key), cached).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// Releases textures whose last use lies too far back. At frame 180, a line last drawn in frame 59
// is 121 frames old and goes, while one from frame 60 is exactly at the limit and stays.
void Renderer::EvictUnused()
{
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextTextureLifetime) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (frame_ - it->second.lastUsed > kPictureTextureLifetime) {
            SDL_DestroyTexture(it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Saves what the current render target holds, which is the frame texture when one is bound. False
// if there is no size, the pixels cannot be read, the image library is missing or the file cannot
// be written.
bool Renderer::SaveScreenshot(const std::string& path)
{
    int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        return false;
    }
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
    if (!shot) {
        return false;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
        return false;
    }
    const ImageApi* image = LoadedImage();
    return image && image->SavePNG(shot.get(), path.c_str()) == 0;
}

} // namespace wordvane::platform
