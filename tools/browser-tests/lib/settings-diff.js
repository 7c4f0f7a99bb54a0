// The settings file as a test compares it, a browser context of its own for each person, and a person's
// typed save of the status page.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { WAIT } = require('./zephra-host');

// The settings file as "[section] key" -> value.
function entries(text) {
  const out = new Map();
  let section = '';
  for (const line of text.split('\r\n')) {
    const head = /^\[(.*)\]$/.exec(line);
    if (head) { section = head[1]; continue; }
    const eq = line.indexOf('=');
    if (eq > 0) out.set(`[${section}] ${line.slice(0, eq)}`, line.slice(eq + 1));
  }
  return out;
}

// What changed from `before` to `after`: "[section] key: old -> new", sorted.
function diff(before, after) {
  const a = entries(before);
  const b = entries(after);
  const changes = [];
  for (const key of new Set([...a.keys(), ...b.keys()])) {
    if (a.get(key) !== b.get(key)) changes.push(`${key}: ${a.get(key) ?? '(none)'} -> ${b.get(key) ?? '(none)'}`);
  }
  return changes.sort();
}

// A browser of its own for each person.
async function person(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.setDefaultTimeout(WAIT);
  return page;
}

// The host's status page opened by `count` people, each with a browser of their own, created and
// opened in turn; and the settings file's text as it stands when read.
async function statusPages(host, browser, count) {
  const status = host.url('/status');
  const pages = [];
  for (let i = 0; i < count; ++i) pages.push(await person(browser));
  for (const page of pages) await page.goto(status);
  const ini = () => fs.readFileSync(path.join(host.appDir, 'Config/dkvZephraUtilities.ini'), 'latin1');
  return { status, pages, ini };
}

// The status page's "Save" clicked on `page`, once the page it leads to has come.
const save = (page) => Promise.all([page.waitForNavigation(), page.click("input[name='Save']")]);

// `fields` (name: text) typed on `page`, then saved.
async function typed(page, fields) {
  for (const [name, value] of Object.entries(fields)) await page.fill(`input[name='${name}']`, value);
  await save(page);
}

// `fields` typed on `page` and saved: the save is refused with `message`, and the settings file (`ini()`) is as
// it was.
async function refused(page, ini, fields, message) {
  const before = ini();
  await typed(page, fields);
  assert.deepStrictEqual(diff(before, ini()), []);
  assert.strictEqual(await page.textContent('.saveproblem'), message);
}

module.exports = { entries, diff, person, statusPages, save, typed, refused };
