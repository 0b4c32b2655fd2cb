// Kestrova in the browser: boots DOSBox (the "emulators" package, run on
// this page's own thread so that its memory can be read) with kestrova.img
// as C:, draws its frames on the canvas and hands it the keys typed there.
"use strict";

const SAMPLE_IMAGE = "kestrova.img";
const USER_IMAGE = "user.img";
// Larger files are refused before they are read into memory.
const USER_IMAGE_LIMIT = 256 * 1024 * 1024;
// The largest floppy that DOSBox mounts without a partition table.
const FLOPPY_LIMIT = 2880 * 1024;

// DOSBox's key numbers, by KeyboardEvent.code.
const KEY_CODES = {
  Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260,
  Delete: 261, ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
  PageUp: 266, PageDown: 267, Home: 268, End: 269, CapsLock: 280,
  ScrollLock: 281, NumLock: 282, Pause: 284,
  ShiftLeft: 340, ControlLeft: 341, AltLeft: 342,
  ShiftRight: 344, ControlRight: 345, AltRight: 346,
  Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47,
  Semicolon: 59, Equal: 61, BracketLeft: 91, Backslash: 92,
  BracketRight: 93, Backquote: 96, IntlBackslash: 348,
  NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333,
  NumpadAdd: 334, NumpadEnter: 335, NumpadDecimal: 330,
};
for (let digit = 0; digit <= 9; digit++) {
  KEY_CODES["Digit" + digit] = 48 + digit;
  KEY_CODES["Numpad" + digit] = 320 + digit;
}
for (let letter = 65; letter <= 90; letter++) {
  KEY_CODES["Key" + String.fromCharCode(letter)] = letter;
}
for (let f = 1; f <= 12; f++) KEY_CODES["F" + f] = 289 + f;
const SHIFT = KEY_CODES.ShiftLeft;

// The keys that type a character on a US keyboard: [key, with Shift].
const CHARACTER_KEYS = new Map();
for (let letter = 65; letter <= 90; letter++) {
  CHARACTER_KEYS.set(String.fromCharCode(letter), [letter, true]);
  CHARACTER_KEYS.set(String.fromCharCode(letter + 32), [letter, false]);
}
const PLAIN_ROW = "`1234567890-=[]\\;',./ ";
const SHIFTED_ROW = "~!@#$%^&*()_+{}|:\"<>? ";
for (let i = 0; i < PLAIN_ROW.length; i++) {
  const key = PLAIN_ROW[i] === " " ? 32 : PLAIN_ROW.charCodeAt(i);
  CHARACTER_KEYS.set(PLAIN_ROW[i], [key, false]);
  if (SHIFTED_ROW[i] !== " ") CHARACTER_KEYS.set(SHIFTED_ROW[i], [key, true]);
}

// What each button runs after the disks are mounted, and the hint shown.
const RUNS = {
  title: {
    commands: ["KESTROVA"],
    hint: "The title screen. Click the screen and press any key to end it; " +
      "then type <kbd>KESTROVA /S</kbd> and <kbd>Enter</kbd> to search.",
  },
  search: {
    commands: ["KESTROVA /S"],
    hint: "Type a folder, e.g. <kbd>C:\\SAMPLE</kbd> (or paste one with " +
      "<kbd>Ctrl</kbd>+<kbd>V</kbd>), press <kbd>Enter</kbd>, then any key " +
      "at each <q>Press a key</q> line: hidden, system, read-only, all.",
  },
  prompt: {
    commands: [],
    hint: "The DOS prompt: type <kbd>KESTROVA /S</kbd> or " +
      "<kbd>KCOMMAND /C DIR /A:H C:\\SAMPLE</kbd> and <kbd>Enter</kbd>.",
  },
  disk: {
    commands: ["C:\\KCOMMAND.COM /C DIR /A:H /P D:\\"],
    hint: "Your disk is drive <kbd>D:</kbd>; its hidden entries are listed " +
      "(any key for the next page). Type <kbd>KESTROVA /S</kbd> and " +
      "<kbd>D:\\</kbd> for all four lists.",
  },
};

const screen = document.getElementById("screen");
const hint = document.getElementById("hint");
const message = document.getElementById("message");
const context = screen.getContext("2d");

let emulator = null; // the running DOSBox, a CommandInterface
let starting = null; // the boot under way, a Promise
let sampleImage = null;
let userDisk = null; // {name, bytes, type: "floppy" or "hdd"}
let boots = 0;
const pressed = new Set();

function say(text, isError = false) {
  message.textContent = text;
  message.classList.toggle("error", isError);
}

