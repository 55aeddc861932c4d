// SPDX-License-Identifier: MIT
#include "platform/web/i_sound.h"

#include <emscripten.h>

#include <string>

namespace graviks::platform {
namespace {

// clang-format off
EM_JS(void, gk_sound_setup, (), {
  const sound = Module.graviksSound = {buffers: new Map(), output: null, input: null, level: 1};
  const begin = () => {
    if (sound.output) {
      // A finger's press does not count as a gesture for sound; its lifting does.
      if (sound.output.context.state === 'suspended') sound.output.context.resume();
      return;
    }
    const context = new AudioContext();
    // A limiter: many shots and hits at once must not clip.
    const limiter = new DynamicsCompressorNode(context, {
      threshold: -3, knee: 0, ratio: 20, attack: 0.001, release: 0.1});
    limiter.connect(context.destination);
    sound.output = limiter;
    // The player's level, before the limiter.
    sound.input = new GainNode(context, {gain: sound.level});
    sound.input.connect(limiter);
  };
  window.addEventListener('pointerdown', begin, {capture: true});
  window.addEventListener('touchend', begin, {capture: true});
});

EM_JS(void, gk_sound_play, (const char* name), {
  const sound = Module.graviksSound;
  const file = UTF8ToString(name);
  let decoded = sound.buffers.get(file);
  if (decoded === undefined) {
    // Decoded once, without waiting for the gesture: an offline context needs none.
    decoded = fetch(file)
        .then(response => response.ok ? response.arrayBuffer() : Promise.reject())
        .then(bytes => new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes))
        .catch(() => null);
    sound.buffers.set(file, decoded);
  }
  decoded.then(buffer => {
    if (!buffer || !sound.output) return;
    const voice = new AudioBufferSourceNode(sound.output.context, {buffer});
    voice.connect(sound.input);
    voice.start();
  });
});
EM_JS(void, gk_sound_level, (double level), {
  const sound = Module.graviksSound;
  sound.level = level;
  if (sound.input) sound.input.gain.value = level;
});
// clang-format on

}  // namespace

WebAudioPlayer::WebAudioPlayer() {
  gk_sound_setup();
}

void WebAudioPlayer::setLevel(double level) {
  gk_sound_level(level);
}

void WebAudioPlayer::play(std::string_view file) {
  gk_sound_play(std::string(file).c_str());
}

}  // namespace graviks::platform
