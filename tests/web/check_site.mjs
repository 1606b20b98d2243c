// Checks a Quillbox web site as a browser and the standards see it: every page valid
// (the Nu Html Checker), accessible (axe-core), loading with no console error and
// fetching nothing from elsewhere, its local links resolving; each area's pages, in
// order, holding exactly the entries of its classic FILES.BBS (name, size, date and
// description lines); the index, new.html and files.json agreeing with them; the
// filter box and the sortable columns working when typed into and clicked in
// headless Chromium; the pages whole without JavaScript, on a phone and in print.
//
// Usage: node check_site.mjs --site DIR --classic DIR [--links TEMPLATE]
//   --classic DIR   DIR/AREA/FILES.BBS is the classic list of area AREA
//   --links         the /URL template the site was written with, if any
// The browser is $CHROMIUM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const { values: options } = parseArgs({
  options: { site: { type: 'string' }, classic: { type: 'string' }, links: { type: 'string' } },
});
if (!options.site || !options.classic) {
  console.error('usage: node check_site.mjs --site DIR --classic DIR [--links TEMPLATE]');
  process.exit(2);
}
const site = path.resolve(options.site);
const classicDir = path.resolve(options.classic);

// Code page 437 as shown on screen: 00h-1Fh and 7Fh as their glyphs, NUL as a space.
const CP437 =
  ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ' +
  '[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗' +
  '╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
assert.equal([...CP437].length, 256);
const fromCp437 = (bytes) => Array.from(bytes, (b) => [...CP437][b]).join('');

// The entries of a classic FILES.BBS: its first line's name (12 columns), size, date
// and one-line description, then the lines indented by 33 spaces; an empty line ends
// an entry with an extended description; the last line counts the entries.
function readClassic(file) {
  const bytes = fs.readFileSync(file);
  const lines = [];
  for (let at = 0; at < bytes.length; ) {
    let end = bytes.indexOf('\r\n', at);
    if (end < 0) end = bytes.length;
    lines.push(bytes.subarray(at, end));
    at = end + 2;
  }
  const header = fromCp437(lines[0]);
  assert.match(header, /^This is a FILES\.BBS of the directory /, `${file}: its first line`);
  const trailer = fromCp437(lines[lines.length - 1]);
  const counted = /^(\d+) files processed\.$/.exec(trailer);
  assert.ok(counted, `${file}: its last line is "N files processed.", not ${JSON.stringify(trailer)}`);
  const entries = [];
  for (const raw of lines.slice(2, -1)) {
    const line = fromCp437(raw);
    if (line === '') continue;
    if (line.startsWith(' '.repeat(33))) {
      assert.ok(entries.length > 0, `${file}: a further line before any entry`);
      entries[entries.length - 1].description.push(line.slice(33));
      continue;
    }
    const m = /^ +(\d+) (\d\d)-(\d\d)-(\d{4}) (.*)$/s.exec(line.slice(12));
    assert.ok(m, `${file}: not an entry's first line: ${JSON.stringify(line)}`);
    const missing = m[1] === '0' && m[2] === '00' && m[3] === '00' && m[4] === '1980';
    entries.push({
      name: line.slice(0, 12).trimEnd(),
      onDisk: !missing,
      size: m[1],
      date: `${m[4]}-${m[2]}-${m[3]}`,
      description: [m[5]],
    });
  }
  assert.equal(entries.length, Number(counted[1]), `${file}: the count in its last line`);
  return entries;
}

const classic = new Map();  // area name -> entries
for (const area of fs.readdirSync(classicDir)) {
  const file = path.join(classicDir, area, 'FILES.BBS');
  if (fs.existsSync(file)) classic.set(area, readClassic(file));
}
const json = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
const pages = fs.readdirSync(site).filter((f) => f.endsWith('.html')).sort();

