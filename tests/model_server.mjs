// A model server of the tests' own on a loopback port, speaking the
// OpenAI-compatible API: lists two models, answers every chat with
// `answer`, records each request in `seen`; hold() keeps the listing waiting
// until the function it returns is called.
import http from 'node:http';

export async function startModelServer() {
  const fake = { seen: [], answer: 'A short summary.', held: null, address: '' };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', async () => {
      fake.seen.push({ method: req.method, url: req.url, headers: req.headers, body });
      res.setHeader('Content-Type', 'application/json');
      if (req.method === 'GET' && req.url === '/v1/models') {
        if (fake.held) await fake.held;
        res.end(JSON.stringify({ object: 'list', data: [{ id: 'small:latest' }, { id: 'other:1b' }] }));
      } else if (req.method === 'POST' && req.url === '/v1/chat/completions') {
        res.end(JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content: fake.answer }, finish_reason: 'stop' }] }));
      } else {
        res.statusCode = 404;
        res.end('{}');
      }
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  fake.address = 'http://127.0.0.1:' + server.address().port;
  fake.hold = () => {
    let release;
    fake.held = new Promise((r) => (release = r));
    return () => {
      fake.held = null;
      release();
    };
  };
  fake.close = async () => {
    fake.held = null;
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
  };
  return fake;
}
