// The web page in a real browser: Debian's chromium, headless, driven by
// playwright-core. The page's screens are held against the reader's own in
// the end-to-end harness (tome-screen-dump), key for key.
//
//   node web_page_test.js --bind TOME_BIND --guide TOME --unbound READER --dump SCREEN_DUMP
//
// Exit 0 when every test passed, 1 when one failed, 77 when there is no
// browser or no playwright-core to run them with.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const {execFileSync} = require('child_process');

const CHROMIUM = '/usr/bin/chromium';
const HERE = __dirname;

function option(name) {
  const i = process.argv.indexOf('--' + name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error('missing --' + name);
  return process.argv[i + 1];
}

let playwright;
try {
  playwright = require(path.join(HERE, 'node_modules', 'playwright-core'));
} catch (e) {
  console.log('SKIP: no playwright-core in tests/web/node_modules (scripts/setup.sh runs npm ci)');
  process.exit(77);
}
if (!fs.existsSync(CHROMIUM)) {
  console.log('SKIP: no ' + CHROMIUM + ' (scripts/setup.sh installs chromium)');
  process.exit(77);
}

const bind = option('bind'), guide = option('guide'), unbound = option('unbound');
const dumper = option('dump');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tome-web-'));

// --- The manuals: the guide from its reader, the fixtures from their source.

function makePage(input, name) {
  const page = path.join(work, name + '.html');
  execFileSync(bind, ['--html', input, '-o', page], {stdio: ['ignore', 'ignore', 'inherit']});
  return page;
}

// A manuscript near the image's limits: 16000 lines in 16 sections, the
// last line with a word found nowhere else.
function largeSource() {
  const lines = ['@title A large manuscript'];
  for (let n = 1; n <= 16000; n++) {
    if (n % 1000 === 1) lines.push('@section Chapter ' + ((n - 1) / 1000 + 1));
    lines.push(n === 16000 ? 'The very last line holds the needle.' : n % 20 === 0 ? 'Line ' + n + ' of many.' : '');
  }
  fs.mkdirSync(path.join(work, 'fixtures'), {recursive: true});
  fs.writeFileSync(path.join(work, 'fixtures', 'large.txt'), lines.join('\n') + '\n');
  return path.join(work, 'fixtures', 'large.txt');
}

// The large form: 60 sections (the menu shows them a page at a time) and
// 100200 lines (the counter's wide line number), most of them empty, a few
// hundred KB of coded text.
function largeFormSource() {
  const lines = ['@title A manuscript in the large form'];
  for (let n = 1; n <= 100200; n++) {
    if (n % 1670 === 1) lines.push('@section Part ' + ((n - 1) / 1670 + 1) + ' of the large form');
    lines.push(n % 25 === 0 ? 'Line ' + n + ' of the large form.' : '');
  }
  fs.mkdirSync(path.join(work, 'fixtures'), {recursive: true});
  fs.writeFileSync(path.join(work, 'fixtures', 'large-form.txt'), lines.join('\n') + '\n');
  return path.join(work, 'fixtures', 'large-form.txt');
}

function makeManual(name, source) {
  source = source || path.join(HERE, 'fixtures', name + '.txt');
  const reader = path.join(work, name);
  execFileSync(bind, ['--reader', unbound, source, '-o', reader], {stdio: ['ignore', 'ignore', 'inherit']});
  return {name, reader, page: makePage(source, name)};
}

const manuals = [
  {name: 'guide', reader: guide, page: makePage(guide, 'guide')},
  makeManual('colours'),
  makeManual('art'),
  makeManual('large', largeSource()),
  makeManual('large-form', largeFormSource()),
  makeManual('scripts'),
  makeManual('mixed-scripts'),
  makeManual('links-in-scripts')
];

// The reader's screens after the steps (see tome-screen-dump).
function readerScreens(reader, steps) {
  const out = execFileSync(dumper, [reader].concat(steps), {maxBuffer: 64 << 20, encoding: 'utf8'});
  return JSON.parse(out);
}

// --- The browser.

const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

async function browser(options) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  return playwright.chromium.launchPersistentContext(profile, Object.assign({
    executablePath: CHROMIUM, headless: true, args: ARGS, viewport: {width: 1000, height: 800},
    acceptDownloads: true, colorScheme: 'dark'
  }, options || {}));
}

let context;
async function open(file, hash, init) {
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.goto('file://' + file + (hash || ''));
  return page;
}