let browser;
let profile;
before(async () => {
  const executablePath = process.env.CHROMIUM;
  assert.ok(executablePath, 'CHROMIUM names no browser');
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbox-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath, headless: true, userDataDir: profile, args });
});
after(async () => {
  if (browser) await browser.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// A page of the site in a fresh tab; `problems` collects console errors, script
// errors, failed loads and every request for anything outside the site.
async function open(file, { javascript = true, viewport = { width: 1280, height: 900 } } = {}) {
  const page = await browser.newPage();
  const problems = [];
  await page.setJavaScriptEnabled(javascript);
  await page.setViewport(viewport);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('file://') && fileURLToPath(url).startsWith(site + path.sep)) {
      request.continue();
    } else {
      problems.push(`fetched from elsewhere: ${url}`);
      request.abort();
    }
  });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`failed to load: ${request.url()}`));
  await page.goto(pathToFileURL(path.join(site, file)).href, { waitUntil: 'load' });
  return { page, problems };
}

// What a page shows: its table's rows, cell by cell (a cell spanning two columns
// leaves the second one `covered`), its navigation and its links.
function extract() {
  const table = document.getElementById('files');
  const rowsOf = (section) => Array.from(section ? section.rows : [], (row) => {
    const cells = [];
    for (const cell of row.cells) {
      const link = cell.querySelector('a');
      cells.push({ text: cell.innerText, none: cell.classList.contains('none'), href: link && link.getAttribute('href') });
      for (let k = 1; k < cell.colSpan; k++) cells.push({ covered: true });
    }
    return { cells, failed: row.classList.contains('failed') };
  });
  const summary = document.querySelector('.summary');
  return {
    lang: document.documentElement.lang,
    title: document.title,
    generator: document.querySelector('meta[name="generator"]')?.content,
    h1: document.querySelectorAll('h1').length,
    headings: table ? Array.from(table.tHead.rows[0].cells, (th) => [th.textContent, th.getAttribute('scope')]) : [],
    rows: table ? rowsOf(table.tBodies[0]) : [],
    foot: table ? rowsOf(table.tFoot) : [],
    navs: Array.from(document.querySelectorAll('nav .pages'), (p) => ({
      text: p.innerText.replace(/\s+/g, ' ').trim(),
      links: Array.from(p.querySelectorAll('a'), (a) => ({ text: a.textContent, href: a.getAttribute('href'), rel: a.rel })),
    })),
    summary: summary && summary.innerText,
    links: Array.from(document.querySelectorAll('a[href]'), (a) => a.getAttribute('href')),
    empty: document.querySelector('.empty') !== null,
    filterLabel: document.querySelector('label[for="filter"]')?.textContent,
  };
}

const shown = new Map();  // page file -> what it shows, with JavaScript
const external = (href) => /^[a-z][a-z0-9+.-]*:/i.test(href);

test('every page and the style sheet are valid by the Nu Html Checker', () => {
  const jar = path.join(path.dirname(require.resolve('vnu-jar')), 'build', 'dist', 'vnu.jar');
  let report;
  try {
    const files = [...pages, 'quillbox.css'].map((f) => path.join(site, f));
    execFileSync('java', ['-jar', jar, '--errors-only', '--format', 'json', '--also-check-css', ...files],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    return;
  } catch (error) {
    report = error.stderr.toString();
  }
  const messages = JSON.parse(report).messages.map((m) =>
    `${path.basename(m.url || '')}:${m.lastLine ?? ''}: ${m.message} ${JSON.stringify(m.extract ?? '')}`);
  assert.fail(`the checker reports:\n${messages.join('\n')}`);
});

for (const file of pages) {
  test(`${file}: loads cleanly, has no accessibility violation, its links resolve`, async () => {
    const { page, problems } = await open(file);
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const violations = await page.evaluate(async () => {
      // Without preloading, axe-core does not fetch the style sheet again itself (which a
      // file: URL refuses, with a console error of its own).
      const results = await window.axe.run(document, { resultTypes: ['violations'], preload: false });
      return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help} at ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
    });
    const seen = await page.evaluate(extract);
    await page.close();
    shown.set(file, seen);  // for the checks below, whatever this one finds
    assert.deepEqual(problems, [], 'console errors, failed loads or requests for other places');
    assert.deepEqual(violations, [], 'axe-core violations');
    assert.equal(seen.lang, 'en');
    assert.match(seen.generator, /^quillbox /, 'the generator mark');
    assert.equal(seen.h1, 1, 'one main heading');
    for (const [text, scope] of seen.headings) assert.equal(scope, 'col', `the heading ${text} has scope="col"`);
    if (seen.rows.length > 0) assert.ok(seen.filterLabel, 'the filter box has a label');
    for (const href of seen.links.filter((h) => !external(h))) {
      assert.ok(fs.existsSync(path.join(site, href.split('#')[0])), `the link ${href} resolves`);
    }
  });
}

