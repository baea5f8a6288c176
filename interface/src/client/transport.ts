import { ApiError, kindForStatus } from './apiError';
import { isOnApiOrigin } from './apiOrigin';
import { API_BASE_URL, API_ORIGIN, API_PATH_PREFIX } from './config';
import { findHostBridge, type HostBridge } from './hostBridge';
import { fetchThroughHost } from './hostEgress';
import { isRecord } from './recordChecks';
import { TRANSPORT_TEXTS } from './texts';
import { tokenStore } from './tokenStore';

export interface RequestOptions {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  authenticated?: boolean;
  timeoutMs?: number;
  cache?: RequestCache;
}

export interface ApiEnvelope<T = unknown> {
  success: unknown;
  data: T;
  meta: Record<string, unknown> | null;
  errors: unknown;
  message?: unknown;
  error_code?: unknown;
}

const DEFAULT_TIMEOUT_MS = 12000;
const JSON_ACCEPT = 'application/json';
const SUBTITLE_ACCEPT = 'text/vtt, text/plain;q=0.9';
// A feature's subtitles run to a few hundred kilobytes; anything past this is not a subtitle file,
// and reading it whole would hold and parse it all.
const SUBTITLE_MAX_BYTES = 2 * 1024 * 1024;

let hostEgress: ((request: Request) => Promise<Response>) | null | undefined;

// Resolved on first use: the bridge is injected before any script runs, so it never appears later.
function resolveHostEgress(): ((request: Request) => Promise<Response>) | null {
  if (hostEgress === undefined) {
    const bridge: HostBridge | null = findHostBridge();
    hostEgress = bridge ? (request) => fetchThroughHost(bridge, request) : null;
  }
  return hostEgress;
}

export function transportFetch(url: string | URL | Request, init?: RequestInit): Promise<Response> {
  const egress = resolveHostEgress();
  if (!egress) return fetch(url, init);
  return egress(new Request(url, init));
}

export async function buildStandardHeaders(accept: string, options: RequestOptions): Promise<Headers> {
  const headers = new Headers();
  headers.set('Accept', accept);
  headers.set('Accept-Language', 'fa');
  if (options.body !== undefined && options.body !== '') headers.set('Content-Type', 'application/json');
  if (options.authenticated) {
    const token = await tokenStore.get();
    if (token) headers.set('Authorization', `Bearer ${token}`);
  }
  for (const [name, value] of Object.entries(options.headers ?? {})) headers.set(name, value);
  return headers;
}

function isEnvelope(value: unknown): value is ApiEnvelope {
  return isRecord(value) && 'success' in value && 'data' in value && 'meta' in value && 'errors' in value;
}

interface Deadline {
  signal: AbortSignal;
  expired: () => boolean;
  stop: () => void;
}

function startDeadline(timeoutMs: number): Deadline {
  const controller = new AbortController();
  let expired = false;
  const timer = setTimeout(() => {
    expired = true;
    controller.abort();
  }, timeoutMs);
  return { signal: controller.signal, expired: () => expired, stop: () => clearTimeout(timer) };
}

function requestInit(options: RequestOptions, headers: Headers, signal: AbortSignal): RequestInit {
  const init: RequestInit = { method: options.method ?? 'GET', headers, signal };
  if (options.body !== undefined && options.body !== '') init.body = options.body;
  if (options.cache !== undefined) init.cache = options.cache;
  return init;
}