// The grid as the reader's dump has it: rows of text, colours per cell,
// and which cells are blank or a wide character's second. A character in a
// box of its own takes the cells its class says.
function gridScreen(page) {
  return page.evaluate(() => {
    const rows = [], fore = [], back = [], blank = [];
    for (const div of document.querySelectorAll('#tv > div')) {
      const f = [], b = [], k = [];
      for (const span of div.children) {
        const attr = parseInt(span.className.slice(1, 3), 16);
        for (const node of span.childNodes) {
          const cells = node.nodeType === 3 ? node.data.split('') : [node.textContent, ''];
          if (node.nodeType !== 3) cells.length = Number(node.className.slice(1));
          for (const cell of cells) { f.push(attr & 15); b.push(attr >> 4); k.push(cell === '' ? 'tail' : !/\S/.test(cell)); }
        }
      }
      rows.push(div.textContent);
      fore.push(f);
      back.push(b);
      blank.push(k);
    }
    return {rows, fore, back, blank};
  });
}

// The keys as the harness names them, and as the browser does.
const BROWSER_KEYS = {Down: 'ArrowDown', Up: 'ArrowUp', Left: 'ArrowLeft', Right: 'ArrowRight',
  PgDn: 'PageDown', PgUp: 'PageUp', Esc: 'Escape', 'Alt+C': 'Alt+c'};

// Runs the same steps in the reader and in the page and compares each
// dumped screen: the text of every row, and the colours of every cell the
// terminal names (the foreground only where a character shows); `rows`
// leaves out the rows before and after a range of them; `init` runs in the
// page before its script.
async function sameScreens(manual, steps, label, rows, init) {
  rows = rows || [1, 25];
  const expected = readerScreens(manual.reader, steps);
  const page = await open(manual.page, '', init);
  const got = [];
  for (const step of steps) {
    if (step.startsWith('wait:')) {
      await page.waitForFunction(text => document.getElementById('tv').textContent.includes(text), step.slice(5),
        {timeout: 5000}).catch(() => check(false, label + ': no "' + step.slice(5) + '" on the page'));
      continue;
    }
    if (step.startsWith('type:')) {
      // Characters no keyboard layout of the driver has, as key events.
      await page.evaluate(text => {
        for (const key of text) document.getElementById('tv').dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true}));
      }, step.slice(5));
      continue;
    }
    if (step === 'dump') got.push(await gridScreen(page));
    else await page.keyboard.press(BROWSER_KEYS[step] || step);
  }
  check(page.errors.length === 0, label + ': script errors: ' + page.errors.join('; '));
  await page.close();
  check(got.length === expected.length, label + ': ' + got.length + ' screens, the reader ' + expected.length);
  for (let s = 0; s < expected.length; s++) {
    const e = expected[s], g = got[s];
    for (let r = rows[0] - 1; r < rows[1]; r++) {
      // The emulator gives an emoji that a variation selector asks for one
      // column, and shows the blank the reader leaves in its second.
      e.rows[r] = e.rows[r].replace(/\ufe0f /g, '\ufe0f');
      // It takes an emoji's modifier for a character of its own, which the
      // reader's next character covers.
      g.rows[r] = g.rows[r].replace(/\p{Emoji_Modifier}/gu, '');
      check(g.rows[r] === e.rows[r],
        label + ' screen ' + (s + 1) + ' row ' + (r + 1) + ':\n  page   |' + g.rows[r] + '|\n  reader |' + e.rows[r] + '|');
      for (let c = 0; c < 80; c++) {
        // The rows are the same: where the page shows a blank, so does the
        // reader; the emulator's colours of a wide character's second cell
        // are not its own.
        const blank = g.blank[r][c];
        if (blank === 'tail') continue;
        const foreOk = blank || e.fore[r][c] < 0 || g.fore[r][c] === e.fore[r][c];
        const backOk = e.back[r][c] < 0 || g.back[r][c] === e.back[r][c];
        if (!foreOk || !backOk) {
          check(false, label + ' screen ' + (s + 1) + ' row ' + (r + 1) + ' column ' + (c + 1) + ': page ' +
            g.fore[r][c] + '/' + g.back[r][c] + ', reader ' + e.fore[r][c] + '/' + e.back[r][c]);
          break;
        }
      }
    }
  }
}

// --- A small runner.

const tests = [];
let failures = 0, current = '';
function test(name, fn) { tests.push({name, fn}); }
function check(ok, message) {
  if (ok) return;
  failures++;
  console.log('  FAILED in ' + current + ': ' + message);
}

// The title screen and the first page of every section, from the menu.
function menuWalk(manual, titles) {
  const steps = ['wait:Select with', 'dump'];
  titles.forEach((title, i) => {
    steps.push('Enter', 'wait:\u00a7-' + title, 'dump', 'Esc', 'wait:Select with');
    if (i + 1 < titles.length) steps.push('Down');
  });
  return steps;
}