// The site's entries of one area, following its pages from the first by their "next
// page" links, with each page's place in the run: "page N of M", previous, next, index.
function areaPages(first) {
  const files = [];
  for (let file = first; file; ) {
    assert.ok(!files.includes(file), `the pages of ${first} run in a circle at ${file}`);
    files.push(file);
    const seen = shown.get(file);
    assert.ok(seen, `${file} is a page of the site`);
    assert.equal(seen.navs.length, 2, `${file} has a navigation at the top and at the bottom`);
    file = seen.navs[0].links.find((l) => l.rel === 'next')?.href;
  }
  const rows = [];
  files.forEach((file, i) => {
    const seen = shown.get(file);
    for (const nav of seen.navs) {
      assert.ok(nav.text.startsWith(`page ${i + 1} of ${files.length} `), `${file}: "${nav.text}"`);
      const rel = (r) => nav.links.find((l) => l.rel === r)?.href;
      assert.equal(rel('prev'), i > 0 ? files[i - 1] : undefined, `${file}: its previous page`);
      assert.equal(rel('next'), i + 1 < files.length ? files[i + 1] : undefined, `${file}: its next page`);
      assert.ok(nav.links.some((l) => l.href === 'index.html' && l.text === 'index'), `${file}: its link to the index`);
    }
    if (i + 1 < files.length) assert.equal(seen.rows.length, 500, `${file} is full: 500 entries`);
    assert.ok(seen.rows.length <= 500, `${file}: at most 500 entries`);
    for (const row of seen.rows) rows.push({ ...fileRow(row, 3), page: file });
  });
  return { files, rows };
}

// A row of a table of files: name, size and date or "not on disk", the description
// lines in column `descriptionColumn`.
function fileRow(row, descriptionColumn) {
  const [name, size, date] = row.cells;
  return {
    name: name.text,
    href: name.href,
    onDisk: !size.none,
    size: size.none ? null : size.text,
    date: size.none ? null : date.text,
    missingText: size.none ? size.text : null,
    description: row.cells[descriptionColumn].text.split('\n'),
    cells: row.cells,
  };
}

function sameAsClassic(where, row, entry) {
  const label = `${where}: ${JSON.stringify(entry.name)}`;
  assert.equal(row.name.slice(0, 12).trimEnd(), entry.name, `${label}: the name`);
  assert.equal(row.onDisk, entry.onDisk, `${label}: on disk or not`);
  if (row.onDisk) {
    assert.equal(row.size, entry.size, `${label}: the size`);
    assert.equal(row.date, entry.date, `${label}: the date`);
  } else {
    assert.equal(row.missingText, 'not on disk', `${label}: says it is not on disk`);
  }
  assert.deepEqual(row.description, entry.description, `${label}: the description lines`);
}

// Where the site links file names: the area and the name each link carries.
function linkMatcher() {
  if (!options.links) return null;
  const pattern = options.links.replace(/[.*+?^$()|[\]\\]/g, '\\$&').replace(/\{(area|name)\}/g, '([^/?#]*)');
  const fields = [...options.links.matchAll(/\{(area|name)\}/g)].map((m) => m[1]);
  const re = new RegExp(`^${pattern}$`);
  return (href) => {
    const m = re.exec(href);
    if (!m) return null;
    return Object.fromEntries(fields.map((f, i) => [f, decodeURIComponent(m[i + 1])]));
  };
}

