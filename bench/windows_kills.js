// Kills SETUP.EXE under wine (SIGKILL, which ends it as TerminateProcess
// does) while it writes the new count file, and counts what each kill
// left: the count file as it was or whole and new (never anything else),
// a new file beside it, and whether the next setup removed that.
//   node bench/windows_kills.js SETUP.EXE [kills]
// A kill comes a random 0 to 4 ms after the new file appears, so that
// most land while it is written, flushed or moved; the rest come after.
// Uses the WINEPREFIX of the environment; every folder is its own.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const setup = path.resolve(process.argv[2]);
const kills = Number(process.argv[3] || 30);
const delivered = '99\n';
const ours = /^\.leerbau\.1\.neu-[a-z0-9]{8}$/;

function state(dir) {
    const text = fs.readFileSync(path.join(dir, 'leerbau.1'), 'utf8');
    if (text === delivered) return 'old';
    const lines = text.split('\n');
    return lines.length === 401 && lines.slice(0, 400).every((l) => /^(1?\d)$/.test(l)) ? 'new' : 'mixed';
}
const leftovers = (dir) => fs.readdirSync(dir).filter((n) => ours.test(n));

function killOnce() {
    return new Promise((resolve) => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-kills-'));
        fs.writeFileSync(path.join(dir, 'leerbau.1'), delivered);
        const child = spawn('wine', [setup], { cwd: dir, stdio: 'ignore' });
        let killed = false;
        const watcher = fs.watch(dir, (event, name) => {
            if (killed || !name || !ours.test(name)) return;
            killed = true;
            setTimeout(() => child.kill('SIGKILL'), Math.random() * 4);
        });
        child.on('exit', () => {
            watcher.close();
            const after = { dir, killed, state: state(dir), left: leftovers(dir).length };
            resolve(after);
        });
    });
}

(async () => {
    const counts = { kills: 0, old: 0, new: 0, mixed: 0, left: 0, leftAfterNext: 0, notKilled: 0, nextNotDrawn: 0 };
    for (let i = 0; i < kills; ++i) {
        const r = await killOnce();
        if (!r.killed) ++counts.notKilled;
        ++counts.kills;
        ++counts[r.state];
        if (r.left > 0) ++counts.left;
        // The next run, undisturbed: it removes what the killed one left.
        execFileSync('wine', [setup], { cwd: r.dir, stdio: 'ignore' });
        counts.leftAfterNext += leftovers(r.dir).length;
        if (state(r.dir) !== 'new') ++counts.nextNotDrawn;
        fs.rmSync(r.dir, { recursive: true, force: true });
    }
    console.log(`setup kills: ${counts.kills} kills (${counts.notKilled} ended before the kill): ` +
                `count file old ${counts.old}, whole and new ${counts.new}, anything else ${counts.mixed}; ` +
                `a new file left beside it after ${counts.left}, ${counts.leftAfterNext} still there ` +
                `after the next setup (${counts.nextNotDrawn} count files not set up after it)`);
})();
