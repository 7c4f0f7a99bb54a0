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
const { startHost } = require('../lib/zephra-host');
const { diff } = require('../lib/settings-diff');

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
