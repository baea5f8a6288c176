// The desktop host's bridge object; its presence is the only sign that we run inside the host.
export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  // Subscribes to a host event; resolves with the function that ends the subscription.
  listen?(
    event: string,
    callback: (message: { event: string; payload: unknown }) => void,
  ): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    __CINAVO_HOST__?: HostBridge;
  }
}

export function findHostBridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__CINAVO_HOST__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

// The host rejects with a string: its own words (a fixed Persian sentence or the credential store's
// description), which reach the user unchanged. A rejection without words, or of another kind than
// the contract's, carries the caller's own Persian text instead.
export function hostFailure(rejection: unknown, fallback: string): Error {
  return new Error(typeof rejection === 'string' && rejection !== '' ? rejection : fallback);
}
