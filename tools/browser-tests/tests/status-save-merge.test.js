// A save writes what its person changed, to the entry they changed, and says what the file
// gained: the README's curl command as it stands, notes compared with the settings file's
// difference, appliances with codes the plug-in handed out, and the messages of interest edited
// on two pages. Every test compares the settings file line by line before and after.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startHost, startAppliances, launchBrowser, freePort } = require('../lib/zephra-host');
const { diff, statusPages, save, typed, refused } = require('../lib/settings-diff');

const INI = 'Config/dkvZephraUtilities.ini';

// curl as a person types it: the answer's body.
function curl(args) {
  return execFileSync('curl', ['-s', '-S', '--max-time', '120', ...args], { encoding: 'latin1', maxBuffer: 16 << 20 });
}

const drawnOf = (body) => /name='drawn' value='([^']*)'/.exec(body)[1];
const noteOf = (body) => {
  const said = /<b class='(savenote|saveproblem)'>([^<]*)<\/b>/.exec(body);
  return said ? said[2] : '(none)';
};

const STATUS = ['[STATUS]', 'ShowControl=False', 'ShowSetup=True', 'ShowReceiveMessages=True',
  'ShowReceiveDetail=True', 'ShowStatus=2'];

test('the README\'s curl command stores what it carries and says so', async () => {
  const host = await startHost({ settings: ['PushDelay="5"'], names: ['127.0.0.2="Kitchen,~111,,,0,0,"'],
    more: STATUS });
  try {
    const ini = () => fs.readFileSync(path.join(host.appDir, INI), 'latin1');
    const status = host.url('/status');
    const drawn = drawnOf(curl([status]));
    const before = ini();
    // As the README has it: Save, the page's drawn field and the setting, nothing else.
    const answer = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawn}`, '-d', 'PushDelay=7', status]);
    assert.deepStrictEqual(diff(before, ini()), ['[Zephra Utilities] PushDelay: "5" -> "7"']);
    assert.strictEqual(noteOf(answer), 'Saved: PushDelay');
    // Without the drawn field it is refused in words.
    const stale = curl(['-d', 'Save=1', '-d', 'PushDelay=8', status]);
    assert.strictEqual(noteOf(stale), 'Nothing was saved: the page is out of date: reload it.');
    assert.deepStrictEqual(diff(before, ini()), ['[Zephra Utilities] PushDelay: "5" -> "7"']);
  } finally {
    await host.stop();
  }
});

test('the note is what the file gained, and a row without an address is refused by name', async () => {
  const host = await startHost({ names: ['127.0.0.2="Kitchen,~111,,,0,0,"', '127.0.0.3="Hall,~121,,,0,0,"'],
    more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann] } = await statusPages(host, browser, 1);
    const start = ini();

    // A name typed in an empty row with no address: refused by the row's name, nothing stored.
    await refused(ann, ini, { Location4: 'Garage' },
      'Nothing was saved: unit 5 (Garage) has no IP: type the appliance\'s address, or clear the row.');

    // Power typed alone in an empty row: the same, by the row's number.
    await ann.goto(status);
    await refused(ann, ini, { Power6: 'P1' },
      'Nothing was saved: unit 7 has no IP: type the appliance\'s address, or clear the row.');

    // Hall cleared from its row and typed again in row 6: the file is the same, and the note says so.
    await ann.goto(status);
    await typed(ann, { Location1: '', IP1: '', Location5: 'Hall', IP5: '127.0.0.3' });
    assert.deepStrictEqual(diff(start, ini()), []);
    assert.strictEqual(await ann.textContent('.savenote'), 'Nothing was saved: no setting was changed.');

    // A drawn field that does not tell row 2's entry, with its name alone posted: refused, nothing stored.
    const drawn = drawnOf(curl([status])).split(',').filter((entry) => !/^[UD]1=/.test(entry)).join(',');
    const forged = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawn}`, '-d', 'Location1=Hallx', status]);
    assert.deepStrictEqual(diff(start, ini()), []);
    assert.strictEqual(noteOf(forged),
      'Nothing was saved: unit 2 (Hallx) has no IP: type the appliance&#39;s address, or clear the row.');

    // A name and a motion device changed and an appliance added: each named, as the file shows them.
    await ann.goto(status);
    await typed(ann, { Location0: 'Kitchen2', Motion1: 'M4', Location2: 'Den', IP2: '127.0.0.4' });
    const changes = diff(start, ini());
    assert.strictEqual(changes.length, 3);
    assert.strictEqual(changes[0], '[Zephra Names] 127.0.0.2: "Kitchen,~111,,,0,0," -> "Kitchen2,~111,,,0,0,"');
    assert.strictEqual(changes[1], '[Zephra Names] 127.0.0.3: "Hall,~121,,,0,0," -> "Hall,~121,,M4,0,0,"');
    assert.match(changes[2], /^\[Zephra Names\] 127\.0\.0\.4: \(none\) -> "Den,~1\d+,,,0,0,"$/);
    assert.strictEqual(await ann.textContent('.savenote'),
      'Saved: unit 1 (Kitchen2) Location, unit 2 (Hall) Motion, unit 3 (Den) Location, unit 3 (Den) IP, unit 3 (Den) ID');
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('an edit of a removed appliance does not land on one added at its address with its freed code', async () => {
  // No codes typed: the plug-in hands them out, and hands a freed one out again.
  const host = await startHost({ names: ['127.0.0.2="Kitchen,,,,0,0,"', '127.0.0.3="Hall,,,,0,0,"',
    '127.0.0.4="Den,,,,0,0,"', '127.0.0.5="Attic,,,,0,0,"'], more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [carol, dan] } = await statusPages(host, browser, 2);
    const den = /127\.0\.0\.4="Den,([^,]+),/.exec(ini())[1];

    // Dan removes Den (Attic moves up a row), then adds Zed at Den's address: Zed is handed Den's code.
    await dan.fill("input[name='Location2']", '');
    await save(dan);
    await dan.fill("input[name='Location3']", 'Zed');
    await dan.fill("input[name='IP3']", '127.0.0.4');
    await save(dan);
    const zed = ini();
    assert.match(zed, new RegExp(`127\\.0\\.0\\.4="Zed,${den.replace(/[~[\]]/g, '\\$&')},,,0,0,"`));

    // Carol's page still shows Den: her edit of it is refused by Den's name, and Zed stays as stored.
    await refused(carol, ini, { Motion2: 'M4' },
      'Nothing was saved: unit 3 (Den) was removed since the page was drawn (127.0.0.4 holds Zed now): reload the page.');

    // After a restart Zed is as Dan stored it.
    await host.restart();
    assert.deepStrictEqual(diff(zed, ini()), []);
    await carol.goto(status);
    assert.strictEqual(await carol.inputValue("input[name='Location2']"), 'Zed');
    assert.strictEqual(await carol.inputValue("input[name='Motion2']"), '');
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('in a home of twelve appliances, one the page does not show is never overwritten', async () => {
  const names = [];
  for (let i = 1; i <= 12; ++i) names.push(`127.0.0.${10 + i}="U${i},~1${i * 10 + 100},,,0,0,"`);
  const host = await startHost({ names, more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, pages: [ann] } = await statusPages(host, browser, 1);
    const start = ini();
    assert.strictEqual(await ann.inputValue("input[name='Location8']"), 'U9');

    // Row 9 given to New at U11's address, which no row shows.
    await refused(ann, ini, { Location8: 'New', IP8: '127.0.0.21' },
      'Nothing was saved: IP of unit 9 (New) holds the address of U11 at 127.0.0.21, which no row shows (the rows ' +
      'hold the first nine units).');

    // At an address of its own, New takes row 9 and U9 is removed; U10 to U12 stay as they are.
    await ann.fill("input[name='IP8']", '127.0.0.30');
    await save(ann);
    assert.deepStrictEqual(diff(start, ini()), ['[Zephra Names] 127.0.0.19: "U9,~1190,,,0,0," -> ",,"',
      '[Zephra Names] 127.0.0.30: (none) -> "New,~1190,,,0,0,"']);
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('a message of interest keeps every part its editor did not change, whoever changed it', async () => {
  const host = await startHost({ names: ['127.0.0.2="Kitchen,~111,,,0,0,"'],
    more: [...STATUS, '[Received]', 'acme.a~xAPBSC.event=TagA;1', 'acme.b~xAPBSC.event=TagB;1'] });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann, bob] } = await statusPages(host, browser, 2);
    const start = ini();

    // A row added by hand: the rows the post does not carry stay as they are, ticks and all.
    const added = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawnOf(curl([status]))}`, '-d', 'Source0=acme.c',
      '-d', 'Class0=xAPBSC.event', '-d', 'FilterTag0=TagC', status]);
    const withC = ini();
    assert.deepStrictEqual(diff(start, withC), ['[Received] acme.c~xAPBSC.event: (none) -> TagC;']);
    assert.strictEqual(noteOf(added),
      'Saved: Source of the new xAP message, Class of the new xAP message, Tag of the new xAP message');

    // The new row comes first. Bob changes acme.b's tag; Ann, on her page of before, unticks its event.
    await ann.goto(status);
    await bob.goto(status);
    assert.strictEqual(await ann.inputValue("input[name='Source3']"), 'acme.b');
    await bob.fill("input[name='FilterTag3']", 'TagB2');
    await save(bob);
    await ann.uncheck("input[name='FilterEvent3']");
    await save(ann);
    const both = ini();
    assert.deepStrictEqual(diff(withC, both), ['[Received] acme.b~xAPBSC.event: TagB;1 -> TagB2;']);
    assert.strictEqual(await ann.textContent('.savenote'), 'Saved: Ev of xAP message 3');

    // Bob unticks acme.a's event; Ann, on her page of before, changes its tag: the tick stays off.
    await ann.goto(status);
    await bob.goto(status);
    await bob.uncheck("input[name='FilterEvent2']");
    await save(bob);
    await ann.fill("input[name='FilterTag2']", 'TagA2');
    await save(ann);
    const third = ini();
    assert.deepStrictEqual(diff(both, third), ['[Received] acme.a~xAPBSC.event: TagA;1 -> TagA2;']);
    assert.strictEqual(await ann.textContent('.savenote'), 'Saved: Tag of xAP message 2');

    // Both change one tag: the second is refused by the part's name and stores nothing.
    await ann.goto(status);
    await bob.goto(status);
    await bob.fill("input[name='FilterTag2']", 'FromBob');
    await save(bob);
    const bobs = ini();
    assert.deepStrictEqual(diff(third, bobs), ['[Received] acme.a~xAPBSC.event: TagA2; -> FromBob;']);
    await refused(ann, ini, { FilterTag2: 'FromAnn', PushDelay: '9' },
      'Nothing was saved: Tag of xAP message 2 was changed by another editor since the page was drawn: reload the page.');
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('smaller: an address with a port, a lone field, options hidden meanwhile, sound boxes and UTF-8', async () => {
  const host = await startHost({ settings: ['PushDelay="5"'],
    names: ['127.0.0.2="Kitchen,~111,,,0,0,"', '127.0.0.3="Hall,~121,,,0,0,"'],
    more: [...STATUS, '[Received]', 'acme.a~xAPBSC.event=TagA;1', 'acme.b~xAPBSC.event=TagB;1'] });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann, bob] } = await statusPages(host, browser, 2);
    const start = ini();

    // Hall's address with a port is still Hall's address.
    await refused(ann, ini, { Location2: 'Hall2', IP2: '127.0.0.3:81' },
      'Nothing was saved: IP of unit 3 (Hall2) holds the address of unit 2 (Hall).');

    // A lone tag posted by hand is stored and named.
    const tag = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawnOf(curl([status]))}`, '-d', 'FilterTag2=TagB2',
      status]);
    const tagged = ini();
    assert.deepStrictEqual(diff(start, tagged), ['[Received] acme.b~xAPBSC.event: TagB;1 -> TagB2;1']);
    assert.strictEqual(noteOf(tag), 'Saved: Tag of xAP message 2');

    // A text sent in UTF-8 is refused by name; sent in the page's code page it is stored.
    const drawn = drawnOf(curl([status]));
    const utf8 = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawn}`, '--data-urlencode', 'Location1=Hallé',
      status]);
    assert.deepStrictEqual(diff(tagged, ini()), []);
    assert.strictEqual(noteOf(utf8), 'Nothing was saved: Location of unit 2 cannot hold &#39;Hallé&#39; sent in ' +
      'UTF-8 (the settings files keep Windows-1252 texts: send it in that code page).');
    const latin = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawn}`, '-d', 'Location1=Hall%E9', status]);
    assert.deepStrictEqual(diff(tagged, ini()), ['[Zephra Names] 127.0.0.3: "Hall,~121,,,0,0," -> "Hallé,~121,,,0,0,"']);
    assert.strictEqual(noteOf(latin), 'Saved: unit 2 (Hallé) Location');

    // A sound box changed is named by its box.
    await ann.goto(status);
    const box = "input[name='Check1_2']";
    await ann.setChecked(box, !(await ann.isChecked(box)));
    await save(ann);
    assert.strictEqual(await ann.textContent('.savenote'), 'Saved: Check1_2');
    const named = ini();

    // Bob hides the setup sections; Ann's page, drawn with them, still saves its setup edits.
    await ann.goto(status);
    await bob.goto(status);
    await bob.uncheck("input[name='ShowSetup']");
    await save(bob);
    await ann.fill("input[name='PushDelay']", '6');
    await save(ann);
    assert.deepStrictEqual(diff(named, ini()),
      ['[STATUS] ShowSetup: True -> False', '[Zephra Utilities] PushDelay: "5" -> "6"']);
    assert.strictEqual(await ann.textContent('.savenote'), 'Saved: PushDelay');

    // A sound box posted to a page that shows no setup sections is refused by its name.
    const hidden = ini();
    const sound = curl(['-d', 'Save=1', '--data-urlencode', `drawn=${drawnOf(curl([status]))}`, '-d', 'Check1_3=1',
      status]);
    assert.deepStrictEqual(diff(hidden, ini()), []);
    assert.match(noteOf(sound), /^Nothing was saved: Check1_3 is a setup option, and the page shows none/);
  } finally {
    await browser.close();
    await host.stop();
  }
});

