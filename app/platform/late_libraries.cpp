/*
 * Fills each table of function pointers on its first request and hands out that same table
 * afterwards. A failed load is remembered too, so later calls return null without trying again.
 */
#include "platform/late_libraries.h"

namespace wordvane::platform {

namespace {

template <typename Api, typename BindAll>
Api LoadApi(const char* soname, BindAll bindAll, bool* ok)
{
    Api api;
    LibraryBinder bind(soname);
    bindAll(api, bind);
    *ok = bind.found();
    // A partly bound table is swapped for an empty one, so one missing name leaves no usable
    // pointers behind.
    return *ok ? api : Api {};
}

} // namespace

const ImageApi* LoadedImage()
{
    // Written while api is being initialised, which the language runs once even when several
    // threads call.
    static bool ok = false;
    static const ImageApi api = LoadApi<ImageApi>(
        "libSDL2_image-2.0.so.0",
        [](ImageApi& a, auto& bind) {
            bind(a.isSVG, "IMG_isSVG");
            bind(a.Load_RW, "IMG_Load_RW");
            bind(a.LoadSizedSVG_RW, "IMG_LoadSizedSVG_RW");
            bind(a.SavePNG, "IMG_SavePNG");
        },
        &ok);
    return ok ? &api : nullptr;
}

const TtfApi* LoadedTtf()
{
    static bool ok = false;
    static const TtfApi api = LoadApi<TtfApi>(
        "libSDL2_ttf-2.0.so.0",
        [](TtfApi& a, auto& bind) {
            bind(a.WasInit, "TTF_WasInit");
            bind(a.Init, "TTF_Init");
            bind(a.OpenFont, "TTF_OpenFont");
            bind(a.CloseFont, "TTF_CloseFont");
            bind(a.SetFontStyle, "TTF_SetFontStyle");
            bind(a.SetFontHinting, "TTF_SetFontHinting");
            bind(a.FontLineSkip, "TTF_FontLineSkip");
            bind(a.SizeUTF8, "TTF_SizeUTF8");
            bind(a.RenderUTF8_Blended, "TTF_RenderUTF8_Blended");
        },
        &ok);
    return ok ? &api : nullptr;
}

} // namespace wordvane::platform
