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

// The best scores' screen in the box x, y, w, h of the game's pixels, from `text`: the heading, the
// notice (empty when there is none), the number of the choices' lines and those lines, then a line
// a row: place, score, level, pieces vaporised, date, and 1 for this game's, split by tabs. Where
// the field is shown large enough to read the labels in, as on a desktop, it lies where the box
// says, its lines kNoticeLinePixels apart; on a field shown smaller (a phone) it takes the whole
// field, in letters 16 CSS pixels high where its lines fit (12 for a full table on a phone), the
// year left out of the dates and then the pieces vaporised where the columns do not fit across.
// The rows' boxes, in game pixels, go into Module.graviksScoreRows, for a press's row.
EM_JS(void, gk_canvas_scores, (int x, int y, int w, int h, const char* text, int selected,
                               int face, int ink, int pixels, int linePixels, int padding,
                               int width, int height), {
  const lines = UTF8ToString(text).split('\n');
  const heading = lines[0], notice = lines[1];
  const choices = lines.slice(3, 3 + Number(lines[2]));
  const rows = lines.slice(3 + choices.length).filter(line => line).map(line => line.split('\t'));
  const context = Module.graviksCanvas;
  const scale = Module.graviksShown.width / width;  // CSS pixels to a pixel of the game
  const small = scale < 2 / 3;
  let font = pixels, line = linePixels;
  if (small) {
    x = 0;
    y = 0;
    w = width;
    h = height;
    const count = 3 + (notice ? 1 : 0) + Math.max(rows.length, 1) + choices.length;
    font = Math.min(Math.ceil(16 / scale), Math.floor((h - 2 * padding) / count / 1.25));
    line = Math.floor(font * 1.25);
  }
  context.fillStyle = Module.graviksColour(face);
  context.fillRect(x, y, w, h);
  context.strokeStyle = Module.graviksColour(ink);
  context.lineWidth = 1;
  context.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
  context.textBaseline = 'middle';
  const inner = w - 2 * padding;
  let top = y + padding;
  // A line of text, made smaller where it is wider than the box.
  const say = (words, weight, colour) => {
    context.font = weight + ' ' + font + 'px sans-serif';
    const wide = context.measureText(words).width;
    if (wide > inner) {
      context.font = weight + ' ' + Math.floor(font * inner / wide) + 'px sans-serif';
    }
    context.fillStyle = colour;
    context.fillText(words, x + padding, top + line / 2);
    top += line;
  };
  say(heading, 'bold', Module.graviksColour(ink));
  // On a desktop its line is kept when empty, where the runner's layout has it.
  if (notice || !small) say(notice, 'normal', 'rgb(160,0,0)');
  // The columns: each as wide as its widest cell, numbers to the right, the date to the left.
  const titles = ["", 'Score', 'Level', 'Vaporised', 'Date'];
  let cells = rows.map(r => [r[0] + '.', r[1], r[2], r[3], r[4]]);
  let shown = [0, 1, 2, 3, 4];
  context.font = font + 'px sans-serif';
  const gap = font;
  const widths = () => shown.map(
      c => Math.max(...[titles[c], ...cells.map(r => r[c])].map(
          t => context.measureText(t).width)));
  const across = () => widths().reduce((sum, width) => sum + width + gap, -gap);
  if (across() > inner) {
    cells = cells.map(r => [...r.slice(0, 4), r[4].slice(r[4].indexOf("-") + 1)]);
  }
  if (across() > inner) shown = [0, 1, 2, 4];
  const columns = widths();
  const lefts = [];
  columns.reduce((left, width) => (lefts.push(left), left + width + gap), x + padding);
  // This game's row says so at its end too, where there is room.
  const mark = "this game";
  const row = (words, bold, colour, marked) => {
    context.font = (bold ? 'bold ' : "") + font + 'px sans-serif';
    context.fillStyle = colour;
    shown.forEach((c, i) => {
      const numeric = c < 4;
      context.textAlign = numeric ? 'right' : 'left';
      context.fillText(words[c], numeric ? lefts[i] + columns[i] : lefts[i], top + line / 2);
    });
    context.textAlign = 'right';
    const end = lefts[lefts.length - 1] + columns[columns.length - 1] + gap;
    if (marked && end + context.measureText(mark).width <= x + w - padding) {
      context.fillText(mark, x + w - padding, top + line / 2);
    }
    context.textAlign = 'left';
    top += line;
  };
  row(titles, true, Module.graviksColour(ink), false);
  Module.graviksScoreRows = [];
  if (rows.length === 0) say('No scores yet', 'normal', Module.graviksColour(ink));
  rows.forEach((r, i) => {
    const box = [x + 1, top, w - 2, line];
    Module.graviksScoreRows.push(box);
    // The row selected in the colours of a selection; this game's on a light yellow, in bold.
    const chosen = i === selected;
    if (chosen || r[5] === '1') {
      context.fillStyle = chosen ? 'rgb(0,84,166)' : 'rgb(255,236,150)';
      context.fillRect(...box);
    }
    row(cells[i], r[5] === '1', chosen ? 'rgb(255,255,255)' : Module.graviksColour(ink),
        r[5] === '1');
  });
  if (!small) top += line;
  choices.forEach(words => say(words, 'normal', Module.graviksColour(ink)));
});

// The row of the best scores' screen last drawn at game pixel (x, y), or -1.
EM_JS(int, gk_canvas_score_row, (int x, int y), {
  return (Module.graviksScoreRows || []).findIndex(
      ([left, top, w, h]) => x >= left && x < left + w && y >= top && y < top + h);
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

void Canvas::drawScores(const DrawItem& item, int width, int height) const {
  // The caption holds the heading's line, then the notice's, if any.
  const std::size_t end = item.caption.find('\n');
  std::string text = item.caption.substr(0, end) + '\n';
  if (end + 1 < item.caption.size()) {
    text += item.caption.substr(end + 1, item.caption.find('\n', end + 1) - end - 1);
  }
  // A page has no quit: it is left as any page is.
  const std::vector<std::string> choices =
      touch_ ? scoresChoiceLines(true)
             : std::vector<std::string>{
                   "Enter, F2, a click or Play again: play again    W: watch this game",
                   "Up, Down and Enter, or a click on a row: watch that game"};
  text += '\n' + std::to_string(choices.size()) + '\n';
  for (const std::string& line : choices) text += line + '\n';
  for (const ScoreRow& row : item.rows) {
    text += std::to_string(row.place) + '\t' + std::to_string(row.score) + '\t' +
            std::to_string(row.level) + '\t' + std::to_string(row.vaporised) + '\t' + row.date +
            '\t' + (row.thisGame ? "1" : "0") + '\n';
  }
  gk_canvas_scores(item.x, item.y, item.w, item.h, text.c_str(),
                   item.index == kNoRow ? -1 : static_cast<int>(item.index), packed(kButtonFace),
                   packed(kButtonText), kLabelFontPixels, kNoticeLinePixels, kNoticePadding, width,
                   height);
}

std::optional<std::size_t> Canvas::scoreRowAt(int x, int y) {
  const int row = gk_canvas_score_row(x, y);
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

Canvas::Canvas(bool touch) : touch_(touch) {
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
  scores_.reset();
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
      case DrawItem::kScores:
        drawScores(item, frame.width, frame.height);
        scores_ = item;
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