test('each area written has its pages, and they list exactly its classic list', () => {
  const index = shown.get('index.html');
  const links = linkMatcher();
  assert.ok(index, 'index.html');
  let checked = 0;
  for (const row of index.rows.filter((r) => !r.failed)) {
    const area = row.cells[0].text;
    const entries = classic.get(area);
    assert.ok(entries, `the classic list of ${area} is in ${classicDir}`);
    const { rows } = areaPages(row.cells[0].href);
    assert.equal(rows.length, entries.length, `${area}: as many entries on its pages as in its classic list`);
    rows.forEach((r, i) => {
      sameAsClassic(`${area} #${i + 1} on ${r.page}`, r, entries[i]);
      if (links && r.onDisk && r.name !== '..' && r.name !== '.') {
        assert.deepEqual(links(r.href), { area, name: r.name }, `${area}: the link of ${r.name}`);
      }
    });
    checked++;
  }
  assert.equal(checked, classic.size, 'every classic list has its area on the index');
});

test('the index has a row per area with its figures, the totals and the date of the run', () => {
  const index = shown.get('index.html');
  let files = 0, bytes = 0n, newest = '';
  for (const row of index.rows) {
    const [name, , count, size, last] = row.cells.map((c) => c.text);
    if (row.failed) {
      assert.match(row.cells[1].text, /not written this run/, `${name} is marked as not written`);
      assert.equal(classic.has(name), false, `${name} was not written, yet has a classic list`);
      continue;
    }
    const entries = classic.get(name);
    const onDisk = entries.filter((e) => e.onDisk);
    const dates = onDisk.map((e) => e.date).sort();
    assert.equal(count, String(entries.length), `${name}: the number of files`);
    assert.equal(size, String(onDisk.reduce((s, e) => s + BigInt(e.size), 0n)), `${name}: the total size`);
    assert.equal(last, dates.length ? dates[dates.length - 1] : '', `${name}: the newest file's date`);
    files += entries.length;
    bytes += BigInt(size);
    if (last > newest) newest = last;
  }
  assert.equal(index.foot.length, 1, 'one row of totals');
  const totals = index.foot[0].cells.filter((c) => !c.covered).map((c) => c.text);
  assert.deepEqual(totals, ['Total', String(files), String(bytes), newest]);
  const written = index.rows.filter((r) => !r.failed).length;
  assert.match(index.summary, new RegExp(`^${files} files? in ${written} areas?, written \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\.$`));
});

