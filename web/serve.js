// A static file server for the page's folder, on 127.0.0.1 only: GET and
// HEAD of the files in it, gzip where the browser takes it, and validators
// for the browser's cache. Every request gets an answer; none can end the
// server.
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
};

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

function handle(root, req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
        answer(res, 405, { Allow: 'GET, HEAD' });
        return;
    }
    // The path as sent, without the query; a request target that is no
    // path (an absolute URL, "*") is a bad request here.
    const target = req.url || '';
    const file = fileFor(root, target.split('?')[0]);
    if (!file) {
        answer(res, 400);
        return;
    }
    fs.stat(file, (err, st) => {
        if (err || !st.isFile()) {
            answer(res, 404);
            return;
        }
        // Text and the wasm go compressed to a browser that takes gzip, as
        // a web host would send them; the ETag names the encoding too.
        const type = TYPES[path.extname(file)] || 'application/octet-stream';
        const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && type !== 'application/octet-stream';
        const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;
        const headers = {
            'Content-Type': type,
            ETag: etag,
            'Last-Modified': st.mtime.toUTCString(),
            'Cache-Control': 'no-cache',
            Vary: 'Accept-Encoding',
        };
        if (gzip) headers['Content-Encoding'] = 'gzip';
        const match = req.headers['if-none-match'];
        const since = Date.parse(req.headers['if-modified-since'] || '');
        if (match ? match.split(',').some((t) => t.trim() === etag)
                  : since >= Math.floor(st.mtimeMs / 1000) * 1000) {
            res.writeHead(304, { ...COMMON, ETag: etag, 'Last-Modified': headers['Last-Modified'] });
            res.end();
            return;
        }
        fs.readFile(file, (e, data) => {
            if (e) {
                answer(res, 404);
                return;
            }
            const body = gzip ? packed(file + etag, data) : data;
            if (req.method === 'HEAD') {
                res.writeHead(200, { ...COMMON, ...headers, 'Content-Length': body.length });
                res.end();
            } else {
                answer(res, 200, headers, body);
            }
        });
    });
}

// Starts serving `dir` on `port` (0: any free one) of `host`, an address
// of this machine's loopback; resolves to the server.
function serve(dir, port, host = '127.0.0.1') {
    const root = path.resolve(dir);
    const server = http.createServer((req, res) => {
        try {
            handle(root, req, res);
        } catch {
            if (!res.headersSent) answer(res, 500);
            else res.destroy();
        }
    });
    // A client that sends garbage, or goes away, ends its own connection only.
    server.on('clientError', (e, socket) => {
        if (socket.writable && !socket.writableEnded) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
        else socket.destroy();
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