function dosboxConfig(run) {
  const mounts = [`imgmount c ${SAMPLE_IMAGE} -t floppy`];
  if (run === "disk") {
    mounts.push(userDisk.type === "floppy"
      ? `imgmount d ${USER_IMAGE} -t floppy`
      : `imgmount d ${USER_IMAGE} -t hdd -size ${hardDiskGeometry()}`);
  }
  return [
    "[sdl]", "autolock=false", "usescancodes=false",
    "[dosbox]", "machine=svga_s3", "memsize=16",
    "[cpu]", "core=auto", "cycles=auto",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false", "tandy=off",
    "[sblaster]", "sbtype=none",
    "[gus]", "gus=false",
    "[midi]", "mpu401=none",
    "[dos]", "keyboardlayout=none",
    "[autoexec]", "@echo off", ...mounts, "c:",
    // DOSBox's own shell refuses DIR /A.
    "set COMSPEC=C:\\KCOMMAND.COM", "cls", ...RUNS[run].commands,
  ].join("\n") + "\n";
}

// Bytes per sector, sectors per track, heads and cylinders, for DOSBox's
// -size: enough whole cylinders of 16 heads and 63 sectors for the file.
function hardDiskGeometry() {
  const cylinder = 512 * 63 * 16;
  return `512,63,16,${Math.ceil(userDisk.bytes.length / cylinder)}`;
}

async function boot(run) {
  if (starting) await starting.catch(() => {});
  starting = (async () => {
    hint.innerHTML = "Starting DOS&hellip;";
    if (emulator) {
      const old = emulator;
      emulator = null;
      await old.exit().catch(() => {});
    }
    if (!sampleImage) {
      const response = await fetch(SAMPLE_IMAGE);
      if (!response.ok) throw new Error(`${SAMPLE_IMAGE}: ${response.status}`);
      sampleImage = new Uint8Array(await response.arrayBuffer());
    }
    const files = [dosboxConfig(run), {path: SAMPLE_IMAGE, contents: sampleImage}];
    if (run === "disk") files.push({path: USER_IMAGE, contents: userDisk.bytes});
    const started = await emulators.dosboxDirect(files);
    started.events().onFrame((rgb, rgba) => drawFrame(started, rgb, rgba));
    emulator = started;
    boots++;
    hint.innerHTML = RUNS[run].hint;
    document.body.dataset.run = run;
    screen.focus();
  })();
  return starting.catch((error) => {
    hint.textContent = "";
    say(location.protocol === "file:"
      ? "Browsers do not load the emulator from a file:// page; serve this " +
        "folder with a web server (./run.sh --web does)."
      : `DOS did not start: ${error.message}`, true);
  });
}

function drawFrame(source, rgb, rgba) {
  if (source !== emulator) return;
  const width = source.width();
  const height = source.height();
  if (screen.width !== width || screen.height !== height) {
    screen.width = width;
    screen.height = height;
  }
  const image = context.createImageData(width, height);
  if (rgba) {
    image.data.set(rgba.subarray(0, image.data.length));
  } else {
    for (let from = 0, to = 0; to < image.data.length; to += 4) {
      image.data[to] = rgb[from++];
      image.data[to + 1] = rgb[from++];
      image.data[to + 2] = rgb[from++];
      image.data[to + 3] = 255;
    }
  }
  context.putImageData(image, 0, 0);
}

// ---- Keys and paste ------------------------------------------------------

// Ctrl+V (Cmd+V, Shift+Insert) is left to the browser, which pastes.
function isPasteKey(event) {
  return ((event.ctrlKey || event.metaKey) && event.code === "KeyV") ||
    (event.shiftKey && event.code === "Insert");
}

screen.addEventListener("keydown", (event) => {
  const key = KEY_CODES[event.code];
  if (key === undefined || !emulator || isPasteKey(event)) return;
  event.preventDefault();
  pressed.add(key);
  emulator.sendKeyEvent(key, true);
});

screen.addEventListener("keyup", (event) => {
  const key = KEY_CODES[event.code];
  if (key === undefined || !emulator) return;
  event.preventDefault();
  pressed.delete(key);
  emulator.sendKeyEvent(key, false);
});

// A key still down when the screen loses focus would repeat for ever.
screen.addEventListener("blur", releaseKeys);
function releaseKeys() {
  if (emulator) for (const key of pressed) emulator.sendKeyEvent(key, false);
  pressed.clear();
}

screen.addEventListener("paste", (event) => {
  event.preventDefault();
  const text = (event.clipboardData.getData("text") || "").replace(/[\r\n]+$/, "");
  typeText(text);
});
screen.addEventListener("mousedown", () => screen.focus());

