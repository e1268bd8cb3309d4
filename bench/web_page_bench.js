// The web page's figures: its size beside the plain text it shows, and the
// time from the start of loading to the first drawn screen in headless
// chromium, beside the same text as a plain .txt file opened in the same
// browser (its first contentful paint). Medians of 7 loads.
//
//   node web_page_bench.js --bind TOME_BIND --guide TOME --prose TEXT
//
// Manuals: the built-in guide; the largest manuscript the standard image holds
// (prose, sections of 200 lines, cut at the last line that fits); and a
// 10 MB manual in the large form (the same prose repeated, a section every
// 200 lines), opened at its start and at a section far past the first page
// of its menu; and a 1 MB manual in four scripts (the Unicode form), at its
// start and at its 40th section.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');

const playwright = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules', 'playwright-core'));
function option(name) { return process.argv[process.argv.indexOf('--' + name) + 1]; }
const bind = option('bind'), guide = option('guide'), prose = option('prose');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tome-web-bench-'));
const ROUNDS = 7;

function html(input, name) {
  const out = path.join(work, name + '.html');
  execFileSync(bind, ['--html', input, '-o', out], {stdio: ['ignore', 'ignore', 'pipe']});
  return out;
}

// The prose as lines of source text.
function proseLines() {
  return fs.readFileSync(prose, 'utf8').replace(/[~{}]/g, '-').split('\n')
    .map(l => l.replace(/^@/, '-').replace(/[^\x20-\x7e\t]/g, '?'));
}

// Prose with a section every 200 lines, as long as the standard image holds:
// shortened while tome-bind reports the large form (by the share of the
// coded bytes or lines that fit).
function largest() {
  const text = proseLines();
  let lines = [];
  for (let copy = 0; lines.length < 20000; copy++) lines = lines.concat(text);
  const source = path.join(work, 'largest.txt');
  for (let keep = lines.length; keep > 0;) {
    const out = ['@title The largest manuscript'];
    for (let i = 0; i < keep; i++) {
      if (i % 200 === 0 && out.length < 56 * 201) out.push('@section Chapter ' + (i / 200 + 1));
      out.push(lines[i]);
    }
    fs.writeFileSync(source, out.join('\n') + '\n');
    const report = execFileSync(bind, [source, '-o', path.join(work, 'largest')], {encoding: 'utf8'});
    if (!/large form/.test(report)) return html(source, 'largest');
    let share = 1;
    const bytes = /(\d+) coded bytes above 64512/.exec(report), count = /(\d+) lines above 16800/.exec(report);
    if (bytes) share = Math.min(share, 64512 / Number(bytes[1]));
    if (count) share = Math.min(share, 16800 / Number(count[1]));
    keep = Math.min(keep - 1, Math.floor(keep * share) - 20);
  }
  throw new Error('no manuscript fits');
}

// Prose with a section every 200 lines, `bytes` of source in all.
function tenMegabytes(bytes) {
  const text = proseLines();
  const out = ['@title A 10 MB manual'];
  for (let size = 0, i = 0; size < bytes; i++) {
    if (i % 200 === 0) out.push('@section Chapter ' + (i / 200 + 1));
    const line = text[i % text.length];
    out.push(line);
    size += line.length + 1;
  }
  const source = path.join(work, 'ten.txt');
  fs.writeFileSync(source, out.join('\n') + '\n');
  return html(source, 'ten');
}

// Prose moved into four scripts line by line, a section every 200 lines,
// `bytes` of source in all, as the reader's benchmarks make it: a letter
// goes to its place in the Cyrillic, Greek or CJK alphabet (ideographs take
// two columns, so such a line keeps its first half).
function fourScripts(bytes) {
  const first = [0x61, 0x430, 0x3b1, 0x4e00];
  const text = proseLines();
  const out = ['@title A manual in four scripts'];
  for (let size = 0, i = 0; size < bytes; i++) {
    if (i % 200 === 0) out.push('@section Chapter ' + (i / 200 + 1));
    const script = i % 4, line = text[i % text.length];
    const kept = script === 3 ? line.slice(0, line.length >> 1) : line;
    const moved = script === 0 ? kept : kept.replace(/[a-z]/gi, (c, at) => String.fromCodePoint(first[script] +
      c.toLowerCase().charCodeAt(0) - 97 + (script === 3 ? 97 * (at % 64) : 0)));
    out.push(moved);
    size += Buffer.byteLength(moved) + 1;
  }
  const source = path.join(work, 'scripts.txt');
  fs.writeFileSync(source, out.join('\n') + '\n');
  return html(source, 'scripts');
}

const median = xs => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, viewport: {width: 1000, height: 800},
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync']
  });
  async function plainText(file) {
    const page = await context.newPage();
    await page.goto('file://' + file);
    const text = await page.evaluate(() => document.getElementById('doc').textContent);
    await page.close();
    const txt = file.replace(/\.html$/, '.txt.plain');
    fs.writeFileSync(txt, text);
    return txt;
  }
  async function firstScreen(file, hash) {
    const page = await context.newPage();
    page.on('pageerror', e => console.error(file + ': ' + e.message));
    await page.goto('file://' + file + (hash || ''));
    await page.waitForFunction(() => window.tome && window.tome.drawnAt > 0);
    const ms = await page.evaluate(() => window.tome.drawnAt);
    await page.close();
    return ms;
  }
  async function firstPaint(file) {
    const page = await context.newPage();
    await page.goto('file://' + file, {waitUntil: 'load'});
    const ms = await page.evaluate(() => new Promise(resolve => {
      const seen = performance.getEntriesByName('first-contentful-paint');
      if (seen.length) return resolve(seen[0].startTime);
      new PerformanceObserver(list => resolve(list.getEntries()[0].startTime))
        .observe({type: 'paint', buffered: true});
    }));
    await page.close();
    return ms;
  }

  const big = largest();
  const ten = tenMegabytes(10 << 20);
  const scripts = fourScripts(1 << 20);
  const manuals = [['guide', html(guide, 'guide')], ['largest manuscript', big],
    ['10 MB manual', ten], ['10 MB manual, #section-1000', ten, '#section-1000'],
    ['1 MB in four scripts', scripts], ['1 MB in four scripts, #section-40', scripts, '#section-40']];
  console.log('| manual | plain text | page | page / (2 x text + 60 KB) | first screen, page | first paint, the text as .txt |');
  console.log('|---|---|---|---|---|---|');
  for (const [name, file, hash] of manuals) {
    const txt = await plainText(file);
    const page = fs.statSync(file).size, plain = Buffer.byteLength(fs.readFileSync(txt, 'utf8'));
    const screen = [], paint = [];
    for (let i = 0; i < ROUNDS; i++) {
      screen.push(await firstScreen(file, hash));
      const copy = txt.replace(/\.plain$/, '');
      fs.copyFileSync(txt, copy);
      paint.push(await firstPaint(copy));
    }
    const kb = n => (n / 1024).toFixed(1) + ' KB';
    console.log('| ' + name + ' | ' + kb(plain) + ' | ' + kb(page) + ' (' + (page / plain).toFixed(2) + 'x) | ' +
      (page / (2 * plain + 60 * 1024)).toFixed(2) + ' | ' + median(screen).toFixed(0) + ' ms | ' +
      median(paint).toFixed(0) + ' ms |');
  }
  await context.close();
  fs.rmSync(work, {recursive: true, force: true});
})();
