// SPDX-License-Identifier: MIT
// The frame drawn into a software renderer on a surface: no display needed. Checks the pixels that
// say the playfield is laid out, stacked and coloured as the game shows it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "editions/edition.h"
#include "game/state/game.h"
#include "platform/sdl/i_font.h"
#include "platform/sdl/i_picture.h"
#include "platform/sdl/i_video.h"
#include "tests/lib/quiet_host.h"

namespace graviks::platform {
namespace {

// Channels are held as ints so that mean() can add up many pixels without overflow, and so that
// differences in near() can go negative.
struct Rgb {
  int r = 0, g = 0, b = 0;
  // Every channel must lie within tolerance. For example, (1, 0, 66) against (3, 1, 64) with
  // tolerance 2 is near, but (1, 0, 69) is not. A tolerance of 0 demands an exact match.
  bool near(const Rgb& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance;
  }
  // This is the integer mean of the channels, so kButtonFace gives 240 and the label checks below
  // ask for less than 220 or 230.
  int brightness() const { return (r + g + b) / 3; }
};

// Lets gtest print an Rgb in the failure messages streamed after EXPECT_ checks.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// These are the colours the checks below expect from the bottom strip, the ship and aim line, a
// shot's fill and outline, and a label's face.
constexpr Rgb kStrip{1, 0, 66};
constexpr Rgb kShipColour{128, 128, 255};
constexpr Rgb kShotRed{255, 0, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kButtonFace{240, 240, 240};
// Per-channel slack for the plain colour checks. Looser checks pass their own slack, such as 12
// for stretched rock pictures.
constexpr int kTolerance = 2;

// A picture as plain RGB pixels.
class Image {
 public:
  // Converts to ARGB8888, so at() can read each pixel as one 32-bit word: red in bits 16 to 23,
  // green in 8 to 15, blue in 0 to 7. The copy belongs to surface_, not the caller's surface.
  explicit Image(SDL_Surface* s)
      : surface_(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {}
  // The 1 given to IMG_Load_RW makes SDL_image close the RWops itself. The loaded surface is freed
  // when s leaves scope, after Image has made its converted copy.
  static Image decode(std::span<const unsigned char> jpeg) {
    const SurfacePtr s(
        IMG_Load_RW(SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size())), 1));
    return Image(s.get());
  }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // pitch is a row's length in bytes and may exceed width * 4, so the row start is found in bytes
  // before indexing 32-bit pixels. There is no bounds check, so callers must stay inside the
  // image.
  Rgb at(int x, int y) const {
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    const Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
  }
  // The mean colour of a w x h patch.
  Rgb mean(int x, int y, int w, int h) const {
    // The sums start at zero from Rgb's defaults. A 20 x 20 patch of 255s sums to 102000 per
    // channel, far below the int limit.
    Rgb sum;
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) {
        const Rgb c = at(i, j);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
      }
    }
    // w * h must be positive. The division truncates: a red sum of 1000 over 400 pixels gives 2.
    const int n = w * h;
    return {sum.r / n, sum.g / n, sum.b / n};
  }

 private:
  SurfacePtr surface_;
};

// Each test gets a fresh surface the size of the client area, a software renderer drawing into it
// and a sound-edition game. Declaration order sets construction order, so surface_ exists before
// renderer_ and host_ before game_, which takes it.
class Render : public ::testing::Test {
 protected:
  Render()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, kClientPixelsWide, kClientPixelsHigh, 32,
                                                SDL_PIXELFORMAT_ARGB8888)),
        renderer_(SDL_CreateSoftwareRenderer(surface_.get())),
        game_(kSoundEdition, host_) {
    // Puts the form in its start-up state, the state StartUpFrame checks.
    Form_Load(game_);
  }

  // Replaces any earlier painter. A test that wants its own font calls this before its first
  // shot().
  void usePainter(const std::optional<FontFile>& font) {
    painter_ = std::make_unique<Painter>(renderer_.get(), font);
  }

  // Draws the game as it stands and returns what the window shows.
  Image shot() {
    // The default painter is made only on the first shot, so a test's own usePainter call wins.
    if (!painter_) usePainter(findFont(kLabelFontFamily, kLabelFontPixels));
    // frameOf turns the form into a frame, and draw paints that frame on the renderer.
    // SDL_RenderPresent then completes the drawing before the surface is read.
    painter_->draw(painter_->frameOf(game_.form));
    SDL_RenderPresent(renderer_.get());
    // Takes a converted copy, so later shots leave images already taken unchanged.
    return Image(surface_.get());
  }

  Form1& form() { return game_.form; }

  // The reference pictures, decoded here apart from the painter, are compared with the frame where
  // the background or a rock should show.
  const Image background_ = Image::decode(assets::backgroundJpeg());
  const Image rock_ = Image::decode(assets::rockJpeg());

 private:
  SurfacePtr surface_;
  RendererPtr renderer_;
  test::QuietHost host_;
  Game game_;
  std::unique_ptr<Painter> painter_;
};

