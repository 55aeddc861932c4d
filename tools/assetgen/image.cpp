// SPDX-License-Identifier: MIT
#include "tools/assetgen/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// After <cstdio>: libjpeg's header uses FILE without declaring it.
#include <jpeglib.h>

namespace graviks::assetgen {
namespace {

// Clamps to [0, 1], scales to 0..255 and rounds half away from zero: 0.5 gives 127.5, then 128;
// 1.2 gives 255; -0.1 gives 0.
JSAMPLE toSample(double v) {
  return static_cast<JSAMPLE>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

// Pixels are stored row by row, width times height of them, each starting as `fill`. The count is
// multiplied in size_t so that large sizes do not overflow int.
Image::Image(int width, int height, Rgb fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::vector<unsigned char> encodeBaselineJpeg(const Image& image, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // With the standard error manager, a fatal libjpeg error ends the process, so this function
  // never returns partial bytes.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);

  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows `buffer` itself and sets `size` when compression finishes; the
  // bytes are copied out and the buffer freed at the end.
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so they must be set after it.
  jpeg_set_defaults(&cinfo);
  // TRUE limits the quantisation tables to values that baseline decoders accept.
  jpeg_set_quality(&cinfo, quality, TRUE);
  // The integer transform gives the same bytes on every machine; optimised Huffman tables keep the
  // embedded pictures small and are still baseline.
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);

  // A single interleaved RGB row is reused: each jpeg_write_scanlines call consumes it and
  // advances next_scanline by one.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < image.width(); ++x) {
      const Rgb& p = image.at(x, y);
      const std::size_t i = static_cast<std::size_t>(x) * 3;
      row[i] = toSample(p.r);
      row[i + 1] = toSample(p.g);
      row[i + 2] = toSample(p.b);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace graviks::assetgen
