// SPDX-License-Identifier: MIT
#include "tools/assetgen/icon.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace graviks::assetgen {
namespace {

// One deleter type serves every handle the renderer opens: std::unique_ptr picks the overload by
// pointer type, so each Owned<T> releases its object with the matching library call on every
// return path, including the early std::nullopt returns below.
struct Unref {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_t* context) const { cairo_destroy(context); }
  void operator()(GError* error) const { g_error_free(error); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// Cairo's PNG write callback: `closure` is the vector handed to cairo_surface_write_to_png_stream,
// and each chunk is appended in order. It always reports success, so a failed write can only come
// from cairo itself.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The viewBox is 64 by 64 units, so renderPng scales the same drawing to any pixel size.
std::string iconSvg() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect width="64" height="64" rx="8" fill="#010042"/>
  <circle cx="12" cy="9" r="0.8" fill="#ffffff"/>
  <circle cx="52" cy="14" r="0.6" fill="#ffffff"/>
  <circle cx="8" cy="50" r="0.7" fill="#ffffff"/>
  <path d="M34 10 L50 8 L58 20 L56 36 L44 42 L32 36 L28 22 Z" fill="#8a8a8a" stroke="#5a5a5a"
        stroke-width="1.5"/>
  <circle cx="44" cy="22" r="4" fill="#6e6e6e"/>
  <circle cx="37" cy="31" r="2.5" fill="#747474"/>
  <circle cx="18" cy="46" r="8" fill="none" stroke="#8080ff" stroke-width="2"/>
  <line x1="18" y1="46" x2="30" y2="36" stroke="#8080ff" stroke-width="2"/>
  <circle cx="33" cy="33" r="2.5" fill="#ff0000" stroke="#000000" stroke-width="0.8"/>
</svg>
)";
}

std::optional<std::vector<unsigned char>> renderPng(const std::string& svg, int size) {
  GError* error = nullptr;
  const Owned<RsvgHandle> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  // Wrapping a null error is harmless, because unique_ptr never calls its deleter on null; a load
  // error is freed when the function returns.
  const Owned<GError> loadError(error);
  if (!handle) return std::nullopt;

  const Owned<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  const Owned<cairo_t> context(cairo_create(surface.get()));
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(size), static_cast<double>(size)};
  // The viewport spans the whole square surface, so the 64-unit viewBox is scaled to `size`
  // pixels.
  const bool drawn = rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error);
  const Owned<GError> drawError(error);
  // Cairo reports a failed surface or context through its status rather than a null pointer, so
  // the context status is checked as well as the render result.
  if (!drawn || cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;

  std::vector<unsigned char> png;
  // Pending drawing must reach the pixel memory before the surface is encoded.
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS) {
    return std::nullopt;
  }
  return png;
}

}  // namespace graviks::assetgen