async function sectionTitles(manual) {
  const page = await open(manual.page);
  const titles = await page.evaluate(() => window.tome.data.barTitles.map(t => t.slice(2).trimEnd()));
  await page.close();
  return titles;
}

test('every section opens as on the reader\'s screen', async () => {
  for (const manual of manuals.slice(0, 2))
    await sameScreens(manual, menuWalk(manual, await sectionTitles(manual)), manual.name);
  await sameScreens(manuals[2], ['wait: L: ', 'dump'], 'art');
});

test('paging and scrolling keys move as in the reader', async () => {
  const steps = ['wait:Select with', 'Down', 'Down', 'Enter', 'wait:Links', 'dump',
    'PgDn', 'dump', 'Up', 'Up', 'dump', 'Home', 'dump', 'End', 'dump', 'PgUp', 'dump',
    'Right', 'Right', 'Right', 'dump', 'Tab', 'Tab', 'dump', 'Left', 'dump', 'Shift+Tab', 'dump',
    'i', 'wait:A fixture of the web', 'dump', 'Down', 'dump', 'h', 'wait:a line on', 'dump', 'Esc', 'dump'];
  await sameScreens(manuals[1], steps, 'colours');
  await sameScreens(manuals[2], ['wait: L: ', 'Space', 'j', 'dump', 'PgDn', 'k', 'dump', 'End', 'dump',
    'b', 'dump', 'g', 'dump', 'd', 'd', 'dump', 'u', 'dump', 'G', 'dump', 'u', 'dump'], 'art');
});

test('search finds and repeats as in the reader', async () => {
  const steps = ['wait:Select with', 'Enter', 'wait:Welcome', 'f', 'w', 'o', 'r', 'd', 'Enter', 'wait:<G>lobal',
    'Enter', 'dump', 'r', 'dump', 'n', 'dump'];
  await sameScreens(manuals[1], ['wait:Select with', 'Enter', 'wait:Highlights', 'f', 'w', 'o', 'r', 'd',
    'Enter', 'wait:<G>lobal', 'l', 'dump', 'r', 'dump', 'Enter', 'dump'], 'colours');
  await sameScreens(manuals[0], steps, 'guide');
  // A second search's first letter replaces the text the prompt shows.
  await sameScreens(manuals[0], ['wait:Select with', 'Enter', 'wait:Welcome', 'f', 'w', 'o', 'r', 'd', 'Enter',
    'wait:<G>lobal', 'Enter', 'dump', 'f', 'wait:Text to find', 'dump', 'k', 'e', 'y', 'dump', 'Enter',
    'wait:<G>lobal', 'Enter', 'dump'], 'second search');
  // The margin is no part of a line's text: " Filler" is found nowhere.
  await sameScreens(manuals[1], ['wait:Select with', 'Enter', 'wait:Highlights', 'f', 'Space', 'F', 'i', 'l',
    'l', 'e', 'r', 'Enter', 'wait:<G>lobal', 'Enter', 'wait:unsuccessful', 'dump'], 'colours');
});

test('/ and ? search from the screen, n and N go on and round the ends, as in the reader', async () => {
  const typed = text => text.split('').map(c => c === ' ' ? 'Space' : c);
  await sameScreens(manuals[0], ['wait:Select with', 'Down', 'Down', 'Enter', 'wait:The section menu', '/']
    .concat(typed('menu'), ['Enter', 'dump', 'n', 'dump', 'N', 'dump', 'Home', '?'], typed('menu'),
      ['Enter', 'wait:Passed the start', 'dump', 'Down', 'N', 'wait:Passed the end', 'dump']), 'guide');
});

// In a Unicode manual "ss" finds "ß" and "ẞ" whole as well as "SS", and
// each hit is painted over the cells of its characters. The bars are left
// out: the page does not yet show a Unicode manual's title and arrows.
test('/ and n fold case beyond a-z in a Unicode manual, as in the reader', async () => {
  await sameScreens(manuals[5], ['wait: L: ', '/', 's', 's', 'Enter', 'dump', 'n', 'wait:Passed the end', 'dump'],
    'scripts', [2, 24]);
});

