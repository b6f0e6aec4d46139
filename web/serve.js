// A static file server for the page's folder, on 127.0.0.1 only: plain
// files, no special headers, as any web server would give them.
//   node serve.js DIR PORT
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
};

// Starts serving `dir` on `port` (0: any free one); resolves to the server.
function serve(dir, port) {
    const root = path.resolve(dir);
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://localhost');
        const name = url.pathname === '/' ? '/index.html' : decodeURIComponent(url.pathname);
        const file = path.join(root, path.normalize(name));
        if (!file.startsWith(root + path.sep)) {
            res.writeHead(403).end();
            return;
        }
        fs.readFile(file, (err, data) => {
            if (err) {
                res.writeHead(404).end();
                return;
            }
            res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
            res.end(data);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

module.exports = { serve };

if (require.main === module) {
    const dir = process.argv[2] || 'site';
    const port = Number(process.argv[3] || 8080);
    serve(dir, port).then(
        (s) => console.log(`Die Seite: http://127.0.0.1:${s.address().port}/  (Ende mit Strg-C)`),
        (e) => {
            console.error(`serve.js: ${e.message}`);
            process.exit(1);
        });
}
