// The page's server (web/serve.js): every request path and method gets its
// answer and the server stays up after each, and no link leads out of the
// folder; the cache validators and encodings; and PORT checked before
// anything is built.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const root = path.resolve(__dirname, '../..');
const { serve } = require(path.join(root, 'web/serve.js'));

let dir;
let server;
let port;
before(async () => {
    // A small site, and a file beside it that must not be reachable.
    const top = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-serve-'));
    dir = path.join(top, 'site');
    fs.mkdirSync(path.join(dir, 'sub'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'index.html'), '<!DOCTYPE html>');
    fs.writeFileSync(path.join(dir, 'a b.js'), 'x');
    fs.writeFileSync(path.join(dir, 'leerbau.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    fs.writeFileSync(path.join(top, 'secret'), 'no');
    // Links out of the site, to that decoy and to the folder holding it,
    // and links that stay inside.
    fs.mkdirSync(path.join(top, 'outside'));
    fs.writeFileSync(path.join(top, 'outside', 'secret.js'), 'no');
    fs.symlinkSync('../secret', path.join(dir, 'out.js'));
    fs.symlinkSync(path.join(top, 'secret'), path.join(dir, 'abs.js'));
    fs.symlinkSync('../outside', path.join(dir, 'outdir'));
    fs.symlinkSync('../site/sub/../../secret', path.join(dir, 'sub', 'deep.js'));
    fs.symlinkSync('a b.js', path.join(dir, 'in.js'));
    fs.symlinkSync('sub', path.join(dir, 'subdir'));
    fs.writeFileSync(path.join(dir, 'sub', 'ok.js'), 'x');
    // A FIFO must not hold the server on its open.
    spawnSync('mkfifo', [path.join(dir, 'fifo.js')]);
    server = await serve(dir, 0);
    port = server.address().port;
});
after(() => {
    server.close();
    fs.rmSync(path.dirname(dir), { recursive: true, force: true });
});

// One request with the path sent exactly as given.
function request(method, target, headers = {}) {
    return new Promise((resolve, reject) => {
        const req = http.request({ host: '127.0.0.1', port, method, path: target, headers, agent: false },
            (res) => {
                const chunks = [];
                res.on('data', (c) => chunks.push(c));
                res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
                                              body: Buffer.concat(chunks).toString() }));
            });
        req.on('error', reject);
        req.end();
    });
}

test('paths and methods: each gets its status, and the server answers after each', async () => {
    const cases = [
        ['GET', '/', 200, 'text/html; charset=utf-8'],
        ['GET', '/index.html?x=%ZZ', 200, 'text/html; charset=utf-8'],
        ['GET', '/a%20b.js', 200, 'text/javascript; charset=utf-8'],
        ['GET', '/leerbau.wasm', 200, 'application/wasm'],
        ['HEAD', '/leerbau.wasm', 200, 'application/wasm'],
        ['GET', '/sub/', 404],
        ['GET', '/sub', 404],
        ['GET', '/nichts.js', 404],
        ['GET', '/%ZZ', 400],
        ['GET', '/a%', 400],
        ['GET', '/%00', 400],
        ['GET', '/index.html%00.js', 400],
        ['GET', '/../secret', 400],
        ['GET', '/%2e%2e/secret', 400],
        ['GET', '/sub/%2E%2E/%2E%2E/secret', 400],
        ['GET', '/..%2fsecret', 400],
        ['GET', '/..%5csecret', 400],
        ['GET', '/%c0%ae%c0%ae/secret', 400],
        ['GET', '//secret', 404],
        ['GET', '/out.js', 404],
        ['GET', '/abs.js', 404],
        ['GET', '/outdir/secret.js', 404],
        ['GET', '/sub/deep.js', 404],
        ['GET', '/in.js', 200, 'text/javascript; charset=utf-8'],
        ['GET', '/subdir/ok.js', 200, 'text/javascript; charset=utf-8'],
        ['GET', '/fifo.js', 404],
        ['GET', 'http://127.0.0.1/index.html', 400],
        ['GET', '*', 400],
        ['POST', '/', 405],
        ['DELETE', '/index.html', 405],
        ['PUT', '/neu.html', 405],
        ['OPTIONS', '*', 405],
        ['PATCH', '/%ZZ', 405],
    ];
    for (const [method, target, status, type] of cases) {
        const r = await request(method, target);
        const what = `${method} ${target}`;
        assert.equal(r.status, status, what);
        assert.equal(r.headers['x-content-type-options'], 'nosniff', what);
        assert.equal(r.headers['x-frame-options'], 'DENY', what);
        if (type) assert.equal(r.headers['content-type'], type, what);
        if (status === 405) assert.equal(r.headers.allow, 'GET, HEAD', what);
        assert.notEqual(r.body, 'no', what);
        if (method === 'HEAD') assert.equal(r.body, '', what);
        assert.equal((await request('GET', '/')).status, 200, `still serving after ${what}`);
    }
    assert.equal(fs.existsSync(path.join(dir, 'neu.html')), false);
});