test('a changed ServerPort is served from the next start, and the page and the appliances stay on the running one', async () => {
  const sim = await startAppliances(['kitchen']);
  const host = await startHost({ names: [`127.0.0.2/${sim.http.kitchen}="Kitchen"`], more: STATUS });
  const browser = await launchBrowser();
  try {
    const { ini, status, pages: [ann] } = await statusPages(host, browser, 1);
    const running = String(host.serverPort);
    const next = String(await freePort());
    const before = ini();
    await ann.fill("input[name='ServerPort']", next);
    await save(ann);
    assert.deepStrictEqual(diff(before, ini()), [`[Zephra Utilities] ServerPort: ${running} -> "${next}"`]);
    assert.strictEqual(await ann.textContent('.savenote'), `Saved: ServerPort. ServerPort ${next} takes effect at ` +
      `the next start of the plug-in; until then the status page and the appliances stay on port ${running}.`);
    assert.ok(!host.output().includes(`:${next}/`), host.output());

    // A speech is fetched from the port being served.
    await host.run('ZephraSpeak "kitchen", "Dinner is ready"');
    const fetched = () => /(ok|fetch-failed) wav="([^"]*)"/.exec(sim.log());
    const deadline = Date.now() + 120000;
    while (!fetched() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.ok(fetched(), sim.log());
    assert.strictEqual(fetched()[1], 'ok', sim.log());
    assert.ok(fetched()[2].startsWith(`http://127.0.0.1:${running}/`), sim.log());
    assert.strictEqual(curl(['-o', '/dev/null', '-w', '%{http_code}', status]), '200');

    // Without a port the appliances go to the host's server at once; the page stays where it is.
    await ann.goto(status);
    await ann.fill("input[name='ServerPort']", '');
    await save(ann);
    assert.strictEqual(await ann.textContent('.savenote'), 'Saved: ServerPort. ServerPort (none) takes effect at ' +
      `the next start of the plug-in; until then the status page stays on port ${running}.`);
  } finally {
    await browser.close();
    await host.stop();
    await sim.stop();
  }
});
