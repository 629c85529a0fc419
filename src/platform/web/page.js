// The browser's side of the web platform layer: the canvas, the setup form, the message
// overlay and the report; keys; the screen wake lock; the sound kit on Web Audio; the
// browser's decoders. The show (virrastel.js, or virrastel-threads.js where the page may use
// threads; this file loads it once Module is ready) calls virrPage from its web layer.
'use strict';

// Threads: one per core, at most 16 as natively, where the browser gives the page shared
// memory, which it does only when the server isolates it (README, "In a browser");
// ?threads=N asks for N, 1 for one.
const virrThreads = (() => {
  const asked = Math.floor(Number(new URLSearchParams(location.search).get('threads')));
  if (!self.crossOriginIsolated) return 1;
  return Math.min(asked >= 1 ? asked : navigator.hardwareConcurrency || 1, 16);
})();

const virrPage = (() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('virr-stage');
  const canvas = $('virr-canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const log = [];  // the program's last lines, shown when it ends with an error
  let showing = false;  // keys go to the show while its canvas is up
  let picture = null;  // the threaded build's frame, copied out of shared memory
  // Without isolation, one quiet line says why the page draws on one thread.
  const note = document.createElement('p');
  note.id = 'virr-note';
  note.textContent = 'One thread: the server does not isolate this page (cross-origin isolation).';
  note.style.cssText = 'position:fixed;bottom:0.5em;width:100%;margin:0;text-align:center;color:#777;font-size:12px';
  note.hidden = self.crossOriginIsolated;
  document.body.append(note);
  let fullscreenWanted = false;

  // ---- the data: virr.dat beside the page, fetched while the program compiles ----

  const status = (text) => { $('virr-status').textContent = text; };
  const dataPromise = (async () => {
    const response = await fetch('virr.dat');
    if (!response.ok) throw new Error(`virr.dat: ${response.status} ${response.statusText}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      if (total) status(`Loading the show's data: ${Math.floor((100 * length) / total)}%`);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  })();

  // ---- the canvas: the frame scaled by the largest whole multiple that fits (crisp
  // pixels), or shrunk to fit when it is larger than the page ----

  function fit() {
    if (!canvas.width) return;
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.min((innerWidth * ratio) / canvas.width, (innerHeight * ratio) / canvas.height);
    const whole = scale >= 1 ? Math.floor(scale) : scale;
    canvas.style.width = `${(canvas.width * whole) / ratio}px`;
    canvas.style.height = `${(canvas.height * whole) / ratio}px`;
    canvas.style.imageRendering = scale >= 1 ? 'pixelated' : 'auto';
  }
  addEventListener('resize', fit);
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  function requestFullscreen() {
    const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
    if (request && !fullscreenElement()) Promise.resolve(request.call(stage)).catch(() => {});
  }
  document.addEventListener('fullscreenchange', fit);

  // ---- keys: typed characters, Escape, Enter, Backspace and Tab, as a window gets them ----

  const keys = [];
  const CONTROL_KEYS = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
  addEventListener('keydown', (event) => {
    if (!showing || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === 'f' || event.key === 'F') {
      // The page's own key, kept from the show (which has no use for it).
      if (fullscreenElement()) (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      else requestFullscreen();
      event.preventDefault();
      return;
    }
    let ch = CONTROL_KEYS[event.key];
    if (ch === undefined && [...event.key].length === 1) ch = event.key.codePointAt(0);
    if (ch === undefined) return;
    keys.push(ch > 0xffff ? 0x3f : ch);
    event.preventDefault();
  });

  // ---- touch: a tap on the show asks before it does what Escape does, so a stray touch
  // does not end it ----

  const endBox = $('virr-end');
  let pointer = 'mouse';
  stage.addEventListener('pointerdown', (event) => { pointer = event.pointerType; });
  // At the click, once the tap is over, so the same tap cannot press a button of the box
  // (which sits in the stage to be seen in full screen).
  stage.addEventListener('click', (event) => {
    if (showing && pointer !== 'mouse' && !endBox.contains(event.target)) endBox.hidden = false;
  });
  const [endYes, endNo] = endBox.querySelectorAll('button');
  endYes.onclick = () => {
    endBox.hidden = true;
    if (showing) keys.push(CONTROL_KEYS.Escape);
  };
  endNo.onclick = () => { endBox.hidden = true; };

  // ---- the screen wake lock, in place of switching the screen saver off ----

  let wakeLock = null;
  async function wakeLockSet(on) {
    try {
      if (on && !wakeLock && navigator.wakeLock) wakeLock = await navigator.wakeLock.request('screen');
      if (!on && wakeLock) {
        await wakeLock.release();
        wakeLock = null;
      }
    } catch (error) {
      wakeLock = null;  // refused (a hidden tab, a policy): the screen may sleep
    }
  }

  // ---- the sound kit on Web Audio ----

  let audio = null;  // the AudioContext, made at Start! (the click browsers want)
  const samples = [];
  const voices = new Map();
  function audioMake(rate) {
    if (audio) return audio;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return null;
    try {
      audio = new AudioContextClass({ sampleRate: rate });
    } catch (error) {
      return null;
    }
    // Without a click or a key first (autostart), the browser holds the sound back.
    const wake = () => {
      if (audio && audio.state === 'suspended' && audioWanted) audio.resume();
    };
    addEventListener('pointerdown', wake);
    addEventListener('keydown', wake);
    return audio;
  }
  let audioWanted = false;

  // ---- the report ----

  const report = $('virr-report');
  const reportLines = [''];
  const reportShow = () => { report.textContent = reportLines.join('\n'); };

  // ---- the end: after Escape (status 0), or an error the program reported ----

  function ended(status) {
    showing = false;
    stage.hidden = true;
    endBox.hidden = true;
    const again = document.createElement('a');
    again.href = location.href;
    again.textContent = 'Start again';
    let text = 'The show has ended. ';
    if (typeof status === 'string') text = `The show could not run: ${status} `;
    else if (status !== 0) text = `The show stopped (status ${status}). ${log.slice(-3).join(' ')} `;
    const element = $('virr-status');
    element.textContent = text;
    element.append(again);
    element.hidden = false;
  }

  // ---- the form's first choice ----

  // The most pixels the page draws at 60 frames a second on one thread, by its own figures
  // (bench/web/page_cpu.mjs; README, "In a browser"): 1280 x 960, whose slowest segment
  // takes 12.2 ms of processor time a frame; 1440 x 1080 takes 17.5, over the 16.7 ms.
  const SIXTY_FPS_PIXELS = 1280 * 960;
  // The list position of the mode a visitor wants: the largest 4:3 mode that fits width x
  // height (device pixels) within that; -1 when none does.
  function preferredMode(labels, width, height) {
    let best = -1;
    let bestArea = 0;
    labels.forEach((label, index) => {
      const [w, h] = (label.match(/^(\d+)x(\d+)x/) || []).slice(1).map(Number);
      const area = w * h;
      if (w * 3 !== h * 4 || w > width || h > height || area > SIXTY_FPS_PIXELS || area <= bestArea) return;
      best = index;
      bestArea = area;
    });
    return best;
  }

  let song = null;  // the decoded MP3 until the program takes it

  return {
    dataPromise,
    threads: virrThreads,
    log: (text) => {
      log.push(text);
      if (log.length > 50) log.shift();
      console.log(text);
    },
    ended,
    preferredMode,

    // ---- display ----
    screenSize: () => {
      const ratio = window.devicePixelRatio || 1;
      return [Math.round(screen.width * ratio), Math.round(screen.height * ratio)];
    },
    windowOpen(title, fullscreen) {
      document.title = title;
      $('virr-setup').hidden = true;
      $('virr-status').hidden = true;
      stage.hidden = false;
      note.hidden = true;
      showing = true;
      if (fullscreen || fullscreenWanted) requestFullscreen();
      stage.classList.toggle('virr-no-cursor', fullscreen);
    },
    canvasSize(width, height) {
      canvas.width = width;
      canvas.height = height;
      fit();
    },
    canvasPut(rgba, width, height) {
      if (rgba.buffer instanceof ArrayBuffer) return context.putImageData(new ImageData(rgba, width, height), 0, 0);
      // ImageData refuses shared memory.
      if (!picture || picture.width !== width || picture.height !== height) picture = new ImageData(width, height);
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
    },
    nextFrame: () => new Promise((resolve) => requestAnimationFrame(resolve)),
    windowRelease() {
      showing = false;
      stage.classList.remove('virr-no-cursor');
      if (fullscreenElement()) (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    },
    wakeLock: (on) => { wakeLockSet(on); },

    // ---- keys ----
    takeKey: () => (keys.length ? keys.shift() : -1),
    pushKey: (ch) => { keys.push(ch); },

    // ---- the setup form: resolves at Start! with the list position in bits 0-15 (0xFFFF:
    // none), Fullscreen in bit 16 and sound in bit 17 ----
    setupForm(caption, labels, defaultIndex) {
      const form = $('virr-setup');
      const select = $('virr-mode');
      $('virr-caption').textContent = caption;
      select.textContent = '';
      labels.forEach((label, index) => select.add(new Option(label, String(index))));
      const ratio = window.devicePixelRatio || 1;
      const preferred = preferredMode(labels, Math.round(innerWidth * ratio), Math.round(innerHeight * ratio));
      select.selectedIndex = preferred >= 0 ? preferred : defaultIndex;
      const size = new URLSearchParams(location.search).get('size');
      const wanted = size ? labels.indexOf(`${size}x32bpp`) : -1;
      if (wanted >= 0) select.selectedIndex = wanted;
      $('virr-status').hidden = true;
      form.hidden = false;
      form.querySelector('button').focus();  // Enter is Start!, as in the dialog
      return new Promise((resolve) => {
        form.onsubmit = (event) => {
          event.preventDefault();
          form.onsubmit = null;
          form.hidden = true;
          const fullscreen = $('virr-fullscreen').checked;
          const sound = $('virr-sound').checked;
          // Inside the click: what browsers allow only after a gesture.
          fullscreenWanted = fullscreen;
          if (fullscreen) requestFullscreen();
          if (sound) {
            audioWanted = true;
            const made = audioMake(44100);
            if (made) made.resume();
          }
          const index = select.selectedIndex < 0 ? 0xffff : select.selectedIndex;
          resolve(index | (fullscreen ? 1 << 16 : 0) | (sound ? 1 << 17 : 0));
        };
      });
    },

    // ---- message boxes: an overlay with OK, or Yes and No ----
    messageBox(caption, text, yesNo) {
      const box = $('virr-box');
      box.querySelector('h2').textContent = caption;
      box.querySelector('p').textContent = text;
      const [yes, no] = box.querySelectorAll('button');
      yes.textContent = yesNo ? 'Yes' : 'OK';
      no.hidden = !yesNo;
      box.hidden = false;
      yes.focus();
      return new Promise((resolve) => {
        const answer = (value) => () => {
          box.hidden = true;
          resolve(value);
        };
        yes.onclick = answer(true);
        no.onclick = answer(false);
      });
    },

    // ---- the report ----
    reportOpen() {
      report.hidden = false;
      reportShow();
    },
    reportLive(line) {
      reportLines[0] = line;
      reportShow();
    },
    reportAppend(line) {
      reportLines.push(line);
      reportShow();
    },
    reportDone() {
      report.dataset.done = '1';
      fetch('report', { method: 'POST', body: reportLines.join('\n') + '\n' }).catch(() => {});
    },

    // ---- the sound kit ----
    audioOpen(rate) {
      audioWanted = true;
      return audioMake(rate) !== null;
    },
    audioRunning(running) {
      audioWanted = running;
      if (!audio) return;
      if (running) audio.resume().catch(() => {});
      else audio.suspend().catch(() => {});
    },
    // Milliseconds from a start() to the speaker: the context's own processing and what the
    // system adds after it (browsers without these report 0).
    audioLatency() {
      return audio ? ((audio.baseLatency || 0) + (audio.outputLatency || 0)) * 1000 : 0;
    },
    audioClose() {
      for (const voice of voices.values()) voice.stop();
      voices.clear();
      samples.length = 0;
    },
    // pcm: 16-bit stereo frames, interleaved. Returns the sample's number from 1, 0 on failure.
    audioAddSample(pcm, loop, loopStart, loopEnd) {
      const frames = pcm.length / 2;
      let buffer = null;
      if (frames > 0) {
        try {
          buffer = audio.createBuffer(2, frames, audio.sampleRate);
        } catch (error) {
          return 0;
        }
        const left = buffer.getChannelData(0);
        const right = buffer.getChannelData(1);
        for (let i = 0; i < frames; i++) {
          left[i] = pcm[2 * i] / 32768;
          right[i] = pcm[2 * i + 1] / 32768;
        }
      }
      samples.push({ buffer, loop, loopStart, loopEnd });
      return samples.length;
    },
    audioPlay(voice, sampleNumber, rate, left, right) {
      const sample = samples[sampleNumber - 1];
      if (!audio || !sample || !sample.buffer) return;
      const source = audio.createBufferSource();
      source.buffer = sample.buffer;
      source.playbackRate.value = rate;
      if (sample.loop) {
        source.loop = true;
        source.loopStart = sample.loopStart / sample.buffer.sampleRate;
        source.loopEnd = sample.loopEnd / sample.buffer.sampleRate;
      }
      // The kit's panning law: a gain per side.
      const split = audio.createChannelSplitter(2);
      const merge = audio.createChannelMerger(2);
      const gains = [left, right].map((level, side) => {
        const gain = audio.createGain();
        gain.gain.value = level;
        split.connect(gain, side);
        gain.connect(merge, 0, side);
        return gain;
      });
      source.connect(split);
      merge.connect(audio.destination);
      source.onended = () => {
        voices.delete(voice);
        merge.disconnect();
        gains.forEach((gain) => gain.disconnect());
      };
      voices.set(voice, source);
      source.start();
    },
    // For the page's tests: the context's state and how many voices play.
    soundState: () => ({ context: audio ? audio.state : 'none', voices: voices.size }),
    audioStop(voice) {
      const source = voices.get(voice);
      if (source) source.stop();
      voices.delete(voice);
    },

    // ---- the browser's decoders ----
    // A whole gzip stream: its bytes (at most capacity), or null when damaged or cut short.
    async gunzip(bytes, capacity) {
      try {
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
        const output = new Uint8Array(capacity);
        let length = 0;
        const reader = stream.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          const room = Math.min(value.length, capacity - length);
          output.set(value.subarray(0, room), length);
          length += room;
          if (length === capacity) {
            reader.cancel().catch(() => {});
            break;
          }
        }
        return output.subarray(0, length);
      } catch (error) {
        return null;
      }
    },
    // A whole JPEG as { width, height, data: RGBA bytes }, the decoder's values unconverted;
    // null when it cannot be decoded.
    async decodeJpeg(bytes) {
      try {
        const picture = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }), {
          colorSpaceConversion: 'none',
          premultiplyAlpha: 'none',
        });
        const work = document.createElement('canvas');
        work.width = picture.width;
        work.height = picture.height;
        const drawing = work.getContext('2d', { willReadFrequently: true });
        drawing.drawImage(picture, 0, 0);
        picture.close();
        const pixels = drawing.getImageData(0, 0, work.width, work.height);
        return { width: work.width, height: work.height, data: pixels.data };
      } catch (error) {
        return null;
      }
    },
    // A whole MP3 decoded at 44.1 kHz and kept until takeMp3; its sample frames, or -1.
    async decodeMp3(bytes) {
      try {
        const decoder = new OfflineAudioContext(2, 1, 44100);
        song = await decoder.decodeAudioData(bytes.buffer);
        return song.length;
      } catch (error) {
        song = null;
        return -1;
      }
    },
    // The kept song into out, 16-bit stereo interleaved (a mono song on both sides).
    takeMp3(out) {
      if (!song) return;
      const left = song.getChannelData(0);
      const right = song.numberOfChannels > 1 ? song.getChannelData(1) : left;
      const frames = Math.min(song.length, out.length / 2);
      for (let i = 0; i < frames; i++) {
        out[2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32768)));
        out[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32768)));
      }
      song = null;
    },
    // RGBA bytes to a JPEG download.
    saveJpeg(name, rgba, width, height, quality) {
      const work = document.createElement('canvas');
      work.width = width;
      work.height = height;
      work.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      work.toBlob(
        (blob) => {
          if (!blob) return;
          const link = document.createElement('a');
          link.href = URL.createObjectURL(blob);
          link.download = name;
          link.click();
          setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        },
        'image/jpeg',
        quality / 100,
      );
    },
  };
})();