// The manual of the end-to-end Unicode test in the page, screen by screen
// beside the reader: the titles in the menu and the bars, combining marks,
// emoji and wide characters in their cells, a wide line cut and scrolled
// sideways on whole characters, the info panel, a search typed in other
// scripts (a word folded to another case, wide characters in the field, a
// Backspace that takes a whole character) and its hits.
test('a manual in many scripts shows cell for cell as in the reader', async () => {
  const manual = manuals[6];
  await sameScreens(manual, ['wait:Select with', 'dump', 'Enter', 'wait:Gr\u00fc\u00dfe', 'dump',
    'Right', 'dump', 'Right', 'Right', 'dump', 'i', 'wait:Un manuel', 'dump', 'Esc', 'Home', '/', 'type:\u00fcberma\u00df',
    'dump', 'Enter', 'dump', 'n', 'wait:Passed the end', 'dump', '/', 'type:\u65e5\u672c\u00fc', 'Backspace', 'Enter', 'dump', 'Esc', 'wait:Select with', 'Down', 'Enter', 'wait:\u884c\u3067\u3059', 'dump', 'Right', 'dump',
    'Right', 'dump', 'Right', 'dump'], 'mixed scripts');
  // A browser without Intl.Segmenter takes a character with its marks.
  await sameScreens(manual, ['wait:Select with', 'dump', 'Enter', 'wait:Gr\u00fc\u00dfe', 'dump', 'Right', 'dump'],
    'mixed scripts without a segmenter', null, () => { delete Intl.Segmenter; });
  // Each character in the box of its cells: every row as wide as the next,
  // whatever font has the character.
  const page = await open(manual.page);
  await page.keyboard.press('Enter');
  const widths = await page.evaluate(() => Array.from(document.querySelectorAll('#tv > div'), div => {
    const range = document.createRange();
    range.selectNodeContents(div);
    return range.getBoundingClientRect().width;
  }));
  // A cell is some 10 pixels wide; a pixel between rows is rounding.
  check(widths.every(w => Math.abs(w - widths[0]) < 2), 'row widths ' + widths);
  await page.close();
});

// Links behind a wide character, a letter and its mark, an emoji and its
// modifier and a tab, one starting with a letter and its mark: the text's
// links cover their words, the screen colours, picks and follows the cells
// the reader does, with or without a segmenter.
test('links in a line of many scripts stand where the reader puts them', async () => {
  const manual = manuals[7];
  const steps = ['wait:Select with', 'Enter', 'wait:to the end', 'dump', 'L', 'dump', 'Down', 'dump', 'Down', 'dump',
    'Down', 'dump', 'Enter', 'wait:The end', 'dump'];
  await sameScreens(manual, steps, 'links in many scripts');
  await sameScreens(manual, steps, 'links in many scripts without a segmenter', null, () => { delete Intl.Segmenter; });
  const page = await open(manual.page);
  const words = await page.$$eval('#doc pre a', links => links.map(a => a.textContent));
  check(JSON.stringify(words) === JSON.stringify(['to the end', 'a\u0301 site', '\u6f22\u5b57', 'e\u030a']),
    'the links\' words: ' + JSON.stringify(words));
  await page.close();
});

test('the menu filter narrows the titles and opens one, as in the reader', async () => {
  const manual = manuals[4];
  await sameScreens(manual, ['wait:Select with', '/', 'wait:Filter:', 'dump', 'p', 'A', 'r', 't', 'Space', '5',
    'dump', 'Down', 'Right', 'dump', 'x', 'dump', 'Backspace', 'Backspace', 'Backspace', 'dump', 'Esc', 'dump',
    '/', 'Space', '7', 'Enter', 'wait:Part 7 of', 'dump'], 'large form');
});

test('the section anchors are the names --section takes', async () => {
  let choices = '';
  try {
    execFileSync(guide, ['--section', 'no such section'], {stdio: ['ignore', 'ignore', 'pipe']});
  } catch (e) {
    choices = e.stderr.toString();
  }
  const fromReader = choices.split('\n').slice(1).filter(l => l).map(l => l.trim().split(/\s+/)[1]);
  const page = await open(manuals[0].page, '#' + fromReader[3]);
  const anchors = await page.evaluate(() => window.tome.data.anchors);
  check(JSON.stringify(anchors) === JSON.stringify(fromReader), 'anchors ' + anchors + ' / ' + fromReader);
  const hrefs = await page.$$eval('#toc a', links => links.map(a => a.getAttribute('href').slice(1)));
  check(JSON.stringify(hrefs) === JSON.stringify(fromReader), 'menu links ' + hrefs);
  const screen = await gridScreen(page);
  check(screen.rows[0].includes('\u00a7-Finding text'), '#' + fromReader[3] + ' opens: ' + screen.rows[0]);
  for (const k of ['m', 'ArrowDown', 'Enter']) await page.keyboard.press(k);
  check((await page.evaluate(() => location.hash)) === '#' + fromReader[4], 'the address after the menu');
  await page.close();
});