// The rock picture's middle, as a mean colour: it survives stretching, whatever the sampling.
Rgb rockMiddle(const Image& rock) {
  // The corner is set 10 back from the centre, so the 20 x 20 patch sits centred on the picture.
  return rock.mean(rock.width() / 2 - 10, rock.height() / 2 - 10, 20, 20);
}

TEST_F(Render, StartUpFrame) {
  const Image frame = shot();
  struct Expect {
    const char* what;
    int x, y;
    Rgb colour;
  };
  // Each probe gives a client-area pixel, its expected colour and the words printed if it fails.
  const std::vector<Expect> pixels = {
      {"strip left of the labels", 50, 600, kStrip},
      {"strip between two labels", 160, 600, kStrip},
      {"strip between the shots and Score:", 350, 600, kStrip},
      {"strip right of the last label", 910, 600, kStrip},
      {"strip above the labels", 500, 578, kStrip},
      {"strip below the labels", 500, 614, kStrip},
      {"ship outline, top", 472, 272, kShipColour},
      {"ship outline, bottom", 472, 304, kShipColour},
      {"ship outline, right", 488, 288, kShipColour},
      {"first shot, middle", 260, 596, kShotRed},
      {"first shot, outline", 256, 596, kBlack},
      {"last shot, middle", 316, 596, kShotRed},
      {"rocks label, right of its text", 140, 600, kButtonFace},
      {"Label2, bottom row", 600, 608, kButtonFace},
      {"Level label, right of its text", 900, 590, kButtonFace},
  };
  // at() is called again in the message only to print the colour actually found.
  for (const Expect& p : pixels) {
    EXPECT_TRUE(frame.at(p.x, p.y).near(p.colour, kTolerance))
        << p.what << " at (" << p.x << ", " << p.y << "): " << frame.at(p.x, p.y);
  }
  // The aim line runs from x 472 to 432 on row 288 and no further; the ship is a transparent ring.
  for (int x = 432; x <= 472; ++x) {
    // All 41 pixels from 432 to 472 on row 288 must have the ship colour.
    EXPECT_TRUE(frame.at(x, 288).near(kShipColour, kTolerance)) << "aim line at x " << x;
  }
  // Just past the line's end, one row above the line, inside the ring, and out in the field, the
  // background picture must show unchanged.
  EXPECT_TRUE(frame.at(431, 288).near(background_.at(431, 288), kTolerance));
  EXPECT_TRUE(frame.at(450, 287).near(background_.at(450, 287), kTolerance));
  EXPECT_TRUE(frame.at(472, 280).near(background_.at(472, 280), kTolerance));
  EXPECT_TRUE(frame.at(200, 300).near(background_.at(200, 300), kTolerance));
  // Each rock shows the rock picture stretched to its 151 x 157 pixels.
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{0, 0}, {8, 416}, {760, 0}, {768, 416}}) {
    // The rock corners are at (0, 0), (8, 416), (760, 0) and (768, 416). The offsets 65 and 68 are
    // 75 - 10 and 78 - 10, which centre a 20 x 20 patch on a 151 x 157 rock.
    EXPECT_TRUE(frame.mean(x + 65, y + 68, 20, 20).near(rockMiddle(rock_), 12)) << x << ", " << y;
  }
  // Each label's caption shows as dark text at its left end.
  for (const Label* label : form().labels()) {
    // Label positions are in twips, 15 to a pixel, so a left of 1500 twips is pixel 100.
    const int x = static_cast<int>(label->left / 15), y = static_cast<int>(label->top / 15);
    // The 10 x 25 patch at the label's left end must be at least 20 darker than the face, below
    // 220.
    EXPECT_LT(frame.mean(x, y, 10, 25).brightness(), kButtonFace.brightness() - 20)
        << label->caption;
  }
}

