// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { HostBridge } from './hostBridge';
import { fetchThroughHost } from './hostEgress';

// The chunk framing and the cancel calls are the host's side of the contract; the real host cannot
// run in Vitest, so a scripted bridge plays it here (the loopback bridge covers real HTTP).
function scriptedBridge(status: number, chunks: number[][], options: { holdSend?: boolean } = {}) {
  const calls: string[] = [];
  let release: (() => void) | undefined;
  const bridge: HostBridge = {
    async invoke(name) {
      calls.push(name);
      if (name === 'http.fetch') return 7;
      if (name === 'http.fetch_send') {
        if (options.holdSend) await new Promise<void>((resolve) => (release = resolve));
        return { status, statusText: 'OK', url: 'http://127.0.0.1/x', headers: [['X-A', '1']], rid: 7 };
      }
      if (name === 'http.fetch_read_body') return Buffer.from(chunks.shift() ?? [1]).toString('base64');
      return null;
    },
  };
  return { bridge, calls, release: () => release?.() };
}

const text = (s: string) => [...Buffer.from(s)];
const chunkOf = (bytes: number[]) => Buffer.from(bytes).toString('base64');

// A host whose body reads wait until the test answers them, in whatever order it chooses.
function heldReadsBridge() {
  const calls: string[] = [];
  const reads: ((chunk: string) => void)[] = [];
  const bridge: HostBridge = {
    async invoke(name) {
      calls.push(name);
      if (name === 'http.fetch') return 7;
      if (name === 'http.fetch_send') return { status: 200, statusText: 'OK', url: '', headers: [], rid: 7 };
      if (name === 'http.fetch_read_body') return new Promise<string>((resolve) => reads.push(resolve));
      return null;
    },
  };
  return { bridge, calls, reads, readCalls: () => calls.filter((name) => name === 'http.fetch_read_body').length };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

describe('host egress framing', () => {
  it('reads chunks until the one whose flag byte is 1, ignoring any bytes before that flag', async () => {
    const { bridge } = scriptedBridge(200, [
      [...text('abc'), 0],
      [...text('def'), 0],
      [...text('zz'), 1],
    ]);
    const response = await fetchThroughHost(bridge, new Request('http://127.0.0.1/x'));
    expect([response.status, response.url, response.headers.get('x-a')]).toEqual([200, 'http://127.0.0.1/x', '1']);
    expect(await response.text()).toBe('abcdef');
  });

  it.each([
    ['GET', 204],
    ['GET', 304],
    ['HEAD', 200],
  ])('gives a %s answered %i no body, reads nothing and releases the body on the host', async (method, status) => {
    const { bridge, calls } = scriptedBridge(status, []);
    const response = await fetchThroughHost(bridge, new Request('http://127.0.0.1/x', { method }));
    expect(response.body).toBeNull();
    expect(calls).not.toContain('http.fetch_read_body');
    expect(calls).toContain('http.fetch_cancel_body');
  });

  it('fails a redirect when redirects must fail, and drops its body', async () => {
    const { bridge, calls } = scriptedBridge(302, []);
    await expect(fetchThroughHost(bridge, new Request('http://127.0.0.1/x', { redirect: 'error' }))).rejects.toThrow(
      TypeError,
    );
    expect(calls).toContain('http.fetch_cancel_body');
  });

  it('cancels the host request when the signal fires during the send', async () => {
    const { bridge, calls } = scriptedBridge(200, [], { holdSend: true });
    const controller = new AbortController();
    const pending = fetchThroughHost(bridge, new Request('http://127.0.0.1/x', { signal: controller.signal }));
    await new Promise((resolve) => setTimeout(resolve, 10));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(calls).toContain('http.fetch_cancel');
  });

  it('cancels the body when the signal fires while it is read, and sends nothing once aborted', async () => {
    const { bridge, calls } = scriptedBridge(200, [[...text('a'), 0]]);
    const controller = new AbortController();
    const response = await fetchThroughHost(bridge, new Request('http://127.0.0.1/x', { signal: controller.signal }));
    const body = response.body;
    if (!body) throw new Error('expected a body');
    const reader = body.getReader();
    expect((await reader.read()).value).toEqual(new Uint8Array(text('a')));
    controller.abort();
    await expect(reader.read()).rejects.toMatchObject({ name: 'AbortError' });
    expect(calls).toContain('http.fetch_cancel_body');

    calls.length = 0;
    await expect(
      fetchThroughHost(bridge, new Request('http://127.0.0.1/x', { signal: controller.signal })),
    ).rejects.toMatchObject({
      name: 'AbortError',
    });
    expect(calls).toEqual([]);
  });

  it('keeps the next read in flight and hands chunks on in the order they were asked, however they arrive', async () => {
    const { bridge, reads, readCalls } = heldReadsBridge();
    const response = await fetchThroughHost(bridge, new Request('http://127.0.0.1/x'));
    const body = response.text();
    await settle();
    expect(readCalls()).toBe(2);
    reads[1]?.(chunkOf([...text('second'), 0]));
    reads[0]?.(chunkOf([...text('first-'), 0]));
    await settle();
    expect(readCalls()).toBe(4);
    reads[3]?.(chunkOf([1]));
    reads[2]?.(chunkOf([...text('-third'), 0]));
    expect(await body).toBe('first-second-third');
  });

  it('asks no further than its reads in flight for a reader that stopped, and cancels them all with the body', async () => {
    const { bridge, calls, reads, readCalls } = heldReadsBridge();
    const response = await fetchThroughHost(
      bridge,
      new Request('http://127.0.0.1/x', { headers: { Range: 'bytes=0-' } }),
    );
    const reader = response.body?.getReader();
    if (!reader) throw new Error('expected a body');
    const first = reader.read();
    await settle();
    for (const answer of reads.splice(0)) answer(chunkOf([...text('abc'), 0]));
    expect((await first).value).toEqual(new Uint8Array(text('abc')));
    await settle();
    expect(readCalls()).toBe(3);
    await reader.cancel();
    expect(calls.filter((name) => name === 'http.fetch_cancel_body')).toHaveLength(1);
    for (const answer of reads.splice(0)) answer(chunkOf([...text('late'), 0]));
    await settle();
    expect(readCalls()).toBe(3);
  });
});
