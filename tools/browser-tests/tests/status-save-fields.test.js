// A field changed by two editors: the one who saves second, from a page drawn before the first
// save, is refused by the field's name and stores nothing, while a field nobody else changed is
// stored over the file as it is. Two people in Chromium, and a page beside a host script and a
// hand-made post; the settings file is compared line by line after every save, and the note with
// what the file gained.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { startHost, launchBrowser } = require('../lib/zephra-host');
const { diff, statusPages, typed, refused } = require('../lib/settings-diff');

// `fields` typed on `page` and saved: the file gains `changes` and the page's note says `note`.
async function stored(page, ini, fields, changes, note) {
  const before = ini();
  await typed(page, fields);
  assert.deepStrictEqual(diff(before, ini()), changes);
  assert.strictEqual(await page.textContent('.savenote'), note);
}

const changedSince = (name) =>
  `Nothing was saved: ${name} was changed by another editor since the page was drawn: reload the page.`;

const STATUS = ['[STATUS]', 'ShowControl=False', 'ShowSetup=True', 'ShowReceiveMessages=True',
  'ShowReceiveDetail=True', 'ShowStatus=2'];

test('two pages: a field the other changed since the page was drawn is refused by name', async () => {
  const host = await startHost({ settings: ['PushDelay="5"', 'FontColor="red"'],
    names: ['127.0.0.2="Kitchen,~111,,,0,0,"', '127.0.0.3="Hall,~121,,,0,0,"'], more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann, bob, carol] } = await statusPages(host, browser, 3);

    // Bob saves first.
    await stored(bob, ini, { PushDelay: '6', Motion1: 'M4' },
      ['[Zephra Names] 127.0.0.3: "Hall,~121,,,0,0," -> "Hall,~121,,M4,0,0,"',
        '[Zephra Utilities] PushDelay: "5" -> "6"'],
      'Saved: unit 2 (Hall) Motion, PushDelay');

    // Ann and Carol, drawn before, change what Bob changed: each is refused by the field's name, Bob's values stay.
    await refused(ann, ini, { Motion1: 'M5', Location0: 'Kitchen2' }, changedSince('Motion of unit 2 (Hall)'));
    await refused(carol, ini, { PushDelay: '8', FontColor: 'blue' }, changedSince('Seconds for Server to Respond'));
    // The page that answers shows what Carol typed, not Bob's value: saved again as it stands, it is refused again.
    assert.strictEqual(await carol.inputValue("input[name='PushDelay']"), '8');
    await refused(carol, ini, {}, changedSince('Seconds for Server to Respond'));

    // Drawn again, Ann's changes of fields Bob left alone are stored beside his.
    await ann.goto(status);
    await stored(ann, ini, { Location0: 'Kitchen2', FontColor: 'blue' },
      ['[Zephra Names] 127.0.0.2: "Kitchen,~111,,,0,0," -> "Kitchen2,~111,,,0,0,"',
        '[Zephra Utilities] FontColor: "red" -> "blue"'],
      'Saved: unit 1 (Kitchen2) Location, FontColor');
    // Bob's page, drawn after his own save, changes Hall's Motion again: nobody else did, so it is his to change.
    await stored(bob, ini, { Motion1: 'M6' },
      ['[Zephra Names] 127.0.0.3: "Hall,~121,,M4,0,0," -> "Hall,~121,,M6,0,0,"'], 'Saved: unit 2 (Hall) Motion');
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('a page and a host script: the script\'s change is kept, and a hand-made post that shows nothing is refused', async () => {
  const host = await startHost({ settings: ['PushDelay="5"'], names: ['127.0.0.2="Kitchen,~111,,,0,0,"'],
    more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann] } = await statusPages(host, browser, 1);

    // A script stores a setting and a unit's entry after Ann's page was drawn.
    await host.run('hs.SaveINISetting "Zephra Utilities", "PushDelay", """7""", "dkvZephraUtilities.ini"');
    await host.run('hs.SaveINISetting "Zephra Names", "127.0.0.2", """Kitchen,~111,,M9,0,0,""", "dkvZephraUtilities.ini"');
    await refused(ann, ini, { PushDelay: '9', SleepInterval: '3' }, changedSince('Seconds for Server to Respond'));
    await ann.goto(status);
    await host.run('hs.SaveINISetting "Zephra Names", "127.0.0.2", """Kitchen,~111,,M8,0,0,""", "dkvZephraUtilities.ini"');
    await refused(ann, ini, { Motion0: 'M2' }, changedSince('Motion of unit 1 (Kitchen)'));
    // A field the script left alone is stored, and the script's values stay.
    await ann.goto(status);
    await stored(ann, ini, { SleepInterval: '3' }, ['[Zephra Utilities] SleepMonitorInterval: (none) -> 3'],
      'Saved: SleepInterval');
    assert.match(ini(), /PushDelay="7"\r\n/);
    assert.match(ini(), /127\.0\.0\.2="Kitchen,~111,,M8,0,0,"\r\n/);

    // By hand: a drawing without the field shows nothing to compare with, and the change is refused by its name.
    const body = execFileSync('curl', ['-s', '-S', '--max-time', '120', status], { encoding: 'latin1' });
    const drawn = /name='drawn' value='([^']*)'/.exec(body)[1].split(',').filter((e) => !e.startsWith('PushDelay:'))
      .join(',');
    const before = ini();
    const answer = execFileSync('curl', ['-s', '-S', '--max-time', '120', '-d', 'Save=1', '--data-urlencode',
      `drawn=${drawn}`, '-d', 'PushDelay=8', status], { encoding: 'latin1' });
    assert.deepStrictEqual(diff(before, ini()), []);
    assert.match(answer, /<b class='saveproblem'>Nothing was saved: Seconds for Server to Respond was changed by another editor since the page was drawn: reload the page\.<\/b>/);
  } finally {
    await browser.close();
    await host.stop();
  }
});