TEST_F(Render, CaptionsChangeAndStayInsideTheirLabels) {
  // Score spans x 464 to 576; Label2 starts at 592.
  const Rgb emptyPart = shot().mean(540, 584, 36, 25);
  // Before the caption changes, x 540 to 575 of Score is plain face.
  EXPECT_TRUE(emptyPart.near(kButtonFace, kTolerance)) << emptyPart;

  form().Score.caption = "123456789";
  Image frame = shot();
  // Nine digits reach into that patch and darken it by more than 10.
  EXPECT_LT(frame.mean(540, 584, 36, 25).brightness(), kButtonFace.brightness() - 10);

  form().Score.caption = std::string(40, 'W');
  frame = shot();
  // x 577 to 591 lies between Score's end and Label2's start. Under a 40-character caption it must
  // still show the strip, so the text is cut off at the label's edge.
  for (int x = 577; x < 592; ++x) {
    EXPECT_TRUE(frame.at(x, 596).near(kStrip, kTolerance)) << "text spills out at x " << x;
  }
  form().Score.caption = "";
  // With an empty caption, all 113 pixels of Score's width, from 464 through 576, must be plain
  // face.
  EXPECT_TRUE(shot().mean(464, 584, 113, 25).near(kButtonFace, kTolerance));
}

TEST_F(Render, HiddenRockShowsTheBackgroundPicture) {
  // The probes at (0, 0), (75, 78) and (150, 156) are the corner, middle and far corner of the
  // rock drawn at (0, 0) at start-up.
  form().rock[0].visible = false;
  const Image frame = shot();
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {75, 78}, {150, 156}}) {
    EXPECT_TRUE(frame.at(x, y).near(background_.at(x, y), kTolerance)) << x << ", " << y;
  }
}

TEST_F(Render, WithoutAFontLabelsStillShowTheirBackground) {
  // No font can be loaded from this path, yet the painter must still draw each label's face.
  usePainter(FontFile{"/nonexistent/font.ttf", 0});
  const Image frame = shot();
  for (const Label* label : form().labels()) {
    const int x = static_cast<int>(label->left / 15), y = static_cast<int>(label->top / 15);
    const int w = static_cast<int>(label->width / 15);
    // Tolerance 0: across the label's whole width the face is exact, with no text drawn.
    EXPECT_TRUE(frame.mean(x, y, w, 25).near(kButtonFace, 0)) << label->caption;
  }
}

// A rock placed in the bottom strip, fractional twips and all: its picture fills exactly the
// pixels its rectangle rounds to.
TEST_F(Render, RockFillsItsRoundedRectangle) {
  // All values are in twips. Each pixel figure is twips / 15, rounded as the comments show.
  Picture& rock = form().rock[0];
  rock.left = 142.5f;    // 9.5 pixels: 10
  rock.top = 8692.4f;    // 579.49 pixels: 579
  rock.width = 1500;     // 100 pixels
  rock.height = 442.5f;  // 29.5 pixels: 30
  const Image frame = shot();
  struct Expect {
    int x, y;
    bool inside;
  };
  // Inside are the corners of x 10 to 109 and y 579 to 608, that is, 100 x 30 pixels. Outside is
  // one pixel past each edge.
  const std::vector<Expect> pixels = {
      {10, 579, true}, {109, 579, true},  {10, 608, true},  {109, 608, true},
      {9, 579, false}, {110, 579, false}, {10, 578, false}, {10, 609, false},
  };
  for (const Expect& p : pixels) {
    // A pixel counts as covered by the rock when some channel differs from the strip by more than
    // 12.
    EXPECT_EQ(!frame.at(p.x, p.y).near(kStrip, 12), p.inside) << p.x << ", " << p.y;
  }
}

