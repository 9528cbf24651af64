#pragma once
// SDL2_image and SDL2_ttf, loaded when a picture is first decoded or a font first opened rather
// than with the program: the first frame shows neither, and the two with the codecs and the text
// shaping they bring are a large part of what a start would otherwise load and relocate.

#include "platform/library_binder.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

namespace wordvane::platform {

struct ImageApi {
    decltype(&IMG_isSVG) isSVG = nullptr;
    decltype(&IMG_Load_RW) Load_RW = nullptr;
    decltype(&IMG_LoadSizedSVG_RW) LoadSizedSVG_RW = nullptr;
    decltype(&IMG_SavePNG) SavePNG = nullptr;
};

struct TtfApi {
    decltype(&TTF_WasInit) WasInit = nullptr;
    decltype(&TTF_Init) Init = nullptr;
    decltype(&TTF_OpenFont) OpenFont = nullptr;
    decltype(&TTF_CloseFont) CloseFont = nullptr;
    decltype(&TTF_SetFontStyle) SetFontStyle = nullptr;
    decltype(&TTF_SetFontHinting) SetFontHinting = nullptr;
    decltype(&TTF_FontLineSkip) FontLineSkip = nullptr;
    decltype(&TTF_SizeUTF8) SizeUTF8 = nullptr;
    decltype(&TTF_RenderUTF8_Blended) RenderUTF8_Blended = nullptr;
};

// Null when the library or one of its functions is missing. Loaded once and kept for the rest of
// the process, as a linked library would be.
const ImageApi* LoadedImage();
const TtfApi* LoadedTtf();

} // namespace wordvane::platform