// The status line a server sends for `bytes` written as they are.
function statusFor(bytes) {
    return new Promise((resolve) => {
        let got = '';
        const s = net.connect(port, '127.0.0.1', () => s.write(bytes));
        s.on('data', (c) => {
            got += c;
        });
        s.on('error', () => {});
        s.on('close', () => resolve(got.split('\r\n')[0]));
    });
}

test('CONNECT and heads too large: their own status, and the server answers after each', async () => {
    const cases = [
        ['CONNECT 127.0.0.1:443 HTTP/1.1\r\nHost: 127.0.0.1:443\r\n\r\n', 'HTTP/1.1 405 Method Not Allowed'],
        [`GET /${'a'.repeat(20000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 'HTTP/1.1 414 URI Too Long'],
        [`GET /${'a'.repeat(9000)} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`, 'HTTP/1.1 414 URI Too Long'],
        [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(20000)}\r\n\r\n`,
            'HTTP/1.1 431 Request Header Fields Too Large'],
    ];
    for (const [bytes, want] of cases) {
        assert.equal(await statusFor(bytes), want, bytes.slice(0, 40));
        assert.equal((await request('GET', '/')).status, 200);
    }
});

test('garbage on the wire ends that connection only', async () => {
    for (const bytes of ['GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n', '\x00\x01\x02\r\n\r\n', 'GET /']) {
        await new Promise((resolve) => {
            const s = net.connect(port, '127.0.0.1', () => s.end(bytes));
            s.on('data', () => {});
            s.on('error', resolve);
            s.on('close', resolve);
        });
        assert.equal((await request('GET', '/')).status, 200, JSON.stringify(bytes));
    }
});

test('gzip to a client that takes it, with an ETag of its own', async () => {
    const plain = await request('GET', '/index.html');
    const packed = await new Promise((resolve, reject) => {
        http.get({ host: '127.0.0.1', port, path: '/index.html', headers: { 'Accept-Encoding': 'gzip, br' } }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(chunks) }));
        }).on('error', reject);
    });
    assert.equal(packed.headers['content-encoding'], 'gzip');
    assert.equal(packed.headers.vary, 'Accept-Encoding');
    assert.equal(zlib.gunzipSync(packed.body).toString(), plain.body);
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.notEqual(packed.headers.etag, plain.headers.etag);
    const encodings = [
        ['gzip;q=0', undefined], ['gzip; q=0.0, br', undefined], ['*;q=0', undefined],
        ['identity', undefined], ['GZIP;q=0.5', 'gzip'], ['*', 'gzip'], ['br, *;q=0.1', 'gzip'],
        ['gzip;q=0, *', undefined],
    ];
    for (const [accept, want] of encodings) {
        const r = await request('GET', '/index.html', { 'Accept-Encoding': accept });
        assert.equal(r.headers['content-encoding'], want, accept);
    }
});