// Each case moves controls with arrange and judges the frame with shows. The loop reads only what,
// arrange and shows; x and y just repeat the probe point.
struct Stacking {
  const char* what;
  std::function<void(Form1&)> arrange;
  int x, y;
  std::function<bool(const Image& frame, const Image& rock)> shows;
};

// Checks that a 20 x 20 patch centred on (x, y) matches the rock picture's middle within 12.
bool showsRock(const Image& frame, int x, int y, const Image& rock) {
  return frame.mean(x - 10, y - 10, 20, 20).near(rockMiddle(rock), 12);
}

TEST_F(Render, ControlsStackFromShipToLabels) {
  // Builds an arrange step that moves rock i. It captures by value, so it outlives this call.
  const auto rockAt = [](std::size_t i, float left, float top) {
    return [=](Form1& f) {
      f.rock[i].left = left;
      f.rock[i].top = top;
    };
  };
  // Rocks are put with their middle on (x, y); the rock picture is 2265 x 2355 twips.
  const auto middleOn = [](int x, int y) {
    // Subtracts half the picture in twips, with integer halves 1132 and 1177. For the ship at
    // (472, 288) this gives left 7080 - 1132 = 5948 and top 4320 - 1177 = 3143.
    return std::pair<float, float>{static_cast<float>(x * 15 - 1132),
                                   static_cast<float>(y * 15 - 1177)};
  };
  const auto [shipX, shipY] = middleOn(472, 288);
  const auto [shotX, shotY] = middleOn(260, 596);
  const auto [labelX, labelY] = middleOn(660, 596);
  // Each case puts one rock, by index, over a ship, shot or label. Whether that rock shows tells
  // where the index sits in the stacking.
  const std::vector<Stacking> cases = {
      {"a rock covers the ship and the aim line", rockAt(2, shipX, shipY), 472, 288,
       [](const Image& f, const Image& r) { return showsRock(f, 472, 288, r); }},
      {"a shot lies over the first rock", rockAt(0, shotX, shotY), 260, 596,
       [](const Image& f, const Image&) { return f.at(260, 596).near(kShotRed, kTolerance); }},
      {"a shot lies under the second rock", rockAt(1, shotX, shotY), 260, 596,
       [](const Image& f, const Image& r) { return showsRock(f, 260, 596, r); }},
      {"a shot lies under a rock created in play",
       [place = rockAt(4, shotX, shotY)](Form1& f) {
         // Appends a fifth element, index 4, and makes it visible. The push_back must come first,
         // because place indexes rock[4].
         f.rock.push_back(newRockElement());
         f.rock.back().visible = true;
         place(f);
       },
       260, 596, [](const Image& f, const Image& r) { return showsRock(f, 260, 596, r); }},
      {"a label covers a rock", rockAt(3, labelX, labelY), 660, 596,
       [](const Image& f, const Image&) { return f.at(700, 606).near(kButtonFace, kTolerance); }},
  };
  for (const Stacking& c : cases) {
    // The whole form is copied and restored after each case, so no case sees another's rocks.
    Form1 saved = form();
    c.arrange(form());
    EXPECT_TRUE(c.shows(shot(), rock_)) << c.what;
    form() = saved;
  }
}

// Rock elements created in play lie above those before them.
TEST_F(Render, CreatedRockLiesAboveRockThree) {
  // A copy of rock[3], appended below as rock[4].
  Picture created = form().rock[3];
  // 900 twips is 60 pixels.
  created.left -= 900;  // 60 pixels to the left: half over rock(3)
  form().rock.push_back(created);
  const Image both = shot();
  form().rock[3].visible = false;
  const Image createdOnly = shot();
  form().rock[3].visible = true;
  form().rock[4].visible = false;
  // Three frames are taken: both rocks, only the appended one, and only rock 3.
  const Image rockThreeOnly = shot();
  // Where the two overlap: x 768 to 858, y 416 to 572.
  bool differs = false;
  // Samples every third pixel, kept a little inside the overlap's edges.
  for (int y = 420; y < 570; y += 3) {
    for (int x = 770; x < 856; x += 3) {
      // Where the rocks overlap, the frame must equal the one with only the appended rock showing.
      ASSERT_TRUE(both.at(x, y).near(createdOnly.at(x, y), 0)) << x << ", " << y;
      differs = differs || !both.at(x, y).near(rockThreeOnly.at(x, y), 0);
    }
  }
  // It must also differ somewhere from rock 3 alone. Otherwise the first check would pass even
  // with rock 3 on top.
  EXPECT_TRUE(differs);
}