test('a large manuscript: its far end, and a search that reaches it, as in the reader', async () => {
  await sameScreens(manuals[3], ['wait:Select with', 'End', 'Enter', 'wait:Chapter 16', 'dump', 'End', 'dump',
    'Home', 'f', 'n', 'e', 'e', 'd', 'l', 'e', 'Enter', 'wait:<G>lobal', 'Enter', 'wait:needle', 'dump',
    'PgUp', 'PgUp', 'dump'], 'large');
});

test('the large form: the paged menu, a section past 56 and the wide counter, as in the reader', async () => {
  const manual = manuals[4];
  await sameScreens(manual, ['wait:Select with', 'dump', 'PgDn', 'dump', 'End', 'Enter',
    'wait:Part 60 of', 'dump', 'End', 'dump', 'Esc', 'wait:Select with', 'PgUp', 'dump'], 'large form');
  // The page from the bound reader is the page from the source.
  const fromReader = makePage(manual.reader, 'large-form-reader');
  check(fs.readFileSync(fromReader).equals(fs.readFileSync(manual.page)), 'the pages differ');
});

test('a search that finds nothing says so and keeps the page', async () => {
  const page = await open(manuals[0].page);
  await page.keyboard.press('Enter');
  const before = await gridScreen(page);
  for (const k of ['f', 'q', 'x', 'q', 'x', 'q', 'Enter', 'Enter']) await page.keyboard.press(k);
  const after = await gridScreen(page);
  check(after.rows[24].includes('- Global search unsuccessful -'), 'message: ' + after.rows[24]);
  check(JSON.stringify(after.rows.slice(0, 24)) === JSON.stringify(before.rows.slice(0, 24)), 'the page moved');
  await page.close();
});

test('Alt+C and the chooser change the colour scheme as in the reader', async () => {
  await sameScreens(manuals[1], ['wait:Select with', 'Enter', 'wait:Highlights', 'Alt+C', 'dump', 'Alt+C',
    'Alt+C', 'Alt+C', 'Alt+C', 'Alt+C', 'Alt+C', 'dump'], 'colours');
  const page = await open(manuals[2].page);
  await page.selectOption('#tools select', '4');
  const screen = await gridScreen(page);
  // Scheme 4: text 7 on 0, bars 14 on 1.
  check(screen.back[0][0] === 1 && screen.fore[0][0] === 14, 'bar colours ' + screen.fore[0][0] + '/' + screen.back[0][0]);
  check(screen.back[24][0] === 1, 'status bar');
  await page.close();
});

test('the menu keys and the section anchors', async () => {
  const page = await open(manuals[0].page);
  for (const k of ['End', 'Enter']) await page.keyboard.press(k);
  let screen = await gridScreen(page);
  check(screen.rows[0].includes('\u00a7-Limits of a manuscript'), 'End, Enter: ' + screen.rows[0]);
  for (const k of ['m', 'Home', 'ArrowUp', 'Enter']) await page.keyboard.press(k);
  screen = await gridScreen(page);
  check(screen.rows[0].includes('\u00a7-Limits of a manuscript'), 'Up from the first wraps: ' + screen.rows[0]);
  for (const k of ['Escape', 'Escape']) await page.keyboard.press(k);
  screen = await gridScreen(page);
  check(screen.rows[0].includes('\u00a7-Limits of a manuscript'), 'Esc in the menu keeps the page');
  await page.close();

  const linked = await open(manuals[0].page, '#section-4');
  screen = await gridScreen(linked);
  check(screen.rows[0].includes('\u00a7-Finding text'), '#section-4 opens the section: ' + screen.rows[0]);
  await linked.click('#toc a[href="#moving-around"]');
  screen = await gridScreen(linked);
  check(screen.rows[0].includes('\u00a7-Moving around'), 'a menu link opens its section: ' + screen.rows[0]);
  await linked.close();
});

test('the mouse: a click on a menu item opens it, the wheel scrolls', async () => {
  const page = await open(manuals[0].page);
  const box = await page.locator('#tv').boundingBox();
  const cell = {w: box.width / 80, h: box.height / 25};
  // The third item of the guide's menu stands on row 10 from column 26.
  await page.mouse.click(box.x + 30 * cell.w, box.y + 9.5 * cell.h);
  let screen = await gridScreen(page);
  check(screen.rows[0].includes('\u00a7-The section menu'), 'the click: ' + screen.rows[0]);
  const top = await page.evaluate(() => window.tome.state.top);
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.wheel(0, 120);
  await page.waitForFunction(t => window.tome.state.top === t + 3, top);
  await page.close();
});

