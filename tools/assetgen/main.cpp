// SPDX-License-Identifier: MIT
// graviks-assetgen: paints and synthesises the game's pictures and sounds into a folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/assetgen/icon.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/sounds.h"

namespace {

constexpr std::string_view kUsage =
    "usage: graviks-assetgen FOLDER\n"
    "Writes background.jpg, rock.jpg, fire.wav, hit.wav, the icon graviks.svg and its PNG\n"
    "pictures icons/graviks-SIZE.png into FOLDER, the same bytes on every run.\n";

// High enough that the faint stars and the nebula survive compression.
constexpr int kJpegQuality = 90;

// Truncates any existing file. The stream is checked after close, so a failure to open, write or
// flush is reported, naming the path.
bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "graviks-assetgen: cannot write " << path << '\n';
    return false;
  }
  return true;
}

std::vector<unsigned char> toBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

int main(int argc, char** argv) {
  namespace ag = graviks::assetgen;
  // Exactly one argument equal to "--help" prints the usage to stdout and exits 0. Any other
  // argument count prints it to stderr and exits 2, so a folder literally named --help cannot be
  // used.
  if (argc != 2 || std::string_view(argv[1]) == "--help") {
    (argc == 2 ? std::cout : std::cerr) << kUsage;
    return argc == 2 ? 0 : 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // Creates the folder and its icons subfolder in one call. Folders that already exist are not an
  // error, and the error_code overload reports failure without throwing.
  std::filesystem::create_directories(folder / "icons", error);
  if (error) {
    std::cerr << "graviks-assetgen: cannot create " << folder << ": " << error.message() << '\n';
    return 1;
  }

  // The && chain stops at the first failed write. Later pictures are then never computed, and the
  // program exits 1.
  const bool written = writeFile(folder / "background.jpg",
                                 ag::encodeBaselineJpeg(ag::paintSpace(917, 578), kJpegQuality)) &&
                       writeFile(folder / "rock.jpg",
                                 ag::encodeBaselineJpeg(ag::paintRock(159, 181), kJpegQuality)) &&
                       writeFile(folder / "fire.wav", ag::encodeWave(ag::laserBlip())) &&
                       writeFile(folder / "hit.wav", ag::encodeWave(ag::crunch())) &&
                       writeFile(folder / "graviks.svg", toBytes(ag::iconSvg()));
  if (!written) return 1;
  // One PNG is made for each entry of kIconSizes, for example icons/graviks-16.png, each rendered
  // afresh from the SVG. The first failure exits 1 and leaves the files already written.
  for (const int size : ag::kIconSizes) {
    const std::filesystem::path path =
        folder / "icons" / ("graviks-" + std::to_string(size) + ".png");
    const std::optional<std::vector<unsigned char>> png = ag::renderPng(ag::iconSvg(), size);
    if (!png) {
      std::cerr << "graviks-assetgen: cannot draw " << path << '\n';
      return 1;
    }
    if (!writeFile(path, *png)) return 1;
  }
  return 0;
}