// Positions no window can show draw nothing and break nothing.
TEST_F(Render, FarAwayAndNonFiniteControlsAreSkipped) {
  // Taken before any control is moved away.
  const Image before = shot();
  // Infinity, NaN, a huge negative value and 1e30: each control must simply be left out of the
  // frame.
  form().bullet[0].left = std::numeric_limits<float>::infinity();
  form().bullet[1].top = std::numeric_limits<float>::quiet_NaN();
  form().bullet[2].left = -3e38f;
  form().rock[1].left = 1e30f;
  form().Line1 = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
  const Image after = shot();
  // The first shot's place now shows the strip.
  EXPECT_TRUE(after.at(260, 596).near(kStrip, kTolerance));
  // A point on the start-up aim line shows the background once Line1 holds NaN.
  EXPECT_TRUE(after.at(440, 288).near(background_.at(440, 288), kTolerance));
  // This point lies inside the rock drawn at (8, 416) at start-up, and now shows the background.
  EXPECT_TRUE(after.at(80, 500).near(background_.at(80, 500), kTolerance));
  // A strip pixel away from the moved controls must be exactly as before.
  EXPECT_TRUE(after.at(50, 600).near(before.at(50, 600), 0));
}

// The game decodes its pictures with libjpeg and libpng alone: the pixels are those SDL2_image
// gives, converted to the same format.
TEST(Pictures, DecodeAsSdlImageDoes) {
  // The braced list deduces a std::initializer_list of pairs, so every pair, and so both decoders,
  // must have the same type.
  for (const auto& [picture, decode] :
       {std::pair{assets::backgroundJpeg(), &decodeJpeg},
        std::pair{assets::rockJpeg(), &decodeJpeg}, std::pair{assets::iconPng(), &decodePng}}) {
    const SurfacePtr ours = decode(picture);
    ASSERT_TRUE(ours);
    const SurfacePtr loaded(
        IMG_Load_RW(SDL_RWFromConstMem(picture.data(), static_cast<int>(picture.size())), 1));
    ASSERT_TRUE(loaded);
    // SDL_image's result is converted to our surface's pixel format, so the bytes can be compared
    // directly.
    const SurfacePtr theirs(SDL_ConvertSurfaceFormat(loaded.get(), ours->format->format, 0));
    ASSERT_TRUE(theirs);
    ASSERT_EQ(ours->w, theirs->w);
    ASSERT_EQ(ours->h, theirs->h);
    // Only w * bytes-per-pixel bytes are compared per row; padding up to pitch may differ.
    const auto rowBytes = static_cast<std::size_t>(ours->w) * ours->format->BytesPerPixel;
    for (int y = 0; y < ours->h; ++y) {
      const auto* a = static_cast<const Uint8*>(ours->pixels) + y * ours->pitch;
      const auto* b = static_cast<const Uint8*>(theirs->pixels) + y * theirs->pitch;
      ASSERT_EQ(std::memcmp(a, b, rowBytes), 0) << "row " << y;
    }
  }
}

TEST(Pictures, ABrokenPictureIsAnErrorNotAnExit) {
  // 100 bytes of 0x42 are neither JPEG nor PNG, and each decoder must throw rather than end the
  // program.
  const std::vector<unsigned char> garbage(100, 0x42);
  EXPECT_THROW(decodeJpeg(garbage), std::runtime_error);
  EXPECT_THROW(decodePng(garbage), std::runtime_error);
  // A picture cut short still decodes (libjpeg fills in the rest) or fails cleanly.
  const auto rock = assets::rockJpeg();
  // This keeps only the first 600 bytes. A throw is caught and passes, as does a decode; only a
  // crash or an exit fails.
  const std::vector<unsigned char> cut(rock.begin(), rock.begin() + 600);
  try {
    EXPECT_TRUE(decodeJpeg(cut));
  } catch (const std::runtime_error&) {
  }
}

}  // namespace
}  // namespace graviks::platform
