// SPDX-License-Identifier: MIT
#include "platform/sdl/i_picture.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>

namespace graviks::platform {
namespace {

// libjpeg's error manager ends the process on an error; this one jumps back to the decoder.
struct ErrorManager {
  // Must stay the first member, because onError casts libjpeg's error pointer, which points at
  // this field, back to the whole ErrorManager.
  jpeg_error_mgr base;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg calls this in place of exiting. It formats the error text into the manager's buffer,
// then jumps back to the setjmp in decodeInto, which then returns false.
[[noreturn]] void onError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

// Decodes into `surface`, created here; false, with the message in `errors`, on failure. Only
// plain C objects live across the jump.
bool decodeInto(std::span<const unsigned char> jpeg, SDL_Surface** surface, ErrorManager* errors) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors->base);
  errors->base.error_exit = onError;
  // setjmp is nonzero only when onError jumps back here, so the decompressor is destroyed before
  // failure is reported.
  if (setjmp(errors->back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set after reading the header and before starting, this asks for three bytes per pixel to match
  // the 24-bit RGB24 surface created below.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(info.output_width),
                                            static_cast<int>(info.output_height), 24,
                                            SDL_PIXELFORMAT_RGB24);
  if (*surface == nullptr) {
    std::snprintf(errors->message, sizeof errors->message, "%s", SDL_GetError());
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Each scanline is written straight into its row of the surface, offset by the pitch; for
  // example, row 2 with pitch 300 starts 600 bytes in.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = static_cast<JSAMPROW>((*surface)->pixels) +
                   static_cast<std::ptrdiff_t>(info.output_scanline) * (*surface)->pitch;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

SurfacePtr decodeJpeg(std::span<const unsigned char> jpeg) {
  ErrorManager errors{};
  SDL_Surface* surface = nullptr;
  const bool decoded = decodeInto(jpeg, &surface, &errors);
  // Ownership is taken before the throw, so a surface created before a later jpeg error is freed
  // by SurfacePtr.
  SurfacePtr result(surface);
  if (!decoded) throw std::runtime_error(std::string("cannot decode a picture: ") + errors.message);
  return result;
}

SurfacePtr decodePng(std::span<const unsigned char> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    throw std::runtime_error(std::string("cannot decode a picture: ") + image.message);
  }
  // Requesting RGBA output has libpng convert the picture to four bytes per pixel, matching the
  // 32-bit RGBA32 surface.
  image.format = PNG_FORMAT_RGBA;
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                    static_cast<int>(image.height), 32,
                                                    SDL_PIXELFORMAT_RGBA32));
  if (!surface) {
    png_image_free(&image);
    throw std::runtime_error(std::string("cannot decode a picture: ") + SDL_GetError());
  }
  // Decodes straight into the surface's pixels, using its pitch as the row stride. If this throws,
  // SurfacePtr frees the surface.
  if (png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot decode a picture: ") + image.message);
  }
  return surface;
}

}  // namespace graviks::platform