// The program's module: virr.dat written into its file system before main runs; the
// threaded build's workers, made before main runs too.
var Module = {
  virrWorkers: virrThreads - 1,
  preRun: [
    () => {
      Module.addRunDependency('virr.dat');
      virrPage.dataPromise.then(
        (bytes) => {
          Module.FS.writeFile('/virr.dat', bytes);
          Module.removeRunDependency('virr.dat');
        },
        (error) => virrPage.ended(error.message),
      );
    },
  ],
  print: (text) => virrPage.log(text),
  printErr: (text) => virrPage.log(text),
  onExit: (status) => virrPage.ended(status),
  onAbort: (what) => virrPage.ended(String(what)),
};

// The program itself, unless the browser lacks what the page cannot do without.
const virrMissing = ['WebAssembly', 'DecompressionStream', 'createImageBitmap', 'OfflineAudioContext']
  .filter((name) => !(name in window));
if (virrMissing.length) {
  virrPage.ended(`this browser lacks ${virrMissing.join(', ')}`);
} else {
  const program = document.createElement('script');
  const name = virrThreads > 1 ? 'virrastel-threads.js' : 'virrastel.js';
  program.src = name;
  program.onerror = () => virrPage.ended(`${name} could not be loaded`);
  document.body.append(program);
}
