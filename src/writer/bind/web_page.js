// The reader's screen in the page: a grid of 80 columns and 25 rows drawn
// from the lines of the text below it, decoded a block at a time when a line
// of the block comes near the screen. The script runs before the text is
// read in: a line whose block has not come yet is drawn once it has.
(function () {
  'use strict';
  var D = JSON.parse(document.getElementById('data').textContent);
  var ROWS = 25, COLS = 80, AREA = ROWS - 2, STEP = ROWS - 3, HALF = AREA >> 1, STATUS = ROWS;
  var NORMAL = -1, HIGH = -2, LINK = -3;  // a cell in the text colours of the scheme
  var tv = document.getElementById('tv');
  var tools = document.getElementById('tools');
  var blocks = document.getElementsByClassName('k');
  var parsed = {}, texts = {}, origins = {};
  var loading = document.readyState === 'loading', pending = false, drawn = false;

  // The page takes the browser's light or dark look until a scheme is
  // chosen: the light look is the first scheme in light colours, the dark
  // one the manual's own scheme.
  var light = window.matchMedia ? window.matchMedia('(prefers-color-scheme: light)') : null;
  function preferredScheme() {
    return light && light.matches ? 0 : Math.min(D.scheme, D.schemes.length - 1);
  }

  var st = {
    mode: D.menu ? 'menu' : 'text',  // menu, text, prompt, scope, panel, pick, message
    top: 1, h: 0, sel: 1, scheme: preferredScheme(),
    searchText: '', searchKey: '', global: true, resume: 0,
    findText: '', findKey: '', findBackward: false, found: 0, asking: 'f', readSection: 1,
    filter: null,
    rangeFirst: 1, rangeLast: D.lines, repeatOnEnter: false,
    field: '', hit: null, cursor: null, timer: 0
  };

  function hex(a) { return (a < 16 ? '0' : '') + a.toString(16); }
  function attrs() { return D.schemes[st.scheme]; }
  function upper(s) { return s.replace(/[a-z]+/g, function (m) { return m.toUpperCase(); }); }
  // A Unicode manual folds case beyond a-z: lower case as the browser gives
  // it, with "ß" read as "ss", every sigma as "σ" and "İ" as "i". The text
  // folded, and for each of its units (and one past them) where the
  // character it comes from starts; a mark counts with the letter before it.
  function fold(s) {
    var text = '', from = [], start = 0;
    for (var i = 0; i < s.length;) {
      var c = String.fromCodePoint(s.codePointAt(i));
      if (!/^\p{M}$/u.test(c)) start = i;
      var f = c === '\u0130' ? 'i' : c.toLowerCase().replace(/ß/g, 'ss').replace(/ς/g, 'σ');
      for (var k = 0; k < f.length; k++) from.push(start);
      text += f;
      i += c.length;
    }
    from.push(s.length);
    return {text: text, from: from};
  }
  // The text as search and the menu's filter match it.
  function matchText(s) { return D.unicode ? fold(s).text : upper(s); }
  function pad(s, n) { while (s.length < n) s = ' ' + s; return s; }
  function centred(left, right, n) {
    var span = right - left + 1;
    return n >= span ? left : left + Math.floor((span - n) / 2);
  }

  // --- Characters in cells. In a Unicode manual a character is a grapheme
  // cluster and takes the cells the writer's width table gives it (its
  // first character's that takes any); elsewhere each takes one.
  var WIDTHS = D.widths || {}, CLUSTER_WIDTHS = D.clusterWidths || {};
  var segmenter = D.unicode && typeof Intl === 'object' && Intl.Segmenter ?
    new Intl.Segmenter(undefined, {granularity: 'grapheme'}) : null;
  // Without a segmenter, the rules that matter in a manual's text: a
  // character with the marks, emoji modifiers and spacing marks behind it,
  // emoji joined by ZWJ, a pair of regional indicators (a flag), CR LF.
  var MARKS = '[\\p{Grapheme_Extend}\\p{Emoji_Modifier}\\p{Mc}]*';
  var EXTEND = '[\\p{Grapheme_Extend}\\p{Emoji_Modifier}\\p{Mc}\\u200d]*';
  var PICTOGRAPH = '\\p{Extended_Pictographic}' + MARKS;
  var CLUSTERS = new RegExp('\\r\\n|\\p{RI}\\p{RI}' + EXTEND + '|' + PICTOGRAPH +
    '(?:\\u200d' + PICTOGRAPH + ')*' + EXTEND + '|[^]' + EXTEND, 'gu');
  function characters(s) {
    if (!D.unicode) return s.split('');
    if (segmenter) return Array.from(segmenter.segment(s), function (g) { return g.segment; });
    return s.match(CLUSTERS) || [];
  }
  function width(c) {
    if (c.length === 1 && c.charCodeAt(0) < 0x80) return 1;
    if (Object.prototype.hasOwnProperty.call(CLUSTER_WIDTHS, c)) return CLUSTER_WIDTHS[c];
    for (var ch of c) {
      var w = Object.prototype.hasOwnProperty.call(WIDTHS, ch) ? WIDTHS[ch] : 1;
      if (w !== 0) return w;
    }
    return 0;
  }
  function columns(s) {
    return characters(s).reduce(function (n, c) { return n + Math.max(width(c), 0); }, 0);
  }
  // A screen's row as its cells: one character a cell, "" for the second
  // cell of a wide one.
  function rowCells(row) { return typeof row === 'string' ? row.split('') : row; }

  (function addColourClasses() {
    var css = '';
    for (var a = 0; a < 256; a++)
      css += '.a' + hex(a) + '{color:var(--c' + (a & 15) + ');background:var(--c' + (a >> 4) + ')}';
    var style = document.createElement('style');
    style.textContent = css;
    document.head.appendChild(style);
  })();

  // --- The lines.

  function blockOf(n) {
    var lo = 0, hi = D.blocks.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (D.blocks[mid] <= n) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  function newLine() {
    return {chars: '', attrs: [], tab: [], block: false, prefix: '', endHl: false, links: [], cl: null};
  }

  // The lines of a block: each its characters with their attributes (the
  // margin included), whether it is a block line, the hidden prefix, and
  // whether its highlight lasts to the end of the row.
  function parseBlock(b) {
    var out = [], cur = newLine();
    function add(text, attr, tab) {
      cur.chars += text;
      for (var i = 0; i < text.length; i++) { cur.attrs.push(attr); cur.tab.push(tab); }
    }
    function inside(el, attr) {
      for (var c = el.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) add(c.data, attr, false);
        else add(c.textContent, attr, c.nodeName === 'U');
      }
    }
    // A flowing paragraph's lines stand in a span, a later line's hang in a
    // var: they are lines as any other on the screen.
    (function walk(parent) {
      for (var node = parent.firstChild; node; node = node.nextSibling) {
        if (node.nodeType === 3) {
          var pieces = node.data.split('\n');
          for (var i = 0; i < pieces.length; i++) {
            if (i > 0) { out.push(cur); cur = newLine(); }
            add(pieces[i], NORMAL, false);
          }
          continue;
        }
        switch (node.nodeName) {
          case 'B':
            if (node.className === 'e') cur.endHl = true;
            inside(node, HIGH);
            break;
          case 'I':
            cur.block = true;
            add(node.textContent, node.className ? parseInt(node.className.slice(1), 16) : NORMAL, false);
            break;
          case 'S':
            cur.prefix += node.textContent;
            break;
          case 'SPAN':
          case 'VAR':
            walk(node);
            break;
          case 'U':
            add(node.textContent, NORMAL, true);
            break;
          case 'A':
            // A link's words, highlighted or not, in the link colour; where
            // its characters stand and where it leads.
            cur.links.push({from: cur.chars.length, to: cur.chars.length + node.textContent.length,
              href: node.getAttribute('href')});
            for (var c = node.firstChild; c; c = c.nextSibling) {
              if (c.nodeName === 'B' && c.className === 'e') cur.endHl = true;
              add(c.textContent, LINK, c.nodeName === 'U');
            }
            break;
        }
      }
    })(blocks[b]);
    return out;
  }

  // A block is whole once the next has begun or the page is read in.
  function blockReady(b) {
    return !!blocks[b] && (!loading || b + 1 < blocks.length);
  }

  function getLine(n) {
    if (n < 1 || n > D.lines) return null;
    var b = blockOf(n);
    if (!blockReady(b)) { pending = true; return newLine(); }
    if (!parsed[b]) parsed[b] = parseBlock(b);
    return parsed[b][n - D.blocks[b]];
  }

  // The text of every line of a block as search reads it.
  function blockTexts(b) {
    if (texts[b]) return texts[b];
    var lines = blocks[b].textContent.split('\n');
    if (!D.unicode) return (texts[b] = lines.map(upper));
    var folded = lines.map(fold);
    origins[b] = folded.map(function (f) { return f.from; });
    return (texts[b] = folded.map(function (f) { return f.text; }));
  }

  // The characters of line n that a hit at `at` of its matched text covers,
  // from first to end; null when the hit begins or ends inside one.
  function hitSpan(n, at, length) {
    if (!D.unicode) return {first: at, end: at + length};
    var b = blockOf(n);
    blockTexts(b);
    var from = origins[b][n - D.blocks[b]], end = from[at + length];
    if ((at > 0 && from[at - 1] === from[at]) || from[at + length - 1] === end) return null;
    return {first: from[at], end: end};
  }

  // --- The screen: characters and attributes, shown row by row.

  var cells = [], shown = [];
  for (var r = 0; r < ROWS; r++) {
    cells.push({ch: new Array(COLS), at: new Array(COLS)});
    var div = document.createElement('div');
    tv.appendChild(div);
    shown.push('');
  }
  tv.setAttribute('role', 'application');
  tv.setAttribute('aria-label', 'The manual as the reader shows it');
  tv.tabIndex = 0;

  // A character of `w` cells at cell i of row c; the other half of a wide
  // one it covers shows blank.
  function setCell(c, i, ch, attr, w) {
    if (c.ch[i] === '' && i > 0) c.ch[i - 1] = ' ';
    if (i + w < COLS && c.ch[i + w] === '') c.ch[i + w] = ' ';
    c.ch[i] = ch;
    c.at[i] = attr;
    if (w === 2) { c.ch[i + 1] = ''; c.at[i + 1] = attr; }
  }
  // Text from a column on, in whole characters: one that would cross the
  // last column is left out.
  function put(col, row, attr, text) {
    var c = cells[row - 1], list = characters(text);
    for (var k = 0; k < list.length; k++) {
      var w = width(list[k]);
      if (w <= 0) continue;
      if (col + w - 1 > COLS) break;
      if (col >= 1) setCell(c, col - 1, list[k], attr, w);
      col += w;
    }
  }
  function recolour(col, row, attr, count) {
    var c = cells[row - 1];
    for (var i = 0; i < count; i++) if (col + i >= 1 && col + i <= COLS) c.at[col + i - 1] = attr;
  }
  function blankRow(row, attr) { put(1, row, attr, pad('', COLS)); }

  function esc(s) { return s.replace(/&/g, '&amp;').replace(/</g, '&lt;'); }

  // A cell's character as the row shows it: in a Unicode manual a
  // character beyond ASCII stands in a box of its cells, whatever width
  // the font that has it gives it.
  function cellHtml(ch, next) {
    if (!D.unicode || ch.length === 1 && ch.charCodeAt(0) < 0x80) return esc(ch);
    return '<i class=w' + (next === '' ? 2 : 1) + '>' + esc(ch) + '</i>';
  }

  // Each row as runs of one attribute; the cursor of a prompt is a run of
  // its own.
  function show() {
    var cur = st.cursor;
    for (var r = 0; r < ROWS; r++) {
      var c = cells[r], html = '', run = '', key = null, attr = 0, mark = false;
      for (var i = 0; i <= COLS; i++) {
        var isCur = !!cur && cur.row === r + 1 && cur.col === i + 1;
        var k = i < COLS ? c.at[i] + (isCur ? 'c' : '') : null;
        if (k !== key) {
          if (run) html += '<span class="a' + hex(attr) + (mark ? ' cur' : '') + '">' + run + '</span>';
          run = '';
          key = k;
          attr = c.at[i];
          mark = isCur;
        }
        if (i < COLS && c.ch[i] !== '') run += cellHtml(c.ch[i], c.ch[i + 1]);
      }
      if (html !== shown[r]) { tv.children[r].innerHTML = html; shown[r] = html; }
    }
  }

  // --- The text view.

  // A Unicode manual's text line as its characters, each with where it
  // starts in the line's text, its cells and its look.
  function lineCharacters(line) {
    if (line.cl) return line.cl;
    var list = characters(line.chars), at = 0;
    line.cl = list.map(function (ch) {
      var one = {ch: ch, at: at, w: width(ch), attr: line.attrs[at]};
      at += ch.length;
      return one;
    });
    return line.cl;
  }

  // Where the characters of a Unicode manual's line stand, scrolled
  // by h, as the reader lays them out: a character shows only where all its
  // cells do, right of the left mark; one that crosses the last column cuts
  // the line, and the one that ends there leaves for the right mark.
  function layOut(line, h) {
    var list = lineCharacters(line), x = 1 - h, first = h > 0 ? 2 : 1, shown = [];
    for (var k = 0; k < list.length; k++) {
      var ch = list[k];
      if (ch.w <= 0) continue;
      if (x + ch.w - 1 > COLS) {
        var last = shown[shown.length - 1], gone = null;
        if (last && last.col + last.ch.w - 1 === COLS) gone = shown.pop();
        return {shown: shown, cut: ch, gone: gone};
      }
      if (x >= first) shown.push({col: x, ch: ch});
      x += ch.w;
    }
    return {shown: shown, cut: null, gone: null};
  }

  // The attribute a cell of the text takes in the scheme.
  function look(x) {
    var a = attrs();
    return x === NORMAL ? a[0] : x === HIGH ? a[1] : x === LINK ? a[4] : x;
  }

  function drawUnicodeLine(line, row) {
    var a = attrs(), c = cells[row - 1], placed = layOut(line, st.h);
    for (var i = 0; i < COLS; i++) { c.ch[i] = ' '; c.at[i] = a[0]; }
    placed.shown.forEach(function (p) { setCell(c, p.col - 1, p.ch.ch, look(p.ch.attr), p.ch.w); });
    // A block line is cut off without the mark.
    if (placed.gone && !line.block) put(placed.gone.col, row, look(placed.gone.ch.attr), pad('', placed.gone.ch.w));
    if (placed.cut && !line.block) put(COLS, row, look(placed.cut.attr), '\u00bb');
    if (st.h > 0) put(1, row, line.endHl ? a[1] : a[0], '\u00ab');
  }

  function drawLine(n, row) {
    var a = attrs(), normal = a[0], high = a[1];
    var line = getLine(n);
    if (!line) { blankRow(row, normal); return; }
    var h = st.h, chars = line.chars, len = chars.length;
    if (D.unicode) { drawUnicodeLine(line, row); return; }
    var attrAt = function (i) { return look(line.attrs[i]); };
    var last = line.block || !line.endHl ? normal : high;
    var c = cells[row - 1];
    for (var col = 0; col < COLS; col++) {
      var i = h + col;
      c.ch[col] = i < len ? chars[i] : ' ';
      c.at[col] = i < len ? attrAt(i) : last;
    }
    if (!line.block) {
      // A character past the last column cuts the line off with the mark.
      for (var j = h + COLS; j < len; j++) {
        if (line.tab[j]) continue;
        last = attrAt(j);
        put(COLS, row, last, '\u00bb');
        break;
      }
    }
    if (h > 0) put(1, row, last, '\u00ab');
  }

  function bottomLine() { return st.top + AREA - 1; }

  function drawPage() {
    for (var j = 0; j < AREA; j++) drawLine(st.top + j, j + 2);
    st.hit = null;
  }

  // The last section whose start is not after top, the first when top lies
  // in front of them all; the starts increase.
  function sectionIndex(top) {
    var low = 1, high = D.barTitles.length;
    while (low < high) {
      var mid = low + Math.floor((high - low + 1) / 2);
      if (D.starts[mid - 1] <= top) low = mid; else high = mid - 1;
    }
    return low;
  }

  function updateIndicators() {
    var bar = attrs()[2];
    var last = Math.min(bottomLine(), D.lines);
    var percent = Math.floor((200 * last + D.lines) / (2 * D.lines));
    put(D.indicators[0], STATUS, bar, pad(String(last), D.counterWidth) + pad(String(percent), 4) + '%');
    if (D.barTitles.length) {
      var t = D.barTitles[sectionIndex(st.top) - 1];
      if (D.clearIndicator)
        put(D.indicators[1], 1, bar, ' '.repeat(D.indicators[2] - D.indicators[1] + 1));
      put(centred(D.indicators[1], D.indicators[2], columns(t)), 1, bar, t);
    }
  }

  function drawBars() {
    var bar = attrs()[2];
    put(1, 1, bar, D.titleBar);
    put(1, STATUS, bar, D.statusBar);
    updateIndicators();
  }

  function textView() {
    st.mode = 'text';
    st.cursor = null;
    pending = false;
    drawBars();
    drawPage();
    linksOnScreen();
    show();
    if (pending) setTimeout(function () { if (st.mode === 'text') textView(); }, 20);
    else shown_();
  }

  // The first whole screen, for whoever measures it.
  function shown_() {
    if (drawn) return;
    drawn = true;
    window.tome.drawnAt = performance.now();
  }

  // What needs the whole text waits until it is read in.
  function whenLoaded(fn) {
    if (!loading) return fn();
    document.addEventListener('DOMContentLoaded', fn);
  }

  function setTop(n) { st.top = Math.max(1, n); }

  // The section range that holds the top line; lines in front of the first
  // section count as the first.
  function sectionFirst() {
    var s = D.starts, c = s.length, t = st.top;
    if (c > 0 && t < s[0]) return s[0];
    for (var i = 0; i < c - 1; i++) if (s[i] <= t && t < s[i + 1]) return s[i];
    return c > 0 ? s[c - 1] : 1;
  }
  function sectionLast() {
    var s = D.starts, c = s.length, t = st.top;
    if (c > 0 && t < s[0]) return c > 1 ? s[1] - 1 : D.lines;
    for (var i = 0; i < c - 1; i++) if (s[i + 1] > t) return s[i + 1] - 1;
    return D.lines;
  }

  var moves = {
    down: function () { if (bottomLine() < D.lines) st.top++; },
    up: function () { if (st.top > 1) st.top--; },
    pageDown: function () { if (bottomLine() < D.lines) st.top += STEP; },
    pageUp: function () { if (st.top > 1) st.top = st.top < AREA ? 1 : st.top - STEP; },
    start: function () { st.top = 1; },
    end: function () { if (AREA < D.lines) st.top = D.lines - STEP; },
    halfDown: function () {
      if (bottomLine() < D.lines) st.top = Math.min(st.top + HALF, D.lines - STEP);
    },
    halfUp: function () { if (st.top > 1) st.top = Math.max(1, st.top - HALF); },
    right: function () { if (st.h <= D.shiftLimit) st.h++; },
    left: function () { if (st.h > 0) st.h--; },
    rightTab: function () { if (st.h <= D.shiftLimit) st.h += D.shiftStep; },
    leftTab: function () { st.h = st.h >= D.shiftStep ? st.h - D.shiftStep : 0; }
  };

  // Cells the writer drew (the title screen, a panel) over the screen from
  // a corner on.
  function drawScreen(screen, left, top) {
    left = left || 1;
    top = top || 1;
    for (var r = 0; r < screen.text.length; r++) {
      var c = cells[top + r - 1], row = rowCells(screen.text[r]), attrs = screen.attrs[r];
      if (left > 1 && c.ch[left - 1] === '') c.ch[left - 2] = ' ';
      for (var i = 0; i < row.length; i++) {
        c.ch[left + i - 1] = row[i];
        c.at[left + i - 1] = parseInt(attrs.substr(2 * i, 2), 16);
      }
      var after = left + row.length - 1;
      if (after < COLS && c.ch[after] === '') c.ch[after] = ' ';
    }
  }

  // --- The section menu.

  function drawMenu() {
    var m = D.menu, page = m.pages[st.sel - 1];
    drawScreen(m.screens[page]);
    // Each screen was drawn with its first item highlighted.
    var top = m.tops[page];
    recolour(m.cols[top - 1], m.rows[top - 1], m.screen, m.width);
    recolour(m.cols[st.sel - 1], m.rows[st.sel - 1], m.highlight, m.width);
  }

  function openMenu() {
    if (!D.menu) return;
    // The reader who went on to another section finds it chosen.
    var reading = sectionIndex(st.top);
    if (reading !== st.readSection) st.sel = reading;
    st.mode = 'menu';
    st.cursor = null;
    drawMenu();
    linksOnScreen();
    show();
    shown_();
  }

  function openSection(k) {
    st.sel = k;
    setTop(D.starts[k - 1] || 1);
    leaveMenu();
  }

  function leaveMenu() {
    st.filter = null;
    st.readSection = sectionIndex(st.top);
    textView();
  }

  // Opened from the menu: the anchor in the address, as the reader's
  // --section names it.
  function chooseSection(k) {
    history.replaceState(null, '', '#' + encodeURIComponent(D.anchors[k - 1] || 'section-' + k));
    openSection(k);
  }

  function menuKey(e) {
    var m = D.menu, n = D.barTitles.length, k = e.key;
    if (k === 'ArrowUp') st.sel = st.sel === 1 ? n : st.sel - 1;
    else if (k === 'ArrowDown') st.sel = st.sel === n ? 1 : st.sel + 1;
    else if (k === 'Home') st.sel = 1;
    else if (k === 'End') st.sel = n;
    else if (k === 'ArrowLeft') st.sel = m.left[st.sel - 1];
    else if (k === 'ArrowRight') st.sel = m.right[st.sel - 1];
    else if (k === 'PageUp') st.sel = m.pageUp[st.sel - 1];
    else if (k === 'PageDown') st.sel = m.pageDown[st.sel - 1];
    else if (k === 'Enter') {
      chooseSection(st.sel);
      return true;
    } else if (k === 'Escape') { leaveMenu(); return true; }
    else if (k === '/') { filterTo(''); return true; }
    else return false;
    drawMenu();
    show();
    return true;
  }

  // A key that types a character (one beyond the first plane is two units).
  function typedCharacter(e) {
    return Array.from(e.key).length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey;
  }

  // Text without its last character, a whole cluster.
  function withoutLast(s) {
    var list = characters(s);
    list.pop();
    return list.join('');
  }

  // --- The menu's filter: the titles that hold its text, a page at a time
  // in three columns, as the reader shows them.

  function filterTo(text) {
    var key = matchText(text), n = D.barTitles.length, list = [];
    for (var k = 1; k <= n; k++)
      if (!key || matchText(D.barTitles[k - 1].slice(2).replace(/\s+$/, '')).indexOf(key) >= 0) list.push(k);
    st.mode = 'filter';
    st.filter = {text: text, shown: list};
    if (list.length && list.indexOf(st.sel) < 0) st.sel = list[0];
    drawFilter();
    show();
  }

  function filterPlace() {
    var at = st.filter.shown.indexOf(st.sel);
    return at < 0 ? 1 : at + 1;
  }

  function drawFilter() {
    var F = D.menu.filter, shown = st.filter.shown, m = shown.length, per = 3 * F.rows;
    drawScreen(F.base);
    var p = filterPlace(), top = Math.floor((p - 1) / per) * per + 1;
    for (var q = top; q <= Math.min(m, top + per - 1); q++) {
      var title = F.titles[shown[q - 1] - 1];
      var col = F.cols[Math.floor((q - top) / F.rows)], at = F.first + (q - top) % F.rows;
      put(col, at, q === p ? D.menu.highlight : D.menu.screen, title + pad('', F.width - columns(title)));
    }
    if (m) {
      var page = ' PgUp/PgDn: page ' + ((top - 1) / per + 1) + ' of ' + Math.ceil(m / per) + ' ';
      put(centred(1, COLS, page.length), ROWS - 1, D.menu.screen, page);
    }
    var text = st.filter.text;
    if (text.length > 30) text = text.slice(-30);
    var line = F.line[0] + text + (m ? F.line[1] : F.line[2]);
    put(centred(1, COLS, line.length), ROWS, D.menu.screen, line);
  }

  function filterKey(e) {
    var F = D.menu.filter, shown = st.filter.shown, m = shown.length, k = e.key;
    var p = filterPlace(), per = 3 * F.rows;
    if (k === 'Escape') { st.filter = null; st.mode = 'menu'; drawMenu(); show(); return true; }
    if (k === 'Enter') { if (m) chooseSection(st.sel); return true; }
    if (k === 'Backspace') { filterTo(withoutLast(st.filter.text)); return true; }
    if (typedCharacter(e)) { filterTo(st.filter.text + k); return true; }
    if (!m) return true;
    if (k === 'ArrowUp') p = p === 1 ? m : p - 1;
    else if (k === 'ArrowDown') p = p === m ? 1 : p + 1;
    else if (k === 'Home') p = 1;
    else if (k === 'End') p = m;
    else if (k === 'ArrowLeft') p = Math.max(1, p - F.rows);
    else if (k === 'ArrowRight') p = Math.min(m, p + F.rows);
    else if (k === 'PageUp') p = Math.max(1, p - per);
    else if (k === 'PageDown') p = Math.min(m, p + per);
    else return false;
    st.sel = shown[p - 1];
    drawFilter();
    show();
    return true;
  }

  // --- Search.

  function promptRow() {
    var a = attrs()[3];
    var text = ' ' + (st.asking === 'f' ? D.prompt : st.asking);
    var used = columns(st.field), field = st.field + pad('', D.field - used);
    put(1, STATUS, a, text + field);
    st.cursor = {col: text.length + Math.min(used, D.field - 1) + 1, row: STATUS};
  }

  // F asks for its text, / and ? for theirs.
  function startSearch(asking) {
    st.mode = 'prompt';
    st.asking = asking;
    st.field = asking === 'f' ? st.searchText : st.findText;
    // As in the reader's line editor: a character typed first replaces the
    // text shown, any other key first keeps it for editing.
    st.firstKey = true;
    promptRow();
    show();
  }

  function promptKey(e) {
    var k = e.key;
    if (k === 'Escape') {
      if (st.asking === 'f') st.repeatOnEnter = false;
      textView();
      return true;
    }
    if ((k === 'Enter' || k === 'ArrowUp' || k === 'ArrowDown') && st.asking !== 'f') {
      if (!st.field) { textView(); return true; }
      st.findText = st.field;
      st.findKey = matchText(st.field);
      st.findBackward = st.asking === D.findPrompts[1];
      st.mode = 'text';
      st.cursor = null;
      whenLoaded(function () { find(st.findBackward); });
      return true;
    }
    if (k === 'Enter' || k === 'ArrowUp' || k === 'ArrowDown') {
      st.searchText = st.field;
      st.searchKey = matchText(st.field);
      st.repeatOnEnter = true;
      st.mode = 'scope';
      var a = attrs()[3], q = D.scope;
      put(1, STATUS, a, q + (st.global ? 'G ' : 'L '));
      st.cursor = {col: q.length + 1, row: STATUS};
      show();
      return true;
    }
    var typed = typedCharacter(e);
    if (typed && st.firstKey && (k >= ' ' && k <= '}' || k.codePointAt(0) >= 128)) st.field = '';
    st.firstKey = false;
    if (k === 'Backspace') st.field = withoutLast(st.field);
    else if (typed) {
      if (st.field.length < D.field) st.field += k;
    } else return false;
    promptRow();
    show();
    return true;
  }

  function scopeKey(e) {
    var k = e.key.length === 1 ? e.key.toUpperCase() : e.key;
    if (k !== 'G' && k !== 'L' && k !== 'Enter' && k !== 'Escape') return true;
    if (k === 'G') st.global = true;
    if (k === 'L') st.global = false;
    st.rangeFirst = st.global ? 1 : sectionFirst();
    st.rangeLast = st.global ? D.lines : sectionLast();
    st.cursor = null;
    st.mode = 'text';
    if (k === 'Escape') { textView(); return true; }
    whenLoaded(function () { scan(false); });
    return true;
  }

  function repeatSearch() {
    if (st.searchText) whenLoaded(function () { scan(true); });
  }

  // Where the line's text holds the key, as the reader reads a line: the
  // margin in front of a text line is not part of it.
  function findInLine(n, text, key, from) {
    for (var at = text.indexOf(key, from || 0); at >= 0; at = text.indexOf(key, at + 1)) {
      var span = hitSpan(n, at, key.length);
      if (!span) continue;
      var line = getLine(n), i = span.first - line.prefix.length;
      if (line.block || i < 0 || i >= D.margin) return at;
    }
    return -1;
  }

  // The cells that show a hit's characters, where the screen shows them.
  function paintHit(n, row, at, length) {
    var line = getLine(n), span = hitSpan(n, at, length);
    if (D.unicode) {
      var first = span.first - line.prefix.length, end = span.end - line.prefix.length;
      layOut(line, st.h).shown.forEach(function (p) {
        if (p.ch.at >= first && p.ch.at < end) recolour(p.col, row, D.hitAttr, p.ch.w);
      });
      return;
    }
    for (var j = span.first; j < span.end; j++) {
      var i = j - line.prefix.length, col = i - st.h + 1;
      if (i >= 0 && col >= 1 && col <= COLS) recolour(col, row, D.hitAttr, 1);
    }
  }

  // Lines from the first of the range (a repeat: from the line after the
  // last hit) to its last; the first that holds the text is shown.
  function scan(repeat) {
    var from = repeat && st.resume > 0 ? st.resume : st.rangeFirst;
    var key = st.searchKey, hit = 0, at = -1;
    for (var n = Math.max(from, 1); key && n <= st.rangeLast && !hit;) {
      var b = blockOf(n), lines = blockTexts(b), base = D.blocks[b];
      // The text ends with a line end: the last piece is no line.
      var end = Math.min(st.rangeLast, base + lines.length - 2);
      for (; n <= end; n++) {
        at = findInLine(n, lines[n - base], key);
        if (at >= 0) { hit = n; break; }
      }
      if (!hit) n = end + 1;
    }
    if (!hit) { fail(repeat); return; }
    st.resume = hit + 1;
    // The hit stands on its row, or where it is near the start.
    st.top = Math.max(1, hit - (D.hitRow - 2));
    textView();
    paintHit(hit, hit - st.top + 2, at, key.length);
    st.hit = hit;
    show();
  }

  function lineText(n) {
    var b = blockOf(n);
    return blockTexts(b)[n - D.blocks[b]];
  }

  // / and ?: from the last hit while it is on the screen, else from the top
  // line forward or the line above it backward; round the ends.
  function find(backward) {
    var found = st.found, start = st.top;
    if (found && found >= st.top && found <= bottomLine()) start = backward ? found - 1 : found + 1;
    else if (backward) start = st.top - 1;
    var key = st.findKey, n = start, hit = 0;
    for (var seen = 0; seen < D.lines; seen++) {
      if (n < 1) n = D.lines;
      if (n > D.lines) n = 1;
      if (findInLine(n, lineText(n), key) >= 0) { hit = n; break; }
      n += backward ? -1 : 1;
    }
    if (!hit) { textView(); standing(D.findMessages[2]); return; }
    st.found = hit;
    st.top = Math.max(1, hit - (D.hitRow - 2));
    textView();
    paintScreenHits(key);
    if (backward ? hit > start : hit < start) standing(D.findMessages[backward ? 1 : 0]);
    show();
  }

  function findAgain(reverse) {
    if (st.findText) whenLoaded(function () { find(st.findBackward !== reverse); });
  }

  // Every hit on the screen, where the line shows it.
  function paintScreenHits(key) {
    for (var n = st.top; n <= Math.min(bottomLine(), D.lines); n++) {
      var text = lineText(n), row = n - st.top + 2;
      for (var at = findInLine(n, text, key); at >= 0; at = findInLine(n, text, key, at + key.length))
        paintHit(n, row, at, key.length);
    }
  }

  // A message on the status row until the next key draws the bars.
  function standing(msg) {
    blankRow(STATUS, attrs()[0]);
    put(centred(1, COLS, msg.length), STATUS, D.failureAttr, msg);
    show();
  }

  function fail(repeat) {
    var msg = D.failures[(repeat ? 2 : 0) + (st.global ? 0 : 1)];
    blankRow(STATUS, attrs()[0]);
    put(centred(1, COLS, msg.length), STATUS, D.failureAttr, msg);
    show();
    clearTimeout(st.timer);
    st.timer = setTimeout(function () {
      if (st.mode === 'text') { drawBars(); show(); }
    }, D.failureMs);
  }

  // --- Links on the screen: L picks a link to a section and follows it,
  // Backspace goes back to where the last one was followed from, a click on
  // a link's cells follows it.

  // Where each character of a line's text shows on its row, by its place
  // in the text: its column and cells; none under an edge mark or off the
  // screen.
  function shownColumns(line) {
    var at = [];
    if (D.unicode && !line.block) {
      layOut(line, st.h).shown.forEach(function (p) { at[p.ch.at] = {col: p.col, w: p.ch.w}; });
      return at;
    }
    var first = st.h > 0 ? 2 : 1, last = COLS;
    for (var j = st.h + COLS; j < line.chars.length; j++) if (!line.tab[j]) { last = COLS - 1; break; }
    for (var i = 0; i < line.chars.length; i++) {
      var col = i - st.h + 1;
      if (col >= first && col <= last) at[i] = {col: col, w: 1};
    }
    return at;
  }

  // The links that show on the screen, in the order of their lines and
  // places: the section each leads to (0 for a web address), the cells of
  // its characters.
  function linksShown() {
    var out = [];
    for (var n = st.top; n <= Math.min(bottomLine(), D.lines); n++) {
      var line = getLine(n);
      if (!line.links.length) continue;
      var at = shownColumns(line);
      line.links.forEach(function (l) {
        var m = /^#section-(\d+)$/.exec(l.href), cols = [];
        for (var i = l.from; i < l.to; i++) if (at[i]) cols.push(at[i]);
        if (cols.length) {
          out.push({line: n, row: n - st.top + 2, section: m ? Number(m[1]) : 0, href: l.href, cols: cols});
        }
      });
    }
    return out;
  }

  function pickLink() {
    var links = linksShown().filter(function (l) { return l.section > 0; });
    if (!links.length) { message(D.noLinks); return; }
    if (links.length === 1) { followLink(links[0].section); return; }
    st.mode = 'pick';
    st.pick = {links: links, chosen: 0};
    put(1, STATUS, D.pickAttrs[0], D.pickPrompt);
    paintChoice(links[0], true);
    show();
  }

  // The chosen link in the pick list's colours (a cell for each of its
  // characters, as the reader paints it); the others as the page has them.
  function paintChoice(link, chosen) {
    if (!chosen) { drawLine(link.line, link.row); return; }
    link.cols.forEach(function (c) { recolour(c.col, link.row, D.pickAttrs[1], 1); });
  }

  function pickKey(e) {
    var p = st.pick, count = p.links.length, k = e.key, step = 0;
    if (k === 'ArrowUp' || k === 'ArrowLeft') step = count - 1;
    if (k === 'ArrowDown' || k === 'ArrowRight') step = 1;
    if (step) {
      paintChoice(p.links[p.chosen], false);
      p.chosen = (p.chosen + step) % count;
      paintChoice(p.links[p.chosen], true);
      show();
    } else if (k === 'Escape') {
      textView();
    } else if (k === 'Enter' || k === 'l' || k === 'L') {
      followLink(p.links[p.chosen].section);
    }
    return true;
  }

  // A message on the status row until Esc.
  function message(line) {
    st.mode = 'message';
    put(1, STATUS, attrs()[3], line);
    show();
  }

  // A link followed keeps the place it was followed from in the browser's
  // history, so that Back (or Backspace) comes to the same line and offset.
  function followLink(section) {
    history.replaceState(Object.assign({}, history.state, {top: st.top, h: st.h}), '', location.href);
    history.pushState({link: true}, '', '#' + encodeURIComponent(D.anchors[section - 1] || 'section-' + section));
    comeBack();
  }

  function goBack() {
    if (history.state && history.state.link) history.back();
  }

  // The link whose cells hold a column of a row, or none.
  function linkAt(col, row) {
    var links = linksShown();
    for (var i = 0; i < links.length; i++) {
      if (links[i].row !== row) continue;
      for (var j = 0; j < links[i].cols.length; j++) {
        var c = links[i].cols[j];
        if (col >= c.col && col < c.col + c.w) return links[i];
      }
    }
    return null;
  }

  // --- Panels over the page (the info panel, the keys), until a key.

  function panel(p) {
    drawScreen(p.cells, p.left, p.top);
    st.mode = 'panel';
    show();
  }

  // --- Saving, colours, program links.

  // A section's title as a file name that every system takes: letters,
  // digits, dots and dashes, the rest made dashes.
  function fileName(title) {
    var name = title.replace(/[^\p{L}\p{N}._-]+/gu, '-').replace(/^[-.]+|[-.]+$/g, '');
    return (name || 'section') + '.txt';
  }

  function saveSection() {
    var first = sectionFirst(), last = sectionLast(), out = [];
    for (var n = first; n <= last; n++) {
      var line = getLine(n);
      if (line.prefix.slice(0, 3) === '-C-') continue;  // for the screen only
      out.push(line.chars.replace(/\s+$/, ''));
    }
    var blob = new Blob([out.join('\n') + '\n'], {type: 'text/plain;charset=utf-8'});
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = D.starts.length ? fileName(D.barTitles[sectionIndex(st.top) - 1]) : 'manual.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
  }

  function applyScheme(s) {
    st.scheme = s;
    var a = attrs(), root = document.documentElement.style;
    root.setProperty('--nf', 'var(--c' + (a[0] & 15) + ')');
    root.setProperty('--nb', 'var(--c' + (a[0] >> 4) + ')');
    root.setProperty('--hf', 'var(--c' + (a[1] & 15) + ')');
    root.setProperty('--hb', 'var(--c' + (a[1] >> 4) + ')');
    root.setProperty('--lf', 'var(--c' + (a[4] & 15) + ')');
    chooser.value = String(s);
    if (st.mode === 'menu') return;
    var hit = st.hit;
    textView();
    if (hit) st.hit = hit;
  }

  var chooser = document.createElement('select');
  chooser.setAttribute('aria-label', 'Colours');
  for (var s = 0; s < D.schemes.length; s++) {
    var o = document.createElement('option');
    o.value = String(s);
    o.textContent = 'Colours ' + s;
    chooser.appendChild(o);
  }
  chooser.addEventListener('change', function () { chooseScheme(Number(chooser.value)); tv.focus(); });
  function chooseScheme(s) {
    document.documentElement.classList.add('chosen');
    applyScheme(s);
  }
  if (light) {
    light.addEventListener('change', function () {
      if (!document.documentElement.classList.contains('chosen')) applyScheme(preferredScheme());
    });
  }
  var label = document.createElement('span');
  label.className = 'hint';
  label.textContent = ' Keys as in the reader; H for a list. ';
  var linkList = document.createElement('ul');
  linkList.setAttribute('aria-label', 'Program links');
  tools.appendChild(chooser);
  tools.appendChild(label);
  tools.appendChild(linkList);

  function copy(text) {
    if (navigator.clipboard && window.isSecureContext)
      return navigator.clipboard.writeText(text);
    var field = document.createElement('textarea');
    field.value = text;
    document.body.appendChild(field);
    field.select();
    try { document.execCommand('copy'); } catch (err) { /* nothing to copy with */ }
    field.remove();
  }

  // The program links on the screen, each with its command to copy; the
  // page never starts a program.
  function linksOnScreen() {
    linkList.textContent = '';
    if (st.mode !== 'text') return;
    for (var n = st.top; n <= Math.min(bottomLine(), D.lines); n++) {
      var line = getLine(n), m = /^\[X[^:\]]*:([^\]]*)\]/.exec(line.prefix);
      if (!m) continue;
      var li = document.createElement('li'), code = document.createElement('code');
      var button = document.createElement('button');
      code.textContent = m[1].trim();
      button.textContent = 'Copy';
      button.addEventListener('click', copy.bind(null, code.textContent));
      li.appendChild(document.createTextNode(line.chars.trim() + ': '));
      li.appendChild(code);
      li.appendChild(document.createTextNode(' '));
      li.appendChild(button);
      linkList.appendChild(li);
    }
  }

  // --- Keys.

  function textKey(e) {
    var k = e.key, lower = k.length === 1 ? k.toLowerCase() : k;
    if (st.repeatOnEnter && !(k === 'F10')) {
      st.repeatOnEnter = k === 'Enter';
      if (st.repeatOnEnter) { repeatSearch(); return true; }
    }
    if (e.altKey && lower === 'c' || e.altKey && e.code === 'KeyC') {
      chooseScheme(st.scheme >= D.schemes.length - 1 ? 0 : st.scheme + 1);
      return true;
    }
    // g and G are told apart, as a pager's users expect; Ctrl+B is a page
    // back (Ctrl+F, Ctrl+D and Ctrl+U stay the browser's).
    if (k === 'g' || k === 'G') lower = k === 'g' ? 'Home' : 'End';
    if (e.ctrlKey && lower === 'b') lower = 'PageUp';
    if (e.ctrlKey && k === 'PageUp') lower = 'Home';
    if (e.ctrlKey && k === 'PageDown') lower = 'End';
    if (e.ctrlKey && k === 'ArrowRight') lower = 'Tab';
    if (e.ctrlKey && k === 'ArrowLeft') lower = 'ShiftTab';
    if (k === 'Tab' && e.shiftKey || k === 'Delete') lower = 'ShiftTab';
    var move = {
      ArrowDown: 'down', ' ': 'down', j: 'down', ArrowUp: 'up', k: 'up',
      PageDown: 'pageDown', PageUp: 'pageUp', b: 'pageUp', d: 'halfDown', u: 'halfUp',
      Home: 'start', '<': 'start',
      End: 'end', '>': 'end', ArrowRight: 'right', ArrowLeft: 'left', Tab: 'rightTab',
      ShiftTab: 'leftTab'
    }[lower];
    if (move && !(e.ctrlKey && lower.length === 1)) {
      moves[move]();
      textView();
      return true;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return false;
    // n goes the way of the last / or ?, N the other way.
    if (k === 'n' || k === 'N') { findAgain(k === 'N'); return true; }
    switch (lower) {
      case 'f': startSearch('f'); return true;
      case '/': case '?': startSearch(k); return true;
      case 'r': repeatSearch(); return true;
      case 'm': case 'F10': case 'Escape': openMenu(); return true;
      case 'l': pickLink(); return true;
      case 'Backspace': goBack(); return true;
      case 'i': panel(D.infoPanel); return true;
      case 'h': panel(D.keysPanel); return true;
      case 't': if (D.output === 2 || D.output === 3) whenLoaded(saveSection); return true;
      case 'p': if (D.output === 1 || D.output === 3) window.print(); return true;
      case 'x': var b = linkList.querySelector('button'); if (b) b.focus(); return true;
    }
    return false;
  }

  document.addEventListener('keydown', function (e) {
    var t = e.target;
    if (t && t !== tv && t !== document.body && t !== document.documentElement) return;
    var done;
    switch (st.mode) {
      case 'menu': done = menuKey(e); break;
      case 'filter': done = filterKey(e); break;
      case 'prompt': done = promptKey(e); break;
      case 'scope': done = scopeKey(e); break;
      case 'panel': done = true; textView(); break;
      case 'pick': done = pickKey(e); break;
      case 'message':
        done = true;
        if (e.key === 'Escape') { st.mode = 'text'; drawBars(); show(); }
        break;
      default: done = textKey(e);
    }
    if (done) e.preventDefault();
  });

  // The wheel scrolls the text three lines a notch, as the reader's
  // terminal sends arrow keys for it; a click on a menu item opens it.
  tv.addEventListener('wheel', function (e) {
    if (st.mode !== 'text' || !e.deltaY) return;
    for (var i = 0; i < 3; i++) moves[e.deltaY > 0 ? 'down' : 'up']();
    textView();
    e.preventDefault();
  }, {passive: false});
  // The cell of the screen under the mouse.
  function cellAt(e) {
    var box = tv.getBoundingClientRect();
    return {col: Math.floor((e.clientX - box.left) / (box.width / COLS)) + 1,
      row: Math.floor((e.clientY - box.top) / (box.height / ROWS)) + 1};
  }
  tv.addEventListener('click', function (e) {
    var at = cellAt(e), col = at.col, row = at.row;
    if (st.mode === 'text') {
      var link = linkAt(col, row);
      if (link && link.section) followLink(link.section);
      else if (link) window.open(link.href, '_blank', 'noopener');
      return;
    }
    if (st.mode !== 'menu') return;
    var m = D.menu, page = m.pages[st.sel - 1];
    for (var k = 1; k <= D.barTitles.length; k++) {
      var c = m.cols[k - 1];
      if (m.pages[k - 1] === page && m.rows[k - 1] === row && col >= c && col < c + m.width) {
        chooseSection(k);
        return;
      }
    }
  });

  // The pointer tells a link's cells on the screen.
  tv.addEventListener('mousemove', function (e) {
    var at = cellAt(e);
    tv.style.cursor = st.mode === 'text' && linkAt(at.col, at.row) ? 'pointer' : '';
  });

  // A link between sections in the text below the screen opens its section
  // on the screen, as one followed there.
  document.addEventListener('click', function (e) {
    var a = e.target.closest ? e.target.closest('#doc a[href^="#section-"]') : null;
    if (!a || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    e.preventDefault();
    followLink(Number(a.getAttribute('href').slice(9)));
  });
  function comeBack() {
    var place = history.state;
    if (!place || !place.top) {
      st.h = 0;
      return followHash();
    }
    st.h = place.h || 0;
    setTop(place.top);
    textView();
    window.scrollTo(0, 0);
    return true;
  }

  // A link to a section's anchor (or to #section-N) opens that section on
  // the screen.
  function followHash() {
    var name = decodeURIComponent(location.hash.slice(1)), k = D.anchors.indexOf(name) + 1;
    var m = /^section-(\d+)$/.exec(name);
    if (!k && m) k = Number(m[1]);
    if (k < 1 || k > D.starts.length) return false;
    openSection(k);
    window.scrollTo(0, 0);
    return true;
  }
  // Back and Forward come as popstate, a fragment typed as hashchange.
  window.addEventListener('popstate', comeBack);
  window.addEventListener('hashchange', comeBack);

  window.tome = {state: st, data: D, drawnAt: 0};
  document.addEventListener('DOMContentLoaded', function () {
    loading = false;
    if (pending && st.mode === 'text') textView();
  });
  document.body.classList.add('js');
  tv.hidden = false;
  tools.hidden = false;
  applyScheme(st.scheme);
  if (!followHash()) {
    if (D.menu) openMenu(); else textView();
  }
  tv.focus({preventScroll: true});
})();