export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<ApiEnvelope<T>> {
  const deadline = startDeadline(options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  try {
    const url = `${API_BASE_URL}/${path.replace(/^\//, '')}`;
    const headers = await buildStandardHeaders(JSON_ACCEPT, options);
    const response = await transportFetch(url, requestInit(options, headers, deadline.signal));
    const parsed: unknown = JSON.parse(await response.text());
    if (!isEnvelope(parsed)) {
      throw new ApiError(TRANSPORT_TEXTS.invalidResponse, { kind: 'unknown', status: response.status });
    }
    const ok = response.status >= 200 && response.status <= 299;
    if (!ok || !parsed.success) {
      const message =
        typeof parsed.message === 'string' && parsed.message !== '' ? parsed.message : TRANSPORT_TEXTS.requestFailed;
      throw new ApiError(message, {
        kind: ok ? 'unknown' : kindForStatus(response.status),
        status: response.status,
        ...('error_code' in parsed ? { code: parsed.error_code } : {}),
      });
    }
    return parsed as ApiEnvelope<T>;
  } catch (error) {
    if (error instanceof ApiError) throw error;
    if (deadline.expired()) throw new ApiError(TRANSPORT_TEXTS.timeout, { kind: 'timeout' });
    throw new ApiError(TRANSPORT_TEXTS.network, { kind: 'network' });
  } finally {
    deadline.stop();
  }
}

// Any address under the API prefix is fetched from the API origin, whichever host it names.
export function resolveSubtitleUrl(url: string): URL | null {
  let resolved: URL;
  try {
    resolved = new URL(url, `${API_BASE_URL}/`);
  } catch {
    return null;
  }
  if (resolved.pathname.startsWith(`${API_PATH_PREFIX}/`)) {
    const api = new URL(API_ORIGIN);
    resolved.protocol = api.protocol;
    resolved.host = api.host;
  }
  return isOnApiOrigin(resolved) ? resolved : null;
}

function subtitleStatusError(status: number): ApiError {
  if (status === 401) return new ApiError(TRANSPORT_TEXTS.subtitleDenied, { kind: 'unauthorized', status });
  if (status === 403) return new ApiError(TRANSPORT_TEXTS.subtitleDenied, { kind: 'forbidden', status });
  return new ApiError(TRANSPORT_TEXTS.subtitleFailed, { kind: status >= 500 ? 'server' : 'unknown', status });
}

// The body as UTF-8 text (as Response.text() decodes it), or null once it passes the limit, which
// stops the transfer there instead of reading the rest.
async function boundedText(response: Response, maxBytes: number): Promise<string | null> {
  const declared = Number(response.headers.get('Content-Length'));
  if (declared > maxBytes || !response.body) {
    void response.body?.cancel().catch(() => undefined);
    return declared > maxBytes ? null : '';
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let received = 0;
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    received += value.byteLength;
    if (received > maxBytes) {
      void reader.cancel().catch(() => undefined);
      return null;
    }
    text += decoder.decode(value, { stream: true });
  }
}

export async function apiTextRequest(url: string, options: RequestOptions = {}): Promise<string> {
  const deadline = startDeadline(options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  try {
    const target = resolveSubtitleUrl(url);
    if (!target) throw new ApiError(TRANSPORT_TEXTS.subtitleAddress, { kind: 'validation' });
    const headers = await buildStandardHeaders(SUBTITLE_ACCEPT, options);
    const response = await transportFetch(target.href, requestInit(options, headers, deadline.signal));
    if (response.status < 200 || response.status > 299) {
      void response.body?.cancel().catch(() => undefined);
      throw subtitleStatusError(response.status);
    }
    const text = await boundedText(response, SUBTITLE_MAX_BYTES);
    if (text === null) throw new ApiError(TRANSPORT_TEXTS.subtitleFailed, { kind: 'unknown', status: response.status });
    return text;
  } catch (error) {
    if (error instanceof ApiError) throw error;
    if (deadline.expired()) throw new ApiError(TRANSPORT_TEXTS.subtitleTimeout, { kind: 'timeout' });
    throw new ApiError(TRANSPORT_TEXTS.network, { kind: 'network' });
  } finally {
    deadline.stop();
  }
}

// Media bytes only from the API origin, and never through a redirect.
export function playbackFetch(input: string | URL | Request, init: RequestInit = {}): Promise<Response> {
  const prepared = input instanceof Request ? input : null;
  const address = prepared ? prepared.url : String(input);
  if (!isOnApiOrigin(address)) {
    return Promise.reject(new ApiError(TRANSPORT_TEXTS.playbackAddress, { kind: 'validation' }));
  }
  const request = new Request(prepared ?? new URL(address).href, {
    ...init,
    signal: init.signal ?? prepared?.signal ?? null,
    redirect: 'error',
  });
  return transportFetch(request);
}
