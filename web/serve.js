// A static file server for the page's folder, on 127.0.0.1 only: GET and
// HEAD of the files in it (and only of those: a symbolic link that leads
// out of the folder is not followed), gzip where the browser takes it, and
// validators for the browser's cache. Every request gets an answer; none
// can end the server.
//   node serve.js DIR PORT     serve DIR on PORT
//   node serve.js --check PORT say whether PORT can be served on, and end
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.gz': 'application/gzip',
    '.zip': 'application/zip',
    '.deb': 'application/vnd.debian.binary-package',
};
// Sent as they are: compressed already, or images.
const PACKED = new Set(['image/png', 'application/gzip', 'application/zip',
                        'application/vnd.debian.binary-package', 'application/octet-stream']);

// The longest request target and the longest head (request line and
// headers) served; longer ones get 414 and 431.
const MAX_TARGET = 8192;
const MAX_HEAD = 16384;

// Sent with every answer: no type guessing, and no page of another site
// may frame this one.
const COMMON = {
    'X-Content-Type-Options': 'nosniff',
    'X-Frame-Options': 'DENY',
    'Content-Security-Policy': "frame-ancestors 'none'",
};

// The file a request path names inside `root`, or null for a path that no
// file can have: not decodable, a NUL, a backslash, a dot segment after
// decoding, or outside the folder.
function fileFor(root, pathname) {
    if (!pathname.startsWith('/')) return null;
    let name;
    try {
        name = decodeURIComponent(pathname);
    } catch {
        return null;
    }
    if (name.includes('\0') || name.includes('\\')) return null;
    if (name.split('/').some((s) => s === '.' || s === '..')) return null;
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, name);
    return file.startsWith(root + path.sep) ? file : null;
}

// Compressed files by name and ETag, so that each is compressed once; the
// page's folder is small.
const packedCache = new Map();
function packed(key, data) {
    let body = packedCache.get(key);
    if (!body) {
        body = zlib.gzipSync(data);
        if (packedCache.size > 64) packedCache.clear();
        packedCache.set(key, body);
    }
    return body;
}

function answer(res, status, headers = {}, body = '') {
    res.writeHead(status, { ...COMMON, 'Content-Length': Buffer.byteLength(body), ...headers });
    res.end(body);
}

