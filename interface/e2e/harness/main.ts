// Puts the real transport on the page, so the suites can call it in Chromium against the devapi.
import { ApiError } from '../../src/client/apiError';
import { tokenStore } from '../../src/client/tokenStore';
import { apiRequest, apiTextRequest, playbackFetch } from '../../src/client/transport';

function describeFailure(error: unknown) {
  if (error instanceof ApiError) {
    return { failed: true, name: error.name, message: error.message, kind: error.kind, status: error.status ?? null };
  }
  const value = error as { name?: string; message?: string };
  return { failed: true, name: value.name ?? 'unknown', message: value.message ?? String(error) };
}

async function settle<T>(work: Promise<T>) {
  try {
    return { failed: false, value: await work };
  } catch (error) {
    return describeFailure(error);
  }
}

const harness = {
  apiRequest: (path: string, options?: Parameters<typeof apiRequest>[1]) => settle(apiRequest(path, options)),
  apiTextRequest: (url: string, options?: Parameters<typeof apiTextRequest>[1]) => settle(apiTextRequest(url, options)),
  playbackFetch: (url: string, headers?: Record<string, string>) =>
    settle(
      playbackFetch(url, { headers }).then(async (response) => ({
        status: response.status,
        length: (await response.arrayBuffer()).byteLength,
      })),
    ),
  setToken: (token: string) => tokenStore.set(token),
};

declare global {
  interface Window {
    cinavoTransport: typeof harness;
  }
}

window.cinavoTransport = harness;