test('printing uses the print style sheet: the text alone, dark on white', async () => {
  const page = await open(manuals[1].page);
  await page.emulateMedia({media: 'print'});
  check(!(await page.isVisible('#tv')) && !(await page.isVisible('#tools')), 'the screen is printed');
  const look = await page.evaluate(() => {
    const pre = document.querySelector('pre.k'), b = document.querySelector('pre.k b');
    return [getComputedStyle(pre).color, getComputedStyle(pre).backgroundColor, getComputedStyle(b).fontWeight];
  });
  check(look[0] === 'rgb(0, 0, 0)' && look[1] === 'rgb(255, 255, 255)' && look[2] === '700', 'print look: ' + look);
  await page.close();
});

// A Markdown manual with links to other sections, a subsection and a web
// address.
function linkedManual() {
  const lines = ['# Links', '', '## One', ''];
  for (let i = 1; i <= 30; i++) lines.push('Line ' + i + ' of the first part.', '');
  lines.push('Read [the second part](#two) or [the site](https://example.org/).', '');
  lines.push('Or [back to one](#one), [the subsection](#a-subsection) and [two](#two) again.', '');
  for (let i = 31; i <= 60; i++) lines.push('Line ' + i + ' of the first part.', '');
  lines.push('### A subsection', '', 'Its text.', '', '## Two', '', 'The second part starts here.');
  fs.writeFileSync(path.join(work, 'links.md'), lines.join('\n') + '\n');
  return makeManual('links', path.join(work, 'links.md'));
}
function linkedPage() { return linkedManual().page; }

test('a link between sections is followed and Back comes to the same place', async () => {
  const page = await open(linkedPage());
  for (const k of ['Enter', 'PageDown', 'PageDown', 'ArrowRight']) await page.keyboard.press(k);
  const before = await gridScreen(page);
  const row = before.rows.findIndex(r => r.includes('the second part'));
  check(row > 0, 'the link shows: ' + before.rows.join('\n'));
  const col = before.rows[row].indexOf('the second part');
  check(before.fore[row][col] !== before.fore[row][col - 2], 'the link has a colour of its own');
  check(await page.locator('#doc a[href="https://example.org/"]').count() === 1, 'the web address is a link');
  check(await page.locator('#toc li.l2').count() === 1, 'the subsection stands indented in the menu');

  await page.click('#doc a[href="#section-3"]');
  let screen = await gridScreen(page);
  check(screen.rows[0].includes('Two') && screen.rows[1].includes('Two'), 'followed: ' + screen.rows[1]);
  await page.goBack();
  await page.waitForFunction(() => window.tome.state.h === 1);
  screen = await gridScreen(page);
  check(JSON.stringify(screen.rows) === JSON.stringify(before.rows), 'back: ' + screen.rows.join('\n'));
  await page.goForward();
  await page.waitForFunction(() => window.tome.state.h === 0);
  screen = await gridScreen(page);
  check(screen.rows[1].includes('Two'), 'forward: ' + screen.rows[1]);
  await page.close();
});

// L with several links on the screen: the pick list, its arrows round the
// links, Esc; Enter follows, Backspace comes back to the line and offset;
// L with one link follows it at once, with none it says so.
test('L picks a link on the screen and Backspace comes back, as in the reader', async () => {
  const manual = linkedManual();
  await sameScreens(manual, ['wait:Select with', 'Enter', 'wait:Line 1 of', 'PgDn', 'PgDn', 'dump',
    'L', 'dump', 'Down', 'Down', 'dump', 'Up', 'Up', 'Up', 'dump', 'Esc', 'dump', 'L', 'Left', 'Enter',
    'wait:second part starts', 'dump', 'Backspace', 'wait:L:   67', 'dump', 'Up', 'Up', 'Up', 'L',
    'wait:second part starts', 'dump', 'Backspace', 'wait:L:   64', 'dump', 'Home', 'L', 'wait:No link', 'dump',
    'Esc', 'dump', 'Backspace', 'dump'], 'links');
});

test('a click on a link\'s cells on the screen follows it', async () => {
  const page = await open(linkedPage());
  for (const k of ['Enter', 'PageDown', 'PageDown', 'ArrowRight']) await page.keyboard.press(k);
  const before = await gridScreen(page);
  const row = before.rows.findIndex(r => r.includes('the subsection'));
  const col = before.rows[row].indexOf('the subsection');
  const box = await page.locator('#tv').boundingBox();
  const x = box.x + (col + 3.5) * box.width / 80, y = box.y + (row + 0.5) * box.height / 25;
  await page.mouse.move(x, y);
  check(await page.evaluate(() => document.getElementById('tv').style.cursor) === 'pointer', 'no pointer on the link');
  await page.mouse.click(x, y);
  let screen = await gridScreen(page);
  check(screen.rows[1].startsWith('A subsection'), 'followed: ' + screen.rows[1]);
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => window.tome.state.h === 1);
  screen = await gridScreen(page);
  check(JSON.stringify(screen.rows) === JSON.stringify(before.rows), 'back: ' + screen.rows.join('\n'));
  await page.close();
});