test('files.json holds every area written and its entries, each with the page that lists it', () => {
  assert.deepEqual(Object.keys(json), ['generator', 'generated', 'areas']);
  assert.equal(json.generator, shown.get('index.html').generator);
  assert.match(json.generated, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
  const written = shown.get('index.html').rows.filter((r) => !r.failed);
  assert.deepEqual(json.areas.map((a) => a.name), written.map((r) => r.cells[0].text), 'the areas, in order');
  for (const area of json.areas) {
    assert.deepEqual(Object.keys(area), ['name', 'title', 'page', 'files']);
    const { rows } = areaPages(area.page);
    const entries = classic.get(area.name);
    assert.equal(area.files.length, entries.length, `${area.name}: its number of files`);
    area.files.forEach((f, i) => {
      const where = `files.json: ${area.name} #${i + 1}`;
      const keys = f.on_disk ? ['name', 'size', 'date', 'on_disk', 'description', 'page'] : ['name', 'on_disk', 'description', 'page'];
      assert.deepEqual(Object.keys(f), keys, `${where}: its keys`);
      const description = f.description.length ? f.description : [''];
      sameAsClassic(where, { name: f.name, onDisk: f.on_disk, size: f.on_disk ? String(f.size) : null, date: f.date ?? null,
        missingText: f.on_disk ? null : 'not on disk', description }, entries[i]);
      if (!f.description.length) assert.ok(entries[i].description.every((l) => l === ''), `${where}: no description only when all is empty`);
      assert.equal(f.page, rows[i].page, `${where}: the page that lists it`);
    });
  }
});

test('new.html lists the newest files of the last days across the areas, newest first', () => {
  const seen = shown.get('new.html');
  assert.ok(seen, 'new.html');
  const m = /^(\d+) files? dated (\d{4}-\d\d-\d\d) or later, newest first\.(?: Only the newest (\d+) are listed here: (\d+) more (?:is|are) on the pages of their areas\.)?$/.exec(seen.summary);
  assert.ok(m, `its summary: ${seen.summary}`);
  const [, count, firstDay, kept, more] = m;
  const fresh = json.areas.flatMap((a) => a.files.filter((f) => f.on_disk && f.date >= firstDay).map((f) => ({ ...f, area: a.name })));
  assert.equal(Number(count), fresh.length, 'the number of new files');
  const rows = seen.rows.map((r) => ({ ...fileRow(r, 4), area: r.cells[3].text, areaHref: r.cells[3].href }));
  assert.equal(rows.length, Math.min(fresh.length, 1000), 'at most the 1,000 newest');
  if (fresh.length > 1000) {
    assert.equal(Number(kept), 1000);
    assert.equal(Number(more), fresh.length - 1000, 'how many more there are');
  } else {
    assert.equal(kept, undefined, 'no line of more files when all are listed');
  }
  for (let i = 1; i < rows.length; i++) assert.ok(rows[i - 1].date >= rows[i].date, `newest first at row ${i + 1}`);
  const last = rows.length ? rows[rows.length - 1].date : '9999';
  assert.equal(rows.filter((r) => r.date > last).length, fresh.filter((f) => f.date > last).length, 'no newer file left out');
  for (const r of rows) {
    const f = fresh.find((e) => e.area === r.area && e.name === r.name && e.date === r.date && String(e.size) === r.size);
    assert.ok(f, `${r.area} ${r.name} is a new file of its area`);
    assert.equal(r.areaHref, f.page, `${r.area} ${r.name}: its area links the page that lists it`);
    assert.ok(areaPages(shown.get('index.html').rows.find((x) => x.cells[0].text === r.area).cells[0].href)
      .rows.some((e) => e.page === f.page && e.name === r.name), `${r.name} is on ${f.page}`);
  }
});

// The page with the most rows, for the filter and the sort.
function largestAreaPage() {
  const files = [...shown.keys()].filter((f) => f !== 'index.html' && f !== 'new.html');
  return files.reduce((a, b) => (shown.get(b).rows.length > shown.get(a).rows.length ? b : a));
}

const visibleRows = (page) => page.$$eval('#files tbody tr', (rows) =>
  rows.filter((r) => r.offsetParent !== null).map((r) => [r.cells[0].innerText, r.cells[r.cells.length - 1].innerText]));

test('the filter box shows only the rows whose name or description hold the text, without regard to case', async () => {
  const file = largestAreaPage();
  const all = shown.get(file).rows.map((r) => fileRow(r, 3));
  const { page, problems } = await open(file);
  assert.equal(await page.$eval('.filter', (p) => getComputedStyle(p).display !== 'none'), true, 'the filter box shows');
  const expect = (text) => all.filter((r) => (r.name + '\n' + r.description.join('\n')).toLowerCase().includes(text.toLowerCase()))
    .map((r) => r.name);
  for (const text of ['MoDeM', 'further LINE', 'number 1', 'ZIP', 'no such text anywhere']) {
    await page.click('#filter', { clickCount: 3 });
    await page.keyboard.press('Backspace');
    await page.type('#filter', text);
    const names = (await visibleRows(page)).map(([n]) => n);
    assert.deepEqual(names, expect(text), `the rows shown for "${text}"`);
    assert.equal(await page.$eval('#shown', (s) => s.textContent), `${names.length} of ${all.length} shown`);
  }
  await page.click('#filter', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  assert.equal((await visibleRows(page)).length, all.length, 'an empty filter shows every row');
  await page.close();
  assert.deepEqual(problems, []);
});

test('a click on a column heading sorts by it: sizes as numbers, dates as dates, a file not on disk last', async () => {
  const sorted = (keys, cmp) => keys.every((k, i) => i === 0 || cmp(keys[i - 1], k) <= 0);
  for (const file of [largestAreaPage(), 'ansi_art.html', 'index.html'].filter((f) => shown.has(f))) {
    const { page, problems } = await open(file);
    const headings = await page.$$eval('#files thead th', (ths) => ths.map((th) => [th.textContent, th.getAttribute('data-sort') || 'text']));
    for (const [col, [heading, kind]] of headings.entries()) {
      for (const direction of ['ascending', 'descending']) {
        await page.click(`#files thead th:nth-child(${col + 1}) button`);
        const state = await page.$$eval('#files thead th', (ths) => ths.map((th) => th.getAttribute('aria-sort')));
        assert.deepEqual(state, headings.map((_, i) => (i === col ? direction : null)), `${file}: aria-sort after sorting by ${heading}`);
        const keys = await page.$$eval('#files tbody tr', (rows, c) => rows.map((row) => {
          let at = 0;
          for (const cell of row.cells) {
            if (c < at + cell.colSpan) return at === c && !cell.classList.contains('none') ? cell.textContent.trim() : null;
            at += cell.colSpan;
          }
          return null;
        }), col);
        // An empty text is a text; an empty size or date is none.
        const present = keys.filter((k) => k !== null && (kind === 'text' || k !== ''));
        assert.deepEqual(keys.slice(0, present.length), present, `${file}: rows without a ${heading} go last`);
        const sign = direction === 'ascending' ? 1 : -1;
        const cmp = kind === 'number' ? (a, b) => sign * (Number(a) - Number(b))
          : (a, b) => sign * (a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0);
        assert.ok(sorted(present, cmp), `${file}: sorted by ${heading}, ${direction}: ${present.slice(0, 8).join(' | ')} ...`);
      }
    }
    // The headings are buttons: the keyboard reaches and presses them.
    await page.focus('#files thead th:first-child button');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#files thead th:first-child', (th) => th.getAttribute('aria-sort')), 'ascending',
      `${file}: Enter on the first heading sorts by it`);
    await page.close();
    assert.deepEqual(problems, []);
  }
});

test('without JavaScript every row shows, and neither the filter box nor buttons', async () => {
  for (const file of [largestAreaPage(), 'index.html', 'new.html']) {
    const { page, problems } = await open(file, { javascript: false });
    const state = await page.evaluate(() => ({
      filter: document.querySelector('.filter') && getComputedStyle(document.querySelector('.filter')).display,
      buttons: document.querySelectorAll('th button').length,
      rows: Array.from(document.querySelectorAll('#files tbody tr')).filter((r) => r.offsetParent !== null).length,
    }));
    await page.close();
    assert.deepEqual(problems, []);
    assert.deepEqual(state, { filter: 'none', buttons: 0, rows: shown.get(file).rows.length }, file);
  }
});

test('on a phone the page does not scroll sideways; a wide table scrolls in its box', async () => {
  const phone = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
  let scrolled = 0;
  for (const file of pages) {
    const { page, problems } = await open(file, { viewport: phone });
    const widths = await page.evaluate(() => {
      const box = document.querySelector('.scroll');
      return { page: document.documentElement.scrollWidth, view: window.innerWidth,
        inner: box ? box.scrollWidth : 0, box: box ? box.clientWidth : 0 };
    });
    await page.close();
    assert.deepEqual(problems, []);
    assert.ok(widths.page <= widths.view, `${file}: the page is ${widths.page} px wide on a screen of ${widths.view}`);
    if (widths.inner > widths.box) scrolled++;
  }
  assert.ok(scrolled > 0, 'some table is wider than a phone, and scrolls in its box');
});

test('in print the filter box is left out and the table is not cut off', async () => {
  const { page, problems } = await open(largestAreaPage());
  await page.emulateMediaType('print');
  const state = await page.evaluate(() => ({
    filter: getComputedStyle(document.querySelector('.filter')).display,
    overflow: getComputedStyle(document.querySelector('.scroll')).overflowX,
  }));
  await page.close();
  assert.deepEqual(problems, []);
  assert.deepEqual(state, { filter: 'none', overflow: 'visible' });
});
