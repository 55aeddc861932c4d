// SPDX-License-Identifier: MIT
#include "platform/web/i_video.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace graviks::platform {
namespace {

using namespace palette;

// clang-format off
// Sizes the backing store for the field's size on screen, which the page's layout chooses to fit
// the viewport, and for the screen's pixel ratio; returns 1 if it changed. The window's background
// colour and picture lie under the canvas, as the element's own background, scaled with it: the
// browser keeps them on screen, and a frame only clears the canvas and draws the controls.
EM_JS(int, gk_canvas_fit, (int width, int height, int background), {
  const canvas = document.getElementById('field');
  const shown = canvas.getBoundingClientRect();
  // Device pixels to a pixel of the game, the same across and down.
  const ratio = Math.max(shown.width, 1) / width * (window.devicePixelRatio || 1);
  const pixelsWide = Math.max(1, Math.round(width * ratio));
  const pixelsHigh = Math.max(1, Math.round(height * ratio));
  Module.graviksShown = {width: shown.width || width, height: shown.height || height};
  if (canvas.width === pixelsWide && canvas.height === pixelsHigh && Module.graviksCanvas) return 0;
  Module.graviksColour = c => 'rgb(' + (c >> 16 & 255) + ',' + (c >> 8 & 255) + ',' + (c & 255) + ')';
  Module.graviksShowBackground(Module.graviksPictures.background, width, height,
                               Module.graviksColour(background));
  canvas.width = pixelsWide;
  canvas.height = pixelsHigh;
  const context = canvas.getContext('2d');
  context.setTransform(pixelsWide / width, 0, 0, pixelsHigh / height, 0, 0);
  Module.graviksCanvas = context;
  // Pictures of rocks and labels drawn so far, at this ratio; each hit halves a piece and the
  // counters change, so a few hundred cover a long game before they are drawn afresh.
  Module.graviksDrawn = new Map();
  Module.graviksKeep = (key, picture) => {
    if (Module.graviksDrawn.size >= 256) Module.graviksDrawn.clear();
    Module.graviksDrawn.set(key, picture);
  };
  Module.graviksPicture = (w, h) => {
    const picture = document.createElement('canvas');
    picture.width = Math.max(1, Math.round(w * ratio));
    picture.height = Math.max(1, Math.round(h * ratio));
    picture.getContext('2d').scale(picture.width / Math.max(w, 1), picture.height / Math.max(h, 1));
    return picture;
  };
  return 1;
});

// The pixel of the game under a point of the field as laid out, in CSS pixels from its top-left
// corner: the pixel the point falls in, as on the desktop.
EM_JS(int, gk_field_pixel, (int cssPixels, int pixels, int across), {
  const shown = across ? Module.graviksShown.width : Module.graviksShown.height;
  return Math.floor(cssPixels * pixels / shown);
});

EM_JS(void, gk_canvas_clear, (int width, int height), {
  Module.graviksCanvas.clearRect(0, 0, width, height);
});

// Rocks and labels are drawn once per size and caption into pictures of their own, which a frame
// copies unscaled: stretching the rock picture and laying out text at every frame costs far more.
EM_JS(void, gk_canvas_rock, (int x, int y, int w, int h), {
  const key = 'rock ' + w + ' ' + h;
  let picture = Module.graviksDrawn.get(key);
  if (!picture) {
    picture = Module.graviksPicture(w, h);
    picture.getContext('2d').drawImage(Module.graviksPictures.rock, 0, 0, w, h);
    Module.graviksKeep(key, picture);
  }
  Module.graviksCanvas.drawImage(picture, x, y, w, h);
});

// A circle through pixel centres: filled and outlined in the colours given, -1 for none.
EM_JS(void, gk_canvas_circle, (int cx, int cy, int radius, int fill, int outline), {
  const context = Module.graviksCanvas;
  context.beginPath();
  context.arc(cx + 0.5, cy + 0.5, radius, 0, 2 * Math.PI);
  if (fill >= 0) {
    context.fillStyle = Module.graviksColour(fill);
    context.fill();
  }
  if (outline >= 0) {
    context.lineWidth = 1;
    context.strokeStyle = Module.graviksColour(outline);
    context.stroke();
  }
});

EM_JS(void, gk_canvas_line, (int x1, int y1, int x2, int y2, int colour), {
  const context = Module.graviksCanvas;
  context.beginPath();
  context.moveTo(x1 + 0.5, y1 + 0.5);
  context.lineTo(x2 + 0.5, y2 + 0.5);
  context.lineWidth = 1;
  context.strokeStyle = Module.graviksColour(colour);
  context.stroke();
});

EM_JS(void, gk_canvas_label, (int x, int y, int w, int h, const char* text, int face, int ink,
                              int pixels), {
  const caption = UTF8ToString(text);
  const key = 'label ' + w + ' ' + h + ' ' + caption;
  let picture = Module.graviksDrawn.get(key);
  if (!picture) {
    picture = Module.graviksPicture(w, h);
    const context = picture.getContext('2d');
    context.fillStyle = Module.graviksColour(face);
    context.fillRect(0, 0, w, h);
    // Labels keep their size: the text is cut off at their edges. Its baseline lies the font's
    // ascent, rounded up to a whole pixel, below the top, where the desktop's font library puts it.
    context.font = pixels + 'px "Graviks Labels"';
    context.textBaseline = 'alphabetic';
    context.fillStyle = Module.graviksColour(ink);
    context.fillText(caption, 0, Math.ceil(context.measureText(caption).fontBoundingBoxAscent));
    Module.graviksKeep(key, picture);
  }
  Module.graviksCanvas.drawImage(picture, x, y, w, h);
});

EM_JS(void, gk_canvas_notice, (int x, int y, int w, int h, const char* text, int face, int ink,
                               int pixels, int linePixels, int padding), {
  const context = Module.graviksCanvas;
  context.fillStyle = Module.graviksColour(face);
  context.fillRect(x, y, w, h);
  context.strokeStyle = Module.graviksColour(ink);
  context.lineWidth = 1;
  context.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
  context.font = pixels + 'px "Graviks Labels"';
  context.textBaseline = 'top';
  context.fillStyle = Module.graviksColour(ink);
  UTF8ToString(text).split('\n').forEach(
      (line, i) => context.fillText(line, x + padding, y + padding + i * linePixels));
});

// The status line holds `count` captions, empty until they are written.
EM_JS(void, gk_status_size, (int count), {
  document.getElementById('status').replaceChildren(
      ...Array.from({length: count}, () => document.createElement('span')));
});

EM_JS(void, gk_status_caption, (int index, const char* text), {
  document.getElementById('status').children[index].textContent = UTF8ToString(text);
});

EM_JS(void, gk_canvas_shown, (), {
  if (window.graviksFirstFrame === undefined) window.graviksFirstFrame = performance.now();
});
// clang-format on

int packed(Rgb c) {
  return c.r << 16 | c.g << 8 | c.b;
}

// A circle in its box as the desktop draws it: centred on the box's middle pixel, its radius
// half the smaller side less one pixel.
void drawCircle(const DrawItem& item, int fill, int outline) {
  const int radius = (std::min(item.w, item.h) - 1) / 2;
  gk_canvas_circle(item.x + item.w / 2, item.y + item.h / 2, radius, fill, outline);
}

}  // namespace