test('program links show their command to copy and run nothing', async () => {
  const page = await open(manuals[1].page, '#section-3');
  const links = await page.$$eval('#tools li', items => items.map(li => li.textContent));
  check(links.length === 2, 'links: ' + JSON.stringify(links));
  check(links[0].includes('Say hello') && links[0].includes('ECHO hello world'), links[0]);
  check(links[1].includes('List the files') && links[1].includes('LS -l'), links[1]);
  await page.close();
});

test('T saves the section shown as UTF-8 text', async () => {
  const page = await open(manuals[1].page, '#section-1');
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('t')]);
  check(download.suggestedFilename() === 'Highlights.txt', 'saved as ' + download.suggestedFilename());
  const text = fs.readFileSync(await download.path(), 'utf8').split('\n');
  check(text[0] === '   Plain, bold, italic and underlined words.', 'first line: ' + text[0]);
  check(!text.some(l => l.includes('for the screen only')), 'a screen-only line was saved');
  // Three lines, thirty fillers and the end of the last line.
  check(text.length === 33 + 1, 'lines: ' + text.length);
  await page.close();
  const third = await open(manuals[1].page, '#section-3');
  const [named] = await Promise.all([third.waitForEvent('download'), third.keyboard.press('t')]);
  check(named.suggestedFilename() === 'Links-and-long-lines.txt', 'saved as ' + named.suggestedFilename());
  await third.close();
  const art = await open(manuals[2].page);
  let saved = false;
  art.on('download', () => { saved = true; });
  await art.keyboard.press('t');
  await art.waitForTimeout(300);
  check(!saved, '@output none still saved a file');
  await art.close();
});

test('without script the whole text and the menu links are there', async () => {
  const noScript = await browser({javaScriptEnabled: false});
  const page = await noScript.newPage();
  await page.goto('file://' + manuals[0].page);
  const space = await page.evaluate(() => ['tv', 'tools'].map(id =>
    document.getElementById(id).getBoundingClientRect().height));
  check(space[0] === 0 && space[1] === 0, 'the screen takes room without script: ' + space);
  // All of it, also the blocks the browser has not laid out yet.
  const text = await page.evaluate(() => document.getElementById('doc').textContent);
  for (const line of ['Limits of a manuscript', 'Binding with tome-bind'])
    check(text.includes(line), 'missing: ' + line);
  const source = fs.readFileSync(path.join(HERE, '..', '..', 'manuscripts', 'guide.txt'), 'utf8');
  const sample = source.split('\n').filter(l => /^[A-Z][a-z ,.]{30,}$/.test(l)).slice(0, 20);
  for (const line of sample) check(text.includes(line), 'missing line: ' + line);
  await page.click('#toc a[href="#limits-of-a-manuscript"]');
  check((await page.evaluate(() => location.hash)) === '#limits-of-a-manuscript', 'the link did not go');
  const where = await page.evaluate(() => [window.scrollY,
    document.getElementById('limits-of-a-manuscript').getBoundingClientRect().top, window.innerHeight]);
  check(where[0] > 0 && where[1] >= -5 && where[1] < where[2], 'section 16 is not in view: ' + where);
  await noScript.close();
});

