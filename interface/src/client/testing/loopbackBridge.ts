import { request as httpRequest, type ClientRequest, type IncomingMessage } from 'node:http';
import type { HostBridge } from '../hostBridge';

interface PendingRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: Buffer;
  client?: ClientRequest;
  cancel?: () => void;
}

export interface LoopbackBridge extends HostBridge {
  calls: { name: string; args: Record<string, unknown> | undefined }[];
}

// Stands in for the desktop host in Vitest, where the real host cannot run: it answers the egress
// operations of the bridge with real HTTP over loopback, in the host's wire form.
export function createLoopbackBridge(): LoopbackBridge {
  let nextId = 1;
  const requests = new Map<number, PendingRequest>();
  const bodies = new Map<number, { response: IncomingMessage; iterator: AsyncIterator<Buffer> }>();
  const calls: LoopbackBridge['calls'] = [];

  const operations: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
    'http.fetch': async (args) => {
      const id = nextId++;
      requests.set(id, {
        method: String(args.method),
        url: String(args.url),
        headers: args.headers as [string, string][],
        body: typeof args.body === 'string' ? Buffer.from(args.body, 'base64') : Buffer.alloc(0),
      });
      return id;
    },
    'http.fetch_send': (args) => {
      const pending = requests.get(Number(args.rid));
      if (!pending) return Promise.reject('unknown request id');
      return new Promise((resolve, reject) => {
        const client = httpRequest(pending.url, {
          method: pending.method,
          headers: Object.fromEntries(pending.headers),
        });
        pending.client = client;
        pending.cancel = () => {
          client.destroy();
          reject('request cancelled');
        };
        client.on('error', (error) => reject(error.message));
        client.on('response', (response) => {
          const id = nextId++;
          bodies.set(id, { response, iterator: response[Symbol.asyncIterator]() });
          const headers: [string, string][] = [];
          for (let i = 0; i < response.rawHeaders.length; i += 2) {
            headers.push([response.rawHeaders[i] ?? '', response.rawHeaders[i + 1] ?? '']);
          }
          resolve({
            status: response.statusCode,
            statusText: response.statusMessage,
            url: pending.url,
            headers,
            rid: id,
          });
        });
        client.end(pending.body);
      });
    },
    'http.fetch_read_body': async (args) => {
      const body = bodies.get(Number(args.rid));
      if (!body) throw 'unknown body id';
      const next = await body.iterator.next();
      const chunk = next.done ? Buffer.from([1]) : Buffer.concat([next.value, Buffer.from([0])]);
      return chunk.toString('base64');
    },
    'http.fetch_cancel': async (args) => {
      requests.get(Number(args.rid))?.cancel?.();
      return null;
    },
    'http.fetch_cancel_body': async (args) => {
      bodies.get(Number(args.rid))?.response.destroy();
      return null;
    },
  };

  return {
    calls,
    invoke(name, args) {
      calls.push({ name, args });
      const operation = operations[name];
      if (!operation) return Promise.reject(`unknown command ${name}`);
      return operation(args ?? {});
    },
  };
}