Canvas::Canvas() {
  gk_canvas_fit(kClientPixelsWide, kClientPixelsHigh, packed(kBackground));
}

int Canvas::pixelAcross(long cssX) {
  return gk_field_pixel(static_cast<int>(cssX), kClientPixelsWide, 1);
}

int Canvas::pixelDown(long cssY) {
  return gk_field_pixel(static_cast<int>(cssY), kClientPixelsHigh, 0);
}

bool Canvas::refitted() {
  return gk_canvas_fit(kClientPixelsWide, kClientPixelsHigh, packed(kBackground)) != 0;
}

void Canvas::draw(const Frame& frame) {
  gk_canvas_clear(frame.width, frame.height);
  for (const DrawItem& item : frame.items) {
    switch (item.kind) {
      case DrawItem::kShip:
        drawCircle(item, -1, packed(kShipColour));
        break;
      case DrawItem::kAimLine:
        gk_canvas_line(item.x, item.y, item.x + item.w, item.y + item.h, packed(kShipColour));
        break;
      case DrawItem::kRock:
        gk_canvas_rock(item.x, item.y, item.w, item.h);
        break;
      case DrawItem::kShot:
        drawCircle(item, packed(kShotColour), packed(kWindowText));
        break;
      case DrawItem::kLabel:
        gk_canvas_label(item.x, item.y, item.w, item.h, item.caption.c_str(), packed(kButtonFace),
                        packed(kButtonText), kLabelFontPixels);
        break;
      case DrawItem::kNotice:
        gk_canvas_notice(item.x, item.y, item.w, item.h, item.caption.c_str(), packed(kButtonFace),
                         packed(kButtonText), kLabelFontPixels, kNoticeLinePixels, kNoticePadding);
        break;
      case DrawItem::kPointer: {
        const int cx = item.x + item.w / 2, cy = item.y + item.h / 2;
        gk_canvas_line(item.x, cy, item.x + item.w - 1, cy, packed(kButtonFace));
        gk_canvas_line(cx, item.y, cx, item.y + item.h - 1, packed(kButtonFace));
        break;
      }
      // The page shows no scores' screen yet (Port::showsScoresScreen).
      case DrawItem::kScores:
        break;
    }
  }
  gk_canvas_shown();
  showStatus(frame);
}

void Canvas::showStatus(const Frame& frame) {
  std::vector<const DrawItem*> labels;
  for (const DrawItem& item : frame.items) {
    if (item.kind == DrawItem::kLabel) labels.push_back(&item);
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const DrawItem* a, const DrawItem* b) { return a->x < b->x; });
  if (labels.size() != status_.size()) {
    status_.assign(labels.size(), std::string());
    gk_status_size(static_cast<int>(labels.size()));
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (status_[i] == labels[i]->caption) continue;
    status_[i] = labels[i]->caption;
    gk_status_caption(static_cast<int>(i), status_[i].c_str());
  }
}

}  // namespace graviks::platform