// Whether the client takes gzip: named, or as "*", with a q-value above 0.
function takesGzip(header) {
    let gzip = null;
    let star = null;
    for (const part of (header || '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';').map((x) => x.trim());
        const q = params.map((p) => /^q=([0-9.]+)$/.exec(p)).find(Boolean);
        const weight = q ? Number(q[1]) : 1;
        if (name === 'gzip' || name === 'x-gzip') gzip = weight;
        else if (name === '*') star = weight;
    }
    const w = gzip !== null ? gzip : star;
    return w !== null && w > 0;
}

// An If-None-Match list against the ETag, compared weakly as RFC 9110
// has it for GET and HEAD; "*" matches any file there is.
function noneMatch(header, etag) {
    const opaque = (t) => t.trim().replace(/^W\//, '');
    return header.split(',').some((t) => t.trim() === '*' || opaque(t) === opaque(etag));
}

// The file `name` names under `root` after every link is resolved, opened,
// with its status, or null: missing, no regular file, or outside `root`.
function openInside(root, name, done) {
    fs.realpath(name, (err, real) => {
        if (err || !real.startsWith(root + path.sep)) return done(null);
        // The resolved name, opened without following a link that may have
        // been put there since, and without waiting on a FIFO.
        const flags = fs.constants.O_RDONLY | (fs.constants.O_NOFOLLOW || 0) | (fs.constants.O_NONBLOCK || 0);
        fs.open(real, flags, (e, fd) => {
            if (e) return done(null);
            fs.fstat(fd, (se, st) => {
                if (se || !st.isFile()) {
                    fs.close(fd, () => {});
                    return done(null);
                }
                done({ fd, st, real });
            });
        });
    });
}

function handle(root, req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
        answer(res, 405, { Allow: 'GET, HEAD' });
        return;
    }
    // The path as sent, without the query; a request target that is no
    // path (an absolute URL, "*") is a bad request here.
    const target = req.url || '';
    if (target.length > MAX_TARGET) {
        answer(res, 414);
        return;
    }
    const file = fileFor(root, target.split('?')[0]);
    if (!file) {
        answer(res, 400);
        return;
    }
    openInside(root, file, (found) => {
        if (!found) {
            answer(res, 404);
            return;
        }
        const { fd, st, real } = found;
        // Text and the wasm go compressed to a browser that takes gzip, as
        // a web host would send them; the ETag names the encoding too.
        const type = TYPES[path.extname(real)] || 'application/octet-stream';
        const gzip = takesGzip(req.headers['accept-encoding']) && !PACKED.has(type);
        const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;
        // What a 304 repeats of the 200 (RFC 9110: the validators, and what
        // a cache keys and keeps the answer by).
        const kept = {
            ETag: etag,
            'Last-Modified': st.mtime.toUTCString(),
            'Cache-Control': 'no-cache',
            Vary: 'Accept-Encoding',
        };
        const headers = { 'Content-Type': type, ...kept };
        if (gzip) headers['Content-Encoding'] = 'gzip';
        const match = req.headers['if-none-match'];
        const since = Date.parse(req.headers['if-modified-since'] || '');
        // A date in the future is no date the file can have been sent with.
        const sinceValid = Number.isFinite(since) && since <= Date.now();
        if (match ? noneMatch(match, etag) : sinceValid && since >= Math.floor(st.mtimeMs / 1000) * 1000) {
            fs.close(fd, () => {});
            res.writeHead(304, { ...COMMON, ...kept });
            res.end();
            return;
        }
        fs.readFile(fd, (e, data) => {
            fs.close(fd, () => {});
            if (e) {
                answer(res, 404);
                return;
            }
            const body = gzip ? packed(real + etag, data) : data;
            if (req.method === 'HEAD') {
                res.writeHead(200, { ...COMMON, ...headers, 'Content-Length': body.length });
                res.end();
            } else {
                answer(res, 200, headers, body);
            }
        });
    });
}

// A whole answer written on a socket the HTTP parser has given up on.
function raw(socket, status, reason, headers = {}) {
    const lines = [`HTTP/1.1 ${status} ${reason}`];
    for (const [k, v] of Object.entries({ ...COMMON, ...headers, 'Content-Length': 0, Connection: 'close' })) {
        lines.push(`${k}: ${v}`);
    }
    socket.end(`${lines.join('\r\n')}\r\n\r\n`);
}

// Starts serving `dir` on `port` (0: any free one) of `host`, an address
// of this machine's loopback; resolves to the server.
function serve(dir, port, host = '127.0.0.1') {
    // The folder itself after its links: what is served must lie in it.
    const root = fs.realpathSync(path.resolve(dir));
    const server = http.createServer({ maxHeaderSize: MAX_HEAD }, (req, res) => {
        try {
            handle(root, req, res);
        } catch {
            if (!res.headersSent) answer(res, 500);
            else res.destroy();
        }
    });
    // CONNECT is no method of this server (node hands it over as a tunnel).
    server.on('connect', (req, socket) => {
        socket.on('error', () => {});
        raw(socket, 405, 'Method Not Allowed', { Allow: 'GET, HEAD' });
    });
    // A client that sends garbage, or goes away, ends its own connection
    // only; a head too large is said as such: 414 where the request line
    // alone is too long, else 431.
    server.on('clientError', (e, socket) => {
        socket.on('error', () => {});
        if (!socket.writable || socket.writableEnded) {
            socket.destroy();
            return;
        }
        if (e && e.code === 'HPE_HEADER_OVERFLOW') {
            const head = e.rawPacket ? e.rawPacket.toString('latin1') : '';
            const line = head.indexOf('\n');
            if (line < 0 || line > MAX_TARGET) raw(socket, 414, 'URI Too Long');
            else raw(socket, 431, 'Request Header Fields Too Large');
            return;
        }
        raw(socket, 400, 'Bad Request');
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
            server.removeListener('error', reject);
            server.on('error', () => {});
            resolve(server);
        });
    });
}

// The port PORT names: a whole number from 1 to 65535 written in digits,
// or null.
function parsePort(text) {
    if (typeof text !== 'string' || !/^[0-9]{1,5}$/.test(text)) return null;
    const n = Number(text);
    return n >= 1 && n <= 65535 ? n : null;
}

// The one line said when PORT cannot be served on.
function portProblem(text, error) {
    if (!error) return `serve.js: PORT=${JSON.stringify(text)} ist keine Portnummer (1 bis 65535)`;
    if (error.code === 'EADDRINUSE') return `serve.js: PORT=${text} ist schon belegt`;
    if (error.code === 'EACCES') return `serve.js: PORT=${text} darf dieser Benutzer nicht öffnen`;
    return `serve.js: PORT=${text} lässt sich nicht öffnen (${error.code || error.message})`;
}

module.exports = { serve, parsePort, fileFor };

if (require.main === module) {
    const check = process.argv[2] === '--check';
    const dir = check ? null : process.argv[2] || 'site';
    const text = process.argv[3] || '8080';
    const port = parsePort(text);
    if (port === null) {
        console.error(portProblem(text, null));
        process.exit(1);
    }
    if (check) {
        serve('.', port).then((s) => s.close(), (e) => {
            console.error(portProblem(text, e));
            process.exit(1);
        });
    } else {
        serve(dir, port).then(
            (s) => console.log(`Die Seite: http://127.0.0.1:${s.address().port}/  (Ende mit Strg-C)`),
            (e) => {
                console.error(portProblem(text, e));
                process.exit(1);
            });
    }
}
