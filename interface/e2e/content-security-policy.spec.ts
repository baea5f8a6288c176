import { createServer, type Server, type Socket } from 'node:net';
import { expect, test } from './fixtures';

// The app's own pages carry a policy: what the build points at loads, anything else is refused by
// the browser before a connection is made.

interface Listener {
  port: number;
  connections: () => number;
  close: () => Promise<void>;
}

// Accepts and counts connections and never answers them.
function listen(): Promise<Listener> {
  const sockets = new Set<Socket>();
  let count = 0;
  const server: Server = createServer((socket) => {
    count += 1;
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      if (typeof address !== 'object' || !address) return reject(new Error('no port'));
      resolve({
        port: address.port,
        connections: () => count,
        close: () =>
          new Promise((done) => {
            for (const socket of sockets) socket.destroy();
            server.close(() => done());
          }),
      });
    });
  });
}

test('the app loads under its policy, and a foreign fetch, image, beacon or socket never leaves the page', async ({
  page,
}) => {
  const foreign = await listen();
  try {
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { cinavoViolations: string[] }).cinavoViolations = seen;
      document.addEventListener('securitypolicyviolation', (event) =>
        seen.push(`${event.effectiveDirective} ${event.blockedURI}`),
      );
    });
    await page.goto('/');
    const posters = page.getByRole('main').locator('img');
    await expect(posters.first()).toBeVisible();
    await expect.poll(() => posters.first().evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
    expect(await page.evaluate(() => (window as unknown as { cinavoViolations: string[] }).cinavoViolations)).toEqual(
      [],
    );

    const origin = `http://127.0.0.1:${foreign.port}`;
    const outcome = await page.evaluate(async (target) => {
      const fetched = await fetch(`${target}/steal`).then(
        () => 'answered',
        () => 'refused',
      );
      const image = await new Promise<string>((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = `${target}/pixel.png`;
      });
      // A beacon is queued either way; the policy stops it when it is sent.
      navigator.sendBeacon(`${target}/beacon`, 'token');
      const socket = await new Promise<string>((resolve) => {
        try {
          const ws = new WebSocket(target.replace('http:', 'ws:'));
          ws.onopen = () => resolve('open');
          ws.onerror = () => resolve('refused');
        } catch {
          resolve('refused');
        }
      });
      return { fetched, image, socket };
    }, origin);
    expect(outcome).toEqual({ fetched: 'refused', image: 'refused', socket: 'refused' });
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { cinavoViolations: string[] }).cinavoViolations))
      .toEqual(
        expect.arrayContaining([
          `connect-src ${origin}/steal`,
          `img-src ${origin}/pixel.png`,
          `connect-src ${origin}/beacon`,
          expect.stringMatching(/^connect-src ws:\/\/127\.0\.0\.1/),
        ]),
      );
    await page.waitForTimeout(500);
    expect(foreign.connections()).toBe(0);
  } finally {
    await foreign.close();
  }
});