let typing = Promise.resolve();
function typeText(text) {
  const unknown = [...text].filter((character) => !CHARACTER_KEYS.has(character));
  if (unknown.length > 0) {
    say(`Only US keyboard characters can be typed; left out: ${unknown.join(" ")}`, true);
  }
  const keys = [...text].filter((character) => CHARACTER_KEYS.has(character));
  // The Ctrl or Shift of the paste key must not change what is typed.
  releaseKeys();
  typing = typing.then(async () => {
    for (const character of keys) {
      if (!emulator) return;
      const [key, shifted] = CHARACTER_KEYS.get(character);
      if (shifted) emulator.simulateKeyPress(SHIFT, key);
      else emulator.simulateKeyPress(key);
      // One key at a time, as fingers type, so that none is dropped.
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
  });
}

// ---- The user's own disk -------------------------------------------------

class NotFat extends Error {}

function word(bytes, at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

function dword(bytes, at) {
  return (word(bytes, at) | (word(bytes, at + 2) << 16)) >>> 0;
}

// Whether a FAT boot sector with a sound BIOS parameter block starts at
// `at`.
function isFatBootSector(bytes, at) {
  if (bytes.length < at + 512) return false;
  const jump = bytes[at] === 0xe9 || (bytes[at] === 0xeb && bytes[at + 2] === 0x90);
  const sectorBytes = word(bytes, at + 11);
  const clusterSectors = bytes[at + 13];
  const fats = bytes[at + 16];
  const media = bytes[at + 21];
  const sectors = word(bytes, at + 19) || dword(bytes, at + 32);
  const fatSectors = word(bytes, at + 22) || dword(bytes, at + 36);
  return jump && [512, 1024, 2048, 4096].includes(sectorBytes) &&
    clusterSectors > 0 && (clusterSectors & (clusterSectors - 1)) === 0 &&
    word(bytes, at + 14) > 0 && (fats === 1 || fats === 2) &&
    (media === 0xf0 || media >= 0xf8) && sectors > 0 && fatSectors > 0;
}

const FAT_PARTITION_TYPES = [0x01, 0x04, 0x06, 0x0b, 0x0c, 0x0e];

// "floppy" for an image that starts with a FAT boot sector, "hdd" for one
// with a partition table whose first FAT partition holds one.
function diskType(bytes, name) {
  if (isFatBootSector(bytes, 0)) {
    if (bytes.length > FLOPPY_LIMIT) {
      throw new NotFat(`${name} is a FAT volume of ${bytes.length} bytes with no ` +
        "partition table; DOSBox takes such images up to 2.88 MB only.");
    }
    return "floppy";
  }
  if (bytes.length >= 512 && bytes[510] === 0x55 && bytes[511] === 0xaa) {
    for (let entry = 446; entry < 510; entry += 16) {
      const start = dword(bytes, entry + 8) * 512;
      if (FAT_PARTITION_TYPES.includes(bytes[entry + 4]) &&
          isFatBootSector(bytes, start)) {
        return "hdd";
      }
    }
  }
  throw new NotFat(`${name} is not a FAT disk image: its first sector is ` +
    "neither a FAT boot sector nor a partition table with a FAT partition. " +
    "Open a floppy or hard-disk image (.img, .ima).");
}

document.getElementById("disk-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  try {
    if (file.size > USER_IMAGE_LIMIT) {
      throw new NotFat(`${file.name} is ${file.size} bytes; disk images of up ` +
        `to ${USER_IMAGE_LIMIT / 1024 / 1024} MB can be opened here.`);
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    userDisk = {name: file.name, bytes, type: diskType(bytes, file.name)};
  } catch (error) {
    say(error instanceof NotFat ? error.message : `${file.name}: ${error.message}`, true);
    screen.focus();
    return;
  }
  say(`${file.name} is drive D:; it stays in this browser.`);
  await boot("disk");
});

for (const run of ["title", "search", "prompt"]) {
  document.getElementById("run-" + run).addEventListener("click", () => {
    say("");
    boot(run);
  });
}

// For tests and the curious: `length` bytes of guest memory from the
// physical address `address`.
window.kestrovaPage = {
  readGuest(address, length) {
    if (!emulator) return null;
    // The direct backend keeps DOSBox's WebAssembly module on its transport
    // (emulators 8.4, pinned in package-lock.json).
    const module = emulator.transport.module;
    // The dump reads the segment registers through a view that this
    // build does not export.
    if (module.HEAPU16?.buffer !== module.HEAPU8.buffer) {
      module.HEAPU16 = new Uint16Array(module.HEAPU8.buffer);
    }
    module._dumpMemory(false);
    const base = module.memoryContents.memBase;
    return Array.from(module.HEAPU8.subarray(base + address, base + address + length));
  },
  get run() {
    return emulator ? document.body.dataset.run : null;
  },
  get boots() {
    return boots;
  },
};

emulators.pathPrefix = new URL("emulators/", document.baseURI).href;
boot("title");
