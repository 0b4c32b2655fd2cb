// The built page in headless Chromium: the title screen cell for cell as
// the simulated machine draws it, a search run's four listings, the user's
// own disk images and files that are none, all read from the guest's text
// page and BIOS data area; no request may go to another host, and the runs
// after the first have the CPU throttled.
//
//   node web_test.mjs --site DIR --modules NODE_MODULES --sim-screen PROGRAM
//                     [--screenshot FILE]
import { execFileSync } from "node:child_process";
import { createReadStream, mkdtempSync, readFileSync, rmSync, statSync,
  writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { parseArgs } from "node:util";

const { values: options } = parseArgs({ options: {
  site: { type: "string" }, modules: { type: "string" },
  "sim-screen": { type: "string" }, screenshot: { type: "string" },
} });
const { chromium } = createRequire(join(resolve(options.modules), "x"))("playwright-core");

const WAIT_MS = 30000;
const THROTTLING_RATE = 4;
const PROMPT = "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";
const ANNOUNCEMENTS = [
  ["Press a key for hidden file list...", "H"],
  ["Press a key for system file list...", "S"],
  ["Press a key for read-only file list...", "R"],
  ["Press a key for ALL files list...", null],
];
const CLOSING = "Press a key to continue...";
const NOT_FAT = "is not a FAT disk image";

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// ---- The screen ----------------------------------------------------------

// A text screen: mode, geometry, page, cursor and cells, as a screen dump
// of the DOS suite holds them ("KSCR", six bytes, then character and
// attribute pairs).
class Screen {
  constructor(fields) {
    Object.assign(this, fields);
  }

  static fromDump(bytes) {
    expect(bytes.subarray(0, 4).toString("latin1") === "KSCR", "not a screen dump");
    const [mode, columns, rows, page, cursorRow, cursorColumn] = bytes.subarray(4, 10);
    const cells = bytes.subarray(10);
    return new Screen({ mode, columns, rows, page, cursorRow, cursorColumn,
      characters: cells.filter((_, i) => i % 2 === 0),
      attributes: cells.filter((_, i) => i % 2 === 1) });
  }

  row(row) {
    const start = row * this.columns;
    return Array.from(this.characters.subarray(start, start + this.columns),
      (code) => CP437[code]).join("");
  }

  lines() {
    return Array.from({ length: this.rows }, (_, row) => this.row(row).trimEnd());
  }

  text() {
    return `mode ${this.mode.toString(16)}h, ${this.columns}x${this.rows}, page ` +
      `${this.page}, cursor ${this.cursorRow + 1},${this.cursorColumn + 1}\n` +
      this.lines().map((line, row) => `${String(row + 1).padStart(2)}|${line}`).join("\n");
  }
}

// Code page 437 as Unicode, for messages and matching.
const CP437 = [..."\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" +
  " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" +
  "`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" +
  "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌" +
  "█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"];
expect(CP437.length === 256, "the code page table is not 256 glyphs");

// The screen as the guest holds it: the BIOS data area's mode (0449h),
// columns (044Ah), rows less one (0484h), active page (0462h) and its
// offset (044Eh) and cursor (0450h), and that page of the B800h text
// memory.
async function readScreen(page) {
  const fields = await page.evaluate(() => {
    const guest = window.kestrovaPage;
    const bios = guest.readGuest(0x400, 0x100);
    if (!bios) return null;
    const word = (at) => bios[at] | (bios[at + 1] << 8);
    const active = bios[0x62];
    const columns = word(0x4a);
    const rows = bios[0x84] + 1;
    const cells = guest.readGuest(0xb8000 + word(0x4e), columns * rows * 2);
    return { mode: bios[0x49], columns, rows, page: active,
      cursorColumn: bios[0x50 + 2 * active], cursorRow: bios[0x51 + 2 * active], cells };
  });
  if (!fields) return null;
  const cells = Uint8Array.from(fields.cells);
  delete fields.cells;
  return new Screen({ ...fields, characters: cells.filter((_, i) => i % 2 === 0),
    attributes: cells.filter((_, i) => i % 2 === 1) });
}

// Polls the guest's screen until `test` returns true for it; `test` may
// throw Failure to say what is still wrong.
async function waitForScreen(page, label, test) {
  const deadline = Date.now() + WAIT_MS;
  let screen = null;
  let problem = "no screen yet";
  for (;;) {
    screen = await readScreen(page);
    try {
      if (screen && test(screen)) return screen;
    } catch (error) {
      if (!(error instanceof Failure)) throw error;
      problem = error.message;
    }
    if (Date.now() > deadline) {
      throw new Failure(`${label}: not reached within ${WAIT_MS / 1000} s ` +
        `(${problem})\n${screen ? screen.text() : "no emulator"}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// Mode, geometry, page, every cell and the cursor, as the DOS suite
// compares them; throws Failure at the first difference.
function compareScreens(got, want) {
  expect(got.mode === want.mode && got.columns === want.columns &&
    got.rows === want.rows && got.page === want.page,
    `mode ${got.mode} on ${got.columns}x${got.rows} page ${got.page}, expected ` +
    `mode ${want.mode} on ${want.columns}x${want.rows} page ${want.page}`);
  for (let row = 0; row < want.rows; row++) {
    expect(got.row(row) === want.row(row),
      `row ${row + 1} is ${JSON.stringify(got.row(row))}, expected ` +
      `${JSON.stringify(want.row(row))}`);
  }
  const odd = want.attributes.findIndex((attribute, i) => got.attributes[i] !== attribute);
  expect(odd < 0, `the attribute at row ${Math.floor(odd / want.columns) + 1}, column ` +
    `${(odd % want.columns) + 1} is ${got.attributes[odd]}, expected ${want.attributes[odd]}`);
  expect(got.cursorRow === want.cursorRow && got.cursorColumn === want.cursorColumn,
    `the cursor is at ${got.cursorRow + 1},${got.cursorColumn + 1}, expected ` +
    `${want.cursorRow + 1},${want.cursorColumn + 1}`);
  return true;
}

// The row above the cursor's, where the line the screen ends with stands.
function lastLine(screen) {
  if (screen.cursorColumn > 0) return screen.row(screen.cursorRow).slice(0, screen.cursorColumn);
  return screen.cursorRow > 0 ? screen.row(screen.cursorRow - 1).trimEnd() : "";
}

// The entry names of a DIR listing: 8.3 name and extension in columns,
// then the size or <DIR>.
const ENTRY = /^(\S{1,8})(?: +(\S{1,3}))? +(<DIR>|\d[\d,]*) /;
function listedNames(lines) {
  const names = [];
  for (const line of lines) {
    const match = ENTRY.exec(line);
    if (match) names.push(match[1] + (match[2] ? "." + match[2] : ""));
  }
  return names.sort();
}

function sameNames(got, want, label) {
  expect(JSON.stringify(got) === JSON.stringify([...want].sort()),
    `${label} listed ${got.join(" ")}, expected ${[...want].sort().join(" ")}`);
}

// Waits until `test(argument)` is true in the page.
async function waitInPage(page, label, test, argument) {
  try {
    await page.waitForFunction(test, argument, { polling: 10, timeout: WAIT_MS });
  } catch (error) {
    throw new Failure(`${label}: not reached within ${WAIT_MS / 1000} s (${error.message})`);
  }
}

// ---- Disk images ----------------------------------------------------------

function mtools(...argv) {
  return execFileSync(argv[0], argv.slice(1),
    { env: { ...process.env, MTOOLS_NO_VFAT: "1" }, encoding: "latin1" });
}

// The entries of a directory of an image and their attribute letters, as
// mtools reads them: {name: "HSR"}.
function attributesOnImage(image, directory) {
  const entries = {};
  for (const line of mtools("mattrib", "-i", image, `${directory}/*`).split("\n")) {
    const match = /^([ ASHR]+)::.*\/([^/]+)$/.exec(line.trimEnd());
    if (match) entries[match[2]] = match[1].replace(/[ A]/g, "");
  }
  return entries;
}

function namesWith(entries, letter) {
  return Object.keys(entries).filter((name) => letter === null || entries[name].includes(letter));
}

// A floppy image, or a hard-disk image with a partition table and one FAT
// partition, holding `files`: [name, attributes, "file" or "dir"].
function makeUserImage(work, kind, files) {
  const image = join(work, `user-${kind}.img`);
  let target = image;
  if (kind === "floppy") {
    mtools("mformat", "-C", "-f", "1440", "-v", "USERDISK", "-i", image, "::");
  } else {
    const heads = 16, sectors = 63, cylinders = 16;
    const total = heads * sectors * cylinders;
    const table = Buffer.alloc(512);
    // Active, FAT16 below 32 MB, from the second track to the end.
    Buffer.from([0x80, 1, 1, 0, 0x04, heads - 1, sectors | (((cylinders - 1) >> 8) << 6),
      (cylinders - 1) & 0xff]).copy(table, 446);
    table.writeUInt32LE(sectors, 454);
    table.writeUInt32LE(total - sectors, 458);
    table.writeUInt16LE(0xaa55, 510);
    writeFileSync(image, Buffer.concat([table, Buffer.alloc((total - 1) * 512)]));
    target = `${image}@@${sectors * 512}`;
    mtools("mformat", "-i", target, "-T", String(total - sectors), "-h", String(heads),
      "-s", String(sectors), "-H", String(sectors), "-c", "1", "-v", "USERHD", "::");
  }
  const scratch = join(work, "file.tmp");
  for (const [name, attributes, type] of files) {
    if (type === "dir") {
      mtools("mmd", "-i", target, `::${name}`);
    } else {
      writeFileSync(scratch, `user file ${name}\r\n`);
      mtools("mcopy", "-i", target, scratch, `::${name}`);
    }
    if (attributes) {
      mtools("mattrib", "-i", target, ...[...attributes].map((a) => `+${a}`), `::${name}`);
    }
  }
  return { image, target };
}

// The user's disks the page is given: each lists exactly its hidden
// entries on D:.
//   kind      files: name, attributes, kind
const USER_DISKS = [
  ["floppy", [["LETTER.TXT", "", "file"], ["GHOST.TXT", "h", "file"],
    ["BOOT.BIN", "hs", "file"], ["CACHE", "h", "dir"], ["TOOLS", "", "dir"]]],
  ["hdd", [["README.TXT", "r", "file"], ["DEEP.DAT", "hsr", "file"],
    ["SHADOW", "h", "dir"]]],
];

// Files that are no FAT image: the page says so and DOS goes on.
//   name          bytes
const NOT_FAT_FILES = [
  ["notes.txt", Buffer.from("Just some text, not a disk.\r\n")],
  ["empty.img", Buffer.alloc(0)],
  ["zeros.img", Buffer.alloc(1474560)],
  ["linux.img", (() => {
    const table = Buffer.alloc(65536);
    table[446 + 4] = 0x83; // one Linux partition
    table.writeUInt32LE(1, 446 + 8);
    table.writeUInt32LE(127, 446 + 12);
    table.writeUInt16LE(0xaa55, 510);
    return table;
  })()],
];

// ---- A server for the built folder -----------------------------------------

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".txt": "text/plain" };

function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = join(root, path.endsWith("/") ? path + "index.html" : path);
    let found = false;
    try {
      found = file.startsWith(root) && statSync(file).isFile();
    } catch {}
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// ---- The runs ---------------------------------------------------------------

// Does `action`, then waits for the emulator it starts.
async function startRun(page, label, action) {
  const boots = await page.evaluate(() => window.kestrovaPage.boots);
  await action();
  await waitInPage(page, `${label}: DOS started`,
    (before) => window.kestrovaPage.boots > before, boots);
}

async function titleScreen(page, want) {
  await waitForScreen(page, "the title screen", (screen) => compareScreens(screen, want));
  await page.keyboard.press("Enter");
  await waitForScreen(page, "the prompt after the title",
    (screen) => lastLine(screen) === "C:\\>");
}

async function searchRun(page, sample) {
  await startRun(page, "the search run", () => page.click("#run-search"));
  await waitForScreen(page, "the directory prompt", (screen) => lastLine(screen) === PROMPT);
  // Pasted with Ctrl+V, as a user would paste a folder's name.
  await page.evaluate(() => navigator.clipboard.writeText("C:\\SAMPLE\n"));
  await page.keyboard.press("Control+V");
  await waitForScreen(page, "the pasted folder", (screen) => lastLine(screen) === PROMPT + "C:\\SAMPLE");
  await page.keyboard.press("Enter");
  const marks = [...ANNOUNCEMENTS.map(([announcement]) => announcement), CLOSING];
  for (let index = 0; index < marks.length; index++) {
    const screen = await waitForScreen(page, `"${marks[index]}"`,
      (current) => lastLine(current) === marks[index]);
    if (index > 0) {
      const [announcement, letter] = ANNOUNCEMENTS[index - 1];
      const lines = screen.lines();
      const from = lines.lastIndexOf(announcement);
      expect(from >= 0, `"${announcement}" scrolled off before its listing ended\n${screen.text()}`);
      const listing = lines.slice(from + 1, screen.cursorRow);
      sameNames(listedNames(listing), namesWith(sample, letter), `After "${announcement}" DIR`);
    }
    await page.keyboard.press("x");
  }
  await waitForScreen(page, "the prompt after the search", (screen) => lastLine(screen) === "C:\\>");
}

async function userDisk(page, work, kind, files) {
  const { image, target } = makeUserImage(work, kind, files);
  const hidden = namesWith(attributesOnImage(target, "::"), "H");
  expect(hidden.length > 0, `${kind}: mtools lists no hidden entries`);
  await startRun(page, `${kind} image`, () => page.setInputFiles("#disk-file", image));
  const screen = await waitForScreen(page, `${kind} image: the hidden entries of D:`,
    (current) => lastLine(current) === "C:\\>" && current.lines().includes(" Directory of D:\\"));
  sameNames(listedNames(screen.lines()), hidden, `${kind} image: DIR /A:H D:\\`);
}

async function notFatFiles(page) {
  for (const [name, buffer] of NOT_FAT_FILES) {
    const before = await readScreen(page);
    await page.setInputFiles("#disk-file", { name, mimeType: "application/octet-stream", buffer });
    await waitInPage(page, `${name}: a message about it`,
      (file) => document.getElementById("message").textContent.startsWith(file + " "), name);
    const message = await page.textContent("#message");
    expect(message.startsWith(`${name} ${NOT_FAT}`), `${name}: the page said ${JSON.stringify(message)}`);
    expect(await page.evaluate(() => document.getElementById("message").classList.contains("error")),
      `${name}: the message is not shown as an error`);
    // DOS is still there, the same run, and takes keys.
    expect(await page.evaluate(() => window.kestrovaPage.run) === "disk", `${name}: DOS was restarted`);
    await page.keyboard.type("ver");
    await waitForScreen(page, `${name}: typing after the message`,
      (screen) => lastLine(screen) === lastLine(before) + "ver");
    for (let i = 0; i < 3; i++) await page.keyboard.press("Backspace");
    await waitForScreen(page, `${name}: the prompt cleared`, (screen) => lastLine(screen) === lastLine(before));
  }
}

// Loads the page and returns the milliseconds from the start of the load
// to the first sight of the title screen's box in the guest's memory.
async function loadPage(page, load) {
  await load();
  await waitInPage(page, "the first title screen", () => {
    const cells = window.kestrovaPage.readGuest(0xb8000, 80 * 25 * 2);
    return cells && String.fromCharCode(...cells.filter((_, i) => i % 2 === 0))
      .includes("Press any key to continue");
  });
  return Math.round(await page.evaluate(() => performance.now()));
}

async function main() {
  const site = resolve(options.site);
  const sample = attributesOnImage(join(site, "kestrova.img"), "::SAMPLE");
  const work = mkdtempSync(join(tmpdir(), "kestrova-web-"));
  // The title screen at its key wait, as the simulated machine draws it.
  execFileSync(options["sim-screen"], [join(work, "wait.scr"), join(work, "end.scr")]);
  const title = Screen.fromDump(readFileSync(join(work, "wait.scr")));
  const chromiumPath = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  const server = await serve(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const args = ["--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
  const foreign = [];
  const errors = [];
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 820 } });
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin });
    // Anything not from the page's own server is refused and fails the test.
    await context.route("**/*", (route) => {
      const url = route.request().url();
      if (new URL(url).origin === origin) return route.continue();
      foreign.push(url);
      return route.abort();
    });
    const page = await context.newPage();
    page.on("pageerror", (error) => errors.push(error.message));

    const titleMs = await loadPage(page, () => page.goto(origin + "/"));
    console.log(`title screen ${titleMs} ms after the page load started`);
    await waitForScreen(page, "the title screen", (screen) => compareScreens(screen, title));
    expect(await page.evaluate(() => document.activeElement.id) === "screen",
      "the screen does not have the keyboard focus");
    if (options.screenshot) await page.screenshot({ path: options.screenshot });
    await titleScreen(page, title);

    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: THROTTLING_RATE });
    const started = Date.now();
    const throttledMs = await loadPage(page, () => page.reload());
    console.log(`throttled ${THROTTLING_RATE}x: title screen ${throttledMs} ms after the page load started`);
    await titleScreen(page, title);
    await searchRun(page, sample);
    for (const [kind, files] of USER_DISKS) await userDisk(page, work, kind, files);
    await notFatFiles(page);
    console.log(`throttled ${THROTTLING_RATE}x: title, search, disks in ` +
      `${((Date.now() - started) / 1000).toFixed(1)} s`);
    expect(errors.length === 0, `the page threw: ${errors.join("; ")}`);
    expect(foreign.length === 0, `requests to other hosts: ${foreign.join(" ")}`);
    console.log("web: passed");
    return 0;
  } catch (error) {
    console.log(`web: FAILED: ${error instanceof Failure ? error.message : error.stack}`);
    if (foreign.length) console.log(`requests to other hosts: ${foreign.join(" ")}`);
    if (errors.length) console.log(`the page threw: ${errors.join("; ")}`);
    return 1;
  } finally {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

process.exitCode = await main();