test('a file unchanged is answered 304 to its ETag or its date', async () => {
    const first = await request('GET', '/leerbau.wasm');
    assert.ok(first.headers.etag);
    assert.ok(first.headers['last-modified']);
    const cases = [
        [{ 'If-None-Match': first.headers.etag }, 304],
        [{ 'If-None-Match': `"x", ${first.headers.etag}` }, 304],
        [{ 'If-None-Match': '"anders"' }, 200],
        [{ 'If-Modified-Since': first.headers['last-modified'] }, 304],
        [{ 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, 200],
        // The ETag decides when both are sent.
        [{ 'If-None-Match': '"anders"', 'If-Modified-Since': first.headers['last-modified'] }, 200],
        // Compared weakly, and "*" for any file there is.
        [{ 'If-None-Match': `W/${first.headers.etag}` }, 304],
        [{ 'If-None-Match': '*' }, 304],
        [{ 'If-None-Match': 'W/"anders"' }, 200],
        // A date in the future says nothing.
        [{ 'If-Modified-Since': new Date(Date.now() + 86400000).toUTCString() }, 200],
    ];
    for (const [headers, status] of cases) {
        const r = await request('GET', '/leerbau.wasm', headers);
        assert.equal(r.status, status, JSON.stringify(headers));
        if (status === 304) {
            assert.equal(r.body, '');
            // What a cache keeps the answer by, as the 200 said it.
            for (const h of ['vary', 'cache-control', 'etag', 'last-modified']) {
                assert.equal(r.headers[h], first.headers[h], `${h} of ${JSON.stringify(headers)}`);
            }
        }
    }
    assert.equal((await request('GET', '/nichts', { 'If-None-Match': '*' })).status, 404);
    // A changed file has another ETag.
    fs.writeFileSync(path.join(dir, 'leerbau.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1]));
    const changed = await request('GET', '/leerbau.wasm', { 'If-None-Match': first.headers.etag });
    assert.equal(changed.status, 200);
    assert.notEqual(changed.headers.etag, first.headers.etag);
});

test('a bad or taken PORT: one German line naming PORT, exit 1, before any build', async () => {
    const taken = await new Promise((resolve) => {
        const s = net.createServer().listen(0, '127.0.0.1', () => resolve(s));
    });
    const cases = ['abc', '70000', '0', '-1', '80.5', '0x50', ' 8080', String(taken.address().port)];
    // scripts/web with a stand-in for emcmake that would leave a mark if
    // the build began.
    const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-bin-'));
    const mark = path.join(bin, 'built');
    for (const tool of ['emcmake', 'em-config', 'cmake']) {
        fs.writeFileSync(path.join(bin, tool), `#!/bin/sh\ntouch '${mark}'\nexit 1\n`, { mode: 0o755 });
    }
    try {
        for (const text of cases) {
            const r = spawnSync('bash', [path.join(root, 'scripts/web'), 'serve'], {
                env: { ...process.env, PORT: text, PATH: `${bin}:${process.env.PATH}` },
                encoding: 'utf8', timeout: 20000,
            });
            assert.equal(r.status, 1, text);
            const lines = r.stderr.split('\n').filter((s) => s !== '');
            assert.equal(lines.length, 1, r.stderr);
            assert.match(lines[0], /PORT=/, text);
            assert.match(lines[0], /keine Portnummer|schon belegt/, text);
            assert.equal(fs.existsSync(mark), false, `no build for PORT=${text}`);
        }
    } finally {
        taken.close();
        fs.rmSync(bin, { recursive: true, force: true });
    }
    // The server itself says the same.
    const r = spawnSync(process.execPath, [path.join(root, 'web/serve.js'), dir, 'abc'], { encoding: 'utf8' });
    assert.equal(r.status, 1);
    assert.match(r.stderr, /^serve\.js: PORT="abc" ist keine Portnummer/);
});
