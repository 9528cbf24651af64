#pragma once
// The SDL calls of drawn frames, kept when asked (benchmarks): a program issuing only these draws
// the same content with nothing of the scene, its layout or its caches behind it.

#include <SDL2/SDL.h>

#include <vector>

namespace wordvane::platform {

struct DrawCall {
    enum class Kind { Clear, Clip, Fill, Copy, Geometry };
    Kind kind = Kind::Clear;
    // Clear and Fill: the colour; Copy: the texture's colour and alpha modulation.
    SDL_Color color {};
    // Fill.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    // Clip: none when not clipped.
    bool clipped = false;
    SDL_Rect clip {};
    // Copy and Geometry (Geometry's may be null).
    SDL_Texture* texture = nullptr;
    // Copy: the whole texture when not sourced.
    bool sourced = false;
    SDL_Rect source {};
    SDL_FRect target {};
    // Geometry; no indices: the vertices are the triangles.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

using DrawLog = std::vector<DrawCall>;

inline DrawCall MakeDrawCall(DrawCall::Kind kind, SDL_Color color = {})
{
    DrawCall call;
    call.kind = kind;
    call.color = color;
    return call;
}

// Issues the logged calls on renderer; their textures must still exist.
inline void ReplayDrawLog(SDL_Renderer* renderer, const DrawLog& log)
{
    for (const DrawCall& call : log) {
        switch (call.kind) {
        case DrawCall::Kind::Clear:
            SDL_SetRenderDrawColor(renderer, call.color.r, call.color.g, call.color.b, call.color.a);
            SDL_RenderClear(renderer);
            break;
        case DrawCall::Kind::Clip:
            SDL_RenderSetClipRect(renderer, call.clipped ? &call.clip : nullptr);
            break;
        case DrawCall::Kind::Fill:
            SDL_SetRenderDrawBlendMode(renderer, call.blend);
            SDL_SetRenderDrawColor(renderer, call.color.r, call.color.g, call.color.b, call.color.a);
            SDL_RenderFillRectF(renderer, &call.target);
            // Untextured geometry blends by the renderer's mode, which the drawing keeps at blend.
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            break;
        case DrawCall::Kind::Copy:
            SDL_SetTextureColorMod(call.texture, call.color.r, call.color.g, call.color.b);
            SDL_SetTextureAlphaMod(call.texture, call.color.a);
            SDL_RenderCopyF(renderer, call.texture, call.sourced ? &call.source : nullptr, &call.target);
            break;
        case DrawCall::Kind::Geometry:
            if (call.texture) {
                SDL_SetTextureColorMod(call.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(call.texture, 255);
            }
            SDL_RenderGeometry(renderer, call.texture, call.vertices.data(), static_cast<int>(call.vertices.size()),
                call.indices.empty() ? nullptr : call.indices.data(), static_cast<int>(call.indices.size()));
            break;
        }
    }
}

} // namespace wordvane::platform