test('the page fetches nothing, from a file and from a server', async () => {
  const html = fs.readFileSync(manuals[1].page);
  const server = http.createServer((req, res) => {
    res.writeHead(req.url === '/manual.html' ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(req.url === '/manual.html' ? html : '');
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const url = 'http://127.0.0.1:' + server.address().port + '/manual.html';
  for (const where of ['file://' + manuals[1].page, url]) {
    const page = await context.newPage();
    const requests = [];
    page.on('request', r => requests.push(r.url()));
    await page.goto(where);
    for (const k of ['Enter', 'PageDown', 'i', 'x', 'Escape', 'Alt+c', 'm']) await page.keyboard.press(k);
    await page.waitForTimeout(200);
    check(requests.length === 1 && requests[0] === where, where + ' fetched: ' + JSON.stringify(requests));
    await page.close();
  }
  server.close();
});

// A flowing Markdown manual on a phone and on a wide screen: its paragraphs,
// list items and quotes fill the window's width up to a reading length,
// its code block scrolls on its own, the page never sideways.
test('flowing text wraps to the window at 390 and 1280 pixels, code scrolls on its own', async () => {
  const page = await open(makePage(path.join(HERE, 'fixtures', 'flowing.md'), 'flowing'));
  // Each part is scrolled into view before it is measured: a block out of
  // view is not laid out (content-visibility).
  const measure = () => page.evaluate(() => {
    const para = document.querySelector('#doc .f:nth-of-type(2)'), quote = document.querySelector('#doc .r');
    const pre = document.querySelector('#doc pre i.a03').closest('pre'), root = document.scrollingElement;
    para.scrollIntoView();
    const probe = document.createElement('span');
    probe.textContent = 'x'.repeat(100);
    para.parentNode.appendChild(probe);
    const m = {rows: Math.round(para.offsetHeight / 19), width: para.getBoundingClientRect().width,
      hundred: probe.getBoundingClientRect().width,
      hangs: Array.from(document.querySelectorAll('#doc .f var'), v => v.offsetWidth),
      rule: getComputedStyle(quote).borderLeftStyle === 'solid' ? Math.round(quote.offsetHeight / 19) : 0};
    probe.remove();
    pre.scrollIntoView();
    return Object.assign(m, {sideways: root.scrollWidth - root.clientWidth,
      codeScrolls: pre.scrollWidth > pre.clientWidth,
      screen: document.getElementById('tv').getBoundingClientRect().width, window: innerWidth});
  });
  await page.setViewportSize({width: 390, height: 800});
  let m = await measure();
  check(m.sideways === 0, 'the page scrolls sideways at 390: ' + m.sideways);
  check(m.rows >= 8, 'the paragraph in ' + m.rows + ' rows at 390');
  check(m.codeScrolls, 'the code block does not scroll at 390');
  check(m.screen <= m.window, 'the screen is ' + m.screen + ' wide at 390');
  // The list item's later line, the quote's lines: the quote's bar is a rule.
  check(m.hangs.length === 3 && m.hangs.every(w => w === 0), 'hangs shown: ' + m.hangs);
  check(m.rule >= 4, 'the quote\'s rule is ' + m.rule + ' rows long at 390');
  await page.setViewportSize({width: 1280, height: 800});
  m = await measure();
  check(m.sideways === 0, 'the page scrolls sideways at 1280: ' + m.sideways);
  check(m.rows === 3 && m.width <= m.hundred + 1, 'at 1280 the paragraph in ' + m.rows + ' rows of ' + m.width +
    ' pixels, 100 columns ' + m.hundred);
  check(!m.codeScrolls, 'the code block scrolls at 1280');
  check(Math.round(m.screen) === Math.round(m.hundred * 0.8), 'the screen is ' + m.screen + ' wide at 1280');
  check(page.errors.length === 0, 'script errors: ' + page.errors.join('; '));
  await page.close();
});

// The page takes the browser's light or dark look until a scheme is chosen.
test('the page follows the browser\'s light or dark preference until a scheme is chosen', async () => {
  const page = await open(manuals[1].page, '#section-1');
  // The page's background, a text cell's and the text's below the screen,
  // once they are as expected (the preference reaches the script as an
  // event).
  const looks = expected => page.waitForFunction(want => JSON.stringify([document.body,
    document.querySelector('#tv > div:nth-child(3) > span'), document.querySelector('#doc pre')]
    .map(e => getComputedStyle(e).backgroundColor)) === want, JSON.stringify(expected), {timeout: 3000})
    .then(() => true, () => false);
  const black = 'rgb(0, 0, 0)', white = 'rgb(255, 255, 255)', blue = 'rgb(0, 0, 170)';
  // Dark: the manual's own scheme (12, white on blue).
  check(await looks([black, blue, blue]), 'dark');
  await page.emulateMedia({colorScheme: 'light'});
  check(await looks([white, white, white]), 'light');
  await page.selectOption('#tools select', '0');
  check(await looks([black, black, black]), 'chosen');
  await page.emulateMedia({colorScheme: 'dark'});
  await page.emulateMedia({colorScheme: 'light'});
  check(await looks([black, black, black]), 'a chosen scheme gave way to the preference');
  await page.close();
});

(async () => {
  context = await browser();
  for (const t of tests) {
    current = t.name;
    const before = failures;
    try {
      await t.fn();
    } catch (e) {
      check(false, e.stack || String(e));
    }
    console.log((failures === before ? 'ok     ' : 'FAILED ') + t.name);
  }
  await context.close();
  fs.rmSync(work, {recursive: true, force: true});
  console.log(failures ? failures + ' failures' : 'all passed');
  process.exit(failures ? 1 : 0);
})();
