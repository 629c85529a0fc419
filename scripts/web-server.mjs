// A small file server for the page on 127.0.0.1, also taking the page's report (POST
// /report). It isolates the page (the two headers below), which lets the browser give it
// shared memory and so threads; --no-isolation leaves them out, as a plain server would.
// Run: node scripts/web-server.mjs DIR [PORT] [--no-isolation]; the tests import
// serveDirectory.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
  '.png': 'image/png',
};

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Serves `dir`; onReport(text) receives every report the page posts. Resolves to the
// server once it listens (port 0: any free port, see server.address().port).
export function serveDirectory(dir, port, onReport = () => {}, { isolate = true } = {}) {
  const root = path.resolve(dir);
  const isolation = isolate ? ISOLATION : {};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    if (request.method === 'POST' && url.pathname === '/report') {
      const parts = [];
      request.on('data', (part) => parts.push(part));
      request.on('end', () => {
        response.end();
        onReport(Buffer.concat(parts).toString('utf8'));
      });
      return;
    }
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.resolve(root, name);
    if (request.method !== 'GET' || !file.startsWith(root + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': stat.size,
        'Cache-Control': 'no-cache',
        ...isolation,
      });
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const isolate = !args.includes('--no-isolation');
  const [dir = 'build-web', port = '8080'] = args.filter((arg) => arg !== '--no-isolation');
  const server = await serveDirectory(dir, Number(port), (text) => process.stdout.write(text), { isolate });
  console.log(`Serving ${dir} at http://127.0.0.1:${server.address().port}/${isolate ? '' : ' without isolation'} (Ctrl+C stops)`);
}
