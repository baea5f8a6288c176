import type { HostBridge } from './hostBridge';
import { asRecord } from './recordChecks';

// Wire form of the host's HTTP egress (bridge operations; ids are numbers, bytes travel as base64):
//   http.fetch            {method, url, headers: [name, value][], body?: base64, maxRedirections?} → request id
//   http.fetch_send       {rid: request id} → {status, statusText, url, headers: [name, value][], rid: body id}
//   http.fetch_read_body  {rid: body id} → base64 of the next chunk followed by one flag byte (1 = ended)
//   http.fetch_cancel     {rid: request id}
//   http.fetch_cancel_body {rid: body id}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);
const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);
const BODY_ENDED = 1;

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function encodeBase64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// The host's web view has the native decoder, about twice as fast as going through atob.
const fromBase64 = (Uint8Array as { fromBase64?: (text: string) => Uint8Array }).fromBase64;

function decodeBase64(text: string): Uint8Array {
  return fromBase64 ? fromBase64(text) : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function decodeChunk(answer: unknown): Uint8Array {
  if (typeof answer === 'string') return decodeBase64(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new TypeError('The host answered a body read with an unreadable chunk.');
}

function readSendAnswer(answer: unknown): SendAnswer {
  const value: Partial<SendAnswer> = asRecord(answer);
  if (typeof value.status !== 'number' || typeof value.rid !== 'number' || !Array.isArray(value.headers)) {
    throw new TypeError('The host answered a send with an unreadable response.');
  }
  return {
    status: value.status,
    statusText: typeof value.statusText === 'string' ? value.statusText : '',
    url: typeof value.url === 'string' ? value.url : '',
    headers: value.headers,
    rid: value.rid,
  };
}

// Reads in flight at once: the host takes the next chunk off the network and encodes it while the
// page decodes and hands on the last, instead of each side waiting for the other.
const READS_IN_FLIGHT = 2;

function chunkedBody(bridge: HostBridge, bodyId: number, signal: AbortSignal): ReadableStream<Uint8Array> {
  let finished = false;
  const reads: Promise<unknown>[] = [];
  const cancelBody = () => {
    if (finished) return;
    finished = true;
    void bridge.invoke('http.fetch_cancel_body', { rid: bodyId }).catch(() => undefined);
  };
  const askAhead = () => {
    while (reads.length < READS_IN_FLIGHT) {
      const read = bridge.invoke('http.fetch_read_body', { rid: bodyId });
      // A read still in flight when the body ends or is cancelled settles unread.
      read.catch(() => undefined);
      reads.push(read);
    }
  };
  return new ReadableStream<Uint8Array>(
    {
      start(controller) {
        signal.addEventListener(
          'abort',
          () => {
            if (finished) return;
            cancelBody();
            controller.error(abortReason(signal));
          },
          { once: true },
        );
      },
      async pull(controller) {
        askAhead();
        const chunk = decodeChunk(await reads.shift());
        if (finished) return;
        if (chunk.length === 0 || chunk[chunk.length - 1] === BODY_ENDED) {
          finished = true;
          controller.close();
          return;
        }
        askAhead();
        controller.enqueue(chunk.subarray(0, chunk.length - 1));
      },
      cancel: cancelBody,
    },
    { highWaterMark: 0 },
  );
}

// Performs one request through the host's egress with the semantics of the web view's fetch:
// cancellation rejects with the signal's reason, and redirect "error" fails on any 3xx redirect.
// The body is read in base64 chunks through the bridge, only as fast as the caller takes it in.
export async function fetchThroughHost(bridge: HostBridge, request: Request): Promise<Response> {
  const signal = request.signal;
  if (signal.aborted) throw abortReason(signal);

  const headers: [string, string][] = [];
  request.headers.forEach((value, name) => headers.push([name, value]));
  const bytes = new Uint8Array(await request.arrayBuffer());
  const refuseRedirects = request.redirect === 'error';

  const requestId = await bridge.invoke('http.fetch', {
    method: request.method,
    url: request.url,
    headers,
    ...(bytes.length > 0 ? { body: encodeBase64(bytes) } : {}),
    ...(refuseRedirects ? { maxRedirections: 0 } : {}),
  });
  if (typeof requestId !== 'number') throw new TypeError('The host answered an open with no request id.');

  const cancelRequest = () => void bridge.invoke('http.fetch_cancel', { rid: requestId }).catch(() => undefined);
  if (signal.aborted) {
    cancelRequest();
    throw abortReason(signal);
  }

  const answer = await new Promise<SendAnswer>((resolve, reject) => {
    const onAbort = () => {
      cancelRequest();
      reject(abortReason(signal));
    };
    signal.addEventListener('abort', onAbort, { once: true });
    bridge.invoke('http.fetch_send', { rid: requestId }).then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        try {
          resolve(readSendAnswer(value));
        } catch (error) {
          reject(error);
        }
      },
      (error: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(new TypeError(typeof error === 'string' ? error : 'The host egress failed.'));
      },
    );
  });

  if (signal.aborted) {
    void bridge.invoke('http.fetch_cancel_body', { rid: answer.rid }).catch(() => undefined);
    throw abortReason(signal);
  }
  if (refuseRedirects && REDIRECT_STATUSES.has(answer.status)) {
    void bridge.invoke('http.fetch_cancel_body', { rid: answer.rid }).catch(() => undefined);
    throw new TypeError('The request was redirected, which it does not allow.');
  }
  if (answer.status < 200 || answer.status > 599) {
    void bridge.invoke('http.fetch_cancel_body', { rid: answer.rid }).catch(() => undefined);
    throw new TypeError(`The host answered status ${answer.status}, which a response cannot carry.`);
  }

  // An answer with no body still names one on the host; release it rather than leave it to the
  // host's idle limit.
  const hasBody = !NULL_BODY_STATUSES.has(answer.status) && request.method !== 'HEAD';
  if (!hasBody) void bridge.invoke('http.fetch_cancel_body', { rid: answer.rid }).catch(() => undefined);
  const body = hasBody ? chunkedBody(bridge, answer.rid, signal) : null;
  const response = new Response(body, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, 'url', { value: answer.url });
  return response;
}
